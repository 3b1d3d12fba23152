#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

#include "graph/interrupt.h"
#include "r_interface/query.h"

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

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

std::string negativeCycleMessage(const std::string& fromName, const std::string& toName,
                                 const std::string& arcText) {
  return "no k best paths exist from " + quoted(fromName) + " to " + quoted(toName) +
         ": a cycle of negative total weight lies on the way, through the arc " + arcText;
}

namespace {

// The engine's cycle errors name an arc; users read it by its node names.
template <class ArcText>
List<List<GraphArc*>>* pathsOrExplain(Graph g, int start, int target, int k,
                                      const PathLimits& limits, const std::string& fromName,
                                      const std::string& toName, ArcText arcText) {
  try {
    return bestPaths(g, start, target, k, limits);
  } catch (const NegativeCycleError& e) {
    throw std::invalid_argument(negativeCycleMessage(fromName, toName, arcText(e.arc)));
  } catch (const InfinitePathsError& e) {
    throw std::invalid_argument(
        "infinitely many paths from " + quoted(fromName) + " to " + quoted(toName) +
        " cost at most the bound: a cycle of total weight 0 through the arc " + arcText(e.arc) +
        " can be walked any number of times; give a finite 'k' or a lower 'max_cost'");
  }
}

}  // namespace

void kbest(std::vector<std::string>& nodeNames, int nodeCount,
           std::vector<std::string> edgeLabels, const double* edgeWeights, int edgeCount,
           int directed, std::string fromNode, std::string toNode, int k,
           std::vector<std::vector<std::string>>& paths,
           std::vector<std::vector<double>>& pathWeights,
           std::vector<std::string>* unknownNames) {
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

  // Owned before it is built: a malformed label or an interrupt midway
  // must not leak the arcs already made.
  GraphOwner graph;
  createGraph(graph.get(), nameMap, std::move(edgeLabels), edgeWeights, edgeCount, directed);
  // An absent end or start name enters the map with index 0, like any other.
  int target = nameMap[toNode];
  int source = nameMap[fromNode];
  if (graph.get().numNodes == 0)
    throw std::out_of_range("the graph has no nodes: a query needs at least one node name");

  if (unknownNames) {
    unknownNames->clear();
    for (const auto& entry : nameMap)
      if (entry.second == 0 && entry.first != nodeNames[0]) unknownNames->push_back(entry.first);
  }

  const std::vector<std::string> names = nodeNameTable(nameMap, graph.get().numNodes);
  std::unique_ptr<List<List<GraphArc*>>> found(
      pathsOrExplain(graph.get(), source, target, k, PathLimits(), fromNode, toNode,
                     [&](const GraphArc* arc) {
                       return quoted(names[arc->from] + "~" + names[arc->to]);
                     }));
  unsigned polls = 0;
  for (Node<List<GraphArc*>>* p = found->head; p; p = p->nextNode) {
    pollInterrupt(polls);
    paths.emplace_back();
    pathWeights.emplace_back();
    std::vector<std::string>& labels = paths.back();
    std::vector<double>& weights = pathWeights.back();
    for (Node<GraphArc*>* a = p->item.head; a; a = a->nextNode) {
      const GraphArc& arc = *a->item;
      labels.push_back(names[arc.from] + "~" + names[arc.to]);
      weights.push_back(arc.weight);
    }
  }
}

void arcQuery(int numNodes, const int* from, const int* to, const double* weights, int arcCount,
              int directed, int start, int target, int k, const PathLimits& limits,
              const char* const* names, ArcPaths& out) {
  GraphOwner graph;  // owned before it is built, as in kbest
  createGraphFromArcs(graph.get(), numNodes, from, to, weights, arcCount, directed);

  // Paths point at arcs; this table turns an arc back into its position.
  // Lists hold arcs in reverse input order, so walking the input backwards
  // meets every list's arcs from its head on.
  std::vector<std::pair<const GraphArc*, int>> positions;
  positions.reserve(static_cast<size_t>(arcCount) * (directed == 0 ? 2 : 1));
  {
    std::vector<Node<GraphArc>*> cursor(numNodes);
    for (int v = 0; v < numNodes; ++v) cursor[v] = graph.get().lists[v].head;
    auto take = [&](int node, int position) {
      positions.emplace_back(&cursor[node]->item, position);
      cursor[node] = cursor[node]->nextNode;
    };
    for (int i = arcCount - 1; i >= 0; --i) {
      if (directed == 0) take(to[i], -(i + 1));
      take(from[i], i + 1);
    }
  }
  std::sort(positions.begin(), positions.end());
  auto positionOf = [&](const GraphArc* arc) {
    return std::lower_bound(positions.begin(), positions.end(), arc,
                            [](const std::pair<const GraphArc*, int>& entry,
                               const GraphArc* key) { return entry.first < key; })
        ->second;
  };
  auto arcText = [&](const GraphArc* arc) {
    int p = positionOf(arc);
    return quoted(std::string(names[arc->from]) + "~" + names[arc->to]) + " (arc " +
           std::to_string(p < 0 ? -p : p) + ")";
  };

  std::unique_ptr<List<List<GraphArc*>>> found(pathsOrExplain(
      graph.get(), start, target, k, limits, names[start], names[target], arcText));
  unsigned polls = 0;
  for (Node<List<GraphArc*>>* p = found->head; p; p = p->nextNode) {
    pollInterrupt(polls);
    out.arcs.emplace_back();
    std::vector<int>& arcs = out.arcs.back();
    double cost = 0;
    for (Node<GraphArc*>* a = p->item.head; a; a = a->nextNode) {
      arcs.push_back(positionOf(a->item));
      cost += a->item->weight;
    }
    out.cost.push_back(cost);
  }
}
