/*
 * Exercises the array heap functions heapAdd, heapPop, heapBuild and heapAdjustUp, which keep the
 * smallest key in slot 0 and work on raw pointers, so the caller owns the storage and counts the
 * live elements. One typed suite runs the same cases on pGraphArc and EdgePath; Elements hides how
 * each stores its key and id, and the ids show which of several equal keys moved. The DistHeap
 * fixture covers DistToState, whose keys and slot records sit behind static pointers, so init has
 * to run before any push. Fixed cases pin the tie and NaN rules, and random runs compare against a
 * simple model.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "list_graph/engine.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds elements with a key and an id that tells equal keys apart.
template <class T>
struct Elements;

template <>
struct Elements<pGraphArc> {
  std::deque<GraphArc> arcs;  // stable addresses for the pointers
  pGraphArc make(double key, int id) {
    arcs.emplace_back(id, id, key);
    return pGraphArc{&arcs.back()};
  }
  static double key(const pGraphArc& e) { return e.arc->weight; }
  static int id(const pGraphArc& e) { return e.arc->from; }
};

template <>
struct Elements<EdgePath> {
  // The pointer fields stay null because these tests read only cost and position; position serves
  // as the id.
  EdgePath make(double key, int id) { return EdgePath{nullptr, id, nullptr, key}; }
  static double key(const EdgePath& e) { return e.cost; }
  static int id(const EdgePath& e) { return e.position; }
};

template <class T>
class HeapTest : public ::testing::Test {
 protected:
  // Owns the arcs that pGraphArc elements point to, so it must outlive the vectors that make
  // returns.
  Elements<T> elements;

  // Elements with the given keys; ids count from 0.
  std::vector<T> make(const std::vector<double>& keys) {
    std::vector<T> out;
    for (double k : keys) out.push_back(elements.make(k, next_++));
    return out;
  }
  // n is passed apart from v.size() because a pop leaves the vector at its old length with a stale
  // last slot. It must not exceed v.size().
  static std::vector<int> ids(const std::vector<T>& v, size_t n) {
    std::vector<int> out;
    for (size_t i = 0; i < n; ++i) out.push_back(Elements<T>::id(v[i]));
    return out;
  }
  static std::vector<double> keys(const std::vector<T>& v, size_t n) {
    std::vector<double> out;
    for (size_t i = 0; i < n; ++i) out.push_back(Elements<T>::key(v[i]));
    return out;
  }
  // Compares each slot with its parent at (i - 1) / 2, so n of 0 or 1 passes. A comparison with
  // NaN is false and never counts as a violation.
  static bool isHeap(const std::vector<T>& v, size_t n) {
    for (size_t i = 1; i < n; ++i)
      if (Elements<T>::key(v[(i - 1) / 2]) > Elements<T>::key(v[i])) return false;
    return true;
  }

 private:
  // Runs on across make calls within a test: after a first vector of two elements, the second
  // starts at id 2. GoogleTest builds a new fixture for each test, which starts again at 0.
  int next_ = 0;
};

typedef ::testing::Types<pGraphArc, EdgePath> ElementTypes;
TYPED_TEST_SUITE(HeapTest, ElementTypes);

// operator< is reversed: key 2 is "less" than key 1, as a max-heap convention needs to bring the
// smallest key to the front. Equal keys and NaN compare false both ways.
TYPED_TEST(HeapTest, OrderingIsStrictlyGreaterKey) {
  auto v = this->make({1, 2, 2, kNaN});
  EXPECT_TRUE(v[1] < v[0]);
  EXPECT_FALSE(v[0] < v[1]);
  EXPECT_FALSE(v[1] < v[2]);
  EXPECT_FALSE(v[2] < v[1]);
  EXPECT_FALSE(v[3] < v[0]);
  EXPECT_FALSE(v[0] < v[3]);
}

TYPED_TEST(HeapTest, AddOfEqualKeyStaysBelowItsParent) {
  auto v = this->make({2, 2});
  // The second argument is the slot just past the current heap, which here already holds the
  // element being added.
  heapAdd(&v[0], &v[1], v[1]);
  EXPECT_EQ(this->ids(v, 2), (std::vector<int>{0, 1}));

  // A smaller key climbs past every strictly greater ancestor, each moved
  // down one level.
  auto w = this->make({1, 3, 2, 0});  // ids 2..5
  // Key 0 starts in slot 3, pushes key 3 from slot 1 down to slot 3, then key 1 from slot 0 to
  // slot 1.
  heapAdd(&w[0], &w[3], w[3]);
  EXPECT_EQ(this->ids(w, 4), (std::vector<int>{5, 2, 4, 3}));

  // It stops below an ancestor of equal key.
  auto u = this->make({1, 3, 2, 1});  // ids 6..9
  heapAdd(&u[0], &u[3], u[3]);
  EXPECT_EQ(this->ids(u, 4), (std::vector<int>{6, 9, 8, 7}));
}

TYPED_TEST(HeapTest, PopPromotesTheLeftChildOfEqualChildren) {
  auto v = this->make({1, 2, 2, 5});
  // The end pointer still counts the element being removed. The last element, key 5, refills the
  // root and sinks; both children have key 2, so id 1 moves up and id 3 takes slot 1.
  heapPop(&v[0], &v[0] + 4);
  EXPECT_EQ(this->ids(v, 3), (std::vector<int>{1, 3, 2}));

  // The right child wins only when strictly smaller.
  auto w = this->make({1, 3, 2, 5});  // ids 4..7
  heapPop(&w[0], &w[0] + 4);
  EXPECT_EQ(this->ids(w, 3), (std::vector<int>{6, 5, 7}));
}

TYPED_TEST(HeapTest, PopOfOneAndTwoElements) {
  auto one = this->make({4});
  heapPop(&one[0], &one[0] + 1);
  EXPECT_EQ(this->ids(one, 1), (std::vector<int>{0}));  // the stale copy stays

  auto two = this->make({1, 2});  // ids 1, 2
  heapPop(&two[0], &two[0] + 2);
  // Id 2 moved to the root, and slot 1, now outside the heap, keeps its old copy.
  EXPECT_EQ(this->ids(two, 2), (std::vector<int>{2, 2}));
}

TYPED_TEST(HeapTest, BuildFollowsTheTieRules) {
  auto v = this->make({5, 3, 3});
  heapBuild(&v[0], &v[0] + 3);
  EXPECT_EQ(this->keys(v, 3), (std::vector<double>{3, 5, 3}));
  EXPECT_EQ(this->ids(v, 3), (std::vector<int>{1, 0, 2}));

  auto one = this->make({7});
  heapBuild(&one[0], &one[0] + 1);
  // An empty range must be accepted and leave the array alone.
  heapBuild(&one[0], &one[0]);
  EXPECT_EQ(this->ids(one, 1), (std::vector<int>{3}));

  auto seven = this->make({9, 8, 7, 6, 5, 4, 3});  // ids 4..10
  heapBuild(&seven[0], &seven[0] + 7);
  // This layout comes from sinking the parents from the last one back to the root, giving keys 3,
  // 5, 4, 6, 8, 9, 7. Adding the elements one by one would give 3, 6, 4, 9, 7, 8, 5 instead.
  EXPECT_EQ(this->ids(seven, 7), (std::vector<int>{10, 8, 9, 7, 5, 4, 6}));
}

TYPED_TEST(HeapTest, NaNKeysNeverMove) {
  // Up: a NaN does not climb, and nothing climbs past a NaN.
  auto a = this->make({5, kNaN});
  heapAdd(&a[0], &a[1], a[1]);
  EXPECT_EQ(this->ids(a, 2), (std::vector<int>{0, 1}));
  auto b = this->make({kNaN, 1});  // ids 2, 3
  heapAdd(&b[0], &b[1], b[1]);
  EXPECT_EQ(this->ids(b, 2), (std::vector<int>{2, 3}));

  // Down: a NaN moved to the root by a pop stays there.
  auto c = this->make({1, 2, 3, kNaN});  // ids 4..7
  heapPop(&c[0], &c[0] + 4);
  EXPECT_EQ(this->ids(c, 3), (std::vector<int>{7, 5, 6}));

  // A NaN left child is chosen over a smaller right child, and blocks.
  auto d = this->make({3, kNaN, 1});  // ids 8..10
  // The right child 1 is not strictly smaller than NaN, so the left child is kept, and 3 is not
  // greater than NaN, so nothing sinks. The root stays 3 although 1 is present: with NaN keys the
  // root need not be the minimum.
  heapBuild(&d[0], &d[0] + 3);
  EXPECT_EQ(this->ids(d, 3), (std::vector<int>{8, 9, 10}));
}

TYPED_TEST(HeapTest, RandomOperationsKeepTheHeapProperty) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 50; ++round) {
    // Allocated at full size up front, since heapAdd writes through a pointer and cannot grow the
    // vector.
    std::vector<TypeParam> heap(200);
    std::multiset<double> inside;
    size_t n = 0;
    double lastPopped = -1;
    for (int op = 0; op < 400; ++op) {
      // An empty heap forces an add and a full one forces a pop; otherwise about two of three
      // operations add.
      bool add = n == 0 || (n < heap.size() && rng() % 3 != 0);
      if (add) {
        double key = static_cast<double>(rng() % 6);  // many ties
        TypeParam x = this->elements.make(key, op);
        heapAdd(&heap[0], &heap[0] + n, x);
        ++n;
        inside.insert(key);
        lastPopped = -1;  // a new element may be smaller than the last pop
      } else {
        double root = Elements<TypeParam>::key(heap[0]);
        ASSERT_EQ(root, *inside.begin());
        ASSERT_LE(lastPopped, root);
        lastPopped = root;
        heapPop(&heap[0], &heap[0] + n);
        --n;
        // Erasing through the iterator removes one copy; erasing by value would drop every tied
        // key from the model.
        inside.erase(inside.find(root));
      }
      ASSERT_TRUE(this->isHeap(heap, n)) << "round " << round << " op " << op;
    }
    std::vector<double> rest = this->keys(heap, n);
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, std::vector<double>(inside.begin(), inside.end()));
  }
}

TYPED_TEST(HeapTest, BuildMakesAHeapOfTheSameElements) {
  std::mt19937 rng(7);
  for (int round = 0; round < 100; ++round) {
    size_t n = rng() % 40;
    std::vector<double> keys;
    for (size_t i = 0; i < n; ++i) keys.push_back(static_cast<double>(rng() % 10));
    auto v = this->make(keys);
    std::vector<int> before = this->ids(v, n);
    // data() is used here because n can be 0, when taking the address of v[0] would be invalid.
    heapBuild(v.data(), v.data() + n);
    EXPECT_TRUE(this->isHeap(v, n));
    std::vector<int> after = this->ids(v, n);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    // Equal sorted ids show that no element was lost or duplicated, which a check of the heap
    // order alone would miss.
    EXPECT_EQ(before, after);
  }
}

// ---- DistToState: keys through DistToState::weights, slots recorded ------

class DistHeap : public ::testing::Test {
 protected:
  std::vector<double> dist;
  // For each node, the heap slot that holds it; null until the node is pushed.
  std::vector<DistToState*> where;
  std::vector<DistToState> heap;
  size_t n = 0;

  // weights is static and would otherwise still point into the destroyed dist of the previous
  // test.
  void SetUp() override { DistToState::weights = nullptr; }

  void init(const std::vector<double>& keys) {
    dist = keys;
    where.assign(keys.size(), nullptr);
    // The heap gets its final size here and must not be resized later, because where holds
    // pointers into it. For the same reason the static pointers are set only after the vectors are
    // filled.
    heap.assign(keys.size(), DistToState{-1});
    DistToState::weights = dist.data();
    DistToState::stateLocations = where.data();
    n = 0;
  }
  // Inserts node v at the end and lets it climb.
  void push(int v) {
    heap[n].state = v;
    where[v] = &heap[n];
    heapAdjustUp(heap.data(), &heap[n]);
    ++n;
  }
  std::vector<int> states() const {
    std::vector<int> out;
    for (size_t i = 0; i < n; ++i) out.push_back(heap[i].state);
    return out;
  }
  ::testing::AssertionResult locationsHold() const {
    // Only nodes inside the heap are checked, so the leftover entries of popped nodes do not
    // matter.
    for (size_t i = 0; i < n; ++i)
      if (where[heap[i].state] != &heap[i])
        return ::testing::AssertionFailure() << "node " << heap[i].state << " in slot " << i;
    for (size_t i = 1; i < n; ++i)
      if (dist[heap[(i - 1) / 2].state] > dist[heap[i].state])
        return ::testing::AssertionFailure() << "heap order broken at slot " << i;
    return ::testing::AssertionSuccess();
  }
};

TEST_F(DistHeap, AdjustUpAndPopFollowTheTieRules) {
  init({1, 2, 2, 5, 2});
  for (int v = 0; v < 5; ++v) push(v);
  EXPECT_EQ(states(), (std::vector<int>{0, 1, 2, 3, 4}));  // equal keys stay
  EXPECT_TRUE(locationsHold());

  dist[3] = 1;  // equal to the root: climbs past 1 (key 2), stops below 0
  heapAdjustUp(heap.data(), where[3]);
  EXPECT_EQ(states(), (std::vector<int>{0, 3, 2, 1, 4}));
  EXPECT_TRUE(locationsHold());

  DistToState* rootSlot = where[0];
  // Node 4 (key 2) refills the root, node 3 (key 1) rises past it, and node 4 stops in slot 1
  // above node 1, whose key is equal.
  heapPop(heap.data(), heap.data() + n);
  --n;
  EXPECT_EQ(where[0], rootSlot);  // the removed node's entry is left alone
  EXPECT_EQ(states(), (std::vector<int>{3, 4, 2, 1}));
  EXPECT_TRUE(locationsHold());
}

TEST_F(DistHeap, LocationsFollowEveryMoveOnRandomOperations) {
  std::mt19937 rng(99);
  for (int round = 0; round < 40; ++round) {
    const int nodes = 1 + static_cast<int>(rng() % 60);
    std::vector<double> keys(nodes);
    for (double& k : keys) k = static_cast<double>(rng() % 20) + 10;
    init(keys);
    for (int v = 0; v < nodes; ++v) {
      push(v);
      ASSERT_TRUE(locationsHold());
    }
    while (n > 0) {
      if (rng() % 2) {
        int v = heap[rng() % n].state;
        // Keys are only ever lowered, so climbing is enough to restore the order. A decrease of 0
        // is possible and must change nothing.
        dist[v] -= static_cast<double>(rng() % 8);
        heapAdjustUp(heap.data(), where[v]);
      } else {
        int root = heap[0].state;
        for (size_t i = 1; i < n; ++i) ASSERT_LE(dist[root], dist[heap[i].state]);
        DistToState* before = where[root];
        heapPop(heap.data(), heap.data() + n);
        --n;
        EXPECT_EQ(where[root], before);
      }
      ASSERT_TRUE(locationsHold()) << "round " << round;
    }
  }
}

}  // namespace
