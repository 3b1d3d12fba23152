/*
 * Answers a k-walks query on the list graph by copying it into arc arrays, building a tree and
 * sidetrack heaps over them, and pulling walks from the search one by one.
 */
#include <memory>
#include <vector>

#include "list_graph/engine.h"

// Every node before stop needs a tree arc, since its list head is dereferenced; begin equal to
// stop inserts nothing.
void insertShortPath(int begin, int stop, ListIter<GraphArc*>& iter) {
  while (begin != stop) {
    const GraphArc& treeArc = shortPathTree[begin].head->item;
    iter.insert(treeArc.origin);
    begin = treeArc.to;
  }
}

List<List<GraphArc*>>* bestPaths(Graph g, int start, int target, int k) {
  return bestPaths(g, start, target, k, PathLimits());
}

// The engine on the arcs of g in list order, its arc indices turned back
// into pointers to the arcs of g.
List<List<GraphArc*>>* bestPaths(Graph g, int start, int target, int k,
                                 const PathLimits& limits) {
  std::unique_ptr<List<List<GraphArc*>>> result(new List<List<GraphArc*>>());
  ArcGraph arcs;
  buildArcGraph(arcs, g);
  PathTree tree;
  pathTree(arcs, start, target, tree);
  SidetrackHeaps heaps(arcs, tree);
  WalkSearch search(arcs, tree, heaps, start);

  ListIter<List<GraphArc*>> out(*result);
  std::vector<int> walk;
  double cost = 0;
  for (long long found = 0; found < (k > 1 ? k : 1); ++found) {
    // The negated comparison also stops at a NaN cost.
    if (!search.next(walk, cost) || !(cost <= limits.maxCost)) break;
    ListIter<GraphArc*> it(out.insert(List<GraphArc*>())->item);
    for (int a : walk) it.insert(arcs.origin[a]);
    // This may throw; result then frees the walk already stored.
    if (found == 0 && k > 1 && limits.requireFinite)
      checkFinitePaths(arcs, start, tree, limits.maxCost);
  }
  return result.release();
}
