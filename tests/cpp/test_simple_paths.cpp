// The k cheapest simple paths against a brute-force enumeration of all simple
// paths, on seeded random graphs with cycles, parallel arcs, self-loops, zero
// weights, ties and negative weights; and the edge cases of a query.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/simple_paths.h"
#include "engine/interrupt.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// A graph in the arrays the enumeration reads, with the distances and the
// tree towards one target from Bellman-Ford.
struct TestGraph {
  int n = 0;
  std::vector<int> first, head, tail;
  std::vector<double> weight, dist;
  std::vector<int> treeArc;

  // Arcs (tail, head, weight) in any order; grouped by tail, keeping their order.
  TestGraph(int nodes, const std::vector<std::tuple<int, int, double>>& arcs) : n(nodes) {
    first.assign(n + 1, 0);
    for (const auto& a : arcs) ++first[std::get<0>(a) + 1];
    for (int v = 0; v < n; ++v) first[v + 1] += first[v];
    std::vector<int> fill(first.begin(), first.end() - 1);
    head.resize(arcs.size());
    tail.resize(arcs.size());
    weight.resize(arcs.size());
    for (const auto& a : arcs) {
      int slot = fill[std::get<0>(a)]++;
      tail[slot] = std::get<0>(a);
      head[slot] = std::get<1>(a);
      weight[slot] = std::get<2>(a);
    }
  }

  ArcArrays arrays() const { return ArcArrays{n, first.data(), head.data(), weight.data()}; }

  void treeTowards(int target) {
    dist.assign(n, kInf);
    treeArc.assign(n, -1);
    dist[target] = 0;
    for (int round = 0; round < n; ++round)
      for (size_t a = 0; a < head.size(); ++a)
        if (dist[head[a]] < kInf && dist[head[a]] + weight[a] < dist[tail[a]]) {
          dist[tail[a]] = dist[head[a]] + weight[a];
          treeArc[tail[a]] = static_cast<int>(a);
        }
  }
};

struct Found {
  std::vector<std::vector<int>> arcs;
  std::vector<double> cost;
};

Found query(const TestGraph& g, int start, int target, long long k, double maxCost = kInf) {
  Found out;
  simplePaths(g.arrays(), g.dist.data(), g.treeArc.data(), start, target, k, maxCost,
              [&](const std::vector<int>& arcs, double cost) {
                out.arcs.push_back(arcs);
                out.cost.push_back(cost);
                return true;
              });
  return out;
}

// The costs of all simple start-target paths, sorted: a depth-first search
// over arcs that never enters a node on its own path.
std::vector<double> allSimpleCosts(const TestGraph& g, int start, int target) {
  std::vector<double> costs;
  if (start == target) return {0.0};
  std::vector<char> onPath(g.n, 0);
  std::vector<int> stackArc;  // next arc to try at each depth
  std::vector<int> nodes{start};
  std::vector<double> cost{0};
  onPath[start] = 1;
  stackArc.push_back(g.first[start]);
  while (!nodes.empty()) {
    int u = nodes.back();
    int& a = stackArc.back();
    if (a == g.first[u + 1]) {
      onPath[u] = 0;
      nodes.pop_back();
      stackArc.pop_back();
      cost.pop_back();
      continue;
    }
    int arc = a++;
    int h = g.head[arc];
    if (onPath[h]) continue;
    double c = cost.back() + g.weight[arc];
    if (h == target) {
      costs.push_back(c);
      continue;
    }
    onPath[h] = 1;
    nodes.push_back(h);
    cost.push_back(c);
    stackArc.push_back(g.first[h]);
  }
  std::sort(costs.begin(), costs.end());
  return costs;
}

// Every result is a simple start-target walk of input arcs with the cost it
// claims, none repeats another, and the costs do not decrease.
void expectValid(const TestGraph& g, int start, int target, const Found& f) {
  std::set<std::vector<int>> distinct;
  for (size_t p = 0; p < f.arcs.size(); ++p) {
    const std::vector<int>& arcs = f.arcs[p];
    std::vector<char> seen(g.n, 0);
    int at = start;
    seen[at] = 1;
    double sum = 0;
    for (int a : arcs) {
      ASSERT_GE(a, 0);
      ASSERT_LT(a, static_cast<int>(g.head.size()));
      ASSERT_EQ(g.tail[a], at) << "path " << p << " is not a walk";
      at = g.head[a];
      ASSERT_FALSE(seen[at]) << "path " << p << " repeats node " << at;
      seen[at] = 1;
      sum += g.weight[a];
    }
    EXPECT_EQ(at, target);
    EXPECT_NEAR(sum, f.cost[p], 1e-9);
    EXPECT_TRUE(distinct.insert(arcs).second) << "path " << p << " repeats an earlier one";
    if (p > 0) {
      EXPECT_LE(f.cost[p - 1], f.cost[p] + 1e-9);
    }
  }
}

// Random graphs: directed or undirected (two arcs per edge), with
// self-loops, parallel arcs, zero weights and many ties; directed ones may
// get negative weights from potentials, which keep every cycle nonnegative.
TestGraph randomGraph(std::mt19937& rng, bool undirected, bool negative, int minNodes = 1,
                      int maxNodes = 7, int maxArcs = 16) {
  int n = std::uniform_int_distribution<int>(minNodes, maxNodes)(rng);
  int m = std::uniform_int_distribution<int>(maxArcs / 2, maxArcs)(rng);
  std::vector<double> potential(n);
  for (double& p : potential) p = std::uniform_int_distribution<int>(-3, 3)(rng);
  std::vector<std::tuple<int, int, double>> arcs;
  std::uniform_int_distribution<int> node(0, n - 1);
  for (int i = 0; i < m; ++i) {
    int u = node(rng), v = node(rng);
    if (i > 0 && rng() % 5 == 0) {  // a parallel arc
      u = std::get<0>(arcs.back());
      v = std::get<1>(arcs.back());
    }
    double w = std::uniform_int_distribution<int>(0, 4)(rng);
    if (rng() % 4 == 0) w += 0.1 * std::uniform_int_distribution<int>(1, 9)(rng);
    if (negative) w += potential[u] - potential[v];
    arcs.emplace_back(u, v, w);
    if (undirected) arcs.emplace_back(v, u, w);
  }
  return TestGraph(n, arcs);
}

TEST(SimplePaths, MatchesBruteForceOnRandomGraphs) {
  std::mt19937 rng(20261230);
  int checked = 0, withPaths = 0;
  for (int trial = 0; trial < 600; ++trial) {
    const bool undirected = trial % 3 == 1;
    const bool negative = trial % 3 == 2;
    TestGraph g = randomGraph(rng, undirected, negative);
    int start = std::uniform_int_distribution<int>(0, g.n - 1)(rng);
    int target = std::uniform_int_distribution<int>(0, g.n - 1)(rng);
    if (start == target && g.n > 1) target = (start + 1) % g.n;
    g.treeTowards(target);
    std::vector<double> expected = allSimpleCosts(g, start, target);
    for (long long k : {1LL, 3LL, 1000000LL}) {
      SCOPED_TRACE(testing::Message() << "trial " << trial << " k " << k);
      Found f = query(g, start, target, k);
      expectValid(g, start, target, f);
      ASSERT_EQ(f.cost.size(), std::min<size_t>(expected.size(), k));
      for (size_t r = 0; r < f.cost.size(); ++r) EXPECT_NEAR(f.cost[r], expected[r], 1e-9);
    }
    // Postponing every search that settles more than one node changes no cost.
    {
      SimplePathEnumerator eager(g.arrays(), g.dist.data(), g.treeArc.data(), start, target, kInf,
                                 1);
      Found f;
      std::vector<int> arcs;
      double cost;
      while (eager.next(arcs, cost)) {
        f.arcs.push_back(arcs);
        f.cost.push_back(cost);
      }
      expectValid(g, start, target, f);
      ASSERT_EQ(f.cost.size(), expected.size()) << "trial " << trial;
      for (size_t r = 0; r < f.cost.size(); ++r) EXPECT_NEAR(f.cost[r], expected[r], 1e-9);
    }
    // A bound between two costs keeps exactly the paths below it.
    if (!expected.empty()) {
      double bound = expected[expected.size() / 2] + 0.05;
      Found f = query(g, start, target, 1000000, bound);
      size_t within = std::upper_bound(expected.begin(), expected.end(), bound) - expected.begin();
      EXPECT_EQ(f.cost.size(), within) << "trial " << trial;
      ++withPaths;
    }
    ++checked;
  }
  EXPECT_EQ(checked, 600);
  EXPECT_GT(withPaths, 300);  // the generator must not make mostly empty queries
}

// Larger graphs, where spur searches settle more nodes than the budget and
// the covered subtrees nest: the first 200 ranks against the brute force.
// Many trials must have at least 100 paths.
TEST(SimplePaths, MatchesBruteForceOnLargerGraphs) {
  std::mt19937 rng(77);
  int many = 0;
  for (int trial = 0; trial < 120; ++trial) {
    const bool undirected = trial % 2 == 1;
    TestGraph g =
        randomGraph(rng, undirected, !undirected && trial % 4 == 0, 9, 12, undirected ? 26 : 50);
    int start = 0, target = g.n - 1;
    g.treeTowards(target);
    std::vector<double> expected = allSimpleCosts(g, start, target);
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    Found f = query(g, start, target, 200);
    expectValid(g, start, target, f);
    ASSERT_EQ(f.cost.size(), std::min<size_t>(expected.size(), 200));
    for (size_t r = 0; r < f.cost.size(); ++r) EXPECT_NEAR(f.cost[r], expected[r], 1e-9);
    many += expected.size() >= 100;
  }
  EXPECT_GT(many, 25);
}

TEST(SimplePaths, ParallelArcsAndSelfLoops) {
  // Two parallel arcs 0->1, a self-loop at 1, and 1->2: two paths, no loop.
  TestGraph g(3, {{0, 1, 1}, {0, 1, 1}, {1, 1, 0}, {1, 2, 2}});
  g.treeTowards(2);
  Found f = query(g, 0, 2, 10);
  expectValid(g, 0, 2, f);
  ASSERT_EQ(f.cost.size(), 2u);
  EXPECT_EQ(f.cost[0], 3);
  EXPECT_EQ(f.cost[1], 3);
  EXPECT_NE(f.arcs[0], f.arcs[1]);
}

TEST(SimplePaths, EdgeCases) {
  TestGraph g(4, {{0, 1, 1}, {1, 0, 1}, {1, 2, 1}, {2, 2, 0}, {3, 0, 1}});
  g.treeTowards(0);
  Found same = query(g, 2, 2, 5);  // start == target: the path without arcs only
  ASSERT_EQ(same.cost.size(), 1u);
  EXPECT_TRUE(same.arcs[0].empty());
  EXPECT_EQ(same.cost[0], 0);
  EXPECT_TRUE(query(g, 2, 0, 5).cost.empty());  // 2 cannot reach 0
  EXPECT_TRUE(query(g, 1, 0, 0).cost.empty());  // k = 0
  EXPECT_EQ(query(g, 3, 0, 5).cost.size(), 1u);
  EXPECT_TRUE(query(g, 3, 0, 5, 0.5).cost.empty());  // below the shortest
  EXPECT_EQ(query(g, 3, 0, 5, 1).cost.size(), 1u);   // the bound is inclusive
}

// Distances near -1e308 beside weights near 1e308: the paths' costs are in
// range, but their costs above the shortest are not (1e308 + 8.98e307), and
// the two routes through node 2 came in the order of their arcs, not of
// their costs (found by fuzz_query).
TEST(SimplePaths, CostsAboveTheShortestBeyondTheDoubleRange) {
  // An arc of infinite weight beside them is on no path.
  TestGraph g(4, {{0, 1, 0}, {1, 3, -8.98e307}, {2, 0, 1}, {0, 2, 1e308}, {2, 3, 1e300},
                  {2, 3, 0}, {0, 3, kInf}});
  g.treeTowards(3);
  const Found f = query(g, 0, 3, 10);
  expectValid(g, 0, 3, f);
  EXPECT_EQ(std::vector<double>({-8.98e307, 1e308, 1e308 + 1e300}), f.cost);
}

TEST(SimplePaths, StopsWhenEmitSaysSo) {
  TestGraph g(3, {{0, 1, 1}, {0, 1, 2}, {0, 1, 3}, {1, 2, 1}});
  g.treeTowards(2);
  int calls = 0;
  simplePaths(g.arrays(), g.dist.data(), g.treeArc.data(), 0, 2, 10, kInf,
              [&](const std::vector<int>&, double) { return ++calls < 2; });
  EXPECT_EQ(calls, 2);
}

// A grid of both-way arcs: many ties with unit weights, and the same graph
// must give the same order every time.
TestGraph grid(int side, bool unit, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::tuple<int, int, double>> arcs;
  auto id = [side](int r, int c) { return r * side + c; };
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      double w1 = unit ? 1 : std::uniform_int_distribution<int>(1, 100)(rng);
      double w2 = unit ? 1 : std::uniform_int_distribution<int>(1, 100)(rng);
      if (c + 1 < side) {
        arcs.emplace_back(id(r, c), id(r, c + 1), w1);
        arcs.emplace_back(id(r, c + 1), id(r, c), w1);
      }
      if (r + 1 < side) {
        arcs.emplace_back(id(r, c), id(r + 1, c), w2);
        arcs.emplace_back(id(r + 1, c), id(r, c), w2);
      }
    }
  return TestGraph(side * side, arcs);
}

TEST(SimplePaths, SameGraphSameOrder) {
  TestGraph g = grid(5, true, 1);
  g.treeTowards(24);
  Found a = query(g, 0, 24, 3000);
  Found b = query(g, 0, 24, 3000);
  expectValid(g, 0, 24, a);
  EXPECT_EQ(a.arcs, b.arcs);
  std::vector<double> expected = allSimpleCosts(g, 0, 24);
  ASSERT_EQ(a.cost.size(), 3000u);
  for (size_t r = 0; r < a.cost.size(); ++r) EXPECT_EQ(a.cost[r], expected[r]);
}

TEST(SimplePaths, RefusesATreeThatIsNotOne) {
  TestGraph g(3, {{0, 1, 0}, {1, 0, 0}, {1, 2, 1}});
  g.treeTowards(2);
  g.treeArc[1] = 1;  // 1 -> 0 -> 1: a cycle instead of a tree
  EXPECT_THROW(query(g, 0, 2, 3), std::invalid_argument);
  g.treeArc[1] = 0;  // an arc of node 0, not of node 1
  EXPECT_THROW(query(g, 0, 2, 3), std::invalid_argument);
}

// Queries share no state: two at once on different threads give what each
// gives alone.
TEST(SimplePaths, QueriesRunAtOnceOnThreads) {
  TestGraph a = grid(12, false, 3), b = grid(12, true, 4);
  a.treeTowards(143);
  b.treeTowards(143);
  const Found aloneA = query(a, 0, 143, 500), aloneB = query(b, 0, 143, 500);
  Found atOnceA, atOnceB;
  std::thread first([&] { atOnceA = query(a, 0, 143, 500); });
  std::thread second([&] { atOnceB = query(b, 0, 143, 500); });
  first.join();
  second.join();
  EXPECT_EQ(atOnceA.arcs, aloneA.arcs);
  EXPECT_EQ(atOnceB.arcs, aloneB.arcs);
}

// An interrupt thrown from the poll leaves nothing behind (the sanitizer
// build reports leaks).
struct Interrupted {};
void throwingHook() { throw Interrupted(); }

TEST(SimplePaths, InterruptUnwindsCleanly) {
  TestGraph g = grid(30, false, 7);
  g.treeTowards(899);
  interruptHook = throwingHook;
  EXPECT_THROW(query(g, 0, 899, 100000), Interrupted);
  interruptHook = nullptr;
}

}  // namespace
