// The path query from plain containers: numbering names, building the
// graph, asking the engine and rendering each path. No R types here, so
// that it is tested without R.
#ifndef KPATHS_R_INTERFACE_QUERY_H
#define KPATHS_R_INTERFACE_QUERY_H

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "graph/graph.h"

// Runs one query and appends one entry per path to paths (labels "from~to")
// and pathWeights. Names absent from nodeNames stand for node 0; when
// unknownNames is given, it receives them in name order. Throws
// std::invalid_argument for a repeated node name or a malformed label.
void kbest(std::vector<std::string>& nodeNames, int nodeCount,
           std::vector<std::string> edgeLabels, const double* edgeWeights, int edgeCount,
           int directed, std::string fromNode, std::string toNode, int k,
           std::vector<std::vector<std::string>>& paths,
           std::vector<std::vector<double>>& pathWeights,
           std::vector<std::string>* unknownNames = nullptr, double maxArcs = 1e300);

// Paths of a query on arcs given by 0-based ends, each path as the signed
// 1-based positions of its arcs: +i for input arc i, -i for its reverse
// (only in undirected graphs). The paths lie one after another in arcs;
// path i is arcs[start(i)] .. arcs[ends[i] - 1].
struct ArcPaths {
  std::vector<int> arcs;
  std::vector<std::size_t> ends;
  std::vector<double> cost;  // the sum of each path's weights in travel order

  std::size_t count() const { return cost.size(); }
  std::size_t start(std::size_t i) const { return i == 0 ? 0 : ends[i - 1]; }
};

// Thrown when the paths found would hold more arcs than a query allows.
struct ResultSizeError : std::length_error {
  explicit ResultSizeError(double limit);
};

// Runs one query on the arcs from[i] -> to[i]. In an undirected graph a
// self-loop is one arc: its two directions are the same walk. A path is
// returned when the sum of its weights is finite and at most
// limits.maxCost, so arcs of infinite weight are on no path. Names serve
// only the messages of errors about cycles. Throws std::invalid_argument
// for a negative cycle or for infinitely many paths within the bound, and
// ResultSizeError when the paths would hold more than maxArcs arcs.
void arcQuery(int numNodes, const int* from, const int* to, const double* weights, int arcCount,
              int directed, int start, int target, long long k, const PathLimits& limits,
              double maxArcs, const char* const* names, ArcPaths& out);

// The least name in map order that carries index, or "NULL".
std::string getKey(NameMap nameMap, int index);

// For every index below count, the name getKey would give, in one pass.
std::vector<std::string> nodeNameTable(const NameMap& nameMap, int count);

#endif
