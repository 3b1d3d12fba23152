// Graphs in arrays: the list order the engine's ties follow, the reversed
// arcs, input positions, self-loops and subgraphs.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

#include "engine/arc_graph.h"
#include "engine_test_support.h"
#include "list_graph/graph.h"

namespace {

// Builds the same random arcs as arrays and as linked lists, then compares them slot by slot in
// both directions, so the order counts and not just the set of arcs. Rounds alternate between
// undirected and directed.
TEST(ArcGraph, ListsAndReversedListsInTheOrderOfTheListGraph) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    const ArcEnds in = randomArcEnds(rng, 1, 7, 14, 0, 5);
    const int directed = round % 2;
    ArcGraph g;
    // The list graph holds an undirected loop as two arcs, so the arrays must keep both here for
    // the lengths to match.
    in.build(g, directed, false);
    Graph lists;
    createGraphFromArcs(lists, in.n, in.from.data(), in.to.data(), in.weights.data(), in.count(),
                        directed);
    GraphOwner owner(lists);
    Graph reversed = reverseGraph(lists);
    GraphOwner reversedOwner(reversed);
    ASSERT_EQ(g.numNodes, in.n);
    for (int v = 0; v < in.n; ++v) {
      std::vector<GraphArc> arcs = listItems(lists.lists[v]);
      // ASSERT, not EXPECT: the loop below indexes arcs by i and could run past its end if the
      // lengths differed.
      ASSERT_EQ(g.first[v + 1] - g.first[v], static_cast<int>(arcs.size())) << "node " << v;
      for (int a = g.first[v], i = 0; a < g.first[v + 1]; ++a, ++i) {
        EXPECT_EQ(g.head[a], arcs[i].to);
        EXPECT_EQ(g.weight[a], arcs[i].weight);
        EXPECT_EQ(g.tailOf(a), v);
      }
      std::vector<GraphArc> back = listItems(reversed.lists[v]);
      ASSERT_EQ(g.revFirst[v + 1] - g.revFirst[v], static_cast<int>(back.size()));
      for (int s = g.revFirst[v], i = 0; s < g.revFirst[v + 1]; ++s, ++i) {
        // A reversed arc points at the original tail, so its to is matched with revTail; revArc
        // leads back to the forward arc, which must enter v.
        EXPECT_EQ(g.revTail[s], back[i].to);
        EXPECT_EQ(g.revWeight[s], back[i].weight);
        EXPECT_EQ(g.head[g.revArc[s]], v);
        EXPECT_EQ(g.tailOf(g.revArc[s]), g.revTail[s]);
      }
    }
  }
}

TEST(ArcGraph, PositionsAndSelfLoops) {
  const int from[] = {0, 1, 1};
  const int to[] = {1, 1, 0};
  const double w[] = {1, 2, 3};
  ArcGraph both, one;
  buildArcGraph(both, 2, from, to, w, 3, 0, false);
  buildArcGraph(one, 2, from, to, w, 3, 0, true);
  EXPECT_EQ(both.arcCount(), 6);
  EXPECT_EQ(one.arcCount(), 5);  // the loop 1 -> 1 stays one arc
  for (const ArcGraph* g : {&both, &one}) {
    // Positions run from -3 to 3 and are shifted by 3 into slots 0 to 6; slot 3 stays empty
    // because 0 cannot carry a direction.
    std::vector<int> seen(7, 0);
    for (int a = 0; a < g->arcCount(); ++a) {
      const int p = g->position[a];
      ASSERT_NE(p, 0);
      const int i = (p < 0 ? -p : p) - 1;
      // +i runs from[i] -> to[i], -i the other way.
      EXPECT_EQ(g->tailOf(a), p > 0 ? from[i] : to[i]);
      EXPECT_EQ(g->head[a], p > 0 ? to[i] : from[i]);
      EXPECT_EQ(g->weight[a], w[i]);
      ++seen[p + 3];
    }
    for (int p = -3; p <= 3; ++p) {
      if (p != 0) {
        // Each edge must appear once per direction. The exception is -2, the reverse of the loop,
        // which is absent when a loop is one arc.
        EXPECT_EQ(seen[p + 3], (p == -2 && g == &one) ? 0 : 1) << "position " << p;
      }
    }
  }
}

TEST(ArcGraph, EndsOutsideTheGraphThrow) {
  const int from[] = {0, 2};
  const int to[] = {1, 0};
  const double w[] = {1, 1};
  ArcGraph g;
  // With 2 nodes the valid ends are 0 and 1, so 2 is the first index too large.
  EXPECT_THROW(buildArcGraph(g, 2, from, to, w, 2, 1, false), std::out_of_range);
  const int negative[] = {-1, 0};
  EXPECT_THROW(buildArcGraph(g, 2, negative, to, w, 2, 1, false), std::out_of_range);
}

TEST(ArcGraph, SubgraphKeepsTheOrderAndNamesTheOriginals) {
  std::mt19937 rng(11);
  for (int round = 0; round < 100; ++round) {
    const ArcEnds in = randomArcEnds(rng, 1, 7, 14, 0, 5);
    ArcGraph g, sub;
    in.build(g, 1, true);
    std::vector<char> keep(g.arcCount());
    for (char& k : keep) k = below(rng, 2);
    std::vector<int> original;
    buildArcSubgraph(sub, g, keep, original);
    ASSERT_EQ(sub.arcCount(), static_cast<int>(original.size()));
    int last = -1;
    for (int b = 0; b < sub.arcCount(); ++b) {
      const int a = original[b];
      EXPECT_TRUE(keep[a]);
      // last starts at -1 so that arc 0 passes; a strict rise also rules out duplicates.
      EXPECT_LT(last, a);  // the same order
      last = a;
      EXPECT_EQ(sub.tailOf(b), g.tailOf(a));
      EXPECT_EQ(sub.head[b], g.head[a]);
      EXPECT_EQ(sub.weight[b], g.weight[a]);
      EXPECT_EQ(sub.position[b], g.position[a]);
    }
    // The loop above shows that the arcs of sub are distinct and kept; equal counts then show that
    // none was dropped.
    int kept = 0;
    for (char k : keep) kept += k != 0;
    EXPECT_EQ(kept, sub.arcCount());
  }
}

}  // namespace
