// The persistent sidetrack heaps of Eppstein's method: for every node v
// that reaches the target, H(v) holds the sidetracks of v's tree path,
// each keyed by its extra cost over the shortest path.
#ifndef KPATHS_ENGINE_SIDETRACK_HEAPS_H
#define KPATHS_ENGINE_SIDETRACK_HEAPS_H

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/arc_graph.h"
#include "engine/heap.h"
#include "engine/path_tree.h"

// The list template of the list graph: GraphHeap's block pool is one, and
// its layout is fixed there; the pool lives in list_graph/.
template <class T>
struct List;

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
// persistently (the order of ties: engine/walk_search.h). alloc.outHeap(n)
// gives room for n out-heap entries.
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
  // What each sidetrack's weight is its extra cost times: 1, or 1/2 where
  // the extra costs may exceed the double range (halving is exact there).
  double scale() const { return scale_; }
  // The memory the heaps hold, roughly.
  std::size_t bytes() const {
    return roots_.size() * (sizeof(GraphHeap*) + 1) + sidetracks_.bytes() + nodes_.bytes() +
           outHeaps_.bytes();
  }

 private:
  GraphHeap* build(int v, GraphHeap* successorRoot);

  const ArcGraph& g_;
  const PathTree& tree_;
  double scale_;
  std::vector<GraphHeap*> roots_;
  std::vector<char> built_;
  std::vector<int> chain_;
  std::vector<GraphArc*> list_;
  Arena<SidetrackArc> sidetracks_;
  Arena<GraphHeap> nodes_;
  Arena<pGraphArc> outHeaps_;
  friend struct ArenaAlloc;
};

#endif
