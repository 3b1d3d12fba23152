// Times the simple-path enumeration alone (no R) at k = 10, 100 and 1000 on
// a 100 x 100 grid (both-way arcs, weights uniform in [1, 100], corner to
// corner), on the Sydney road network (free-flow time, 2398 -> 1650) and on
// a random digraph of 100,000 nodes and 500,000 arcs. Build and run:
//   g++ -O2 -std=c++17 -Isrc bench/time_simple_paths.cpp src/engine/simple_paths.cpp \
//       src/graph/graph.cpp -o /tmp/time_simple_paths && /tmp/time_simple_paths [Sydney_net.tntp]
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <queue>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/simple_paths.h"

namespace {

struct Net {
  int n = 0;
  std::vector<int> first, head, tail;
  std::vector<double> weight;
  Net(int nodes, std::vector<std::tuple<int, int, double>> arcs) : n(nodes) {
    first.assign(n + 1, 0);
    for (auto& a : arcs) ++first[std::get<0>(a) + 1];
    for (int v = 0; v < n; ++v) first[v + 1] += first[v];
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
    if (e.first > dist[e.second]) continue;
    for (int i = rfirst[e.second]; i < rfirst[e.second + 1]; ++i) {
      int a = rarc[i], u = g.tail[a];
      double d = e.first + g.weight[a];
      if (d < dist[u]) {
        dist[u] = d;
        treeArc[u] = a;
        q.push(E(d, u));
      }
    }
  }
}

void run(const char* name, const Net& g, int s, int t) {
  for (long long k : {10LL, 100LL, 1000LL}) {
    auto t0 = std::chrono::steady_clock::now();
    std::vector<double> dist;
    std::vector<int> treeArc;
    tree(g, t, dist, treeArc);
    auto t1 = std::chrono::steady_clock::now();
    long long count = 0;
    double first = 0, last = 0;
    simplePaths(ArcArrays{g.n, g.first.data(), g.head.data(), g.weight.data()}, dist.data(),
                treeArc.data(), s, t, k, std::numeric_limits<double>::infinity(),
                [&](const std::vector<int>&, double c) {
                  if (count++ == 0) first = c;
                  last = c;
                  return true;
                });
    auto t2 = std::chrono::steady_clock::now();
    std::printf("%-8s k=%5lld paths=%5lld cost %.3f..%.3f  tree %.3f s  paths %.3f s\n", name, k,
                count, first, last, std::chrono::duration<double>(t1 - t0).count(),
                std::chrono::duration<double>(t2 - t1).count());
  }
}

}  // namespace

int main(int argc, char** argv) {
  {
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> w(1, 100);
    const int side = 100;
    std::vector<std::tuple<int, int, double>> arcs;
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c) {
        int v = r * side + c;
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
      if (line.find('~') != std::string::npos) continue;
      std::istringstream f(line);
      int a, b;
      double cap, len, fft;
      if (!(f >> a >> b >> cap >> len >> fft)) continue;
      arcs.emplace_back(a - 1, b - 1, fft);
      n = std::max(n, std::max(a, b));
    }
    run("sydney", Net(n, arcs), 2398 - 1, 1650 - 1);
  }
  {
    std::mt19937 rng(2);
    const int n = 100000, m = 500000;
    std::uniform_int_distribution<int> node(0, n - 1);
    std::uniform_real_distribution<double> w(1, 100);
    std::vector<std::tuple<int, int, double>> arcs;
    for (int i = 0; i < m; ++i) arcs.emplace_back(node(rng), node(rng), w(rng));
    run("random", Net(n, arcs), 0, 1);
  }
}
