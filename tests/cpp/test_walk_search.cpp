// The search for walks on its own: the k cheapest walks against a brute
// force, the order of ties against the list layer's bestPaths, and an
// interrupt that loses and repeats nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "engine/interrupt.h"
#include "engine/path_tree.h"
#include "engine/sidetrack_heaps.h"
#include "engine/walk_search.h"
#include "engine_test_support.h"
#include "list_graph/engine.h"

namespace {

// The costs of every walk from u to target of cost at most bound.
void walkCosts(const ArcGraph& g, int u, int target, double cost, double bound,
               std::vector<double>& out) {
  if (u == target) out.push_back(cost);
  for (int a = g.first[u]; a < g.first[u + 1]; ++a)
    if (cost + g.weight[a] <= bound)
      walkCosts(g, g.head[a], target, cost + g.weight[a], bound, out);
}

struct Walk {
  std::vector<int> arcs;
  double cost;
};

std::vector<Walk> search(const ArcGraph& g, int start, int target, int k) {
  PathTree tree;
  dijkstraPathTree(g, target, tree);
  SidetrackHeaps heaps(g, tree);
  WalkSearch walks(g, tree, heaps, start);
  std::vector<Walk> out;
  Walk w;
  while (static_cast<int>(out.size()) < k && walks.next(w.arcs, w.cost)) out.push_back(w);
  return out;
}

TEST(WalkSearch, TheCheapestWalksInOrderAgainstABruteForce) {
  std::mt19937 rng(3);
  for (int round = 0; round < 300; ++round) {
    // Positive weights: the walks within a bound are few.
    const ArcEnds in = randomArcEnds(rng, 2, 4, 9, 1, 3);
    ArcGraph g;
    in.build(g, round % 2, true);
    const int start = below(rng, in.n), target = below(rng, in.n);
    const int k = 6;
    const std::vector<Walk> found = search(g, start, target, k);
    double previous = -1;
    for (const Walk& w : found) {
      EXPECT_LE(previous, w.cost);
      previous = w.cost;
      // A walk from start to target whose arcs sum to its cost.
      int u = start;
      double sum = 0;
      for (int a : w.arcs) {
        EXPECT_EQ(g.tailOf(a), u);
        u = g.head[a];
        sum += g.weight[a];
      }
      EXPECT_EQ(u, target);
      EXPECT_EQ(sum, w.cost);
    }
    // The brute force up to the k-th cost has the same costs below it.
    if (found.empty()) {
      // No walk: the target is out of the start's reach.
      std::vector<char> seen(in.n, 0);
      std::vector<int> stack{start};
      seen[start] = 1;
      while (!stack.empty()) {
        const int u = stack.back();
        stack.pop_back();
        for (int a = g.first[u]; a < g.first[u + 1]; ++a)
          if (!seen[g.head[a]]) {
            seen[g.head[a]] = 1;
            stack.push_back(g.head[a]);
          }
      }
      EXPECT_FALSE(seen[target]) << "round " << round;
      continue;
    }
    std::vector<double> want;
    walkCosts(g, start, target, 0, found.back().cost, want);
    std::sort(want.begin(), want.end());
    std::vector<double> got;
    for (const Walk& w : found) got.push_back(w.cost);
    if (static_cast<int>(found.size()) < k) {
      EXPECT_EQ(got, want) << "round " << round;  // all of them
    } else {
      ASSERT_GE(want.size(), got.size());
      want.resize(got.size());
      EXPECT_EQ(got, want) << "round " << round;
    }
  }
}

// The order of ties is the engine's own: the list layer's bestPaths, on the
// same arcs in lists, gives the same walks in the same order.
TEST(WalkSearch, TiesInTheOrderOfTheListLayer) {
  std::mt19937 rng(13);
  for (int round = 0; round < 200; ++round) {
    const ArcEnds in = randomArcEnds(rng, 2, 4, 9, 1, 1);  // weights 1: many ties
    ArcGraph g;
    in.build(g, 1, false);
    Graph lists;
    createGraphFromArcs(lists, in.n, in.from.data(), in.to.data(), in.weights.data(), in.count(),
                        1);
    GraphOwner owner(lists);
    ArcGraph listArcs;
    buildArcGraph(listArcs, lists);
    const int start = below(rng, in.n), target = below(rng, in.n);
    const std::vector<Walk> found = search(g, start, target, 8);
    std::vector<Path> listed = takePaths(bestPaths(lists, start, target, 8));
    ASSERT_EQ(found.size(), listed.size()) << "round " << round;
    for (std::size_t i = 0; i < found.size(); ++i) {
      ASSERT_EQ(found[i].arcs.size(), listed[i].size());
      for (std::size_t j = 0; j < listed[i].size(); ++j)
        EXPECT_EQ(listArcs.origin[found[i].arcs[j]], listed[i][j])
            << "round " << round << " walk " << i << " arc " << j;
    }
  }
}

// Distances near -1e308 beside weights near 1e308: the walks' costs are in
// range, but their costs above the shortest are not (1e308 + 8.98e307), and
// every walk by 0 -> 2 was lost (its sum overflowed to +Inf).
TEST(WalkSearch, CostsAboveTheShortestBeyondTheDoubleRange) {
  ArcEnds in;
  in.n = 4;
  in.from = {0, 1, 2, 0, 2, 2};
  in.to = {1, 3, 0, 2, 3, 3};
  in.weights = {0, -8.98e307, 1, 1e308, 1e300, 0};
  ArcGraph g;
  in.build(g, 1, false);
  PathTree tree;
  pathTree(g, 0, 3, tree);
  SidetrackHeaps heaps(g, tree);
  WalkSearch walks(g, tree, heaps, 0);
  // 0 1 3; 0 2 0 1 3; 0 2 3 by either arc; 0 2 0 2 0 1 3 (1.102e308). Every
  // other walk costs more than the largest double.
  std::vector<Walk> found;
  Walk w;
  while (found.size() < 10 && walks.next(w.arcs, w.cost) && w.cost <= DBL_MAX)
    found.push_back(w);
  ASSERT_EQ(5u, found.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    long double exact = 0;
    for (int a : found[i].arcs) exact += g.weight[a];
    EXPECT_NEAR(1, found[i].cost / static_cast<double>(exact), 1e-15) << "walk " << i;
    if (i > 0) {
      EXPECT_LE(found[i - 1].cost, found[i].cost) << "walk " << i;
    }
  }
  EXPECT_EQ(2u, found[2].arcs.size());
  EXPECT_EQ(2u, found[3].arcs.size());
}

struct Interrupted {};
int pollsLeft = 0;
void interruptSometimes() {
  if (--pollsLeft == 0) throw Interrupted();
}

TEST(WalkSearch, AnInterruptLeavesTheSearchAsItWas) {
  // A long chain with a parallel arc at each step: every walk is long, so
  // the search polls often.
  const int n = 3000;
  ArcEnds in;
  in.n = n;
  for (int v = 0; v + 1 < n; ++v)
    for (int copy = 0; copy < 2; ++copy) {
      in.from.push_back(v);
      in.to.push_back(v + 1);
      in.weights.push_back(1 + copy * (v % 3));
    }
  ArcGraph g;
  in.build(g, 1, false);
  const std::vector<Walk> want = search(g, 0, n - 1, 30);
  ASSERT_EQ(want.size(), 30u);

  PathTree tree;
  dijkstraPathTree(g, n - 1, tree);
  SidetrackHeaps heaps(g, tree);
  WalkSearch walks(g, tree, heaps, 0);
  std::vector<Walk> got;
  int interrupts = 0;
  setInterruptHook(interruptSometimes);
  for (int every = 1; static_cast<int>(got.size()) < 30; ++every) {
    pollsLeft = every % 3 + 1;
    Walk w;
    try {
      if (!walks.next(w.arcs, w.cost)) break;
      got.push_back(w);
    } catch (const Interrupted&) {
      ++interrupts;
    }
    pollsLeft = 0;
  }
  setInterruptHook(nullptr);
  EXPECT_GT(interrupts, 0);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].arcs, want[i].arcs) << "walk " << i;
    EXPECT_EQ(got[i].cost, want[i].cost);
  }
}

}  // namespace
