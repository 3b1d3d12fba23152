// Distances to one target and the shortest-path tree towards it, for
// weights of any sign, and the checks that a query's paths exist and are
// finitely many.
#ifndef KPATHS_ENGINE_PATH_TREE_H
#define KPATHS_ENGINE_PATH_TREE_H

#include <stdexcept>
#include <vector>

#include "engine/arc_graph.h"

// Distances to one target and the shortest-path tree towards it.
struct PathTree {
  int target = -1;
  std::vector<double> dist;  // to the target; +Inf when a node cannot reach it
  std::vector<int> treeArc;  // a node's first arc on its tree path, -1 for none
  // Label-correcting distances carry rounding: sidetrack costs below zero
  // are clamped to zero.
  bool labelCorrecting = false;
};

// Whether any arc weighs less than zero. O(m).
bool hasNegativeWeight(const ArcGraph& g);

// Dijkstra over the reversed arcs, with the queue and tie order of
// shortestPathTree: a heap of all nodes, the target first, the others in
// increasing order. Weights must not be negative. O((n + m) log n).
void dijkstraPathTree(const ArcGraph& g, int target, PathTree& tree);

// Distances for weights of any sign, over the nodes that start reaches: in
// topological order when they hold no cycle, otherwise by Bellman-Ford with
// a queue. Throws NegativeCycleError when a cycle of negative weight lies on
// a walk from start to target (found with zero potentials over the nodes of
// such walks, so that rounding at large distances cannot hide it), or when
// costs fall below the range of doubles.
void labelCorrectingPathTree(const ArcGraph& g, int start, int target, PathTree& tree);

// Whether the arcs among the nodes marked in part hold no cycle (a self-loop
// is one). O(n + m).
bool acyclicAmong(const ArcGraph& g, const std::vector<char>& part);

// The tree a query needs: Dijkstra without negative weights, otherwise the
// label-correcting method. Dijkstra's order decides the ties of the results
// (engine/walk_search.h).
void pathTree(const ArcGraph& g, int start, int target, PathTree& tree);

// Throws InfinitePathsError when a cycle of total weight 0 lies on a walk
// from start to the target of cost at most maxCost. Arcs of infinite weight
// are on no such walk.
void checkFinitePaths(const ArcGraph& g, int start, const PathTree& tree, double maxCost);

// Thrown when a cycle of negative total weight lies on a walk from the
// start to the target; arc is the index of an arc of that cycle in the
// ArcGraph of the query, or -1 when costs fell below the range of doubles
// without a cycle. An index, not a pointer: the message that names the arc
// is made after the engine's structures are gone.
struct NegativeCycleError : std::runtime_error {
  int arc;
  explicit NegativeCycleError(int a)
      : std::runtime_error(a >= 0 ? "a cycle of negative total weight lies on a path to the end node"
                                  : "the costs of paths fall below the range of double-precision "
                                    "numbers"),
        arc(a) {}
};

// Thrown when the distances to the target cannot be told apart in double
// precision: beside weights of huge magnitude the sums of small ones are
// lost, and the tree of successors closes a cycle through arc (an index, as
// for NegativeCycleError).
struct PrecisionError : std::runtime_error {
  int arc;
  explicit PrecisionError(int a)
      : std::runtime_error("the weights differ too much in magnitude for the distances to be "
                           "told apart in double precision"),
        arc(a) {}
};

// Whether a path's cost above the shortest (the sum of its reduced costs or
// sidetracks) may exceed the double range although the cost itself does
// not: weights near 1e308 beside distances near -1e308. No path costs more
// than every finite weight's size summed, nor the shortest less than the
// least distance. Reads the weights only where some distance is negative.
bool costAboveShortestMayOverflow(const double* weight, std::size_t arcs, const double* dist,
                                  std::size_t nodes);

// Thrown when a cycle of total weight 0 lies on a path within the bound;
// arc indexes the ArcGraph of the query, as for NegativeCycleError.
struct InfinitePathsError : std::runtime_error {
  int arc;
  explicit InfinitePathsError(int a)
      : std::runtime_error("infinitely many paths lie within the cost bound"), arc(a) {}
};

#endif
