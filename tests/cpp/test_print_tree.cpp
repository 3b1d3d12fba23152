/*
 * Checks the exact text that printTree and shortPrintTree leave in capturedOutput for small heaps
 * linked by hand. The fixture holds the nodes and arcs as members and gtest builds it anew for
 * each test, so a test may relink left and right without touching the others. After each print,
 * take returns the text and empties the buffer, so the next check sees only its own output.
 */
#include <gtest/gtest.h>

#include <string>

#include "list_graph/engine.h"
#include "print_capture.h"

namespace {

// The example heap: node h with arc (1 2 0.5) and out-heap (1 3 2)(1 4 3),
// a left child (5 2 1) without out-heap, and no right child.
class PrintTree : public ::testing::Test {
 protected:
  GraphArc a{1, 2, 0.5}, o1{1, 3, 2}, o2{1, 4, 3}, leftArc{5, 2, 1}, rightArc{6, 2, 2};
  pGraphArc out[2] = {{&o1}, {&o2}};
  GraphHeap left{nullptr, nullptr, 0, &leftArc, nullptr, 0};
  GraphHeap right{nullptr, nullptr, 0, &rightArc, nullptr, 0};
  GraphHeap h{&left, nullptr, 1, &a, out, 2};

  void SetUp() override { capturedOutput.clear(); }
  std::string take() {
    std::string s = capturedOutput;
    capturedOutput.clear();
    return s;
  }
};

// The second argument is the number of leading spaces; a negative one such as -3 counts as none.
TEST_F(PrintTree, NullPrintsADashAfterTheIndent) {
  printTree(nullptr, 0);
  EXPECT_EQ(take(), "-\n");
  printTree(nullptr, 2);
  EXPECT_EQ(take(), "  -\n");
  printTree(nullptr, -3);
  EXPECT_EQ(take(), "-\n");
}

TEST_F(PrintTree, ExampleHeap) {
  printTree(&h, 0);
  EXPECT_EQ(take(), "(1 2 0.5) [(1 3 2)(1 4 3)]\n (5 2 1) []\n -\n");
  printTree(&h, 1);
  EXPECT_EQ(take(), " (1 2 0.5) [(1 3 2)(1 4 3)]\n  (5 2 1) []\n  -\n");
  shortPrintTree(&h);
  EXPECT_EQ(take(), "(1 2 0.5) ((5 2 1))");
}

TEST_F(PrintTree, WithARightChild) {
  h.right = &right;
  printTree(&h, 0);
  EXPECT_EQ(take(), "(1 2 0.5) [(1 3 2)(1 4 3)]\n (5 2 1) []\n (6 2 2) []\n");
  shortPrintTree(&h);
  EXPECT_EQ(take(), "(1 2 0.5) ((5 2 1) (6 2 2))");

  h.left = nullptr;  // only a right child
  printTree(&h, 0);
  EXPECT_EQ(take(), "(1 2 0.5) [(1 3 2)(1 4 3)]\n -\n (6 2 2) []\n");
  shortPrintTree(&h);
  EXPECT_EQ(take(), "(1 2 0.5) ((6 2 2))");
}

TEST_F(PrintTree, NodeWithoutChildren) {
  printTree(&left, 3);
  EXPECT_EQ(take(), "   (5 2 1) []\n");
  shortPrintTree(&left);
  EXPECT_EQ(take(), "(5 2 1)");
}

// right becomes the left child of left, so its arc stands one pair of parentheses deeper.
TEST_F(PrintTree, NestedChildrenInShortForm) {
  left.left = &right;
  shortPrintTree(&h);
  EXPECT_EQ(take(), "(1 2 0.5) ((5 2 1) ((6 2 2)))");
}

}  // namespace
