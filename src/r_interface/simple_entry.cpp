// The native entry of k_best_paths(simple = TRUE): the k cheapest simple
// paths on arcs given by node positions, with the arguments and the result
// of kpaths_arc_query. When the part of the graph between the start and the
// target is acyclic, its walks are its simple paths and the walk query
// answers, in its own order.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/simple_paths.h"
#include "graph/interrupt.h"
#include "r_interface/arc_args.h"
#include "r_interface/boundary.h"
#include "r_interface/protect.h"
#include "r_interface/query.h"
#include "r_interface/r_interface.h"

namespace {

// The arcs grouped by tail, in input order; an undirected edge i gives the
// arcs +i and -i (signed 1-based positions). Self-loops are left out (no
// simple path has one), and so are arcs of infinite weight.
struct SimpleArcs {
  std::vector<int> first, head, position;
  std::vector<double> weight;

  SimpleArcs(int numNodes, const int* from, const int* to, const double* weights, int arcCount,
             bool directed)
      : first(numNodes + 1, 0) {
    unsigned polls = 0;
    auto each = [&](auto take) {
      for (int i = 0; i < arcCount; ++i) {
        pollInterrupt(polls);
        if (from[i] == to[i] || !std::isfinite(weights[i])) continue;
        take(from[i], to[i], weights[i], i + 1);
        if (!directed) take(to[i], from[i], weights[i], -(i + 1));
      }
    };
    each([&](int u, int, double, int) { ++first[u + 1]; });
    for (int v = 0; v < numNodes; ++v) first[v + 1] += first[v];
    head.resize(first[numNodes]);
    position.resize(first[numNodes]);
    weight.resize(first[numNodes]);
    std::vector<int> fill(first.begin(), first.end() - 1);
    each([&](int u, int v, double w, int p) {
      const int slot = fill[u]++;
      head[slot] = v;
      weight[slot] = w;
      position[slot] = p;
    });
  }

  ArcArrays arrays() const {
    return ArcArrays{static_cast<int>(first.size()) - 1, first.data(), head.data(), weight.data()};
  }
};

// Whether the nodes on walks from start to target hold no cycle: Kahn's
// method over the arcs between them; a self-loop at one of them (loopAt) is
// a cycle too.
bool partIsAcyclic(const SimpleArcs& g, int start, int target, const std::vector<char>& loopAt) {
  const int n = static_cast<int>(g.first.size()) - 1;
  unsigned polls = 0;
  std::vector<int> rfirst(n + 1, 0), rtail(g.head.size());
  for (int h : g.head) ++rfirst[h + 1];
  for (int v = 0; v < n; ++v) rfirst[v + 1] += rfirst[v];
  {
    std::vector<int> fill(rfirst.begin(), rfirst.end() - 1);
    for (int u = 0; u < n; ++u)
      for (int e = g.first[u]; e < g.first[u + 1]; ++e) rtail[fill[g.head[e]]++] = u;
  }
  // reach[v]: 1 from start, 2 to target, 3 both.
  std::vector<char> reach(n, 0);
  auto mark = [&](int origin, char bit, const std::vector<int>& first,
                  const std::vector<int>& next) {
    std::vector<int> stack{origin};
    reach[origin] |= bit;
    while (!stack.empty()) {
      pollInterrupt(polls);
      const int u = stack.back();
      stack.pop_back();
      for (int e = first[u]; e < first[u + 1]; ++e)
        if (!(reach[next[e]] & bit)) {
          reach[next[e]] |= bit;
          stack.push_back(next[e]);
        }
    }
  };
  mark(start, 1, g.first, g.head);
  mark(target, 2, rfirst, rtail);
  std::vector<int> indegree(n, 0), ready;
  int partSize = 0;
  for (int u = 0; u < n; ++u) {
    if (reach[u] != 3) continue;
    if (loopAt[u]) return false;
    ++partSize;
    for (int e = g.first[u]; e < g.first[u + 1]; ++e)
      if (reach[g.head[e]] == 3) ++indegree[g.head[e]];
  }
  for (int u = 0; u < n; ++u)
    if (reach[u] == 3 && indegree[u] == 0) ready.push_back(u);
  int removed = 0;
  while (!ready.empty()) {
    pollInterrupt(polls);
    const int u = ready.back();
    ready.pop_back();
    ++removed;
    for (int e = g.first[u]; e < g.first[u + 1]; ++e)
      if (reach[g.head[e]] == 3 && --indegree[g.head[e]] == 0) ready.push_back(g.head[e]);
  }
  return removed == partSize;
}

// Distances to target and tree arcs for weights of no sign below zero:
// Dijkstra over the reversed arcs, O((n + m) log n), on the arrays alone.
void arrayTree(const SimpleArcs& g, int target, std::vector<double>& dist,
               std::vector<int>& treeArc) {
  const int n = static_cast<int>(g.first.size()) - 1;
  unsigned polls = 0;
  std::vector<int> rfirst(n + 1, 0), rarc(g.head.size()), tail(g.head.size());
  for (int h : g.head) ++rfirst[h + 1];
  for (int v = 0; v < n; ++v) rfirst[v + 1] += rfirst[v];
  {
    std::vector<int> fill(rfirst.begin(), rfirst.end() - 1);
    for (int u = 0; u < n; ++u)
      for (int e = g.first[u]; e < g.first[u + 1]; ++e) {
        tail[e] = u;
        rarc[fill[g.head[e]]++] = e;
      }
  }
  dist.assign(n, std::numeric_limits<double>::infinity());
  treeArc.assign(n, -1);
  typedef std::pair<double, int> Entry;
  const std::greater<Entry> after;
  std::vector<Entry> open{Entry(0, target)};
  std::vector<char> done(n, 0);
  dist[target] = 0;
  while (!open.empty()) {
    pollInterrupt(polls);
    std::pop_heap(open.begin(), open.end(), after);
    const int v = open.back().second;
    open.pop_back();
    if (done[v]) continue;
    done[v] = 1;
    for (int i = rfirst[v]; i < rfirst[v + 1]; ++i) {
      const int e = rarc[i], u = tail[e];
      const double d = dist[v] + g.weight[e];
      if (d < dist[u]) {
        dist[u] = d;
        treeArc[u] = e;
        open.push_back(Entry(d, u));
        std::push_heap(open.begin(), open.end(), after);
      }
    }
  }
}

void simpleQuery(const ArcQueryArgs& a, ArcPaths& out) {
  const std::vector<int> from = zeroBased(a.from, a.arcCount);
  const std::vector<int> to = zeroBased(a.to, a.arcCount);
  const SimpleArcs arcs(a.numNodes, from.data(), to.data(), a.weights, a.arcCount, a.directed != 0);
  if (a.start == a.target) {
    if (0 <= a.limits.maxCost && a.k >= 1) {
      out.arcs.emplace_back();
      out.cost.push_back(0);
    }
    return;
  }
  // The walk query answers where the walks are the simple paths; arcs of
  // infinite weight, left out of the arrays, would hide cycles from the check.
  std::vector<char> loopAt(a.numNodes, 0);
  bool infinite = false;
  for (int i = 0; i < a.arcCount; ++i) {
    if (from[i] == to[i]) loopAt[from[i]] = 1;
    infinite = infinite || std::isinf(a.weights[i]);
  }
  if (!infinite && partIsAcyclic(arcs, a.start, a.target, loopAt)) {
    PathLimits limits = a.limits;
    limits.requireFinite = false;  // an acyclic part has finitely many walks
    arcQuery(a.numNodes, from.data(), to.data(), a.weights, a.arcCount, a.directed, a.start,
             a.target, a.k, limits, a.names, out);
    return;
  }

  std::vector<double> dist;
  std::vector<int> treeArc;
  bool negative = false;
  for (int i = 0; i < a.arcCount; ++i) negative = negative || a.weights[i] < 0;
  if (!negative) {
    arrayTree(arcs, a.target, dist, treeArc);
  } else {
    GraphOwner graph;
    createGraphFromArcs(graph.get(), a.numNodes, from.data(), to.data(), a.weights, a.arcCount,
                        a.directed);
    dist.resize(a.numNodes);
    GraphOwner tree;
    try {
      tree.reset(labelCorrectingTree(graph.get(), a.start, a.target, dist.data()));
    } catch (const NegativeCycleError& e) {
      const GraphArc* arc = e.arc;
      int position = 0;
      for (int i = 0; i < a.arcCount && position == 0; ++i)
        if (from[i] == arc->from && to[i] == arc->to && a.weights[i] == arc->weight)
          position = i + 1;
      for (int i = 0; i < a.arcCount && position == 0; ++i)
        if (from[i] == arc->to && to[i] == arc->from && a.weights[i] == arc->weight)
          position = i + 1;
      throw std::invalid_argument(negativeCycleMessage(a.names[a.start], a.names[a.target],
                                                       "\"" + std::string(a.names[arc->from]) +
                                                           "~" + a.names[arc->to] + "\" (arc " +
                                                           std::to_string(position) + ")"));
    }
    // The tree gives each node its next node and weight; the first arc of
    // the node with both is its tree arc (parallel twins are equally good).
    treeArc.assign(a.numNodes, -1);
    for (int v = 0; v < a.numNodes; ++v) {
      const Node<GraphArc>* t = tree.get().lists[v].head;
      if (v == a.target) continue;
      // Nodes the start does not reach may lack a tree arc; no search meets them.
      if (!t) dist[v] = std::numeric_limits<double>::infinity();
      if (!t || !(dist[v] < std::numeric_limits<double>::infinity())) continue;
      for (int e = arcs.first[v]; e < arcs.first[v + 1] && treeArc[v] < 0; ++e)
        if (arcs.head[e] == t->item.to && arcs.weight[e] == t->item.weight) treeArc[v] = e;
      if (treeArc[v] < 0) throw std::logic_error("a tree arc is not an arc of the graph");
    }
  }
  simplePaths(arcs.arrays(), dist.data(), treeArc.data(), a.start, a.target, a.k, a.limits.maxCost,
              [&](const std::vector<int>& path, double cost) {
                out.arcs.emplace_back();
                std::vector<int>& signedArcs = out.arcs.back();
                signedArcs.reserve(path.size());
                for (int e : path) signedArcs.push_back(arcs.position[e]);
                out.cost.push_back(cost);
                return true;
              });
}

}  // namespace

extern "C" SEXP kpaths_simple_query(SEXP nodeNames, SEXP from, SEXP to, SEXP weights, SEXP directed,
                                    SEXP start, SEXP target, SEXP k, SEXP maxCost,
                                    SEXP requireFinite) {
  resetQueryState();
  const ArcQueryArgs a = readArcQueryArgs(nodeNames, from, to, weights, directed, start, target, k,
                                          maxCost, requireFinite);
  return guardedCall([&]() -> SEXP {
    interruptHook = checkUserInterrupt;
    ArcPaths paths;
    simpleQuery(a, paths);
    interruptHook = nullptr;
    SEXP result = unwindProtect([&] { return arcPathsResult(paths); });
    unprotect_all();
    return result;
  });
}
