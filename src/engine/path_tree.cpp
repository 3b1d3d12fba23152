#include <cfloat>
#include <cmath>
#include <deque>
#include <limits>
#include <unordered_map>
#include <vector>

#include "engine/heap.h"
#include "engine/interrupt.h"
#include "engine/path_tree.h"

namespace {

const double inf = std::numeric_limits<double>::infinity();
// Cycles of weights up to this magnitude get a sweep of their own: their
// sums stay small, so rounding cannot absorb a negative total as it can
// beside weights of huge magnitude.
const double kModerateWeight = 1e6;

// One direction of an ArcGraph's arcs: the lists of node u are slots
// first[u] .. first[u + 1] - 1, leading to node[s] at weight[s]; arc[s] is
// the arc's index (the slot itself when arc is null).
struct Adjacency {
  const int* first;
  const int* node;
  const double* weight;
  const int* arc;
  int arcOf(int s) const { return arc ? arc[s] : s; }
};

Adjacency forwardOf(const ArcGraph& g) {
  return {g.first.data(), g.head.data(), g.weight.data(), nullptr};
}
Adjacency reversedOf(const ArcGraph& g) {
  return {g.revFirst.data(), g.revTail.data(), g.revWeight.data(), g.revArc.data()};
}

// The Dijkstra queue: node numbers keyed by their distance, each write
// recording the node's slot for decrease-key.
struct QueueOps {
  const double* dist;
  int* slotOf;
  bool below(int a, int b) const { return dist[a] > dist[b]; }
  void place(int* first, std::ptrdiff_t slot, int x) const {
    first[slot] = x;
    slotOf[x] = static_cast<int>(slot);
  }
};

// Distances from root along adj: one zero at the root and infinities
// elsewhere already form a heap; via[v] is the arc that set dist[v].
void dijkstra(const Adjacency& adj, int n, int root, double* dist, int* via) {
  std::vector<int> heap(n);
  std::vector<int> slotOf(n);
  QueueOps ops{dist, slotOf.data()};
  for (int v = 0; v < n; ++v) {
    dist[v] = inf;
    via[v] = -1;
  }
  dist[root] = 0;
  heap[0] = root;
  slotOf[root] = 0;
  for (int v = 0, slot = 1; v < n; ++v) {
    if (v == root) continue;
    heap[slot] = v;
    slotOf[v] = slot;
    ++slot;
  }

  unsigned polls = 0;
  int extent = n;
  int u = root;
  double d = 0;
  while (d <= DBL_MAX && extent > 0) {
    pollInterrupt(polls);
    heapPop(heap.data(), heap.data() + extent, ops);
    for (int s = adj.first[u]; s < adj.first[u + 1]; ++s) {
      int v = adj.node[s];
      double candidate = dist[u] + adj.weight[s];
      if (dist[v] > candidate) {
        dist[v] = candidate;
        via[v] = adj.arcOf(s);
        heapAdjustUp(heap.data(), heap.data() + slotOf[v], ops);
      }
    }
    --extent;
    if (extent > 0) {
      u = heap[0];
      d = dist[u];
    }
  }
}

// The nodes that walks from root along adj meet. An arc of infinite weight
// is on no walk, so it leads nowhere: a negative cycle behind it is no
// obstacle.
std::vector<char> reachable(const Adjacency& adj, int n, int root) {
  std::vector<char> seen(n, 0);
  std::vector<int> stack{root};
  seen[root] = 1;
  while (!stack.empty()) {
    int u = stack.back();
    stack.pop_back();
    for (int s = adj.first[u]; s < adj.first[u + 1]; ++s)
      if (!seen[adj.node[s]] && adj.weight[s] <= DBL_MAX) {
        seen[adj.node[s]] = 1;
        stack.push_back(adj.node[s]);
      }
  }
  return seen;
}

// Kahn's order of the nodes marked in part along the arcs among them; empty
// when they hold a cycle.
std::vector<int> topologicalOrder(const Adjacency& adj, int n, const std::vector<char>& part) {
  std::vector<int> indegree(n, 0);
  int members = 0;
  for (int u = 0; u < n; ++u) {
    if (!part[u]) continue;
    ++members;
    for (int s = adj.first[u]; s < adj.first[u + 1]; ++s)
      if (part[adj.node[s]]) ++indegree[adj.node[s]];
  }
  std::vector<int> order;
  order.reserve(members);
  for (int u = 0; u < n; ++u)
    if (part[u] && indegree[u] == 0) order.push_back(u);
  for (size_t i = 0; i < order.size(); ++i)
    for (int s = adj.first[order[i]]; s < adj.first[order[i] + 1]; ++s)
      if (part[adj.node[s]] && --indegree[adj.node[s]] == 0) order.push_back(adj.node[s]);
  if (static_cast<int>(order.size()) != members) order.clear();
  return order;
}

// A node on a cycle of the links v -> link[v] (-1: none), or -1.
int nodeOnLinkCycle(const std::vector<int>& link) {
  const int n = static_cast<int>(link.size());
  std::vector<char> state(n, 0);  // 0 new, 1 on the current walk, 2 done
  for (int s = 0; s < n; ++s) {
    int v = s;
    while (v >= 0 && state[v] == 0) {
      state[v] = 1;
      v = link[v];
    }
    int found = (v >= 0 && state[v] == 1) ? v : -1;
    for (int u = s; u >= 0 && state[u] == 1; u = link[u]) state[u] = 2;
    if (found >= 0) return found;
  }
  return -1;
}

// Distances from root for weights of any sign, over the nodes of part
// (those that root's walks along out reach): along `across` in reverse
// topological order when part is acyclic, otherwise by Bellman-Ford with a
// queue along `out`. `across` is the opposite direction of `out`.
void labelCorrecting(const Adjacency& out, const Adjacency& across, int n,
                     const std::vector<char>& part, int root, double* dist, int* via) {
  for (int v = 0; v < n; ++v) {
    dist[v] = inf;
    via[v] = -1;
  }
  if (!part[root]) return;
  dist[root] = 0;
  unsigned polls = 0;
  std::vector<int> order = topologicalOrder(across, n, part);
  if (!order.empty()) {
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      pollInterrupt(polls);
      int v = *it;
      for (int s = across.first[v]; s < across.first[v + 1]; ++s) {
        int x = across.node[s];
        double candidate = dist[x] + across.weight[s];
        if (dist[x] <= DBL_MAX && dist[v] > candidate) {
          dist[v] = candidate;
          via[v] = across.arcOf(s);
        }
      }
    }
  } else {
    // Negative cycles were refused before; the look for a cycle of links
    // after every n updates only guards against rounding that keeps one
    // going.
    std::deque<int> queue{root};
    std::vector<char> queued(n, 0);
    std::vector<int> link(n, -1);
    queued[root] = 1;
    long long updates = 0;
    while (!queue.empty()) {
      int u = queue.front();
      queue.pop_front();
      queued[u] = 0;
      for (int s = out.first[u]; s < out.first[u + 1]; ++s) {
        pollInterrupt(polls);
        int v = out.node[s];
        if (!part[v]) continue;
        double candidate = dist[u] + out.weight[s];
        if (!(dist[v] > candidate)) continue;
        dist[v] = candidate;
        via[v] = out.arcOf(s);
        link[v] = u;
        if (!queued[v]) {
          queued[v] = 1;
          queue.push_back(v);
        }
        if (++updates % n == 0 && nodeOnLinkCycle(link) >= 0) {
          int w = nodeOnLinkCycle(link);
          throw NegativeCycleError(via[w]);
        }
      }
    }
  }
  for (int v = 0; v < n; ++v)
    if (dist[v] == -inf) throw NegativeCycleError(-1);
}

// Throws NegativeCycleError when the arcs among the nodes of part hold a
// cycle of negative weight. Every potential starts at zero, so the values
// stay near the weights of the cycles instead of near the distances, where
// rounding could absorb them; Bellman-Ford with a queue, and a look for a
// cycle of the links after every n updates and at the end.
void rejectNegativeCycles(const ArcGraph& g, const std::vector<char>& part, double largest) {
  const int n = g.numNodes;
  std::vector<double> potential(n, 0);
  std::vector<int> link(n, -1), linkArc(n, -1);
  std::deque<int> queue;
  std::vector<char> queued(n, 0);
  for (int v = 0; v < n; ++v)
    if (part[v]) {
      queue.push_back(v);
      queued[v] = 1;
    }
  auto cycleArc = [&]() -> int {
    int v = nodeOnLinkCycle(link);
    return v >= 0 ? linkArc[v] : -1;
  };
  unsigned polls = 0;
  long long updates = 0;
  bool saturated = false;
  while (!queue.empty()) {
    int u = queue.front();
    queue.pop_front();
    queued[u] = 0;
    for (int a = g.first[u]; a < g.first[u + 1]; ++a) {
      pollInterrupt(polls);
      int v = g.head[a];
      if (!part[v] || !(std::fabs(g.weight[a]) <= largest)) continue;
      double candidate = potential[u] + g.weight[a];
      if (!(potential[v] > candidate)) continue;
      potential[v] = candidate;
      link[v] = u;
      linkArc[v] = a;
      if (candidate == -inf) saturated = true;
      if (!queued[v]) {
        queued[v] = 1;
        queue.push_back(v);
      }
      if (++updates % n == 0) {
        int arc = cycleArc();
        if (arc >= 0) throw NegativeCycleError(arc);
      }
    }
  }
  int arc = cycleArc();
  if (arc >= 0) throw NegativeCycleError(arc);
  if (saturated) throw NegativeCycleError(-1);
}

// Throws NegativeCycleError for a cycle of one or two arcs of negative
// weight among the nodes of part: the sign of such a sum survives rounding,
// whatever the other weights around it.
void rejectShortNegativeCycles(const ArcGraph& g, const std::vector<char>& part) {
  std::unordered_map<long long, int> cheapest;  // (tail, head) -> its cheapest arc
  auto key = [&](int u, int v) { return static_cast<long long>(u) * g.numNodes + v; };
  for (int u = 0; u < g.numNodes; ++u) {
    if (!part[u]) continue;
    for (int a = g.first[u]; a < g.first[u + 1]; ++a) {
      const int v = g.head[a];
      if (!part[v]) continue;
      if (v == u && g.weight[a] < 0) throw NegativeCycleError(a);
      auto found = cheapest.emplace(key(u, v), a);
      if (!found.second && g.weight[a] < g.weight[found.first->second]) found.first->second = a;
    }
  }
  for (const auto& entry : cheapest) {
    const int a = entry.second;
    const int u = static_cast<int>(entry.first / g.numNodes), v = g.head[a];
    auto back = cheapest.find(key(v, u));
    if (back != cheapest.end() && g.weight[a] + g.weight[back->second] < 0)
      throw NegativeCycleError(a);
  }
}

}  // namespace

bool acyclicAmong(const ArcGraph& g, const std::vector<char>& part) {
  int members = 0;
  for (char in : part) members += in != 0;
  return members == 0 || !topologicalOrder(forwardOf(g), g.numNodes, part).empty();
}

bool hasNegativeWeight(const ArcGraph& g) {
  for (double w : g.weight)
    if (w < 0) return true;
  return false;
}

void dijkstraPathTree(const ArcGraph& g, int target, PathTree& tree) {
  const int n = g.numNodes;
  tree.target = target;
  tree.labelCorrecting = false;
  tree.dist.resize(n);
  tree.treeArc.resize(n);
  dijkstra(reversedOf(g), n, target, tree.dist.data(), tree.treeArc.data());
}

void labelCorrectingPathTree(const ArcGraph& g, int start, int target, PathTree& tree) {
  const int n = g.numNodes;
  tree.target = target;
  tree.labelCorrecting = true;
  tree.dist.resize(n);
  tree.treeArc.resize(n);
  const Adjacency forward = forwardOf(g), reversed = reversedOf(g);
  // Walks from the start only ever meet nodes it reaches; a negative cycle
  // elsewhere is no obstacle.
  const std::vector<char> part = reachable(forward, n, start);
  if (part[target]) {
    std::vector<char> onWalks = reachable(reversed, n, target);
    for (int v = 0; v < n; ++v) onWalks[v] = onWalks[v] && part[v];
    // Short cycles first, then any cycle; and again among the arcs of
    // moderate weight alone, whose cycles the sweep over all arcs can miss
    // when distances near weights of huge magnitude absorb them.
    rejectShortNegativeCycles(g, onWalks);
    rejectNegativeCycles(g, onWalks, std::numeric_limits<double>::infinity());
    bool huge = false;
    for (int u = 0; u < n && !huge; ++u)
      if (onWalks[u])
        for (int a = g.first[u]; a < g.first[u + 1] && !huge; ++a)
          huge = onWalks[g.head[a]] && std::fabs(g.weight[a]) > kModerateWeight;
    if (huge) rejectNegativeCycles(g, onWalks, kModerateWeight);
  }
  labelCorrecting(reversed, forward, n, part, target, tree.dist.data(), tree.treeArc.data());
  // Without a negative cycle the successors form a tree; rounding beside
  // weights of huge magnitude can still close a cycle of them, on which the
  // walks would never reach the target.
  std::vector<int> link(n, -1);
  for (int v = 0; v < n; ++v)
    if (tree.treeArc[v] >= 0) link[v] = g.head[tree.treeArc[v]];
  const int v = nodeOnLinkCycle(link);
  if (v >= 0) throw PrecisionError(tree.treeArc[v]);
}

void pathTree(const ArcGraph& g, int start, int target, PathTree& tree) {
  if (hasNegativeWeight(g))
    labelCorrectingPathTree(g, start, target, tree);
  else
    dijkstraPathTree(g, target, tree);
}

void checkFinitePaths(const ArcGraph& g, int start, const PathTree& tree, double maxCost) {
  const int n = g.numNodes;
  const double* toTarget = tree.dist.data();
  const bool negative = tree.labelCorrecting;
  std::vector<double> fromStart(n);
  {
    std::vector<int> via(n);
    const Adjacency forward = forwardOf(g), reversed = reversedOf(g);
    if (negative)
      labelCorrecting(forward, reversed, n, reachable(reversed, n, tree.target), start,
                      fromStart.data(), via.data());
    else
      dijkstra(forward, n, start, fromStart.data(), via.data());
  }
  auto within = [&](int v) {
    return fromStart[v] <= DBL_MAX && toTarget[v] <= DBL_MAX &&
           fromStart[v] + toTarget[v] <= maxCost;
  };
  // Arcs on some cheapest continuation: reduced cost zero, up to rounding
  // when label-correcting distances carry it. An arc of infinite weight is
  // on no walk of finite cost.
  auto tight = [&](int u, int a) {
    const double w = g.weight[a];
    const int h = g.head[a];
    if (!std::isfinite(w)) return false;
    double reduced = w - (toTarget[u] - toTarget[h]);
    if (!negative) return reduced <= 0;
    double scale = 1 + std::fabs(w) + std::fabs(toTarget[u]) + std::fabs(toTarget[h]);
    return std::fabs(reduced) <= 1e-9 * scale;
  };

  // A cycle of tight arcs among nodes within the bound can be walked any
  // number of times at no cost.
  struct Frame {
    int node;
    int next;
  };
  std::vector<char> color(n, 0);
  std::vector<Frame> stack;
  unsigned polls = 0;
  for (int s = 0; s < n; ++s) {
    if (color[s] || !within(s)) continue;
    color[s] = 1;
    stack.push_back({s, g.first[s]});
    while (!stack.empty()) {
      pollInterrupt(polls);
      Frame& top = stack.back();
      if (top.next == g.first[top.node + 1]) {
        color[top.node] = 2;
        stack.pop_back();
        continue;
      }
      int u = top.node;
      int a = top.next++;
      int h = g.head[a];
      if (!within(h) || !tight(u, a)) continue;
      if (color[h] == 1) throw InfinitePathsError(a);
      if (color[h] == 0) {
        color[h] = 1;
        stack.push_back({h, g.first[h]});
      }
    }
  }
}

bool costAboveShortestMayOverflow(const double* weight, std::size_t arcs, const double* dist,
                                  std::size_t nodes) {
  long double least = 0;
  for (std::size_t v = 0; v < nodes; ++v)
    if (dist[v] <= DBL_MAX) least = std::min(least, static_cast<long double>(dist[v]));
  // Without a negative distance an extra cost is at most the cost.
  if (least == 0) return false;
  long double sizes = 0;
  for (std::size_t a = 0; a < arcs; ++a)
    if (std::isfinite(weight[a])) sizes += std::fabs(static_cast<long double>(weight[a]));
  return sizes - least > static_cast<long double>(DBL_MAX);
}
