// The persistent sidetrack heaps on their own: every H(v) is a heap of the
// sidetracks of v's tree path at their extra cost, whatever order the
// heaps are asked for in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <random>
#include <string>
#include <vector>

#include "engine/path_tree.h"
#include "engine/sidetrack_heaps.h"
#include "engine_test_support.h"

namespace {

// Every sidetrack in the heap rooted at h, with the heap property checked
// on the way: no child is cheaper than its parent, in the tree of nodes and
// in each out-heap, whose root is no cheaper than its node.
void collect(const GraphHeap* h, std::vector<int>& arcs) {
  if (!h) return;
  const double key = h->arc->weight;
  arcs.push_back(static_cast<const SidetrackArc*>(h->arc)->arc);
  for (int i = 0; i < h->outHeapSize; ++i) {
    const GraphArc* a = h->outHeap[i].arc;
    EXPECT_LE(key, a->weight);
    if (i > 0) {
      EXPECT_LE(h->outHeap[(i - 1) / 2].arc->weight, a->weight);
    }
    arcs.push_back(static_cast<const SidetrackArc*>(a)->arc);
  }
  for (const GraphHeap* c : {h->left, h->right})
    if (c) {
      EXPECT_LE(key, c->arc->weight);
      collect(c, arcs);
    }
}

// The sidetracks of v's tree path by their definition: every arc out of a
// node of the path that is not the node's tree arc and leads to a node that
// reaches the target.
std::vector<int> sidetracksOfTreePath(const ArcGraph& g, const PathTree& t, int v) {
  std::vector<int> out;
  for (int u = v;;) {
    for (int a = g.first[u]; a < g.first[u + 1]; ++a)
      if (a != t.treeArc[u] && t.dist[g.head[a]] <= DBL_MAX) out.push_back(a);
    if (u == t.target) break;
    u = g.head[t.treeArc[u]];
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(SidetrackHeaps, EachHeapHoldsTheSidetracksOfItsTreePathInHeapOrder) {
  std::mt19937 rng(5);
  for (int round = 0; round < 300; ++round) {
    const ArcEnds in = randomArcEnds(rng, 2, 7, 20, 0, 4);
    ArcGraph g;
    in.build(g, 1, false);
    PathTree tree;
    dijkstraPathTree(g, below(rng, in.n), tree);
    SidetrackHeaps heaps(g, tree);
    std::vector<int> order(in.n);
    for (int v = 0; v < in.n; ++v) order[v] = v;
    std::shuffle(order.begin(), order.end(), rng);
    for (int v : order) {
      if (!(tree.dist[v] <= DBL_MAX)) continue;
      std::vector<int> held;
      collect(heaps.root(v), held);
      std::sort(held.begin(), held.end());
      EXPECT_EQ(held, sidetracksOfTreePath(g, tree, v)) << "round " << round << " node " << v;
      // Each sidetrack weighs its extra cost over the shortest path.
      const GraphHeap* root = heaps.root(v);
      if (root) {
        const SidetrackArc* s = static_cast<const SidetrackArc*>(root->arc);
        EXPECT_EQ(s->weight,
                  g.weight[s->arc] - (tree.dist[g.tailOf(s->arc)] - tree.dist[g.head[s->arc]]));
        EXPECT_GE(s->weight, 0);
      }
    }
  }
}

TEST(SidetrackHeaps, TheSameHeapsWhateverOrderTheyAreAskedFor) {
  std::mt19937 rng(9);
  for (int round = 0; round < 100; ++round) {
    const ArcEnds in = randomArcEnds(rng, 2, 7, 20, 0, 4);
    ArcGraph g;
    in.build(g, 1, false);
    PathTree tree;
    dijkstraPathTree(g, 0, tree);
    SidetrackHeaps upwards(g, tree), downwards(g, tree);
    std::vector<std::vector<int>> a(in.n), b(in.n);
    for (int v = 0; v < in.n; ++v)
      if (tree.dist[v] <= DBL_MAX) collect(upwards.root(v), a[v]);
    for (int v = in.n - 1; v >= 0; --v)
      if (tree.dist[v] <= DBL_MAX) collect(downwards.root(v), b[v]);
    EXPECT_EQ(a, b) << "round " << round;  // the same heaps, node by node
    EXPECT_GT(upwards.bytes(), 0u);
  }
}

}  // namespace
