// The path query from plain containers: numbering names, building the
// graph, asking the engine and rendering each path. No R types here, so
// that it is tested without R.
#ifndef KPATHS_R_INTERFACE_QUERY_H
#define KPATHS_R_INTERFACE_QUERY_H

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
           std::vector<std::string>* unknownNames = nullptr);

// Paths of a query on arcs given by 0-based ends, each path as the signed
// 1-based positions of its arcs: +i for input arc i, -i for its reverse
// (only in undirected graphs).
struct ArcPaths {
  std::vector<std::vector<int>> arcs;
  std::vector<double> cost;  // the sum of each path's weights
};

// Runs one query on the arcs from[i] -> to[i]; names serve only the
// messages of errors about cycles. Throws std::invalid_argument for a
// negative cycle or for infinitely many paths within limits.maxCost.
void arcQuery(int numNodes, const int* from, const int* to, const double* weights, int arcCount,
              int directed, int start, int target, int k, const PathLimits& limits,
              const char* const* names, ArcPaths& out);

// The message of a query refused for a cycle of negative weight; arcText
// names an arc of the cycle.
std::string negativeCycleMessage(const std::string& fromName, const std::string& toName,
                                 const std::string& arcText);

// The least name in map order that carries index, or "NULL".
std::string getKey(NameMap nameMap, int index);

// For every index below count, the name getKey would give, in one pass.
std::vector<std::string> nodeNameTable(const NameMap& nameMap, int count);

#endif
