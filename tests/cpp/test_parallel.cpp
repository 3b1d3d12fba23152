#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/interrupt.h"
#include "engine/parallel.h"

namespace {

TEST(RunPieces, EveryPieceOnceWhateverTheThreads) {
  for (int threads : {1, 2, 3, 8})
    for (int count : {0, 1, 2, 5, 40}) {
      std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
      for (auto& r : runs) r.store(0);
      runPieces(count, threads, [&](int i) { runs[static_cast<std::size_t>(i)].fetch_add(1); });
      for (int i = 0; i < count; ++i)
        EXPECT_EQ(1, runs[static_cast<std::size_t>(i)].load())
            << "piece " << i << " of " << count << " on " << threads << " threads";
    }
}

// Pieces that poll until they are stopped: nothing ends them but an error.
void pollForever() {
  unsigned polls = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) pollInterrupt(polls);
}

TEST(RunPieces, AnErrorOfOnePieceStopsTheOthersAndIsThrownOn) {
  const auto t0 = std::chrono::steady_clock::now();
  std::atomic<int> started(0);
  EXPECT_THROW(runPieces(4, 4,
                         [&](int i) {
                           started.fetch_add(1);
                           if (i == 2) throw std::length_error("piece 2");
                           pollForever();
                         }),
               std::length_error);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
  EXPECT_GE(started.load(), 1);
}

struct Cancelled {};
std::atomic<int> hookCalls(0);
void cancelAfterAFew() {
  if (hookCalls.fetch_add(1) >= 3) throw Cancelled();
}

// The calling thread's hook answers for all: when it throws, the helpers
// stop too, also while the caller only waits for them.
TEST(RunPieces, TheCallersInterruptStopsEveryThread) {
  for (bool callerWaits : {false, true}) {
    hookCalls.store(0);
    setInterruptHook(cancelAfterAFew);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> onHelpers(0);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_THROW(runPieces(3, 3,
                           [&](int) {
                             if (std::this_thread::get_id() != caller) {
                               onHelpers.fetch_add(1);
                               pollForever();
                             } else if (!callerWaits) {
                               pollForever();
                             } else {
                               // Ends without a poll once the helpers hold
                               // the other pieces: the caller then waits.
                               const auto until = t0 + std::chrono::seconds(5);
                               while (onHelpers.load() < 2 && std::chrono::steady_clock::now() < until)
                                 std::this_thread::yield();
                             }
                           }),
                 Cancelled);
    setInterruptHook(nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    EXPECT_GE(hookCalls.load(), 4);
  }
}

}  // namespace
