// The result of a path query, whose per-path vectors are views of the paths
// as the query left them in native memory. A vector is made in R's memory
// only when R asks for all of it at once (a data pointer, or a change);
// reading it element by element reads the native paths. A large result
// thus costs a few small R objects per path, and the paths' arcs stay in
// one native store until the last view of them is gone.
#ifndef KPATHS_R_INTERFACE_PATH_VIEWS_H
#define KPATHS_R_INTERFACE_PATH_VIEWS_H

#include <memory>
#include <vector>

#include <R_ext/Rdynload.h>

#include "r_interface/boundary.h"
#include "query/query.h"

// Registers the view classes; called once when the library is loaded.
void registerPathViews(DllInfo* dll);

// Collects R's garbage when the native paths of results alive have grown
// much since the last time, so that those of results R no longer holds are
// freed. Called before a query, with no C++ object alive.
void collectDeadResults();

// The paths found, with the 0-based start node of each pair. A result of
// many more arcs than its graph keeps its paths as arc indices (4 bytes an
// arc) with a copy of the graph's heads, weights and input positions, read
// when R reads a path; a smaller one keeps them resolved (16 bytes an arc)
// and nothing of the graph.
struct PathStore {
  std::vector<PairPaths> pairs;  // resolved, or arc indices when compact
  std::vector<int> starts;
  bool compact = false;
  std::vector<int> head, position;  // by arc index, when compact
  std::vector<double> weight;

  // Resolves the paths of pairs, or keeps them compact, whichever holds
  // less. O(arcs of the paths + arcs of g).
  void settle(const ArcGraph& g);
};

// The result list: best.paths, path.weights, cost, nodes, edges, pair and
// rank, one entry per path. Takes the store over (also when R fails while
// making the list), so it runs inside unwindProtect. nodeNames is the
// graph's STRSXP of node names, which the views keep alive.
SEXP pathViewsResult(std::unique_ptr<PathStore>& store, SEXP nodeNames);

#endif
