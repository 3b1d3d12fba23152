// Independent pieces of one computation on a few threads, for work inside a
// single query pair (the pairs of a query have threads of their own).
#ifndef KPATHS_ENGINE_PARALLEL_H
#define KPATHS_ENGINE_PARALLEL_H

#include <algorithm>
#include <atomic>
#include <functional>

// Threads of a query that no longer have pairs of their own to answer: the
// pairs still running may borrow them for their pieces. A count, not a
// pool: a borrower starts threads of its own and gives the count back.
class SpareThreads {
 public:
  void give(int n) { count_.fetch_add(n); }
  void set(int n) { count_.store(n); }
  // Up to `most` threads, perhaps none.
  int take(int most) {
    int have = count_.load(), got;
    do {
      got = std::min(most, have);
      if (got <= 0) return 0;
    } while (!count_.compare_exchange_weak(have, have - got));
    return got;
  }

 private:
  std::atomic<int> count_{0};
};

// Calls piece(0) .. piece(count - 1), each once, on up to `threads` threads,
// the calling thread among them; the pieces must not depend on which thread
// runs which, nor touch the same memory. The calling thread keeps polling
// its interrupt hook while it waits; the other threads poll a flag of their
// own, which whatever one of them throws sets, and the first error (in the
// order they were met) is thrown on once every thread has ended. Threads
// that the system cannot start are done without. With `spare`, pieces
// beyond `threads` may run on threads borrowed from it for the call.
void runPieces(int count, int threads, const std::function<void(int)>& piece,
               SpareThreads* spare = nullptr);

#endif
