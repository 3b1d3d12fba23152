/*
 * Checks the digit-string enumerator NumberGenerator and the graph whose nodes are such strings,
 * built by two routes. The enumerator is compared with a plain count through all numbers, and its
 * copies, neighbors and error messages are checked on fixed strings. StateBuild then runs
 * addToGraph, which starts from one string and zeroes its non-zero digits one at a time, and the
 * tests inspect the names, arcs and flags it leaves. The last part builds the same states with
 * buildSubsetStateGraph and takes the addToGraph result as the reference, arc by arc.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "list_graph/graph.h"
#include "state_graph/state_graph.h"
#include "state_graph/subset_graph.h"

using oxa::NumberGenerator;

namespace {

// The texts of the documented calling pattern: while hasNext, next, text.
std::vector<std::string> enumerate(int length, int base, int nonZeros) {
  // A generator built from a count is not started yet, so the first next() gives the first string
  // instead of stepping past it. That is why nonZeros 0 still yields one string of zeros.
  NumberGenerator g(length, base, nonZeros);
  std::vector<std::string> out;
  while (g.hasNext()) out.push_back(g.next().text());
  return out;
}

// Writes digit d as the character '0' + d, the rule that text() follows too, so digit 10 becomes
// ':'. The reference strings would differ from the enumerator's above 9 under any other rule.
std::string render(const std::vector<int>& digits) {
  std::string s;
  for (int d : digits) s += static_cast<char>('0' + d);
  return s;
}

// Every string with the wanted number of non-zero digits, by counting up
// through all base^length numbers: the reference for the enumeration order.
std::vector<std::string> bruteForce(int length, int base, int nonZeros) {
  std::vector<std::string> out;
  std::vector<int> digits(length, 0);
  // Position 0 is the least significant digit, so a carry runs from left to right: in base 3, 220
  // is followed by 001.
  while (true) {
    int count = 0;
    for (int d : digits) count += d != 0;
    if (count == nonZeros) out.push_back(render(digits));
    int p = 0;
    while (p < length && digits[p] == base - 1) digits[p++] = 0;
    // A carry past the last position means that each digit was base - 1, so the count is complete.
    // With length 0 this holds at once, after the empty string has been tested.
    if (p == length) break;
    ++digits[p];
  }
  return out;
}

// Multiplies before it divides: after step i, r is binomial(n - k + i, i), so the division leaves
// no remainder. For n = 5 and k = 3, r goes 1, 3, 6, 10.
long long binomial(int n, int k) {
  long long r = 1;
  for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return r;
}

// Only an oxa::Exception is turned into its message; another type passes through and fails the
// test. A normal return gives a text that matches none of the expected messages.
std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const oxa::Exception& e) {
    return e.message;
  }
  return "(nothing thrown)";
}

}  // namespace

// ---- Digit-string enumerator ---------------------------------------------

TEST(NumberGenerator, EnumeratesTheDocumentedOrders) {
  // Position 0 moves fastest. The places of 110 first run through their digit values, 110 210 120
  // 220, and only then do the non-zero places move on to 101.
  EXPECT_EQ(enumerate(3, 3, 2),
            (std::vector<std::string>{"110", "210", "120", "220", "101", "201", "011", "021",
                                      "102", "202", "012", "022"}));
  EXPECT_EQ(enumerate(4, 2, 2),
            (std::vector<std::string>{"1100", "1010", "0110", "1001", "0101", "0011"}));
  EXPECT_EQ(enumerate(3, 4, 0), (std::vector<std::string>{"000"}));
  EXPECT_EQ(enumerate(2, 3, 2), (std::vector<std::string>{"11", "21", "12", "22"}));
  // Length 0 has exactly one string, the empty one, and it must be given once.
  EXPECT_EQ(enumerate(0, 2, 0), (std::vector<std::string>{""}));
}

struct EnumCase {
  int length, base, nonZeros;
};
// gtest finds this operator through the parameter's type and prints the case with it when a test
// fails; without it the report would show raw bytes.
std::ostream& operator<<(std::ostream& os, const EnumCase& c) {
  return os << "length " << c.length << " base " << c.base << " nonZeros " << c.nonZeros;
}

class EnumerationMatchesBruteForce : public ::testing::TestWithParam<EnumCase> {};

TEST_P(EnumerationMatchesBruteForce, SameStringsSameOrderAndCount) {
  const EnumCase c = GetParam();
  const std::vector<std::string> got = enumerate(c.length, c.base, c.nonZeros);
  EXPECT_EQ(got, bruteForce(c.length, c.base, c.nonZeros));
  // A string is a choice of places times one of base - 1 values for each place. For length 4, base
  // 4 and two non-zeros that is 6 * 3 * 3 = 54.
  long long expected = binomial(c.length, c.nonZeros);
  for (int i = 0; i < c.nonZeros; ++i) expected *= c.base - 1;
  EXPECT_EQ(static_cast<long long>(got.size()), expected);
  // This also ties the free function nonZeroCount to the enumerator, up to digit 127, whose
  // character is negative where char is signed.
  for (const std::string& s : got) EXPECT_EQ(nonZeroCount(s), c.nonZeros) << s;
}

// The cases reach from no non-zero digit to all digits non-zero, past '9' in base 11 and up to the
// largest base. The brute force walks base^length numbers, 16384 for length 2 in base 128, so a
// new case must keep that power small.
INSTANTIATE_TEST_SUITE_P(Cases, EnumerationMatchesBruteForce,
                         ::testing::Values(EnumCase{1, 2, 0}, EnumCase{1, 2, 1},
                                           EnumCase{3, 3, 2}, EnumCase{4, 2, 2},
                                           EnumCase{4, 4, 2}, EnumCase{5, 3, 3},
                                           EnumCase{6, 2, 6}, EnumCase{7, 2, 3},
                                           EnumCase{3, 5, 3}, EnumCase{3, 11, 2},
                                           EnumCase{2, 128, 1}, EnumCase{2, 128, 2}));

// With no non-zero digit there is no greatest index, which is reported as -1.
TEST(NumberGenerator, DigitsOfTheCountingConstructorStartAsZeros) {
  NumberGenerator g(4, 3, 2);
  EXPECT_FALSE(g.isStarted());
  EXPECT_STREQ(g.text(), "0000");
  EXPECT_EQ(g.greatestNonZeroIndex(), -1);
  EXPECT_EQ(g.nonZeroCount(), 0);
}

// The text counts as a string already given, so next() steps past it: 120 goes to 220, then the
// places change to 101. The wanted number of non-zeros is counted from the text.
TEST(NumberGenerator, BuiltFromTextIsStartedAndContinuesTheEnumeration) {
  NumberGenerator g(3, 3, "120");
  EXPECT_EQ(g.getNonZeros(), 2);
  EXPECT_TRUE(g.isStarted());
  EXPECT_TRUE(g.hasNext());
  EXPECT_STREQ(g.next().text(), "220");
  EXPECT_STREQ(g.next().text(), "101");
}

// Characters beyond the length are neither parsed nor checked; 'j' would be far outside base 3 and
// yet raises no error.
TEST(NumberGenerator, ReadsOnlyLengthCharactersOfTheText) {
  NumberGenerator g(2, 3, "12junk");
  EXPECT_STREQ(g.text(), "12");
  EXPECT_EQ(g.getNonZeros(), 2);
}

// 022 is the last string with two non-zeros in base 3: both stand as far right as they can and
// hold the greatest digit. next() signals the end by no error or null, so a caller must ask
// hasNext() first.
TEST(NumberGenerator, NextAfterTheLastStringChangesNothing) {
  NumberGenerator g(3, 3, "022");
  EXPECT_FALSE(g.hasNext());
  NumberGenerator& same = g.next();
  EXPECT_EQ(&same, &g);
  EXPECT_STREQ(g.text(), "022");
  EXPECT_FALSE(g.hasNext());
}

TEST(NumberGenerator, DigitsFromTenRenderAsTheCharactersAfterNine) {
  // ':' and ';' have the codes 58 and 59, and taking away 48 for '0' gives 10 and 11.
  NumberGenerator g(3, 12, "0:;");
  EXPECT_EQ(g.data()[1], 10);
  EXPECT_EQ(g.data()[2], 11);
  EXPECT_STREQ(g.text(), "0:;");

  // The largest digit renders above the signed char range and reads back.
  const char top[] = {static_cast<char>('0' + 127), '0', '\0'};
  // The byte is 175, which reads as -81 where char is signed. Plain subtraction of '0' would then
  // give -129, while the digit must come back as 127.
  NumberGenerator h(2, 128, top);
  EXPECT_EQ(static_cast<int>(h.data()[0]), 127);
  EXPECT_STREQ(h.text(), top);
}

// cells holds digit values without a terminator, so the length comes from g, and dataToText writes
// the closing zero byte itself. out needs length + 1 bytes; its x filling makes an unwritten place
// show up.
TEST(NumberGenerator, DataToTextRendersForeignCells) {
  NumberGenerator g(3, 3, 1);
  const char cells[] = {2, 0, 1};
  char out[4] = {'x', 'x', 'x', 'x'};
  g.dataToText(cells, out);
  EXPECT_STREQ(out, "201");
}

// The rank counts non-zero digits from the left, starting at 0, and skips zeros: in 102, rank 0 is
// the 1 and rank 1 is the 2 at position 2. The neighbor is a separate generator, so g keeps its
// digits.
TEST(NumberGenerator, NeighborZeroesTheNonZeroDigitOfTheGivenRank) {
  NumberGenerator g(3, 3, "102");
  NumberGenerator n0 = g.neighbor(0);
  NumberGenerator n1 = g.neighbor(1);
  EXPECT_STREQ(n0.text(), "002");
  EXPECT_STREQ(n1.text(), "100");
  for (NumberGenerator* n : {&n0, &n1}) {
    EXPECT_EQ(n->getNonZeros(), 1);
    EXPECT_FALSE(n->isStarted());
  }
  EXPECT_STREQ(g.text(), "102");

  // Not started: next() restarts at first() with one non-zero digit fewer.
  EXPECT_STREQ(n0.next().text(), "100");
}

// 102 has the ranks 0 and 1, so 2 is the first one too high. The message is compared character by
// character, so its wording has to stay in step with the code that throws it.
TEST(NumberGenerator, NeighborWithoutSuchDigitThrowsTheDocumentedMessage) {
  NumberGenerator g(3, 3, "102");
  EXPECT_EQ(messageOf([&] { g.neighbor(2); }),
            "no neighbor at non zero degit given. number: 102\t input: 2");
  EXPECT_EQ(messageOf([&] { g.neighbor(-1); }),
            "no neighbor at non zero degit given. number: 102\t input: -1");
  EXPECT_EQ(g.data()[0], 1);  // digits kept
  EXPECT_EQ(g.data()[1], 0);
  EXPECT_EQ(g.data()[2], 2);

  // With length 0 no rank exists, so each of the three inputs throws, and the place of the number
  // in the message stays empty.
  NumberGenerator empty(0, 2, 0);
  EXPECT_STREQ(empty.text(), "");
  for (int i : {0, 1, -1})
    EXPECT_EQ(messageOf([&] { empty.neighbor(i); }),
              "no neighbor at non zero degit given. number: \t input: " + std::to_string(i));
}

TEST(NumberGenerator, NeighborMessageKeepsALongTextWhole) {
  // 3000 digits are more than a small fixed buffer would hold, so this fails if the message is cut
  // anywhere.
  const std::string zeros(3000, '0');
  NumberGenerator g(3000, 2, zeros.c_str());
  EXPECT_EQ(messageOf([&] { g.neighbor(7); }),
            "no neighbor at non zero degit given. number: " + zeros + "\t input: 7");
}

// One constructor call that must be refused. useText chooses the overload, because a null text is
// a case of its own and so cannot mark that no text is given.
struct BadArguments {
  int length, base, nonZeros;
  const char* text;  // used instead of nonZeros when useText is set
  bool useText;
  const char* expected;
};
std::ostream& operator<<(std::ostream& os, const BadArguments& c) {
  return os << c.expected;
}

class ConstructorRejects : public ::testing::TestWithParam<BadArguments> {};

TEST_P(ConstructorRejects, WithAMessageNamingTheValue) {
  const BadArguments c = GetParam();
  // The generator is a temporary that is built and dropped inside the lambda, so the message can
  // only come from its construction.
  const std::string message = messageOf([&] {
    if (c.useText)
      NumberGenerator(c.length, c.base, c.text);
    else
      NumberGenerator(c.length, c.base, c.nonZeros);
  });
  EXPECT_EQ(message, c.expected);
}

// Most values lie just outside a range: bases 1 and 129 around 2 to 128, nonZeros -1 and 4 around
// 0 to 3, and the characters '3' (code 51) and '/' (code 47) around the base 3 digits 0 to 2. A
// text that is too short is noticed at its terminator: "12" ends at position 2 although length 3
// is asked for.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConstructorRejects,
    ::testing::Values(
        BadArguments{3, 1, 1, nullptr, false, "NumberGenerator: base 1 is outside 2 to 128"},
        BadArguments{3, 129, 1, nullptr, false,
                     "NumberGenerator: base 129 is outside 2 to 128"},
        BadArguments{-1, 2, 0, nullptr, false, "NumberGenerator: length -1 is negative"},
        BadArguments{3, 2, -1, nullptr, false,
                     "NumberGenerator: nonZeros -1 is outside 0 to the length 3"},
        BadArguments{3, 2, 4, nullptr, false,
                     "NumberGenerator: nonZeros 4 is outside 0 to the length 3"},
        BadArguments{3, 0, 0, "000", true, "NumberGenerator: base 0 is outside 2 to 128"},
        BadArguments{-2, 3, 0, "", true, "NumberGenerator: length -2 is negative"},
        BadArguments{3, 3, 0, nullptr, true, "NumberGenerator: the text is null"},
        BadArguments{3, 3, 0, "12", true,
                     "NumberGenerator: the text ends at position 2, before the length 3"},
        BadArguments{3, 3, 0, "130", true,
                     "NumberGenerator: character code 51 at position 1 gives the digit 3, "
                     "outside 0 to 2"},
        BadArguments{2, 3, 0, "1/", true,
                     "NumberGenerator: character code 47 at position 1 gives the digit -1, "
                     "outside 0 to 2"}));

// firstDiff returns -1 when no position differs. The started flag must be copied as well: without
// it copy.next() would begin again at 110 instead of moving on to 210. g stays at 110 because the
// digits lie in separate buffers.
TEST(NumberGenerator, CopiesAreDeepAndKeepTheStartedFlag) {
  NumberGenerator g(3, 3, 2);
  g.next();
  NumberGenerator copy(g);
  EXPECT_EQ(copy.firstDiff(g), -1);
  EXPECT_TRUE(copy.isStarted());
  copy.next();
  EXPECT_STREQ(copy.text(), "210");
  EXPECT_STREQ(g.text(), "110");
  EXPECT_NE(copy.data(), g.data());
}

// The length of target goes from 2 to 5 and later down to 1, so assignment has to replace the
// digit buffer and take over base, count and started flag with it.
TEST(NumberGenerator, AssignmentAcrossLengthsAndToItself) {
  NumberGenerator source(5, 3, "20110");
  NumberGenerator target(2, 2, 1);
  target = source;
  EXPECT_EQ(target.getLength(), 5);
  EXPECT_EQ(target.getBase(), 3);
  EXPECT_EQ(target.getNonZeros(), 3);
  EXPECT_TRUE(target.isStarted());
  EXPECT_STREQ(target.text(), "20110");
  EXPECT_EQ(target.firstDiff(source), -1);
  target.next();
  EXPECT_STREQ(source.text(), "20110");

  NumberGenerator small(1, 2, "1");
  target = small;
  EXPECT_EQ(target.getLength(), 1);
  EXPECT_STREQ(target.text(), "1");

  // The reference makes this a self-assignment without the compiler warning that source = source
  // may cause. An assignment that released its digits before copying them would lose 20110 here.
  NumberGenerator& alias = source;
  source = alias;
  EXPECT_EQ(source.getLength(), 5);
  EXPECT_STREQ(source.text(), "20110");
}

// Against 12 the first two digits of 1200 agree and position 2 has no partner, so the result is 2.
// Against 10 position 1 differs first, and against the empty string position 0 does.
TEST(NumberGenerator, FirstDiffCountsMissingPositionsAsDiffering) {
  NumberGenerator longer(4, 3, "1200");
  EXPECT_EQ(longer.firstDiff(NumberGenerator(2, 3, "12")), 2);
  EXPECT_EQ(longer.firstDiff(NumberGenerator(2, 3, "10")), 1);
  EXPECT_EQ(longer.firstDiff(NumberGenerator(0, 3, 0)), 0);
  // Only the caller's own positions are compared.
  EXPECT_EQ(NumberGenerator(2, 3, "12").firstDiff(longer), -1);
}

// In 02010 the non-zeros stand at 1 and 3. Position 0 has no non-zero before it to take over and
// position 1 already holds the greatest digit, so position 2 is the first that can grow while the
// count of non-zeros stays the same.
TEST(NumberGenerator, PositionQueries) {
  NumberGenerator g(5, 3, "02010");
  EXPECT_EQ(g.greatestNonZeroIndex(), 3);
  EXPECT_EQ(g.firstZeroGreaterThanANonZeroIndex(), 2);
  EXPECT_EQ(g.firstIncreasableIndex(), 2);
  EXPECT_EQ(g.nonZeroCount(), 2);
  // The two non-zeros below position 4 are packed as ones at the start, which is the lowest string
  // with that count: 02010 becomes 11000.
  g.resetLessSignificantNonZeroDigits(4);
  EXPECT_STREQ(g.text(), "11000");
  EXPECT_EQ(NumberGenerator(3, 3, "222").firstIncreasableIndex(), -1);
  EXPECT_EQ(NumberGenerator(3, 3, "000").firstIncreasableIndex(), -1);
}

// ---- State graph construction ---------------------------------------------

namespace {

// A graph with n arc lists and empty build containers, released at the end.
struct StateBuild {
  Graph graph;
  // Maps a state's digit string to its index, which is also the number of its arc list in graph.
  // New states take nextIndex, so indices follow the order of entry.
  NameMap names;
  // Sizes by state name, filled by a test before add. addToGraph enters 0 for a state that an arc
  // leads into when no size is stored for it.
  std::map<std::string, double> sizes;
  int nextIndex = 0;
  // expanded[i] is set once the neighbors of state i are all done. On a call to addToGraph it must
  // hold exactly nextIndex flags, or the call throws std::logic_error.
  std::vector<bool> expanded;

  // n fixes the number of arc lists for good, so a test must ask for at least as many as it will
  // have states; the build throws at the first index without a list.
  explicit StateBuild(int n) { allocateGraph(graph, n); }
  // As a destructor this also runs when a failed ASSERT leaves the test early.
  ~StateBuild() { releaseGraph(graph); }

  // Repeated calls go into the same containers, so a second start string joins the graph of the
  // first.
  void add(int length, int base, const char* text) {
    NumberGenerator g(length, base, text);
    addToGraph(graph, names, sizes, g, nextIndex, expanded);
  }

  // Copies the arcs in list order, which is newest first, because a later arc is put at the front.
  std::vector<GraphArc> arcsOf(int node) const {
    std::vector<GraphArc> out;
    for (Node<GraphArc>* n = graph.lists[node].head; n; n = n->nextNode) out.push_back(n->item);
    return out;
  }

  long long arcCount() const {
    long long count = 0;
    for (int i = 0; i < graph.numNodes; ++i) count += static_cast<long long>(arcsOf(i).size());
    return count;
  }

  // Turns names around into a table from index to string. at() throws on an index outside 0 to
  // nextIndex - 1, so a stray index cannot go unnoticed.
  std::vector<std::string> nameTable() const {
    std::vector<std::string> out(static_cast<size_t>(nextIndex));
    for (const auto& entry : names) out.at(static_cast<size_t>(entry.second)) = entry.first;
    return out;
  }

  // Every arc leads from a state to one with exactly one more non-zero
  // digit, in the same place otherwise, and weighs minus the head's size.
  void expectArcInvariants() const {
    const std::vector<std::string> name = nameTable();
    for (int i = 0; i < graph.numNodes; ++i) {
      for (const GraphArc& arc : arcsOf(i)) {
        ASSERT_EQ(arc.from, i);
        ASSERT_EQ(arc.origin, nullptr);
        const std::string& from = name.at(static_cast<size_t>(arc.from));
        const std::string& to = name.at(static_cast<size_t>(arc.to));
        ASSERT_EQ(from.size(), to.size());
        // Exactly one place may differ, and the tail must hold '0' there: 010 to 110 passes, 110
        // to 010 does not.
        int changed = 0;
        for (size_t p = 0; p < from.size(); ++p)
          if (from[p] != to[p]) {
            ++changed;
            EXPECT_EQ(from[p], '0') << from << " -> " << to;
          }
        EXPECT_EQ(changed, 1) << from << " -> " << to;
        // A head without a stored size fails here instead of passing as 0, since the build is
        // expected to enter a size for each state that an arc leads into.
        auto size = sizes.find(to);
        ASSERT_NE(size, sizes.end()) << to;
        EXPECT_EQ(arc.weight, -size->second);
      }
    }
  }
};

}  // namespace

// The numbering is depth first. 11 takes 0, clearing its first digit gives 01 with 1, and the
// neighbor 00 of that state takes 2 before the second neighbor 10 of 11 takes 3. Arcs run against
// this walk, from the string with fewer non-zeros to the one with more.
TEST(AddToGraph, StartState11) {
  StateBuild b(5);
  b.add(2, 2, "11");
  EXPECT_EQ(b.names, (NameMap{{"11", 0}, {"01", 1}, {"00", 2}, {"10", 3}}));
  EXPECT_TRUE(b.arcsOf(0).empty());
  ASSERT_EQ(b.arcsOf(1).size(), 1u);
  EXPECT_EQ(b.arcsOf(1)[0].to, 0);
  ASSERT_EQ(b.arcsOf(3).size(), 1u);
  EXPECT_EQ(b.arcsOf(3)[0].to, 0);
  const std::vector<GraphArc> zero = b.arcsOf(2);
  ASSERT_EQ(zero.size(), 2u);
  EXPECT_EQ(zero[0].to, 3);  // the later arc stands first
  EXPECT_EQ(zero[1].to, 1);
  EXPECT_TRUE(b.arcsOf(4).empty());
  for (int node : {1, 2, 3})
    for (const GraphArc& arc : b.arcsOf(node)) {
      // A size of 0 is negated to -0.0, which compares equal to 0.0, so only signbit can tell the
      // two apart.
      EXPECT_EQ(arc.weight, 0.0);
      EXPECT_TRUE(std::signbit(arc.weight)) << "from " << node;
    }
  EXPECT_EQ(b.nextIndex, 4);
  EXPECT_EQ(b.expanded, (std::vector<bool>{true, true, true, true}));
  // 00 has no entry because no arc leads into it.
  EXPECT_EQ(b.sizes, (std::map<std::string, double>{{"01", 0}, {"10", 0}, {"11", 0}}));
  b.expectArcInvariants();
}

// There is no digit to clear, so neither an arc nor a size arises, but the state still gets its
// index and its flag.
TEST(AddToGraph, StartWithoutNonZeroDigitEntersOnlyItself) {
  StateBuild b(2);
  b.add(3, 3, "000");
  EXPECT_EQ(b.names, (NameMap{{"000", 0}}));
  EXPECT_EQ(b.arcCount(), 0);
  EXPECT_EQ(b.nextIndex, 1);
  EXPECT_EQ(b.expanded, (std::vector<bool>{true}));
  EXPECT_TRUE(b.sizes.empty());
}

struct CountCase {
  int base;
  const char* text;
  int k;  // non-zero digits of text
};
std::ostream& operator<<(std::ostream& os, const CountCase& c) {
  return os << "base " << c.base << " text " << c.text;
}

class StateCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(StateCounts, TwoToTheKStatesAndKTimesHalfThatArcs) {
  const CountCase c = GetParam();
  const int length = static_cast<int>(std::string(c.text).size());
  // Each non-zero place is either kept or cleared, which gives 2^k states. Each place has one arc
  // for each choice of the other k - 1 places: 20112 has k = 4, so 16 states and 4 * 8 = 32 arcs.
  // The graph gets exactly that many lists, so one state too many would throw.
  const int states = 1 << c.k;
  StateBuild b(states);
  b.add(length, c.base, c.text);
  EXPECT_EQ(b.nextIndex, states);
  EXPECT_EQ(static_cast<int>(b.names.size()), states);
  EXPECT_EQ(b.arcCount(), static_cast<long long>(c.k) * (states / 2));
  EXPECT_EQ(b.expanded, std::vector<bool>(static_cast<size_t>(states), true));
  b.expectArcInvariants();
}

INSTANTIATE_TEST_SUITE_P(Cases, StateCounts,
                         ::testing::Values(CountCase{2, "1", 1}, CountCase{3, "1021", 3},
                                           CountCase{3, "20112", 4},
                                           CountCase{2, "1111111", 7},
                                           CountCase{12, "0;0:9", 3}));

// Two arcs lead into 110, from 010 and from 100, and each weighs -2.5. The only arc into 010 comes
// from 000.
TEST(AddToGraph, StoredSizeBecomesTheNegatedWeightOfArcsIntoTheState) {
  StateBuild b(8);
  addNodeSize(b.sizes, "110", 2.5);
  addNodeSize(b.sizes, "010", 1.0);
  b.add(3, 2, "110");
  const int full = b.names.at("110");
  const int half = b.names.at("010");
  int intoFull = 0;
  for (int i = 0; i < b.graph.numNodes; ++i)
    for (const GraphArc& arc : b.arcsOf(i)) {
      if (arc.to == full) {
        ++intoFull;
        EXPECT_EQ(arc.weight, -2.5);
      } else if (arc.to == half) {
        EXPECT_EQ(arc.weight, -1.0);
      }
    }
  EXPECT_EQ(intoFull, 2);
  b.expectArcInvariants();
}

TEST(AddToGraph, SecondCallSharesStatesAndDoesNotExpandThemAgain) {
  StateBuild b(8);
  b.add(3, 2, "110");  // 110, 010, 000, 100
  const NameMap afterFirst = b.names;
  EXPECT_EQ(b.arcCount(), 4);

  // 010 and 000 are already expanded, so the walk only adds an arc out of each and goes no deeper.
  // Expanding 010 again would repeat the arc from 000 to 010.
  b.add(3, 2, "011");  // new: 011, 001; shared: 010, 000
  for (const auto& entry : afterFirst) EXPECT_EQ(b.names.at(entry.first), entry.second);
  EXPECT_EQ(b.names.at("011"), 4);
  EXPECT_EQ(b.names.at("001"), 5);
  EXPECT_EQ(b.nextIndex, 6);
  EXPECT_EQ(b.expanded, std::vector<bool>(6, true));
  // Arcs 001->011, 010->011 and 000->001; 010 keeps its single incoming arc.
  EXPECT_EQ(b.arcCount(), 7);
  int into010 = 0;
  for (int i = 0; i < b.graph.numNodes; ++i)
    for (const GraphArc& arc : b.arcsOf(i)) into010 += arc.to == b.names.at("010");
  EXPECT_EQ(into010, 1);
  b.expectArcInvariants();
}

// The flags stop the walk at known neighbors, not at the start string. The second call therefore
// repeats the two arcs into 11, while 01 and 10 are not walked again and the arcs out of 00 stay
// single.
TEST(AddToGraph, AnExpandedStartIsExpandedAgain) {
  StateBuild b(4);
  b.add(2, 2, "11");
  b.add(2, 2, "11");
  EXPECT_EQ(b.nextIndex, 4);
  EXPECT_EQ(b.arcsOf(1).size(), 2u);  // 01 -> 11 twice
  EXPECT_EQ(b.arcsOf(3).size(), 2u);  // 10 -> 11 twice
  EXPECT_EQ(b.arcsOf(2).size(), 2u);  // 00 -> 01 and 00 -> 10 once each
}

// One flag beside nextIndex 0 does not match, and no number of flags matches -1. Both are refused
// before anything is written, so the containers can be compared with their state before the call.
TEST(AddToGraph, FlagsOutOfStepWithNextIndexAreRejectedUntouched) {
  StateBuild b(4);
  b.expanded.push_back(false);
  EXPECT_THROW(b.add(2, 2, "11"), std::logic_error);
  EXPECT_TRUE(b.names.empty());
  EXPECT_TRUE(b.sizes.empty());
  EXPECT_EQ(b.nextIndex, 0);
  EXPECT_EQ(b.expanded.size(), 1u);
  EXPECT_EQ(b.arcCount(), 0);

  StateBuild negative(4);
  negative.nextIndex = -1;
  EXPECT_THROW(negative.add(2, 2, "11"), std::logic_error);
  EXPECT_TRUE(negative.names.empty());
}

TEST(AddToGraph, TooSmallGraphStopsBeforeTheFirstStateWithoutAList) {
  StateBuild b(3);
  EXPECT_THROW(b.add(2, 2, "11"), std::out_of_range);
  // 11, 01 and 00 were built; 10 would have taken index 3.
  EXPECT_EQ(b.names, (NameMap{{"11", 0}, {"01", 1}, {"00", 2}}));
  EXPECT_EQ(b.nextIndex, 3);
  // A flag is set only when all neighbors of its state are done, so 11 stays false while 01 and 00
  // are true. The two arcs are 01 to 11 and 00 to 01. The build stays partial after the throw, but
  // names, flags and nextIndex still agree on three states.
  EXPECT_EQ(b.expanded, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(b.arcCount(), 2);
  EXPECT_EQ(b.sizes.count("10"), 0u);

  // Without lists even the start string has no place, so it must not be entered either.
  StateBuild none(0);
  EXPECT_THROW(none.add(1, 2, "0"), std::out_of_range);
  EXPECT_TRUE(none.names.empty());
  EXPECT_TRUE(none.expanded.empty());
}

TEST(AddToGraph, StartIndexWithoutAListIsRejectedUntouched) {
  StateBuild b(4);
  // This index comes from names and not from nextIndex, and it lies outside the lists 0 to 3. It
  // has to be checked before the first write.
  b.names["11"] = 7;
  EXPECT_THROW(b.add(2, 2, "11"), std::out_of_range);
  EXPECT_EQ(b.names, (NameMap{{"11", 7}}));
  EXPECT_EQ(b.nextIndex, 0);
  EXPECT_TRUE(b.expanded.empty());
  EXPECT_EQ(b.arcCount(), 0);
}

TEST(AddToGraph, SixteenNonZeroDigits) {
  const std::string text = "121012112211201122";
  ASSERT_EQ(nonZeroCount(text), 16) << "fixture";
  const int length = static_cast<int>(text.size());
  // This is exactly the number of states, so a single index too many would throw.
  StateBuild b(1 << 16);
  b.add(length, 3, text.c_str());
  EXPECT_EQ(b.nextIndex, 65536);
  EXPECT_EQ(b.names.size(), 65536u);
  EXPECT_EQ(b.arcCount(), 16LL * 32768);
  EXPECT_EQ(b.expanded, std::vector<bool>(65536, true));
  // The string of zeros has one outgoing arc for each of the 16 places that can be set.
  EXPECT_EQ(b.arcsOf(b.names.at(std::string(text.size(), '0'))).size(), 16u);
}

// ---- Accumulating maps -----------------------------------------------------

TEST(AddNodeSize, SumsPerName) {
  // A repeated name adds up, as in 1.5 + 2 = 3.5 for a, and the empty name is a key like the
  // others.
  std::map<std::string, double> sizes;
  addNodeSize(sizes, "a", 1.5);
  addNodeSize(sizes, "a", 2);
  addNodeSize(sizes, "b", 2);
  addNodeSize(sizes, "b", -0.5);
  addNodeSize(sizes, "", 4);
  EXPECT_EQ(sizes, (std::map<std::string, double>{{"", 4}, {"a", 3.5}, {"b", 1.5}}));

  // Adding -0.0 to a fresh entry of 0.0 would give +0.0, so the sign shows whether the first value
  // was stored or added.
  addNodeSize(sizes, "z", -0.0);
  EXPECT_TRUE(std::signbit(sizes.at("z")));  // the first value is stored as is
}

// Unlike addNodeSize, a repeat neither adds nor replaces: x to y stays at 1 after the call with 5.
// The pair is ordered, so y to x is an entry of its own.
TEST(AddEdge, KeepsTheFirstWeightPerOrderedPair) {
  std::map<std::string, std::map<std::string, double>> edges;
  addEdge(edges, "x", "y", 1);
  addEdge(edges, "x", "y", 5);
  addEdge(edges, "x", "z", 2);
  addEdge(edges, "y", "x", 3);
  ASSERT_EQ(edges.size(), 2u);
  const std::map<std::string, double>& fromX = edges.at("x");
  ASSERT_EQ(fromX.size(), 2u);
  EXPECT_EQ(fromX.begin()->first, "y");
  EXPECT_EQ(fromX.begin()->second, 1);
  EXPECT_EQ(fromX.rbegin()->first, "z");
  EXPECT_EQ(fromX.rbegin()->second, 2);
  EXPECT_EQ(edges.at("y"), (std::map<std::string, double>{{"x", 3}}));
}

// std::string compares characters as unsigned bytes, so \xff comes last even where char is signed,
// and B (66) comes before a (97).
TEST(AddEdge, NamesOrderBytewiseWithPrefixesFirst) {
  std::map<std::string, std::map<std::string, double>> edges;
  for (const char* name : {"\xff", "ab", "a", "B"}) addEdge(edges, name, "t", 1);
  std::vector<std::string> order;
  for (const auto& entry : edges) order.push_back(entry.first);
  EXPECT_EQ(order, (std::vector<std::string>{"B", "a", "ab", "\xff"}));
}

// ---- The state graph on masks --------------------------------------------

struct SubsetCase {
  int base;
  const char* text;
};
std::ostream& operator<<(std::ostream& os, const SubsetCase& c) {
  return os << "base " << c.base << " text " << c.text;
}

class SubsetGraphMatchesAddToGraph : public ::testing::TestWithParam<SubsetCase> {};

// The same states under the same indices, the same arcs list by list in
// list order with the same weights (the sign of zero too), and the digit
// each arc sets.
TEST_P(SubsetGraphMatchesAddToGraph, StatesArcsOrderAndWeights) {
  const SubsetCase c = GetParam();
  const std::string text = c.text;
  int k = 0;
  for (char ch : text) k += ch != '0';
  StateBuild b(1 << k);
  // Sizes for some states, one of them twice, one of them 0.
  std::vector<std::string> sizeNames;
  std::vector<double> sizeValues;
  // some is the text with its even positions cleared, which is again a state: 1021 gives 0001.
  std::string some = text;
  for (std::size_t p = 0; p < some.size(); p += 2) some[p] = '0';
  // The values come out as 0, 1.5, 3 and 4.5. For 1021 the two entries of 0001 sum to 4.5, and
  // 1021 itself gets 0, so the arcs into it carry a negative zero. The string of zeros is a known
  // name too, although no arc leads into it.
  for (const std::string& name : {text, some, some, std::string(text.size(), '0')}) {
    sizeNames.push_back(name);
    sizeValues.push_back(static_cast<double>(sizeNames.size()) * 1.5 - 1.5);
  }
  for (std::size_t i = 0; i < sizeNames.size(); ++i)
    addNodeSize(b.sizes, sizeNames[i], sizeValues[i]);
  b.add(static_cast<int>(text.size()), c.base, c.text);

  SubsetStateGraph g;
  std::vector<int> unknown;
  buildSubsetStateGraph(text, sizeNames, sizeValues, g, unknown);
  EXPECT_TRUE(unknown.empty());
  const std::vector<std::string> names = b.nameTable();
  ASSERT_EQ(g.state.size(), names.size());
  // text writes into a buffer that the caller sizes to the string; a '?' left over would show a
  // place not written.
  std::string buffer(text.size(), '?');
  for (std::size_t v = 0; v < names.size(); ++v) {
    g.text(static_cast<int>(v), &buffer[0]);
    EXPECT_EQ(buffer, names[v]) << v;
  }
  // first has one entry more than there are states: the arcs of v lie from first[v] up to but not
  // including first[v + 1], and the last entry is the number of arcs.
  ASSERT_EQ(g.first.size(), names.size() + 1);
  EXPECT_EQ(g.first[0], 0u);
  for (int v = 0; v < b.nextIndex; ++v) {
    const std::vector<GraphArc> list = b.arcsOf(v);
    ASSERT_EQ(g.first[v + 1] - g.first[v], list.size()) << v;
    std::size_t at = g.first[v];
    for (const GraphArc& arc : list) {
      EXPECT_EQ(g.to[at], arc.to);
      EXPECT_EQ(g.weight(at), arc.weight);
      EXPECT_EQ(std::signbit(g.weight(at)), std::signbit(arc.weight)) << at;
      const std::string& from = names[arc.from];
      const std::string& to = names[arc.to];
      const int digit = g.digit(v, at);
      EXPECT_EQ(from[digit], '0');
      EXPECT_NE(to[digit], '0');
      // Changing only the digit that the arc sets must turn the tail's name into the head's: 0021
      // with digit 0 becomes 1021.
      EXPECT_EQ(from.substr(0, digit) + to[digit] + from.substr(digit + 1), to);
      ++at;
    }
  }
  EXPECT_EQ(g.first.back(), g.arcCount());
}

// 000 covers a graph of one state without arcs, and the ten ones give 1024 states with 10 * 512 =
// 5120 arcs.
INSTANTIATE_TEST_SUITE_P(Cases, SubsetGraphMatchesAddToGraph,
                         ::testing::Values(SubsetCase{2, "1"}, SubsetCase{2, "11"},
                                           SubsetCase{3, "1021"}, SubsetCase{3, "20112"},
                                           SubsetCase{2, "1111111"}, SubsetCase{12, "0;0:9"},
                                           SubsetCase{2, "000"}, SubsetCase{5, "4030201"},
                                           SubsetCase{2, "1111111111"}));

// The states of 1020 are 1020, 0020, 1000 and 0000. unknown receives positions in the given list:
// 11 and 102 have the wrong length, 1120 sets a place where 1020 has 0, and 1010 holds a 1 where
// only 2 or 0 can stand.
TEST(SubsetGraph, NamesThatAreNoStatesAreReportedAndSizesSummed) {
  SubsetStateGraph g;
  std::vector<int> unknown;
  buildSubsetStateGraph("1020", {"1000", "11", "1120", "0020", "1010", "1000", "102"},
                        {1, 2, 3, 4, 5, 6, 7}, g, unknown);
  EXPECT_EQ(unknown, (std::vector<int>{1, 2, 4, 6}));
  // The arcs into "1000" weigh minus 1 + 6.
  int checked = 0;
  for (std::size_t a = 0; a < g.to.size(); ++a) {
    std::string name(4, '?');
    g.text(g.to[a], &name[0]);
    if (name == "1000") {
      EXPECT_EQ(g.weight(a), -7.0);
    }
    if (name == "0020") {
      EXPECT_EQ(g.weight(a), -4.0);
    }
    checked += name == "1000" || name == "0020";
  }
  // One arc leads into each of the two states, both from 0000. Without this count the loop would
  // also pass if no arc matched.
  EXPECT_EQ(checked, 2);
}
