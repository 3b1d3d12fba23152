// The whole query on graphs decoded from the fuzzer's bytes: walks through
// the one-pair query, the same pair through a graph built once (which must
// give the same answer), and simple paths, checked against a brute force
// where the weights are small exact numbers, and alternatives with limited
// overlap, checked for what every answer must hold and against the greedy
// choice over every simple path. The decoding and the walk checks are in
// query_case.h.
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/limited_overlap.h"
#include "query/query.h"
#include "query_case.h"

namespace {

std::vector<std::string> nodeNames(const kfuzz::QueryCase& q) {
  std::vector<std::string> names;
  for (int v = 0; v < q.numNodes; ++v) names.push_back("v" + std::to_string(v));
  return names;
}

void runQuery(const kfuzz::QueryCase& q, kfuzz::QueryAnswer& answer) {
  const std::vector<std::string> names = nodeNames(q);
  std::vector<const char*> texts;
  for (const std::string& s : names) texts.push_back(s.c_str());
  PathLimits limits;
  limits.maxCost = q.maxCost;
  limits.requireFinite = q.requireFinite;
  ArcPaths out;
  arcQuery(q.numNodes, q.from.data(), q.to.data(), q.weights.data(),
           static_cast<int>(q.from.size()), q.directed, q.start, q.target, q.k, limits, 1e300,
           texts.data(), out);
  for (std::size_t i = 0; i < out.count(); ++i)
    answer.arcs.emplace_back(out.arcs.begin() + out.start(i), out.arcs.begin() + out.ends[i]);
  answer.cost = std::move(out.cost);
}

// The pair asked twice of one graph built once (the second from the kept
// tree), walks or simple paths, as signed positions; with maxOverlap of 0
// or more, alternatives with limited overlap, their overlaps in overlaps.
void runGraphQuery(const kfuzz::QueryCase& q, bool simple, kfuzz::QueryAnswer& answer,
                   double maxOverlap = -1, std::vector<double>* overlaps = nullptr,
                   long long overlapTurn = 0, int threadedNodes = -1,
                   bool everyBound = false, long long pairRoom = 0, long long listRoom = 0,
                   bool narrowLists = false, bool keepApart = false) {
  const std::vector<std::string> names = nodeNames(q);
  std::vector<const char*> texts;
  for (const std::string& s : names) texts.push_back(s.c_str());
  QueryGraph graph(q.numNodes, q.from.data(), q.to.data(), q.weights.data(),
                   static_cast<int>(q.from.size()), q.directed, 1 << 20);
  QueryOptions options;
  options.k = q.k;
  options.limits.maxCost = q.maxCost;
  options.limits.requireFinite = q.requireFinite && !simple;
  options.simple = simple;
  options.maxOverlap = maxOverlap;
  options.effort = 20000;  // small graphs; a search stopped early is still checked
  options.overlapTurn = overlapTurn;
  options.overlapThreadedNodes = threadedNodes;
  options.overlapEveryBound = everyBound;
  options.overlapPairRoom = pairRoom;
  options.overlapListRoom = listRoom;
  options.overlapNarrowLists = narrowLists;
  options.overlapKeepApart = keepApart;
  std::vector<int> starts{q.start, q.start}, targets{q.target, q.target};
  int threads = 2;
  if (threadedNodes >= 0) {
    // A pair of another end beside them, so that threads are lent between
    // the two groups of pairs.
    starts.push_back(q.target);
    targets.push_back(q.start);
    threads = 3;
  }
  std::vector<PairPaths> pairs;
  std::atomic<long long> done(0);
  graph.answer(starts, targets, options, threads, texts.data(), pairs, done, [] {});
  if (pairs[1].arcs != pairs[0].arcs || pairs[1].cost != pairs[0].cost)
    kfuzz::fail("a second query of the same pair gives other paths [" + kfuzz::describe(q) + "]");
  const ArcGraph& g = graph.arcs();
  for (std::size_t i = 0; i < pairs[0].cost.size(); ++i) {
    answer.arcs.emplace_back();
    for (std::size_t j = pairs[0].start(i); j < pairs[0].ends[i]; ++j)
      answer.arcs.back().push_back(g.position[pairs[0].arcs[j]]);
  }
  answer.cost = pairs[0].cost;
  answer.stopped = pairs[0].stopped;
  if (overlaps) *overlaps = pairs[0].overlap;
}

// The greedy choice of alternatives over every simple path whose cost, its
// weights summed in travel order, is finite and within the bound: in the
// order of ties (cost, then fewer arcs, then the earlier row where two
// part), each path that shares with every one chosen before at most theta
// times its cost (one of cost 0: that differs from it). False when the
// graph has too many simple paths to list.
bool greedyAlternatives(const kfuzz::QueryCase& q, double theta,
                        std::vector<std::vector<int>>& chosen, std::vector<double>& costs) {
  struct Out {
    int to, position;
    double weight;
  };
  const int m = static_cast<int>(q.from.size());
  std::vector<std::vector<Out>> out(q.numNodes);
  for (int i = 0; i < m; ++i) {
    if (!std::isfinite(q.weights[i]) || q.from[i] == q.to[i]) continue;
    out[q.from[i]].push_back({q.to[i], i + 1, q.weights[i]});
    if (!q.directed) out[q.to[i]].push_back({q.from[i], -(i + 1), q.weights[i]});
  }
  std::vector<std::vector<int>> paths;
  std::vector<double> cost;
  std::vector<int> path;
  std::vector<char> on(q.numNodes, 0);
  bool tooMany = false;
  std::function<void(int, double)> walk = [&](int u, double c) {
    if (tooMany) return;
    if (u == q.target) {
      if (c <= q.maxCost && c <= DBL_MAX) {
        paths.push_back(path);
        cost.push_back(c);
        tooMany = paths.size() > 4000;
      }
      return;
    }
    on[u] = 1;
    for (const Out& a : out[u])
      if (!on[a.to]) {
        path.push_back(a.position);
        walk(a.to, c + a.weight);
        path.pop_back();
      }
    on[u] = 0;
  };
  walk(q.start, 0);
  if (tooMany) return false;
  auto row = [](int p) { return (p < 0 ? -p : p) - 1; };
  std::vector<std::size_t> order(paths.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    if (cost[x] != cost[y]) return cost[x] < cost[y];
    if (paths[x].size() != paths[y].size()) return paths[x].size() < paths[y].size();
    for (std::size_t i = 0; i < paths[x].size(); ++i)
      if (paths[x][i] != paths[y][i]) return row(paths[x][i]) < row(paths[y][i]);
    return false;
  });
  chosen.clear();
  costs.clear();
  std::vector<std::set<int>> rows;
  for (std::size_t i : order) {
    if (static_cast<long>(chosen.size()) >= q.k) break;
    bool fits = true;
    for (std::size_t j = 0; j < chosen.size() && fits; ++j) {
      if (costs[j] > 0) {
        double shared = 0;
        for (int p : paths[i])
          if (rows[j].count(row(p))) shared += q.weights[row(p)];
        fits = shared <= overlapBudget(theta, costs[j]);
      } else {
        fits = paths[i] != chosen[j];
      }
    }
    if (!fits) continue;
    chosen.push_back(paths[i]);
    costs.push_back(cost[i]);
    rows.emplace_back();
    for (int p : paths[i]) rows.back().insert(row(p));
  }
  return true;
}

// The costs of every simple path from start to target whose weights are
// finite, cheapest first, by depth-first search over the input arcs.
std::vector<double> simpleCosts(const kfuzz::QueryCase& q) {
  struct Step {
    int node;
    std::size_t next;
    double cost;
  };
  const int m = static_cast<int>(q.from.size());
  std::vector<std::vector<std::pair<int, double>>> out(q.numNodes);
  for (int i = 0; i < m; ++i) {
    if (!std::isfinite(q.weights[i]) || q.from[i] == q.to[i]) continue;
    out[q.from[i]].emplace_back(q.to[i], q.weights[i]);
    if (!q.directed) out[q.to[i]].emplace_back(q.from[i], q.weights[i]);
  }
  std::vector<double> costs;
  std::vector<char> on(q.numNodes, 0);
  std::vector<Step> stack{{q.start, 0, 0}};
  on[q.start] = 1;
  while (!stack.empty()) {
    Step& top = stack.back();
    if (top.node == q.target) {
      costs.push_back(top.cost);
      on[top.node] = 0;
      stack.pop_back();
      continue;
    }
    if (top.next == out[top.node].size()) {
      on[top.node] = 0;
      stack.pop_back();
      continue;
    }
    const auto arc = out[top.node][top.next++];
    if (on[arc.first]) continue;
    on[arc.first] = 1;
    stack.push_back({arc.first, 0, top.cost + arc.second});
  }
  std::sort(costs.begin(), costs.end());
  return costs;
}

void checkSimple(const kfuzz::QueryCase& q, const kfuzz::QueryAnswer& walks,
                 const kfuzz::QueryAnswer& a) {
  const std::string query = " [" + kfuzz::describe(q) + "]";
  if (a.outcome != kfuzz::QueryAnswer::kPaths) {
    // The tree is the walks' own: the same negative cycles stop both.
    if (walks.outcome == kfuzz::QueryAnswer::kPaths)
      kfuzz::fail("simple paths: error \"" + a.message + "\" where walks answer" + query);
    return;
  }
  if (static_cast<long>(a.arcs.size()) > q.k) kfuzz::fail("simple paths: more than k" + query);
  std::set<std::vector<int>> seen;
  for (std::size_t i = 0; i < a.arcs.size(); ++i) {
    const std::string where = "simple path " + std::to_string(i + 1);
    const double c = a.cost[i];
    if (std::isnan(c)) kfuzz::fail(where + ": cost NaN" + query);
    if (i > 0 && !(c >= a.cost[i - 1]) &&
        !kfuzz::close(c, a.cost[i - 1], std::max(std::fabs(c), kfuzz::weightScale(q))))
      kfuzz::fail(where + ": cost " + kfuzz::num(c) + " after " + kfuzz::num(a.cost[i - 1]) +
                  query);
    if (!(c <= q.maxCost)) kfuzz::fail(where + ": above the bound" + query);
    kfuzz::checkWalk(q, a.arcs[i], c, where + query);
    std::set<int> nodes{q.start};
    int at = q.start;
    for (int p : a.arcs[i]) {
      const int e = (p < 0 ? -p : p) - 1;
      at = p > 0 ? q.to[e] : q.from[e];
      if (!nodes.insert(at).second) kfuzz::fail(where + ": node " + std::to_string(at) + " twice" + query);
    }
    if (!seen.insert(a.arcs[i]).second) kfuzz::fail(where + ": the same arcs twice" + query);
  }
  if (!kfuzz::referenceApplies(q)) return;
  std::vector<double> want = simpleCosts(q);
  while (!want.empty() && !(want.back() <= q.maxCost)) want.pop_back();
  if (static_cast<long>(want.size()) > q.k) want.resize(q.k);
  if (a.cost.size() != want.size())
    kfuzz::fail("simple paths: " + std::to_string(a.cost.size()) + ", expected " +
                std::to_string(want.size()) + query);
  for (std::size_t i = 0; i < want.size(); ++i)
    if (!kfuzz::close(a.cost[i], want[i], std::fabs(want[i])))
      kfuzz::fail("simple path " + std::to_string(i + 1) + ": cost " + kfuzz::num(a.cost[i]) +
                  ", expected " + kfuzz::num(want[i]) + query);
}

// Alternatives: simple paths, cheapest first, each within theta of every
// path before it, its overlap as reported; at theta = 1 the simple paths.
void checkOverlap(const kfuzz::QueryCase& q, double theta, const kfuzz::QueryAnswer& simple,
                  const kfuzz::QueryAnswer& a, const std::vector<double>& overlaps) {
  const std::string query = " [" + kfuzz::describe(q) + " theta=" + kfuzz::num(theta) + "]";
  bool negative = false;
  for (double w : q.weights) negative = negative || w < 0;
  if (a.outcome != kfuzz::QueryAnswer::kPaths) {
    if (!negative && simple.outcome == kfuzz::QueryAnswer::kPaths)
      kfuzz::fail("alternatives: error \"" + a.message + "\" where simple paths answer" + query);
    return;
  }
  if (negative) kfuzz::fail("alternatives: negative weights accepted" + query);
  if (theta >= 1) {
    if (a.arcs != simple.arcs || a.cost != simple.cost)
      kfuzz::fail("alternatives at theta 1 are not the simple paths" + query);
  } else {
    if (static_cast<long>(a.arcs.size()) > q.k) kfuzz::fail("alternatives: more than k" + query);
    std::set<std::vector<int>> seen;
    for (std::size_t i = 0; i < a.arcs.size(); ++i) {
      const std::string where = "alternative " + std::to_string(i + 1);
      if (i > 0 && !(a.cost[i] >= a.cost[i - 1]) &&
          !kfuzz::close(a.cost[i], a.cost[i - 1], std::max(std::fabs(a.cost[i]), kfuzz::weightScale(q))))
        kfuzz::fail(where + ": cheaper than the one before" + query);
      if (!(a.cost[i] <= q.maxCost)) kfuzz::fail(where + ": above the bound" + query);
      kfuzz::checkWalk(q, a.arcs[i], a.cost[i], where + query);
      std::set<int> nodes{q.start};
      for (int p : a.arcs[i]) {
        const int e = (p < 0 ? -p : p) - 1;
        if (!nodes.insert(p > 0 ? q.to[e] : q.from[e]).second) kfuzz::fail(where + ": not simple" + query);
      }
      if (!seen.insert(a.arcs[i]).second) kfuzz::fail(where + ": the same arcs twice" + query);
    }
    if (!a.arcs.empty() && !simple.arcs.empty() && a.cost[0] != simple.cost[0])
      kfuzz::fail("alternatives: the first is not a cheapest simple path" + query);
    // Every path proven: a prefix of the greedy choice, all of it unless the
    // search ran out of effort.
    std::vector<std::vector<int>> want;
    std::vector<double> wantCost;
    if (greedyAlternatives(q, theta, want, wantCost)) {
      if (a.arcs.size() > want.size() || (!a.stopped && a.arcs.size() != want.size()))
        kfuzz::fail("alternatives: " + std::to_string(a.arcs.size()) + " paths, the greedy choice " +
                    std::to_string(want.size()) + query);
      for (std::size_t i = 0; i < a.arcs.size(); ++i)
        if (a.arcs[i] != want[i] ||
            !kfuzz::close(a.cost[i], wantCost[i], std::max(std::fabs(wantCost[i]), kfuzz::weightScale(q))))
          kfuzz::fail("alternative " + std::to_string(i + 1) + " is not the greedy choice's" + query);
    }
  }
  if (overlaps.size() != a.arcs.size()) kfuzz::fail("alternatives: overlaps not one per path" + query);
  for (std::size_t i = 0; i < a.arcs.size(); ++i) {
    double worst = 0;
    for (std::size_t j = 0; j < i; ++j) {
      std::set<int> rows;
      for (int p : a.arcs[j]) rows.insert(p < 0 ? -p : p);
      double shared = 0;
      for (int p : a.arcs[i])
        if (rows.count(p < 0 ? -p : p)) shared += q.weights[(p < 0 ? -p : p) - 1];
      if (a.cost[j] > 0) {
        if (shared > theta * a.cost[j] * (1 + 1e-12))
          kfuzz::fail("alternative " + std::to_string(i + 1) + " shares " + kfuzz::num(shared) +
                      " with path " + std::to_string(j + 1) + query);
        worst = std::max(worst, shared / a.cost[j]);
      }
    }
    if (std::fabs(worst - overlaps[i]) > 1e-9 * (1 + worst))
      kfuzz::fail("alternative " + std::to_string(i + 1) + ": overlap " + kfuzz::num(overlaps[i]) +
                  ", computed " + kfuzz::num(worst) + query);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const kfuzz::QueryCase q = kfuzz::decodeQuery(data, size);
  // KPATHS_FUZZ_PRINT=1 shows each case before it runs, to read a crash input.
  static const bool print = std::getenv("KPATHS_FUZZ_PRINT") != nullptr;
  if (print) std::fprintf(stderr, "case: %s\n", kfuzz::describe(q).c_str());
  const kfuzz::QueryAnswer a = kfuzz::answerOf([&](kfuzz::QueryAnswer& out) { runQuery(q, out); });
  kfuzz::checkAnswer(q, a);
  const kfuzz::QueryAnswer kept =
      kfuzz::answerOf([&](kfuzz::QueryAnswer& out) { runGraphQuery(q, false, out); });
  if (kept.outcome != a.outcome || kept.arcs != a.arcs || kept.cost != a.cost)
    kfuzz::fail("a graph built once answers otherwise than the one-pair query [" +
                kfuzz::describe(q) + "]");
  const kfuzz::QueryAnswer simple =
      kfuzz::answerOf([&](kfuzz::QueryAnswer& out) { runGraphQuery(q, true, out); });
  checkSimple(q, a, simple);
  // The overlap bound from the bytes already read: 0, 1/4, ..., 1.
  const double theta = static_cast<double>(q.k % 5) / 4;
  std::vector<double> overlaps;
  const kfuzz::QueryAnswer alt = kfuzz::answerOf(
      [&](kfuzz::QueryAnswer& out) { runGraphQuery(q, true, out, theta, &overlaps); });
  checkOverlap(q, theta, simple, alt, overlaps);
  // Both ends in turns of a label or two: the same paths (as far as both
  // went: other turns make other labels, so the effort bound may stop one
  // earlier). About one case in sixteen makes the lists on threads whatever
  // the size of the graph: starting threads is dear in this build (one case
  // in four ran a third as many cases).
  const long long mix = q.k + static_cast<long long>(q.from.size());
  const int threadedNodes = mix % 16 == 0 ? 0 : -1;
  // Every other case with every bound from the first paths on (small
  // graphs never reach the label counts at which they join), every sixth
  // with pair lists that may not fit, about one in five with exact and
  // mixed lists that may not, one in seven with those lists made for caps
  // close to the search's, and one in three with the least costs off each
  // chosen path kept from path to path.
  const bool everyBound = mix % 2 == 0;
  const long long pairRoom = mix % 3 == 0 ? 1 + q.start % 16 : 0;
  const long long listRoom = mix % 5 == 0 ? 1 + q.target % 24 : 0;
  const bool narrowLists = mix % 7 == 3;
  const bool keepApart = mix % 3 == 1;
  const kfuzz::QueryAnswer turns = kfuzz::answerOf([&](kfuzz::QueryAnswer& out) {
    runGraphQuery(q, true, out, theta, nullptr, 1, threadedNodes, everyBound, pairRoom,
                  listRoom, narrowLists, keepApart);
  });
  const std::size_t both = std::min(turns.arcs.size(), alt.arcs.size());
  if (turns.outcome != alt.outcome ||
      !std::equal(alt.arcs.begin(), alt.arcs.begin() + both, turns.arcs.begin()) ||
      !std::equal(alt.cost.begin(), alt.cost.begin() + both, turns.cost.begin()))
    kfuzz::fail("alternatives from both ends in short turns differ [" + kfuzz::describe(q) + "]");
  return 0;
}
