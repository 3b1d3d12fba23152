#include "state_graph/state_graph.h"

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// One state on the walk: its generator, its text and the rank of the next
// non-zero digit to zero. The caller's generator is borrowed, the rest owned.
struct Frame {
  oxa::NumberGenerator* generator;
  std::unique_ptr<oxa::NumberGenerator> owned;
  std::string name;
  int rank;
};

// Checked before the state is entered, so a failed build keeps everything
// added before the offending state and nothing of it.
void checkNewIndex(const Graph& graph, const std::string& name, int index) {
  if (index < 0 || index >= graph.numNodes)
    throw std::out_of_range("state graph: state \"" + name + "\" would take index " +
                            std::to_string(index) + ", but the graph has " +
                            std::to_string(graph.numNodes) + " nodes");
}

int indexOf(NameMap& nameMap, const Graph& graph, const std::vector<bool>& expanded,
            const std::string& name) {
  int index = nameMap[name];
  if (index < 0 || index >= graph.numNodes ||
      static_cast<std::size_t>(index) >= expanded.size())
    throw std::out_of_range("state graph: state \"" + name + "\" has index " +
                            std::to_string(index) + ", but the graph has " +
                            std::to_string(graph.numNodes) + " nodes and " +
                            std::to_string(expanded.size()) + " flags");
  return index;
}

void enterIfNew(Graph& graph, NameMap& nameMap, const std::string& name, int& nextIndex,
                std::vector<bool>& expanded) {
  if (nameMap.count(name)) return;
  checkNewIndex(graph, name, nextIndex);
  nameMap.emplace(name, nextIndex);
  expanded.push_back(false);
  ++nextIndex;
}

}  // namespace

// The recursion of the definition, unrolled onto an explicit stack: each
// frame's loop resumes where its child left off, so indices, arcs and flags
// come out in the recursive order while the depth (one frame per non-zero
// digit of the start) never touches the C stack.
void addToGraph(Graph& graph, NameMap& nameMap, std::map<std::string, double>& nodeSizes,
                oxa::NumberGenerator& generator, int& nextIndex, std::vector<bool>& expanded) {
  if (nextIndex < 0 || expanded.size() != static_cast<std::size_t>(nextIndex))
    throw std::logic_error("state graph: expanded has " + std::to_string(expanded.size()) +
                           " flags, but nextIndex is " + std::to_string(nextIndex));

  std::vector<Frame> stack;
  stack.push_back(Frame{&generator, nullptr, generator.text(), 0});
  enterIfNew(graph, nameMap, stack.back().name, nextIndex, expanded);
  indexOf(nameMap, graph, expanded, stack.back().name);  // a known start may be out of range

  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.rank >= top.generator->nonZeroCount()) {
      expanded[indexOf(nameMap, graph, expanded, top.name)] = true;
      stack.pop_back();
      continue;
    }
    std::unique_ptr<oxa::NumberGenerator> neighbour(
        new oxa::NumberGenerator(top.generator->neighbor(top.rank)));
    ++top.rank;
    std::string t = neighbour->text();
    enterIfNew(graph, nameMap, t, nextIndex, expanded);
    const int a = indexOf(nameMap, graph, expanded, top.name);
    const int b = indexOf(nameMap, graph, expanded, t);
    // An absent size enters as 0, so the weight is then -0.0.
    const double weight = -nodeSizes[top.name];
    graph.lists[b].push(GraphArc(b, a, weight));
    if (!expanded[b]) {
      // May reallocate the stack: top is not used after this.
      stack.push_back(Frame{nullptr, std::move(neighbour), std::move(t), 0});
      stack.back().generator = stack.back().owned.get();
    }
  }
}
