/*
 * Prints a heap recursively through enginePrint, either indented with one line per node or nested
 * in parentheses on one line.
 */
#include "list_graph/engine.h"

namespace {
void printArc(GraphArc* arc) { enginePrint(arc2str(*arc).c_str()); }
}  // namespace

void printTree(GraphHeap* h, int depth) {
  for (int i = 0; i < depth; ++i) enginePrint(" ");
  if (!h) {
    enginePrint("-\n");
    return;
  }
  printArc(h->arc);
  enginePrint(" [");
  for (int i = 0; i < h->outHeapSize; ++i) printArc(h->outHeap[i].arc);
  enginePrint("]\n");
  // A leaf ends here, while a node with one child prints "-" for the other, which keeps left and
  // right apart.
  if (h->left || h->right) {
    printTree(h->left, depth + 1);
    printTree(h->right, depth + 1);
  }
}

// Needs a non-null h, unlike printTree; a lone child looks the same on either side.
void shortPrintTree(GraphHeap* h) {
  printArc(h->arc);
  if (!h->left && !h->right) return;
  enginePrint(" (");
  if (h->left) {
    shortPrintTree(h->left);
    if (h->right) {
      enginePrint(" ");
      shortPrintTree(h->right);
    }
  } else {
    shortPrintTree(h->right);
  }
  enginePrint(")");
}
