// A pair's paths a chunk at a time against one query for as many: on seeded
// random graphs with ties, parallel arcs, self-loops and cycles, for walks
// and simple paths, in chunks of 1, 7 and 1000; with interrupts thrown at
// polls; and on a cache entry that the cache drops meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <random>
#include <vector>

#include "engine/interrupt.h"
#include "query/pair_cursor.h"
#include "query/query.h"

namespace {

struct Arcs {
  int n;
  std::vector<int> from, to;
  std::vector<double> weight;
};

// Small whole weights, so that many paths tie; some arcs repeated or loops.
Arcs randomArcs(unsigned seed, int n, int m, bool negative) {
  std::mt19937 rng(seed);
  Arcs a{n, {}, {}, {}};
  for (int i = 0; i < m; ++i) {
    int u = static_cast<int>(rng() % n), v = static_cast<int>(rng() % n);
    // Negative weights only forward, so that no cycle is negative.
    if (negative && u > v) std::swap(u, v);
    a.from.push_back(u);
    a.to.push_back(v);
    a.weight.push_back(negative && u != v ? static_cast<double>(rng() % 5) - 2 : rng() % 3);
    if (rng() % 10 == 0) {  // a parallel arc of the same weight
      a.from.push_back(u);
      a.to.push_back(v);
      a.weight.push_back(a.weight.back());
    }
  }
  return a;
}

// A grid with weights 1 and 2, both ways: many ties and long searches.
Arcs gridArcs(int side, unsigned seed) {
  std::mt19937 rng(seed);
  Arcs a{side * side, {}, {}, {}};
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      const int v = r * side + c;
      if (c + 1 < side) {
        a.from.push_back(v);
        a.to.push_back(v + 1);
        a.weight.push_back(1 + rng() % 2);
      }
      if (r + 1 < side) {
        a.from.push_back(v);
        a.to.push_back(v + side);
        a.weight.push_back(1 + rng() % 2);
      }
    }
  return a;
}

QueryGraph graphOf(const Arcs& a, int directed, std::size_t cacheBytes = 1 << 24) {
  return QueryGraph(a.n, a.from.data(), a.to.data(), a.weight.data(),
                    static_cast<int>(a.from.size()), directed, cacheBytes);
}

// One pair's paths from one query of QueryGraph::answer.
PairPaths answerOne(QueryGraph& g, int start, int target, const QueryOptions& options) {
  std::vector<PairPaths> out;
  std::atomic<long long> done(0);
  g.answer({start}, {target}, options, 1, nullptr, out, done, [] {});
  return out[0];
}

PairPaths oneQuery(QueryGraph& g, int start, int target, long long k, bool simple,
                   double maxCost) {
  QueryOptions options;
  options.k = k;
  options.simple = simple;
  options.limits.maxCost = maxCost;
  return answerOne(g, start, target, options);
}


void expectSame(const PairPaths& a, const PairPaths& b) {
  EXPECT_EQ(a.arcs, b.arcs);
  EXPECT_EQ(a.ends, b.ends);
  EXPECT_EQ(a.cost, b.cost);
}

struct Case {
  unsigned seed;
  int n, m, directed;
  bool negative;
};

TEST(PairCursor, ChunksAreOneQuery) {
  const Case cases[] = {{1, 8, 20, 1, false}, {2, 12, 40, 1, false}, {3, 10, 25, 0, false},
                        {4, 15, 45, 1, true}, {5, 6, 30, 0, false},  {6, 20, 60, 1, false},
                        {7, 9, 14, 1, false}, {8, 14, 50, 1, true}};
  const long long total = 600;
  int nonTrivial = 0;
  for (const Case& c : cases) {
    const Arcs arcs = randomArcs(c.seed, c.n, c.m, c.negative);
    for (bool simple : {false, true})
      for (double maxCost : {1e300, 6.0})
        for (long long chunk : {1LL, 7LL, 1000LL}) {
          SCOPED_TRACE(testing::Message() << "seed " << c.seed << " simple " << simple
                                          << " chunk " << chunk << " maxCost " << maxCost);
          QueryGraph g = graphOf(arcs, c.directed);
          const int start = 0, target = c.n - 1;
          const PairPaths whole = oneQuery(g, start, target, total, simple, maxCost);
          // A fresh graph, so that the cursor builds its own tree and heaps.
          QueryGraph h = graphOf(arcs, c.directed);
          PairCursor cursor(h, start, target, simple ? PairCursor::kSimple : PairCursor::kWalks,
                            maxCost);
          PairPaths chunks;
          for (long long given = 0; given < total;) {
            const std::size_t before = chunks.cost.size();
            cursor.next(std::min(chunk, total - given), 1e300, nullptr, chunks);
            const long long got = static_cast<long long>(chunks.cost.size() - before);
            if (got == 0) break;
            given += got;
          }
          expectSame(chunks, whole);
          if (whole.cost.size() > 20) ++nonTrivial;
          EXPECT_EQ(cursor.given(), static_cast<long long>(whole.cost.size()));
          if (static_cast<long long>(whole.cost.size()) < total) {
            PairPaths after;
            cursor.next(5, 1e300, nullptr, after);
            EXPECT_TRUE(after.cost.empty());
            EXPECT_TRUE(cursor.exhausted());
          }
        }
  }
  EXPECT_GT(nonTrivial, 20);  // the cases reach well past the first paths
}

// Throws at every third call of the hook, which the engine calls every
// 4096 polls.
struct Interrupted {};
int hookCalls = 0, interrupts = 0;
void everyThirdCall() {
  if (++hookCalls % 3 == 0) {
    ++interrupts;
    throw Interrupted();
  }
}

// Chunks of up to `chunk` paths until total were given, each call that the
// interrupt hook stops called again, at most maxCalls calls in all.
void nextThroughInterrupts(PairCursor& cursor, long long total, long long chunk, int maxCalls,
                           PairPaths& chunks) {
  for (int calls = 0; cursor.given() < total && calls < maxCalls; ++calls) {
    try {
      cursor.next(std::min<long long>(chunk, total - cursor.given()), 1e300, nullptr, chunks);
    } catch (const Interrupted&) {
    }
  }
}

TEST(PairCursor, InterruptsLoseAndRepeatNothing) {
  const Arcs arcs = gridArcs(25, 11);
  for (bool simple : {false, true}) {
    SCOPED_TRACE(simple ? "simple" : "walks");
    const long long total = simple ? 6000 : 20000;
    QueryGraph g = graphOf(arcs, 0);
    const PairPaths whole = oneQuery(g, 0, 624, total, simple, 1e300);
    ASSERT_EQ(static_cast<long long>(whole.cost.size()), total);

    QueryGraph h = graphOf(arcs, 0);
    PairCursor cursor(h, 0, 624, simple ? PairCursor::kSimple : PairCursor::kWalks, 1e300);
    PairPaths chunks;
    interrupts = 0;
    hookCalls = 0;
    setInterruptHook(everyThirdCall);
    nextThroughInterrupts(cursor, total, 700, 1000000, chunks);
    setInterruptHook(nullptr);
    EXPECT_GT(interrupts, 10);
    expectSame(chunks, whole);
  }
}

// The cursor holds its cache entry: the cache may drop it, and queries of
// the same end node may share it, while the cursor goes on.
TEST(PairCursor, SharesItsCacheEntry) {
  const Arcs arcs = gridArcs(12, 5);
  QueryGraph g = graphOf(arcs, 1);
  const PairPaths whole = oneQuery(g, 0, 143, 400, false, 1e300);
  PairCursor cursor(g, 0, 143, PairCursor::kWalks, 1e300);
  PairPaths chunks;
  cursor.next(150, 1e300, nullptr, chunks);
  EXPECT_EQ(oneQuery(g, 3, 143, 50, false, 1e300).cost, oneQuery(g, 3, 143, 50, false, 1e300).cost);
  g.setCacheBytes(0);
  cursor.next(250, 1e300, nullptr, chunks);
  expectSame(chunks, whole);
}

TEST(PairCursor, ResultSizeKeepsThePathsFound) {
  const Arcs arcs = gridArcs(6, 2);
  QueryGraph g = graphOf(arcs, 1);
  const PairPaths whole = oneQuery(g, 0, 35, 30, false, 1e300);
  PairCursor cursor(g, 0, 35, PairCursor::kWalks, 1e300);
  PairPaths chunks;
  EXPECT_THROW(cursor.next(30, 50, nullptr, chunks), ResultSizeError);
  EXPECT_EQ(cursor.given(), 0);
  while (cursor.given() < 30) cursor.next(2, 50, nullptr, chunks);
  expectSame(chunks, whole);
}

}  // namespace

namespace {

PairPaths overlapQuery(QueryGraph& g, int start, int target, long long k, double theta,
                       long long effort) {
  QueryOptions options;
  options.k = k;
  options.maxOverlap = theta;
  options.effort = effort;
  return answerOne(g, start, target, options);
}

// Throws at hook calls slowly further apart, so that every search, however
// long, is in the end let through.
int nextThrow = 0;
void everFurtherApart() {
  if (++hookCalls == nextThrow) {
    ++interrupts;
    nextThrow += 1 + interrupts / 8;
    throw Interrupted();
  }
}

}  // namespace

TEST(PairCursor, AlternativesInChunksAreOneQuery) {
  const Case cases[] = {{1, 8, 20, 1, false}, {2, 12, 40, 1, false}, {3, 10, 25, 0, false},
                        {5, 6, 30, 0, false}, {6, 20, 60, 1, false}};
  const long long total = 300;
  int several = 0;
  for (const Case& c : cases) {
    const Arcs arcs = randomArcs(c.seed, c.n, c.m, false);
    for (double theta : {0.0, 0.5, 1.0})
      for (long long chunk : {1LL, 7LL, 1000LL}) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << " theta " << theta << " chunk "
                                        << chunk);
        QueryGraph g = graphOf(arcs, c.directed);
        const PairPaths whole = overlapQuery(g, 0, c.n - 1, total, theta, 0);
        QueryGraph h = graphOf(arcs, c.directed);
        PairCursor cursor(h, 0, c.n - 1, PairCursor::kOverlap, 1e300, theta);
        PairPaths chunks;
        for (long long given = 0; given < total;) {
          const std::size_t before = chunks.cost.size();
          cursor.next(std::min(chunk, total - given), 1e300, nullptr, chunks);
          const long long got = static_cast<long long>(chunks.cost.size() - before);
          if (got == 0) break;
          given += got;
        }
        expectSame(chunks, whole);
        EXPECT_EQ(chunks.overlap, whole.overlap);
        EXPECT_FALSE(cursor.stopped());
        if (whole.cost.size() >= 3) ++several;
      }
  }
  EXPECT_GT(several, 20);
}

TEST(PairCursor, AlternativesStopWhereTheEffortEndsOneQuery) {
  const Arcs arcs = gridArcs(10, 3);
  QueryGraph g = graphOf(arcs, 0);
  const PairPaths whole = overlapQuery(g, 0, 99, 50, 0.5, 2000);
  ASSERT_TRUE(whole.stopped);
  QueryGraph h = graphOf(arcs, 0);
  PairCursor cursor(h, 0, 99, PairCursor::kOverlap, 1e300, 0.5,
                    std::numeric_limits<double>::infinity(), 2000);
  PairPaths chunks;
  while (!cursor.exhausted()) cursor.next(3, 1e300, nullptr, chunks);
  expectSame(chunks, whole);
  EXPECT_EQ(chunks.overlap, whole.overlap);
  EXPECT_TRUE(cursor.stopped());
  EXPECT_EQ(cursor.labels(), whole.labels);
}

TEST(PairCursor, InterruptsOfAnAlternativeLoseAndRepeatNothing) {
  const Arcs arcs = gridArcs(16, 5);
  const long long total = 12;
  QueryGraph g = graphOf(arcs, 0);
  const PairPaths whole = overlapQuery(g, 0, 255, total, 0.5, 0);
  ASSERT_EQ(static_cast<long long>(whole.cost.size()), total);
  QueryGraph h = graphOf(arcs, 0);
  PairCursor cursor(h, 0, 255, PairCursor::kOverlap, 1e300, 0.5);
  PairPaths chunks;
  interrupts = 0;
  hookCalls = 0;
  nextThrow = 1;
  setInterruptHook(everFurtherApart);
  nextThroughInterrupts(cursor, total, 5, 100000, chunks);
  setInterruptHook(nullptr);
  EXPECT_GT(interrupts, 10);
  expectSame(chunks, whole);
  EXPECT_EQ(chunks.overlap, whole.overlap);
}
