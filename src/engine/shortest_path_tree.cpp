/*
 * Finds each node's distance to one target, and its first arc on a shortest path there, by running
 * Dijkstra from the target over the reversed arcs. The search notes its choices as arc pointers,
 * which treeOfArcs then copies into a graph of at most one arc per list. Weights must not be
 * negative.
 */
#include <cfloat>
#include <vector>

#include "engine/engine.h"
#include "graph/interrupt.h"

Graph treeOfArcs(const std::vector<GraphArc*>& treeArc) {
  const int n = static_cast<int>(treeArc.size());
  Graph tree;
  allocateGraph(tree, n);
  try {
    for (int i = 0; i < n; ++i) {
      if (!treeArc[i]) continue;
      GraphArc copy = *treeArc[i];
      copy.origin = treeArc[i];
      tree.lists[i].push(copy);
    }
  } catch (...) {
    releaseGraph(tree);
    throw;
  }
  return tree;
}

Graph shortestPathTree(Graph g, int target, double* dist) {
  const int n = g.numNodes;
  GraphOwner reversed(reverseGraph(g));
  std::vector<GraphArc*> treeArc(n, nullptr);
  std::vector<DistToState> heap(n);
  std::vector<DistToState*> locations(n);

  for (int v = 0; v < n; ++v) dist[v] = DistToState::unreachable;
  // The heap takes its order from dist through these shared pointers, so two searches must not
  // overlap.
  DistToState::weights = dist;
  DistToState::stateLocations = locations.data();
  dist[target] = 0;

  // One zero at the root and infinities elsewhere already form a heap.
  heap[0].state = target;
  locations[target] = &heap[0];
  for (int v = 0, slot = 1; v < n; ++v) {
    if (v == target) continue;
    heap[slot].state = v;
    locations[v] = &heap[slot];
    ++slot;
  }

  unsigned polls = 0;
  int extent = n;
  int u = target;
  double d = 0;
  // An infinite minimum means that no node left in the heap can reach the target.
  while (d <= DBL_MAX && extent > 0) {
    pollInterrupt(polls);
    heapPop(heap.data(), heap.data() + extent);
    for (Node<GraphArc>* r = reversed.get().lists[u].head; r; r = r->nextNode) {
      int v = r->item.to;
      double candidate = dist[u] + r->item.weight;
      // Strictly less: among equal costs the arc found first stays.
      if (dist[v] > candidate) {
        dist[v] = candidate;
        treeArc[v] = r->item.origin;
        heapAdjustUp(heap.data(), locations[v]);
      }
    }
    --extent;
    if (extent > 0) {
      u = heap[0].state;
      d = dist[u];
    }
  }

  return treeOfArcs(treeArc);
}
