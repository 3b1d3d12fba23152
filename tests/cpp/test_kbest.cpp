/*
 * Checks kbest, which takes node names, "tail~head" edge labels and weights and returns up to k
 * paths as rebuilt labels with matching weights. Most queries go through run, which gathers the
 * three outputs into an Answer to compare with a table row. The other tests call kbest directly to
 * see how it treats outputs that already hold data and what it does on bad input. The last tests
 * cover the lookup from node index back to name, which decides how a path is rendered.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "list_graph/kbest.h"
#include "query/query.h"

namespace {

// One inner vector per path, one label per arc; Weights has the same shape, so entry [i][j] of
// both describes the same arc.
typedef std::vector<std::vector<std::string>> Labels;
typedef std::vector<std::vector<double>> Weights;

// The table below fills this by position, so the order of the fields matters.
struct Query {
  std::vector<std::string> names;
  std::vector<std::string> labels;
  std::vector<double> weights;
  int directed;
  std::string from, to;
  int k;
};

struct Answer {
  Labels paths;
  Weights weights;
  std::vector<std::string> unknown;
};

Answer run(Query q) {
  Answer a;
  a.unknown.push_back("stale");  // replaced, not appended to
  kbest(q.names, static_cast<int>(q.names.size()), q.labels, q.weights.data(),
        static_cast<int>(q.labels.size()), q.directed, q.from, q.to, q.k, a.paths, a.weights,
        &a.unknown);
  return a;
}

struct QueryCase {
  const char* name;
  Query query;
  Labels paths;
  Weights weights;
  std::vector<std::string> unknown;
};

// Each row gives a name, the query, then the expected paths, weights and unknown names. An
// expected {{}} is one path without arcs, as when start equals end, while {} means no path at all.
// Unknown names are expected in name order: start "c" and end "a" are reported as "a", "c".
const QueryCase kCases[] = {
    {"chain x~y, y~z",
     {{"x", "y", "z"}, {"x~y", "y~z"}, {1, 2}, 1, "x", "z", 1},
     {{"x~y", "y~z"}},
     {{1, 2}},
     {}},
    // Labels come from the node names, not from the input labels.
    {"labels rebuilt from names",
     {{"x", "y"}, {"~x~y", "x~y~z"}, {1, 2}, 1, "x", "y", 5},
     {{"x~y"}, {"x~y"}},
     {{1}, {2}},
     {}},
    {"undirected edges used against their direction",
     {{"a", "b", "c"}, {"a~b", "b~c"}, {1, 4}, 0, "c", "a", 1},
     {{"c~b", "b~a"}},
     {{4, 1}},
     {}},
    {"start equals end", {{"x", "y"}, {"x~y"}, {1}, 1, "x", "x", 1}, {{}}, {{}}, {}},
    {"no path", {{"x", "y"}, {"x~y"}, {1}, 1, "y", "x", 3}, {}, {}, {}},
    // Unknown names stand for node 0, which renders as the least name that
    // carries index 0.
    {"unknown start name",
     {{"m", "n"}, {"m~n"}, {1}, 1, "a", "n", 1},
     {{"a~n"}},
     {{1}},
     {"a"}},
    {"unknown end name",
     {{"m", "n"}, {"m~n", "n~m"}, {1, 2}, 1, "n", "q", 1},
     {{"n~m"}},
     {{2}},
     {"q"}},
    {"unknown name in a label",
     {{"m", "n"}, {"b~n"}, {1}, 1, "m", "n", 1},
     {{"b~n"}},
     {{1}},
     {"b"}},
    {"unknown start and end names are both node 0",
     {{"m", "n"}, {"m~n"}, {1}, 1, "c", "a", 1},
     {{}},
     {{}},
     {"a", "c"}},
};

TEST(Kbest, TableOfQueries) {
  for (const QueryCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Answer a = run(c.query);
    EXPECT_EQ(a.paths, c.paths);
    EXPECT_EQ(a.weights, c.weights);
    EXPECT_EQ(a.unknown, c.unknown);
  }
}

TEST(Kbest, AppendsToTheOutputsAndWorksWithoutUnknownList) {
  std::vector<std::string> names{"x", "y"};
  std::vector<std::string> labels{"x~y"};
  std::vector<double> weights{3};
  // Filled beforehand to show that results go behind existing entries. The list of unknown names,
  // by contrast, is replaced. Asking for two paths where one exists adds just one.
  Labels paths{{"earlier"}};
  Weights pathWeights{{9}};
  kbest(names, 2, labels, weights.data(), 1, 1, "x", "y", 2, paths, pathWeights);
  EXPECT_EQ(paths, (Labels{{"earlier"}, {"x~y"}}));
  EXPECT_EQ(pathWeights, (Weights{{9}, {3}}));
}

// Positions in the message count from 1: "q" sits at indices 1 and 4 and is reported as 2 and 5,
// the earlier one first.
TEST(Kbest, RepeatedNodeNameIsRejectedWithBothPositions) {
  std::vector<std::string> names{"p", "q", "r", "s", "q"};
  std::vector<std::string> labels{"p~q"};
  std::vector<double> weights{1};
  Labels paths;
  Weights pathWeights;
  try {
    kbest(names, 5, labels, weights.data(), 1, 1, "p", "q", 1, paths, pathWeights);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    std::string what = e.what();
    EXPECT_NE(what.find("\"q\""), std::string::npos) << what;
    size_t first = what.find('2'), second = what.find('5');
    EXPECT_TRUE(first != std::string::npos && second != std::string::npos && first < second)
        << what;
  }
  // The names are rejected before anything is written to the outputs.
  EXPECT_TRUE(paths.empty());
  EXPECT_TRUE(pathWeights.empty());
}

TEST(Kbest, MalformedLabelAfterGoodOnesThrowsWithoutLeaking) {
  // The arcs of "a~b" exist when "ab" fails; LeakSanitizer fails the run if
  // they are not released.
  std::vector<std::string> names{"a", "b"};
  // The bad label, which has no "~", comes last so that the failure happens after arcs were built.
  std::vector<std::string> labels{"a~b", "b~a", "ab"};
  std::vector<double> weights{1, 1, 1};
  Labels paths;
  Weights pathWeights;
  EXPECT_THROW(kbest(names, 2, labels, weights.data(), 3, 0, "a", "b", 1, paths, pathWeights),
               std::invalid_argument);
  EXPECT_TRUE(paths.empty());
}

TEST(Kbest, LongNamesRenderInFull) {
  const std::string a(5000, 'a'), b(5000, 'b');
  Answer ans = run({{a, b}, {a + "~" + b}, {1.5}, 1, a, b, 1});
  ASSERT_EQ(ans.paths.size(), 1u);
  ASSERT_EQ(ans.paths[0].size(), 1u);
  // 5000 + 1 + 5000 characters: the label must not be cut to some fixed buffer length.
  EXPECT_EQ(ans.paths[0][0].size(), 10001u);
  EXPECT_EQ(ans.paths[0][0], a + "~" + b);
  EXPECT_EQ(ans.weights, (Weights{{1.5}}));
}

// An index that no name carries, whether a gap, too large or negative, gives the text "NULL"
// rather than an error. A node really named "NULL" would therefore look the same as a missing one.
TEST(GetKey, MissingIndexGivesNULL) {
  NameMap map{{"a", 0}, {"b", 2}};
  EXPECT_EQ(getKey(map, 0), "a");
  EXPECT_EQ(getKey(map, 2), "b");
  EXPECT_EQ(getKey(map, 1), "NULL");
  EXPECT_EQ(getKey(map, 7), "NULL");
  EXPECT_EQ(getKey(map, -1), "NULL");
  EXPECT_EQ(getKey(NameMap(), 0), "NULL");
}

// nodeNameTable must give for each index below count what getKey finds for it, including which
// name wins when several share an index and the "NULL" text for gaps. Indices outside the range,
// such as 5 or -1 with a count of 3, must not disturb the table.
TEST(GetKey, NodeNameTableAgreesForEveryIndex) {
  const struct {
    NameMap map;
    int count;
  } cases[] = {
      {{{"b", 0}, {"c", 1}, {"d", 2}, {"a", 0}, {"z", 0}}, 3},  // extra index-0 names
      {{{"m", 0}, {"n", 1}, {"zz", 0}, {"q", 0}}, 2},
      {{{"a", 0}, {"b", 2}}, 4},                                // gaps
      {{{"x", 1}, {"y", 1}, {"w", 0}, {"", 0}}, 2},             // shared index, empty name
      {{{"k", 5}, {"j", -1}}, 3},                               // indices out of range
      {{}, 2},
      {{{"a", 0}}, 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> table = nodeNameTable(c.map, c.count);
    // The length follows count, not the map: an empty map with count 2 still gives two entries,
    // and count 0 gives none. Asserting it first keeps the indexing below in bounds.
    ASSERT_EQ(table.size(), static_cast<size_t>(c.count));
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(table[i], getKey(c.map, i)) << "index " << i;
  }
}

}  // namespace
