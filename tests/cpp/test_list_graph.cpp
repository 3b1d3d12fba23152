/*
 * Checks a graph held as one linked list of arcs per node: the lists, the label splitter, building
 * from labels or index arrays, reversal, depth-first search, topological order and text output.
 * Tests build small graphs, turn the lists into vectors or strings in list order, and compare
 * these with results worked out by hand. Since push adds at the front, arcs are pushed in the
 * reverse of the order wanted. The search takes its graph, marks and callbacks from globals, which
 * must be set before dfsRec runs, and the callbacks record into globals that are reset between
 * searches.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "list_graph/graph.h"

namespace {

// Arcs of one list as "from>to:weight" texts, in list order.
std::vector<std::string> arcsOf(const Graph& g, int node) {
  std::vector<std::string> out;
  // The weight text is cut to three characters, so 2.5 gives "2.5" from "2.500000". That suits
  // only weights from 0 to below 10 with one decimal; 12.5 would show as "12.".
  for (Node<GraphArc>* n = g.lists[node].head; n; n = n->nextNode)
    out.push_back(std::to_string(n->item.from) + ">" + std::to_string(n->item.to) + ":" +
                  std::to_string(n->item.weight).substr(0, 3));
  return out;
}

template <class T>
std::vector<T> items(const List<T>& list) {
  std::vector<T> out;
  for (Node<T>* n = list.head; n; n = n->nextNode) out.push_back(n->item);
  return out;
}

// A name's index is its position in the vector; a repeated name keeps the last one.
NameMap namesOf(std::vector<std::string> names) {
  NameMap map;
  for (size_t i = 0; i < names.size(); ++i) map[names[i]] = static_cast<int>(i);
  return map;
}

// Ties a graph to its release. The map is kept as a member because createGraph can add names to
// it, which tests then look up. If createGraph throws, this destructor does not run, so the tests
// that expect exceptions use a plain Graph and release it themselves.
struct BuiltGraph {
  Graph g;
  NameMap map;
  BuiltGraph(std::vector<std::string> names, std::vector<std::string> labels,
             std::vector<double> weights, int directed)
      : map(namesOf(names)) {
    // The label count is also the number of weights read, so weights needs an entry for every
    // label.
    createGraph(g, map, labels, weights.data(), static_cast<int>(labels.size()), directed);
  }
  ~BuiltGraph() { releaseGraph(g); }
};

}  // namespace

TEST(List, IteratorInsertsKeepTheirOrder) {
  List<char> list;
  ListIter<char> it(list);
  it.insert('p');
  it.insert('q');
  it.insert('r');
  EXPECT_EQ(items(list), (std::vector<char>{'p', 'q', 'r'}));

  ListIter<char> mid(list);
  // link is the address of the pointer that leads to current, here p's nextNode, so both fields
  // must be set to the same position. An insert goes in front of current but behind earlier
  // inserts, hence x, y and then q.
  mid.link = &list.head->nextNode;  // a position whose current is q
  mid.current = list.head->nextNode;
  mid.insert('x');
  mid.insert('y');
  EXPECT_EQ(items(list), (std::vector<char>{'p', 'x', 'y', 'q', 'r'}));
}

TEST(List, FrontInsertionReversesAndCopiesAreDeep) {
  List<int> list;
  for (int v : {1, 2, 3}) list.push(v);
  EXPECT_EQ(items(list), (std::vector<int>{3, 2, 1}));

  List<int> copy(list);
  EXPECT_EQ(items(copy), items(list));
  EXPECT_NE(copy.head, list.head);
  // Writing through the copy shows that the two lists share no nodes: the original still begins
  // with 3.
  copy.head->item = 99;
  EXPECT_EQ(list.head->item, 3);

  List<List<int>> outer;
  outer.push(list);
  List<List<int>> outerCopy = outer;
  // Copying the outer list must copy the inner lists too, not just their head pointers.
  EXPECT_NE(outerCopy.head->item.head, outer.head->item.head);
  EXPECT_EQ(items(outerCopy.head->item), (std::vector<int>{3, 2, 1}));
}

TEST(List, EmptyListAndEmptyGraph) {
  List<int> empty;
  EXPECT_EQ(empty.head, nullptr);
  Graph g;
  allocateGraph(g, 0);
  EXPECT_EQ(g.numNodes, 0);
  EXPECT_EQ(graph2str(g), "0\n");
  releaseGraph(g);
  releaseGraph(g);  // safe twice
}

TEST(StrtokR, SplitsLikePosix) {
  struct Case {
    std::string text;
    std::vector<std::string> tokens;
  } cases[] = {
      {"x~y", {"x", "y"}},   {"~x~y", {"x", "y"}}, {"x~~y", {"x", "y"}},
      {"x~y~z", {"x", "y", "z"}}, {"~~", {}},      {"", {}},
      {"xy", {"xy"}},        {"x~", {"x"}},
  };
  for (const Case& c : cases) {
    // Splitting works on a writable copy, which leaves c.text whole for the failure message.
    std::string buffer = c.text;
    char* save = nullptr;
    std::vector<std::string> got;
    // Only the first call passes the text; later calls pass null and go on from save. Runs of "~"
    // count as one separator and those at either end yield no empty tokens.
    for (char* t = my_strtok_r(&buffer[0], "~", &save); t; t = my_strtok_r(nullptr, "~", &save))
      got.push_back(t);
    EXPECT_EQ(got, c.tokens) << "text: " << c.text;
    EXPECT_EQ(my_strtok_r(nullptr, "~", &save), nullptr);
  }
}

TEST(CreateGraph, DirectedAndUndirectedArcs) {
  BuiltGraph d({"x", "y"}, {"x~y"}, {2.5}, 1);
  EXPECT_EQ(arcsOf(d.g, 0), (std::vector<std::string>{"0>1:2.5"}));
  EXPECT_TRUE(arcsOf(d.g, 1).empty());
  EXPECT_EQ(d.g.lists[0].head->item.origin, nullptr);

  BuiltGraph u({"x", "y"}, {"x~y"}, {2.5}, 0);
  EXPECT_EQ(arcsOf(u.g, 0), (std::vector<std::string>{"0>1:2.5"}));
  EXPECT_EQ(arcsOf(u.g, 1), (std::vector<std::string>{"1>0:2.5"}));

  // An undirected self-loop still yields two arcs, and both land in the same list.
  BuiltGraph loop({"x"}, {"x~x"}, {1}, 0);
  EXPECT_EQ(arcsOf(loop.g, 0).size(), 2u);
}

TEST(CreateGraph, ListsHoldArcsInReverseLabelOrder) {
  BuiltGraph g({"a", "b", "c"}, {"a~b", "a~c", "b~a", "a~b"}, {1, 2, 3, 4}, 0);
  // Later labels come first. The third label, b~a, shows up here as 0>1:3.0 because an undirected
  // arc is entered at both ends.
  EXPECT_EQ(arcsOf(g.g, 0), (std::vector<std::string>{"0>1:4.0", "0>1:3.0", "0>2:2.0",
                                                         "0>1:1.0"}));
  EXPECT_EQ(arcsOf(g.g, 1), (std::vector<std::string>{"1>0:4.0", "1>0:3.0", "1>0:1.0"}));
}

TEST(CreateGraph, LabelVariantsAndUnknownNames) {
  // Only the first two tokens name the ends. The z in "x~y~z" is ignored and does not enter the
  // map.
  for (const char* label : {"~x~y", "x~~y", "x~y~z", "x~y"}) {
    BuiltGraph g({"x", "y"}, {label}, {1}, 1);
    EXPECT_EQ(arcsOf(g.g, 0), (std::vector<std::string>{"0>1:1.0"})) << label;
    EXPECT_EQ(g.map.count("z"), 0u);
  }
  // The unknown name w is added to the map with index 0, so its arc starts at the same node as x.
  BuiltGraph w({"x", "y"}, {"w~y"}, {1}, 1);
  EXPECT_EQ(arcsOf(w.g, 0), (std::vector<std::string>{"0>1:1.0"}));
  EXPECT_EQ(w.map.at("w"), 0);
  EXPECT_EQ(w.g.numNodes, 2);  // later names do not add nodes
}

TEST(CreateGraph, LongLabelsSplitInFull) {
  std::string a(5000, 'a'), b(4999, 'b');
  std::string label = a + "~" + b;
  ASSERT_EQ(label.size(), 10000u);
  BuiltGraph g({a, b}, {label}, {1}, 1);
  EXPECT_EQ(arcsOf(g.g, 0), (std::vector<std::string>{"0>1:1.0"}));
  // A name cut short would be unknown and so add a third entry to the map.
  EXPECT_EQ(g.map.size(), 2u);

  std::string exact = std::string(127, 'p') + "~" + std::string(127, 'q');
  ASSERT_EQ(exact.size(), 255u);
  BuiltGraph e({std::string(127, 'p'), std::string(127, 'q')}, {exact}, {1}, 1);
  EXPECT_EQ(arcsOf(e.g, 0), (std::vector<std::string>{"0>1:1.0"}));
}

TEST(CreateGraph, MalformedLabelsNameTheirPositionAndText) {
  // None of these yields two tokens. The bad label stands second in the list, and positions in the
  // message count from 1, hence "edge label 2".
  for (const char* label : {"", "~", "~~~", "xy"}) {
    NameMap map = namesOf({"x", "y"});
    Graph g;
    std::vector<std::string> labels = {"x~y", label};
    double w[] = {1, 1};
    try {
      createGraph(g, map, labels, w, 2, 1);
      ADD_FAILURE() << "no exception for \"" << label << "\"";
    } catch (const std::invalid_argument& e) {
      std::string msg = e.what();
      EXPECT_NE(msg.find("edge label 2"), std::string::npos) << msg;
      EXPECT_NE(msg.find("\"" + std::string(label) + "\""), std::string::npos) << msg;
    }
    // A failed createGraph must leave g in a state that releaseGraph accepts.
    releaseGraph(g);
  }
}

TEST(CreateGraph, IndicesOutsideTheGraphThrow) {
  NameMap empty;
  Graph g;
  std::vector<std::string> labels = {"x~y"};
  double w[] = {1};
  // The node count comes from the map as passed in, so an empty map gives no nodes and even index
  // 0 is out of range.
  EXPECT_THROW(createGraph(g, empty, labels, w, 1, 1), std::out_of_range);
  releaseGraph(g);

  // Two names make two nodes, with valid indices 0 and 1, so 5 is outside.
  NameMap bad = {{"x", 0}, {"y", 5}};
  EXPECT_THROW(createGraph(g, bad, labels, w, 1, 1), std::out_of_range);
  releaseGraph(g);
}

TEST(CreateGraph, NoLabelsGiveEmptyLists) {
  BuiltGraph g({"x", "y", "z"}, {}, {}, 1);
  EXPECT_EQ(g.g.numNodes, 3);
  EXPECT_EQ(graph2str(g.g), "3\n\n\n\n");
}

TEST(ReverseGraph, OrderAndOrigins) {
  Graph g;
  allocateGraph(g, 3);
  g.lists[0].push(GraphArc(0, 2, 2));  // list 0: 0->1 then 0->2
  g.lists[0].push(GraphArc(0, 1, 1));
  g.lists[1].push(GraphArc(1, 2, 3));
  g.lists[2].push(GraphArc(2, 2, 4));  // a self-loop stays one
  Graph r = reverseGraph(g);
  ASSERT_EQ(r.numNodes, 3);
  EXPECT_TRUE(arcsOf(r, 0).empty());
  EXPECT_EQ(arcsOf(r, 1), (std::vector<std::string>{"1>0:1.0"}));
  // Arcs are taken in the order 0->1, 0->2, 1->2, 2->2 and pushed at the front of their new lists,
  // so list 2 ends up with the last one first.
  EXPECT_EQ(arcsOf(r, 2), (std::vector<std::string>{"2>2:4.0", "2>1:3.0", "2>0:2.0"}));
  for (int v = 0; v < 3; ++v)
    for (Node<GraphArc>* n = r.lists[v].head; n; n = n->nextNode) {
      // origin leads back to the forward arc: the same weight with the ends swapped.
      ASSERT_NE(n->item.origin, nullptr);
      EXPECT_EQ(n->item.origin->to, v);
      EXPECT_EQ(n->item.origin->from, n->item.to);
      EXPECT_EQ(n->item.origin->weight, n->item.weight);
    }
  releaseGraph(r);
  releaseGraph(g);

  Graph none;
  allocateGraph(none, 4);
  Graph rn = reverseGraph(none);
  EXPECT_EQ(graph2str(rn), "4\n\n\n\n\n");
  releaseGraph(rn);
  releaseGraph(none);
}

namespace {
// Log shared by both callbacks; it is cleared before each search.
std::vector<std::string> events;
void onVisit(int node, int parent) {
  events.push_back("in " + std::to_string(node) + "/" + std::to_string(parent));
}
void onExit(int node, int parent) {
  events.push_back("out " + std::to_string(node) + "/" + std::to_string(parent));
}
}  // namespace

TEST(Dfs, CallbackOrderMatchesRecursiveSearch) {
  Graph g;
  allocateGraph(g, 5);
  // list 0: 0->1, 0->3 (in that order); 1->2, 1->0; 3->2; 4 unreached
  g.lists[0].push(GraphArc(0, 3, 1));
  g.lists[0].push(GraphArc(0, 1, 1));
  g.lists[1].push(GraphArc(1, 0, 1));
  g.lists[1].push(GraphArc(1, 2, 1));
  g.lists[3].push(GraphArc(3, 2, 1));
  std::vector<char> vis(5, 0);
  // dfsRec gets everything but the start node and its parent from these globals. The marks need
  // one entry per node and must outlive the search.
  dfsGraph = g;
  dfsVis = vis.data();
  dfsFunc = onVisit;
  dfsExitFunc = onExit;
  events.clear();
  dfsRec(0, -1);
  // The arcs 1->0 and 3->2 lead to marked nodes and cause no events. The parent of the start node
  // is the -1 passed in.
  EXPECT_EQ(events, (std::vector<std::string>{"in 0/-1", "in 1/0", "in 2/1", "out 2/1",
                                              "out 1/0", "in 3/0", "out 3/0", "out 0/-1"}));
  EXPECT_EQ(vis, (std::vector<char>{1, 1, 1, 1, 0}));

  events.clear();
  dfsRec(2, -1);  // already marked: no callbacks at all
  EXPECT_TRUE(events.empty());
  releaseGraph(g);
}

namespace {
// The sum for a million nodes is 499999500000, too large for 32 bits.
long long visitSum = 0;
int exitCount = 0;
void sumVisit(int node, int) { visitSum += node; }
void countExit(int, int) { ++exitCount; }
}  // namespace

TEST(Dfs, MillionNodeChainNeedsNoDeepStack) {
  const int n = 1000000;
  Graph g;
  allocateGraph(g, n);
  // A single chain makes the search a million nodes deep, which one call frame per node could well
  // not survive.
  for (int i = 0; i + 1 < n; ++i) g.lists[i].push(GraphArc(i, i + 1, 1));
  std::vector<char> vis(n, 0);
  dfsGraph = g;
  dfsVis = vis.data();
  dfsFunc = sumVisit;
  dfsExitFunc = countExit;
  visitSum = 0;
  exitCount = 0;
  dfsRec(0, -1);
  EXPECT_EQ(visitSum, static_cast<long long>(n) * (n - 1) / 2);
  EXPECT_EQ(exitCount, n);

  List<int>* order = topologicalSort(g);
  int expected = 0;
  bool inOrder = true;
  // expected grows only while the order holds, because && skips the comparison after a mismatch.
  // Reaching n therefore means that all nodes came in order.
  for (Node<int>* p = order->head; p; p = p->nextNode) inOrder = inOrder && p->item == expected++;
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(expected, n);
  delete order;
  releaseGraph(g);
}

TEST(TopologicalSort, OrdersAndCycles) {
  Graph g;
  allocateGraph(g, 3);
  g.lists[0].push(GraphArc(0, 1, 1));  // list 0: 0->2 then 0->1
  g.lists[0].push(GraphArc(0, 2, 1));
  List<int>* order = topologicalSort(g);
  // Depth-first search finishes 2, then 1, then 0; putting each finished node in front gives 0, 1,
  // 2.
  EXPECT_EQ(items(*order), (std::vector<int>{0, 1, 2}));
  delete order;
  releaseGraph(g);

  Graph cycle;
  allocateGraph(cycle, 2);
  cycle.lists[0].push(GraphArc(0, 1, 1));
  cycle.lists[1].push(GraphArc(1, 0, 1));
  order = topologicalSort(cycle);
  // A cycle has no valid order, yet the call neither throws nor drops a node: both appear once.
  EXPECT_EQ(items(*order), (std::vector<int>{0, 1}));
  delete order;
  releaseGraph(cycle);

  Graph empty;
  allocateGraph(empty, 0);
  order = topologicalSort(empty);
  // Even without nodes the result is a list object, which the caller must delete.
  EXPECT_EQ(order->head, nullptr);
  delete order;
  releaseGraph(empty);
}

TEST(Render, ArcsInPercentGForm) {
  // The %g form keeps six significant digits, so 1234567 is rounded to 1.23457e+06. It turns to
  // exponents below 0.0001, which is why 0.00001 prints as 1e-05.
  struct Case {
    GraphArc arc;
    const char* text;
  } cases[] = {
      {GraphArc(3, 7, 2.5), "(3 7 2.5)"},   {GraphArc(3, 7, 1), "(3 7 1)"},
      {GraphArc(3, 7, 0.1), "(3 7 0.1)"},   {GraphArc(3, 7, 1234567), "(3 7 1.23457e+06)"},
      {GraphArc(-1, -2, -0.5), "(-1 -2 -0.5)"}, {GraphArc(0, 0, 0.0001), "(0 0 0.0001)"},
      {GraphArc(0, 0, 0.00001), "(0 0 1e-05)"},
  };
  for (Case& c : cases) EXPECT_EQ(arc2str(c.arc), c.text);
}

TEST(Render, WholeGraph) {
  Graph g;
  allocateGraph(g, 3);
  g.lists[0].push(GraphArc(0, 2, 1));
  g.lists[0].push(GraphArc(0, 1, 2.5));
  g.lists[2].push(GraphArc(2, 0, 0.125));
  // An arc is followed by a space and a list by a newline, so node 1, without arcs, leaves an
  // empty line.
  EXPECT_EQ(graph2str(g), "3\n(0 1 2.5) (0 2 1) \n\n(2 0 0.125) \n");
  releaseGraph(g);
}

namespace {

// ---- createGraphFromArcs --------------------------------------------------

typedef std::vector<std::vector<std::tuple<int, int, double, GraphArc*>>> ArcLists;

// Unlike arcsOf, this keeps the full weight and the origin pointer, so comparing two results
// compares those exactly as well.
ArcLists arcLists(Graph g) {
  ArcLists out(g.numNodes);
  for (int v = 0; v < g.numNodes; ++v)
    for (Node<GraphArc>* a = g.lists[v].head; a; a = a->nextNode)
      out[v].emplace_back(a->item.from, a->item.to, a->item.weight, a->item.origin);
  return out;
}

TEST(CreateGraphFromArcs, SameGraphAsFromLabels) {
  std::mt19937 rng(4711);
  for (int round = 0; round < 200; ++round) {
    const int n = below(rng, 7);
    // Without nodes there are no possible ends, so such a graph gets no arcs.
    const int m = n == 0 ? 0 : below(rng, 15);
    const int directed = round % 2;
    std::vector<int> from(m), to(m);
    std::vector<double> weights(m);
    std::vector<std::string> labels(m);
    NameMap names;
    // Name "v3" maps to index 3, so the labels and the index arrays describe the same arcs.
    for (int v = 0; v < n; ++v) names["v" + std::to_string(v)] = v;
    for (int i = 0; i < m; ++i) {
      from[i] = below(rng, n);
      to[i] = below(rng, n);
      weights[i] = below(rng, 9) - 3 + 0.25 * below(rng, 4);
      labels[i] = "v" + std::to_string(from[i]) + "~v" + std::to_string(to[i]);
    }
    SCOPED_TRACE("round " + std::to_string(round));
    GraphOwner byLabels, byArcs;
    createGraph(byLabels.get(), names, labels, weights.data(), m, directed);
    createGraphFromArcs(byArcs.get(), n, from.data(), to.data(), weights.data(), m, directed);
    ASSERT_EQ(byArcs.get().numNodes, n);
    EXPECT_EQ(arcLists(byArcs.get()), arcLists(byLabels.get()));
    size_t count = 0;
    for (const auto& list : arcLists(byArcs.get())) count += list.size();
    // Undirected arcs are stored twice, self-loops included.
    EXPECT_EQ(count, static_cast<size_t>(directed ? m : 2 * m));
  }
}

TEST(CreateGraphFromArcs, EndsOutsideTheGraphThrow) {
  const double w[] = {1, 1};
  const struct {
    int from[2];
    int to[2];
  } cases[] = {{{0, 3}, {1, 0}}, {{0, 1}, {1, -1}}, {{-1, 0}, {0, 1}}};
  // With 3 nodes the valid ends are 0 to 2. The cases try 3, just past the end, and -1 on either
  // side; in the first two the bad arc follows a good one.
  for (const auto& c : cases) {
    for (int directed : {0, 1}) {
      Graph g;
      EXPECT_THROW(createGraphFromArcs(g, 3, c.from, c.to, w, 2, directed), std::out_of_range);
      releaseGraph(g);
    }
  }
}

}  // namespace
