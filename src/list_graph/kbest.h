// The query driver of the list layer: one query from node names and
// "a~b" labels, each path rendered as labels and weights.
#ifndef KPATHS_LIST_GRAPH_KBEST_H
#define KPATHS_LIST_GRAPH_KBEST_H

#include <string>
#include <vector>

#include "list_graph/graph.h"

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

// The least name in map order that carries index, or "NULL".
std::string getKey(NameMap nameMap, int index);

// For every index below count, the name getKey would give, in one pass.
std::vector<std::string> nodeNameTable(const NameMap& nameMap, int count);

#endif
