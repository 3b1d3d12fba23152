/*
 * Builds graphs as flat arrays, either from input arcs or from the kept arcs of another graph.
 * Both builders finish the forward offsets and arcs first and then derive the reversed arrays from
 * them, so a change to the forward arcs calls for buildReversedArcs again. Lists are filled from
 * the back of each node's range, which gives the order of front insertion without linked lists.
 */
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/arc_graph.h"
#include "engine/interrupt.h"

// Finds the first offset above a and steps back one, which passes over nodes without arcs. With
// first = 0,2,2,3, arc 2 gives index 3 and so tail 2.
int ArcGraph::tailOf(int a) const {
  return static_cast<int>(std::upper_bound(first.begin(), first.end(), a) - first.begin()) - 1;
}

bool sumsExact(const ArcGraph& g) {
  double total = 0;
  for (double w : g.weight) {
    // NaN fails the first test and infinity the second.
    if (!(w == std::floor(w)) || !(std::fabs(w) < 2147483648.0)) return false;
    // Absolute values bound every partial sum, even where signs would cancel.
    total += std::fabs(w);
  }
  return total < 9007199254740992.0;
}

// A reversed list holds the arcs into its node latest-met first, as
// reverseGraph builds its lists: walking the nodes upwards and each list in
// order, inserting at the front of the head's list.
void buildReversedArcs(ArcGraph& g) {
  const int n = g.numNodes;
  const int m = g.arcCount();
  g.revFirst.assign(n + 1, 0);
  for (int a = 0; a < m; ++a) ++g.revFirst[g.head[a] + 1];
  for (int v = 0; v < n; ++v) g.revFirst[v + 1] += g.revFirst[v];
  std::vector<int> cursor(g.revFirst.begin() + 1, g.revFirst.end());
  g.revTail.resize(m);
  g.revWeight.resize(m);
  g.revArc.resize(m);
  unsigned polls = 0;
  for (int u = 0; u < n; ++u)
    for (int a = g.first[u]; a < g.first[u + 1]; ++a) {
      pollInterrupt(polls);
      int slot = --cursor[g.head[a]];
      g.revTail[slot] = u;
      g.revWeight[slot] = g.weight[a];
      g.revArc[slot] = a;
    }
}

void buildArcGraph(ArcGraph& g, int numNodes, const int* from, const int* to,
                   const double* weights, int arcCount, int directed, bool oneArcPerSelfLoop) {
  const int n = numNodes > 0 ? numNodes : 0;
  g = ArcGraph();
  g.numNodes = n;
  // All ends are checked before any of them indexes an array. The message counts arcs from 1 but
  // nodes from 0.
  for (int i = 0; i < arcCount; ++i) {
    int f = from[i], t = to[i];
    if (f < 0 || f >= n || t < 0 || t >= n) {
      throw std::out_of_range("arc " + std::to_string(i + 1) + " joins node " +
                              std::to_string(f) + " to node " + std::to_string(t) +
                              ", outside the graph's " + std::to_string(n) + " nodes");
    }
  }
  const bool both = directed == 0;
  // Counting and placing must share this test, or the slots would not match the offsets.
  auto reverseToo = [&](int i) { return both && !(oneArcPerSelfLoop && from[i] == to[i]); };

  g.first.assign(n + 1, 0);
  for (int i = 0; i < arcCount; ++i) {
    ++g.first[from[i] + 1];
    if (reverseToo(i)) ++g.first[to[i] + 1];
  }
  for (int v = 0; v < n; ++v) g.first[v + 1] += g.first[v];
  const int m = g.first[n];
  g.head.resize(m);
  g.weight.resize(m);
  g.position.resize(m);
  // Inputs in order, each placed before the ones already in its list.
  std::vector<int> cursor(g.first.begin() + 1, g.first.end());
  unsigned polls = 0;
  auto place = [&](int tail, int headNode, double w, int position) {
    // The cursor starts one past the node's range, so it is lowered before use.
    int slot = --cursor[tail];
    g.head[slot] = headNode;
    g.weight[slot] = w;
    g.position[slot] = position;
  };
  for (int i = 0; i < arcCount; ++i) {
    pollInterrupt(polls);
    place(from[i], to[i], weights[i], i + 1);
    // Undirected input arc 3 is stored as +3 at its from end and -3 at its to end.
    if (reverseToo(i)) place(to[i], from[i], weights[i], -(i + 1));
  }
  buildReversedArcs(g);
}

void buildArcSubgraph(ArcGraph& out, const ArcGraph& g, const std::vector<char>& keep,
                      std::vector<int>& original) {
  out = ArcGraph();
  const int n = g.numNodes;
  out.numNodes = n;
  out.first.assign(n + 1, 0);
  original.clear();
  for (int v = 0; v < n; ++v) {
    for (int a = g.first[v]; a < g.first[v + 1]; ++a)
      if (keep[a]) {
        original.push_back(a);
        out.head.push_back(g.head[a]);
        out.weight.push_back(g.weight[a]);
        out.position.push_back(g.position[a]);
        if (!g.origin.empty()) out.origin.push_back(g.origin[a]);
      }
    // A node with no kept arcs repeats the previous offset, an empty range.
    out.first[v + 1] = static_cast<int>(out.head.size());
  }
  buildReversedArcs(out);
}
