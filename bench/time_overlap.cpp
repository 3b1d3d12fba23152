// Times the alternatives with limited overlap (no R) on road networks: for
// random pairs of a TNTP network with free-flow times as weights, k = 10 and
// theta = 0.5, the time per pair (tree included), the paths proven, the
// labels per path and the costs. Usage:
//   time_overlap NET.tntp [pairs=12] [seed=1] [effort=0] [k=10] [theta=0.5]
// (NET.tntp may be grid:N, an N x N grid of random weights: see makeGrid).
// With MANY=threads in the environment, the pairs are answered in one call
// on a graph made once (as k_best_paths does on a graph object), on that
// many threads, and the call is timed as a whole (COSTS=1: then each pair's
// costs, in full precision, to compare versions). Without it, PAIR=i answers
// only the i-th pair, and MIXED_AFTER=labels and PAIRS_AFTER=labels set when
// the mixed bounds and those of pairs of chosen paths join (negative: never),
// REVERSE=1 answers each pair from its end on the reversed graph, ONE_END=1
// searches each path from the start only (not from both ends in turns), and
// FIRST_TURN=labels sets the first turn's labels; ENDS=from,to answers that
// pair alone; THREADS=n makes each search's lists and bounds on n threads
// (THREADED_NODES=m: once its ellipse holds m nodes); PAIR_ROOM=n lets a
// pair of chosen paths list at most n completions, LIST_ROOM=n the exact
// (and the mixed) lists of a search n together.
// Built by bench/CMakeLists.txt (make bench-overlap).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "engine/engine.h"
#include "engine/limited_overlap.h"
#include "query/query.h"

namespace {

bool readTntp(const std::string& file, int& n, std::vector<int>& from, std::vector<int>& to,
              std::vector<double>& w) {
  std::ifstream in(file);
  if (!in) return false;
  std::string line;
  bool body = false;
  n = 0;
  while (std::getline(in, line)) {
    if (!body) {
      if (line.find("<NUMBER OF NODES>") != std::string::npos)
        n = std::atoi(line.substr(line.find('>') + 1).c_str());
      if (line.find("<END OF METADATA>") != std::string::npos) body = true;
      continue;
    }
    std::size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line[p] == '~') continue;
    std::istringstream fields(line);
    int a, b;
    double cap, len, fft;
    if (!(fields >> a >> b >> cap >> len >> fft)) continue;
    from.push_back(a - 1);
    to.push_back(b - 1);
    w.push_back(fft);
    n = std::max(n, std::max(a, b));
  }
  return true;
}

// "grid:N": an N x N grid, each edge two arcs of one weight drawn from
// [1, 2) (seed 1): many near-equal routes, where the lists behind the
// bounds grow far beyond a road network's.
bool makeGrid(const std::string& name, int& n, std::vector<int>& from, std::vector<int>& to,
              std::vector<double>& w) {
  if (name.compare(0, 5, "grid:") != 0) return false;
  const int side = std::atoi(name.c_str() + 5);
  if (side < 2) return false;
  n = side * side;
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> weight(1, 2);
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j)
      for (int step = 0; step < 2; ++step) {
        const int a = i + step, b = j + 1 - step;
        if (a >= side || b >= side) continue;
        const double x = weight(rng);
        for (int dir = 0; dir < 2; ++dir) {
          from.push_back(dir ? a * side + b : i * side + j);
          to.push_back(dir ? i * side + j : a * side + b);
          w.push_back(x);
        }
      }
  return true;
}

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s NET.tntp [pairs] [seed] [effort] [k] [theta]\n", argv[0]);
    return 2;
  }
  int pairs = argc > 2 ? std::atoi(argv[2]) : 12;
  const unsigned seed = argc > 3 ? std::atoi(argv[3]) : 1;
  const long long effort = argc > 4 ? std::atoll(argv[4]) : 0;
  const int k = argc > 5 ? std::atoi(argv[5]) : 10;
  const double theta = argc > 6 ? std::atof(argv[6]) : 0.5;
  int n;
  std::vector<int> from, to;
  std::vector<double> w;
  if (!makeGrid(argv[1], n, from, to, w) && !readTntp(argv[1], n, from, to, w)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  // The search reads no self-loop.
  auto withoutLoops = [n, &w](const std::vector<int>& tails, const std::vector<int>& heads,
                              ArcGraph& out) {
    ArcGraph all;
    buildArcGraph(all, n, tails.data(), heads.data(), w.data(), static_cast<int>(tails.size()),
                  1, true);
    std::vector<char> keep(all.arcCount());
    for (int v = 0; v < n; ++v)
      for (int a = all.first[v]; a < all.first[v + 1]; ++a) keep[a] = all.head[a] != v;
    std::vector<int> original;
    buildArcSubgraph(out, all, keep, original);
  };
  ArcGraph g, rg;
  withoutLoops(from, to, g);
  // REVERSE: answer each pair on the reversed graph, from its end to its start
  // (the same costs; a check that no answer hangs on the order of a sum).
  const bool reverse = std::getenv("REVERSE") != nullptr;
  if (reverse) withoutLoops(to, from, rg);
  std::printf("%s: %d nodes, %d arcs; k = %d, theta = %g, effort = %lld\n", argv[1], n,
              g.arcCount(), k, theta, effort);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> node(0, n - 1);
  if (std::getenv("MANY")) {
    const int threads = std::atoi(std::getenv("MANY"));
    const auto t0 = std::chrono::steady_clock::now();
    QueryGraph qg(n, from.data(), to.data(), w.data(), static_cast<int>(from.size()), 1, 1u << 30);
    std::vector<int> starts, targets;
    while (static_cast<int>(starts.size()) < pairs) {
      const int s = node(rng), t = node(rng);
      PathTree tree;
      dijkstraPathTree(g, t, tree);  // reachable pairs only, as above
      if (s == t || !(tree.dist[s] < 1e300)) continue;
      starts.push_back(s);
      targets.push_back(t);
    }
    const double pick = seconds(t0);
    const auto t1 = std::chrono::steady_clock::now();
    QueryOptions options;
    options.k = k;
    options.maxOverlap = theta;
    options.effort = effort;
    std::vector<PairPaths> out;
    std::atomic<long long> done(0);
    qg.answer(starts, targets, options, threads, nullptr, out, done, [] {});
    const double secs = seconds(t1);
    int full = 0, stopped = 0;
    long long labels = 0, paths = 0;
    for (const PairPaths& p : out) {
      full += p.cost.size() == static_cast<std::size_t>(k);
      stopped += p.stopped;
      labels += p.labels;
      paths += static_cast<long long>(p.cost.size());
    }
    std::printf("%d pairs on %d threads: %.3f s (picking pairs %.3f s); %lld paths, %d pairs "
                "with all %d, %d stopped at the effort bound, %lld labels\n",
                pairs, threads, secs, pick, paths, full, k, stopped, labels);
    if (std::getenv("COSTS"))
      for (std::size_t i = 0; i < out.size(); ++i) {
        std::printf("pair %zu %d -> %d:", i + 1, starts[i] + 1, targets[i] + 1);
        for (double c : out[i].cost) std::printf(" %.17g", c);
        std::printf("\n");
      }
    return 0;
  }
  const int only = std::getenv("PAIR") ? std::atoi(std::getenv("PAIR")) : 0;
  double total = 0;
  int complete = 0;
  // ENDS=from,to (as in the file): that pair alone.
  int endsFrom = -1, endsTo = -1;
  if (std::getenv("ENDS")) std::sscanf(std::getenv("ENDS"), "%d,%d", &endsFrom, &endsTo);
  for (int p = 0; p < pairs;) {
    int s = node(rng), t = node(rng);
    if (endsFrom > 0) {
      s = endsFrom - 1;
      t = endsTo - 1;
      pairs = p + 1;
    }
    const auto t0 = std::chrono::steady_clock::now();
    PathTree tree;
    dijkstraPathTree(g, t, tree);
    if (s == t || !(tree.dist[s] < 1e300)) continue;
    ++p;
    if (only && p != only) continue;
    OverlapLimits lim;
    lim.theta = theta;
    lim.effort = effort;
    if (std::getenv("MIXED_AFTER")) lim.mixedBoundsAfter = std::atoll(std::getenv("MIXED_AFTER"));
    if (std::getenv("PAIRS_AFTER")) lim.pairBoundsAfter = std::atoll(std::getenv("PAIRS_AFTER"));
    if (std::getenv("ONE_END")) lim.bothEnds = false;
    if (std::getenv("FIRST_TURN")) lim.firstTurn = std::atoll(std::getenv("FIRST_TURN"));
    if (std::getenv("THREADS")) lim.threads = std::atoi(std::getenv("THREADS"));
    if (std::getenv("THREADED_NODES")) lim.threadedNodes = std::atoi(std::getenv("THREADED_NODES"));
    if (std::getenv("PAIR_ROOM")) lim.pairRoom = std::atoll(std::getenv("PAIR_ROOM"));
    if (std::getenv("LIST_ROOM")) lim.listRoom = std::atoll(std::getenv("LIST_ROOM"));
    PathTree rtree;
    if (reverse) dijkstraPathTree(rg, s, rtree);
    TwoEndedSearch search(reverse ? rg : g, reverse ? rtree.dist.data() : tree.dist.data(),
                                reverse ? t : s, reverse ? s : t, lim);
    std::vector<int> arcs;
    std::vector<double> costs;
    double cost, overlap;
    while (static_cast<int>(costs.size()) < k && search.next(arcs, cost, overlap))
      costs.push_back(cost);
    const double secs = seconds(t0);
    total += secs;
    if (static_cast<int>(costs.size()) == k || !search.exhausted()) ++complete;
    std::printf("pair %2d  %5d -> %5d  %7.3f s  paths %2zu%s  labels %lld  [", p, s + 1, t + 1,
                secs, costs.size(), search.exhausted() ? " (effort out)" : "",
                search.labels());
    for (const auto& st : search.stats())
      std::printf(" %lld/%d/%.2f", st.labels, st.lagrangeSteps, st.lowerBound);
    std::printf(" ]\n    costs:");
    for (double c : costs) std::printf(" %.2f", c);
    std::printf("\n");
    std::fflush(stdout);
  }
  std::printf("total %.3f s, %d of %d pairs complete\n", total, complete, pairs);
  struct rusage use;
  if (getrusage(RUSAGE_SELF, &use) == 0)
    std::fprintf(stderr, "peak memory %ld MB\n", use.ru_maxrss / 1024);
  return 0;
}
