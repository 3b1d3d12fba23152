// A path query decoded from fuzzer bytes, and the checks of its answer.
// Nothing here calls the library: a target decodes a QueryCase, runs it
// through the library in one small function that fills a QueryAnswer, and
// hands both to checkAnswer. When the query API changes, only that function
// changes.
//
// What is checked, on every answer:
//   - at most k paths; costs not NaN and nondecreasing (within 1e-9 of the
//     largest weight in magnitude, the scale at which distances round);
//   - every path a walk of input arcs from start to target (signed 1-based
//     positions, negative only in undirected graphs) whose weights add to its
//     cost: either as a double sum in path order or, within 1e-9 of the sum of
//     magnitudes, as the exact sum (a sum beyond the double range as an
//     infinity of its sign);
//   - every cost within the bound; no two identical arc sequences (an
//     undirected self-loop counts as one arc, whichever sign names it);
//   - only std::invalid_argument and std::out_of_range escape.
// When every weight is a small number (a multiple of 1/2 up to 1e6 in
// magnitude) or +Inf, the answer is also computed by brute force: the
// expected error (a negative cycle on the way, or infinitely many paths
// within the bound under requireFinite), or else the exact list of the
// cheapest costs. Walks over +Inf arcs may be returned (at cost +Inf, all of
// them up to k) or left out, but no walk of finite cost may be lost.
#ifndef KPATHS_FUZZ_QUERY_CASE_H
#define KPATHS_FUZZ_QUERY_CASE_H

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <queue>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "byte_reader.h"

namespace kfuzz {

const double kInf = std::numeric_limits<double>::infinity();

// An undirected self-loop is one arc: its two directions are the same
// traversal, so walks that differ only in the sign naming it are the same.
const bool kSelfLoopIsOneArc = true;

struct QueryCase {
  int numNodes = 1;
  std::vector<int> from, to;  // 0-based arc ends
  std::vector<double> weights;
  int directed = 1;
  int start = 0;
  int target = 0;
  int k = 1;
  double maxCost = kInf;
  bool requireFinite = false;
};

struct QueryAnswer {
  enum Outcome { kPaths, kInvalidArgument, kOutOfRange };
  Outcome outcome = kPaths;
  std::string message;
  std::vector<std::vector<int>> arcs;  // signed 1-based arc positions
  std::vector<double> cost;
  bool stopped = false;  // alternatives: the search ran out of effort
};

inline std::string num(double x) {
  char b[64];
  std::snprintf(b, sizeof b, "%.17g", x);
  return b;
}

inline std::string describe(const QueryCase& q) {
  std::string s = "n=" + std::to_string(q.numNodes) + " directed=" + std::to_string(q.directed) +
                  " start=" + std::to_string(q.start) + " target=" + std::to_string(q.target) +
                  " k=" + std::to_string(q.k) + " maxCost=" + num(q.maxCost) +
                  " requireFinite=" + std::to_string(q.requireFinite) + " arcs:";
  for (size_t i = 0; i < q.from.size(); ++i)
    s += " " + std::to_string(q.from[i]) + ">" + std::to_string(q.to[i]) + ":" + num(q.weights[i]);
  return s;
}

// Byte 0: bit 0 undirected, bit 1 requireFinite, bit 2 the table of extreme
// weights. Then nodes, start, target, k, bound, and three bytes per arc.
//
// KPATHS_FUZZ_SKIP in the environment keeps open faults from hiding others:
// a list holding "loops" decodes no undirected self-loops, "extreme" only
// the table of small weights.
inline bool skipping(const char* what) {
  const char* v = std::getenv("KPATHS_FUZZ_SKIP");
  return v && std::strstr(v, what) != nullptr;
}

inline QueryCase decodeQuery(const uint8_t* data, size_t size) {
  static const bool skipLoops = skipping("loops"), skipExtreme = skipping("extreme");
  static const double tame[] = {0, 1, 2, 3, 5, 8, -1, -2, -3, 0.5, -0.5, 10, 1, 1, 2, 4};
  static const double wild[] = {0,        1,       -1,     2,      -2,    1e308,    -1e308,
                                kInf,     0.5,     1e300,  -1e300, 5e307, -5e307,   DBL_MAX,
                                -DBL_MAX, DBL_MIN, 1e-300, 3,      kInf,  8.98e307, -8.98e307};
  static const double bounds[] = {kInf, -kInf, 0,     1,      2,       3,  5,   10,
                                  -1,   -5,    1e308, -1e308, DBL_MAX, 20, 100, 0.5};
  ByteReader in(data, size);
  QueryCase q;
  const uint8_t flags = in.byte();
  q.directed = (flags & 1) ? 0 : 1;
  q.requireFinite = (flags & 2) != 0;
  const bool extreme = (flags & 4) != 0 && !skipExtreme;
  q.numNodes = 1 + in.pick(12);
  q.start = in.pick(q.numNodes);
  q.target = in.pick(q.numNodes);
  q.k = 1 + in.pick(64);
  q.maxCost = bounds[in.pick(sizeof bounds / sizeof bounds[0])];
  const int m = in.pick(41);
  for (int i = 0; i < m && in.left() > 0; ++i) {
    const int f = in.pick(q.numNodes), t = in.pick(q.numNodes);
    const double w = extreme ? wild[in.pick(sizeof wild / sizeof wild[0])]
                             : tame[in.pick(sizeof tame / sizeof tame[0])];
    if (skipLoops && q.directed == 0 && f == t) continue;
    q.from.push_back(f);
    q.to.push_back(t);
    q.weights.push_back(w);
  }
  return q;
}

// ---- Brute force, for small exact weights ---------------------------------

struct RefArc {
  int from, to, position;
  double weight;
};

inline std::vector<RefArc> traversals(const QueryCase& q) {
  std::vector<RefArc> arcs;
  for (size_t i = 0; i < q.from.size(); ++i) {
    const int p = static_cast<int>(i) + 1;
    arcs.push_back({q.from[i], q.to[i], p, q.weights[i]});
    if (q.directed == 0 && !(kSelfLoopIsOneArc && q.from[i] == q.to[i]))
      arcs.push_back({q.to[i], q.from[i], -p, q.weights[i]});
  }
  return arcs;
}

// Small exact weights, and +Inf: an arc of weight +Inf may be kept (its
// walks cost +Inf) or treated as absent, but walks of finite cost must come
// out as if it were absent.
inline bool referenceApplies(const QueryCase& q) {
  for (double w : q.weights)
    if (w != kInf && (!(std::fabs(w) <= 1e6) || w * 2 != std::floor(w * 2))) return false;
  return true;
}

struct Expected {
  enum Kind { kError, kPathCosts, kEither };
  Kind kind = kPathCosts;
  std::string why;
  std::vector<double> cost;  // the cheapest costs, ascending
  bool complete = true;      // false: only a prefix was found within the work cap
};

// Without exact weights only negative cycles that are certain are looked
// for: those of one or two arcs (the sign of a sum of two doubles survives
// rounding) and those of arcs up to 1e6 in magnitude. Every outcome but
// paths on such a graph is then left open.
inline Expected bruteForce(const QueryCase& q, bool exact) {
  const int n = q.numNodes;
  const std::vector<RefArc> arcs = traversals(q);
  // The nodes on some walk from start to target.
  auto reach = [&](int origin, bool forward, bool finiteOnly = false) {
    std::vector<char> seen(n, 0);
    std::vector<int> stack{origin};
    seen[origin] = 1;
    while (!stack.empty()) {
      int u = stack.back();
      stack.pop_back();
      for (const RefArc& a : arcs) {
        if (finiteOnly && a.weight == kInf) continue;
        int x = forward ? a.from : a.to, y = forward ? a.to : a.from;
        if (x == u && !seen[y]) seen[y] = 1, stack.push_back(y);
      }
    }
    return seen;
  };
  const std::vector<char> fromStart = reach(q.start, true), toTarget = reach(q.target, false);
  std::vector<char> onWay(n);
  for (int v = 0; v < n; ++v) onWay[v] = fromStart[v] && toTarget[v];

  Expected e;
  if (!onWay[q.start]) return e;  // no walk at all

  // Cheapest nonempty walk of finite arcs between nodes on the way
  // (Floyd-Warshall; the weights are exact in doubles).
  std::vector<std::vector<double>> plus(n, std::vector<double>(n, kInf));
  for (const RefArc& a : arcs)
    if (onWay[a.from] && onWay[a.to] && (exact ? a.weight != kInf : std::fabs(a.weight) <= 1e6))
      plus[a.from][a.to] = std::min(plus[a.from][a.to], a.weight);
  int shortCycle = -1;
  for (const RefArc& a : arcs) {
    if (!onWay[a.from] || !onWay[a.to]) continue;
    if (a.from == a.to && a.weight < 0) shortCycle = a.from;
    for (const RefArc& b : arcs)
      if (b.from == a.to && b.to == a.from && &a != &b &&
          static_cast<long double>(a.weight) + b.weight < 0)
        shortCycle = a.from;
  }
  for (int w = 0; w < n; ++w)
    for (int u = 0; u < n; ++u)
      for (int v = 0; v < n; ++v)
        if (plus[u][w] + plus[w][v] < plus[u][v]) plus[u][v] = plus[u][w] + plus[w][v];
  // A negative cycle reached from the start only over +Inf arcs is left
  // open, as the sum of +Inf and unbounded negative costs has no value; so
  // is one under the bound -Inf, which no walk meets.
  const std::vector<char> finiteFromStart = reach(q.start, true, true),
                          finiteToTarget = reach(q.target, false, true);
  for (int u = 0; u < n; ++u)
    if (onWay[u] && (plus[u][u] < 0 || u == shortCycle)) {
      e.kind = finiteFromStart[u] && finiteToTarget[u] && q.maxCost > -kInf ? Expected::kError
                                                                            : Expected::kEither;
      e.why = "a negative cycle through node " + std::to_string(u) + " lies on the way";
      if (e.kind == Expected::kEither) e.complete = false;
      return e;
    }
  if (!exact) {
    e.kind = Expected::kEither;
    e.complete = false;
    return e;
  }
  auto dist = [&](int u, int v) { return u == v ? std::min(0.0, plus[u][v]) : plus[u][v]; };

  // With k = 1 only the cheapest path is asked for; whether the query is
  // refused then is left open.
  if (q.requireFinite && q.k == 1) e.kind = Expected::kEither;
  if (q.requireFinite && q.k > 1) {
    for (int u = 0; u < n; ++u) {
      if (!onWay[u] || plus[u][u] == kInf) continue;
      const double through = dist(q.start, u) + dist(u, q.target);
      if (through > q.maxCost) continue;
      // Reached only over +Inf arcs: left open, with the +Inf walks.
      if (plus[u][u] == 0 && through == kInf) e.kind = Expected::kEither;
      if (plus[u][u] == 0 && through < kInf) {
        e.kind = Expected::kError;
        e.why = "a cycle of weight 0 through node " + std::to_string(u) + " within the bound";
        return e;
      }
    }
    // Every cycle on the way, +Inf arcs included, gives infinitely many
    // walks within an infinite bound; whether that is refused is left open.
    for (const RefArc& a : arcs)
      if (q.maxCost == kInf && onWay[a.from] && onWay[a.to] && reach(a.to, true)[a.from])
        e.kind = Expected::kEither;
  }

  // Walks in order of cost: best first with the exact distance to the
  // target as the estimate, ties by length, so every walk comes in time.
  struct Entry {
    double f, g;
    int node, length;
    size_t order;
  };
  auto later = [](const Entry& a, const Entry& b) {
    if (a.f != b.f) return a.f > b.f;
    if (a.length != b.length) return a.length > b.length;
    return a.order > b.order;
  };
  std::priority_queue<Entry, std::vector<Entry>, decltype(later)> open(later);
  size_t pushed = 0;
  const size_t cap = 200000;
  open.push({dist(q.start, q.target), 0, q.start, 0, pushed++});
  while (!open.empty() && static_cast<int>(e.cost.size()) < q.k) {
    Entry x = open.top();
    open.pop();
    if (x.f > q.maxCost) break;
    if (x.node == q.target) e.cost.push_back(x.g);
    for (const RefArc& a : arcs) {
      if (a.from != x.node || !onWay[a.to]) continue;
      if (pushed >= cap) {
        e.complete = false;
        return e;
      }
      double g = x.g + a.weight;
      open.push({g + dist(a.to, q.target), g, a.to, x.length + 1, pushed++});
    }
  }
  return e;
}

// ---- The checks -----------------------------------------------------------

inline bool close(double a, double b, double scale) {
  if (a == b) return true;
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  return std::fabs(a - b) <= 1e-9 * std::max(1.0, scale);
}

inline void checkWalk(const QueryCase& q, const std::vector<int>& path, double cost,
                      const std::string& where) {
  const int m = static_cast<int>(q.from.size());
  int at = q.start;
  long double exact = 0, magnitude = 0;
  double inOrder = 0;
  for (size_t j = 0; j < path.size(); ++j) {
    const int p = path[j];
    if (p == 0 || p > m || p < -m) fail(where + ": arc position " + std::to_string(p));
    if (p < 0 && q.directed) fail(where + ": a reversed arc in a directed graph");
    const int i = (p < 0 ? -p : p) - 1;
    const int tail = p > 0 ? q.from[i] : q.to[i], head = p > 0 ? q.to[i] : q.from[i];
    if (tail != at)
      fail(where + ": step " + std::to_string(j + 1) + " (arc " + std::to_string(p) +
           ") leaves node " + std::to_string(tail) + ", not " + std::to_string(at));
    at = head;
    exact += q.weights[i];
    magnitude += std::fabs(static_cast<long double>(q.weights[i]));
    inOrder += q.weights[i];
  }
  if (at != q.target) fail(where + ": ends at node " + std::to_string(at));
  if (cost == inOrder) return;
  const bool beyond = std::fabs(exact) > static_cast<long double>(DBL_MAX);
  if (beyond && cost == (exact > 0 ? kInf : -kInf)) return;
  if (!beyond && close(cost, static_cast<double>(exact),
                       static_cast<double>(std::min(magnitude, (long double)DBL_MAX))))
    return;
  fail(where + ": cost " + num(cost) + ", but its weights add to " +
       num(static_cast<double>(exact)) + " (in path order " + num(inOrder) + ")");
}

// The largest finite weight in magnitude: the order of the paths is exact up
// to rounding at the scale of the distances, which weights of this size set.
inline double weightScale(const QueryCase& q) {
  double scale = 0;
  for (double w : q.weights)
    if (std::isfinite(w)) scale = std::max(scale, std::fabs(w));
  return scale;
}

inline void checkAnswer(const QueryCase& q, const QueryAnswer& a) {
  const std::string query = " [" + describe(q) + "]";
  const bool exact = referenceApplies(q);
  const Expected e = bruteForce(q, exact);

  if (a.outcome != QueryAnswer::kPaths) {
    if (e.kind == Expected::kPathCosts)
      fail("error \"" + a.message + "\" for a query that has an answer" + query);
    return;
  }
  if (e.kind == Expected::kError) fail("paths returned, but expected an error: " + e.why + query);

  if (a.arcs.size() != a.cost.size()) fail("as many costs as paths" + query);
  if (static_cast<long>(a.arcs.size()) > q.k)
    fail(std::to_string(a.arcs.size()) + " paths for k = " + std::to_string(q.k) + query);
  std::set<std::vector<int>> seen;
  for (size_t i = 0; i < a.arcs.size(); ++i) {
    const std::string where = "path " + std::to_string(i + 1);
    const double c = a.cost[i];
    if (std::isnan(c)) fail(where + ": cost NaN" + query);
    if (i > 0 && !(c >= a.cost[i - 1]) &&
        !close(c, a.cost[i - 1], std::max(std::fabs(c), weightScale(q))))
      fail(where + ": cost " + num(c) + " after " + num(a.cost[i - 1]) + query);
    if (!(c <= q.maxCost) && !close(c, q.maxCost, std::fabs(c)))
      fail(where + ": cost " + num(c) + " above the bound" + query);
    checkWalk(q, a.arcs[i], c, where + query);
    std::vector<int> key = a.arcs[i];
    for (int& p : key)
      if (kSelfLoopIsOneArc && p < 0 && q.from[-p - 1] == q.to[-p - 1]) p = -p;
    if (!seen.insert(key).second) fail(where + ": the same arcs as an earlier path" + query);
  }

  if (!exact || e.kind == Expected::kError) return;
  // Walks over +Inf arcs come last; they are all there or none is.
  const size_t got = a.cost.size(), want = e.cost.size();
  const size_t finite = std::find(e.cost.begin(), e.cost.end(), kInf) - e.cost.begin();
  const bool countOk = e.complete ? (got == want || got == finite) : got >= std::min(want, finite);
  if (!countOk)
    fail(std::to_string(got) + " paths, expected " + std::to_string(want) +
         (finite < want ? " (or " + std::to_string(finite) + " without +Inf arcs)" : "") +
         (e.complete ? "" : " or more") + query);
  for (size_t i = 0; i < std::min(got, want); ++i)
    if (!close(a.cost[i], e.cost[i], std::fabs(e.cost[i])))
      fail("path " + std::to_string(i + 1) + ": cost " + num(a.cost[i]) + ", expected " +
           num(e.cost[i]) + query);
}

// Runs call, turning the exceptions a query may raise into outcomes; any
// other exception is a finding.
template <class Call>
QueryAnswer answerOf(Call call) {
  QueryAnswer a;
  try {
    call(a);
  } catch (const std::invalid_argument& x) {
    a = QueryAnswer();
    a.outcome = QueryAnswer::kInvalidArgument;
    a.message = x.what();
  } catch (const std::out_of_range& x) {
    a = QueryAnswer();
    a.outcome = QueryAnswer::kOutOfRange;
    a.message = x.what();
  } catch (const std::exception& x) {
    fail(std::string("unexpected exception: ") + x.what());
  } catch (...) {
    fail("an exception that is not a std::exception");
  }
  return a;
}

}  // namespace kfuzz

#endif
