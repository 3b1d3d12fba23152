// The k cheapest walks from one start to the target of a tree, by a
// best-first search over the implicit path graph of the sidetrack heaps.
//
// The order of ties. Walks of equal cost come in one fixed order, the same
// on every run and thread, made by four rules:
// 1. the arcs of a node in their ArcGraph order: the latest input arc
//    first, the order that front insertion leaves in the list graph;
// 2. the tree is Dijkstra's over the reversed arcs, from a queue of all
//    nodes with the target first and the others in increasing order; a
//    distance is lowered only by a strictly shorter path, so among equally
//    short ones the first relaxed is the tree arc;
// 3. a node's sidetrack heap holds its cheapest sidetrack, the earliest in
//    its sidetrack list among equals (its arcs in reverse), with the others
//    in its out-heap, and is inserted persistently into its tree
//    successor's heap, an equal new node staying below the old root;
// 4. the search frontier is a binary heap of heap.h: an element never
//    passes one of equal key, so among equal walks the one whose parts were
//    reached first comes first.
// The list layer's bestPaths is this search, so it has the same order.
// Simple paths and alternatives have theirs (simple_paths.h,
// limited_overlap.h); a query changes the order of walks only where
// rounding made their engine sums tie and their sums in travel order
// differ (sortTiesBySum, query/query_internal.h).
#ifndef KPATHS_ENGINE_WALK_SEARCH_H
#define KPATHS_ENGINE_WALK_SEARCH_H

#include <deque>
#include <vector>

#include "engine/arc_graph.h"
#include "engine/path_tree.h"
#include "engine/sidetrack_heaps.h"

// One element of the best-first search: a path, told by its last sidetrack.
struct EdgePath {
  GraphHeap* heapNode;
  int position;  // -1: heapNode->arc; otherwise a slot of heapNode->outHeap
  EdgePath* previous;
  double cost;  // the path's length minus the start node's distance, times the heaps' scale
};
bool operator<(const EdgePath& a, const EdgePath& b);

// The k cheapest walks from one start, one at a time, cheapest first: the
// tree path, then the best-first search over the implicit path graph.
class WalkSearch {
 public:
  WalkSearch(const ArcGraph& g, const PathTree& tree, SidetrackHeaps& heaps, int start);
  // The next walk as arc indices in travel order, and its cost as the
  // engine sums it (the start's distance plus sidetrack costs). False when
  // no walk is left. An exception from the interrupt hook leaves the search
  // as it was before the call, so that it can go on.
  bool next(std::vector<int>& arcs, double& cost);

 private:
  void appendTreePath(int begin, int stop, std::vector<int>& arcs);

  const ArcGraph& g_;
  const PathTree& tree_;
  SidetrackHeaps& heaps_;
  int start_;
  int emitted_ = 0;
  // Both grow with the walks found, not with k. Settled copies live in a
  // deque because the previous pointers of later elements point into it.
  std::vector<EdgePath> frontier_;
  std::deque<EdgePath> settled_;
  std::vector<GraphArc*> steps_;
  // Each node's tree arc with the node it leads to, side by side, once many
  // tree arcs have been walked: a tree path then costs one dependent load an
  // arc.
  struct TreeStep {
    int arc, next;
  };
  std::vector<TreeStep> treeSteps_;
  std::size_t treeArcsWalked_ = 0;
  unsigned polls_ = 0;
};

#endif
