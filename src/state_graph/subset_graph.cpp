#include "state_graph/subset_graph.h"

#include <stdexcept>

#include "engine/error_kind.h"

namespace {

// The depth-first walk of addToGraph on masks: calls arc(n, s, j) for
// every arc from n to s (s with the digit of bit j, n without it), in the
// order addToGraph adds them, and newState(n) when n is first met, before
// the walk enters it.
template <class NewState, class Arc>
void walk(std::uint32_t full, int bits, NewState newState, Arc arc, std::vector<char>& seen) {
  struct Frame {
    std::uint32_t mask;
    int bit;
  };
  seen.assign(std::size_t(1) << bits, 0);
  std::vector<Frame> stack;
  stack.reserve(bits + 1);
  seen[full] = 1;
  newState(full);
  stack.push_back({full, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    while (top.bit < bits && !(top.mask >> top.bit & 1u)) ++top.bit;
    if (top.bit >= bits) {
      stack.pop_back();
      continue;
    }
    const int j = top.bit++;
    const std::uint32_t n = top.mask & ~(std::uint32_t(1) << j);
    const bool fresh = !seen[n];
    if (fresh) {
      seen[n] = 1;
      newState(n);
    }
    arc(n, top.mask, j);
    // A state met before is done: every state on the walk has more digits.
    if (fresh) stack.push_back({n, 0});  // may move top: not used after this
  }
}

int bitCount(std::uint32_t m) {
  int c = 0;
  for (; m; m &= m - 1) ++c;
  return c;
}

}  // namespace

void SubsetStateGraph::text(int index, char* out) const {
  start.copy(out, start.size());
  const std::uint32_t m = state[index];
  for (std::size_t j = 0; j < positions.size(); ++j)
    if (!(m >> j & 1u)) out[positions[j]] = '0';
}

bool SubsetStateGraph::maskOf(const std::string& name, std::uint32_t& mask) const {
  return maskOf(name.data(), name.size(), mask);
}

bool SubsetStateGraph::maskOf(const char* name, std::size_t length, std::uint32_t& mask) const {
  if (length != start.size()) return false;
  mask = 0;
  std::size_t j = 0;
  for (std::size_t p = 0; p < length; ++p) {
    const bool nonZero = j < positions.size() && positions[j] == static_cast<int>(p);
    if (name[p] != '0') {
      if (!nonZero || name[p] != start[p]) return false;
      mask |= std::uint32_t(1) << j;
    }
    if (nonZero) ++j;
  }
  return true;
}

int SubsetStateGraph::digit(int v, std::size_t a) const {
  std::uint32_t set = state[to[a]] ^ state[v];
  int j = 0;
  while (!(set & 1u)) {
    set >>= 1;
    ++j;
  }
  return positions[j];
}

void buildSubsetStateGraph(const std::string& start, const std::vector<std::string>& sizeNames,
                           const std::vector<double>& sizeValues, SubsetStateGraph& out,
                           std::vector<int>& unknownSizes) {
  out = SubsetStateGraph();
  out.start = start;
  for (std::size_t p = 0; p < start.size(); ++p)
    if (start[p] != '0') out.positions.push_back(static_cast<int>(p));
  const int bits = static_cast<int>(out.positions.size());
  if (bits > 30)
    throw KindedError<std::length_error>(ErrorKind::kBadState,
                                         "a state graph of more than 30 non-zero digits");
  const std::size_t states = std::size_t(1) << bits;
  const std::uint32_t full = static_cast<std::uint32_t>(states - 1);

  // Sizes by mask, summed in the order given, as addNodeSize sums them. An
  // absent size is 0, and the weight then -0.0, as addToGraph has it.
  out.size.assign(states, 0.0);
  std::vector<char> sized(states, 0);
  unknownSizes.clear();
  for (std::size_t i = 0; i < sizeNames.size(); ++i) {
    std::uint32_t m = 0;
    if (!out.maskOf(sizeNames[i], m)) {
      unknownSizes.push_back(static_cast<int>(i));
      continue;
    }
    out.size[m] = sized[m] ? out.size[m] + sizeValues[i] : sizeValues[i];
    sized[m] = 1;
  }

  // First walk: the index of every state, in the order they are met.
  std::vector<int>& index = out.index;
  index.assign(states, -1);
  std::vector<char> seen;
  out.state.reserve(states);
  walk(full, bits, [&](std::uint32_t m) {
    index[m] = static_cast<int>(out.state.size());
    out.state.push_back(m);
  }, [](std::uint32_t, std::uint32_t, int) {}, seen);

  // Each state has an arc to every state with one of its zeroed digits
  // back. Lists are read from their front, where addToGraph inserts, so
  // each list fills from its end as the second walk makes its arcs.
  out.first.assign(states + 1, 0);
  for (std::size_t v = 0; v < states; ++v)
    out.first[v + 1] = out.first[v] + static_cast<std::size_t>(bits - bitCount(out.state[v]));
  out.to.resize(out.first[states]);
  std::vector<std::size_t> fill(out.first.begin() + 1, out.first.end());
  walk(full, bits, [](std::uint32_t) {}, [&](std::uint32_t n, std::uint32_t s, int) {
    out.to[--fill[index[n]]] = index[s];
  }, seen);
}
