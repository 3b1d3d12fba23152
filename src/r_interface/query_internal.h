// What the query service shares between its own files: the cache entry of
// a graph object, and the steps of a pair's query that a path iterator
// takes one chunk at a time.
#ifndef KPATHS_R_INTERFACE_QUERY_INTERNAL_H
#define KPATHS_R_INTERFACE_QUERY_INTERNAL_H

#include <cstddef>
#include <memory>
#include <vector>

#include "r_interface/query.h"

struct QueryGraph::Entry {
  int target = -1;
  PathTree tree;
  std::unique_ptr<SidetrackHeaps> heaps;  // made with the tree
  std::vector<int> simpleTree;            // the tree's arcs among the simple arcs
  std::size_t lastUse = 0;

  std::size_t bytes() const {
    return tree.dist.size() * (sizeof(double) + sizeof(int)) + (heaps ? heaps->bytes() : 0) +
           simpleTree.size() * sizeof(int);
  }
};

// The tree's arcs as indices of the simple arcs (mainToSimple), -1 for none.
void mapTree(const PathTree& tree, const std::vector<int>& mainToSimple, std::vector<int>& out);

// Within each run of equal engine costs (engine[i] is the engine's cost of
// path first + i), puts the walks in the order of their sums, where
// rounding made them differ; runs already in order are left as they are.
void sortTiesBySum(PairPaths& out, std::size_t first, const std::vector<double>& engine);

#endif
