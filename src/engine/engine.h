// Path engine: the k cheapest walks between two nodes by Eppstein's method.
// A shortest-path tree towards the target, sidetrack arcs with their extra
// cost, persistent heaps of sidetracks along the tree, and a best-first
// search over the implicit path graph.
#ifndef KPATHS_ENGINE_ENGINE_H
#define KPATHS_ENGINE_ENGINE_H

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/heap.h"
#include "graph/graph.h"

// ---- Element types of the engine's heaps ---------------------------------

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

// One entry of an out-heap array: a sidetrack, keyed by its cost.
struct pGraphArc {
  GraphArc* arc;
};
bool operator<(pGraphArc a, pGraphArc b);

// One node of a persistent sidetrack heap. Copies share arc and outHeap.
struct GraphHeap {
  GraphHeap* left;  // also links free slots in the pool
  GraphHeap* right;
  int descendants;
  GraphArc* arc;
  pGraphArc* outHeap;
  int outHeapSize;

  static const int newBlocksize;
  static GraphHeap* freeList;
  static List<GraphHeap*> usedBlocks;
};
bool operator<(const GraphHeap& a, const GraphHeap& b);

// One element of the best-first search: a path, told by its last sidetrack.
struct EdgePath {
  GraphHeap* heapNode;
  int position;  // -1: heapNode->arc; otherwise a slot of heapNode->outHeap
  EdgePath* previous;
  double cost;  // the path's length minus the start node's distance
};
bool operator<(const EdgePath& a, const EdgePath& b);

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
// over the nodes that start reaches: in topological order when they hold no
// cycle, otherwise by Bellman-Ford with a queue. Throws NegativeCycleError
// when a cycle of negative weight lies on a walk from start to target.
Graph labelCorrectingTree(Graph g, int start, int target, double* dist);

// Throws InfinitePathsError when a cycle of total weight 0 lies on a walk
// from start to target of cost at most maxCost, so that infinitely many
// paths lie within the bound. toTarget holds the distances to target.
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

// How a query is bounded beyond its count of paths.
struct PathLimits {
  // Paths costlier than this are not returned; the search ends at the first.
  double maxCost = std::numeric_limits<double>::infinity();
  // Refuse the query when infinitely many paths lie within maxCost.
  bool requireFinite = false;
};

// Thrown when a cycle of negative total weight lies on a walk from the
// start to the target; arc is an input arc on that cycle.
struct NegativeCycleError : std::runtime_error {
  GraphArc* arc;
  explicit NegativeCycleError(GraphArc* a)
      : std::runtime_error("a cycle of negative total weight lies on a path to the end node"),
        arc(a) {}
};

// Thrown when a cycle of total weight 0 lies on a path within the bound.
struct InfinitePathsError : std::runtime_error {
  GraphArc* arc;
  explicit InfinitePathsError(GraphArc* a)
      : std::runtime_error("infinitely many paths lie within the cost bound"), arc(a) {}
};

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
