/*
 * Flattens the per-node lists into the arrays of an ArcGraph, first counting to place each node's
 * slots, then filling them in list order.
 */
#include "list_graph/graph.h"

void buildArcGraph(ArcGraph& out, Graph g) {
  out = ArcGraph();
  const int n = g.numNodes;
  out.numNodes = n;
  out.first.assign(n + 1, 0);
  for (int v = 0; v < n; ++v) {
    int count = 0;
    for (Node<GraphArc>* a = g.lists[v].head; a; a = a->nextNode) ++count;
    // A running sum: lists of 2, 0 and 3 arcs give 0, 2, 2, 5.
    out.first[v + 1] = out.first[v] + count;
  }
  const int m = out.first[n];
  out.head.resize(m);
  out.weight.resize(m);
  out.position.assign(m, 0);
  out.origin.resize(m);
  for (int v = 0, slot = 0; v < n; ++v)
    for (Node<GraphArc>* a = g.lists[v].head; a; a = a->nextNode, ++slot) {
      out.head[slot] = a->item.to;
      out.weight[slot] = a->item.weight;
      // Points into g's own list node, so g's arcs must outlive any use of origin.
      out.origin[slot] = &a->item;
    }
  buildReversedArcs(out);
}
