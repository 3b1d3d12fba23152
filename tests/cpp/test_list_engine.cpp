#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <queue>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "list_graph/engine.h"
#include "engine_test_support.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// Every arc of g as (list, from, to, weight, origin), to show g unchanged.
std::vector<std::tuple<int, int, int, double, GraphArc*, GraphArc*>> snapshot(Graph g) {
  std::vector<std::tuple<int, int, int, double, GraphArc*, GraphArc*>> out;
  for (int i = 0; i < g.numNodes; ++i)
    for (Node<GraphArc>* a = g.lists[i].head; a; a = a->nextNode)
      out.emplace_back(i, a->item.from, a->item.to, a->item.weight, a->item.origin, &a->item);
  return out;
}

// The arc indices of a path, -1 for an arc that is not an input arc.
std::vector<int> indicesOf(const TestGraph& tg, const Path& p) {
  std::vector<int> out;
  for (GraphArc* a : p) {
    int found = -1;
    for (size_t j = 0; j < tg.arcCount(); ++j)
      if (tg.arc(j) == a) found = static_cast<int>(j);
    out.push_back(found);
  }
  return out;
}

std::vector<std::vector<int>> indicesOf(const TestGraph& tg, const std::vector<Path>& ps) {
  std::vector<std::vector<int>> out;
  for (const Path& p : ps) out.push_back(indicesOf(tg, p));
  return out;
}

// ---- Shortest-path tree ---------------------------------------------------

struct TreeCase {
  const char* name;
  int n;
  std::vector<ArcRow> arcs;
  int target;
  std::vector<double> dist;
  std::vector<int> treeArc;  // index into arcs, -1 for an empty tree list
};

const TreeCase kTreeCases[] = {
    // Of two equal parallel arcs, the reversed list holds the later one
    // first, and the first relaxed wins.
    {"parallel equal arcs", 2, {{0, 1, 1}, {0, 1, 1}}, 1, {1, 0}, {1, -1}},
    // Nodes 1 and 2 tie at distance 1; the heap delivers 2 first (it was
    // relaxed first and rose to the root), so 3 reaches the target via 2,
    // although its arc to 1 comes first in its list.
    {"equal distances settle in heap order",
     4,
     {{1, 0, 1}, {2, 0, 1}, {3, 1, 1}, {3, 2, 1}},
     0,
     {0, 1, 1, 2},
     {-1, 0, 1, 3}},
    {"target without incoming arcs", 3, {{0, 1, 1}, {1, 2, 1}}, 0, {0, kInf, kInf}, {-1, -1, -1}},
    {"one node", 1, {}, 0, {0}, {-1}},
    {"one node with a self-loop", 1, {{0, 0, 0}}, 0, {0}, {-1}},
    {"zero-weight arc", 3, {{0, 1, 0}, {1, 2, 3}}, 2, {3, 3, 0}, {0, 1, -1}},
    {"self-loops change nothing",
     3,
     {{0, 1, 2}, {1, 1, 0}, {1, 2, 1}, {2, 2, 0}},
     2,
     {3, 1, 0},
     {0, 2, -1}},
    {"node that cannot reach the target",
     3,
     {{1, 0, 1}, {2, 2, 1}, {0, 2, 1}},
     0,
     {0, 1, kInf},
     {-1, 0, -1}},
    {"a longer arc is replaced by a later shorter route",
     3,
     {{0, 2, 5}, {0, 1, 1}, {1, 2, 1}},
     2,
     {2, 1, 0},
     {1, 2, -1}},
};

TEST(ShortestPathTree, TableOfSmallGraphs) {
  for (const TreeCase& c : kTreeCases) {
    SCOPED_TRACE(c.name);
    TestGraph tg(c.n, c.arcs);
    auto before = snapshot(tg.graph());
    std::vector<double> dist(c.n, -1);
    GraphOwner tree(shortestPathTree(tg.graph(), c.target, dist.data()));
    EXPECT_EQ(dist, c.dist);
    ASSERT_EQ(tree.get().numNodes, c.n);
    for (int v = 0; v < c.n; ++v) {
      Node<GraphArc>* head = tree.get().lists[v].head;
      if (c.treeArc[v] < 0) {
        EXPECT_EQ(head, nullptr) << "node " << v;
        continue;
      }
      ASSERT_NE(head, nullptr) << "node " << v;
      EXPECT_EQ(head->nextNode, nullptr);
      GraphArc* input = tg.arc(c.treeArc[v]);
      EXPECT_EQ(head->item.origin, input) << "node " << v;
      EXPECT_EQ(head->item.from, input->from);
      EXPECT_EQ(head->item.to, input->to);
      EXPECT_EQ(head->item.weight, input->weight);
    }
    EXPECT_EQ(snapshot(tg.graph()), before);
  }
}

// Reference distances by repeated relaxation; exact on integer weights.
std::vector<double> bellmanFord(Graph g, int target) {
  std::vector<double> d(g.numNodes, kInf);
  d[target] = 0;
  for (int round = 0; round < g.numNodes; ++round)
    for (int v = 0; v < g.numNodes; ++v)
      for (Node<GraphArc>* a = g.lists[v].head; a; a = a->nextNode)
        d[v] = std::min(d[v], a->item.weight + d[a->item.to]);
  return d;
}

std::vector<ArcRow> randomArcs(std::mt19937& rng, int n, int m) {
  static const double weights[] = {0, 0, 1, 2, 3, 5};
  std::vector<ArcRow> arcs;
  for (int j = 0; j < m; ++j)
    arcs.push_back({static_cast<int>(rng() % n), static_cast<int>(rng() % n), weights[rng() % 6]});
  return arcs;
}

TEST(ShortestPathTree, TreeArcsTightAndNoArcShorterOnRandomGraphs) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 300; ++round) {
    const int n = 1 + static_cast<int>(rng() % 10);
    TestGraph tg(n, randomArcs(rng, n, static_cast<int>(rng() % 25)));
    const int target = static_cast<int>(rng() % n);
    std::vector<double> dist(n);
    GraphOwner tree(shortestPathTree(tg.graph(), target, dist.data()));
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(dist, bellmanFord(tg.graph(), target));
    EXPECT_EQ(tree.get().lists[target].head, nullptr);
    for (int v = 0; v < n; ++v) {
      for (Node<GraphArc>* a = tg.graph().lists[v].head; a; a = a->nextNode)
        EXPECT_LE(dist[v], a->item.weight + dist[a->item.to]);
      Node<GraphArc>* t = tree.get().lists[v].head;
      if (v == target) continue;
      ASSERT_EQ(t != nullptr, dist[v] <= std::numeric_limits<double>::max()) << "node " << v;
      if (!t) continue;
      EXPECT_EQ(t->nextNode, nullptr);
      bool inList = false;
      for (Node<GraphArc>* a = tg.graph().lists[v].head; a; a = a->nextNode)
        inList = inList || &a->item == t->item.origin;
      EXPECT_TRUE(inList) << "tree arc of " << v << " is not one of its input arcs";
      EXPECT_EQ(dist[v], t->item.weight + dist[t->item.to]) << "tree arc of " << v;
      // Following the tree leads to the target without a cycle.
      int u = v, steps = 0;
      while (u != target && steps <= n) {
        ASSERT_NE(tree.get().lists[u].head, nullptr);
        u = tree.get().lists[u].head->item.to;
        ++steps;
      }
      EXPECT_EQ(u, target);
    }
  }
}

// ---- Sidetrack graph -----------------------------------------------------

TEST(SidetrackGraph, CostsIdentityAndOrder) {
  // 0 reaches the target 2 through 1 by B (tree arc: last of the two equal
  // parallel arcs); 3 cannot reach 2.
  TestGraph tg(4, {
                      {0, 1, 1},  // A: parallel to the tree arc
                      {0, 1, 1},  // B: tree arc of 0
                      {0, 2, 5},  // C
                      {1, 2, 1},  // D: tree arc of 1
                      {1, 3, 1},  // E: into a node that cannot reach 2
                      {2, 0, 4},  // F: leaves the target
                      {3, 3, 1},  // G: at a node that cannot reach 2
                  });
  std::vector<double> dist(4);
  GraphOwner tree(shortestPathTree(tg.graph(), 2, dist.data()));
  ASSERT_EQ(dist, (std::vector<double>{2, 1, 0, kInf}));
  ASSERT_EQ(tree.get().lists[0].head->item.origin, tg.arc(1));

  Graph cut = tree.get();
  cut.numNodes = 0;  // the tree's node count is not used
  GraphOwner side(sidetrackGraph(tg.graph(), cut, dist.data()));
  ASSERT_EQ(side.get().numNodes, 4);

  struct Expected {
    int arc;
    double cost;
  };
  const std::vector<std::vector<Expected>> expected = {
      {{2, 3}, {0, 0}},  // reverse of the input order, the tree arc left out
      {},
      {{5, 6}},
      {},
  };
  for (int v = 0; v < 4; ++v) {
    std::vector<GraphArc> got = listItems(side.get().lists[v]);
    ASSERT_EQ(got.size(), expected[v].size()) << "node " << v;
    for (size_t j = 0; j < got.size(); ++j) {
      GraphArc* input = tg.arc(expected[v][j].arc);
      EXPECT_EQ(got[j].origin, input) << "node " << v << " entry " << j;
      EXPECT_EQ(got[j].from, input->from);
      EXPECT_EQ(got[j].to, input->to);
      EXPECT_EQ(got[j].weight, expected[v][j].cost);
    }
  }
}

// ---- Heap-node pool and persistent tree heaps ----------------------------

class EngineStateTest : public ::testing::Test {
 protected:
  void SetUp() override { resetEngineState(); }
  void TearDown() override { resetEngineState(); }
};

typedef EngineStateTest HeapPool;

TEST_F(HeapPool, HandsOutSlotsFromLastToFirstThenOpensABlock) {
  std::vector<GraphHeap*> taken;
  for (int i = 0; i < 64; ++i) taken.push_back(takeHeapSlot());
  ASSERT_NE(GraphHeap::usedBlocks.head, nullptr);
  EXPECT_EQ(GraphHeap::usedBlocks.head->nextNode, nullptr);
  GraphHeap* first = GraphHeap::usedBlocks.head->item;
  for (int i = 0; i < 64; ++i) EXPECT_EQ(taken[i], first + (63 - i)) << "take " << i;
  EXPECT_EQ(GraphHeap::freeList, nullptr);

  GraphHeap* next = takeHeapSlot();
  ASSERT_NE(GraphHeap::usedBlocks.head->nextNode, nullptr);
  EXPECT_EQ(GraphHeap::usedBlocks.head->nextNode->item, first);  // newest first
  GraphHeap* second = GraphHeap::usedBlocks.head->item;
  EXPECT_NE(second, first);
  EXPECT_EQ(next, second + 63);
  EXPECT_EQ(GraphHeap::freeList, second + 62);

  releaseHeapPool();
  EXPECT_EQ(GraphHeap::usedBlocks.head, nullptr);
  EXPECT_EQ(GraphHeap::freeList, nullptr);
}

struct HeapFields {
  GraphHeap* left;
  GraphHeap* right;
  int descendants;
  GraphArc* arc;
  pGraphArc* outHeap;
  int outHeapSize;
  bool operator==(const HeapFields& o) const {
    return left == o.left && right == o.right && descendants == o.descendants && arc == o.arc &&
           outHeap == o.outHeap && outHeapSize == o.outHeapSize;
  }
};

HeapFields fieldsOf(const GraphHeap* h) {
  return {h->left, h->right, h->descendants, h->arc, h->outHeap, h->outHeapSize};
}

// Every node reachable from root with its fields, to show a version intact.
std::map<const GraphHeap*, HeapFields> versionOf(const GraphHeap* root) {
  std::map<const GraphHeap*, HeapFields> out;
  std::vector<const GraphHeap*> todo;
  if (root) todo.push_back(root);
  while (!todo.empty()) {
    const GraphHeap* h = todo.back();
    todo.pop_back();
    out[h] = fieldsOf(h);
    if (h->left) todo.push_back(h->left);
    if (h->right) todo.push_back(h->right);
  }
  return out;
}

class TreeHeapAdd : public EngineStateTest {
 protected:
  std::deque<GraphArc> arcs;
  std::deque<GraphHeap> nodes;

  GraphHeap* node(double weight, GraphHeap* left = nullptr, GraphHeap* right = nullptr,
                  int descendants = 0) {
    arcs.emplace_back(0, 1, weight);
    nodes.push_back(GraphHeap{left, right, descendants, &arcs.back(), nullptr, 0});
    return &nodes.back();
  }
  // Inserts and checks that the old version is untouched, field for field.
  GraphHeap* add(GraphHeap* heap, GraphHeap* n) {
    auto before = versionOf(heap);
    GraphHeap* root = newTreeHeapAdd(heap, n);
    auto after = versionOf(heap);
    EXPECT_TRUE(before == after) << "the old version changed";
    return root;
  }
};

TEST_F(TreeHeapAdd, IntoAnEmptyHeapTheNodeIsTheRoot) {
  GraphHeap* n = node(3, node(9), node(9), 7);  // stale links are overwritten
  GraphHeap* root = add(nullptr, n);
  EXPECT_EQ(root, n);
  EXPECT_TRUE(fieldsOf(root) == (HeapFields{nullptr, nullptr, 0, n->arc, nullptr, 0}));
}

TEST_F(TreeHeapAdd, EqualDescendantsGoRight) {
  GraphHeap* l = node(2);
  GraphHeap* r = node(3);
  GraphHeap* old = node(1, l, r, 2);
  GraphHeap* n = node(5);
  GraphHeap* root = add(old, n);
  ASSERT_NE(root, old);
  EXPECT_EQ(root->arc, old->arc);
  EXPECT_EQ(root->descendants, 3);
  EXPECT_EQ(root->left, l);  // shared
  GraphHeap* copy = root->right;
  ASSERT_NE(copy, r);
  EXPECT_TRUE(fieldsOf(copy) == (HeapFields{n, nullptr, 1, r->arc, nullptr, 0}));
  EXPECT_TRUE(fieldsOf(n) == (HeapFields{nullptr, nullptr, 0, n->arc, nullptr, 0}));
}

TEST_F(TreeHeapAdd, OnlyALeftChildGoesRight) {
  GraphHeap* l = node(2);
  GraphHeap* old = node(1, l, nullptr, 1);
  GraphHeap* n = node(5);
  GraphHeap* root = add(old, n);
  EXPECT_TRUE(fieldsOf(root) == (HeapFields{l, n, 2, old->arc, nullptr, 0}));
}

TEST_F(TreeHeapAdd, NoLeftChildGoesLeft) {
  GraphHeap* r = node(2);
  GraphHeap* old = node(1, nullptr, r, 1);
  GraphHeap* n = node(5);
  GraphHeap* root = add(old, n);
  EXPECT_TRUE(fieldsOf(root) == (HeapFields{n, r, 2, old->arc, nullptr, 0}));
}

TEST_F(TreeHeapAdd, TheSideWithFewerDescendantsIsChosen) {
  GraphHeap* l = node(2);
  GraphHeap* r = node(3, node(4), nullptr, 1);
  GraphHeap* root = add(node(1, l, r, 3), node(5));
  EXPECT_EQ(root->right, r);
  ASSERT_NE(root->left, l);
  EXPECT_EQ(root->left->arc, l->arc);
  EXPECT_EQ(root->left->descendants, 1);

  GraphHeap* l2 = node(2, node(4), nullptr, 1);
  GraphHeap* r2 = node(3);
  GraphHeap* root2 = add(node(1, l2, r2, 3), node(5));
  EXPECT_EQ(root2->left, l2);
  ASSERT_NE(root2->right, r2);
  EXPECT_EQ(root2->right->arc, r2->arc);
}

TEST_F(TreeHeapAdd, EqualWeightKeepsTheOldRootOnTop) {
  GraphHeap* old = node(2);
  GraphHeap* same = node(2);
  GraphHeap* root = add(old, same);
  ASSERT_NE(root, same);
  EXPECT_TRUE(fieldsOf(root) == (HeapFields{same, nullptr, 1, old->arc, nullptr, 0}));

  // A strictly cheaper node takes the root's place; the old root goes down.
  GraphHeap* cheaper = node(1);
  GraphHeap* root2 = add(old, cheaper);
  EXPECT_EQ(root2, cheaper);
  EXPECT_EQ(cheaper->descendants, 1);
  EXPECT_EQ(cheaper->right, nullptr);
  ASSERT_NE(cheaper->left, nullptr);
  EXPECT_NE(cheaper->left, old);
  EXPECT_TRUE(fieldsOf(cheaper->left) == (HeapFields{nullptr, nullptr, 0, old->arc, nullptr, 0}));
}

TEST_F(TreeHeapAdd, DisplacedRootContinuesDown) {
  GraphHeap* l = node(3);
  GraphHeap* r = node(4);
  GraphHeap* old = node(2, l, r, 2);
  GraphHeap* n = node(1);
  GraphHeap* root = add(old, n);
  // Equal descendants: right. n takes the root's place; the copy of the old
  // root continues into r, where it displaces r's copy in turn.
  ASSERT_EQ(root, n);
  EXPECT_EQ(n->left, l);
  EXPECT_EQ(n->descendants, 3);
  GraphHeap* q = n->right;
  ASSERT_NE(q, nullptr);
  ASSERT_NE(q, old);
  EXPECT_EQ(q->arc, old->arc);
  EXPECT_EQ(q->descendants, 1);
  EXPECT_EQ(q->right, nullptr);
  ASSERT_NE(q->left, nullptr);
  EXPECT_NE(q->left, r);
  EXPECT_TRUE(fieldsOf(q->left) == (HeapFields{nullptr, nullptr, 0, r->arc, nullptr, 0}));
}

int subtreeSize(const GraphHeap* h) {
  return h ? 1 + subtreeSize(h->left) + subtreeSize(h->right) : 0;
}

TEST_F(TreeHeapAdd, PersistentVersionsStayValidOnRandomInsertions) {
  std::mt19937 rng(4242);
  std::vector<GraphHeap*> versions{nullptr};
  std::vector<std::map<const GraphHeap*, HeapFields>> shapes{{}};
  std::vector<std::multiset<GraphArc*>> contents{{}};
  for (int i = 0; i < 300; ++i) {
    arcs.emplace_back(0, 1, static_cast<double>(rng() % 10));
    GraphHeap* slot = takeHeapSlot();
    slot->arc = &arcs.back();
    slot->outHeap = nullptr;
    slot->outHeapSize = 0;
    // Like the per-node heaps: each version grows from an earlier one.
    size_t base = versions.size() - 1 - rng() % std::min<size_t>(versions.size(), 3);
    versions.push_back(newTreeHeapAdd(versions[base], slot));
    shapes.push_back(versionOf(versions.back()));
    contents.push_back(contents[base]);
    contents.back().insert(slot->arc);
  }
  for (size_t v = 0; v < versions.size(); ++v) {
    SCOPED_TRACE("version " + std::to_string(v));
    EXPECT_TRUE(versionOf(versions[v]) == shapes[v]);
    std::multiset<GraphArc*> seen;
    for (const auto& entry : shapes[v]) {
      const GraphHeap* h = entry.first;
      seen.insert(h->arc);
      EXPECT_EQ(h->descendants, subtreeSize(h) - 1);
      EXPECT_LE(std::abs(subtreeSize(h->left) - subtreeSize(h->right)), 1);
      for (const GraphHeap* c : {h->left, h->right})
        if (c) {
          EXPECT_LE(h->arc->weight, c->arc->weight);
        }
    }
    EXPECT_EQ(seen, contents[v]);
  }
}

// ---- Building the per-node heaps -----------------------------------------

class SidetracksHeap : public EngineStateTest {
 protected:
  Graph side;
  std::vector<GraphHeap*> roots;

  void build(int n, const std::vector<ArcRow>& arcs) {
    allocateGraph(side, n);
    std::vector<ListIter<GraphArc>> ends;
    for (int i = 0; i < n; ++i) ends.emplace_back(side.lists[i]);
    for (const ArcRow& a : arcs) ends[a.from].insert(GraphArc(a.from, a.to, a.weight));
    sidetracks = side;
    roots.assign(n, reinterpret_cast<GraphHeap*>(&roots));  // not null: must be written
    pathGraph = roots.data();
  }
  GraphArc* sidetrack(int node, int j) {
    Node<GraphArc>* a = side.lists[node].head;
    while (j-- > 0) a = a->nextNode;
    return &a->item;
  }
  void TearDown() override {
    resetEngineState();
    releaseGraph(side);
  }
};

TEST_F(SidetracksHeap, SharesRootsAndBuildsOutHeaps) {
  // Tree path 0 -> 1 -> 2 -> 3 (target); weights here are sidetrack costs.
  build(4, {{0, 3, 2}, {0, 3, 1}, {0, 2, 1}, {0, 1, 3}, {2, 0, 4}});

  buildSidetracksHeap(3, -1);
  EXPECT_EQ(roots[3], nullptr);  // the target without sidetracks

  buildSidetracksHeap(2, 3);
  GraphHeap* h2 = roots[2];
  ASSERT_NE(h2, nullptr);
  EXPECT_TRUE(fieldsOf(h2) == (HeapFields{nullptr, nullptr, 0, sidetrack(2, 0), nullptr, 0}));
  EXPECT_TRUE(bad_created.empty());

  buildSidetracksHeap(1, 2);
  EXPECT_EQ(roots[1], h2);  // no sidetracks: the very same root

  const HeapFields h2Before = fieldsOf(h2);
  buildSidetracksHeap(0, 1);
  GraphHeap* h0 = roots[0];
  ASSERT_NE(h0, nullptr);
  EXPECT_TRUE(fieldsOf(h2) == h2Before);
  // Costs 2, 1, 1, 3: the first of the two cheapest becomes the arc.
  EXPECT_EQ(h0->arc, sidetrack(0, 1));
  ASSERT_EQ(h0->outHeapSize, 3);
  ASSERT_EQ(bad_created.size(), 1u);
  EXPECT_EQ(bad_created[0], h0->outHeap);
  // The others in list order (2, 1, 3), arranged as a heap.
  EXPECT_EQ(h0->outHeap[0].arc, sidetrack(0, 2));
  EXPECT_EQ(h0->outHeap[1].arc, sidetrack(0, 0));
  EXPECT_EQ(h0->outHeap[2].arc, sidetrack(0, 3));
  // Cost 1 beats 4: node 0's heap node is the root, a copy of h2 below it.
  EXPECT_EQ(h0->descendants, 1);
  EXPECT_EQ(h0->right, nullptr);
  ASSERT_NE(h0->left, nullptr);
  EXPECT_NE(h0->left, h2);
  EXPECT_TRUE(fieldsOf(h0->left) == (HeapFields{nullptr, nullptr, 0, h2->arc, nullptr, 0}));
}

// ---- Best paths ----------------------------------------------------------

// Runs a query and checks that the engine is back at rest afterwards.
std::vector<Path> run(const TestGraph& tg, int start, int target, int k) {
  std::vector<Path> paths = takePaths(bestPaths(tg.graph(), start, target, k));
  EXPECT_TRUE(engineAtRest());
  return paths;
}

// Every path is a walk of input arcs from start to target, the paths are
// distinct and come in order of nondecreasing weight.
::testing::AssertionResult wellFormed(const TestGraph& tg, const std::vector<Path>& paths,
                                      int start, int target) {
  std::set<GraphArc*> inputs;
  for (size_t j = 0; j < tg.arcCount(); ++j) inputs.insert(tg.arc(j));
  std::set<Path> distinct;
  for (size_t i = 0; i < paths.size(); ++i) {
    const Path& p = paths[i];
    int at = start;
    for (GraphArc* a : p) {
      if (!inputs.count(a)) return ::testing::AssertionFailure() << "path " << i << ": foreign arc";
      if (a->from != at)
        return ::testing::AssertionFailure() << "path " << i << ": arc leaves " << a->from
                                             << " instead of " << at;
      at = a->to;
    }
    if (at != target) return ::testing::AssertionFailure() << "path " << i << " ends at " << at;
    if (i > 0 && pathWeight(paths[i - 1]) > pathWeight(p))
      return ::testing::AssertionFailure() << "path " << i << " is cheaper than its predecessor";
    if (!distinct.insert(p).second)
      return ::testing::AssertionFailure() << "path " << i << " repeats an earlier path";
  }
  return ::testing::AssertionSuccess();
}

struct PathCase {
  const char* name;
  int n;
  std::vector<ArcRow> arcs;
  int start;
  int target;
  int k;
  std::vector<std::vector<int>> paths;  // arc indices, in result order
};

const PathCase kPathCases[] = {
    // Three routes of cost 2: the direct arc is the tree path (relaxed
    // first), then the sidetrack first in the sidetrack list (0->2), then
    // its out-heap entry (0->1).
    {"diamond of equal routes",
     4,
     {{0, 1, 1}, {0, 2, 1}, {0, 3, 2}, {1, 3, 1}, {2, 3, 1}},
     0,
     3,
     10,
     {{2}, {1, 4}, {0, 3}}},
    {"diamond cut at k", 4, {{0, 1, 1}, {0, 2, 1}, {0, 3, 2}, {1, 3, 1}, {2, 3, 1}}, 0, 3, 2,
     {{2}, {1, 4}}},
    // Node 1's sidetrack (cost 1) is the heap root of node 0, node 0's own
    // equal-cost sidetrack sits below it, its out-heap entry last.
    {"chain with sidetracks",
     4,
     {{0, 1, 1}, {0, 2, 3}, {0, 3, 5}, {1, 2, 1}, {1, 3, 3}, {2, 3, 1}},
     0,
     3,
     10,
     {{0, 3, 5}, {0, 4}, {1, 5}, {2}}},
    // One sidetrack of cost 1 at each of 0..3: the tree heap has the
    // target-nearest one at the root, then left child, right child and the
    // right child's left child.
    {"tree heap with both children",
     5,
     {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {0, 4, 5}, {1, 4, 4}, {2, 4, 3}, {3, 4, 2}},
     0,
     4,
     10,
     {{0, 1, 2, 3}, {0, 1, 2, 7}, {0, 1, 6}, {0, 5}, {4}}},
    // Four equal sidetracks at one node: arc, then out-heap slots 0, 1, 2.
    {"out-heap of equal sidetracks",
     2,
     {{0, 1, 1}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}},
     0,
     1,
     10,
     {{0}, {4}, {3}, {2}, {1}}},
    {"walks repeat a cycle",
     3,
     {{0, 1, 1}, {1, 0, 1}, {1, 2, 1}},
     0,
     2,
     4,
     {{0, 2}, {0, 1, 0, 2}, {0, 1, 0, 1, 0, 2}, {0, 1, 0, 1, 0, 1, 0, 2}}},
    // Start is the target: the empty path, then cycles through it. The two
    // of cost 8 come in frontier insertion order.
    {"start is the target",
     2,
     {{0, 1, 1}, {0, 0, 5}, {1, 0, 2}},
     0,
     0,
     6,
     {{}, {0, 2}, {1}, {0, 2, 0, 2}, {1, 0, 2}, {0, 2, 1}}},
    {"start is the target without sidetracks", 2, {{0, 1, 1}}, 0, 0, 5, {{}}},
    {"two parallel equal arcs", 3, {{0, 1, 1}, {0, 1, 1}, {1, 2, 1}}, 0, 2, 5,
     {{1, 2}, {0, 2}}},
    {"unreachable start", 2, {{0, 1, 1}}, 1, 0, 1, {}},
    {"unreachable start, k 5", 3, {{0, 1, 1}, {1, 2, 1}, {2, 1, 1}}, 1, 0, 5, {}},
    {"k 1", 4, {{0, 1, 1}, {0, 2, 3}, {0, 3, 5}, {1, 2, 1}, {1, 3, 3}, {2, 3, 1}}, 0, 3, 1,
     {{0, 3, 5}}},
    {"k 0", 4, {{0, 1, 1}, {0, 2, 3}, {0, 3, 5}, {1, 2, 1}, {1, 3, 3}, {2, 3, 1}}, 0, 3, 0,
     {{0, 3, 5}}},
    {"k -5", 4, {{0, 1, 1}, {0, 2, 3}, {0, 3, 5}, {1, 2, 1}, {1, 3, 3}, {2, 3, 1}}, 0, 3, -5,
     {{0, 3, 5}}},
    {"a chain has one path", 4, {{0, 1, 1}, {1, 2, 2}, {2, 3, 3}}, 0, 3, 5, {{0, 1, 2}}},
};

TEST(BestPaths, HandDerivedOrderOnSmallGraphs) {
  for (const PathCase& c : kPathCases) {
    SCOPED_TRACE(c.name);
    TestGraph tg(c.n, c.arcs);
    auto before = snapshot(tg.graph());
    std::vector<Path> paths = run(tg, c.start, c.target, c.k);
    EXPECT_EQ(indicesOf(tg, paths), c.paths);
    EXPECT_TRUE(wellFormed(tg, paths, c.start, c.target));
    EXPECT_EQ(snapshot(tg.graph()), before);
  }
}

// The k cheapest walks by brute force: best-first over partial walks, each
// node expanded at most k times. With non-negative weights every walk
// cheaper than the k-th result is among those found.
struct Walk {
  double cost;
  int node;
  Path arcs;
  bool operator>(const Walk& o) const { return cost > o.cost; }
};

std::vector<Walk> bruteForceWalks(Graph g, int start, int target, int k) {
  std::vector<Walk> found;
  std::vector<int> expanded(g.numNodes, 0);
  std::priority_queue<Walk, std::vector<Walk>, std::greater<Walk>> open;
  open.push(Walk{0, start, {}});
  while (!open.empty() && static_cast<int>(found.size()) < k) {
    Walk w = open.top();
    open.pop();
    if (expanded[w.node] >= k) continue;
    ++expanded[w.node];
    if (w.node == target) found.push_back(w);
    for (Node<GraphArc>* a = g.lists[w.node].head; a; a = a->nextNode) {
      Walk next{w.cost + a->item.weight, a->item.to, w.arcs};
      next.arcs.push_back(&a->item);
      open.push(next);
    }
  }
  return found;
}

TEST(BestPaths, AgreesWithBruteForceOnRandomGraphs) {
  std::mt19937 rng(777);
  for (int round = 0; round < 400; ++round) {
    const int n = 1 + static_cast<int>(rng() % 6);
    TestGraph tg(n, randomArcs(rng, n, static_cast<int>(rng() % 14)));
    const int start = static_cast<int>(rng() % n);
    const int target = static_cast<int>(rng() % n);
    const int k = 1 + static_cast<int>(rng() % 15);
    Graph shown = tg.graph();
    SCOPED_TRACE("round " + std::to_string(round) + ": " + std::to_string(start) + " to " +
                 std::to_string(target) + ", k " + std::to_string(k) + "\n" + graph2str(shown));
    std::vector<Path> paths = run(tg, start, target, k);
    ASSERT_TRUE(wellFormed(tg, paths, start, target));

    std::vector<Walk> expected = bruteForceWalks(tg.graph(), start, target, k);
    std::vector<double> got, want;
    for (const Path& p : paths) got.push_back(pathWeight(p));
    for (const Walk& w : expected) want.push_back(w.cost);
    ASSERT_EQ(got, want);

    // Ties may be broken differently, but walks cheaper than the last one
    // returned are the same set (all of them when fewer than k exist).
    std::set<Path> gotBelow, wantBelow;
    const bool all = static_cast<int>(paths.size()) < k;
    for (const Path& p : paths)
      if (all || pathWeight(p) < got.back()) gotBelow.insert(p);
    for (const Walk& w : expected)
      if (all || w.cost < want.back()) wantBelow.insert(w.arcs);
    EXPECT_TRUE(gotBelow == wantBelow);
  }
}

TEST(BestPaths, MillionNodeChainWithOneParallelArc) {
  const int n = 1000000;
  std::vector<ArcRow> arcs;
  arcs.reserve(n);
  for (int i = 0; i + 1 < n; ++i) arcs.push_back({i, i + 1, 1});
  arcs.push_back({n / 2, n / 2 + 1, 2});
  TestGraph tg(n, arcs);
  std::vector<Path> paths = run(tg, 0, n - 1, 2);
  ASSERT_EQ(paths.size(), 2u);
  ASSERT_EQ(paths[0].size(), static_cast<size_t>(n - 1));
  ASSERT_EQ(paths[1].size(), static_cast<size_t>(n - 1));
  EXPECT_EQ(pathWeight(paths[0]), n - 1);
  EXPECT_EQ(pathWeight(paths[1]), n);
  EXPECT_EQ(paths[0][n / 2], tg.arc(n / 2));
  EXPECT_EQ(paths[1][n / 2], tg.arc(n - 1));
  EXPECT_EQ(paths[1][n / 2 - 1], tg.arc(n / 2 - 1));
  EXPECT_EQ(paths[1][n / 2 + 1], tg.arc(n / 2 + 1));
}

}  // namespace
