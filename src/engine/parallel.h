// Independent pieces of one computation on a few threads, for work inside a
// single query pair (the pairs of a query have threads of their own).
#ifndef KPATHS_ENGINE_PARALLEL_H
#define KPATHS_ENGINE_PARALLEL_H

#include <functional>

// Calls piece(0) .. piece(count - 1), each once, on up to `threads` threads,
// the calling thread among them; the pieces must not depend on which thread
// runs which, nor touch the same memory. The calling thread keeps polling
// its interrupt hook while it waits; the other threads poll a flag of their
// own, which whatever one of them throws sets, and the first error (in the
// order they were met) is thrown on once every thread has ended. Threads
// that the system cannot start are done without.
void runPieces(int count, int threads, const std::function<void(int)>& piece);

#endif
