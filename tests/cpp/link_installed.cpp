// Linked against the installed package's shared library, not the test core:
// each subsystem's exported operations must resolve from kpaths.so and work.
// Exits nonzero on the first wrong result.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "graph/graph.h"
#include "state_graph/state_graph.h"

namespace {

// Failed checks so far. A failure does not stop the run, so main can report every wrong result
// before it returns 1.
int failures = 0;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "link_installed: FAILED %s\n", what);
    ++failures;
  }
}

void stateGraph() {
  oxa::NumberGenerator g(4, 2, 2);
  // text() reuses one buffer, so each rendering is stored as its own std::string before the next
  // step. Position 0 is the least significant, so the expected strings stand for 3, 5, 6, 9, 10
  // and 12.
  std::vector<std::string> texts;
  while (g.hasNext()) texts.push_back(g.next().text());
  check(texts == std::vector<std::string>{"1100", "1010", "0110", "1001", "0101", "0011"},
        "NumberGenerator enumeration");

  oxa::NumberGenerator digits(3, 3, "102");
  try {
    // "102" has non-zero digits of rank 0 and 1 only, so rank 2 must throw.
    digits.neighbor(2);
    check(false, "neighbor throws");
  } catch (const oxa::Exception& e) {
    check(e.message == "no neighbor at non zero degit given. number: 102\t input: 2",
          "neighbor message");
  }

  Graph graph;
  allocateGraph(graph, 4);
  NameMap names;
  std::map<std::string, double> sizes;
  int nextIndex = 0;
  std::vector<bool> expanded;
  oxa::NumberGenerator start(2, 2, "11");
  // The walk zeroes the lowest digit first: 11 is state 0, 01 is 1, 00 is 2 and 10 is 3. With
  // sizes empty the weights are -0.0, and list 2 shows its later arc, to 3, in front.
  addToGraph(graph, names, sizes, start, nextIndex, expanded);
  check(nextIndex == 4 && names.at("10") == 3, "addToGraph numbering");
  check(graph2str(graph) == "4\n\n(1 0 -0) \n(2 3 -0) (2 1 -0) \n(3 0 -0) \n",
        "addToGraph arcs");
  releaseGraph(graph);

  addNodeSize(sizes, "x", 1.5);
  addNodeSize(sizes, "x", 2);
  check(sizes.at("x") == 3.5, "addNodeSize");
  std::map<std::string, std::map<std::string, double>> edges;
  addEdge(edges, "x", "y", 1);
  addEdge(edges, "x", "y", 5);
  check(edges.at("x").at("y") == 1, "addEdge");

  check(getHex(165) == "A5", "getHex");
  std::string s = "0_1";
  // 0_1 becomes 0__, then 1__, then 100: the old underscore ends as 0 too.
  inversZeroOne(s);
  check(s == "100", "inversZeroOne");
  char** buffers = allocate(2, 4);
  check(buffers[1][3] == 0, "allocate");
  destroy(buffers, 2);
}

void graphModel() {
  NameMap names{{"a", 0}, {"b", 1}, {"c", 2}};
  std::vector<std::string> labels{"a~b", "b~c"};
  double weights[] = {1, 2};
  Graph g;
  createGraph(g, names, labels, weights, 2, 1);
  check(graph2str(g) == "3\n(0 1 1) \n(1 2 2) \n\n", "createGraph and graph2str");
  Graph reversed = reverseGraph(g);
  check(graph2str(reversed) == "3\n\n(1 0 1) \n(2 1 2) \n", "reverseGraph");
  releaseGraph(reversed);
  releaseGraph(g);
}

void pathQuery() {
  std::vector<std::string> nodes{"a", "b", "c"};
  std::vector<std::string> labels{"a~b", "b~c", "a~c"};
  double weights[] = {1, 1, 3};
  std::vector<std::vector<std::string>> paths;
  std::vector<std::vector<double>> pathWeights;
  // The two-arc path costs 2 and so comes before the direct arc of cost 3; pathWeights holds the
  // weights arc by arc, not their sums.
  kbest(nodes, 3, labels, weights, 3, 1, "a", "c", 2, paths, pathWeights);
  check(paths == std::vector<std::vector<std::string>>{{"a~b", "b~c"}, {"a~c"}},
        "kbest paths");
  check(pathWeights == std::vector<std::vector<double>>{{1, 1}, {3}}, "kbest weights");
}

}  // namespace

int main() {
  stateGraph();
  graphModel();
  pathQuery();
  if (failures == 0) std::printf("link_installed: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
