/*
 * Runs the engine's path searches on list graphs. Each input is flattened into an ArcGraph, and
 * the tree found there comes back as a list graph with at most one arc per node, the distances
 * going to dist.
 */
#include <vector>

#include "list_graph/engine.h"

Graph treeOfArcs(const std::vector<GraphArc*>& treeArc) {
  const int n = static_cast<int>(treeArc.size());
  Graph tree;
  allocateGraph(tree, n);
  try {
    for (int i = 0; i < n; ++i) {
      if (!treeArc[i]) continue;
      GraphArc copy = *treeArc[i];
      // The tree holds copies, so origin is what ties each one to its arc in the input graph;
      // sidetrackGraph compares that address.
      copy.origin = treeArc[i];
      tree.lists[i].push(copy);
    }
  } catch (...) {
    // Graph has no destructor, so a failed push would otherwise leak the lists built so far.
    releaseGraph(tree);
    throw;
  }
  return tree;
}

namespace {

Graph treeGraph(const ArcGraph& arcs, const PathTree& tree, double* dist) {
  std::vector<GraphArc*> treeArc(arcs.numNodes, nullptr);
  for (int v = 0; v < arcs.numNodes; ++v) {
    dist[v] = tree.dist[v];
    // A negative index means the node has no tree arc; its entry stays null and its list empty.
    if (tree.treeArc[v] >= 0) treeArc[v] = arcs.origin[tree.treeArc[v]];
  }
  return treeOfArcs(treeArc);
}

}  // namespace

Graph shortestPathTree(Graph g, int target, double* dist) {
  ArcGraph arcs;
  buildArcGraph(arcs, g);
  PathTree tree;
  dijkstraPathTree(arcs, target, tree);
  return treeGraph(arcs, tree, dist);
}

bool hasNegativeWeight(Graph g) {
  for (int u = 0; u < g.numNodes; ++u)
    for (Node<GraphArc>* a = g.lists[u].head; a; a = a->nextNode)
      if (a->item.weight < 0) return true;
  return false;
}

Graph labelCorrectingTree(Graph g, int start, int target, double* dist) {
  ArcGraph arcs;
  buildArcGraph(arcs, g);
  PathTree tree;
  labelCorrectingPathTree(arcs, start, target, tree);
  return treeGraph(arcs, tree, dist);
}

void checkFinitePaths(Graph g, int start, int target, const double* toTarget, double maxCost,
                      bool negative) {
  ArcGraph arcs;
  buildArcGraph(arcs, g);
  PathTree tree;
  // Only the target, the search kind and the distances are filled in from the caller's results; no
  // search is run again here.
  tree.target = target;
  tree.labelCorrecting = negative;
  tree.dist.assign(toTarget, toTarget + g.numNodes);
  checkFinitePaths(arcs, start, tree, maxCost);
}
