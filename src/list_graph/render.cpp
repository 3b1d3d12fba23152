/*
 * Renders arcs and whole graphs as text, with graph2str joining the arc2str form of each arc in
 * list order.
 */
#include <cstdio>

#include "list_graph/graph.h"

std::string arc2str(GraphArc& arc) {
  char buf[1000];
  std::snprintf(buf, sizeof buf, "(%d %d %g)", arc.from, arc.to, arc.weight);
  return buf;
}

// Two nodes with one arc 0 to 1 of weight 2.5 give the line "2", the line "(0 1 2.5) " and an
// empty line.
std::string graph2str(Graph& g) {
  char buf[1000];
  std::snprintf(buf, sizeof buf, "%d\n", g.numNodes);
  std::string out = buf;
  for (int i = 0; i < g.numNodes; ++i) {
    for (Node<GraphArc>* n = g.lists[i].head; n; n = n->nextNode) {
      out += arc2str(n->item);
      out += ' ';
    }
    out += '\n';
  }
  return out;
}
