#include <cfloat>
#include <stdexcept>
#include <vector>

#include "engine/walk_search.h"

#include "engine/interrupt.h"

bool operator<(const EdgePath& a, const EdgePath& b) { return a.cost > b.cost; }

namespace {

const SidetrackArc* sidetrackOf(const EdgePath& e) {
  const GraphArc* arc = e.position < 0 ? e.heapNode->arc : e.heapNode->outHeap[e.position].arc;
  return static_cast<const SidetrackArc*>(arc);
}

// A cross step leads from a sidetrack to the heap root at its head; every
// other step moves inside one heap (tree children or out-heap children).
bool isCrossStep(const EdgePath& from, const EdgePath& to) {
  if (from.position == -1) {
    if (to.position == 0) return false;
    return to.heapNode != from.heapNode->left && to.heapNode != from.heapNode->right;
  }
  return to.position == -1;
}

// A successor's cost: its sidetrack's cost in place of the parent's. When
// both are infinite the difference is NaN, yet every walk through an
// infinite sidetrack costs infinity, which the parent's cost already is.
double replacedCost(double child, double parent, double cost) {
  double difference = child - parent;
  if (difference != difference) difference = 0;
  return difference + cost;
}

}  // namespace

WalkSearch::WalkSearch(const ArcGraph& g, const PathTree& tree, SidetrackHeaps& heaps, int start)
    : g_(g), tree_(tree), heaps_(heaps), start_(start) {}

void WalkSearch::appendTreePath(int begin, int stop, std::vector<int>& arcs) {
  if (!treeSteps_.empty()) {
    const TreeStep* steps = treeSteps_.data();
    while (begin != stop) {
      pollInterrupt(polls_);
      const TreeStep s = steps[begin];
      arcs.push_back(s.arc);
      begin = s.next;
    }
    return;
  }
  while (begin != stop) {
    pollInterrupt(polls_);  // long walks make each path a long step
    const int a = tree_.treeArc[begin];
    arcs.push_back(a);
    begin = g_.head[a];
    ++treeArcsWalked_;
  }
  // The table costs a pass over every node: made once the tree paths
  // walked have cost as much, so that the many small searches of a
  // many-pair query never pay for it.
  if (treeArcsWalked_ > tree_.treeArc.size()) {
    std::vector<TreeStep> steps(tree_.treeArc.size());
    for (std::size_t v = 0; v < steps.size(); ++v) {
      const int a = tree_.treeArc[v];
      steps[v] = TreeStep{a, a < 0 ? -1 : g_.head[a]};
    }
    treeSteps_.swap(steps);
  }
}

bool WalkSearch::next(std::vector<int>& arcs, double& cost) {
  arcs.clear();
  const int target = tree_.target;
  if (tree_.treeArc[start_] < 0 && start_ != target) return false;
  const double shortest = tree_.dist[start_];
  // Every poll comes before the search changes: an interrupt (an exception
  // from the hook) leaves it as it was, and the next call finds the same walk.
  if (emitted_ == 0) {
    appendTreePath(start_, target, arcs);
    cost = shortest;
    emitted_ = 1;
    return true;
  }
  if (emitted_ == 1) {
    // The heaps are first needed for the second walk, so k = 1 builds none.
    GraphHeap* startRoot = heaps_.root(start_);
    if (startRoot)
      frontier_.push_back(EdgePath{startRoot, -1, nullptr, startRoot->arc->weight});
    emitted_ = 2;
  }
  if (frontier_.empty()) return false;
  pollInterrupt(polls_);
  const EdgePath e = frontier_[0];

  // The walk: its sidetracks in travel order, tree paths between them.
  steps_.clear();
  steps_.push_back(e.position < 0 ? e.heapNode->arc : e.heapNode->outHeap[e.position].arc);
  for (const EdgePath *x = &e, *y = e.previous; y; x = y, y = y->previous)
    if (isCrossStep(*y, *x)) steps_.push_back(const_cast<SidetrackArc*>(sidetrackOf(*y)));
  int u = start_;
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
    const SidetrackArc* side = static_cast<const SidetrackArc*>(*it);
    appendTreePath(u, side->from, arcs);
    arcs.push_back(side->arc);
    u = side->to;
  }
  appendTreePath(u, target, arcs);
  // Scaled by a power of two, so exactly; where the scale is 1, the same sum.
  const double scale = heaps_.scale();
  cost = (scale * shortest + e.cost) / scale;

  settled_.push_back(e);
  EdgePath* s = &settled_.back();
  heapPop(frontier_.data(), frontier_.data() + frontier_.size());
  frontier_.pop_back();
  auto add = [&](GraphHeap* h, int position, double c) {
    frontier_.push_back(EdgePath{h, position, s, c});
    heapAdd(frontier_.data(), frontier_.data() + frontier_.size() - 1, frontier_.back());
  };
  const SidetrackArc* a = sidetrackOf(e);
  const double w = a->weight;
  GraphHeap* h = e.heapNode;
  if (e.position == -1) {
    if (h->left) add(h->left, -1, replacedCost(h->left->arc->weight, w, e.cost));
    if (h->right) add(h->right, -1, replacedCost(h->right->arc->weight, w, e.cost));
    if (h->outHeapSize > 0) add(h, 0, replacedCost(h->outHeap[0].arc->weight, w, e.cost));
  } else {
    const int c1 = 2 * e.position + 1, c2 = 2 * e.position + 2;
    if (c1 < h->outHeapSize) add(h, c1, replacedCost(h->outHeap[c1].arc->weight, w, e.cost));
    if (c2 < h->outHeapSize) add(h, c2, replacedCost(h->outHeap[c2].arc->weight, w, e.cost));
  }
  GraphHeap* cross = heaps_.root(a->to);
  if (cross) add(cross, -1, e.cost + cross->arc->weight);
  return true;
}
