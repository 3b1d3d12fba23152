/*
 * Builds the list graph either from labels such as "a~b", resolved through a name map, or from
 * ready index pairs. Labels are all turned into index arrays before the first arc is pushed, while
 * index pairs are checked one at a time as their arcs go in. Both ways fill lists allocated here,
 * which stay in g when an exception interrupts the work, so the caller still has to release them.
 */
#include "list_graph/graph.h"

#include <cstdio>
#include <stdexcept>
#include <unordered_map>

#include "engine/interrupt.h"

// Overwrites g.lists without freeing it, so g must not own an array yet. A negative n gives a
// graph of no nodes.
void allocateGraph(Graph& g, int n) {
  g.lists = new List<GraphArc>[n > 0 ? n : 0];
  g.numNodes = n > 0 ? n : 0;
}

void releaseGraph(Graph& g) {
  delete[] g.lists;
  g.lists = nullptr;
  g.numNodes = 0;
}

// Pass the text on the first call and null afterwards, to go on from savePtr. Tokens are cut by
// writing terminators into the text itself. Runs of delimiters are skipped, so "~~a~b" yields a
// and then b, with no empty token.
char* my_strtok_r(char* text, const char* delims, char** savePtr) {
  char* s = text ? text : *savePtr;
  if (!s) return nullptr;
  auto isDelim = [delims](char c) {
    for (const char* d = delims; *d; ++d)
      if (*d == c) return true;
    return false;
  };
  while (*s && isDelim(*s)) ++s;
  if (!*s) {
    *savePtr = nullptr;
    return nullptr;
  }
  char* start = s;
  while (*s && !isDelim(*s)) ++s;
  if (*s) {
    *s = '\0';
    *savePtr = s + 1;
  } else {
    *savePtr = nullptr;
  }
  return start;
}

namespace {

// Long labels would flood an error message; keep the start of the text.
std::string quoteForMessage(const std::string& text) {
  const size_t limit = 200;
  if (text.size() <= limit) return "\"" + text + "\"";
  return "\"" + text.substr(0, limit) + "...\" (" + std::to_string(text.size()) +
         " characters)";
}

// The name map's lookup with insertion, through a hash of its entries: the
// same index for every name, and absent names enter the map with index 0
// as before, without a walk down the ordered map per label.
class NameLookup {
 public:
  // Copies the whole map once; entries changed in the map by other code later would not be seen
  // here.
  explicit NameLookup(NameMap& nameMap) : nameMap_(nameMap) {
    hash_.reserve(nameMap.size());
    for (const auto& entry : nameMap) hash_.emplace(entry.first, entry.second);
  }
  int index(const char* name, int numNodes) {
    key_.assign(name);
    auto found = hash_.find(key_);
    int index;
    if (found != hash_.end()) {
      index = found->second;
    } else {
      index = nameMap_[key_];
      hash_.emplace(key_, index);
    }
    // Checked on every lookup, as the map's values come from the caller. With an empty map
    // numNodes is 0, so even index 0 is refused.
    if (index < 0 || index >= numNodes) {
      throw std::out_of_range("node name " + quoteForMessage(key_) + " has index " +
                              std::to_string(index) + ", but the graph has " +
                              std::to_string(numNodes) + " nodes");
    }
    return index;
  }

 private:
  NameMap& nameMap_;
  std::unordered_map<std::string, int> hash_;
  std::string key_;
};

}  // namespace

void labelEnds(NameMap& nameMap, const std::vector<std::string>& edgeLabels, int edgeCount,
               int numNodes, std::vector<int>& from, std::vector<int>& to) {
  from.resize(edgeCount > 0 ? edgeCount : 0);
  to.resize(from.size());
  std::string buffer;  // reused: a label of any length is split in place
  NameLookup lookup(nameMap);
  unsigned polls = 0;
  for (int i = 0; i < edgeCount; ++i) {
    pollInterrupt(polls);
    // The tokenizer overwrites its input, so it works on a copy. Both name pointers point into
    // this buffer and hold only until the next assign.
    buffer.assign(edgeLabels[i]);
    char* save = nullptr;
    const char* fromName = my_strtok_r(&buffer[0], "~", &save);
    const char* toName = fromName ? my_strtok_r(nullptr, "~", &save) : nullptr;
    if (!toName) {
      throw std::invalid_argument("edge label " + std::to_string(i + 1) + " (" +
                                  quoteForMessage(edgeLabels[i]) +
                                  ") does not hold two node names joined by \"~\"");
    }
    // Only the first two tokens count: "a~b~c" joins a to b.
    from[i] = lookup.index(fromName, numNodes);
    to[i] = lookup.index(toName, numNodes);
  }
}

void createGraph(Graph& g, NameMap& nameMap, std::vector<std::string> edgeLabels,
                 const double* edgeWeights, int edgeCount, int directed) {
  // The node count is fixed before the labels are read, so names the lookup adds to the map do not
  // enlarge the graph.
  allocateGraph(g, static_cast<int>(nameMap.size()));
  std::vector<int> from, to;
  labelEnds(nameMap, edgeLabels, edgeCount, g.numNodes, from, to);
  for (int i = 0; i < edgeCount; ++i) {
    int f = from[i], t = to[i];
    g.lists[f].push(GraphArc(f, t, edgeWeights[i]));
    // An undirected edge becomes two separate arcs of equal weight; a self-loop is therefore
    // stored twice in the same list.
    if (directed == 0) g.lists[t].push(GraphArc(t, f, edgeWeights[i]));
  }
}

void createGraphFromArcs(Graph& g, int numNodes, const int* from, const int* to,
                         const double* weights, int arcCount, int directed) {
  allocateGraph(g, numNodes);
  unsigned polls = 0;
  for (int i = 0; i < arcCount; ++i) {
    pollInterrupt(polls);
    int f = from[i], t = to[i];
    // Must come before the pushes, which index g.lists by f and t unchecked.
    if (f < 0 || f >= numNodes || t < 0 || t >= numNodes) {
      throw std::out_of_range("arc " + std::to_string(i + 1) + " joins node " +
                              std::to_string(f) + " to node " + std::to_string(t) +
                              ", outside the graph's " + std::to_string(numNodes) + " nodes");
    }
    g.lists[f].push(GraphArc(f, t, weights[i]));
    if (directed == 0) g.lists[t].push(GraphArc(t, f, weights[i]));
  }
}
