// The arguments of the native queries on arcs, checked once for every such
// entry point, and the R form of their result.
#ifndef KPATHS_R_INTERFACE_ARC_ARGS_H
#define KPATHS_R_INTERFACE_ARC_ARGS_H

#include <vector>

#define R_NO_REMAP
#include <Rinternals.h>

#include "engine/engine.h"
#include "r_interface/query.h"

// The checked arguments, nodes 0-based; the arrays are R's or transient R
// memory and live until the .Call returns. from and to stay 1-based.
struct ArcQueryArgs {
  int numNodes = 0;
  int arcCount = 0;
  const int* from = nullptr;
  const int* to = nullptr;
  const double* weights = nullptr;
  int directed = 1;
  int start = 0;
  int target = 0;
  int k = 1;
  PathLimits limits;
  const char** names = nullptr;
};

// Raises an R error that names the first bad argument; to be called before
// any C++ object with a destructor exists.
ArcQueryArgs readArcQueryArgs(SEXP nodeNames, SEXP from, SEXP to, SEXP weights, SEXP directed,
                              SEXP start, SEXP target, SEXP k, SEXP maxCost, SEXP requireFinite);

// 1-based node positions as 0-based nodes.
std::vector<int> zeroBased(const int* positions, int count);

// list(arcs = signed 1-based arc positions per path, cost = total per path).
SEXP arcPathsResult(const ArcPaths& paths);

#endif
