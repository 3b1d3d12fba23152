#include <cfloat>
// Weights of any sign: label-correcting distances, cycle checks, bounded
// queries, graphs from arc ends and the arc-position query.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine_test_support.h"
#include "r_interface/query.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// ---- References by brute force -------------------------------------------

std::vector<char> reachableFrom(Graph g, int from) {
  std::vector<char> seen(g.numNodes, 0);
  std::vector<int> stack{from};
  seen[from] = 1;
  while (!stack.empty()) {
    int u = stack.back();
    stack.pop_back();
    for (Node<GraphArc>* a = g.lists[u].head; a; a = a->nextNode)
      if (!seen[a->item.to]) {
        seen[a->item.to] = 1;
        stack.push_back(a->item.to);
      }
  }
  return seen;
}

bool reaches(Graph g, int from, int to) { return reachableFrom(g, from)[to] != 0; }

// Distances to target over the nodes that start reaches, by n rounds of
// relaxation; the rest stay infinite. Exact on integer weights when no
// negative cycle lies on a walk from start to target.
std::vector<double> referenceDistances(Graph g, int start, int target) {
  const std::vector<char> part = reachableFrom(g, start);
  std::vector<double> d(g.numNodes, kInf);
  if (!part[target]) return d;
  d[target] = 0;
  for (int round = 0; round < g.numNodes; ++round)
    for (int v = 0; v < g.numNodes; ++v) {
      if (!part[v]) continue;
      for (Node<GraphArc>* a = g.lists[v].head; a; a = a->nextNode)
        d[v] = std::min(d[v], a->item.weight + d[a->item.to]);
    }
  return d;
}

// All-pairs distances by Floyd-Warshall; g must hold no negative cycle.
std::vector<std::vector<double>> allPairs(Graph g) {
  const int n = g.numNodes;
  std::vector<std::vector<double>> d(n, std::vector<double>(n, kInf));
  for (int u = 0; u < n; ++u) {
    d[u][u] = 0;
    for (Node<GraphArc>* a = g.lists[u].head; a; a = a->nextNode)
      d[u][a->item.to] = std::min(d[u][a->item.to], a->item.weight);
  }
  for (int m = 0; m < n; ++m)
    for (int u = 0; u < n; ++u)
      for (int v = 0; v < n; ++v) d[u][v] = std::min(d[u][v], d[u][m] + d[m][v]);
  return d;
}

// Whether a simple path from u to v (the empty one when u == v) weighs less
// than below. Exponential; for graphs of a few nodes.
bool simplePathBelow(Graph g, int u, int v, double below, double sofar,
                     std::vector<char>& onPath) {
  if (u == v) return sofar < below;
  onPath[u] = 1;
  bool found = false;
  for (Node<GraphArc>* a = g.lists[u].head; a && !found; a = a->nextNode)
    if (!onPath[a->item.to])
      found = simplePathBelow(g, a->item.to, v, below, sofar + a->item.weight, onPath);
  onPath[u] = 0;
  return found;
}

bool onNegativeCycle(Graph g, const GraphArc& a) {
  std::vector<char> onPath(g.numNodes, 0);
  return simplePathBelow(g, a.to, a.from, -a.weight, 0, onPath);
}

// Whether a cycle of negative weight lies on some walk from start to target.
bool negativeCycleOnTheWay(Graph g, int start, int target) {
  const std::vector<char> fromStart = reachableFrom(g, start);
  for (int u = 0; u < g.numNodes; ++u)
    for (Node<GraphArc>* a = g.lists[u].head; a; a = a->nextNode)
      if (fromStart[u] && reaches(g, u, target) && onNegativeCycle(g, a->item)) return true;
  return false;
}

// Without negative cycles an arc lies on a cycle of weight 0 exactly when
// the cheapest way back from its head closes it at weight 0.
bool onZeroCycle(const std::vector<std::vector<double>>& d, const GraphArc& a) {
  return a.weight + d[a.to][a.from] == 0;
}

// The cheapest walk from start to target through u.
double costThrough(const std::vector<std::vector<double>>& d, int start, int target, int u) {
  return d[start][u] + d[u][target];
}

bool zeroCycleWithin(Graph g, int start, int target, double maxCost) {
  const auto d = allPairs(g);
  for (int u = 0; u < g.numNodes; ++u)
    for (Node<GraphArc>* a = g.lists[u].head; a; a = a->nextNode)
      if (onZeroCycle(d, a->item) && costThrough(d, start, target, u) < kInf &&
          costThrough(d, start, target, u) <= maxCost)
        return true;
  return false;
}

// Every walk from start to target of cost at most bound, by a depth-first
// search cut where even the cheapest way on would pass the bound. Every
// cycle on the way must weigh more than zero, or the search does not end.
void walksWithin(Graph g, int node, int target, double cost, double bound,
                 const std::vector<double>& toTarget, Path& prefix, std::vector<Path>& out) {
  if (node == target) out.push_back(prefix);
  for (Node<GraphArc>* a = g.lists[node].head; a; a = a->nextNode) {
    const double next = cost + a->item.weight;
    if (!(toTarget[a->item.to] < kInf && next + toTarget[a->item.to] <= bound)) continue;
    prefix.push_back(&a->item);
    walksWithin(g, a->item.to, target, next, bound, toTarget, prefix, out);
    prefix.pop_back();
  }
}

std::vector<Path> allWalksWithin(Graph g, int start, int target, double bound) {
  const std::vector<double> toTarget = referenceDistances(g, start, target);
  std::vector<Path> out;
  Path prefix;
  if (toTarget[start] < kInf && toTarget[start] <= bound) walksWithin(g, start, target, 0, bound, toTarget, prefix, out);
  return out;
}

bool isInputArc(const TestGraph& tg, const GraphArc* a) {
  for (size_t j = 0; j < tg.arcCount(); ++j)
    if (tg.arc(j) == a) return true;
  return false;
}

bool isOneOf(const TestGraph& tg, const GraphArc* a, const std::vector<int>& indices) {
  for (int j : indices)
    if (tg.arc(j) == a) return true;
  return false;
}

std::vector<double> costsOf(const std::vector<Path>& paths) {
  std::vector<double> out;
  for (const Path& p : paths) out.push_back(pathWeight(p));
  return out;
}

// ---- Random graphs --------------------------------------------------------

int below(std::mt19937& rng, int n) { return static_cast<int>(rng() % n); }

// Arc weights base + p[from] - p[to] for node potentials p: every cycle
// weighs the sum of its bases, so bases of at least 0 give no negative
// cycle and bases of at least 1 no cycle of weight 0, while single arcs
// are often negative. An acyclic graph only has arcs forward in a random
// order of the nodes.
std::vector<ArcRow> potentialArcs(std::mt19937& rng, int n, int m, int minBase, int spread,
                                   bool acyclic) {
  std::vector<int> p(n), rank(n);
  for (int v = 0; v < n; ++v) {
    p[v] = spread > 0 ? below(rng, 2 * spread + 1) - spread : 0;
    rank[v] = v;
  }
  std::shuffle(rank.begin(), rank.end(), rng);
  std::vector<ArcRow> arcs;
  for (int j = 0; j < m; ++j) {
    int u = below(rng, n), v = below(rng, n);
    if (acyclic) {
      if (u == v) continue;
      if (rank[u] > rank[v]) std::swap(u, v);
    }
    const int base = minBase + below(rng, 4 - minBase);
    arcs.push_back({u, v, static_cast<double>(base + p[u] - p[v])});
  }
  return arcs;
}

// Weights of both signs with nothing held back: negative cycles come often.
std::vector<ArcRow> anySignArcs(std::mt19937& rng, int n, int m) {
  static const double weights[] = {-3, -2, -1, 0, 1, 2, 3, 4, 6};
  std::vector<ArcRow> arcs;
  for (int j = 0; j < m; ++j) arcs.push_back({below(rng, n), below(rng, n), weights[below(rng, 9)]});
  return arcs;
}

std::string describe(const TestGraph& tg, int start, int target) {
  Graph shown = tg.graph();
  return std::to_string(start) + " to " + std::to_string(target) + "\n" + graph2str(shown);
}

// ---- hasNegativeWeight ----------------------------------------------------

TEST(HasNegativeWeight, TableOfGraphs) {
  const struct {
    const char* name;
    int n;
    std::vector<ArcRow> arcs;
    bool negative;
  } cases[] = {
      {"no nodes", 0, {}, false},
      {"no arcs", 3, {}, false},
      {"zeros and positives", 3, {{0, 1, 0}, {1, 2, 4}, {2, 2, 0}}, false},
      {"negative zero is not below zero", 2, {{0, 1, -0.0}}, false},
      {"one negative arc in the last list", 3, {{0, 1, 1}, {1, 2, 1}, {2, 0, -1}}, true},
      {"a negative arc behind others in its list", 2, {{0, 1, 1}, {0, 1, 2}, {0, 0, -5}}, true},
      {"the least negative double", 2, {{1, 0, -std::numeric_limits<double>::denorm_min()}},
       true},
  };
  for (const auto& c : cases) {
    TestGraph tg(c.n, c.arcs);
    EXPECT_EQ(hasNegativeWeight(tg.graph()), c.negative) << c.name;
  }
}

// ---- labelCorrectingTree --------------------------------------------------

// The distances equal the reference, and the tree holds one tight input arc
// for every node with a finite distance but the target, leading there.
void expectTreeOfReference(const TestGraph& tg, int start, int target,
                           std::vector<double>* distOut = nullptr) {
  const Graph g = tg.graph();
  const int n = g.numNodes;
  std::vector<double> dist(n, -7);
  GraphOwner tree(labelCorrectingTree(g, start, target, dist.data()));
  EXPECT_EQ(dist, referenceDistances(g, start, target));
  ASSERT_EQ(tree.get().numNodes, n);
  for (int v = 0; v < n; ++v) {
    Node<GraphArc>* t = tree.get().lists[v].head;
    if (v == target || !(dist[v] < kInf)) {
      EXPECT_EQ(t, nullptr) << "node " << v;
      continue;
    }
    ASSERT_NE(t, nullptr) << "node " << v;
    EXPECT_EQ(t->nextNode, nullptr);
    const GraphArc* input = t->item.origin;
    bool inList = false;
    for (Node<GraphArc>* a = g.lists[v].head; a; a = a->nextNode)
      inList = inList || &a->item == input;
    ASSERT_TRUE(inList) << "tree arc of " << v << " is not one of its input arcs";
    EXPECT_EQ(t->item.from, input->from);
    EXPECT_EQ(t->item.to, input->to);
    EXPECT_EQ(t->item.weight, input->weight);
    EXPECT_EQ(dist[v], input->weight + dist[input->to]) << "tree arc of " << v;
    int u = v, steps = 0;
    while (u != target && steps <= n && tree.get().lists[u].head) {
      u = tree.get().lists[u].head->item.to;
      ++steps;
    }
    EXPECT_EQ(u, target) << "the tree from " << v << " does not lead to the target";
  }
  if (distOut) *distOut = dist;
}

struct DistanceCase {
  const char* name;
  int n;
  std::vector<ArcRow> arcs;
  int start;
  int target;
  std::vector<double> dist;
};

const DistanceCase kDistanceCases[] = {
    {"acyclic with negative arcs",
     4,
     {{0, 1, 2}, {0, 2, 5}, {1, 2, -4}, {2, 3, 1}, {1, 3, 0}},
     0,
     3,
     {-1, -3, 1, 0}},
    {"negative arcs on a cycle of positive weight",
     4,
     {{0, 1, 3}, {1, 2, -2}, {2, 1, 3}, {2, 3, -1}, {1, 3, 4}},
     0,
     3,
     {0, -3, -1, 0}},
    {"cycle of weight 0 with a negative arc",
     3,
     {{0, 1, 1}, {1, 2, -3}, {2, 1, 3}, {2, 0, 5}},
     0,
     2,
     {-2, -3, 0}},
    // Node 3 reaches the target but the start does not reach node 3.
    {"only nodes that the start reaches get a distance",
     4,
     {{0, 1, -1}, {1, 2, -1}, {3, 2, -5}, {3, 0, 1}},
     0,
     2,
     {-2, -1, 0, kInf}},
    // Acyclic where the start reaches; the negative cycle 3 <-> 4 feeds the
    // target from outside.
    {"negative cycle that the start does not reach, acyclic part",
     5,
     {{0, 1, 2}, {1, 2, -1}, {3, 4, -2}, {4, 3, -2}, {3, 2, 1}},
     0,
     2,
     {1, -1, 0, kInf, kInf}},
    {"negative cycle that the start does not reach, cyclic part",
     5,
     {{0, 1, 2}, {1, 0, 2}, {1, 2, -1}, {3, 4, -2}, {4, 3, -2}, {4, 1, 1}},
     0,
     2,
     {1, -1, 0, kInf, kInf}},
    // The start reaches the cycle 3 <-> 4, but it never gets back.
    {"negative cycle from which the target cannot be reached",
     5,
     {{0, 1, 1}, {1, 2, 1}, {1, 3, -1}, {3, 4, -2}, {4, 3, 1}},
     0,
     2,
     {2, 1, 0, kInf, kInf}},
    {"negative self-loop from which the target cannot be reached",
     3,
     {{0, 1, -1}, {0, 2, 3}, {2, 2, -1}},
     0,
     1,
     {-1, 0, kInf}},
    {"start does not reach the target", 3, {{0, 1, -2}, {2, 0, -1}, {1, 1, -1}}, 0, 2,
     {kInf, kInf, kInf}},
    {"start is the target", 3, {{0, 1, -2}, {1, 2, 1}, {2, 0, 3}}, 0, 0, {0, 4, 3}},
    {"one node with a loop of weight 0", 1, {{0, 0, 0}}, 0, 0, {0}},
};

TEST(LabelCorrectingTree, TableOfSmallGraphs) {
  for (const DistanceCase& c : kDistanceCases) {
    SCOPED_TRACE(c.name);
    TestGraph tg(c.n, c.arcs);
    std::vector<double> dist;
    expectTreeOfReference(tg, c.start, c.target, &dist);
    EXPECT_EQ(dist, c.dist);
  }
}

TEST(LabelCorrectingTree, AgreesWithRelaxationOnRandomGraphsWithoutNegativeCycles) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 600; ++round) {
    const int n = 1 + below(rng, 9);
    const bool acyclic = round % 2 == 0;
    TestGraph tg(n, potentialArcs(rng, n, below(rng, 22), 0, 4, acyclic));
    const int start = below(rng, n), target = below(rng, n);
    SCOPED_TRACE("round " + std::to_string(round) + ": " + describe(tg, start, target));
    expectTreeOfReference(tg, start, target);
  }
}

struct CycleCase {
  const char* name;
  int n;
  std::vector<ArcRow> arcs;
  int start;
  int target;
  std::vector<int> cycle;  // the arcs that the error may name
};

const CycleCase kNegativeCycleCases[] = {
    {"between start and target",
     4,
     {{0, 1, 1}, {1, 2, -3}, {2, 1, 1}, {2, 3, 1}},
     0,
     3,
     {1, 2}},
    {"a negative self-loop", 3, {{0, 1, 1}, {1, 1, -1}, {1, 2, 1}}, 0, 2, {1}},
    {"a negative self-loop at the target", 2, {{0, 1, 1}, {1, 1, -1}}, 0, 1, {1}},
    {"through the target", 2, {{0, 1, 1}, {1, 0, -2}}, 0, 1, {0, 1}},
    {"through the start", 3, {{0, 1, -1}, {1, 0, 0}, {1, 2, 4}}, 0, 2, {0, 1}},
    {"start is the target on the cycle", 2, {{0, 1, -1}, {1, 0, 0}}, 0, 0, {0, 1}},
    // Cycle 4 <-> 5 is reachable but leads nowhere; only 1 -> 2 -> 1 counts.
    {"one of two negative cycles is on the way",
     6,
     {{0, 4, 1}, {4, 5, -3}, {5, 4, 1}, {0, 1, 1}, {1, 2, -2}, {2, 1, 1}, {2, 3, 1}},
     0,
     3,
     {4, 5}},
    {"a long cycle that only just goes below zero",
     5,
     {{0, 1, 0}, {1, 2, 3}, {2, 3, -1}, {3, 1, -3}, {3, 4, 0}, {1, 4, 10}},
     0,
     4,
     {1, 2, 3}},
};

TEST(LabelCorrectingTree, NegativeCycleOnTheWayNamesAnArcOfIt) {
  for (const CycleCase& c : kNegativeCycleCases) {
    SCOPED_TRACE(c.name);
    TestGraph tg(c.n, c.arcs);
    std::vector<double> dist(c.n);
    try {
      GraphOwner tree(labelCorrectingTree(tg.graph(), c.start, c.target, dist.data()));
      ADD_FAILURE() << "no exception";
    } catch (const NegativeCycleError& e) {
      EXPECT_TRUE(isOneOf(tg, arcAt(tg.graph(), e.arc), c.cycle))
          << "named " << arcAt(tg.graph(), e.arc)->from << " -> " << arcAt(tg.graph(), e.arc)->to;
    }
  }
}

// Weights of both signs: an error exactly when a negative cycle lies on a
// walk from start to target, naming an arc of such a cycle; otherwise the
// reference distances.
TEST(LabelCorrectingTree, NegativeCyclesOnRandomGraphs) {
  std::mt19937 rng(99);
  int errors = 0, clean = 0;
  for (int round = 0; round < 800; ++round) {
    const int n = 1 + below(rng, 7);
    TestGraph tg(n, anySignArcs(rng, n, below(rng, 2 * n + 2)));
    const int start = below(rng, n), target = below(rng, n);
    SCOPED_TRACE("round " + std::to_string(round) + ": " + describe(tg, start, target));
    const Graph g = tg.graph();
    if (!negativeCycleOnTheWay(g, start, target)) {
      ++clean;
      expectTreeOfReference(tg, start, target);
      continue;
    }
    ++errors;
    std::vector<double> dist(n);
    try {
      GraphOwner tree(labelCorrectingTree(g, start, target, dist.data()));
      ADD_FAILURE() << "no exception";
    } catch (const NegativeCycleError& e) {
      ASSERT_TRUE(isInputArc(tg, arcAt(tg.graph(), e.arc)));
      EXPECT_TRUE(onNegativeCycle(g, *arcAt(tg.graph(), e.arc))) << "named " << arcAt(tg.graph(), e.arc)->from << " -> " << arcAt(tg.graph(), e.arc)->to;
      EXPECT_TRUE(reachableFrom(g, start)[arcAt(tg.graph(), e.arc)->from]);
      EXPECT_TRUE(reaches(g, arcAt(tg.graph(), e.arc)->from, target));
    }
  }
  // Both outcomes are well represented.
  EXPECT_GT(errors, 100);
  EXPECT_GT(clean, 100);
}

// ---- checkFinitePaths -----------------------------------------------------

// The distances to target that a query hands to checkFinitePaths.
std::vector<double> distancesToTarget(Graph g, int start, int target, bool negative) {
  std::vector<double> dist(g.numNodes);
  GraphOwner tree(negative ? labelCorrectingTree(g, start, target, dist.data())
                           : shortestPathTree(g, target, dist.data()));
  return dist;
}

struct FiniteCase {
  const char* name;
  int n;
  std::vector<ArcRow> arcs;
  int start;
  int target;
  double maxCost;
  std::vector<int> cycle;  // the arcs that the error may name; empty: no error
};

const FiniteCase kFiniteCases[] = {
    {"zero cycle on the shortest path",
     4,
     {{0, 1, 1}, {1, 2, 0}, {2, 1, 0}, {2, 3, 1}},
     0,
     3,
     kInf,
     {1, 2}},
    {"zero self-loop on the way", 3, {{0, 1, 1}, {1, 1, 0}, {1, 2, 1}}, 0, 2, kInf, {1}},
    {"zero cycle through start and target", 2, {{0, 1, 0}, {1, 0, 0}}, 0, 0, kInf, {0, 1}},
    // The cheapest walk through the cycle costs 3; the shortest path 1.
    {"zero cycle on a dearer path, bound reaches it",
     4,
     {{0, 3, 1}, {0, 1, 1}, {1, 2, 0}, {2, 1, 0}, {2, 3, 2}},
     0,
     3,
     3,
     {2, 3}},
    {"zero cycle on a dearer path, bound stops short",
     4,
     {{0, 3, 1}, {0, 1, 1}, {1, 2, 0}, {2, 1, 0}, {2, 3, 2}},
     0,
     3,
     2.5,
     {}},
    {"zero cycle that the start does not reach",
     4,
     {{0, 3, 1}, {1, 2, 0}, {2, 1, 0}, {2, 3, 1}},
     0,
     3,
     kInf,
     {}},
    {"zero cycle from which the target cannot be reached",
     4,
     {{0, 3, 1}, {0, 1, 1}, {1, 2, 0}, {2, 1, 0}},
     0,
     3,
     kInf,
     {}},
    {"cycles of positive weight only",
     3,
     {{0, 1, 1}, {1, 0, 1}, {1, 2, 1}, {2, 2, 3}},
     0,
     2,
     kInf,
     {}},
    {"zero cycle of a negative and a positive arc",
     4,
     {{0, 1, 1}, {1, 2, -2}, {2, 1, 2}, {2, 3, 1}},
     0,
     3,
     kInf,
     {1, 2}},
    // Shortest -1 directly; through the cycle 0.
    {"negative weights, bound reaches the zero cycle",
     4,
     {{0, 3, -1}, {0, 1, 1}, {1, 2, -2}, {2, 1, 2}, {2, 3, 1}},
     0,
     3,
     0,
     {2, 3}},
    {"negative weights, bound stops short of the zero cycle",
     4,
     {{0, 3, -1}, {0, 1, 1}, {1, 2, -2}, {2, 1, 2}, {2, 3, 1}},
     0,
     3,
     -0.5,
     {}},
};

TEST(CheckFinitePaths, TableOfSmallGraphs) {
  for (const FiniteCase& c : kFiniteCases) {
    SCOPED_TRACE(c.name);
    TestGraph tg(c.n, c.arcs);
    const Graph g = tg.graph();
    const bool negative = hasNegativeWeight(g);
    const std::vector<double> toTarget = distancesToTarget(g, c.start, c.target, negative);
    try {
      checkFinitePaths(g, c.start, c.target, toTarget.data(), c.maxCost, negative);
      EXPECT_TRUE(c.cycle.empty()) << "no exception";
    } catch (const InfinitePathsError& e) {
      EXPECT_FALSE(c.cycle.empty()) << "named " << arcAt(tg.graph(), e.arc)->from << " -> " << arcAt(tg.graph(), e.arc)->to;
      EXPECT_TRUE(c.cycle.empty() || isOneOf(tg, arcAt(tg.graph(), e.arc), c.cycle))
          << "named " << arcAt(tg.graph(), e.arc)->from << " -> " << arcAt(tg.graph(), e.arc)->to;
    }
  }
}

TEST(CheckFinitePaths, AgreesWithBruteForceOnRandomGraphs) {
  std::mt19937 rng(31337);
  int errors = 0, clean = 0;
  for (int round = 0; round < 800; ++round) {
    const int n = 1 + below(rng, 7);
    // Every other graph without negative weights, for Dijkstra's distances.
    const int spread = round % 2 == 0 ? 0 : 3;
    TestGraph tg(n, potentialArcs(rng, n, below(rng, 2 * n + 2), 0, spread, false));
    const int start = below(rng, n), target = below(rng, n);
    const Graph g = tg.graph();
    const bool negative = hasNegativeWeight(g);
    const std::vector<double> toTarget = distancesToTarget(g, start, target, negative);
    const int slack = below(rng, 6);
    const double maxCost = slack == 5 ? kInf : toTarget[start] + slack;
    SCOPED_TRACE("round " + std::to_string(round) + ", bound " + std::to_string(maxCost) +
                 ": " + describe(tg, start, target));
    const bool expected = zeroCycleWithin(g, start, target, maxCost);
    (expected ? errors : clean)++;
    try {
      checkFinitePaths(g, start, target, toTarget.data(), maxCost, negative);
      EXPECT_FALSE(expected) << "no exception";
    } catch (const InfinitePathsError& e) {
      ASSERT_TRUE(isInputArc(tg, arcAt(tg.graph(), e.arc)));
      const auto d = allPairs(g);
      EXPECT_TRUE(onZeroCycle(d, *arcAt(tg.graph(), e.arc))) << "named " << arcAt(tg.graph(), e.arc)->from << " -> " << arcAt(tg.graph(), e.arc)->to;
      EXPECT_LE(costThrough(d, start, target, arcAt(tg.graph(), e.arc)->from), maxCost);
    }
  }
  EXPECT_GT(errors, 100);
  EXPECT_GT(clean, 100);
}

// ---- bestPaths with limits --------------------------------------------------

std::vector<Path> query(const TestGraph& tg, int start, int target, int k,
                        const PathLimits& limits) {
  std::vector<Path> paths = takePaths(bestPaths(tg.graph(), start, target, k, limits));
  EXPECT_TRUE(engineAtRest());
  return paths;
}

std::vector<Path> query(const TestGraph& tg, int start, int target, int k) {
  std::vector<Path> paths = takePaths(bestPaths(tg.graph(), start, target, k));
  EXPECT_TRUE(engineAtRest());
  return paths;
}

// Negative weights without cycles of weight 0 or less: the paths within a
// bound are exactly the walks within it, and a bound only cuts the list
// that the query without it gives.
TEST(BestPathsWithLimits, NegativeWeightsAgreeWithEnumeratedWalks) {
  std::mt19937 rng(5150);
  int negativeWithChoice = 0;
  for (int round = 0; round < 1000; ++round) {
    const int n = 2 + below(rng, 5);
    TestGraph tg(n, potentialArcs(rng, n, n + below(rng, 2 * n), 1, 3, round % 3 == 0));
    const Graph g = tg.graph();
    const int start = below(rng, n);
    // Mostly another node that the start reaches, so that there are paths.
    std::vector<int> targets;
    const std::vector<char> seen = reachableFrom(g, start);
    for (int v = 0; v < n; ++v)
      if ((seen[v] && v != start) || round % 5 == 0) targets.push_back(v);
    if (targets.empty()) targets.push_back(start);
    const int target = targets[below(rng, static_cast<int>(targets.size()))];
    const double shortest = allPairs(g)[start][target];
    const double bound = shortest + below(rng, 9) - 1;
    const bool requireFinite = round % 2 == 1;
    SCOPED_TRACE("round " + std::to_string(round) + ", bound " + std::to_string(bound) + ": " +
                 describe(tg, start, target));

    std::vector<Path> walks = allWalksWithin(g, start, target, bound);
    ASSERT_LT(walks.size(), 5000u);
    std::vector<double> want = costsOf(walks);
    std::sort(want.begin(), want.end());
    negativeWithChoice += hasNegativeWeight(g) && walks.size() > 1;

    const int many = static_cast<int>(walks.size()) + 5;
    std::vector<Path> limited = query(tg, start, target, many, PathLimits{bound, requireFinite});
    EXPECT_EQ(costsOf(limited), want);
    EXPECT_TRUE(std::set<Path>(limited.begin(), limited.end()) ==
                std::set<Path>(walks.begin(), walks.end()));

    // The query without a bound agrees up to the first path beyond it.
    std::vector<Path> unlimited = query(tg, start, target, many);
    ASSERT_GE(unlimited.size(), limited.size());
    EXPECT_TRUE(std::equal(limited.begin(), limited.end(), unlimited.begin()));
    if (unlimited.size() > limited.size()) {
      EXPECT_GT(pathWeight(unlimited[limited.size()]), bound);
    }

    // A smaller k takes the front of the same list.
    if (!limited.empty()) {
      const int k = 1 + below(rng, static_cast<int>(limited.size()));
      std::vector<Path> front = query(tg, start, target, k, PathLimits{bound, requireFinite});
      EXPECT_EQ(front, std::vector<Path>(limited.begin(), limited.begin() + k));
    }
  }
  // Many graphs had negative arcs and more than one path to choose from.
  EXPECT_GT(negativeWithChoice, 200);
}

// A negative cycle that no walk from start to target meets stops neither
// the distances nor the check for finitely many paths.
TEST(BestPathsWithLimits, NegativeCyclesOffTheWayAreNoObstacle) {
  int cases = 0;
  for (const DistanceCase& c : kDistanceCases) {
    SCOPED_TRACE(c.name);
    TestGraph tg(c.n, c.arcs);
    bool negativeCycle = false;
    for (size_t j = 0; j < tg.arcCount(); ++j)
      negativeCycle = negativeCycle || onNegativeCycle(tg.graph(), *tg.arc(j));
    if (!negativeCycle) continue;
    ++cases;
    const double bound = c.dist[c.start] + 6;
    std::vector<Path> walks = allWalksWithin(tg.graph(), c.start, c.target, bound);
    std::vector<double> want = costsOf(walks);
    std::sort(want.begin(), want.end());
    std::vector<Path> got =
        query(tg, c.start, c.target, static_cast<int>(walks.size()) + 5, PathLimits{bound, true});
    EXPECT_EQ(costsOf(got), want);
    EXPECT_TRUE(std::set<Path>(got.begin(), got.end()) ==
                std::set<Path>(walks.begin(), walks.end()));
  }
  EXPECT_GE(cases, 5);
}

TEST(BestPathsWithLimits, BoundBelowTheShortestPathGivesNoPath) {
  TestGraph tg(3, {{0, 1, 2}, {1, 2, -1}, {0, 2, 4}});
  for (int k : {1, 5}) {
    EXPECT_TRUE(query(tg, 0, 2, k, PathLimits{0.5, false}).empty()) << "k " << k;
    EXPECT_EQ(query(tg, 0, 2, k, PathLimits{1, false}).size(), 1u) << "k " << k;
  }
  EXPECT_TRUE(query(tg, 0, 2, 5, PathLimits{-kInf, false}).empty());
  EXPECT_EQ(costsOf(query(tg, 0, 2, 5, PathLimits{4, false})), (std::vector<double>{1, 4}));
}

// Without negative weights the limits that bound nothing leave the result
// as it was, path for path; asking for finiteness fails only where a cycle
// of weight 0 lies on a walk and more than one path is asked for.
TEST(BestPathsWithLimits, UnboundedLimitsChangeNothingWithoutNegativeWeights) {
  std::mt19937 rng(8086);
  static const double weights[] = {0, 0, 1, 2, 3, 5};
  int refused = 0;
  for (int round = 0; round < 400; ++round) {
    const int n = 1 + below(rng, 6);
    std::vector<ArcRow> arcs;
    for (int j = below(rng, 14); j > 0; --j)
      arcs.push_back({below(rng, n), below(rng, n), weights[below(rng, 6)]});
    TestGraph tg(n, arcs);
    const int start = below(rng, n), target = below(rng, n);
    const int k = 1 + below(rng, 15);
    SCOPED_TRACE("round " + std::to_string(round) + ", k " + std::to_string(k) + ": " +
                 describe(tg, start, target));
    const std::vector<Path> plain = query(tg, start, target, k);
    EXPECT_EQ(query(tg, start, target, k, PathLimits{kInf, false}), plain);

    const bool infinite = k > 1 && reaches(tg.graph(), start, target) &&
                          zeroCycleWithin(tg.graph(), start, target, kInf);
    try {
      EXPECT_EQ(query(tg, start, target, k, PathLimits{kInf, true}), plain);
      EXPECT_FALSE(infinite) << "no exception";
    } catch (const InfinitePathsError&) {
      EXPECT_TRUE(engineAtRest());
      EXPECT_TRUE(infinite);
      ++refused;
    }
  }
  EXPECT_GT(refused, 20);
}

// ---- createGraphFromArcs --------------------------------------------------

typedef std::vector<std::vector<std::tuple<int, int, double, GraphArc*>>> ArcLists;

ArcLists arcLists(Graph g) {
  ArcLists out(g.numNodes);
  for (int v = 0; v < g.numNodes; ++v)
    for (Node<GraphArc>* a = g.lists[v].head; a; a = a->nextNode)
      out[v].emplace_back(a->item.from, a->item.to, a->item.weight, a->item.origin);
  return out;
}

TEST(CreateGraphFromArcs, SameGraphAsFromLabels) {
  std::mt19937 rng(4711);
  for (int round = 0; round < 200; ++round) {
    const int n = below(rng, 7);
    const int m = n == 0 ? 0 : below(rng, 15);
    const int directed = round % 2;
    std::vector<int> from(m), to(m);
    std::vector<double> weights(m);
    std::vector<std::string> labels(m);
    NameMap names;
    for (int v = 0; v < n; ++v) names["v" + std::to_string(v)] = v;
    for (int i = 0; i < m; ++i) {
      from[i] = below(rng, n);
      to[i] = below(rng, n);
      weights[i] = below(rng, 9) - 3 + 0.25 * below(rng, 4);
      labels[i] = "v" + std::to_string(from[i]) + "~v" + std::to_string(to[i]);
    }
    SCOPED_TRACE("round " + std::to_string(round));
    GraphOwner byLabels, byArcs;
    createGraph(byLabels.get(), names, labels, weights.data(), m, directed);
    createGraphFromArcs(byArcs.get(), n, from.data(), to.data(), weights.data(), m, directed);
    ASSERT_EQ(byArcs.get().numNodes, n);
    EXPECT_EQ(arcLists(byArcs.get()), arcLists(byLabels.get()));
    size_t count = 0;
    for (const auto& list : arcLists(byArcs.get())) count += list.size();
    EXPECT_EQ(count, static_cast<size_t>(directed ? m : 2 * m));
  }
}

TEST(CreateGraphFromArcs, EndsOutsideTheGraphThrow) {
  const double w[] = {1, 1};
  const struct {
    int from[2];
    int to[2];
  } cases[] = {{{0, 3}, {1, 0}}, {{0, 1}, {1, -1}}, {{-1, 0}, {0, 1}}};
  for (const auto& c : cases) {
    for (int directed : {0, 1}) {
      Graph g;
      EXPECT_THROW(createGraphFromArcs(g, 3, c.from, c.to, w, 2, directed), std::out_of_range);
      releaseGraph(g);
    }
  }
}

// ---- arcQuery --------------------------------------------------------------

struct ArcInput {
  int n;
  std::vector<int> from, to;
  std::vector<double> weights;
  int directed;
  std::vector<std::string> names;

  ArcInput(int nodes, std::vector<int> f, std::vector<int> t, std::vector<double> w, int d)
      : n(nodes), from(std::move(f)), to(std::move(t)), weights(std::move(w)), directed(d) {
    for (int v = 0; v < n; ++v) names.push_back(std::string(1, static_cast<char>('a' + v)));
  }
  ArcInput(int nodes, std::vector<int> f, std::vector<int> t, std::vector<double> w, int d,
           std::vector<std::string> nodeNames)
      : ArcInput(nodes, std::move(f), std::move(t), std::move(w), d) {
    names = std::move(nodeNames);
  }

  // The paths one by one, as the query's flat result holds them.
  struct Found {
    std::vector<std::vector<int>> arcs;
    std::vector<double> cost;
  };

  Found run(int start, int target, int k, PathLimits limits = PathLimits(),
            double maxArcs = 1e300) const {
    std::vector<const char*> cnames;
    for (const std::string& s : names) cnames.push_back(s.c_str());
    ArcPaths out;
    arcQuery(n, from.data(), to.data(), weights.data(), static_cast<int>(from.size()), directed,
             start, target, k, limits, maxArcs, cnames.data(), out);
    Found found;
    found.cost = out.cost;
    for (std::size_t i = 0; i < out.count(); ++i)
      found.arcs.emplace_back(out.arcs.begin() + out.start(i), out.arcs.begin() + out.ends[i]);
    return found;
  }

  // The signed position of every arc of g as createGraphFromArcs lays them
  // out: each list holds the input arcs of its node latest first, and an
  // undirected edge's reverse goes in after (so before) its forward arc.
  std::vector<std::pair<const GraphArc*, int>> positions(Graph g) const {
    std::vector<std::pair<const GraphArc*, int>> out;
    for (int v = 0; v < n; ++v) {
      Node<GraphArc>* a = g.lists[v].head;
      for (int i = static_cast<int>(from.size()) - 1; i >= 0; --i) {
        if (!directed && to[i] == v) {
          out.emplace_back(&a->item, -(i + 1));
          a = a->nextNode;
        }
        if (from[i] == v) {
          out.emplace_back(&a->item, i + 1);
          a = a->nextNode;
        }
      }
    }
    return out;
  }
};

// Every path walks from start to target through the arcs its positions
// name, and its cost is the sum of their weights.
void expectWalks(const ArcInput& in, const ArcInput::Found& got, int start, int target) {
  ASSERT_EQ(got.arcs.size(), got.cost.size());
  const int m = static_cast<int>(in.from.size());
  for (size_t p = 0; p < got.arcs.size(); ++p) {
    int at = start;
    double sum = 0;
    for (int pos : got.arcs[p]) {
      ASSERT_TRUE(pos != 0 && pos >= -m && pos <= m) << "path " << p << ": position " << pos;
      ASSERT_TRUE(pos > 0 || in.directed == 0) << "path " << p << ": reverse arc in a digraph";
      const int i = (pos > 0 ? pos : -pos) - 1;
      const int tail = pos > 0 ? in.from[i] : in.to[i];
      const int head = pos > 0 ? in.to[i] : in.from[i];
      EXPECT_EQ(tail, at) << "path " << p << ": position " << pos;
      at = head;
      sum += in.weights[i];
    }
    EXPECT_EQ(at, target) << "path " << p;
    EXPECT_EQ(sum, got.cost[p]) << "path " << p;
  }
}

TEST(ArcQuery, TableOfQueries) {
  const struct {
    const char* name;
    ArcInput in;
    int start, target, k;
    std::vector<std::vector<int>> arcs;
    std::vector<double> cost;
  } cases[] = {
      {"undirected edges against their direction",
       ArcInput(3, {0, 1}, {1, 2}, {1, 4}, 0),
       2, 0, 1,
       {{-2, -1}},
       {5}},
      {"directed with a negative arc",
       ArcInput(3, {0, 1, 0}, {1, 2, 2}, {3, -2, 2}, 1),
       0, 2, 5,
       {{1, 2}, {3}},
       {1, 2}},
      // An undirected loop is one arc: its two directions are one walk.
      {"undirected loop", ArcInput(2, {0, 0}, {0, 1}, {1, 3}, 0), 0, 1, 3,
       {{2}, {1, 2}, {1, 1, 2}}, {3, 4, 5}},
      {"start is the target", ArcInput(2, {0}, {1}, {1}, 1), 1, 1, 3, {{}}, {0}},
      {"no path", ArcInput(2, {0}, {1}, {1}, 1), 1, 0, 3, {}, {}},
      {"parallel arcs by weight", ArcInput(2, {0, 0, 0}, {1, 1, 1}, {2, 1, 3}, 1), 0, 1, 5,
       {{2}, {1}, {3}}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ArcInput::Found got = c.in.run(c.start, c.target, c.k);
    expectWalks(c.in, got, c.start, c.target);
    // With the costs in order and each the sum of its arcs, a set leaves
    // only ties (the two arcs of the loop) unordered.
    EXPECT_EQ(got.cost, c.cost);
    EXPECT_EQ(got.arcs.size(), c.arcs.size());
    EXPECT_EQ(std::set<std::vector<int>>(got.arcs.begin(), got.arcs.end()),
              std::set<std::vector<int>>(c.arcs.begin(), c.arcs.end()));
  }
  ArcInput parallel(2, {0, 0, 0}, {1, 1, 1}, {2, 1, 3}, 1);
  ArcInput::Found cut = parallel.run(0, 1, 5, PathLimits{2.5, false});
  EXPECT_EQ(cut.arcs, (std::vector<std::vector<int>>{{2}, {1}}));
  EXPECT_EQ(cut.cost, (std::vector<double>{1, 2}));
}

// The same paths as the engine gives on the graph from the same arcs,
// translated to positions, in the same order.
TEST(ArcQuery, PositionsOfTheEnginesPathsOnRandomGraphs) {
  std::mt19937 rng(1234);
  int reverse = 0;
  for (int round = 0; round < 300; ++round) {
    const int n = 1 + below(rng, 6);
    const int directed = round % 2;
    // Undirected edges must not be negative: each would be a negative cycle.
    std::vector<ArcRow> rows = potentialArcs(rng, n, below(rng, 11), directed ? 1 : 0,
                                               directed ? 3 : 0, false);
    std::vector<int> from, to;
    std::vector<double> weights;
    for (const ArcRow& a : rows) {
      // The query keeps an undirected loop as one arc, the Graph as two.
      if (!directed && a.from == a.to) continue;
      from.push_back(a.from);
      to.push_back(a.to);
      weights.push_back(a.weight);
    }
    ArcInput in(n, from, to, weights, directed);
    const int start = below(rng, n), target = below(rng, n);
    const int k = 1 + below(rng, 10);
    SCOPED_TRACE("round " + std::to_string(round) + ", directed " + std::to_string(directed));

    ArcInput::Found got = in.run(start, target, k);
    expectWalks(in, got, start, target);

    GraphOwner g;
    createGraphFromArcs(g.get(), n, from.data(), to.data(), weights.data(),
                        static_cast<int>(from.size()), directed);
    const auto positions = in.positions(g.get());
    std::vector<std::vector<int>> want;
    for (const Path& p : takePaths(bestPaths(g.get(), start, target, k))) {
      want.emplace_back();
      for (const GraphArc* a : p)
        for (const auto& entry : positions)
          if (entry.first == a) want.back().push_back(entry.second);
      EXPECT_EQ(want.back().size(), p.size());
    }
    EXPECT_EQ(got.arcs, want);
    for (const auto& path : got.arcs)
      for (int pos : path) reverse += pos < 0;
  }
  EXPECT_GT(reverse, 20);
}

TEST(ArcQuery, EndOutsideTheGraphThrowsWithoutLeaking) {
  // The first arc is built before the second fails; LeakSanitizer fails the
  // run if it is not released.
  ArcInput in(2, {0, 1}, {1, 2}, {1, 1}, 1);
  EXPECT_THROW(in.run(0, 1, 1), std::out_of_range);
}

// The message names the cycle's arc by its nodes' names and its position.
void expectCycleMessage(const ArcInput& in, int start, int target, int k, PathLimits limits,
                        const std::vector<std::string>& words,
                        const std::vector<std::string>& arcTexts) {
  try {
    in.run(start, target, k, limits);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    const std::string what = e.what();
    for (const std::string& w : words) EXPECT_NE(what.find(w), std::string::npos) << what;
    bool named = false;
    for (const std::string& t : arcTexts) named = named || what.find(t) != std::string::npos;
    EXPECT_TRUE(named) << what;
  }
  EXPECT_TRUE(engineAtRest());
}

TEST(ArcQuery, NegativeCycleMessageNamesTheArc) {
  const std::vector<std::string> names{"home", "x", "y", "work"};
  ArcInput directed(4, {0, 1, 2, 2}, {1, 2, 1, 3}, {1, -3, 1, 1}, 1, names);
  expectCycleMessage(directed, 0, 3, 1, PathLimits(),
                     {"\"home\"", "\"work\"", "negative"},
                     {"\"x~y\" (arc 2)", "\"y~x\" (arc 3)"});
  // One negative undirected edge is a cycle by itself, named either way.
  ArcInput undirected(4, {0, 1, 2}, {1, 2, 3}, {1, -1, 1}, 0, names);
  expectCycleMessage(undirected, 0, 3, 1, PathLimits(),
                     {"\"home\"", "\"work\"", "negative"},
                     {"\"x~y\" (arc 2)", "\"y~x\" (arc 2)"});
}

TEST(ArcQuery, ZeroCycleMessageNamesTheArc) {
  const std::vector<std::string> names{"home", "x", "y", "work"};
  ArcInput directed(4, {0, 1, 2, 2}, {1, 2, 1, 3}, {1, 0, 0, 1}, 1, names);
  expectCycleMessage(directed, 0, 3, 5, PathLimits{kInf, true},
                     {"\"home\"", "\"work\"", "infinitely many", "weight 0"},
                     {"\"x~y\" (arc 2)", "\"y~x\" (arc 3)"});
  ArcInput undirected(4, {0, 1, 2}, {1, 2, 3}, {1, 0, 1}, 0, names);
  expectCycleMessage(undirected, 0, 3, 5, PathLimits{kInf, true},
                     {"\"home\"", "\"work\"", "infinitely many"},
                     {"\"x~y\" (arc 2)", "\"y~x\" (arc 2)"});

  // Without the demand for finiteness, or with one path, the same graph answers.
  EXPECT_EQ(directed.run(0, 3, 3).cost, (std::vector<double>{2, 2, 2}));
  EXPECT_EQ(directed.run(0, 3, 1, PathLimits{kInf, true}).cost, (std::vector<double>{2}));
  // A bound below the cycle's paths leaves nothing infinite.
  ArcInput dearer(4, {0, 0, 1, 2, 2}, {3, 1, 2, 1, 3}, {1, 1, 0, 0, 2}, 1, names);
  EXPECT_EQ(dearer.run(0, 3, 5, PathLimits{2.5, true}).arcs,
            (std::vector<std::vector<int>>{{1}}));
}

// Doubles at the ends of their range: arcs of infinite weight are on no
// path, costs never turn NaN, and cycles of negative weight are found even
// where distances near the largest double would absorb them.
TEST(ArcQuery, RangeEndsAndLoops) {
  const double big = 1e308, most = std::numeric_limits<int>::max();
  const struct {
    const char* name;
    ArcInput in;
    int start, target;
    double k;
    PathLimits limits;
    std::vector<double> cost;  // empty with negative: the error is expected
    bool negative;
  } cases[] = {
      {"negative edge beside a huge one, finite check", ArcInput(3, {0, 1}, {2, 2}, {-2, big}, 0),
       0, 1, most, PathLimits{big, true}, {}, true},
      {"negative edge beside a huge one", ArcInput(3, {0, 1}, {2, 2}, {-2, big}, 0), 0, 1, 3,
       PathLimits(), {}, true},
      {"loop whose distance overflows", ArcInput(3, {0, 0}, {1, 0}, {-big, -big}, 1), 0, 1, 3,
       PathLimits(), {}, true},
      {"huge negative loop at the start and end", ArcInput(3, {0, 0}, {0, 1}, {-big, 1}, 1), 0,
       0, 5, PathLimits(), {}, true},
      {"infinite loop within a bound", ArcInput(4, {0, 1, 2}, {1, 1, 3}, {1, kInf, -1}, 1), 0, 1,
       most, PathLimits{5, true}, {1}, false},
      {"parallel infinite arcs", ArcInput(2, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, kInf, kInf, 2}, 1),
       0, 1, 4, PathLimits(), {1, 2}, false},
      {"undirected loop of weight 0", ArcInput(2, {0, 1}, {1, 1}, {1, 0}, 0), 0, 1, 3,
       PathLimits(), {1, 1, 1}, false},
      // Sidetrack costs near the largest double round to one value: the walks
      // of equal engine cost still come in the order of their sums.
      {"parallel arcs beside the most negative double",
       ArcInput(2, {0, 0, 0}, {1, 1, 1}, {-DBL_MAX, 2, 0}, 1), 0, 1, 3, PathLimits(),
       {-DBL_MAX, 0, 2}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.negative) {
      try {
        c.in.run(c.start, c.target, static_cast<int>(c.k), c.limits);
        ADD_FAILURE() << "no exception";
      } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("negative"), std::string::npos) << e.what();
      }
      continue;
    }
    ArcInput::Found got = c.in.run(c.start, c.target, static_cast<int>(c.k), c.limits);
    expectWalks(c.in, got, c.start, c.target);
    EXPECT_EQ(got.cost, c.cost);
    EXPECT_EQ(std::set<std::vector<int>>(got.arcs.begin(), got.arcs.end()).size(),
              got.arcs.size());
  }
}

// The size of a result is bounded as paths are found, before memory runs
// out on a query of many long paths.
TEST(ArcQuery, ResultSizeIsBounded) {
  ArcInput cycle(3, {0, 1, 2, 1}, {1, 2, 0, 2}, {1, 1, 1, 0}, 1);
  EXPECT_EQ(cycle.run(0, 2, 50, PathLimits(), 1e6).cost.size(), 50u);
  try {
    cycle.run(0, 2, 1000000, PathLimits(), 1000);
    ADD_FAILURE() << "no exception";
  } catch (const ResultSizeError& e) {
    EXPECT_NE(std::string(e.what()).find("1000 arcs"), std::string::npos) << e.what();
  }
}

// Putting tied paths in order moves each path whole, whatever its length;
// resolving then gives each arc's head, weight and input position.
TEST(PairPaths, ReorderMovesWholePathsThenResolve) {
  ArcGraph g;
  const std::vector<int> from{0, 1, 0, 2, 0}, to{1, 3, 2, 3, 3};
  const std::vector<double> weights{1, 2, 3, 4, 5};
  buildArcGraph(g, 4, from.data(), to.data(), weights.data(), 5, 1, true);
  // The arc index of each input arc, by its position.
  std::vector<int> arcOf(6);
  for (int a = 0; a < g.arcCount(); ++a) arcOf[g.position[a]] = a;
  PairPaths p;
  const std::vector<std::vector<int>> walks{{1, 2}, {3, 4}, {5}, {1, 2}};
  for (std::size_t i = 0; i < walks.size(); ++i) {
    std::vector<int> arcs;
    for (int pos : walks[i]) arcs.push_back(arcOf[pos]);
    p.append(arcs.data(), arcs.size(), 10.0 + i);
  }
  p.reorder(1, {2, 1});  // the 2nd and 3rd paths swap
  EXPECT_EQ(p.cost, (std::vector<double>{10, 12, 11, 13}));
  EXPECT_EQ(p.ends, (std::vector<std::size_t>{2, 3, 5, 7}));
  std::vector<int> positions;
  for (int a : p.arcs) positions.push_back(g.position[a]);
  EXPECT_EQ(positions, (std::vector<int>{1, 2, 5, 3, 4, 1, 2}));
  p.resolve(g);
  EXPECT_TRUE(p.arcs.empty());
  EXPECT_EQ(p.position, positions);
  EXPECT_EQ(p.weight, (std::vector<double>{1, 2, 5, 3, 4, 1, 2}));
  EXPECT_EQ(p.head, (std::vector<int>{1, 3, 3, 2, 3, 1, 3}));
}

// Errors made without names mark their nodes, and the caller names them in
// order; names are put in as they are, even when they hold a mark's byte.
TEST(NameMarks, MarkedNodesAreNamedInOrder) {
  const std::string message = "from " + nameMark(3) + " to " + nameMark(12) + ", arc \"" +
                              nameMark(3) + "~" + nameMark(0) + "\"";
  EXPECT_EQ(markedNodes(message), (std::vector<int>{3, 12, 3, 0}));
  EXPECT_EQ(replaceMarks(message, {"d", "m", "d", "a\x1f"}), "from d to m, arc \"d~a\x1f\"");
  EXPECT_TRUE(markedNodes("no names here").empty());
  EXPECT_EQ(replaceMarks("no names here", {}), "no names here");
}

// A query without names gives the messages a query with names gives, once
// its marks are named.
TEST(NameMarks, QueryErrorsWithoutNames) {
  const std::vector<int> from{0, 1, 2}, to{1, 2, 1};
  const std::vector<double> weights{1, -3, 1};
  QueryGraph graph(3, from.data(), to.data(), weights.data(), 3, 1, 1 << 20);
  const char* names[] = {"s", "a", "b"};
  auto message = [&](const char* const* given) {
    std::vector<PairPaths> out;
    std::atomic<long long> done(0);
    try {
      graph.answer({0}, {2}, QueryOptions(), 1, given, out, done, [] {});
    } catch (const std::invalid_argument& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  const std::string named = message(names), marked = message(nullptr);
  EXPECT_NE(named.find("\"s\" to \"b\""), std::string::npos) << named;
  std::vector<const char*> texts;
  for (int v : markedNodes(marked)) texts.push_back(names[v]);
  EXPECT_FALSE(texts.empty());
  EXPECT_EQ(replaceMarks(marked, texts), named);
}

}  // namespace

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
  const std::vector<int> want = fresh(starts, targets), wantInner = fresh(innerStarts, innerTargets);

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
