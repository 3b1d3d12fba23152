/*
 * Holds the process-wide state of the list-graph operations and runs the heap-node pool, whose
 * blocks of 64 slots chain their free ones through the left pointers. Release frees whole blocks,
 * so it invalidates every node taken before.
 */
#include <limits>

#include "list_graph/engine.h"

double* DistToState::weights = nullptr;
DistToState** DistToState::stateLocations = nullptr;
const double DistToState::unreachable = std::numeric_limits<double>::infinity();

const int GraphHeap::newBlocksize = 64;
GraphHeap* GraphHeap::freeList = nullptr;
List<GraphHeap*> GraphHeap::usedBlocks;

List<GraphArc>* shortPathTree = nullptr;
GraphHeap** pathGraph = nullptr;
Graph sidetracks;
std::vector<pGraphArc*> bad_created;

GraphHeap* takeHeapSlot() {
  if (GraphHeap::freeList) {
    GraphHeap* slot = GraphHeap::freeList;
    GraphHeap::freeList = slot->left;
    return slot;
  }
  const int size = GraphHeap::newBlocksize;
  GraphHeap* block = new GraphHeap[size];
  try {
    GraphHeap::usedBlocks.push(block);
  } catch (...) {
    // The block is not recorded yet, so nothing else would free it.
    delete[] block;
    throw;
  }
  // Slots are handed out from the last to the first.
  block[0].left = nullptr;
  // With 64 slots, slot 63 is returned now and the free list runs from 62 down to 0.
  for (int i = 1; i < size - 1; ++i) block[i].left = &block[i - 1];
  GraphHeap::freeList = &block[size - 2];
  return &block[size - 1];
}

void releaseHeapPool() {
  while (Node<GraphHeap*>* head = GraphHeap::usedBlocks.head) {
    delete[] head->item;
    GraphHeap::usedBlocks.head = head->nextNode;
    delete head;
  }
  GraphHeap::freeList = nullptr;
}

// Only pool blocks and out-heap arrays are deleted here; the tree and weights pointers are just
// cleared.
void resetEngineState() {
  releaseHeapPool();
  for (pGraphArc* outHeap : bad_created) delete[] outHeap;
  bad_created.clear();
  shortPathTree = nullptr;
  pathGraph = nullptr;
  sidetracks = Graph();
  dfsGraph = Graph();
  dfsVis = nullptr;
  dfsFunc = nullptr;
  dfsExitFunc = nullptr;
  DistToState::weights = nullptr;
  DistToState::stateLocations = nullptr;
}
