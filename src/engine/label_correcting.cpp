#include <cfloat>
#include <cmath>
#include <deque>
#include <vector>

#include "engine/engine.h"
#include "graph/interrupt.h"

namespace {

std::vector<char> reachableFrom(Graph g, int start) {
  std::vector<char> seen(g.numNodes, 0);
  std::vector<int> stack{start};
  seen[start] = 1;
  while (!stack.empty()) {
    int u = stack.back();
    stack.pop_back();
    for (Node<GraphArc>* a = g.lists[u].head; a; a = a->nextNode)
      if (!seen[a->item.to]) {
        seen[a->item.to] = 1;
        stack.push_back(a->item.to);
      }
  }
  return seen;
}

// Kahn's order of the nodes marked in part; empty when they hold a cycle.
std::vector<int> topologicalOrder(Graph g, const std::vector<char>& part) {
  std::vector<int> indegree(g.numNodes, 0);
  int members = 0;
  for (int u = 0; u < g.numNodes; ++u) {
    if (!part[u]) continue;
    ++members;
    for (Node<GraphArc>* a = g.lists[u].head; a; a = a->nextNode) ++indegree[a->item.to];
  }
  std::vector<int> order;
  order.reserve(members);
  for (int u = 0; u < g.numNodes; ++u)
    if (part[u] && indegree[u] == 0) order.push_back(u);
  for (size_t i = 0; i < order.size(); ++i)
    for (Node<GraphArc>* a = g.lists[order[i]].head; a; a = a->nextNode)
      if (--indegree[a->item.to] == 0) order.push_back(a->item.to);
  if (static_cast<int>(order.size()) != members) order.clear();
  return order;
}

// An arc on a cycle of the successor links v -> treeArc[v]->to, or null.
// Every such cycle has negative total weight.
GraphArc* arcOnLinkCycle(const std::vector<GraphArc*>& treeArc) {
  const int n = static_cast<int>(treeArc.size());
  std::vector<char> state(n, 0);  // 0 new, 1 on the current walk, 2 done
  for (int s = 0; s < n; ++s) {
    int v = s;
    while (v >= 0 && state[v] == 0 && treeArc[v]) {
      state[v] = 1;
      v = treeArc[v]->to;
    }
    GraphArc* found = (v >= 0 && state[v] == 1) ? treeArc[v] : nullptr;
    for (int u = s; u >= 0 && state[u] == 1; u = treeArc[u]->to) state[u] = 2;
    if (found) return found;
  }
  return nullptr;
}

}  // namespace

bool hasNegativeWeight(Graph g) {
  for (int u = 0; u < g.numNodes; ++u)
    for (Node<GraphArc>* a = g.lists[u].head; a; a = a->nextNode)
      if (a->item.weight < 0) return true;
  return false;
}

Graph labelCorrectingTree(Graph g, int start, int target, double* dist) {
  const int n = g.numNodes;
  std::vector<GraphArc*> treeArc(n, nullptr);
  for (int v = 0; v < n; ++v) dist[v] = DistToState::unreachable;
  // Walks from the start only ever meet nodes it reaches; a negative cycle
  // elsewhere is no obstacle.
  const std::vector<char> part = reachableFrom(g, start);
  unsigned polls = 0;

  if (part[target]) {
    dist[target] = 0;
    std::vector<int> order = topologicalOrder(g, part);
    if (!order.empty()) {
      for (auto it = order.rbegin(); it != order.rend(); ++it) {
        pollInterrupt(polls);
        int v = *it;
        for (Node<GraphArc>* a = g.lists[v].head; a; a = a->nextNode) {
          double candidate = dist[a->item.to] + a->item.weight;
          if (dist[a->item.to] <= DBL_MAX && dist[v] > candidate) {
            dist[v] = candidate;
            treeArc[v] = &a->item;
          }
        }
      }
    } else {
      // Bellman-Ford with a queue over the reversed graph. A negative cycle
      // shows as a cycle of successor links; look for one every n updates.
      GraphOwner reversed(reverseGraph(g));
      std::deque<int> queue{target};
      std::vector<char> queued(n, 0);
      queued[target] = 1;
      long long updates = 0;
      while (!queue.empty()) {
        int u = queue.front();
        queue.pop_front();
        queued[u] = 0;
        for (Node<GraphArc>* r = reversed.get().lists[u].head; r; r = r->nextNode) {
          pollInterrupt(polls);
          int v = r->item.to;
          if (!part[v]) continue;
          double candidate = dist[u] + r->item.weight;
          if (!(dist[v] > candidate)) continue;
          dist[v] = candidate;
          treeArc[v] = r->item.origin;
          if (!queued[v]) {
            queued[v] = 1;
            queue.push_back(v);
          }
          if (++updates % n == 0) {
            if (GraphArc* arc = arcOnLinkCycle(treeArc)) throw NegativeCycleError(arc);
          }
        }
      }
    }
  }

  return treeOfArcs(treeArc);
}

void checkFinitePaths(Graph g, int start, int target, const double* toTarget, double maxCost,
                      bool negative) {
  const int n = g.numNodes;
  std::vector<double> fromStart(n);
  {
    // Distances from the start are distances to it in the reversed graph.
    GraphOwner reversed(reverseGraph(g));
    GraphOwner tree(negative
                        ? labelCorrectingTree(reversed.get(), target, start, fromStart.data())
                        : shortestPathTree(reversed.get(), start, fromStart.data()));
  }
  auto within = [&](int v) {
    return fromStart[v] <= DBL_MAX && toTarget[v] <= DBL_MAX &&
           fromStart[v] + toTarget[v] <= maxCost;
  };
  // Arcs on some cheapest continuation: reduced cost zero, up to rounding
  // when label-correcting distances carry it.
  auto tight = [&](int u, const GraphArc& a) {
    double reduced = a.weight - (toTarget[u] - toTarget[a.to]);
    if (!negative) return reduced <= 0;
    double scale = 1 + std::fabs(a.weight) + std::fabs(toTarget[u]) + std::fabs(toTarget[a.to]);
    return std::fabs(reduced) <= 1e-9 * scale;
  };

  // A cycle of tight arcs among nodes within the bound can be walked any
  // number of times at no cost.
  struct Frame {
    int node;
    Node<GraphArc>* next;
  };
  std::vector<char> color(n, 0);
  std::vector<Frame> stack;
  unsigned polls = 0;
  for (int s = 0; s < n; ++s) {
    if (color[s] || !within(s)) continue;
    color[s] = 1;
    stack.push_back({s, g.lists[s].head});
    while (!stack.empty()) {
      pollInterrupt(polls);
      Frame& top = stack.back();
      if (!top.next) {
        color[top.node] = 2;
        stack.pop_back();
        continue;
      }
      GraphArc& a = top.next->item;
      int u = top.node;
      top.next = top.next->nextNode;
      if (!within(a.to) || !tight(u, a)) continue;
      if (color[a.to] == 1) throw InfinitePathsError(&a);
      if (color[a.to] == 0) {
        color[a.to] = 1;
        stack.push_back({a.to, g.lists[a.to].head});
      }
    }
  }
}
