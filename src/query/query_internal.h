// What the query service shares between its own files: the cache entry of
// a graph object, and the steps of a pair's query that a path iterator
// takes one chunk at a time.
#ifndef KPATHS_QUERY_QUERY_INTERNAL_H
#define KPATHS_QUERY_QUERY_INTERNAL_H

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "query/query.h"

struct QueryGraph::Entry {
  int target = -1;
  // Held by whoever builds or walks the tree and heaps below (the heaps
  // grow as walks ask for them): a worker for one pair, a path iterator for
  // one chunk. Queries that R code starts while another runs (a progress
  // function, an event handler) share entries.
  std::mutex use;
  PathTree tree;
  std::unique_ptr<SidetrackHeaps> heaps;  // made with the tree
  std::vector<int> simpleTree;            // the tree's arcs among the simple arcs
  std::size_t lastUse = 0;                // R's thread only
  std::atomic<std::size_t> size{0};       // bytes(), as the last use left them

  std::size_t bytes() const {
    return tree.dist.size() * (sizeof(double) + sizeof(int)) + (heaps ? heaps->bytes() : 0) +
           simpleTree.size() * sizeof(int);
  }
};

// What a graph object's external pointer holds: the graph and the queries
// and iterator calls that use it (R's thread only). R code that they run
// (a progress function, an event handler, a finalizer) may release the
// graph or query it again: a release while they run frees it when the last
// of them ends.
struct GraphHold {
  std::unique_ptr<QueryGraph> graph;
  int queries = 0;
  bool released = false;
};

// A call's use of a graph, for as long as the call runs.
class GraphUse {
 public:
  explicit GraphUse(GraphHold* hold) : hold_(hold) { ++hold_->queries; }
  ~GraphUse() {
    if (--hold_->queries == 0 && hold_->released) delete hold_;
  }
  GraphUse(const GraphUse&) = delete;
  GraphUse& operator=(const GraphUse&) = delete;

 private:
  GraphHold* hold_;
};

// The tree's arcs as indices of the simple arcs (mainToSimple), -1 for none.
void mapTree(const PathTree& tree, const std::vector<int>& mainToSimple, std::vector<int>& out);
// The bound of max_stretch on the paths of a pair whose cheapest costs
// cheapest (+Inf when either is not finite).
double stretchBound(double stretch, double cheapest);

// Within each run of equal engine costs (engine[i] is the engine's cost of
// path first + i), puts the walks in the order of their sums, where
// rounding made them differ; runs already in order are left as they are.
void sortTiesBySum(PairPaths& out, std::size_t first, const std::vector<double>& engine);

// Keeps the first n paths of out (arc indices, not resolved yet).
void keepPaths(PairPaths& out, std::size_t n);

#endif
