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

namespace {

// How many pieces ran at once, at most: each waits (up to 5 s) for `want`
// pieces to run beside it.
int mostAtOnce(int count, int threads, SpareThreads* spare, int want) {
  std::atomic<int> now(0), most(0);
  runPieces(
      count, threads,
      [&](int) {
        const int at = now.fetch_add(1) + 1;
        for (int m = most.load(); at > m && !most.compare_exchange_weak(m, at);) {
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (most.load() < want && std::chrono::steady_clock::now() < until)
          std::this_thread::yield();
        now.fetch_sub(1);
      },
      spare);
  return most.load();
}

}  // namespace

// Threads given to a SpareThreads run pieces beyond the caller's own, at
// most as many as it holds, and are given back, also after an error.
TEST(RunPieces, BorrowsSpareThreadsAndGivesThemBack) {
  SpareThreads spare;
  spare.give(3);
  EXPECT_EQ(4, mostAtOnce(4, 1, &spare, 4));
  EXPECT_EQ(1, spare.take(1));                // the 3 came back; 2 are left
  EXPECT_EQ(3, mostAtOnce(8, 1, &spare, 3));  // 1 of its own and the 2
  EXPECT_EQ(4, mostAtOnce(6, 2, &spare, 4));  // 2 of its own and the 2
  EXPECT_THROW(runPieces(
                   3, 1, [](int i) { if (i == 1) throw std::length_error("piece 1"); }, &spare),
               std::length_error);
  EXPECT_EQ(2, spare.take(10));
  EXPECT_EQ(0, spare.take(10));
  EXPECT_EQ(1, mostAtOnce(3, 1, &spare, 1));  // none to borrow
}
