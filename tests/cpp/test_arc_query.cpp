// The query of one pair on arcs given by their ends, the paths of a pair as
// the query hands them over, and the marks of node names in its errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine_test_support.h"
#include "query/query.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// ---- arcQuery --------------------------------------------------------------

struct ArcInput {
  int n;
  std::vector<int> from, to;
  std::vector<double> weights;
  int directed;
  std::vector<std::string> names;

  ArcInput(int nodes, std::vector<int> f, std::vector<int> t, std::vector<double> w, int d)
      : n(nodes), from(std::move(f)), to(std::move(t)), weights(std::move(w)), directed(d) {
    for (int v = 0; v < n; ++v) names.push_back(std::string(1, static_cast<char>('a' + v)));
  }
  ArcInput(int nodes, std::vector<int> f, std::vector<int> t, std::vector<double> w, int d,
           std::vector<std::string> nodeNames)
      : ArcInput(nodes, std::move(f), std::move(t), std::move(w), d) {
    names = std::move(nodeNames);
  }

  // The paths one by one, as the query's flat result holds them.
  struct Found {
    std::vector<std::vector<int>> arcs;
    std::vector<double> cost;
  };

  Found run(int start, int target, int k, PathLimits limits = PathLimits(),
            double maxArcs = 1e300) const {
    std::vector<const char*> cnames;
    for (const std::string& s : names) cnames.push_back(s.c_str());
    ArcPaths out;
    arcQuery(n, from.data(), to.data(), weights.data(), static_cast<int>(from.size()), directed,
             start, target, k, limits, maxArcs, cnames.data(), out);
    Found found;
    found.cost = out.cost;
    for (std::size_t i = 0; i < out.count(); ++i)
      found.arcs.emplace_back(out.arcs.begin() + out.start(i), out.arcs.begin() + out.ends[i]);
    return found;
  }

  // The signed position of every arc of g as createGraphFromArcs lays them
  // out: each list holds the input arcs of its node latest first, and an
  // undirected edge's reverse goes in after (so before) its forward arc.
  std::vector<std::pair<const GraphArc*, int>> positions(Graph g) const {
    std::vector<std::pair<const GraphArc*, int>> out;
    for (int v = 0; v < n; ++v) {
      Node<GraphArc>* a = g.lists[v].head;
      for (int i = static_cast<int>(from.size()) - 1; i >= 0; --i) {
        if (!directed && to[i] == v) {
          out.emplace_back(&a->item, -(i + 1));
          a = a->nextNode;
        }
        if (from[i] == v) {
          out.emplace_back(&a->item, i + 1);
          a = a->nextNode;
        }
      }
    }
    return out;
  }
};

// Every path walks from start to target through the arcs its positions
// name, and its cost is the sum of their weights.
void expectWalks(const ArcInput& in, const ArcInput::Found& got, int start, int target) {
  ASSERT_EQ(got.arcs.size(), got.cost.size());
  const int m = static_cast<int>(in.from.size());
  for (size_t p = 0; p < got.arcs.size(); ++p) {
    int at = start;
    double sum = 0;
    for (int pos : got.arcs[p]) {
      ASSERT_TRUE(pos != 0 && pos >= -m && pos <= m) << "path " << p << ": position " << pos;
      ASSERT_TRUE(pos > 0 || in.directed == 0) << "path " << p << ": reverse arc in a digraph";
      const int i = (pos > 0 ? pos : -pos) - 1;
      const int tail = pos > 0 ? in.from[i] : in.to[i];
      const int head = pos > 0 ? in.to[i] : in.from[i];
      EXPECT_EQ(tail, at) << "path " << p << ": position " << pos;
      at = head;
      sum += in.weights[i];
    }
    EXPECT_EQ(at, target) << "path " << p;
    EXPECT_EQ(sum, got.cost[p]) << "path " << p;
  }
}

TEST(ArcQuery, TableOfQueries) {
  const struct {
    const char* name;
    ArcInput in;
    int start, target, k;
    std::vector<std::vector<int>> arcs;
    std::vector<double> cost;
  } cases[] = {
      {"undirected edges against their direction",
       ArcInput(3, {0, 1}, {1, 2}, {1, 4}, 0),
       2, 0, 1,
       {{-2, -1}},
       {5}},
      {"directed with a negative arc",
       ArcInput(3, {0, 1, 0}, {1, 2, 2}, {3, -2, 2}, 1),
       0, 2, 5,
       {{1, 2}, {3}},
       {1, 2}},
      // An undirected loop is one arc: its two directions are one walk.
      {"undirected loop", ArcInput(2, {0, 0}, {0, 1}, {1, 3}, 0), 0, 1, 3,
       {{2}, {1, 2}, {1, 1, 2}}, {3, 4, 5}},
      {"start is the target", ArcInput(2, {0}, {1}, {1}, 1), 1, 1, 3, {{}}, {0}},
      {"no path", ArcInput(2, {0}, {1}, {1}, 1), 1, 0, 3, {}, {}},
      {"parallel arcs by weight", ArcInput(2, {0, 0, 0}, {1, 1, 1}, {2, 1, 3}, 1), 0, 1, 5,
       {{2}, {1}, {3}}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ArcInput::Found got = c.in.run(c.start, c.target, c.k);
    expectWalks(c.in, got, c.start, c.target);
    // With the costs in order and each the sum of its arcs, a set leaves
    // only ties (the two arcs of the loop) unordered.
    EXPECT_EQ(got.cost, c.cost);
    EXPECT_EQ(got.arcs.size(), c.arcs.size());
    EXPECT_EQ(std::set<std::vector<int>>(got.arcs.begin(), got.arcs.end()),
              std::set<std::vector<int>>(c.arcs.begin(), c.arcs.end()));
  }
  ArcInput parallel(2, {0, 0, 0}, {1, 1, 1}, {2, 1, 3}, 1);
  ArcInput::Found cut = parallel.run(0, 1, 5, PathLimits{2.5, false});
  EXPECT_EQ(cut.arcs, (std::vector<std::vector<int>>{{2}, {1}}));
  EXPECT_EQ(cut.cost, (std::vector<double>{1, 2}));
}

// The same paths as the engine gives on the graph from the same arcs,
// translated to positions, in the same order.
TEST(ArcQuery, PositionsOfTheEnginesPathsOnRandomGraphs) {
  std::mt19937 rng(1234);
  int reverse = 0;
  for (int round = 0; round < 300; ++round) {
    const int n = 1 + below(rng, 6);
    const int directed = round % 2;
    // Undirected edges must not be negative: each would be a negative cycle.
    std::vector<ArcRow> rows = potentialArcs(rng, n, below(rng, 11), directed ? 1 : 0,
                                               directed ? 3 : 0, false);
    std::vector<int> from, to;
    std::vector<double> weights;
    for (const ArcRow& a : rows) {
      // The query keeps an undirected loop as one arc, the Graph as two.
      if (!directed && a.from == a.to) continue;
      from.push_back(a.from);
      to.push_back(a.to);
      weights.push_back(a.weight);
    }
    ArcInput in(n, from, to, weights, directed);
    const int start = below(rng, n), target = below(rng, n);
    const int k = 1 + below(rng, 10);
    SCOPED_TRACE("round " + std::to_string(round) + ", directed " + std::to_string(directed));

    ArcInput::Found got = in.run(start, target, k);
    expectWalks(in, got, start, target);

    GraphOwner g;
    createGraphFromArcs(g.get(), n, from.data(), to.data(), weights.data(),
                        static_cast<int>(from.size()), directed);
    const auto positions = in.positions(g.get());
    std::vector<std::vector<int>> want;
    for (const Path& p : takePaths(bestPaths(g.get(), start, target, k))) {
      want.emplace_back();
      for (const GraphArc* a : p)
        for (const auto& entry : positions)
          if (entry.first == a) want.back().push_back(entry.second);
      EXPECT_EQ(want.back().size(), p.size());
    }
    EXPECT_EQ(got.arcs, want);
    for (const auto& path : got.arcs)
      for (int pos : path) reverse += pos < 0;
  }
  EXPECT_GT(reverse, 20);
}

TEST(ArcQuery, EndOutsideTheGraphThrowsWithoutLeaking) {
  // The first arc is built before the second fails; LeakSanitizer fails the
  // run if it is not released.
  ArcInput in(2, {0, 1}, {1, 2}, {1, 1}, 1);
  EXPECT_THROW(in.run(0, 1, 1), std::out_of_range);
}

// The message names the cycle's arc by its nodes' names and its position.
void expectCycleMessage(const ArcInput& in, int start, int target, int k, PathLimits limits,
                        const std::vector<std::string>& words,
                        const std::vector<std::string>& arcTexts) {
  try {
    in.run(start, target, k, limits);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    const std::string what = e.what();
    for (const std::string& w : words) EXPECT_NE(what.find(w), std::string::npos) << what;
    bool named = false;
    for (const std::string& t : arcTexts) named = named || what.find(t) != std::string::npos;
    EXPECT_TRUE(named) << what;
  }
  EXPECT_TRUE(engineAtRest());
}

TEST(ArcQuery, NegativeCycleMessageNamesTheArc) {
  const std::vector<std::string> names{"home", "x", "y", "work"};
  ArcInput directed(4, {0, 1, 2, 2}, {1, 2, 1, 3}, {1, -3, 1, 1}, 1, names);
  expectCycleMessage(directed, 0, 3, 1, PathLimits(),
                     {"\"home\"", "\"work\"", "negative"},
                     {"\"x~y\" (arc 2)", "\"y~x\" (arc 3)"});
  // One negative undirected edge is a cycle by itself, named either way.
  ArcInput undirected(4, {0, 1, 2}, {1, 2, 3}, {1, -1, 1}, 0, names);
  expectCycleMessage(undirected, 0, 3, 1, PathLimits(),
                     {"\"home\"", "\"work\"", "negative"},
                     {"\"x~y\" (arc 2)", "\"y~x\" (arc 2)"});
}

TEST(ArcQuery, ZeroCycleMessageNamesTheArc) {
  const std::vector<std::string> names{"home", "x", "y", "work"};
  ArcInput directed(4, {0, 1, 2, 2}, {1, 2, 1, 3}, {1, 0, 0, 1}, 1, names);
  expectCycleMessage(directed, 0, 3, 5, PathLimits{kInf, true},
                     {"\"home\"", "\"work\"", "infinitely many", "weight 0"},
                     {"\"x~y\" (arc 2)", "\"y~x\" (arc 3)"});
  ArcInput undirected(4, {0, 1, 2}, {1, 2, 3}, {1, 0, 1}, 0, names);
  expectCycleMessage(undirected, 0, 3, 5, PathLimits{kInf, true},
                     {"\"home\"", "\"work\"", "infinitely many"},
                     {"\"x~y\" (arc 2)", "\"y~x\" (arc 2)"});

  // Without the demand for finiteness, or with one path, the same graph answers.
  EXPECT_EQ(directed.run(0, 3, 3).cost, (std::vector<double>{2, 2, 2}));
  EXPECT_EQ(directed.run(0, 3, 1, PathLimits{kInf, true}).cost, (std::vector<double>{2}));
  // A bound below the cycle's paths leaves nothing infinite.
  ArcInput dearer(4, {0, 0, 1, 2, 2}, {3, 1, 2, 1, 3}, {1, 1, 0, 0, 2}, 1, names);
  EXPECT_EQ(dearer.run(0, 3, 5, PathLimits{2.5, true}).arcs,
            (std::vector<std::vector<int>>{{1}}));
}

// Doubles at the ends of their range: arcs of infinite weight are on no
// path, costs never turn NaN, and cycles of negative weight are found even
// where distances near the largest double would absorb them.
TEST(ArcQuery, RangeEndsAndLoops) {
  const double big = 1e308, most = std::numeric_limits<int>::max();
  const struct {
    const char* name;
    ArcInput in;
    int start, target;
    double k;
    PathLimits limits;
    std::vector<double> cost;  // empty with negative: the error is expected
    bool negative;
  } cases[] = {
      {"negative edge beside a huge one, finite check", ArcInput(3, {0, 1}, {2, 2}, {-2, big}, 0),
       0, 1, most, PathLimits{big, true}, {}, true},
      {"negative edge beside a huge one", ArcInput(3, {0, 1}, {2, 2}, {-2, big}, 0), 0, 1, 3,
       PathLimits(), {}, true},
      {"loop whose distance overflows", ArcInput(3, {0, 0}, {1, 0}, {-big, -big}, 1), 0, 1, 3,
       PathLimits(), {}, true},
      {"huge negative loop at the start and end", ArcInput(3, {0, 0}, {0, 1}, {-big, 1}, 1), 0,
       0, 5, PathLimits(), {}, true},
      {"infinite loop within a bound", ArcInput(4, {0, 1, 2}, {1, 1, 3}, {1, kInf, -1}, 1), 0, 1,
       most, PathLimits{5, true}, {1}, false},
      {"parallel infinite arcs", ArcInput(2, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, kInf, kInf, 2}, 1),
       0, 1, 4, PathLimits(), {1, 2}, false},
      {"undirected loop of weight 0", ArcInput(2, {0, 1}, {1, 1}, {1, 0}, 0), 0, 1, 3,
       PathLimits(), {1, 1, 1}, false},
      // Sidetrack costs near the largest double round to one value: the walks
      // of equal engine cost still come in the order of their sums.
      {"parallel arcs beside the most negative double",
       ArcInput(2, {0, 0, 0}, {1, 1, 1}, {-DBL_MAX, 2, 0}, 1), 0, 1, 3, PathLimits(),
       {-DBL_MAX, 0, 2}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.negative) {
      try {
        c.in.run(c.start, c.target, static_cast<int>(c.k), c.limits);
        ADD_FAILURE() << "no exception";
      } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("negative"), std::string::npos) << e.what();
      }
      continue;
    }
    ArcInput::Found got = c.in.run(c.start, c.target, static_cast<int>(c.k), c.limits);
    expectWalks(c.in, got, c.start, c.target);
    EXPECT_EQ(got.cost, c.cost);
    EXPECT_EQ(std::set<std::vector<int>>(got.arcs.begin(), got.arcs.end()).size(),
              got.arcs.size());
  }
}

// The size of a result is bounded as paths are found, before memory runs
// out on a query of many long paths.
TEST(ArcQuery, ResultSizeIsBounded) {
  ArcInput cycle(3, {0, 1, 2, 1}, {1, 2, 0, 2}, {1, 1, 1, 0}, 1);
  EXPECT_EQ(cycle.run(0, 2, 50, PathLimits(), 1e6).cost.size(), 50u);
  try {
    cycle.run(0, 2, 1000000, PathLimits(), 1000);
    ADD_FAILURE() << "no exception";
  } catch (const ResultSizeError& e) {
    EXPECT_NE(std::string(e.what()).find("1000 arcs"), std::string::npos) << e.what();
  }
}

// Putting tied paths in order moves each path whole, whatever its length;
// resolving then gives each arc's head, weight and input position.
TEST(PairPaths, ReorderMovesWholePathsThenResolve) {
  ArcGraph g;
  const std::vector<int> from{0, 1, 0, 2, 0}, to{1, 3, 2, 3, 3};
  const std::vector<double> weights{1, 2, 3, 4, 5};
  buildArcGraph(g, 4, from.data(), to.data(), weights.data(), 5, 1, true);
  // The arc index of each input arc, by its position.
  std::vector<int> arcOf(6);
  for (int a = 0; a < g.arcCount(); ++a) arcOf[g.position[a]] = a;
  PairPaths p;
  const std::vector<std::vector<int>> walks{{1, 2}, {3, 4}, {5}, {1, 2}};
  for (std::size_t i = 0; i < walks.size(); ++i) {
    std::vector<int> arcs;
    for (int pos : walks[i]) arcs.push_back(arcOf[pos]);
    p.append(arcs.data(), arcs.size(), 10.0 + i);
  }
  p.reorder(1, {2, 1});  // the 2nd and 3rd paths swap
  EXPECT_EQ(p.cost, (std::vector<double>{10, 12, 11, 13}));
  EXPECT_EQ(p.ends, (std::vector<std::size_t>{2, 3, 5, 7}));
  std::vector<int> positions;
  for (int a : p.arcs) positions.push_back(g.position[a]);
  EXPECT_EQ(positions, (std::vector<int>{1, 2, 5, 3, 4, 1, 2}));
  p.resolve(g);
  EXPECT_TRUE(p.arcs.empty());
  EXPECT_EQ(p.position, positions);
  EXPECT_EQ(p.weight, (std::vector<double>{1, 2, 5, 3, 4, 1, 2}));
  EXPECT_EQ(p.head, (std::vector<int>{1, 3, 3, 2, 3, 1, 3}));
}

// Errors made without names mark their nodes, and the caller names them in
// order; names are put in as they are, even when they hold a mark's byte.
TEST(NameMarks, MarkedNodesAreNamedInOrder) {
  const std::string message = "from " + nameMark(3) + " to " + nameMark(12) + ", arc \"" +
                              nameMark(3) + "~" + nameMark(0) + "\"";
  EXPECT_EQ(markedNodes(message), (std::vector<int>{3, 12, 3, 0}));
  EXPECT_EQ(replaceMarks(message, {"d", "m", "d", "a\x1f"}), "from d to m, arc \"d~a\x1f\"");
  EXPECT_TRUE(markedNodes("no names here").empty());
  EXPECT_EQ(replaceMarks("no names here", {}), "no names here");
}

// A query without names gives the messages a query with names gives, once
// its marks are named.
TEST(NameMarks, QueryErrorsWithoutNames) {
  const std::vector<int> from{0, 1, 2}, to{1, 2, 1};
  const std::vector<double> weights{1, -3, 1};
  QueryGraph graph(3, from.data(), to.data(), weights.data(), 3, 1, 1 << 20);
  const char* names[] = {"s", "a", "b"};
  auto message = [&](const char* const* given) {
    std::vector<PairPaths> out;
    std::atomic<long long> done(0);
    try {
      graph.answer({0}, {2}, QueryOptions(), 1, given, out, done, [] {});
    } catch (const std::invalid_argument& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  const std::string named = message(names), marked = message(nullptr);
  EXPECT_NE(named.find("\"s\" to \"b\""), std::string::npos) << named;
  std::vector<const char*> texts;
  for (int v : markedNodes(marked)) texts.push_back(names[v]);
  EXPECT_FALSE(texts.empty());
  EXPECT_EQ(replaceMarks(marked, texts), named);
}

}  // namespace
