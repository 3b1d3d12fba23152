/*
 * Derives the sidetracks, the arcs outside a shortest path tree weighted by their extra cost, and
 * builds one heap of them per node. A node's heap starts from its parent's in pathGraph, so
 * parents must be handled before their children, with sidetracks and pathGraph already set up.
 */
#include <cfloat>
#include <vector>

#include "list_graph/engine.h"
#include "engine/interrupt.h"

Graph sidetrackGraph(Graph g, Graph tree, double* dist) {
  Graph side;
  allocateGraph(side, g.numNodes);
  try {
    unsigned polls = 0;
    for (int i = 0; i < g.numNodes; ++i) {
      // Written as a negation so that NaN is skipped along with infinity; an infinite distance
      // would spoil the subtraction below.
      if (!(dist[i] <= DBL_MAX)) continue;
      const Node<GraphArc>* treeNode = tree.lists[i].head;
      const GraphArc* treeOrigin = treeNode ? treeNode->item.origin : nullptr;
      for (Node<GraphArc>* a = g.lists[i].head; a; a = a->nextNode) {
        pollInterrupt(polls);
        if (&a->item == treeOrigin) continue;  // by identity: parallel arcs stay
        if (!(dist[a->item.to] <= DBL_MAX)) continue;
        // An arc of weight 5 from a node at distance 7 to one at distance 4 becomes 5 - (7 - 4) =
        // 2.
        GraphArc copy = a->item;
        // The extra cost over the shortest path: 0 on another shortest path.
        copy.weight = a->item.weight - (dist[i] - dist[a->item.to]);
        copy.origin = &a->item;
        side.lists[i].push(copy);
      }
    }
  } catch (...) {
    releaseGraph(side);
    throw;
  }
  return side;
}

namespace {

// Heap nodes from the process-wide pool, out-heaps recorded in bad_created.
struct PoolAlloc {
  GraphHeap* slot() { return takeHeapSlot(); }
  pGraphArc* outHeap(int count) {
    bad_created.push_back(nullptr);  // room first, so the array is never lost
    pGraphArc* outHeap = new pGraphArc[count];
    bad_created.back() = outHeap;
    return outHeap;
  }
};

}  // namespace

template <>
GraphHeap* newTreeHeapAdd<GraphHeap>(GraphHeap* heap, GraphHeap* node) {
  PoolAlloc alloc;
  return treeHeapAdd(heap, node, alloc);
}

void buildSidetracksHeap(int node, int parent) {
  // Static, so the count carries on from one node's call to the next.
  static unsigned polls = 0;
  pollInterrupt(polls);
  // A parent of -1 marks a root, which has no heap to build on.
  GraphHeap* successorRoot = parent == -1 ? nullptr : pathGraph[parent];
  std::vector<GraphArc*> list;
  for (Node<GraphArc>* a = sidetracks.lists[node].head; a; a = a->nextNode)
    list.push_back(&a->item);
  PoolAlloc alloc;
  pathGraph[node] =
      sidetrackHeapOf(list.data(), static_cast<int>(list.size()), successorRoot, alloc);
}
