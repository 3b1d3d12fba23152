/*
 * Checks small string, number and buffer helpers from state_graph.h with tables of cases and a few
 * direct calls. Tests of the in-place editors copy the input, let the helper change the copy and
 * compare it with the expected text. The allocation tests hand each result to destroy with the
 * same count that allocate got. No state passes between tests, so their order is free.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "state_graph/state_graph.h"

namespace {

// Strings instead of char pointers let a row hold zero bytes; such rows give an explicit length,
// since a bare literal would end at its first zero.
struct CharEdit {
  std::string input;
  char from;
  char to;  // unused by removeAllCharsFromString
  std::string expected;
};

}  // namespace

TEST(RemoveAllCharsFromString, Cases) {
  const std::vector<CharEdit> cases = {
      {"banana", 'a', 0, "bnn"},
      {"banana", 'x', 0, "banana"},
      {"", 'a', 0, ""},
      {"aaaa", 'a', 0, ""},
      {std::string("a\0b\0", 4), '\0', 0, "ab"},
  };
  for (const CharEdit& c : cases) {
    std::string s = c.input;
    removeAllCharsFromString(s, c.from);
    EXPECT_EQ(s, c.expected) << "input " << c.input << ", char " << c.from;
  }
}

TEST(ReplaceAll, Cases) {
  // The literal "0\0" "0" is split because \00 would be read as one octal escape, leaving two
  // characters instead of three.
  const std::vector<CharEdit> cases = {
      {"banana", 'a', 'o', "bonono"},
      {"banana", 'a', '\0', "bnn"},  // a zero replacement text removes
      {"banana", 'a', 'a', "banana"},  // equal characters: unchanged, and it ends
      {"banana", 'x', 'y', "banana"},
      {"", 'a', 'b', ""},
      {"aba", 'a', 'b', "bbb"},
      {std::string("0\0" "0", 3), '\0', '_', "0_0"},
  };
  for (const CharEdit& c : cases) {
    std::string s = c.input;
    replaceAll(s, c.from, c.to);
    EXPECT_EQ(s, c.expected) << "input " << c.input << ", " << c.from << " -> " << c.to;
  }
}

TEST(InversZeroOne, Cases) {
  // '0' becomes '1', while '1' and '_' both become '0', so a second pass does not restore "0_1":
  // it gives "100", then "011".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0110", "1001"}, {"0_1", "100"}, {"abc", "abc"}, {"", ""}, {"__", "00"}, {"2101", "2010"},
  };
  for (const auto& c : cases) {
    std::string s = c.first;
    inversZeroOne(s);
    EXPECT_EQ(s, c.second) << "input " << c.first;
  }
}

TEST(NonZeroCount, Cases) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"0120", 2},
      {"", 0},
      {"a0b", 2},
      {"0000", 0},
      {std::string("1\0" "11", 4), 1},  // counting stops at the first zero byte
  };
  for (const auto& c : cases) EXPECT_EQ(nonZeroCount(c.first), c.second) << c.first;
}

TEST(GetHex, Cases) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "00"}, {10, "0A"}, {16, "10"}, {159, "9F"}, {165, "A5"}, {255, "FF"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(getHex(static_cast<unsigned char>(c.first)), c.second) << c.first;
}

TEST(SetMaxMin, Cases) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value, first, second, expectedFirst, expectedSecond;
  };
  // The first bound can only fall and the second only rise: 3 against (5, 4) lowers 5 to 3 and
  // leaves 4 alone.
  const std::vector<Case> cases = {
      {3, 5, 4, 3, 4},
      {6, 5, 4, 5, 6},
      {4.5, 5, 4, 4.5, 4.5},  // below the first and above the second: both move
      {5, 5, 5, 5, 5},
  };
  for (const Case& c : cases) {
    double first = c.first, second = c.second;
    setMaxMin(c.value, first, second);
    EXPECT_EQ(first, c.expectedFirst) << "value " << c.value;
    EXPECT_EQ(second, c.expectedSecond) << "value " << c.value;
  }

  // Ordered comparisons with NaN are false, so a NaN value moves neither bound and a NaN bound
  // stays NaN.
  double first = 1, second = 2;
  setMaxMin(nan, first, second);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);

  first = nan;
  second = nan;
  setMaxMin(3, first, second);
  EXPECT_TRUE(std::isnan(first));
  EXPECT_TRUE(std::isnan(second));
}

TEST(SetMaxMin, RunningBoundsOfASequence) {
  // Starting from +Inf and -Inf lets the first value, 3, become both bounds.
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (double v : {3.0, -1.5, 7.25, 0.0, 7.0, -1.0}) setMaxMin(v, low, high);
  EXPECT_EQ(low, -1.5);
  EXPECT_EQ(high, 7.25);
}

TEST(Allocate, DistinctZeroFilledBuffersReleasedByDestroy) {
  char** buffers = allocate(3, 8);
  ASSERT_NE(buffers, nullptr);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(buffers[i], nullptr);
    for (int j = 0; j < 8; ++j) EXPECT_EQ(buffers[i][j], 0) << i << "," << j;
    std::memset(buffers[i], 'a' + i, 8);  // the whole size is writable
  }
  EXPECT_NE(buffers[0], buffers[1]);
  EXPECT_NE(buffers[1], buffers[2]);
  // Read after all three fills: had the buffers overlapped, a later fill could have replaced this
  // 'a'.
  EXPECT_EQ(buffers[0][7], 'a');
  EXPECT_EQ(buffers[2][0], 'c');
  destroy(buffers, 3);  // the leak checker reports any block left behind
}

TEST(Allocate, EmptyCountsAndSizes) {
  // Even without buffers the result is non-null and still goes to destroy.
  for (int n : {0, -3}) {
    char** buffers = allocate(n, 8);
    ASSERT_NE(buffers, nullptr) << n;
    destroy(buffers, n);
  }
  char** empty = allocate(2, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_NE(empty[0], nullptr);
  destroy(empty, 2);
  EXPECT_THROW(allocate(2, -1), std::bad_alloc);
}

TEST(MyStrcpy, CopiesUpToAndIncludingTheTerminator) {
  char out[8];
  // The 'x' filling exposes writes past the terminator: "hello" takes out[0] to out[5], so out[6]
  // must keep its 'x'.
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(my_strcpy(out, ""), out);
  EXPECT_EQ(out[0], '\0');
  EXPECT_EQ(out[1], 'x');

  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(my_strcpy(out, "hello"), out);
  EXPECT_STREQ(out, "hello");
  EXPECT_EQ(out[6], 'x');
}
