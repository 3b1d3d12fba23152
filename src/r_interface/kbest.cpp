#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "graph/interrupt.h"
#include "r_interface/query.h"
#include "r_interface/query_internal.h"

std::string getKey(NameMap nameMap, int index) {
  for (const auto& entry : nameMap)
    if (entry.second == index) return entry.first;
  return "NULL";
}

std::vector<std::string> nodeNameTable(const NameMap& nameMap, int count) {
  std::vector<std::string> names(count > 0 ? count : 0);
  std::vector<char> named(names.size(), 0);
  for (const auto& entry : nameMap) {
    int index = entry.second;
    if (index < 0 || index >= count || named[index]) continue;
    names[index] = entry.first;
    named[index] = 1;
  }
  for (size_t i = 0; i < names.size(); ++i)
    if (!named[i]) names[i] = "NULL";
  return names;
}

namespace {

std::string resultSizeMessage(double limit) {
  char text[400];
  std::snprintf(text, sizeof text,
                "the paths found would hold more than %.15g arcs, the limit on the size of a "
                "result (option kpaths.max_result_arcs): ask for fewer paths, or raise the "
                "option",
                limit);
  return text;
}

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// The engine's cycle errors carry an arc index; users read it by its node
// names. arcText turns an index into that text while the graph is alive.
template <class Query, class ArcText>
void explainCycles(Query query, const std::string& fromName, const std::string& toName,
                   ArcText arcText) {
  try {
    query();
  } catch (const NegativeCycleError& e) {
    if (e.arc < 0)
      throw std::invalid_argument("no k best paths exist from " + quoted(fromName) + " to " +
                                  quoted(toName) + ": " + e.what());
    throw std::invalid_argument("no k best paths exist from " + quoted(fromName) + " to " +
                                quoted(toName) +
                                ": a cycle of negative total weight lies on the way, through "
                                "the arc " +
                                arcText(e.arc));
  } catch (const PrecisionError& e) {
    throw std::invalid_argument("no k best paths can be found from " + quoted(fromName) + " to " +
                                quoted(toName) + ": " + e.what() + ", near the arc " +
                                arcText(e.arc));
  } catch (const InfinitePathsError& e) {
    throw std::invalid_argument(
        "infinitely many paths from " + quoted(fromName) + " to " + quoted(toName) +
        " cost at most the bound: a cycle of total weight 0 through the arc " + arcText(e.arc) +
        " can be walked any number of times; give a finite 'k' or a lower 'max_cost'");
  }
}

}  // namespace

std::string nameMark(int node) { return "\x1f" + std::to_string(node) + "\x1f"; }

std::vector<int> markedNodes(const std::string& message) {
  std::vector<int> nodes;
  for (std::size_t at = message.find('\x1f'); at != std::string::npos;) {
    const std::size_t end = message.find('\x1f', at + 1);
    if (end == std::string::npos) break;
    nodes.push_back(std::stoi(message.substr(at + 1, end - at - 1)));
    at = message.find('\x1f', end + 1);
  }
  return nodes;
}

std::string replaceMarks(const std::string& message, const std::vector<const char*>& names) {
  std::string out;
  std::size_t i = 0, from = 0;
  for (std::size_t at = message.find('\x1f'); at != std::string::npos && i < names.size();) {
    const std::size_t end = message.find('\x1f', at + 1);
    out.append(message, from, at - from).append(names[i++]);
    from = end + 1;
    at = message.find('\x1f', from);
  }
  return out.append(message, from, std::string::npos);
}

ResultSizeError::ResultSizeError(double limit) : std::length_error(resultSizeMessage(limit)) {}

void kbest(std::vector<std::string>& nodeNames, int nodeCount,
           std::vector<std::string> edgeLabels, const double* edgeWeights, int edgeCount,
           int directed, std::string fromNode, std::string toNode, int k,
           std::vector<std::vector<std::string>>& paths,
           std::vector<std::vector<double>>& pathWeights,
           std::vector<std::string>* unknownNames, double maxArcs) {
  NameMap nameMap;
  for (int i = 0; i < nodeCount; ++i) {
    auto inserted = nameMap.emplace(nodeNames[i], i);
    if (!inserted.second) {
      // A repeated name would leave indices beyond the graph's nodes.
      throw std::invalid_argument("node name \"" + nodeNames[i] + "\" is repeated (positions " +
                                  std::to_string(inserted.first->second + 1) + " and " +
                                  std::to_string(i + 1) + ")");
    }
  }

  // The arcs createGraph would make, in arrays: the same lists, the same
  // order, without an allocation per arc.
  const int numNodes = static_cast<int>(nameMap.size());
  std::vector<int> from, to;
  labelEnds(nameMap, edgeLabels, edgeCount, numNodes, from, to);
  edgeLabels = std::vector<std::string>();
  ArcGraph graph;
  buildArcGraph(graph, numNodes, from.data(), to.data(), edgeWeights,
                edgeCount > 0 ? edgeCount : 0, directed, false);
  // An absent end or start name enters the map with index 0, like any other.
  int target = nameMap[toNode];
  int source = nameMap[fromNode];
  if (numNodes == 0)
    throw std::out_of_range("the graph has no nodes: a query needs at least one node name");

  if (unknownNames) {
    unknownNames->clear();
    for (const auto& entry : nameMap)
      if (entry.second == 0 && entry.first != nodeNames[0]) unknownNames->push_back(entry.first);
  }

  const std::vector<std::string> names = nodeNameTable(nameMap, numNodes);
  auto arcText = [&](int a) { return quoted(names[graph.tailOf(a)] + "~" + names[graph.head[a]]); };
  explainCycles(
      [&] {
        PathTree tree;
        pathTree(graph, source, target, tree);
        SidetrackHeaps heaps(graph, tree);
        WalkSearch search(graph, tree, heaps, source);
        std::vector<int> walk;
        double cost = 0, arcsFound = 0;
        for (long long found = 0; found < (k > 1 ? k : 1) && search.next(walk, cost); ++found) {
          arcsFound += static_cast<double>(walk.size());
          if (arcsFound > maxArcs) throw ResultSizeError(maxArcs);
          paths.emplace_back();
          pathWeights.emplace_back();
          std::vector<std::string>& labels = paths.back();
          std::vector<double>& weights = pathWeights.back();
          int u = source;
          for (int a : walk) {
            labels.push_back(names[u] + "~" + names[graph.head[a]]);
            weights.push_back(graph.weight[a]);
            u = graph.head[a];
          }
        }
      },
      fromNode, toNode, arcText);
}

namespace {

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

namespace {

// Room for n more arcs after `found` walks of k. A large result is mostly
// the cost of copying its arcs and of the fresh pages they land on; growing
// by four times what is held, not two, copies a third as much, and capacity
// never written takes no pages. The growth is bounded by the walks found:
// never more than four times their arcs, and no more than the walks left
// would need at the mean length so far, with a quarter to spare.
void reserveFor(std::vector<int>& arcs, std::size_t n, long long found, long long k) {
  const std::size_t need = arcs.size() + n;
  if (need <= arcs.capacity()) return;
  std::size_t grown = 4 * arcs.capacity();
  if (found > 0) {
    const double mean = static_cast<double>(arcs.size()) / static_cast<double>(found);
    const double rest = static_cast<double>(k - found) * mean * 1.25 + static_cast<double>(n);
    if (rest < static_cast<double>(grown - arcs.size()))
      grown = arcs.size() + static_cast<std::size_t>(rest);
  }
  arcs.reserve(grown > need ? grown : need);
}

}  // namespace

void pairPaths(const ArcGraph& g, const PathTree& tree, SidetrackHeaps& heaps, int start,
               const QueryOptions& options, const char* const* names,
               std::atomic<long long>& arcsUsed, PairPaths& out) {
  const long long k = options.k > 1 ? options.k : 1;
  // Paths of infinite cost are never returned: the engine's bound stops at
  // the largest double.
  const double maxCost = options.limits.maxCost;
  const double bound = maxCost < DBL_MAX ? maxCost : DBL_MAX;
  const std::size_t first = out.cost.size();
  std::vector<double> engineCosts;
  explainCycles(
      [&] {
        WalkSearch search(g, tree, heaps, start);
        std::vector<int> walk;
        double engineCost = 0;
        bool checked = !(k > 1 && options.limits.requireFinite);
        for (long long found = 0; found < k;) {
          if (!search.next(walk, engineCost) || !(engineCost <= bound)) break;
          if (!checked) {
            checkFinitePaths(g, start, tree, bound);
            checked = true;
          }
          // The sum users can check; the engine's sum of sidetrack costs
          // can differ from it in the last bits.
          const double cost = pathCost(g, walk);
          // The search ends at the first walk beyond the bound, by either
          // sum: skipping it could go on for ever where rounding makes
          // endless walks look cheap to the engine.
          if (!(cost <= bound)) break;
          const long long size = static_cast<long long>(walk.size());
          if (static_cast<double>(arcsUsed.fetch_add(size) + size) > options.maxArcs)
            throw ResultSizeError(options.maxArcs);
          reserveFor(out.arcs, walk.size(), found, k);
          out.append(walk.data(), walk.size(), cost);
          engineCosts.push_back(engineCost);
          ++found;
        }
      },
      nodeText(names, start), nodeText(names, tree.target),
      [&](int a) { return arcText(g, names, a); });
  sortTiesBySum(out, first, engineCosts);
}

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
  std::atomic<long long> arcsUsed(0);
  PairPaths paths;
  pairPaths(graph, tree, heaps, start, options, names, arcsUsed, paths);
  out.arcs.reserve(paths.arcs.size());
  for (int a : paths.arcs) out.arcs.push_back(graph.position[a]);
  out.ends = std::move(paths.ends);
  out.cost = std::move(paths.cost);
}
