#include <cfloat>
// Weights of any sign: label-correcting distances and the cycle checks of
// the path tree, and bounded walk queries over them.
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

#include "list_graph/engine.h"
#include "engine_test_support.h"
#include "query/query.h"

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

}  // namespace
