#include <cmath>
#include <vector>

#include "graph/interrupt.h"
#include "r_interface/arc_args.h"
#include "r_interface/args.h"
#include "r_interface/boundary.h"
#include "r_interface/protect.h"
#include "r_interface/query.h"
#include "r_interface/r_interface.h"

namespace {

void argPositions(SEXP x, const char* name, R_xlen_t length, int numNodes) {
  if (TYPEOF(x) != INTSXP || Rf_isFactor(x))
    Rf_errorcall(R_NilValue, "'%s' must be an integer vector", name);
  if (length >= 0 && XLENGTH(x) != length)
    Rf_errorcall(R_NilValue, "'%s' must have %lld elements, not %lld", name,
                 static_cast<long long>(length), static_cast<long long>(XLENGTH(x)));
  const int* p = INTEGER(x);
  for (R_xlen_t i = 0; i < XLENGTH(x); ++i)
    if (p[i] == NA_INTEGER || p[i] < 1 || p[i] > numNodes)
      Rf_errorcall(R_NilValue, "'%s' holds %s at position %lld, not a node position", name,
                   p[i] == NA_INTEGER ? "NA" : std::to_string(p[i]).c_str(),
                   static_cast<long long>(i + 1));
}

double argDouble(SEXP x, const char* name) {
  if (!Rf_isReal(x) && !Rf_isInteger(x)) Rf_errorcall(R_NilValue, "'%s' must be a number", name);
  if (XLENGTH(x) != 1) Rf_errorcall(R_NilValue, "'%s' must be a single number", name);
  double v = Rf_isReal(x) ? REAL(x)[0] : (INTEGER(x)[0] == NA_INTEGER ? NAN : INTEGER(x)[0]);
  if (std::isnan(v)) Rf_errorcall(R_NilValue, "'%s' must not be NA", name);
  return v;
}

}  // namespace

SEXP arcPathsResult(const ArcPaths& paths) {
  R_xlen_t count = static_cast<R_xlen_t>(paths.arcs.size());
  SEXP result = Rf_allocVector(VECSXP, 2);
  my_protect(result);
  SEXP arcList = Rf_allocVector(VECSXP, count);
  SET_VECTOR_ELT(result, 0, arcList);
  for (R_xlen_t i = 0; i < count; ++i) {
    const std::vector<int>& arcs = paths.arcs[i];
    SEXP v = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(arcs.size()));
    SET_VECTOR_ELT(arcList, i, v);
    for (size_t j = 0; j < arcs.size(); ++j) INTEGER(v)[j] = arcs[j];
  }
  SEXP cost = Rf_allocVector(REALSXP, count);
  SET_VECTOR_ELT(result, 1, cost);
  for (R_xlen_t i = 0; i < count; ++i) REAL(cost)[i] = paths.cost[i];
  SEXP names = Rf_allocVector(STRSXP, 2);
  my_protect(names);
  SET_STRING_ELT(names, 0, Rf_mkChar("arcs"));
  SET_STRING_ELT(names, 1, Rf_mkChar("cost"));
  Rf_setAttrib(result, R_NamesSymbol, names);
  return result;
}

ArcQueryArgs readArcQueryArgs(SEXP nodeNames, SEXP from, SEXP to, SEXP weights, SEXP directed,
                              SEXP start, SEXP target, SEXP k, SEXP maxCost, SEXP requireFinite) {
  if (TYPEOF(nodeNames) != STRSXP || XLENGTH(nodeNames) < 1)
    Rf_errorcall(R_NilValue, "'nodeNames' must be a character vector of at least one name");
  if (XLENGTH(nodeNames) > INT_MAX || XLENGTH(from) > INT_MAX)
    Rf_errorcall(R_NilValue, "the graph has more nodes or arcs than an integer counts");
  ArcQueryArgs a;
  a.numNodes = static_cast<int>(XLENGTH(nodeNames));
  argPositions(from, "from", -1, a.numNodes);
  argPositions(to, "to", XLENGTH(from), a.numNodes);
  a.arcCount = static_cast<int>(XLENGTH(from));
  if (TYPEOF(weights) != REALSXP || XLENGTH(weights) != a.arcCount)
    Rf_errorcall(R_NilValue, "'weights' must be a double vector with one weight per arc");
  argWeights(weights, "weights", a.arcCount, true);
  a.weights = REAL(weights);
  a.directed = argInteger(directed, "directed");
  a.start = argInteger(start, "start");
  a.target = argInteger(target, "target");
  if (a.start < 1 || a.start > a.numNodes) Rf_errorcall(R_NilValue, "'start' is not a node");
  if (a.target < 1 || a.target > a.numNodes) Rf_errorcall(R_NilValue, "'target' is not a node");
  --a.start;
  --a.target;
  a.k = argInteger(k, "k", true);
  a.limits.maxCost = argDouble(maxCost, "maxCost");
  a.limits.requireFinite = argInteger(requireFinite, "requireFinite") != 0;
  a.names = utf8Strings(nodeNames, a.numNodes);
  a.from = INTEGER(from);
  a.to = INTEGER(to);
  return a;
}

std::vector<int> zeroBased(const int* positions, int count) {
  std::vector<int> nodes(positions, positions + count);
  for (int& v : nodes) --v;
  return nodes;
}

extern "C" SEXP kpaths_arc_query(SEXP nodeNames, SEXP from, SEXP to, SEXP weights,
                                 SEXP directed, SEXP start, SEXP target, SEXP k, SEXP maxCost,
                                 SEXP requireFinite) {
  resetQueryState();
  const ArcQueryArgs a = readArcQueryArgs(nodeNames, from, to, weights, directed, start, target,
                                          k, maxCost, requireFinite);

  return guardedCall([&]() -> SEXP {
    interruptHook = checkUserInterrupt;
    std::vector<int> fromNodes = zeroBased(a.from, a.arcCount);
    std::vector<int> toNodes = zeroBased(a.to, a.arcCount);
    ArcPaths paths;
    arcQuery(a.numNodes, fromNodes.data(), toNodes.data(), a.weights, a.arcCount, a.directed,
             a.start, a.target, a.k, a.limits, a.names, paths);
    interruptHook = nullptr;
    SEXP result = unwindProtect([&] { return arcPathsResult(paths); });
    unprotect_all();
    return result;
  });
}
