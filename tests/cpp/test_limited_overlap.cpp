// Alternatives with limited overlap against a brute force: every simple path
// listed, ordered by cost, arcs and input rows, then chosen greedily. Seeded
// random graphs, directed and undirected, with ties, zero weights and
// parallel arcs; and the limits of a query as a table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/limited_overlap.h"
#include "engine/interrupt.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();

struct Rows {
  int n;
  bool directed;
  std::vector<int> from, to;
  std::vector<double> weight;
};

// The graph the search reads: no self-loop, no infinite weight.
struct Built {
  ArcGraph g;
  PathTree tree;
};

void build(const Rows& r, int target, Built& out) {
  ArcGraph all;
  buildArcGraph(all, r.n, r.from.data(), r.to.data(), r.weight.data(),
                static_cast<int>(r.from.size()), r.directed ? 1 : 0, true);
  std::vector<char> keep(all.arcCount());
  for (int v = 0; v < all.numNodes; ++v)
    for (int a = all.first[v]; a < all.first[v + 1]; ++a)
      keep[a] = all.head[a] != v && std::isfinite(all.weight[a]);
  std::vector<int> original;
  buildArcSubgraph(out.g, all, keep, original);
  dijkstraPathTree(out.g, target, out.tree);
}

struct Found {
  std::vector<std::vector<int>> paths;  // as input rows, 0-based
  std::vector<double> cost, overlap;
};

int rowOf(const ArcGraph& g, int a) { return std::abs(g.position[a]) - 1; }

double sumInOrder(const ArcGraph& g, const std::vector<int>& arcs) {
  double c = 0;
  for (int a : arcs) c += g.weight[a];
  return c;
}

// Every simple path, then the greedy choice.
Found bruteForce(const ArcGraph& g, int s, int t, const OverlapLimits& lim, int k) {
  std::vector<std::vector<int>> all;
  std::vector<int> path;
  std::vector<char> on(g.numNodes, 0);
  std::function<void(int)> walk = [&](int u) {
    if (u == t) {
      all.push_back(path);
      return;
    }
    on[u] = 1;
    for (int a = g.first[u]; a < g.first[u + 1]; ++a)
      if (!on[g.head[a]]) {
        path.push_back(a);
        walk(g.head[a]);
        path.pop_back();
      }
    on[u] = 0;
  };
  walk(s);
  std::vector<double> cost(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) cost[i] = sumInOrder(g, all[i]);
  std::vector<std::size_t> order(all.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    if (cost[x] != cost[y]) return cost[x] < cost[y];
    if (all[x].size() != all[y].size()) return all[x].size() < all[y].size();
    for (std::size_t i = 0; i < all[x].size(); ++i)
      if (all[x][i] != all[y][i]) return rowOf(g, all[x][i]) < rowOf(g, all[y][i]);
    return false;
  });
  Found f;
  std::vector<std::set<int>> rows;
  std::vector<std::size_t> chosen;
  for (std::size_t i : order) {
    if (static_cast<int>(chosen.size()) >= k) break;
    if (cost[i] > lim.maxCost) break;
    if (!chosen.empty() && std::isfinite(lim.maxStretch) &&
        cost[i] > lim.maxStretch * cost[chosen[0]])
      break;
    bool fits = true;
    double worst = 0;
    for (std::size_t j = 0; j < chosen.size() && fits; ++j) {
      double shared = 0;
      int count = 0;
      for (int a : all[i])
        if (rows[j].count(rowOf(g, a))) {
          shared += g.weight[a];
          ++count;
        }
      const double cq = cost[chosen[j]];
      if (cq > 0) {
        fits = shared <= overlapBudget(lim.theta, cq);
        worst = std::max(worst, shared / cq);
      } else {
        fits = count < static_cast<int>(all[chosen[j]].size()) || all[i] != all[chosen[j]];
      }
    }
    if (!fits) continue;
    chosen.push_back(i);
    std::set<int> r;
    std::vector<int> asRows;
    for (int a : all[i]) {
      r.insert(rowOf(g, a));
      asRows.push_back(rowOf(g, a));
    }
    rows.push_back(r);
    f.paths.push_back(asRows);
    f.cost.push_back(cost[i]);
    f.overlap.push_back(worst);
  }
  return f;
}

template <class Search = LimitedOverlapSearch>
Found search(const ArcGraph& g, const PathTree& tree, int s, int t, const OverlapLimits& lim,
             int k, bool* exhausted = nullptr) {
  Search q(g, tree.dist.data(), s, t, lim);
  Found f;
  std::vector<int> arcs;
  double cost, overlap;
  while (static_cast<int>(f.paths.size()) < k && q.next(arcs, cost, overlap)) {
    std::vector<int> asRows;
    for (int a : arcs) asRows.push_back(rowOf(g, a));
    f.paths.push_back(asRows);
    f.cost.push_back(cost);
    f.overlap.push_back(overlap);
  }
  if (exhausted) *exhausted = q.exhausted();
  return f;
}

Rows randomRows(std::mt19937& rng, int n, int m, bool directed, bool zeros) {
  Rows r{n, directed, {}, {}, {}};
  std::uniform_int_distribution<int> node(0, n - 1);
  std::uniform_int_distribution<int> w(zeros ? 0 : 1, 4);  // few values: many ties
  for (int i = 0; i < m; ++i) {
    r.from.push_back(node(rng));
    r.to.push_back(node(rng));
    r.weight.push_back(w(rng));
  }
  return r;
}

void expectSame(const Found& want, const Found& got, const char* what) {
  ASSERT_EQ(want.paths.size(), got.paths.size()) << what;
  for (std::size_t i = 0; i < want.paths.size(); ++i) {
    EXPECT_EQ(want.paths[i], got.paths[i]) << what << " path " << i;
    EXPECT_EQ(want.cost[i], got.cost[i]) << what << " path " << i;
    EXPECT_NEAR(want.overlap[i], got.overlap[i], 1e-12) << what << " path " << i;
  }
}

// Both ends in turns of about first labels, without a head start.
OverlapLimits inTurns(OverlapLimits lim, long long first, bool endFirst) {
  lim.firstTurn = first;
  lim.headStart = 0;
  lim.endFirst = endFirst;
  return lim;
}

// The search against the brute force's answer: plain, and with the mixed
// bounds from the second path on and those of pairs of chosen paths from the
// third (as long routes get them). A key takes the largest bound, so one
// that is too high shows with the others beside it. Then from both ends in
// turns of a label or a few, the end first every other time (every path the
// first proof of either end, in any order of turns).
void expectBruteForce(const Found& want, const Built& b, int s, int t, OverlapLimits lim, int k,
                      const std::string& what) {
  static int calls = 0;
  ++calls;
  expectSame(want, search(b.g, b.tree, s, t, lim, k), what.c_str());
  lim.mixedBoundsAfter = 0;
  lim.pairBoundsAfter = 0;
  expectSame(want, search(b.g, b.tree, s, t, lim, k), ("all bounds, " + what).c_str());
  lim = inTurns(lim, calls % 2 ? 1 : 3, calls % 2 == 1);
  // Every third graph, the exact and mixed lists made for caps close to
  // the search's: the search's own, or a wider one whose ellipse holds no
  // more nodes.
  if (calls % 3 == 0) {
    lim.listEllipseNodes = 0;
    lim.listEllipseGrowth = calls % 2;
  }
  // Every other graph, each chosen path's least costs off it kept from
  // path to path (as for many chosen paths).
  if (calls % 2 == 0) lim.freshApartPaths = calls % 4 == 0 ? 0 : 1;
  expectSame(want, search<TwoEndedSearch>(b.g, b.tree, s, t, lim, k),
             ("all bounds, both ends, " + what).c_str());
  // Exact and mixed lists too large to make: their constraints bound by
  // the other lists alone.
  {
    OverlapLimits small = lim;
    small.listRoom = 1 + calls % 12;
    expectSame(want, search<TwoEndedSearch>(b.g, b.tree, s, t, small, k),
               ("all bounds, both ends, list room " + std::to_string(small.listRoom) + ", " +
                what).c_str());
  }
  // The lists made side by side, on a few of the graphs.
  if (calls % 8 == 0) {
    lim.threads = 3;
    lim.threadedNodes = 0;
    expectSame(want, search<TwoEndedSearch>(b.g, b.tree, s, t, lim, k),
               ("all bounds, both ends, 3 threads, " + what).c_str());
    // Some pairs' lists too large to keep.
    lim.pairRoom = 8;
    expectSame(want, search<TwoEndedSearch>(b.g, b.tree, s, t, lim, k),
               ("all bounds, both ends, 3 threads, room 8, " + what).c_str());
    lim.listRoom = 6;
    expectSame(want, search<TwoEndedSearch>(b.g, b.tree, s, t, lim, k),
               ("all bounds, both ends, 3 threads, list room 6, " + what).c_str());
  }
}

// The long brute-force suites run in shards, one test each, so that ctest
// runs them side by side: every shard makes all the graphs (one sequence of
// the generator) and checks its own rounds.
const int kShards = 4;
class LimitedOverlapRounds : public ::testing::TestWithParam<int> {
 protected:
  bool mine(int round) const { return round / 2 % kShards == GetParam(); }
};
INSTANTIATE_TEST_SUITE_P(Shard, LimitedOverlapRounds, ::testing::Range(0, kShards));

TEST_P(LimitedOverlapRounds, MatchBruteForceOnRandomGraphs) {
  std::mt19937 rng(20261230);
  const double thetas[] = {0, 0.2, 0.5, 0.75, 0.9};
  int cases = 0, nonTrivial = 0;
  for (int round = 0; round < 400; ++round) {
    const bool directed = round % 2 == 0;
    const int n = 4 + round % 6;
    const int m = directed ? n * 3 : n * 2;
    Rows r = randomRows(rng, n, m, directed, round % 3 == 0);
    if (!mine(round)) continue;
    const int s = 0, t = n - 1;
    Built b;
    build(r, t, b);
    for (double theta : thetas) {
      OverlapLimits lim;
      lim.theta = theta;
      if (round % 5 == 1) lim.maxStretch = 1.5;
      if (round % 7 == 2) lim.maxCost = 6;
      const Found want = bruteForce(b.g, s, t, lim, 6);
      expectBruteForce(want, b, s, t, lim, 6,
                       "round " + std::to_string(round) + " theta " + std::to_string(theta));
      ++cases;
      if (want.paths.size() > 2) ++nonTrivial;
    }
  }
  EXPECT_GT(nonTrivial, cases / 4);  // the graphs do offer alternatives
}

// Many chosen paths: past eight (a label's overlaps are compared through
// two words of levels) and past sixteen (beyond them only in full).
TEST_P(LimitedOverlapRounds, ManyChosenPathsMatchBruteForce) {
  std::mt19937 rng(31);
  int past8 = 0, past16 = 0;
  for (int round = 0; round < 40; ++round) {
    const bool directed = round % 2 == 0;
    const int n = 6 + round % 2;
    Rows r = randomRows(rng, n, directed ? n * 3 + 2 : n * 2 + 3, directed, round % 4 == 0);
    if (!mine(round)) continue;
    Built b;
    build(r, n - 1, b);
    for (double theta : {0.6, 0.8, 0.95}) {
      OverlapLimits lim;
      lim.theta = theta;
      const Found want = bruteForce(b.g, 0, n - 1, lim, 24);
      expectBruteForce(want, b, 0, n - 1, lim, 24, "round " + std::to_string(round));
      past8 += want.paths.size() > 9;
      past16 += want.paths.size() > 17;
    }
  }
  EXPECT_GT(past8, 20 / kShards);
  EXPECT_GT(past16, 5 / kShards);
}

// Weights in hundredths, as road travel times come: sums in other orders
// round apart, so an overlap exactly at its budget, or two routes of one
// cost, must come out as summed in travel order. Dense graphs, theta 0.5,
// where completions along a chosen path reach the budget exactly.
TEST_P(LimitedOverlapRounds, DecimalWeightsAsSummed) {
  std::mt19937 rng(7);
  const double values[] = {0.1, 0.2, 0.3, 0.07, 0.11, 0.42, 0.58, 0.19};
  std::uniform_int_distribution<int> pick(0, 7);
  int cases = 0, nonTrivial = 0;
  for (int round = 0; round < 300; ++round) {
    const bool directed = round % 2 == 0;
    const int n = 5 + round % 5;
    Rows r = randomRows(rng, n, directed ? n * 3 : n * 2 + 1, directed, false);
    for (double& w : r.weight) w = values[pick(rng)];
    if (!mine(round)) continue;
    Built b;
    build(r, n - 1, b);
    for (double theta : {0.3, 0.5, 0.6}) {
      OverlapLimits lim;
      lim.theta = theta;
      const Found want = bruteForce(b.g, 0, n - 1, lim, 8);
      expectBruteForce(want, b, 0, n - 1, lim, 8, "round " + std::to_string(round));
      ++cases;
      if (want.paths.size() > 2) ++nonTrivial;
    }
  }
  EXPECT_GT(nonTrivial, cases / 4);
}

// Two parallel routes and a shared middle: 0-1 (2), then 1-3 either
// directly (4) or via 2 (2 + 2), then 3-4 (2); and 0-4 directly (12).
Rows ladder() {
  return Rows{5, true, {0, 1, 1, 2, 3, 0}, {1, 3, 2, 3, 4, 4}, {2, 4, 2, 2, 2, 12}};
}

TEST(LimitedOverlap, LimitsAsATable) {
  // Paths: A = rows 0,1,4 (cost 8), B = 0,2,3,4 (8, ties A but has more
  // arcs), C = 5 (12). B shares 4 of A's 8: exactly half.
  struct Case {
    double theta, stretch, maxCost;
    std::vector<std::vector<int>> paths;
  } cases[] = {
      {0.5, kInf, kInf, {{0, 1, 4}, {0, 2, 3, 4}, {5}}},  // exactly at the bound qualifies
      {0.49, kInf, kInf, {{0, 1, 4}, {5}}},               // just below it does not
      {0, kInf, kInf, {{0, 1, 4}, {5}}},                  // arc-disjoint
      {0.5, 1.25, kInf, {{0, 1, 4}, {0, 2, 3, 4}}},       // stretch drops C
      {0.5, kInf, 7.5, {}},                               // nothing within the cost bound
  };
  Rows r = ladder();
  Built b;
  build(r, 4, b);
  for (const Case& c : cases) {
    OverlapLimits lim;
    lim.theta = c.theta;
    lim.maxStretch = c.stretch;
    lim.maxCost = c.maxCost;
    const Found got = search(b.g, b.tree, 0, 4, lim, 10);
    EXPECT_EQ(c.paths, got.paths) << "theta " << c.theta;
    expectSame(bruteForce(b.g, 0, 4, lim, 10), got, "table");
    expectSame(got, search<TwoEndedSearch>(b.g, b.tree, 0, 4, inTurns(lim, 1, true), 10),
               "table, both ends");
  }
}

TEST(LimitedOverlap, StartIsTargetAndUnreachable) {
  Rows r = ladder();
  Built b;
  build(r, 0, b);
  OverlapLimits lim;
  lim.theta = 0.5;
  Found same = search(b.g, b.tree, 0, 0, lim, 5);
  ASSERT_EQ(1u, same.paths.size());
  EXPECT_TRUE(same.paths[0].empty());
  EXPECT_EQ(0, same.cost[0]);
  Found none = search(b.g, b.tree, 4, 0, lim, 5);  // nothing leaves node 4
  EXPECT_TRUE(none.paths.empty());
  lim = inTurns(lim, 1, true);
  expectSame(same, search<TwoEndedSearch>(b.g, b.tree, 0, 0, lim, 5), "both ends, start");
  EXPECT_TRUE(search<TwoEndedSearch>(b.g, b.tree, 4, 0, lim, 5).paths.empty());
}

TEST(LimitedOverlap, UndirectedSharesEdgesEitherWay) {
  // A square 0-1-3 and 0-2-3 with a diagonal 1-2: the path 0-2-1-3 uses the
  // diagonal; the edge 1-2 walked either way is the same edge.
  Rows r{4, false, {0, 1, 0, 2, 1}, {1, 3, 2, 3, 2}, {1, 1, 1, 1, 1}};
  Built b;
  build(r, 3, b);
  for (double theta : {0.0, 0.34, 0.5, 0.7}) {
    OverlapLimits lim;
    lim.theta = theta;
    expectSame(bruteForce(b.g, 0, 3, lim, 10), search(b.g, b.tree, 0, 3, lim, 10), "square");
  }
}

// Route A = rows 0-3 (1.32 + 8.44 + 9.43 + 0.33 = 19.52), B = rows 0, 1, 4
// (19.76) shares exactly half of A in hundredths, C = rows 5, 6 (25). Summed
// from the start, B's share rounds a unit in the last place above half of A;
// from the end, below. B qualifies either way, and both ends give one set.
TEST(LimitedOverlap, AnOverlapAtItsBudgetQualifiesFromEitherEnd) {
  const std::vector<std::set<int>> want = {{0, 1, 2, 3}, {0, 1, 4}, {5, 6}};
  for (bool directed : {true, false}) {
    Rows r{6, directed, {0, 1, 2, 3, 2, 0, 5}, {1, 2, 3, 4, 4, 5, 4},
           {1.32, 8.44, 9.43, 0.33, 10, 12, 13}};
    for (int end : {4, 0}) {
      if (directed && end == 0) continue;
      Built b;
      build(r, end, b);
      OverlapLimits lim;
      lim.theta = 0.5;
      const Found got = search(b.g, b.tree, 4 - end, end, lim, 10);
      std::vector<std::set<int>> sets;
      for (const auto& p : got.paths) sets.emplace_back(p.begin(), p.end());
      EXPECT_EQ(want, sets) << (directed ? "directed" : "undirected") << ", to " << end;
    }
  }
}

// Routes that tie but for rounding: X = rows 1-3 (0.1 + 0.2 + 0.3) sums to
// 0.6000000000000001 from the start and to 0.6 from the end, Y = rows 4-6
// (0.3 + 0.2 + 0.1) the other way round. From the start Y is cheaper; the
// search from the end, which finds both first, must still give Y first.
TEST(LimitedOverlap, RoutesThatTieButForRoundingComeInTheStartsOrder) {
  Rows r{6, true, {0, 0, 1, 2, 0, 3, 4}, {5, 1, 2, 5, 3, 4, 5},
         {0.5, 0.1, 0.2, 0.3, 0.3, 0.2, 0.1}};
  Built b;
  build(r, 5, b);
  OverlapLimits lim;
  lim.theta = 0.5;
  const Found start = search(b.g, b.tree, 0, 5, lim, 10);
  ASSERT_EQ(3u, start.paths.size());
  EXPECT_EQ(std::vector<int>({4, 5, 6}), start.paths[1]);
  EXPECT_EQ(0.6, start.cost[1]);
  EXPECT_EQ(std::vector<int>({1, 2, 3}), start.paths[2]);
  // The end first, for a turn long enough to prove each path alone.
  expectSame(start, search<TwoEndedSearch>(b.g, b.tree, 0, 5, inTurns(lim, 1000000, true), 10),
             "both ends, the end first");
}

// Eight diamonds in a row, each crossed by 0.1 then 0.7 or by 0.7 then 0.1:
// 256 routes of one cost but for rounding, and more than the search from
// the end keeps to order when it finds one (then the start must decide).
// Each later route must leave half of every route before it.
TEST(LimitedOverlap, MoreTiesThanTheEndKeepsAreOrderedByTheStart) {
  // Diamond d: node 3d, through 3d + 1 or 3d + 2, to 3d + 3.
  Rows r{25, true, {}, {}, {}};
  for (int d = 0; d < 8; ++d) {
    const int a = 3 * d, up = a + 1, down = a + 2, b = a + 3;
    r.from.insert(r.from.end(), {a, up, a, down});
    r.to.insert(r.to.end(), {up, b, down, b});
    r.weight.insert(r.weight.end(), {0.1, 0.7, 0.7, 0.1});
  }
  Built b;
  build(r, 24, b);
  OverlapLimits lim;
  lim.theta = 0.5;
  const Found want = bruteForce(b.g, 0, 24, lim, 6);
  ASSERT_GT(want.paths.size(), 2u);
  expectSame(want, search(b.g, b.tree, 0, 24, lim, 6), "from the start");
  expectSame(want, search<TwoEndedSearch>(b.g, b.tree, 0, 24, inTurns(lim, 1000000, true), 6),
             "both ends, the end first");
}

// When no path qualifies any more, the caps widen from just above the last
// path; a search whose cap passes every weight summed proves there is none.
// Widened towards no cap at all, each proof took some 650 searches (a label
// each: arc-disjoint routes on a road network took seconds a pair).
TEST(LimitedOverlap, NoMorePathsIsProvenWithinTheSumOfAllWeights) {
  Rows r{4, true, {0, 1, 2, 0}, {1, 2, 3, 2}, {1, 2, 3, 4}};
  Built b;
  build(r, 3, b);
  for (double theta : {0.0, 0.5}) {
    OverlapLimits lim;
    lim.theta = theta;
    LimitedOverlapSearch one(b.g, b.tree.dist.data(), 0, 3, lim);
    TwoEndedSearch two(b.g, b.tree.dist.data(), 0, 3, lim);
    std::vector<int> arcs;
    double cost, overlap;
    int paths = 0;
    while (one.next(arcs, cost, overlap)) ++paths;
    ASSERT_EQ(theta == 0 ? 1 : 2, paths);
    EXPECT_FALSE(one.exhausted());
    EXPECT_LT(one.stats().back().labels, 100) << "theta " << theta;
    while (two.next(arcs, cost, overlap)) --paths;
    EXPECT_EQ(0, paths);
    EXPECT_LT(two.labels(), 200) << "theta " << theta;
  }
}

TEST(LimitedOverlap, ZeroCostPathsDoNotRepeat) {
  // Two zero-weight routes and a costly one: both zero routes, then the costly.
  Rows r{3, true, {0, 0, 1, 0}, {1, 2, 2, 2}, {0, 0, 0, 5}};
  Built b;
  build(r, 2, b);
  OverlapLimits lim;
  lim.theta = 0;
  const Found got = search(b.g, b.tree, 0, 2, lim, 10);
  expectSame(bruteForce(b.g, 0, 2, lim, 10), got, "zero");
  EXPECT_EQ(3u, got.paths.size());
}

// A side x side grid of two-way streets, node side * row + column, with
// weights 1 to spread.
Rows grid(int side, unsigned seed, int spread) {
  std::mt19937 rng(seed);
  Rows r{side * side, false, {}, {}, {}};
  for (int v = 0; v < side * side; ++v) {
    if (v % side < side - 1) r.from.push_back(v), r.to.push_back(v + 1);
    if (v < side * (side - 1)) r.from.push_back(v), r.to.push_back(v + side);
  }
  for (std::size_t i = 0; i < r.from.size(); ++i) r.weight.push_back(1 + rng() % spread);
  return r;
}

// Every route of a one-way grid of weight 1 ties with every other: their
// order is the rows' alone, told apart deep in long chains of labels.
TEST(LimitedOverlap, RoutesThatAllTieComeInTheOrderOfTheirRows) {
  const int side = 8;
  Rows r = grid(side, 1, 1);
  r.directed = true;
  Built b;
  build(r, side * side - 1, b);
  for (double theta : {0.5, 0.8}) {
    OverlapLimits lim;
    lim.theta = theta;
    const Found want = bruteForce(b.g, 0, side * side - 1, lim, 8);
    ASSERT_GT(want.paths.size(), 3u);
    expectSame(want, search(b.g, b.tree, 0, side * side - 1, lim, 8), "from the start");
    expectSame(want,
               search<TwoEndedSearch>(b.g, b.tree, 0, side * side - 1,
                                      inTurns(lim, 1000000, true), 8),
               "both ends, the end first");
  }
}

template <class Search>
void effortStopsAtTheLastProvenPath(OverlapLimits lim) {
  Rows r = grid(3, 7, 3);
  Built b;
  build(r, 8, b);
  lim.theta = 0.5;
  const Found full = search<Search>(b.g, b.tree, 0, 8, lim, 8);
  ASSERT_GT(full.paths.size(), 2u);
  // Every bound up to one that lets the query through: each gives a proven
  // prefix (all paths, when it ran out proving that no more qualify), and
  // some stop after the second path (in a search of labels, not on the
  // first path, which is the tree's).
  bool stoppedLate = false, through = false;
  for (long long effort = 1; effort < 100000 && !through; effort += 1 + effort / 8) {
    lim.effort = effort;
    bool exhausted = false;
    const Found part = search<Search>(b.g, b.tree, 0, 8, lim, 8, &exhausted);
    ASSERT_LE(part.paths.size(), full.paths.size());
    for (std::size_t i = 0; i < part.paths.size(); ++i) EXPECT_EQ(full.paths[i], part.paths[i]);
    stoppedLate = stoppedLate || (exhausted && part.paths.size() >= 2);
    through = !exhausted;
  }
  EXPECT_TRUE(stoppedLate);
  EXPECT_TRUE(through);
}

TEST(LimitedOverlap, EffortBoundStopsAtTheLastProvenPath) {
  effortStopsAtTheLastProvenPath<LimitedOverlapSearch>(OverlapLimits());
  effortStopsAtTheLastProvenPath<TwoEndedSearch>(inTurns(OverlapLimits(), 2, false));
}

// Throws at hook calls slowly further apart (the search calls the hook
// every 4096 polls), so that every search is in the end let through.
struct Interrupted {};
int hookCalls = 0, nextThrow = 0, interrupts = 0;
void everFurtherApart() {
  if (++hookCalls == nextThrow) {
    ++interrupts;
    nextThrow += 1 + interrupts / 8;
    throw Interrupted();
  }
}

// The 24 x 24 grid of the two tests below; its far corner, the target.
int buildGrid(Built& b) {
  const int side = 24;
  const int target = side * side - 1;
  build(grid(side, 11, 9), target, b);
  return target;
}

// A search interrupted and called again counts its labels as one query
// would: with the effort bound at exactly what the whole query made, the
// interrupted one still proves every path.
template <class Search>
void interruptsCountLabelsAsOneQuery(OverlapLimits lim) {
  Built b;
  const int t = buildGrid(b);
  lim.theta = 0.5;
  const int k = 10;
  Search whole(b.g, b.tree.dist.data(), 0, t, lim);
  std::vector<std::vector<int>> want;
  std::vector<int> arcs;
  double cost, overlap;
  while (static_cast<int>(want.size()) < k && whole.next(arcs, cost, overlap))
    want.push_back(arcs);
  ASSERT_EQ(k, static_cast<int>(want.size()));
  ASSERT_GT(whole.labels(), 2000);

  lim.effort = whole.labels();
  Search cut(b.g, b.tree.dist.data(), 0, t, lim);
  std::vector<std::vector<int>> got;
  hookCalls = 0;
  interrupts = 0;
  nextThrow = 1;
  setInterruptHook(everFurtherApart);
  for (int calls = 0; static_cast<int>(got.size()) < k && calls < 100000; ++calls) {
    try {
      if (!cut.next(arcs, cost, overlap)) break;
      got.push_back(arcs);
    } catch (const Interrupted&) {
    }
  }
  setInterruptHook(nullptr);
  EXPECT_GT(interrupts, 10);
  EXPECT_FALSE(cut.exhausted());
  EXPECT_EQ(want, got);
  EXPECT_EQ(whole.labels(), cut.labels());
  ASSERT_EQ(whole.stats().size(), cut.stats().size());
  for (std::size_t i = 0; i < whole.stats().size(); ++i)
    EXPECT_EQ(whole.stats()[i].labels, cut.stats()[i].labels) << "path " << i;
}

TEST(LimitedOverlap, InterruptsCountLabelsAsOneQuery) {
  interruptsCountLabelsAsOneQuery<LimitedOverlapSearch>(OverlapLimits());
  // Both ends in short turns: an interrupt may fall in either end's.
  interruptsCountLabelsAsOneQuery<TwoEndedSearch>(inTurns(OverlapLimits(), 64, false));
  // Every list from the third path on, made on four threads: an interrupt
  // may fall while they are made side by side.
  OverlapLimits lim = inTurns(OverlapLimits(), 64, false);
  lim.mixedBoundsAfter = 0;
  lim.pairBoundsAfter = 0;
  lim.threads = 4;
  lim.threadedNodes = 0;
  interruptsCountLabelsAsOneQuery<TwoEndedSearch>(lim);
}

// The lists made on several threads are those one thread makes: the same
// paths from the same labels, path by path, also where the effort bound
// stops the lists of pairs (they may list 12 completions per label of it).
template <class Search>
void threadsChangeNoLabel(OverlapLimits lim, long long effort) {
  Built b;
  const int t = buildGrid(b);
  lim.theta = 0.5;
  lim.mixedBoundsAfter = 0;
  lim.pairBoundsAfter = 0;
  lim.effort = effort;
  const int k = 12;
  Search one(b.g, b.tree.dist.data(), 0, t, lim);
  lim.threads = 4;
  lim.threadedNodes = 0;  // the grid's ellipses are small
  Search four(b.g, b.tree.dist.data(), 0, t, lim);
  std::vector<int> a1, a4;
  double c1, c4, o1, o4;
  int paths = 0;
  for (; paths < k; ++paths) {
    const bool f1 = one.next(a1, c1, o1), f4 = four.next(a4, c4, o4);
    ASSERT_EQ(f1, f4) << "path " << paths;
    if (!f1) break;
    EXPECT_EQ(a1, a4) << "path " << paths;
    EXPECT_EQ(c1, c4) << "path " << paths;
  }
  if (effort == 0) {
    EXPECT_EQ(k, paths);
  }
  EXPECT_EQ(one.exhausted(), four.exhausted());
  ASSERT_EQ(one.stats().size(), four.stats().size());
  for (std::size_t i = 0; i < one.stats().size(); ++i)
    EXPECT_EQ(one.stats()[i].labels, four.stats()[i].labels) << "path " << i;
  EXPECT_EQ(one.labels(), four.labels());
}

TEST(LimitedOverlap, ThreadsChangeNoLabel) {
  for (long long effort : {0, 400, 1500}) {
    threadsChangeNoLabel<LimitedOverlapSearch>(OverlapLimits(), effort);
    threadsChangeNoLabel<TwoEndedSearch>(inTurns(OverlapLimits(), 64, false), effort);
  }
  // Pair lists that do not fit: the pairs after one that did not are
  // dropped, also when they were being made beside it.
  for (long long room : {40, 1500, 3000}) {
    OverlapLimits lim;
    lim.pairRoom = room;
    threadsChangeNoLabel<LimitedOverlapSearch>(lim, 0);
    threadsChangeNoLabel<TwoEndedSearch>(inTurns(lim, 64, false), 0);
  }
  // Exact and mixed lists that do not fit, made side by side.
  for (long long room : {100, 1000}) {
    OverlapLimits lim;
    lim.listRoom = room;
    threadsChangeNoLabel<LimitedOverlapSearch>(lim, 0);
    threadsChangeNoLabel<TwoEndedSearch>(inTurns(lim, 64, false), 0);
  }
}

// With the effort bound at exactly the labels a query made, it gives every
// path that query gave: a turn of either end that begins with the bound
// reached may still prove a path without making a label.
TEST(LimitedOverlap, AnEffortOfWhatTheQueryMadeGivesEveryPath) {
  std::mt19937 rng(29);
  int rounds = 0;
  for (int round = 0; round < 100; ++round) {
    const bool directed = round % 2 == 0;
    const int n = 6 + round % 7;
    Rows r = randomRows(rng, n, 2 * n + round % 11, directed, false);
    Built b;
    build(r, n - 1, b);
    if (!(b.tree.dist[0] < kInf)) continue;
    for (long long first : {1LL, 2LL, 3LL}) {
      for (bool endFirst : {false, true}) {
        OverlapLimits lim = inTurns(OverlapLimits(), first, endFirst);
        lim.theta = 0.5;
        TwoEndedSearch whole(b.g, b.tree.dist.data(), 0, n - 1, lim);
        std::vector<int> arcs;
        double cost, overlap;
        int count = 0;
        while (count < 6 && whole.next(arcs, cost, overlap)) ++count;
        lim.effort = whole.labels();
        bool exhausted = false;
        const Found cut = search<TwoEndedSearch>(b.g, b.tree, 0, n - 1, lim, count, &exhausted);
        EXPECT_EQ(count, static_cast<int>(cut.paths.size()))
            << "round " << round << " turn " << first << (endFirst ? " end first" : "");
        EXPECT_FALSE(exhausted) << "round " << round;
        ++rounds;
      }
    }
  }
  EXPECT_GT(rounds, 300);
}

// A route whose weights sum beyond the largest double costs +Inf: no path,
// as for simple paths, whether the bound is the largest double or none.
// (It fitted every budget of its own, and came again and again.)
TEST(LimitedOverlap, ASumThatOverflowsIsNoPath) {
  Rows r{3, false, {0, 0, 0, 2}, {1, 1, 2, 1}, {3, 3, 1e300, DBL_MAX}};
  Built b;
  build(r, 1, b);
  OverlapLimits lim;
  lim.theta = 0.75;
  for (double most : {DBL_MAX, kInf})
    for (bool bothEnds : {false, true}) {
      lim.maxCost = most;
      lim.bothEnds = bothEnds;
      const Found f = bothEnds ? search<TwoEndedSearch>(b.g, b.tree, 0, 1, lim, 10)
                               : search(b.g, b.tree, 0, 1, lim, 10);
      EXPECT_EQ(std::vector<double>({3, 3}), f.cost)
          << "bound " << most << (bothEnds ? ", both ends" : ", from the start");
    }
}

}  // namespace

// A prefix of 0 beside one of 3 into the same node: with an arc of 1e300
// after them both routes cost the same as summed, and the earlier row goes
// first, from either end. The cheaper prefix made the other useless, so the
// search from the start gave the later row and the one from the end the
// earlier (found by fuzz_query).
TEST(LimitedOverlap, APrefixCheaperByLessThanTheSumsRoundTiesByRows) {
  for (double big : {1e300, 1.7e308})
    for (bool directed : {true, false})
      for (double maxCost : {kInf, DBL_MAX}) {
        // 0 -> 2 directly (1); 0 -> 1 by row 1 (3) or row 2 (0); 1 -> 2 (big).
        Rows r{3, directed, {0, 0, 0, 1}, {2, 1, 1, 2}, {1, 3, 0, big}};
        Built b;
        build(r, 2, b);
        OverlapLimits lim;
        lim.theta = 0.5;
        lim.maxCost = maxCost;
        const std::string what = std::string(big > 1e305 ? "1.7e308" : "1e300") +
                                 (directed ? " directed" : " undirected") +
                                 (maxCost < kInf ? " max cost DBL_MAX" : " no max cost");
        const Found want = bruteForce(b.g, 0, 2, lim, 4);
        ASSERT_EQ(2u, want.paths.size()) << what;
        EXPECT_EQ(std::vector<int>({1, 3}), want.paths[1]) << what;
        expectSame(want, search(b.g, b.tree, 0, 2, lim, 4), ("from the start, " + what).c_str());
        for (bool endFirst : {false, true})
          expectSame(want, search<TwoEndedSearch>(b.g, b.tree, 0, 2, inTurns(lim, 1, endFirst), 4),
                     ("both ends, " + what).c_str());
      }
}

// Beside weights of 1e308 the slack for rounding (a billionth of the cap
// and of the distance, summed before scaling) overflowed to Inf, so the cap
// pruned nothing: 1e300 + 1e308 came as the second path with a bound of
// 1e308 (found by fuzz_query). Without a bound it is the second path.
TEST(LimitedOverlap, APathAboveTheBoundBesideHugeWeightsIsNoAlternative) {
  // 1 -> 0 directly (1e308), or 1 -> 2 -> 0 by 1e300 then 1e308; the ways
  // through 2 by two arcs of 1e308 overflow.
  Rows r{3, false, {1, 2, 2, 0, 2}, {2, 0, 1, 1, 1}, {1e300, 1e308, 1e308, 1e308, 1e308}};
  Built b;
  build(r, 0, b);
  for (double maxCost : {1e308, kInf}) {
    OverlapLimits lim;
    lim.theta = 0.5;
    lim.maxCost = maxCost;
    const std::string what = maxCost < kInf ? "max cost 1e308" : "no max cost";
    const Found want = bruteForce(b.g, 1, 0, lim, 27);
    ASSERT_EQ(maxCost < kInf ? 1u : 2u, want.paths.size()) << what;
    expectSame(want, search(b.g, b.tree, 1, 0, lim, 27), ("from the start, " + what).c_str());
    for (bool endFirst : {false, true})
      expectSame(want, search<TwoEndedSearch>(b.g, b.tree, 1, 0, inTurns(lim, 1, endFirst), 27),
                 ("both ends, " + what).c_str());
  }
}
