// Times the simple-path enumeration alone (no R) at k = 10, 100 and 1000 on
// a 100 x 100 grid (both-way arcs, weights uniform in [1, 100], corner to
// corner), on the Sydney road network (free-flow time, 2398 -> 1650) and on
// a random digraph of 100,000 nodes and 500,000 arcs; and, as a stand-in for
// the Yen implementations users know, a plain Yen at k = 100 (one Dijkstra
// per spur node, stopped at the target), whose costs must agree rank by rank.
// Build and run:
//   g++ -O2 -std=c++17 -Isrc bench/time_simple_paths.cpp src/engine/simple_paths.cpp \
//       src/graph/graph.cpp -o /tmp/time_simple_paths && /tmp/time_simple_paths [Sydney_net.tntp]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <queue>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/simple_paths.h"

namespace {

// Holds the arcs sorted by tail in compressed rows: the arcs leaving v are first[v] up to, but not
// including, first[v + 1]. The ends in the input must lie in 0 to nodes - 1, since they index the
// arrays unchecked.
struct Net {
  int n = 0;
  std::vector<int> first, head, tail;
  std::vector<double> weight;
  Net(int nodes, std::vector<std::tuple<int, int, double>> arcs) : n(nodes) {
    first.assign(n + 1, 0);
    // Counting one place to the right lets the running sum turn counts into start offsets. Three
    // nodes with arcs 0->1, 0->2, 2->0 give 0,2,0,1 and then 0,2,2,3, so node 1 has an empty
    // range.
    for (auto& a : arcs) ++first[std::get<0>(a) + 1];
    for (int v = 0; v < n; ++v) first[v + 1] += first[v];
    // A separate cursor per node takes the next free slot, so first stays intact and arcs of one
    // tail keep their input order.
    std::vector<int> fill(first.begin(), first.end() - 1);
    head.resize(arcs.size());
    tail.resize(arcs.size());
    weight.resize(arcs.size());
    for (auto& a : arcs) {
      int s = fill[std::get<0>(a)]++;
      tail[s] = std::get<0>(a);
      head[s] = std::get<1>(a);
      weight[s] = std::get<2>(a);
    }
  }
};

// Dijkstra towards target over the reversed arcs.
void tree(const Net& g, int target, std::vector<double>& dist, std::vector<int>& treeArc) {
  std::vector<int> rfirst(g.n + 1, 0), rarc(g.head.size());
  for (int h : g.head) ++rfirst[h + 1];
  for (int v = 0; v < g.n; ++v) rfirst[v + 1] += rfirst[v];
  std::vector<int> fill(rfirst.begin(), rfirst.end() - 1);
  // Groups arc indices by head, so the arcs into a node can be scanned without copying their tails
  // or weights.
  for (size_t a = 0; a < g.head.size(); ++a) rarc[fill[g.head[a]]++] = static_cast<int>(a);
  dist.assign(g.n, std::numeric_limits<double>::infinity());
  treeArc.assign(g.n, -1);
  typedef std::pair<double, int> E;
  std::priority_queue<E, std::vector<E>, std::greater<E>> q;
  dist[target] = 0;
  q.push(E(0, target));
  while (!q.empty()) {
    E e = q.top();
    q.pop();
    // The queue has no decrease-key: an improved node is pushed again, and its older, dearer
    // entries are dropped here.
    if (e.first > dist[e.second]) continue;
    for (int i = rfirst[e.second]; i < rfirst[e.second + 1]; ++i) {
      int a = rarc[i], u = g.tail[a];
      double d = e.first + g.weight[a];
      // The strict test keeps the first arc found among equal distances. Nodes that cannot reach
      // the target keep infinity and -1.
      if (d < dist[u]) {
        dist[u] = d;
        treeArc[u] = a;
        q.push(E(d, u));
      }
    }
  }
}

// Yen's method: for each path found and each node of it, a Dijkstra from that
// node to t without the root's other nodes and the root's used first arcs.
std::vector<double> yen(const Net& g, int s, int t, int k) {
  typedef std::pair<double, int> E;
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> d(g.n);
  // A node or arc is blocked only while its mark equals stamp, so raising stamp lifts all blocks
  // at once without clearing the arrays. The marks start at -1 and stamp is raised before the
  // first search, which therefore runs unblocked.
  std::vector<int> via(g.n), blockedNode(g.n, -1), blockedArc(g.head.size(), -1);
  int stamp = 0;
  // Shortest v-t path avoiding blocked nodes and arcs; empty when none.
  auto search = [&](int v, std::vector<int>& arcs) {
    std::fill(d.begin(), d.end(), inf);
    std::priority_queue<E, std::vector<E>, std::greater<E>> q;
    d[v] = 0;
    q.push(E(0, v));
    while (!q.empty()) {
      E e = q.top();
      q.pop();
      if (e.first > d[e.second]) continue;
      // With no negative weights, the distance of t is final once it is popped.
      if (e.second == t) break;
      for (int a = g.first[e.second]; a < g.first[e.second + 1]; ++a) {
        int h = g.head[a];
        if (blockedNode[h] == stamp || blockedArc[a] == stamp) continue;
        if (e.first + g.weight[a] < d[h]) {
          d[h] = e.first + g.weight[a];
          via[h] = a;
          q.push(E(d[h], h));
        }
      }
    }
    arcs.clear();
    if (!(d[t] < inf)) return inf;
    // Walks back from t, so the arcs come out last first and need reversing. Old entries in via do
    // no harm, because only nodes reached in this search lie on the walk.
    for (int x = t; x != v; x = g.tail[via[x]]) arcs.push_back(via[x]);
    std::reverse(arcs.begin(), arcs.end());
    return d[t];
  };
  std::vector<std::vector<int>> found;
  std::vector<double> costs;
  // Ordered by cost and then by arc sequence, so begin() is the cheapest, and a path offered again
  // at the same cost stays one entry.
  std::set<std::pair<double, std::vector<int>>> candidates;
  std::vector<int> arcs;
  ++stamp;
  double c = search(s, arcs);
  if (c < inf) candidates.insert(std::make_pair(c, arcs));
  // Ends early when the candidates run out, so the result may hold fewer than k costs.
  while ((int)found.size() < k && !candidates.empty()) {
    auto best = *candidates.begin();
    candidates.erase(candidates.begin());
    found.push_back(best.second);
    costs.push_back(best.first);
    const std::vector<int>& p = found.back();
    double prefix = 0;
    for (size_t i = 0; i < p.size(); ++i) {
      ++stamp;
      int spur = g.tail[p[i]];
      // Keeps the new tail off the nodes already used by the root, so that the joined path visits
      // no node twice.
      for (size_t j = 0; j < i; ++j) blockedNode[g.tail[p[j]]] = stamp;
      blockedNode[spur] = stamp;
      // Each found path with the same first i arcs loses its next arc, which forces a new
      // continuation. With p = 4,7,9 and i = 1, arc 7 is blocked, and so is arc 8 if 4,8 begins
      // another found path.
      for (const auto& q : found)
        if (q.size() > i && std::equal(p.begin(), p.begin() + i, q.begin()))
          blockedArc[q[i]] = stamp;
      double sc = search(spur, arcs);
      if (sc < inf) {
        std::vector<int> full(p.begin(), p.begin() + i);
        full.insert(full.end(), arcs.begin(), arcs.end());
        candidates.insert(std::make_pair(prefix + sc, full));
      }
      // Added only after the search, so prefix covers just the arcs before the spur node: 0 at i =
      // 0.
      prefix += g.weight[p[i]];
    }
  }
  return costs;
}

void run(const char* name, const Net& g, int s, int t) {
  std::vector<double> at100;
  for (long long k : {10LL, 100LL, 1000LL}) {
    auto t0 = std::chrono::steady_clock::now();
    std::vector<double> dist;
    std::vector<int> treeArc;
    // Rebuilt for each k and timed apart from the enumeration, which reads its distances and tree
    // arcs.
    tree(g, t, dist, treeArc);
    auto t1 = std::chrono::steady_clock::now();
    long long count = 0;
    double first = 0, last = 0;
    simplePaths(ArcArrays{g.n, g.first.data(), g.head.data(), g.weight.data()}, dist.data(),
                treeArc.data(), s, t, k, std::numeric_limits<double>::infinity(),
                [&](const std::vector<int>&, double c) {
                  // Only the costs of the k = 100 round are kept, for the comparison with Yen
                  // below.
                  if (k == 100) at100.push_back(c);
                  if (count++ == 0) first = c;
                  last = c;
                  return true;
                });
    auto t2 = std::chrono::steady_clock::now();
    std::printf("%-8s k=%5lld paths=%5lld cost %.3f..%.3f  tree %.3f s  paths %.3f s\n", name, k,
                count, first, last, std::chrono::duration<double>(t1 - t0).count(),
                std::chrono::duration<double>(t2 - t1).count());
  }
  // Yen is slow on large graphs, so it runs only when this variable is set, whatever its value.
  if (!std::getenv("KPATHS_WITH_YEN")) return;
  auto t0 = std::chrono::steady_clock::now();
  std::vector<double> y = yen(g, s, t, 100);
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Different lengths fail at once, which also keeps the loop within at100. The tolerance allows
  // for sums rounded in another order: a cost of 999 may differ by 1e-6.
  bool same = y.size() == at100.size();
  for (size_t i = 0; same && i < y.size(); ++i)
    same = std::fabs(y[i] - at100[i]) <= 1e-9 * (1 + std::fabs(y[i]));
  std::printf("%-8s Yen k=100: %.2f s, costs agree: %s\n", name, secs, same ? "yes" : "NO");
}

}  // namespace

int main(int argc, char** argv) {
  {
    // A fixed seed makes repeated runs of one build time the same graph.
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> w(1, 100);
    const int side = 100;
    std::vector<std::tuple<int, int, double>> arcs;
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c) {
        // Nodes are numbered row by row: row 2, column 3 is node 203.
        int v = r * side + c;
        // Looking only right and down meets each pair of neighbours once, and both directions
        // share one draw.
        if (c + 1 < side) {
          double x = w(rng);
          arcs.emplace_back(v, v + 1, x);
          arcs.emplace_back(v + 1, v, x);
        }
        if (r + 1 < side) {
          double x = w(rng);
          arcs.emplace_back(v, v + side, x);
          arcs.emplace_back(v + side, v, x);
        }
      }
    run("grid", Net(side * side, arcs), 0, side * side - 1);
  }
  if (argc > 1) {
    std::ifstream in(argv[1]);
    std::string line;
    while (std::getline(in, line) && line.find("<END OF METADATA>") == std::string::npos) {
    }
    std::vector<std::tuple<int, int, double>> arcs;
    int n = 0;
    while (std::getline(in, line)) {
      // Skips the column header row, which carries a tilde.
      if (line.find('~') != std::string::npos) continue;
      std::istringstream f(line);
      int a, b;
      double cap, len, fft;
      // Capacity and length are read only to reach the free-flow time. Blank or other lines that
      // do not start with five numbers are skipped.
      if (!(f >> a >> b >> cap >> len >> fft)) continue;
      // The file numbers nodes from 1, the arrays from 0; the largest number seen gives the node
      // count.
      arcs.emplace_back(a - 1, b - 1, fft);
      n = std::max(n, std::max(a, b));
    }
    run("sydney", Net(n, arcs), 2398 - 1, 1650 - 1);
  }
  {
    std::mt19937 rng(2);
    const int n = 100000, m = 500000;
    // Both bounds are inclusive. Ends are drawn independently, so self-loops and parallel arcs can
    // occur.
    std::uniform_int_distribution<int> node(0, n - 1);
    std::uniform_real_distribution<double> w(1, 100);
    std::vector<std::tuple<int, int, double>> arcs;
    for (int i = 0; i < m; ++i) arcs.emplace_back(node(rng), node(rng), w(rng));
    run("random", Net(n, arcs), 0, 1);
  }
}
