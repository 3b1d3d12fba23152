// The k cheapest walks on the list graph by Eppstein's method, in the
// form of process-wide state and list results: a shortest-path tree
// towards the target, sidetrack arcs with their extra cost, persistent
// heaps of sidetracks along the tree, and a best-first search over the
// implicit path graph. Each operation is a thin layer over the engine's own
// (engine/), which keeps no process-wide state; the globals below serve
// only the operations that name them.
#ifndef KPATHS_LIST_GRAPH_ENGINE_H
#define KPATHS_LIST_GRAPH_ENGINE_H

#include <cstddef>
#include <vector>

#include "engine/heap.h"
#include "engine/path_tree.h"
#include "engine/sidetrack_heaps.h"
#include "engine/walk_search.h"
#include "list_graph/graph.h"
#include "query/query.h"

// ---- The Dijkstra queue's element -----------------------------------------

// One node of the Dijkstra queue; its key is DistToState::weights[state].
struct DistToState {
  int state;

  static double* weights;
  static DistToState** stateLocations;
  static const double unreachable;
};

template <>
inline bool heapRanksBelow<DistToState>(const DistToState& a, const DistToState& b) {
  return DistToState::weights[a.state] > DistToState::weights[b.state];
}

// Decrease-key needs to find a node's slot, so every write records it.
template <>
inline void heapPlace<DistToState>(DistToState* first, std::ptrdiff_t slot,
                                   const DistToState& x) {
  first[slot] = x;
  DistToState::stateLocations[x.state] = first + slot;
}

// ---- Process-wide state of one query -------------------------------------

extern List<GraphArc>* shortPathTree;
extern GraphHeap** pathGraph;
extern Graph sidetracks;
extern std::vector<pGraphArc*> bad_created;

// Releases the heap-node pool, the out-heap arrays and the search state, and
// clears the globals. Safe to call at any time, any number of times.
void resetEngineState();

// Takes one slot from the heap-node pool; its contents are undefined.
GraphHeap* takeHeapSlot();
// Releases every pool block at once.
void releaseHeapPool();

// ---- Operations ----------------------------------------------------------

// Distances to target in dist and the shortest-path tree (one arc per node
// that reaches the target; origin = the input arc). Dijkstra over the
// reversed graph, O((n + m) log n). Weights must not be negative.
Graph shortestPathTree(Graph g, int target, double* dist);

// The tree graph of the chosen arcs: node i's list holds a copy of
// treeArc[i] (none when null) whose origin is treeArc[i].
Graph treeOfArcs(const std::vector<GraphArc*>& treeArc);

// Whether any arc of g weighs less than zero. O(n + m).
bool hasNegativeWeight(Graph g);

// The same distances and tree as shortestPathTree for weights of any sign,
// over the nodes that start reaches (see labelCorrectingPathTree). Throws
// NegativeCycleError, whose arc is the position of the arc in the lists of
// g taken in order (list 0 first).
Graph labelCorrectingTree(Graph g, int start, int target, double* dist);

// Throws InfinitePathsError when a cycle of total weight 0 lies on a walk
// from start to target of cost at most maxCost, so that infinitely many
// paths lie within the bound. toTarget holds the distances to target; the
// error's arc counts as in labelCorrectingTree.
void checkFinitePaths(Graph g, int start, int target, const double* toTarget, double maxCost,
                      bool negative);

// Every arc that is not a tree arc, between nodes that reach the target,
// weighted by its extra cost over the shortest path. O(n + m).
Graph sidetrackGraph(Graph g, Graph tree, double* dist);

// Visit callback of the search over the reversed tree: builds the heap root
// of node from the root of its tree successor parent.
void buildSidetracksHeap(int node, int parent);

// Persistent insertion: a new root holding node, copying one root-to-leaf
// path of heap and sharing the rest. O(log n) slots from the pool.
template <class T>
T* newTreeHeapAdd(T* heap, T* node);
template <>
GraphHeap* newTreeHeapAdd<GraphHeap>(GraphHeap* heap, GraphHeap* node);

// Appends the input arcs of the tree path from begin to stop.
void insertShortPath(int begin, int stop, ListIter<GraphArc*>& iter);

// The k cheapest walks from start to target, cheapest first, as lists of
// pointers to input arcs. k <= 1 yields the shortest path alone. The caller
// owns the result; the graph must outlive it.
List<List<GraphArc*>>* bestPaths(Graph g, int start, int target, int k);
List<List<GraphArc*>>* bestPaths(Graph g, int start, int target, int k,
                                 const PathLimits& limits);

// ---- Diagnostics ---------------------------------------------------------

// The one output routine of the engine; the R build sends it to the console.
void enginePrint(const char* text);

// One heap node per line, indented by depth, each with its out-heap.
void printTree(GraphHeap* h, int depth);
// The tree-heap shape on one line in nested parentheses; h must not be null.
void shortPrintTree(GraphHeap* h);

#endif
