/*
 * Works out what each arc outside the shortest-path tree adds to the shortest distance, and
 * gathers these sidetracks into persistent heaps, one per node. sidetrackGraph makes the lists;
 * buildSidetracksHeap reads them from the global sidetracks and extends the heap of the node's
 * tree successor, which must already stand in pathGraph. Insertion copies the nodes it passes, so
 * heaps share the rest.
 */
#include <cfloat>

#include "engine/engine.h"
#include "graph/interrupt.h"

Graph sidetrackGraph(Graph g, Graph tree, double* dist) {
  Graph side;
  allocateGraph(side, g.numNodes);
  try {
    unsigned polls = 0;
    for (int i = 0; i < g.numNodes; ++i) {
      if (!(dist[i] <= DBL_MAX)) continue;
      const Node<GraphArc>* treeNode = tree.lists[i].head;
      const GraphArc* treeOrigin = treeNode ? treeNode->item.origin : nullptr;
      for (Node<GraphArc>* a = g.lists[i].head; a; a = a->nextNode) {
        pollInterrupt(polls);
        if (&a->item == treeOrigin) continue;  // by identity: parallel arcs stay
        if (!(dist[a->item.to] <= DBL_MAX)) continue;
        // For weight 5 and distances 7 here and 4 at the head, the sidetrack costs 5 - (7 - 4) =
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

template <>
GraphHeap* newTreeHeapAdd<GraphHeap>(GraphHeap* heap, GraphHeap* node) {
  if (!heap) {
    node->left = nullptr;
    node->right = nullptr;
    node->descendants = 0;
    return node;
  }
  GraphHeap* q = takeHeapSlot();
  *q = *heap;  // the old version stays untouched for the nodes sharing it
  q->descendants += 1;
  GraphHeap* l = q->left;
  GraphHeap* r = q->right;
  // Into the side with fewer descendants, left when equal, which keeps the depth logarithmic.
  bool goLeft = !l || (r && r->descendants > l->descendants);
  if (q->arc->weight > node->arc->weight) {
    node->left = l;
    node->right = r;
    // Taken before the recursion, which may reset the count and links of q as it sinks.
    node->descendants = q->descendants;
    if (goLeft)
      node->left = newTreeHeapAdd(l, q);
    else
      node->right = newTreeHeapAdd(r, q);
    return node;
  }
  if (goLeft)
    q->left = newTreeHeapAdd(l, node);
  else
    q->right = newTreeHeapAdd(r, node);
  return q;
}

void buildSidetracksHeap(int node, int parent) {
  static unsigned polls = 0;
  pollInterrupt(polls);
  GraphHeap* successorRoot = parent == -1 ? nullptr : pathGraph[parent];
  Node<GraphArc>* head = sidetracks.lists[node].head;
  if (!head) {
    // Without sidetracks of its own, the node shares its successor's whole heap.
    pathGraph[node] = successorRoot;
    return;
  }
  GraphArc* best = &head->item;
  int count = 1;
  for (Node<GraphArc>* a = head->nextNode; a; a = a->nextNode) {
    ++count;
    // Of equal weights the earliest in the list wins. Sidetracks costing 4, 1 and 3 give a node
    // headed by 1, with 4 and 3 in its out-heap.
    if (a->item.weight < best->weight) best = &a->item;
  }
  const int rest = count - 1;
  GraphHeap* slot = takeHeapSlot();
  slot->arc = best;
  slot->outHeapSize = rest;
  slot->outHeap = nullptr;
  if (rest > 0) {
    bad_created.push_back(nullptr);  // room first, so the array is never lost
    pGraphArc* outHeap = new pGraphArc[rest];
    bad_created.back() = outHeap;
    int i = 0;
    for (Node<GraphArc>* a = head; a; a = a->nextNode)
      if (&a->item != best) outHeap[i++].arc = &a->item;
    heapBuild(outHeap, outHeap + rest);
    slot->outHeap = outHeap;
  }
  pathGraph[node] = newTreeHeapAdd(successorRoot, slot);
}
