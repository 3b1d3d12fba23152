// A graph kept between queries: many pairs, queries started while another
// waits, and the error of the first failing pair whatever the threads.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "query/query.h"

namespace {

// A grid of n x n nodes with arcs both ways, weights 1 to 5.
struct GridArcs {
  std::vector<int> from, to;
  std::vector<double> weights;
  explicit GridArcs(int n) {
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) {
        const int v = r * n + c;
        if (c + 1 < n) add(v, v + 1);
        if (r + 1 < n) add(v, v + n);
      }
  }
  void add(int a, int b) {
    for (int i = 0; i < 2; ++i) {
      from.push_back(i ? b : a);
      to.push_back(i ? a : b);
      weights.push_back(1 + static_cast<double>((from.size() * 7) % 5));
    }
  }
  int count() const { return static_cast<int>(from.size()); }
};

std::vector<int> allArcs(const std::vector<PairPaths>& out) {
  std::vector<int> arcs;
  for (const PairPaths& p : out) {
    arcs.insert(arcs.end(), p.position.begin(), p.position.end());
    arcs.push_back(0);
  }
  return arcs;
}

}  // namespace

// Queries made while another waits for its threads (as R code run by the
// waiting thread makes them) share the cached trees and give what a fresh
// graph gives.
TEST(QueryGraphOverlap, QueriesFromTheWaitingThreadShareEntriesSafely) {
  const GridArcs grid(30);
  std::vector<int> starts, targets;
  for (int i = 0; i < 600; ++i) {
    starts.push_back((i * 37) % 900);
    targets.push_back((i % 12) * 71 % 900);
  }
  QueryOptions options;
  options.k = 15;
  options.resolve = true;
  auto fresh = [&](const std::vector<int>& s, const std::vector<int>& t) {
    QueryGraph g(900, grid.from.data(), grid.to.data(), grid.weights.data(), grid.count(), 1,
                 1 << 30);
    std::vector<PairPaths> out;
    std::atomic<long long> done(0);
    g.answer(s, t, options, 1, nullptr, out, done, [] {});
    return allArcs(out);
  };
  const std::vector<int> innerStarts(starts.begin(), starts.begin() + 24),
      innerTargets(targets.begin(), targets.begin() + 24);
  const std::vector<int> want = fresh(starts, targets),
                         wantInner = fresh(innerStarts, innerTargets);

  QueryGraph graph(900, grid.from.data(), grid.to.data(), grid.weights.data(), grid.count(), 1,
                   1 << 30);
  std::vector<std::vector<int>> inner;
  std::vector<PairPaths> out;
  std::atomic<long long> done(0);
  graph.answer(starts, targets, options, 4, nullptr, out, done, [&] {
    std::vector<PairPaths> innerOut;
    std::atomic<long long> innerDone(0);
    graph.answer(innerStarts, innerTargets, options, 4, nullptr, innerOut, innerDone, [] {});
    inner.push_back(allArcs(innerOut));
  });
  EXPECT_EQ(allArcs(out), want);
  for (const auto& arcs : inner) EXPECT_EQ(arcs, wantInner);
}

// The error of many pairs is that of the first failing pair in pair order,
// on any number of threads: pair 0 meets its negative cycle late (after a
// long chain), pair 1 at once.
TEST(QueryGraphOverlap, ErrorOfTheFirstFailingPairWhateverTheThreads) {
  const int n = 100000;
  std::vector<int> from, to;
  std::vector<double> weights;
  auto arc = [&](int a, int b, double w) {
    from.push_back(a);
    to.push_back(b);
    weights.push_back(w);
  };
  for (int v = 0; v + 1 < n; ++v) arc(v, v + 1, 1);
  arc(n - 1, n, -1);  // a cycle of three arcs: n-1 -> n -> n+1 -> n-1
  arc(n, n + 1, -1);
  arc(n + 1, n - 1, 1);
  arc(n + 1, n + 2, 1);
  arc(n + 3, n + 4, -1);  // pair 1: a cycle of two arcs at once
  arc(n + 4, n + 3, -1);
  QueryGraph graph(n + 5, from.data(), to.data(), weights.data(), static_cast<int>(from.size()),
                   1, 1 << 20);
  for (int threads : {1, 2, 4}) {
    std::vector<PairPaths> out;
    std::atomic<long long> done(0);
    std::string message = "no error";
    try {
      graph.answer({0, n + 3}, {n + 2, n + 4}, QueryOptions(), threads, nullptr, out, done,
                   [] {});
    } catch (const std::invalid_argument& e) {
      message = e.what();
    }
    EXPECT_EQ(markedNodes(message).front(), 0) << "threads " << threads << ": " << message;
  }
}

// The threads of workers that ran out of pairs go to the pairs still running
// (for their lists), and so does what the division of the threads among the
// groups of pairs leaves over: the same labels as on one thread. A long pair
// of a grid beside short ones, with and without an effort bound that stops
// it; 5 pairs on 4 threads, and 2 on 3 (one thread left over).
TEST(QueryGraphOverlap, ThreadsLentByIdleWorkersChangeNoLabel) {
  const int n = 24;
  GridArcs grid(n);
  // Weights with few ties, so that the long pair is not too hard.
  for (std::size_t i = 0; i < grid.weights.size(); ++i)
    grid.weights[i] = 1 + static_cast<double>((i * 7919) % 97) / 10;
  QueryGraph graph(n * n, grid.from.data(), grid.to.data(), grid.weights.data(), grid.count(),
                   1, 1 << 30);
  const std::vector<int> allStarts{0, 1, 30, 100, 7}, allTargets{n * n - 1, 2, 31, 101, 8};
  for (int pairs : {5, 2})
    for (long long effort : {0LL, 1500LL}) {
      const int threads = pairs == 5 ? 4 : 3;
      const std::vector<int> starts(allStarts.begin(), allStarts.begin() + pairs),
          targets(allTargets.begin(), allTargets.begin() + pairs);
      QueryOptions options;
      options.k = 12;
      options.maxOverlap = 0.5;
      options.effort = effort;
      options.resolve = true;
      options.overlapThreadedNodes = 0;  // the grid's ellipses are small
      std::vector<PairPaths> one, more;
      std::atomic<long long> done(0);
      graph.answer(starts, targets, options, 1, nullptr, one, done, [] {});
      graph.answer(starts, targets, options, threads, nullptr, more, done, [] {});
      ASSERT_EQ(one.size(), more.size());
      for (std::size_t i = 0; i < one.size(); ++i) {
        const std::string at = "pair " + std::to_string(i) + " of " + std::to_string(pairs) +
                               ", effort " + std::to_string(effort);
        EXPECT_EQ(one[i].cost, more[i].cost) << at;
        EXPECT_EQ(one[i].position, more[i].position) << at;
        EXPECT_EQ(one[i].labels, more[i].labels) << at;
        EXPECT_EQ(one[i].stopped, more[i].stopped) << at;
      }
      EXPECT_EQ(effort > 0, one[0].stopped) << "effort " << effort;
      EXPECT_GE(one[0].cost.size(), 4u);
    }
}
