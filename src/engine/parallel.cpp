#include "engine/parallel.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/interrupt.h"

namespace {

// What a helper thread throws from its polls once the pieces stop.
struct PiecesStopped {};

thread_local const std::atomic<bool>* stopFlag = nullptr;
// The calling thread's own hook, which its polls call after the flag.
thread_local void (*callerHook)() = nullptr;

void pollStop() {
  if (stopFlag && stopFlag->load(std::memory_order_relaxed)) throw PiecesStopped();
}

void pollCaller() {
  pollStop();
  if (callerHook) callerHook();
}

// The calling thread polls the flag too while the pieces run, so that an
// error on a helper ends the caller's piece; its own hook after.
struct CallerHooks {
  explicit CallerHooks(const std::atomic<bool>* stop)
      : flag(stopFlag), hook(callerHook), own(currentInterruptHook()) {
    stopFlag = stop;
    callerHook = own;
    setInterruptHook(pollCaller);
  }
  ~CallerHooks() {
    setInterruptHook(own);
    callerHook = hook;
    stopFlag = flag;
  }
  const std::atomic<bool>* flag;
  void (*hook)();
  void (*own)();
};

}  // namespace

void runPieces(int count, int threads, const std::function<void(int)>& piece,
               SpareThreads* spare) {
  if (threads > count) threads = count;
  if (threads < 1) threads = 1;
  struct Borrowed {
    SpareThreads* from;
    int n;
    ~Borrowed() {
      if (n > 0) from->give(n);
    }
  } borrowed{spare, spare && count > threads ? spare->take(count - threads) : 0};
  threads += borrowed.n;
  if (threads <= 1) {
    for (int i = 0; i < count; ++i) piece(i);
    return;
  }
  std::atomic<int> next(0);
  std::atomic<bool> stop(false);
  std::mutex mutex;
  std::condition_variable ended;
  std::exception_ptr error;
  int running = 0;
  auto fail = [&](std::exception_ptr e) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!error) error = e;
    stop.store(true);
  };
  auto share = [&] {
    for (int i; !stop.load() && (i = next.fetch_add(1)) < count;) piece(i);
  };
  auto helper = [&] {
    stopFlag = &stop;
    setInterruptHook(pollStop);
    try {
      share();
    } catch (const PiecesStopped&) {
    } catch (...) {
      fail(std::current_exception());
    }
    setInterruptHook(nullptr);
    stopFlag = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    if (--running == 0) ended.notify_all();
  };
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(threads - 1));
  for (int t = 1; t < threads; ++t) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++running;
    }
    try {
      pool.emplace_back(helper);
    } catch (const std::system_error&) {
      std::lock_guard<std::mutex> lock(mutex);
      --running;
      break;
    }
  }
  try {
    CallerHooks hooks(&stop);
    share();
    // The caller's hook answers for the whole computation: it is polled
    // while the helpers finish their pieces.
    std::unique_lock<std::mutex> lock(mutex);
    while (running > 0) {
      if (ended.wait_for(lock, std::chrono::milliseconds(5), [&] { return running == 0; }))
        break;
      lock.unlock();
      callInterruptHook();
      lock.lock();
    }
  } catch (const PiecesStopped&) {
    // A helper's error stopped the caller's piece; that error is thrown.
  } catch (...) {
    fail(std::current_exception());
  }
  for (std::thread& t : pool) t.join();
  if (error) std::rethrow_exception(error);
}
