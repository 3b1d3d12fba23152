// Small helpers shared by the engine tests: graphs with a chosen list order,
// path extraction, and the between-queries state check.
#ifndef KPATHS_TESTS_ENGINE_TEST_SUPPORT_H
#define KPATHS_TESTS_ENGINE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "list_graph/engine.h"
#include "list_graph/graph.h"

struct ArcRow {
  int from;
  int to;
  double weight;
};

// A graph whose list i holds the arcs with tail i in the order given here,
// so that tie-breaks can be read straight off the test. arc(j) is the input
// arc made from row j.
class TestGraph {
 public:
  TestGraph(int n, const std::vector<ArcRow>& arcs) : made_(arcs.size(), nullptr) {
    allocateGraph(g_, n);
    std::vector<ListIter<GraphArc>> ends;
    ends.reserve(n);
    for (int i = 0; i < n; ++i) ends.emplace_back(g_.lists[i]);
    for (size_t j = 0; j < arcs.size(); ++j) {
      const ArcRow& a = arcs[j];
      made_[j] = &ends[a.from].insert(GraphArc(a.from, a.to, a.weight))->item;
    }
  }
  TestGraph(const TestGraph&) = delete;
  TestGraph& operator=(const TestGraph&) = delete;
  ~TestGraph() { releaseGraph(g_); }

  Graph graph() const { return g_; }
  GraphArc* arc(size_t j) const { return made_[j]; }
  size_t arcCount() const { return made_.size(); }

 private:
  Graph g_;
  std::vector<GraphArc*> made_;
};

template <class T>
std::vector<T> listItems(const List<T>& list) {
  std::vector<T> out;
  for (Node<T>* n = list.head; n; n = n->nextNode) out.push_back(n->item);
  return out;
}

typedef std::vector<GraphArc*> Path;

// Takes ownership of a bestPaths result and returns its paths.
inline std::vector<Path> takePaths(List<List<GraphArc*>>* result) {
  std::unique_ptr<List<List<GraphArc*>>> owner(result);
  std::vector<Path> out;
  for (Node<List<GraphArc*>>* p = owner->head; p; p = p->nextNode)
    out.push_back(listItems(p->item));
  return out;
}

// The arc at an index of the lists of g taken in order, list 0 first: how
// the engine's errors name an arc of a Graph.
inline const GraphArc* arcAt(Graph g, int index) {
  for (int v = 0; v < g.numNodes; ++v)
    for (Node<GraphArc>* a = g.lists[v].head; a; a = a->nextNode)
      if (index-- == 0) return &a->item;
  return nullptr;
}

inline double pathWeight(const Path& p) {
  double sum = 0;
  for (GraphArc* a : p) sum += a->weight;
  return sum;
}

// Between queries the pool and the out-heap registry are empty.
inline ::testing::AssertionResult engineAtRest() {
  if (GraphHeap::usedBlocks.head) return ::testing::AssertionFailure() << "pool blocks remain";
  if (GraphHeap::freeList) return ::testing::AssertionFailure() << "pool free list not null";
  if (!bad_created.empty())
    return ::testing::AssertionFailure() << bad_created.size() << " out-heaps remain";
  return ::testing::AssertionSuccess();
}

// ---- Random graphs --------------------------------------------------------

inline int below(std::mt19937& rng, int n) { return static_cast<int>(rng() % n); }

// Arc weights base + p[from] - p[to] for node potentials p: every cycle
// weighs the sum of its bases, so bases of at least 0 give no negative
// cycle and bases of at least 1 no cycle of weight 0, while single arcs
// are often negative. An acyclic graph only has arcs forward in a random
// order of the nodes.
inline std::vector<ArcRow> potentialArcs(std::mt19937& rng, int n, int m, int minBase,
                                          int spread, bool acyclic) {
  std::vector<int> p(n), rank(n);
  for (int v = 0; v < n; ++v) {
    p[v] = spread > 0 ? below(rng, 2 * spread + 1) - spread : 0;
    rank[v] = v;
  }
  std::shuffle(rank.begin(), rank.end(), rng);
  std::vector<ArcRow> arcs;
  for (int j = 0; j < m; ++j) {
    int u = below(rng, n), v = below(rng, n);
    if (acyclic) {
      if (u == v) continue;
      if (rank[u] > rank[v]) std::swap(u, v);
    }
    const int base = minBase + below(rng, 4 - minBase);
    arcs.push_back({u, v, static_cast<double>(base + p[u] - p[v])});
  }
  return arcs;
}

// Arcs by their ends, as the graphs in arrays take them.
struct ArcEnds {
  int n = 0;
  std::vector<int> from, to;
  std::vector<double> weights;

  int count() const { return static_cast<int>(from.size()); }
  void build(ArcGraph& g, int directed, bool oneArcPerSelfLoop) const {
    buildArcGraph(g, n, from.data(), to.data(), weights.data(), count(), directed,
                  oneArcPerSelfLoop);
  }
};

// minNodes + [0, spreadNodes) nodes, [0, maxArcs) arcs between random ends,
// weights minWeight + [0, spreadWeight).
inline ArcEnds randomArcEnds(std::mt19937& rng, int minNodes, int spreadNodes, int maxArcs,
                             int minWeight, int spreadWeight) {
  ArcEnds g;
  g.n = minNodes + below(rng, spreadNodes);
  const int m = below(rng, maxArcs);
  for (int i = 0; i < m; ++i) {
    g.from.push_back(below(rng, g.n));
    g.to.push_back(below(rng, g.n));
    g.weights.push_back(minWeight + below(rng, spreadWeight));
  }
  return g;
}

#endif
