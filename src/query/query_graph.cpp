#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/interrupt.h"
#include "engine/path_tree.h"
#include "query/query.h"
#include "query/query_internal.h"

QueryGraph::QueryGraph(int numNodes, const int* from, const int* to, const double* weights,
                       int arcCount, int directed, std::size_t cacheBytes)
    : directed_(directed != 0), cacheBytes_(cacheBytes) {
  buildArcGraph(g_, numNodes, from, to, weights, arcCount, directed, true);
  negative_ = hasNegativeWeight(g_);
  exactSums_ = sumsExact(g_);
}

void QueryGraph::setCacheBytes(std::size_t bytes) {
  cacheBytes_ = bytes;
  trim();
}

std::shared_ptr<QueryGraph::Entry> QueryGraph::entryFor(int target) {
  std::shared_ptr<Entry> e = cachedEntry(target);
  if (e) return e;
  e = std::make_shared<Entry>();
  e->target = target;
  cache(e);
  return e;
}

std::shared_ptr<QueryGraph::Entry> QueryGraph::cachedEntry(int target) {
  ++useClock_;
  for (const auto& e : cache_)
    if (e->target == target) {
      e->lastUse = useClock_;
      return e;
    }
  return nullptr;
}

void QueryGraph::cache(const std::shared_ptr<Entry>& e) {
  // A query run meanwhile (R code while this one waited) may have cached
  // a tree of the same end node.
  for (const auto& kept : cache_)
    if (kept->target == e->target) return;
  e->lastUse = ++useClock_;
  cache_.push_back(e);
}

// Drops the least recently used trees until the rest fit the budget.
void QueryGraph::trim() {
  std::size_t total = 0;
  for (const auto& e : cache_) total += e->size.load();
  std::sort(cache_.begin(), cache_.end(),
            [](const std::shared_ptr<Entry>& a, const std::shared_ptr<Entry>& b) {
              return a->lastUse > b->lastUse;
            });
  while (!cache_.empty() && total > cacheBytes_) {
    total -= cache_.back()->size.load();
    cache_.pop_back();
  }
}

// A tree arc is never a self-loop nor of infinite weight, so every one has
// its index among the simple arcs.
void mapTree(const PathTree& tree, const std::vector<int>& mainToSimple,
                    std::vector<int>& out) {
  out.resize(tree.treeArc.size());
  for (std::size_t v = 0; v < out.size(); ++v)
    out[v] = tree.treeArc[v] < 0 ? -1 : mainToSimple[tree.treeArc[v]];
}

void QueryGraph::prepareSimple() {
  if (simple_) return;
  const int m = g_.arcCount();
  std::vector<char> keep(m);
  for (int v = 0; v < g_.numNodes; ++v)
    for (int a = g_.first[v]; a < g_.first[v + 1]; ++a)
      keep[a] = g_.head[a] != v && std::isfinite(g_.weight[a]);
  std::unique_ptr<ArcGraph> simple(new ArcGraph());
  buildArcSubgraph(*simple, g_, keep, simpleToMain_);
  mainToSimple_.assign(m, -1);
  for (std::size_t b = 0; b < simpleToMain_.size(); ++b) mainToSimple_[simpleToMain_[b]] = b;
  // Every arc counts, self-loops and infinite ones too.
  acyclic_ = acyclicAmong(g_, std::vector<char>(g_.numNodes, 1));
  simple_ = std::move(simple);
}

// Whether the walks from start to target pass no node twice: the nodes on
// such walks hold no cycle (no self-loop either). Then the walk engine
// answers, in its own order.
bool QueryGraph::walksAreSimple(int start, int target) const {
  return acyclic_ == 1 || !cycleOnTheWay(g_, directed_, start, target);
}

bool cycleOnTheWay(const ArcGraph& g, bool directed, int start, int target) {
  const int n = g.numNodes;
  std::vector<char> on(n, 0);  // 1: reached from start, 3: also reaches target
  std::vector<int> stack{start};
  on[start] = 1;
  unsigned polls = 0;
  while (!stack.empty()) {
    const int u = stack.back();
    stack.pop_back();
    for (int a = g.first[u]; a < g.first[u + 1]; ++a) {
      pollInterrupt(polls);
      if (!on[g.head[a]]) {
        on[g.head[a]] = 1;
        stack.push_back(g.head[a]);
      }
    }
  }
  if (!on[target]) return false;
  // Between two nodes of an undirected graph, every edge is a cycle.
  if (!directed && start != target) return true;
  stack.push_back(target);
  on[target] = 3;
  while (!stack.empty()) {
    const int u = stack.back();
    stack.pop_back();
    for (int s = g.revFirst[u]; s < g.revFirst[u + 1]; ++s) {
      pollInterrupt(polls);
      const int t = g.revTail[s];
      if (on[t] == 1) {
        on[t] = 3;
        stack.push_back(t);
      }
    }
  }
  for (char& c : on) c = c == 3;
  return !acyclicAmong(g, on);
}
