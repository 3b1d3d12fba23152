// Label splitting and graph construction from names and "a~b" labels
// decoded from the fuzzer's bytes, against libc's strtok_r and a plain
// model of createGraph.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "byte_reader.h"
#include "list_graph/graph.h"

namespace {

using kfuzz::fail;

// my_strtok_r must split exactly as POSIX strtok_r does, in place.
void checkSplit(const std::string& text, const char* delims) {
  std::vector<char> mine(text.begin(), text.end()), theirs(text.begin(), text.end());
  mine.push_back('\0');
  theirs.push_back('\0');
  char *saveMine = nullptr, *saveTheirs = nullptr;
  char* a = my_strtok_r(mine.data(), delims, &saveMine);
  char* b = strtok_r(theirs.data(), delims, &saveTheirs);
  for (int calls = 0;; ++calls) {
    if ((a == nullptr) != (b == nullptr) || (a && a - mine.data() != b - theirs.data()))
      fail("my_strtok_r and strtok_r differ at token " + std::to_string(calls + 1));
    if (mine != theirs) fail("my_strtok_r and strtok_r leave different buffers");
    if (!a) break;
    a = my_strtok_r(nullptr, delims, &saveMine);
    b = strtok_r(nullptr, delims, &saveTheirs);
  }
}

std::vector<std::string> pieces(const std::string& text) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == '\n')
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

struct ExpectedGraph {
  enum { kBuilt, kInvalid, kOutOfRange } outcome = kBuilt;
  std::vector<std::vector<GraphArc>> lists;  // each in list order (last pushed first)
  NameMap names;                             // the map afterwards
};

// The first two tokens of a label name its ends; absent names enter the map
// with index 0; an index outside the graph is an error.
ExpectedGraph model(NameMap names, const std::vector<std::string>& labels,
                    const std::vector<double>& weights, int directed) {
  ExpectedGraph e;
  const int n = static_cast<int>(names.size());
  e.lists.resize(n);
  for (size_t i = 0; i < labels.size(); ++i) {
    std::vector<char> buffer(labels[i].begin(), labels[i].end());
    buffer.push_back('\0');
    char* save = nullptr;
    const char* f = strtok_r(buffer.data(), "~", &save);
    const char* t = f ? strtok_r(nullptr, "~", &save) : nullptr;
    if (!t) {
      e.outcome = ExpectedGraph::kInvalid;
      break;
    }
    const int fi = names[f];
    if (fi < 0 || fi >= n) {
      e.outcome = ExpectedGraph::kOutOfRange;
      break;
    }
    const int ti = names[t];
    if (ti < 0 || ti >= n) {
      e.outcome = ExpectedGraph::kOutOfRange;
      break;
    }
    e.lists[fi].insert(e.lists[fi].begin(), GraphArc(fi, ti, weights[i]));
    if (directed == 0) e.lists[ti].insert(e.lists[ti].begin(), GraphArc(ti, fi, weights[i]));
  }
  e.names = std::move(names);
  return e;
}

}  // namespace

// Byte 0: bit 0 undirected; byte 1: the count of node names; byte 2: a
// second delimiter for the splitting check. The rest is text: lines, the
// first ones node names (each followed by one byte of index offset), then
// labels.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kfuzz::ByteReader in(data, size);
  const int directed = in.flag() ? 0 : 1;
  const int nameCount = in.pick(9);
  const char extra[] = {static_cast<char>(in.byte()), '~', '\0'};
  std::vector<std::string> lines = pieces(in.rest());

  NameMap names;
  size_t line = 0;
  for (int i = 0; i < nameCount && line < lines.size(); ++i, ++line) {
    std::string name = lines[line];
    // The last byte shifts the index: mostly i, sometimes outside the graph.
    int shift = 0;
    if (!name.empty()) {
      const unsigned char c = static_cast<unsigned char>(name.back());
      if (c >= 0xF0) shift = (c & 3) == 0 ? -1 : 8 + (c & 3);
      if (shift != 0) name.pop_back();
    }
    names.emplace(name, shift < 0 ? -1 : (shift > 0 ? shift : i));
  }
  std::vector<std::string> labels(lines.begin() + static_cast<long>(line), lines.end());
  std::vector<double> weights;
  for (size_t i = 0; i < labels.size(); ++i) weights.push_back(static_cast<double>(i) - 1.5);

  for (const std::string& label : labels) {
    checkSplit(label, "~");
    checkSplit(label, extra);
  }

  const ExpectedGraph expected = model(names, labels, weights, directed);
  NameMap actualNames = names;
  GraphOwner graph;
  int outcome = ExpectedGraph::kBuilt;
  try {
    createGraph(graph.get(), actualNames, labels, weights.data(), static_cast<int>(labels.size()),
                directed);
  } catch (const std::invalid_argument&) {
    outcome = ExpectedGraph::kInvalid;
  } catch (const std::out_of_range&) {
    outcome = ExpectedGraph::kOutOfRange;
  }
  if (outcome != expected.outcome)
    fail("createGraph ended with outcome " + std::to_string(outcome) + ", expected " +
         std::to_string(expected.outcome));
  if (actualNames != expected.names) fail("createGraph left another name map");
  if (outcome != ExpectedGraph::kBuilt) return 0;

  Graph& g = graph.get();
  if (g.numNodes != static_cast<int>(expected.lists.size()))
    fail("createGraph made " + std::to_string(g.numNodes) + " nodes");
  size_t arcs = 0;
  for (int v = 0; v < g.numNodes; ++v) {
    const std::vector<GraphArc>& want = expected.lists[v];
    size_t j = 0;
    for (Node<GraphArc>* a = g.lists[v].head; a; a = a->nextNode, ++j, ++arcs) {
      if (j >= want.size()) fail("node " + std::to_string(v) + " has too many arcs");
      const GraphArc& x = a->item;
      if (x.from != want[j].from || x.to != want[j].to || x.weight != want[j].weight)
        fail("node " + std::to_string(v) + ", arc " + std::to_string(j) + " differs");
    }
    if (j != want.size()) fail("node " + std::to_string(v) + " lacks arcs");
  }

  // The reverse graph has every arc once, turned around, pointing back at it.
  Graph r = reverseGraph(g);
  GraphOwner reversed(r);
  size_t back = 0;
  for (int v = 0; v < r.numNodes; ++v)
    for (Node<GraphArc>* a = r.lists[v].head; a; a = a->nextNode, ++back) {
      const GraphArc& x = a->item;
      if (x.from != v || !x.origin || x.origin->to != x.from || x.origin->from != x.to ||
          x.origin->weight != x.weight)
        fail("reverseGraph: arc at node " + std::to_string(v) + " does not reverse its origin");
    }
  if (back != arcs) fail("reverseGraph has another count of arcs");
  (void)graph2str(g);
  return 0;
}
