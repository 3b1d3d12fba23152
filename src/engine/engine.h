// Path engine: the k cheapest walks between two nodes by Eppstein's method.
// A shortest-path tree towards the target, sidetrack arcs with their extra
// cost, persistent heaps of sidetracks along the tree, and a best-first
// search over the implicit path graph.
#ifndef KPATHS_ENGINE_ENGINE_H
#define KPATHS_ENGINE_ENGINE_H

#include <cstddef>
#include <deque>
#include <limits>
#include <memory>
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

// The persistent insertion itself, with heap nodes from alloc.slot(); one
// implementation for the process-wide pool and for a query's own arena.
template <class Alloc>
GraphHeap* treeHeapAdd(GraphHeap* heap, GraphHeap* node, Alloc& alloc) {
  if (!heap) {
    node->left = nullptr;
    node->right = nullptr;
    node->descendants = 0;
    return node;
  }
  GraphHeap* q = alloc.slot();
  *q = *heap;  // the old version stays untouched for the nodes sharing it
  q->descendants += 1;
  GraphHeap* l = q->left;
  GraphHeap* r = q->right;
  bool goLeft = !l || (r && r->descendants > l->descendants);
  if (q->arc->weight > node->arc->weight) {
    node->left = l;
    node->right = r;
    node->descendants = q->descendants;
    if (goLeft)
      node->left = treeHeapAdd(l, q, alloc);
    else
      node->right = treeHeapAdd(r, q, alloc);
    return node;
  }
  if (goLeft)
    q->left = treeHeapAdd(l, node, alloc);
  else
    q->right = treeHeapAdd(r, node, alloc);
  return q;
}

// H(v) from the sidetracks of v in list order and the root of H of v's tree
// successor: the cheapest sidetrack (the earliest among equals) heads v's
// own node, the others form its out-heap, and the node is inserted
// persistently. alloc.outHeap(n) gives room for n out-heap entries.
template <class Alloc>
GraphHeap* sidetrackHeapOf(GraphArc* const* list, int count, GraphHeap* successorRoot,
                           Alloc& alloc) {
  if (count == 0) return successorRoot;
  int best = 0;
  for (int i = 1; i < count; ++i)
    if (list[i]->weight < list[best]->weight) best = i;
  const int rest = count - 1;
  GraphHeap* slot = alloc.slot();
  slot->arc = list[best];
  slot->outHeapSize = rest;
  slot->outHeap = nullptr;
  if (rest > 0) {
    pGraphArc* outHeap = alloc.outHeap(rest);
    for (int i = 0, j = 0; i < count; ++i)
      if (i != best) outHeap[j++].arc = list[i];
    heapBuild(outHeap, outHeap + rest);
    slot->outHeap = outHeap;
  }
  return treeHeapAdd(successorRoot, slot, alloc);
}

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

// Thrown when a cycle of total weight 0 lies on a path within the bound;
// arc indexes the ArcGraph of the query, as for NegativeCycleError.
struct InfinitePathsError : std::runtime_error {
  int arc;
  explicit InfinitePathsError(int a)
      : std::runtime_error("infinitely many paths lie within the cost bound"), arc(a) {}
};

// The k cheapest walks from start to target, cheapest first, as lists of
// pointers to input arcs. k <= 1 yields the shortest path alone. The caller
// owns the result; the graph must outlive it.
List<List<GraphArc*>>* bestPaths(Graph g, int start, int target, int k);
List<List<GraphArc*>>* bestPaths(Graph g, int start, int target, int k,
                                 const PathLimits& limits);

// ---- The engine on arcs in arrays ------------------------------------------
//
// One query (or several, from different starts to one target) owns its
// structures: nothing here lives in process-wide variables, so queries on
// different threads do not meet. The List-based operations above are thin
// layers over these.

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
// label-correcting method. Dijkstra's order decides the ties of the results.
void pathTree(const ArcGraph& g, int start, int target, PathTree& tree);

// Throws InfinitePathsError when a cycle of total weight 0 lies on a walk
// from start to the target of cost at most maxCost. Arcs of infinite weight
// are on no such walk.
void checkFinitePaths(const ArcGraph& g, int start, const PathTree& tree, double maxCost);

// A sidetrack of the engine: the arc's extra cost in weight, its index in
// the ArcGraph in arc.
struct SidetrackArc : GraphArc {
  int arc;
};

// Blocks of elements handed out in runs and released together.
template <class T>
class Arena {
 public:
  T* take(std::size_t count) {
    if (used_ + count > capacity_) {
      std::size_t size = count > blockSize_ ? count : blockSize_;
      blocks_.emplace_back(new T[size]);
      used_ = 0;
      capacity_ = size;
      if (blockSize_ < (1u << 16)) blockSize_ *= 2;
    }
    T* run = blocks_.back().get() + used_;
    used_ += count;
    taken_ += count;
    return run;
  }
  std::size_t bytes() const { return taken_ * sizeof(T); }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t used_ = 0, capacity_ = 0, blockSize_ = 256, taken_ = 0;
};

// The persistent sidetrack heaps H(v) of one tree, each built when first
// asked for, along the tree path towards the target; the same heaps as the
// depth-first search over the reversed tree builds for every node.
class SidetrackHeaps {
 public:
  SidetrackHeaps(const ArcGraph& g, const PathTree& tree);
  // The root of H(v), or null when no node of v's tree path has a
  // sidetrack. v must reach the target.
  GraphHeap* root(int v);
  // The memory the heaps hold, roughly.
  std::size_t bytes() const {
    return roots_.size() * (sizeof(GraphHeap*) + 1) + sidetracks_.bytes() + nodes_.bytes() +
           outHeaps_.bytes();
  }

 private:
  GraphHeap* build(int v, GraphHeap* successorRoot);

  const ArcGraph& g_;
  const PathTree& tree_;
  std::vector<GraphHeap*> roots_;
  std::vector<char> built_;
  std::vector<int> chain_;
  std::vector<GraphArc*> list_;
  Arena<SidetrackArc> sidetracks_;
  Arena<GraphHeap> nodes_;
  Arena<pGraphArc> outHeaps_;
  friend struct ArenaAlloc;
};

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

// ---- Diagnostics ---------------------------------------------------------

// The one output routine of the engine; the R build sends it to the console.
void enginePrint(const char* text);

// One heap node per line, indented by depth, each with its out-heap.
void printTree(GraphHeap* h, int depth);
// The tree-heap shape on one line in nested parentheses; h must not be null.
void shortPrintTree(GraphHeap* h);

#endif
