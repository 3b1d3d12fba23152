/*
 * Answers one query from names and labels to labelled paths. Names become 0-based indices, labels
 * become arc ends, and both feed an ArcGraph; a path tree for the target and the sidetrack heaps
 * over it drive the search. The search yields arc indices, which the last loop turns back into
 * labels and weights. Lookups can add names to the shared map, so the node count is taken before
 * them and the name table after.
 */
#include "list_graph/kbest.h"

#include <atomic>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/arc_graph.h"
#include "engine/path_tree.h"
#include "query/pair_search.h"
#include "query/query.h"

std::string getKey(NameMap nameMap, int index) {
  for (const auto& entry : nameMap)
    if (entry.second == index) return entry.first;
  return "NULL";
}

std::vector<std::string> nodeNameTable(const NameMap& nameMap, int count) {
  std::vector<std::string> names(count > 0 ? count : 0);
  // Kept apart from the text, so that a node whose name is empty is not taken for unnamed.
  std::vector<char> named(names.size(), 0);
  for (const auto& entry : nameMap) {
    int index = entry.second;
    // Several names can share an index, and the first in map order wins: with "b" as node 0 and an
    // absent "a" also mapped to 0, slot 0 holds "a".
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
           std::vector<std::string>* unknownNames, double maxArcs) {
  NameMap nameMap;
  for (int i = 0; i < nodeCount; ++i) {
    // emplace leaves an existing entry alone and returns it, which gives the message the earlier
    // position: a, b, a is reported as positions 1 and 3.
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
  // The labels are no longer needed once their ends are known, so their memory goes before the
  // graph is built; the parameter is a copy, and the caller keeps its own.
  edgeLabels = std::vector<std::string>();
  ArcGraph graph;
  buildArcGraph(graph, numNodes, from.data(), to.data(), edgeWeights,
                edgeCount > 0 ? edgeCount : 0, directed, false);
  // An absent end or start name enters the map with index 0, like any other.
  int target = nameMap[toNode];
  int source = nameMap[fromNode];
  // The lookups above have already put names in the map, but numNodes was read before them and is
  // still 0 for an empty graph. Past this check nodeNames[0] exists.
  if (numNodes == 0)
    throw std::out_of_range("the graph has no nodes: a query needs at least one node name");

  if (unknownNames) {
    // Index 0 belongs to node 0 and to every absent name, so leaving out node 0's own name leaves
    // the absent ones.
    unknownNames->clear();
    for (const auto& entry : nameMap)
      if (entry.second == 0 && entry.first != nodeNames[0]) unknownNames->push_back(entry.first);
  }

  const std::vector<std::string> names = nodeNameTable(nameMap, numNodes);
  auto arcText = [&](int a) {
    return "\"" + names[graph.tailOf(a)] + "~" + names[graph.head[a]] + "\"";
  };
  PairPaths found;
  explainCycles(
      [&] {
        PathTree tree;
        pathTree(graph, source, target, tree);
        SidetrackHeaps heaps(graph, tree);
        std::unique_ptr<PairSearch> search = PairSearch::walks(
            graph, tree, heaps, source, std::numeric_limits<double>::infinity(), false);
        std::atomic<long long> arcsUsed(0);
        // A k below 1 still asks for one path.
        collectPaths(*search, k > 1 ? k : 1, maxArcs, arcsUsed, found);
      },
      fromNode, toNode, arcText);
  for (std::size_t i = 0; i < found.cost.size(); ++i) {
    paths.emplace_back();
    pathWeights.emplace_back();
    std::vector<std::string>& labels = paths.back();
    std::vector<double>& weights = pathWeights.back();
    int u = source;
    // The arcs of all paths lie end to end in found.arcs. Each arc leaves the node the last one
    // reached: from source a, heads c and b give "a~c" and "c~b". A path without arcs keeps its
    // empty entries.
    for (std::size_t x = found.start(i); x < found.ends[i]; ++x) {
      const int a = found.arcs[x];
      labels.push_back(names[u] + "~" + names[graph.head[a]]);
      weights.push_back(graph.weight[a]);
      u = graph.head[a];
    }
  }
}
