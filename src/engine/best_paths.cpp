#include <deque>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "graph/interrupt.h"

namespace {

// Engine state is process-wide; whatever way a query ends, it ends clean.
struct EngineStateGuard {
  EngineStateGuard() { resetEngineState(); }
  ~EngineStateGuard() { resetEngineState(); }
};

GraphArc* sidetrackOf(const EdgePath& e) {
  return e.position < 0 ? e.heapNode->arc : e.heapNode->outHeap[e.position].arc;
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

List<GraphArc*>& appendEmptyPath(ListIter<List<GraphArc*>>& out) {
  return out.insert(List<GraphArc*>())->item;
}

void appendPathOf(const EdgePath& e, int start, int target,
                  ListIter<List<GraphArc*>>& out) {
  List<GraphArc*> steps;  // the path's sidetracks in travel order
  steps.push(sidetrackOf(e));
  for (const EdgePath *x = &e, *y = e.previous; y; x = y, y = y->previous)
    if (isCrossStep(*y, *x)) steps.push(sidetrackOf(*y));

  List<GraphArc*>& path = appendEmptyPath(out);
  ListIter<GraphArc*> it(path);
  int u = start;
  for (Node<GraphArc*>* s = steps.head; s; s = s->nextNode) {
    insertShortPath(u, s->item->from, it);
    it.insert(s->item->origin);
    u = s->item->to;
  }
  insertShortPath(u, target, it);
}

}  // namespace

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

List<List<GraphArc*>>* bestPaths(Graph g, int start, int target, int k,
                                 const PathLimits& limits) {
  std::unique_ptr<List<List<GraphArc*>>> result(new List<List<GraphArc*>>());
  EngineStateGuard guard;
  const int n = g.numNodes;

  // Dijkstra's order decides the ties of the results; only weights below
  // zero call for the label-correcting method.
  const bool negative = hasNegativeWeight(g);
  std::vector<double> dist(n);
  GraphOwner tree(negative ? labelCorrectingTree(g, start, target, dist.data())
                           : shortestPathTree(g, target, dist.data()));
  shortPathTree = tree.get().lists;
  if (!shortPathTree[start].head && start != target) return result.release();
  const double shortest = dist[start];
  if (!(shortest <= limits.maxCost)) return result.release();

  ListIter<List<GraphArc*>> out(*result);
  {
    List<GraphArc*>& first = appendEmptyPath(out);
    ListIter<GraphArc*> it(first);
    insertShortPath(start, target, it);
  }
  if (k <= 1) return result.release();
  if (limits.requireFinite)
    checkFinitePaths(g, start, target, dist.data(), limits.maxCost, negative);

  GraphOwner reversedTree(reverseGraph(tree.get()));
  std::vector<GraphHeap*> roots(n, nullptr);
  pathGraph = roots.data();
  GraphOwner side(sidetrackGraph(g, tree.get(), dist.data()));
  sidetracks = side.get();
  if (negative) {
    // Exact distances make every sidetrack cost at least 0; rounding may not.
    for (int v = 0; v < n; ++v)
      for (Node<GraphArc>* a = sidetracks.lists[v].head; a; a = a->nextNode)
        if (a->item.weight < 0) a->item.weight = 0;
  }
  std::vector<char> visited(n, 0);
  dfsGraph = reversedTree.get();
  dfsVis = visited.data();
  dfsFunc = buildSidetracksHeap;
  dfsExitFunc = nullptr;
  dfsRec(target, -1);

  GraphHeap* startRoot = pathGraph[start];
  if (!startRoot) return result.release();

  // Both grow with the paths found, not with k. The settled copies live in a
  // deque because the previous pointers of later elements point into it.
  std::vector<EdgePath> frontier;
  std::deque<EdgePath> settled;
  frontier.push_back(EdgePath{startRoot, -1, nullptr, startRoot->arc->weight});

  unsigned polls = 0;
  for (long long remaining = k;;) {
    if (frontier.empty() || --remaining == 0) break;
    pollInterrupt(polls);
    const EdgePath e = frontier[0];
    if (!(shortest + e.cost <= limits.maxCost)) break;
    appendPathOf(e, start, target, out);
    settled.push_back(e);
    EdgePath* s = &settled.back();
    heapPop(frontier.data(), frontier.data() + frontier.size());
    frontier.pop_back();

    auto add = [&](GraphHeap* h, int position, double cost) {
      frontier.push_back(EdgePath{h, position, s, cost});
      heapAdd(frontier.data(), frontier.data() + frontier.size() - 1, frontier.back());
    };
    const double w = sidetrackOf(e)->weight;
    GraphHeap* h = e.heapNode;
    if (e.position == -1) {
      if (h->left) add(h->left, -1, (h->left->arc->weight - w) + e.cost);
      if (h->right) add(h->right, -1, (h->right->arc->weight - w) + e.cost);
      if (h->outHeapSize > 0) add(h, 0, (h->outHeap[0].arc->weight - w) + e.cost);
    } else {
      const int c1 = 2 * e.position + 1, c2 = 2 * e.position + 2;
      if (c1 < h->outHeapSize) add(h, c1, (h->outHeap[c1].arc->weight - w) + e.cost);
      if (c2 < h->outHeapSize) add(h, c2, (h->outHeap[c2].arc->weight - w) + e.cost);
    }
    GraphHeap* cross = pathGraph[sidetrackOf(e)->to];
    if (cross) add(cross, -1, e.cost + cross->arc->weight);
  }
  return result.release();
}
