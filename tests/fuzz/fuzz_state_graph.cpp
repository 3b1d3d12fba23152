// The digit-string generator and the state-graph builder, from a text, a
// length and a base decoded from the fuzzer's bytes.
//
// With KPATHS_FUZZ_LABEL_NAMES=1 in the environment, every state name must
// also be valid UTF-8 (R marks the names so) and survive as an end of an
// "a~b" label: no '~', so that the label splits back into the same names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "byte_reader.h"
#include "list_graph/graph.h"
#include "state_graph/state_graph.h"

namespace {

using kfuzz::fail;

bool strictNames() {
  static const bool strict = [] {
    const char* v = std::getenv("KPATHS_FUZZ_LABEL_NAMES");
    return v && std::string(v) == "1";
  }();
  return strict;
}

bool validUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t j = 1; j < n; ++j)
      if ((static_cast<unsigned char>(s[i + j]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

// The empty state has no arcs, so its name never reaches a label; the
// package refuses state graphs of bases above maxLabelBase, so fit names
// are promised only up to it.
void checkName(const std::string& name, int base, int maxBase) {
  if (!strictNames() || name.empty() || base > maxBase) return;
  if (!validUtf8(name)) fail("state name \"" + name + "\" is not valid UTF-8");
  std::string label = name + "~" + name;
  char* save = nullptr;
  const char* a = my_strtok_r(&label[0], "~", &save);
  const char* b = a ? my_strtok_r(nullptr, "~", &save) : nullptr;
  if (!a || !b || name != a || name != b)
    fail("state name \"" + name + "\" does not split back out of a label");
}

std::vector<int> digitsOf(oxa::NumberGenerator& g) {
  std::vector<int> d(g.getLength());
  for (int p = 0; p < g.getLength(); ++p) d[p] = static_cast<unsigned char>(g.data()[p]);
  return d;
}

// Numeric order: the most significant position is the last.
bool less(const std::vector<int>& a, const std::vector<int>& b) {
  for (size_t p = a.size(); p-- > 0;)
    if (a[p] != b[p]) return a[p] < b[p];
  return false;
}

// C(length, nonZeros) * (base - 1)^nonZeros, or -1 when above limit.
long countOf(int length, int base, int nonZeros, long limit) {
  long c = 1;  // the binomial of a length below 16 fits easily
  for (int i = 0; i < nonZeros; ++i) c = c * (length - i) / (i + 1);
  if (c > limit) return -1;
  for (int i = 0; i < nonZeros; ++i) {
    c *= base - 1;
    if (c > limit) return -1;
  }
  return c;
}

void checkEnumeration(int length, int base, int nonZeros) {
  bool refused = false;
  std::unique_ptr<oxa::NumberGenerator> g;
  try {
    g.reset(new oxa::NumberGenerator(length, base, nonZeros));
  } catch (const oxa::Exception&) {
    refused = true;
  }
  const bool valid = base >= 2 && base <= 128 && length >= 0 && nonZeros >= 0 && nonZeros <= length;
  if (refused == valid)
    fail("NumberGenerator(" + std::to_string(length) + ", " + std::to_string(base) + ", " +
         std::to_string(nonZeros) + ") " + (refused ? "refused" : "accepted"));
  if (refused) return;

  const long limit = 600;
  const long expected = countOf(length, base, nonZeros, limit);
  std::vector<int> previous;
  long count = 0;
  while (g->hasNext() && count <= limit) {
    g->next();
    ++count;
    std::vector<int> d = digitsOf(*g);
    int nz = 0;
    for (int x : d) {
      if (x < 0 || x >= base) fail("a digit outside the base");
      nz += x != 0;
    }
    if (nz != nonZeros || g->nonZeroCount() != nonZeros)
      fail("a string with " + std::to_string(nz) + " non-zero digits, not " +
           std::to_string(nonZeros));
    if (count > 1 && !less(previous, d)) fail("strings not in increasing order");
    previous = d;

    // The text reads back into the same digits.
    std::string text = g->text();
    if (static_cast<int>(text.size()) != length) fail("a text of another length");
    checkName(text, base, maxLabelBase);
    oxa::NumberGenerator back(length, base, text.c_str());
    if (digitsOf(back) != d || back.firstDiff(*g) != -1) fail("the text reads back otherwise");
    oxa::NumberGenerator copy(back);
    copy = *g;
    if (digitsOf(copy) != d) fail("a copy differs");
    if (count == 1) {
      for (int i = 0; i <= nonZeros; ++i) {
        bool thrown = false;
        try {
          oxa::NumberGenerator n = g->neighbor(i);
          if (n.nonZeroCount() != nonZeros - 1) fail("a neighbour with another count");
        } catch (const oxa::Exception&) {
          thrown = true;
        }
        if (thrown != (i == nonZeros)) fail("neighbor(" + std::to_string(i) + ")");
      }
    }
  }
  if (expected >= 0 && count != expected)
    fail(std::to_string(count) + " strings, expected " + std::to_string(expected));
  if (expected < 0 && count <= limit) fail("the enumeration ended early");
}

void checkBuild(int length, int base, const std::string& text, int nodeShortfall,
                double startSize) {
  std::unique_ptr<oxa::NumberGenerator> start;
  bool refused = false;
  try {
    start.reset(new oxa::NumberGenerator(length, base, text.c_str()));
  } catch (const oxa::Exception&) {
    refused = true;
  }
  bool valid = base >= 2 && base <= 128 && length >= 0;
  for (int p = 0; valid && p < length; ++p) {
    if (p >= static_cast<int>(text.size()) || text[p] == '\0') {
      valid = false;
      break;
    }
    const int d = static_cast<unsigned char>(text[p]) - '0';
    if (d < 0 || d >= base) valid = false;
  }
  if (refused == valid)
    fail(std::string("the text constructor ") + (refused ? "refused" : "accepted"));
  if (refused) return;

  const int nz = start->nonZeroCount();
  if (nz > 10) return;
  const std::string startName = start->text();
  const int states = 1 << nz;
  Graph g;
  allocateGraph(g, states - nodeShortfall);
  GraphOwner graph(g);
  NameMap names;
  std::map<std::string, double> sizes;
  addNodeSize(sizes, startName, startSize);
  int nextIndex = 0;
  std::vector<bool> expanded;
  try {
    addToGraph(graph.get(), names, sizes, *start, nextIndex, expanded);
  } catch (const std::out_of_range&) {
    if (nodeShortfall == 0) fail("addToGraph ran out of nodes with room for every state");
    return;
  }
  if (nodeShortfall != 0) fail("addToGraph put every state into too few nodes");
  if (nextIndex != states || static_cast<int>(names.size()) != states ||
      static_cast<int>(expanded.size()) != states)
    fail(std::to_string(nextIndex) + " states, expected " + std::to_string(states));
  if (names[startName] != 0) fail("the start does not have index 0");
  std::vector<std::string> byIndex(states);
  std::vector<int> nonZeros(states);
  for (const auto& entry : names) {
    if (entry.second < 0 || entry.second >= states || !byIndex[entry.second].empty())
      fail("state indices are not 0 to states - 1 once each");
    if (!expanded[entry.second]) fail("a state left unexpanded");
    byIndex[entry.second] = entry.first;
    if (static_cast<int>(entry.first.size()) != length) fail("a state of another length");
    for (int p = 0; p < length; ++p) {
      if (entry.first[p] != '0' && entry.first[p] != startName[p])
        fail("state \"" + entry.first + "\" is not a subset of the start");
      nonZeros[entry.second] += entry.first[p] != '0';
    }
    checkName(entry.first, base, maxLabelBase);
  }
  long arcs = 0;
  std::set<std::pair<int, int>> pairs;
  for (int v = 0; v < states; ++v)
    for (Node<GraphArc>* a = graph.get().lists[v].head; a; a = a->nextNode, ++arcs) {
      const GraphArc& x = a->item;
      if (x.from != v || x.to < 0 || x.to >= states) fail("an arc outside the states");
      if (nonZeros[x.to] != nonZeros[x.from] + 1) fail("an arc that does not add one digit");
      int differ = 0;
      for (int p = 0; p < length; ++p) differ += byIndex[x.from][p] != byIndex[x.to][p];
      if (differ != 1) fail("an arc between states that differ in more than one digit");
      const double size = byIndex[x.to] == startName ? startSize : 0.0;
      if (x.weight != -size) fail("an arc that does not weigh minus the size of its head");
      if (!pairs.insert({x.from, x.to}).second) fail("a repeated arc");
    }
  if (arcs != (nz == 0 ? 0 : static_cast<long>(nz) << (nz - 1)))
    fail(std::to_string(arcs) + " arcs for " + std::to_string(nz) + " digits");
}

}  // namespace

// Byte 0: bit 0 an invalid base, bit 1 one node too few for the builder,
// bit 2 a length one less than decoded (so possibly negative).
// Byte 1: base; byte 2: length; byte 3: non-zero digits; byte 4: the size of
// the start state. The rest is the start's text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kfuzz::ByteReader in(data, size);
  const uint8_t flags = in.byte();
  const uint8_t b = in.byte();
  const int base = (flags & 1) ? static_cast<int>(static_cast<int8_t>(b)) * 3 : 2 + b % 127;
  const int length = in.pick(15) - ((flags & 4) ? 1 : 0);
  const int nonZeros = in.pick(17) - 1;
  const double startSize = static_cast<double>(static_cast<int8_t>(in.byte())) / 2;
  const std::string text = in.rest();
  checkEnumeration(length, base, nonZeros);
  // The start is the whole text unless bit 2 asks for the decoded length.
  const int buildLength =
      (flags & 4) ? length : static_cast<int>(std::min<size_t>(text.size(), 24));
  checkBuild(buildLength, base, text, (flags & 2) ? 1 : 0, startSize);
  return 0;
}
