/*
 * Reverses list graphs and walks them depth first. The search reads its graph, marks and callbacks
 * from globals, which topologicalSort overwrites, so two searches must not overlap.
 */
#include <vector>

#include "list_graph/graph.h"

Graph dfsGraph;
char* dfsVis = nullptr;
void (*dfsFunc)(int node, int parent) = nullptr;
void (*dfsExitFunc)(int node, int parent) = nullptr;
List<int>* topSort = nullptr;

Graph reverseGraph(Graph g) {
  Graph r;
  allocateGraph(r, g.numNodes);
  try {
    for (int i = 0; i < g.numNodes; ++i) {
      for (Node<GraphArc>* n = g.lists[i].head; n; n = n->nextNode) {
        GraphArc arc(n->item.to, i, n->item.weight);
        arc.origin = &n->item;
        // Front insertion turns the order round: arcs into one node from 0 and then 1 are listed
        // as 1, 0.
        r.lists[n->item.to].push(arc);
      }
    }
  } catch (...) {
    releaseGraph(r);
    throw;
  }
  return r;
}

namespace {
struct DfsFrame {
  int node;
  int parent;
  Node<GraphArc>* nextArc;
};
}  // namespace

void dfsRec(int node, int parent) {
  // A visited node returns without callbacks, which lets topologicalSort simply try every node.
  if (dfsVis[node]) return;
  dfsVis[node] = 1;
  if (dfsFunc) dfsFunc(node, parent);
  std::vector<DfsFrame> stack;
  stack.push_back({node, parent, dfsGraph.lists[node].head});
  while (!stack.empty()) {
    DfsFrame& top = stack.back();
    if (top.nextArc) {
      int child = top.nextArc->item.to;
      int self = top.node;
      // Advance before the push below, which may move the stack's storage and leave top dangling.
      top.nextArc = top.nextArc->nextNode;
      if (!dfsVis[child]) {
        // Marked when pushed, so a node enters the stack once even on a cycle.
        dfsVis[child] = 1;
        if (dfsFunc) dfsFunc(child, self);
        stack.push_back({child, self, dfsGraph.lists[child].head});
      }
    } else {
      int self = top.node, from = top.parent;
      stack.pop_back();
      if (dfsExitFunc) dfsExitFunc(self, from);
    }
  }
}

// The last node to finish ends up at the head: arcs 0 to 1 and 1 to 2 finish as 2, 1, 0 and list
// as 0, 1, 2.
void pushTopo(int node, int /*parent*/) { topSort->push(node); }

List<int>* topologicalSort(Graph g) {
  topSort = new List<int>();
  std::vector<char> visited(g.numNodes > 0 ? g.numNodes : 0, 0);
  dfsGraph = g;
  dfsVis = visited.data();
  dfsFunc = nullptr;
  dfsExitFunc = pushTopo;
  try {
    for (int i = 0; i < g.numNodes; ++i) dfsRec(i, -1);
  } catch (...) {
    delete topSort;
    topSort = nullptr;
    throw;
  }
  return topSort;
}
