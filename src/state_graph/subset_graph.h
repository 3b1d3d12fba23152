// The state graph of a start state, built on bit masks of its non-zero
// digits: the graph that addToGraph builds from an empty name map, with the
// same states under the same indices and the same arcs in the order of its
// arc lists, in a fraction of the time and memory (no name map, no
// generator per arc, no text per state until it is asked for).
#ifndef KPATHS_STATE_GRAPH_SUBSET_GRAPH_H
#define KPATHS_STATE_GRAPH_SUBSET_GRAPH_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SubsetStateGraph {
  std::string start;                 // the text of the start state
  std::vector<int> positions;        // the positions of its non-zero digits, lowest first
  std::vector<std::uint32_t> state;  // by index: the mask of the non-zero digits it keeps
  std::vector<int> index;            // by mask: the index of its state
  std::vector<double> size;          // by mask: the size of the state
  // The arcs list by list, in index order, each list from its front: the
  // arcs of state v are first[v] .. first[v + 1] - 1; each leads to the
  // state to[a], with one more non-zero digit.
  std::vector<std::size_t> first;
  std::vector<int> to;

  std::size_t arcCount() const { return to.size(); }
  // The weight of arc a: minus the size of the state it enters.
  double weight(std::size_t a) const { return -size[state[to[a]]]; }
  // The position of the digit that arc a, of the list of state v, sets.
  int digit(int v, std::size_t a) const;
  // Writes the text of the state of an index, start.size() characters.
  void text(int index, char* out) const;
  // The mask of the state whose text is name; false when no state has it.
  bool maskOf(const std::string& name, std::uint32_t& mask) const;
  bool maskOf(const char* name, std::size_t length, std::uint32_t& mask) const;
};

// Builds the state graph of start (the text of a valid state of its base:
// '0' is the digit zero) with the sizes given by name, summed per name;
// unknownSizes receives the positions of the names that are no state of
// the graph. At most 30 non-zero digits (std::length_error beyond).
// O(2^d * d) time for d non-zero digits.
void buildSubsetStateGraph(const std::string& start, const std::vector<std::string>& sizeNames,
                           const std::vector<double>& sizeValues, SubsetStateGraph& out,
                           std::vector<int>& unknownSizes);

#endif
