#include "engine/sidetrack_heaps.h"

#include <cfloat>
#include <stdexcept>
#include <vector>

bool operator<(pGraphArc a, pGraphArc b) { return a.arc->weight > b.arc->weight; }

bool operator<(const GraphHeap& a, const GraphHeap& b) {
  return a.arc->weight > b.arc->weight;
}

// Heap nodes and out-heaps from the arenas of one SidetrackHeaps.
struct ArenaAlloc {
  SidetrackHeaps& heaps;
  GraphHeap* slot() { return heaps.nodes_.take(1); }
  pGraphArc* outHeap(int count) { return heaps.outHeaps_.take(static_cast<std::size_t>(count)); }
};

SidetrackHeaps::SidetrackHeaps(const ArcGraph& g, const PathTree& tree)
    : g_(g),
      tree_(tree),
      scale_(costAboveShortestMayOverflow(g.weight.data(), g.weight.size(), tree.dist.data(),
                                          tree.dist.size())
                 ? 0.5
                 : 1),
      roots_(g.numNodes, nullptr),
      built_(g.numNodes, 0) {}

GraphHeap* SidetrackHeaps::root(int v) {
  if (built_[v]) return roots_[v];
  // Up the tree path to the first node whose heap exists, then down again:
  // each heap is made from its successor's.
  chain_.clear();
  for (int u = v; !built_[u];) {
    chain_.push_back(u);
    if (u == tree_.target) break;
    const int a = tree_.treeArc[u];
    if (a < 0 || static_cast<int>(chain_.size()) > g_.numNodes)
      throw std::logic_error("sidetrack heap asked for a node off the tree");
    u = g_.head[a];
  }
  for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) {
    const int u = *it;
    GraphHeap* successorRoot = u == tree_.target ? nullptr : roots_[g_.head[tree_.treeArc[u]]];
    roots_[u] = build(u, successorRoot);
    built_[u] = 1;
  }
  return roots_[v];
}

GraphHeap* SidetrackHeaps::build(int v, GraphHeap* successorRoot) {
  const double* dist = tree_.dist.data();
  const int treeArc = tree_.treeArc[v];
  // The sidetracks of v in the order of its sidetrack list: the reverse of
  // its arcs, as sidetrackGraph inserts them at the front.
  int count = 0;
  for (int a = g_.first[v + 1] - 1; a >= g_.first[v]; --a)
    if (a != treeArc && dist[g_.head[a]] <= DBL_MAX) ++count;
  if (count == 0) return successorRoot;
  SidetrackArc* records = sidetracks_.take(static_cast<std::size_t>(count));
  list_.clear();
  for (int a = g_.first[v + 1] - 1, i = 0; a >= g_.first[v]; --a) {
    const int h = g_.head[a];
    if (a == treeArc || !(dist[h] <= DBL_MAX)) continue;
    SidetrackArc& s = records[i++];
    s.from = v;
    s.to = h;
    // The extra cost over the shortest path: 0 on another shortest path.
    // Scaled by a power of two, exactly (by 1: the same difference).
    s.weight = scale_ * g_.weight[a] - (scale_ * dist[v] - scale_ * dist[h]);
    // Exact distances make it at least 0; label-correcting rounding may not.
    if (tree_.labelCorrecting && !(s.weight >= 0)) s.weight = 0;
    s.origin = nullptr;
    s.arc = a;
    list_.push_back(&s);
  }
  ArenaAlloc alloc{*this};
  return sidetrackHeapOf(list_.data(), count, successorRoot, alloc);
}
