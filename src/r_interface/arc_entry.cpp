#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "graph/interrupt.h"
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

// The CHARSXP of each arc's label "from~to", made once per arc: the paths
// of a query share most of their arcs. Indexed by signed position; a table
// while it is small against the result, a hash map otherwise. Every entry
// exists before the result is built, so that building allocates nothing in
// C++ (it runs inside R's unwind protection, where no exception may pass).
class LabelCache {
 public:
  LabelCache(int arcCount, const ArcPaths& paths) : offset_(arcCount) {
    const std::size_t size = 2 * static_cast<std::size_t>(arcCount) + 1;
    if (size <= 4 * paths.arcs.size() + (1u << 20)) {
      table_.assign(size, nullptr);
    } else {
      for (int p : paths.arcs) map_.emplace(p, nullptr);
    }
  }
  SEXP* slot(int position) {
    return table_.empty() ? &map_.find(position)->second : &table_[position + offset_];
  }

 private:
  int offset_;
  std::vector<SEXP> table_;
  std::unordered_map<int, SEXP> map_;
};

// The result list of the query, made in one pass over the paths: no work
// per arc is left to R. Every vector is stored into its protected parent
// at once. CHARSXPs of the labels live in the result, so caching them is
// safe.
SEXP arcPathsResult(const ArcPaths& paths, SEXP nodeNames, const char* const* names,
                    const int* from, const int* to, const double* weights, int start,
                    LabelCache& labels, std::string& text) {
  const R_xlen_t count = static_cast<R_xlen_t>(paths.count());
  const char* fields[] = {"best.paths", "path.weights", "cost", "nodes", "edges"};
  SEXP result = Rf_allocVector(VECSXP, 5);
  my_protect(result);
  SEXP fieldNames = Rf_allocVector(STRSXP, 5);
  Rf_setAttrib(result, R_NamesSymbol, fieldNames);
  for (int f = 0; f < 5; ++f) SET_STRING_ELT(fieldNames, f, Rf_mkChar(fields[f]));
  SEXP labelList = Rf_allocVector(VECSXP, count);
  SET_VECTOR_ELT(result, 0, labelList);
  SEXP weightList = Rf_allocVector(VECSXP, count);
  SET_VECTOR_ELT(result, 1, weightList);
  SEXP cost = Rf_allocVector(REALSXP, count);
  SET_VECTOR_ELT(result, 2, cost);
  SEXP nodeList = Rf_allocVector(VECSXP, count);
  SET_VECTOR_ELT(result, 3, nodeList);
  SEXP edgeList = Rf_allocVector(VECSXP, count);
  SET_VECTOR_ELT(result, 4, edgeList);

  for (R_xlen_t i = 0; i < count; ++i) {
    REAL(cost)[i] = paths.cost[i];
    const std::size_t first = paths.start(i);
    const R_xlen_t length = static_cast<R_xlen_t>(paths.ends[i] - first);
    SEXP label = Rf_allocVector(STRSXP, length);
    SET_VECTOR_ELT(labelList, i, label);
    SEXP weight = Rf_allocVector(REALSXP, length);
    SET_VECTOR_ELT(weightList, i, weight);
    SEXP node = Rf_allocVector(STRSXP, length + 1);
    SET_VECTOR_ELT(nodeList, i, node);
    SEXP edge = Rf_allocVector(INTSXP, length);
    SET_VECTOR_ELT(edgeList, i, edge);
    SET_STRING_ELT(node, 0, STRING_ELT(nodeNames, start));
    for (R_xlen_t j = 0; j < length; ++j) {
      const int p = paths.arcs[first + j];
      const int input = (p < 0 ? -p : p) - 1;
      const int tail = (p < 0 ? to : from)[input] - 1;
      const int head = (p < 0 ? from : to)[input] - 1;
      SEXP* cached = labels.slot(p);
      if (!*cached) {
        text.assign(names[tail]).append("~").append(names[head]);
        *cached = Rf_mkCharLenCE(text.data(), static_cast<int>(text.size()), CE_UTF8);
      }
      SET_STRING_ELT(label, j, *cached);
      REAL(weight)[j] = weights[input];
      SET_STRING_ELT(node, j + 1, STRING_ELT(nodeNames, head));
      INTEGER(edge)[j] = input + 1;
    }
  }
  return result;
}

}  // namespace

extern "C" SEXP kpaths_arc_query(SEXP nodeNames, SEXP from, SEXP to, SEXP weights,
                                 SEXP directed, SEXP start, SEXP target, SEXP k, SEXP maxCost,
                                 SEXP requireFinite, SEXP maxArcs) {
  resetQueryState();
  if (TYPEOF(nodeNames) != STRSXP || XLENGTH(nodeNames) < 1)
    Rf_errorcall(R_NilValue, "'nodeNames' must be a character vector of at least one name");
  if (XLENGTH(nodeNames) > INT_MAX || XLENGTH(from) > INT_MAX)
    Rf_errorcall(R_NilValue, "the graph has more nodes or arcs than an integer counts");
  const int numNodes = static_cast<int>(XLENGTH(nodeNames));
  argPositions(from, "from", -1, numNodes);
  argPositions(to, "to", XLENGTH(from), numNodes);
  const int arcCount = static_cast<int>(XLENGTH(from));
  if (TYPEOF(weights) != REALSXP || XLENGTH(weights) != arcCount)
    Rf_errorcall(R_NilValue, "'weights' must be a double vector with one weight per arc");
  argWeights(weights, "weights", arcCount, true);
  const int isDirected = argInteger(directed, "directed");
  const int startNode = argInteger(start, "start");
  const int targetNode = argInteger(target, "target");
  if (startNode < 1 || startNode > numNodes) Rf_errorcall(R_NilValue, "'start' is not a node");
  if (targetNode < 1 || targetNode > numNodes) Rf_errorcall(R_NilValue, "'target' is not a node");
  const int kPaths = argInteger(k, "k", true);
  PathLimits limits;
  limits.maxCost = argDouble(maxCost, "maxCost");
  limits.requireFinite = argInteger(requireFinite, "requireFinite") != 0;
  const double arcLimit = argDouble(maxArcs, "maxArcs");
  const char** names = utf8Strings(nodeNames, numNodes);

  return guardedCall([&]() -> SEXP {
    interruptHook = checkUserInterrupt;
    // Positions are 1-based in R.
    std::vector<int> fromNodes(INTEGER(from), INTEGER(from) + arcCount);
    std::vector<int> toNodes(INTEGER(to), INTEGER(to) + arcCount);
    for (int i = 0; i < arcCount; ++i) {
      --fromNodes[i];
      --toNodes[i];
    }
    ArcPaths paths;
    arcQuery(numNodes, fromNodes.data(), toNodes.data(), REAL(weights), arcCount, isDirected,
             startNode - 1, targetNode - 1, kPaths, limits, arcLimit, names, paths);
    fromNodes = std::vector<int>();
    toNodes = std::vector<int>();
    interruptHook = nullptr;
    LabelCache labels(arcCount, paths);
    std::size_t longest = 0;
    for (int v = 0; v < numNodes; ++v) longest = std::max(longest, std::strlen(names[v]));
    std::string text;
    text.reserve(2 * longest + 1);
    SEXP result = unwindProtect([&] {
      return arcPathsResult(paths, nodeNames, names, INTEGER(from), INTEGER(to), REAL(weights),
                            startNode - 1, labels, text);
    });
    unprotect_all();
    return result;
  });
}

namespace {

// Whole numbers of int range, read from an integer or a double vector;
// false when a value is NA or not such a number.
bool readIds(SEXP x, std::vector<int>& out) {
  const R_xlen_t n = XLENGTH(x);
  out.resize(static_cast<std::size_t>(n));
  if (TYPEOF(x) == INTSXP) {
    const int* p = INTEGER(x);
    for (R_xlen_t i = 0; i < n; ++i) {
      if (p[i] == NA_INTEGER) return false;
      out[i] = p[i];
    }
    return true;
  }
  const double* p = REAL(x);
  for (R_xlen_t i = 0; i < n; ++i) {
    const double v = p[i];
    if (!(v >= INT_MIN && v <= INT_MAX) || v != std::floor(v)) return false;
    out[i] = static_cast<int>(v);
  }
  return true;
}

// Numbers the distinct ids of all the vectors in order of first
// appearance, writing each element's 1-based number into positions.
// Open addressing on a table of at least twice the elements.
struct IdNumbering {
  std::vector<int> keys, numbers, distinct;
  std::size_t mask = 0;

  explicit IdNumbering(std::size_t count) {
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    keys.assign(size, 0);
    numbers.assign(size, 0);
    mask = size - 1;
  }
  int number(int id) {
    std::size_t h = static_cast<std::size_t>(static_cast<unsigned>(id) * 2654435761u) & mask;
    while (numbers[h] != 0 && keys[h] != id) h = (h + 1) & mask;
    if (numbers[h] == 0) {
      keys[h] = id;
      distinct.push_back(id);
      numbers[h] = static_cast<int>(distinct.size());
    }
    return numbers[h];
  }
};

bool numericIds(SEXP x) {
  return (TYPEOF(x) == INTSXP && !Rf_isFactor(x)) || TYPEOF(x) == REALSXP;
}

}  // namespace

extern "C" SEXP kpaths_number_ids(SEXP nodes, SEXP ends1, SEXP ends2) {
  resetQueryState();
  if (!numericIds(ends1) || !numericIds(ends2) || XLENGTH(ends1) != XLENGTH(ends2) ||
      (nodes != R_NilValue && !numericIds(nodes)))
    return R_NilValue;
  if (XLENGTH(ends1) > INT_MAX / 4) return R_NilValue;
  return guardedCall([&]() -> SEXP {
    std::vector<int> ids1, ids2, extra;
    if (!readIds(ends1, ids1) || !readIds(ends2, ids2) ||
        (nodes != R_NilValue && !readIds(nodes, extra)))
      return R_NilValue;
    IdNumbering numbering(extra.size() + ids1.size() + ids2.size());
    for (int id : extra) numbering.number(id);
    for (int& id : ids1) id = numbering.number(id);
    for (int& id : ids2) id = numbering.number(id);
    const std::vector<int>& distinct = numbering.distinct;
    SEXP result = unwindProtect([&] {
      SEXP out = Rf_allocVector(VECSXP, 3);
      my_protect(out);
      SEXP v = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(distinct.size()));
      SET_VECTOR_ELT(out, 0, v);
      std::copy(distinct.begin(), distinct.end(), INTEGER(v));
      v = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(ids1.size()));
      SET_VECTOR_ELT(out, 1, v);
      std::copy(ids1.begin(), ids1.end(), INTEGER(v));
      v = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(ids2.size()));
      SET_VECTOR_ELT(out, 2, v);
      std::copy(ids2.begin(), ids2.end(), INTEGER(v));
      return out;
    });
    unprotect_all();
    return result;
  });
}
