#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "engine/interrupt.h"
#include "engine/walk_search.h"
#include "query/query.h"
#include "query/pair_search.h"
#include "query/query_internal.h"

namespace {

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// Node v's name in a message, or its mark when names are not given.
std::string nodeText(const char* const* names, int v) {
  return names ? std::string(names[v]) : nameMark(v);
}

std::string arcText(const ArcGraph& g, const char* const* names, int a) {
  int p = g.position[a];
  return quoted(nodeText(names, g.tailOf(a)) + "~" + nodeText(names, g.head[a])) + " (arc " +
         std::to_string(p < 0 ? -p : p) + ")";
}

}  // namespace

// Walks whose costs the engine finds equal can differ in the sums of their
// weights when rounding swallowed the difference (weights near the largest
// double): within each run of equal engine costs, from path `first` on, the
// walks go in the order of their sums. Runs already in order, as with exact
// sums, are left as they are.
void sortTiesBySum(PairPaths& out, std::size_t first, const std::vector<double>& engine) {
  const std::size_t count = engine.size();
  for (std::size_t i = 0; i < count;) {
    std::size_t j = i + 1;
    while (j < count && engine[j] == engine[i]) ++j;
    bool ordered = true;
    for (std::size_t p = first + i + 1; p < first + j; ++p)
      ordered = ordered && out.cost[p - 1] <= out.cost[p];
    if (!ordered) {
      std::vector<std::size_t> order;
      for (std::size_t p = first + i; p < first + j; ++p) order.push_back(p);
      std::stable_sort(order.begin(), order.end(),
                       [&](std::size_t a, std::size_t b) { return out.cost[a] < out.cost[b]; });
      out.reorder(first + i, order);
    }
    i = j;
  }
}

void pairPaths(const ArcGraph& g, const PathTree& tree, SidetrackHeaps& heaps, int start,
               const QueryOptions& options, const char* const* names,
               std::atomic<long long>& arcsUsed, PairPaths& out) {
  const long long k = options.k > 1 ? options.k : 1;
  const std::size_t first = out.cost.size();
  const std::size_t last = first + static_cast<std::size_t>(k);
  std::vector<double> engineCosts;
  // Arcs of the last run of ties among the first k, not charged yet: which
  // walks of the run are kept is known once it is ordered.
  long long open = 0;
  explainCycles(
      [&] {
        std::unique_ptr<PairSearch> search =
            PairSearch::walks(g, tree, heaps, start, costBound(options.limits.maxCost),
                              k > 1 && options.limits.requireFinite);
        if (collectPaths(*search, k, options.maxArcs, arcsUsed, out, &engineCosts, nullptr,
                         options.exactSums ? nullptr : &open) &&
            !options.exactSums)
          finishTieRun(*search, out, engineCosts, std::max(kTieRunWalks, k),
                       std::max<long long>(kTieRunArcs, out.ends.back() - out.start(first)));
      },
      nodeText(names, start), nodeText(names, tree.target),
      [&](int a) { return arcText(g, names, a); });
  const std::size_t count = std::min(out.cost.size(), last);
  auto arcsOfKept = [&] {
    return count > first ? static_cast<long long>(out.ends[count - 1] - out.start(first)) : 0;
  };
  const long long charged = arcsOfKept() - open;
  sortTiesBySum(out, first, engineCosts);
  keepPaths(out, last);
  const long long more = arcsOfKept() - charged;
  if (more != 0 &&
      static_cast<double>(arcsUsed.fetch_add(more) + more) > options.maxArcs)
    throw ResultSizeError(options.maxArcs);
}

double costBound(double maxCost) { return maxCost < DBL_MAX ? maxCost : DBL_MAX; }

double pathCost(const ArcGraph& g, const std::vector<int>& arcs) {
  double sum = 0, lost = 0;
  for (int a : arcs) {
    const double w = g.weight[a];
    const double next = sum + w;
    if (std::isfinite(next))
      lost += std::fabs(sum) >= std::fabs(w) ? (sum - next) + w : (w - next) + sum;
    sum = next;
  }
  return std::isfinite(sum) ? sum + lost : sum;
}

void pairTree(const ArcGraph& g, int start, int target, const char* const* names,
              PathTree& tree) {
  explainCycles([&] { pathTree(g, start, target, tree); }, nodeText(names, start),
                nodeText(names, target), [&](int a) { return arcText(g, names, a); });
}

void arcQuery(int numNodes, const int* from, const int* to, const double* weights, int arcCount,
              int directed, int start, int target, long long k, const PathLimits& limits,
              double maxArcs, const char* const* names, ArcPaths& out) {
  ArcGraph graph;
  buildArcGraph(graph, numNodes, from, to, weights, arcCount, directed, true);
  PathTree tree;
  pairTree(graph, start, target, names, tree);
  // As a graph object answers: every walk is asked for, and a cycle on the
  // way makes them endless. A cycle of weight 0 is named, as a bound would
  // not help there either.
  if (k > 1 && limits.requireFinite && !(limits.maxCost <= DBL_MAX) &&
      cycleOnTheWay(graph, directed != 0, start, target)) {
    explainCycles([&] { checkFinitePaths(graph, start, tree, DBL_MAX); }, nodeText(names, start),
                  nodeText(names, target), [&](int a) { return arcText(graph, names, a); });
    refuseEveryWalk(start, target, names);
  }
  SidetrackHeaps heaps(graph, tree);
  QueryOptions options;
  options.k = k;
  options.limits = limits;
  options.maxArcs = maxArcs;
  options.exactSums = sumsExact(graph);
  std::atomic<long long> arcsUsed(0);
  PairPaths paths;
  pairPaths(graph, tree, heaps, start, options, names, arcsUsed, paths);
  out.arcs.reserve(paths.arcs.size());
  for (int a : paths.arcs) out.arcs.push_back(graph.position[a]);
  out.ends = std::move(paths.ends);
  out.cost = std::move(paths.cost);
}

void PairPaths::append(const int* walk, std::size_t n, double pathCost) {
  arcs.insert(arcs.end(), walk, walk + n);
  ends.push_back(arcs.size());
  cost.push_back(pathCost);
}

// Sized once and filled in one pass: the paths of a large result take
// gigabytes, where growing by doubling would copy them.
void PairPaths::resolve(const ArcGraph& g) {
  const std::size_t n = arcs.size();
  head.reserve(n);
  weight.reserve(n);
  position.reserve(n);
  for (int a : arcs) {
    head.push_back(g.head[a]);
    weight.push_back(g.weight[a]);
    position.push_back(g.position[a]);
  }
  std::vector<int>().swap(arcs);
}

void PairPaths::reorder(std::size_t first, const std::vector<std::size_t>& order) {
  std::vector<int> moved;
  std::vector<std::size_t> newEnds;
  std::vector<double> newCost;
  const std::size_t base = start(first);
  for (std::size_t i : order) {
    moved.insert(moved.end(), arcs.begin() + start(i), arcs.begin() + ends[i]);
    newEnds.push_back(base + moved.size());
    newCost.push_back(cost[i]);
  }
  std::copy(moved.begin(), moved.end(), arcs.begin() + base);
  std::copy(newEnds.begin(), newEnds.end(), ends.begin() + first);
  std::copy(newCost.begin(), newCost.end(), cost.begin() + first);
}

void keepPaths(PairPaths& out, std::size_t n) {
  if (n >= out.cost.size()) return;
  out.arcs.resize(out.start(n));
  out.ends.resize(n);
  out.cost.resize(n);
  if (out.overlap.size() > n) out.overlap.resize(n);
}

// The bound of max_stretch on the paths of a pair whose cheapest costs
// cheapest: stretch times it, or, below zero, as far above it as its size
// times stretch - 1.
double stretchBound(double stretch, double cheapest) {
  if (!std::isfinite(stretch) || !std::isfinite(cheapest)) return INFINITY;
  return cheapest >= 0 ? stretch * cheapest : cheapest - (stretch - 1) * cheapest;
}

void QueryGraph::simplePairPaths(const PathTree& tree, const std::vector<int>& simpleTree,
                                 int start, const QueryOptions& options,
                                 std::atomic<long long>& arcsUsed, PairPaths& out) const {
  std::unique_ptr<PairSearch> search =
      PairSearch::simplePaths(*simple_, simpleToMain_, tree, simpleTree.data(), start,
                              costBound(options.limits.maxCost));
  collectPaths(*search, options.k > 1 ? options.k : 1, options.maxArcs, arcsUsed, out);
}

// The alternatives of one pair on the simple arcs, which have the same
// distances to the target as the whole graph.
void QueryGraph::overlapPairPaths(const PathTree& tree, int start, const QueryOptions& options,
                                  std::atomic<long long>& arcsUsed, PairPaths& out) const {
  OverlapLimits limits;
  limits.theta = options.maxOverlap;
  limits.maxCost = options.limits.maxCost;
  limits.maxStretch = options.maxStretch;
  limits.effort = options.effort;
  limits.threads = options.pairThreads;
  limits.spare = options.spareThreads;
  if (options.overlapThreadedNodes >= 0) limits.threadedNodes = options.overlapThreadedNodes;
  if (options.overlapEveryBound) {
    limits.mixedBoundsAfter = 0;
    limits.pairBoundsAfter = 0;
  }
  if (options.overlapPairRoom > 0) limits.pairRoom = options.overlapPairRoom;
  if (options.overlapListRoom > 0) limits.listRoom = options.overlapListRoom;
  if (options.overlapKeepApart) limits.freshApartPaths = 0;
  if (options.overlapNarrowLists) {
    limits.listEllipseNodes = 0;
    limits.listEllipseGrowth = 1;
  }
  if (options.overlapTurn > 0) {
    limits.firstTurn = options.overlapTurn;
    limits.headStart = 0;
  }
  std::unique_ptr<PairSearch> search =
      PairSearch::alternatives(*simple_, simpleToMain_, tree, start, limits);
  collectPaths(*search, options.k > 1 ? options.k : 1, options.maxArcs, arcsUsed, out);
  out.stopped = search->stopped();
  out.labels = search->labels();
}
