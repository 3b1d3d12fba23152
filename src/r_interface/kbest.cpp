#include <memory>
#include <stdexcept>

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

  Graph g;
  createGraph(g, nameMap, std::move(edgeLabels), edgeWeights, edgeCount, directed);
  GraphOwner graph(g);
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

  std::unique_ptr<List<List<GraphArc*>>> found(bestPaths(graph.get(), source, target, k));
  const std::vector<std::string> names = nodeNameTable(nameMap, graph.get().numNodes);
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
