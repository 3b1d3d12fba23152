#include <algorithm>
#include <atomic>
#include <climits>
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

// ---- The graph object: a QueryGraph behind an external pointer ------------

SEXP graphTag() {
  static SEXP tag = Rf_install("kpaths_graph");
  return tag;
}

void finalizeGraph(SEXP ptr) {
  delete static_cast<QueryGraph*>(R_ExternalPtrAddr(ptr));
  R_ClearExternalPtr(ptr);
}

// The graph of an external pointer made by kpaths_graph_new, or an R error.
// The address is null after the pointer was saved and read back, or
// released.
QueryGraph* argGraph(SEXP ptr) {
  if (TYPEOF(ptr) != EXTPTRSXP || R_ExternalPtrTag(ptr) != graphTag())
    Rf_errorcall(R_NilValue, "'graph' is not a graph made by kpaths_graph()");
  QueryGraph* g = static_cast<QueryGraph*>(R_ExternalPtrAddr(ptr));
  if (!g)
    Rf_errorcall(R_NilValue,
                 "the native graph is gone (saved and read back, or released); it is rebuilt "
                 "by kpaths_graph()");
  return g;
}

std::size_t argCacheBytes(SEXP x) {
  double mb = argDouble(x, "cacheMb");
  if (mb < 0) Rf_errorcall(R_NilValue, "'cacheMb' must not be negative");
  return mb > 1e12 ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(mb * 1048576.0);
}

// 0-based node numbers of a vector of 1-based positions.
std::vector<int> zeroBased(SEXP x) {
  std::vector<int> v(INTEGER(x), INTEGER(x) + XLENGTH(x));
  for (int& i : v) --i;
  return v;
}

// The CHARSXP of each arc's label "from~to", made once per arc: the paths
// of a query share most of their arcs. A table while it is small against
// the result, a hash map of the arcs used otherwise. Every entry exists
// before the result is built, so that building allocates nothing in C++
// (it runs inside R's unwind protection, where no exception may pass).
class LabelCache {
 public:
  LabelCache(int arcCount, const std::vector<PairPaths>& pairs) {
    std::size_t used = 0;
    for (const PairPaths& p : pairs) used += p.arcs.size();
    if (static_cast<std::size_t>(arcCount) <= 4 * used + (1u << 20)) {
      table_.assign(static_cast<std::size_t>(arcCount), nullptr);
    } else {
      for (const PairPaths& p : pairs)
        for (int a : p.arcs) map_.emplace(a, nullptr);
    }
  }
  SEXP* slot(int arc) { return table_.empty() ? &map_.find(arc)->second : &table_[arc]; }

 private:
  std::vector<SEXP> table_;
  std::unordered_map<int, SEXP> map_;
};

// The result list of a query, made in one pass over the paths: no work per
// arc is left to R. Every vector is stored into its protected parent at
// once. The CHARSXPs of the labels live in the result, so caching them is
// safe.
SEXP pathsResult(const ArcGraph& g, const std::vector<PairPaths>& pairs,
                 const std::vector<int>& starts, SEXP nodeNames, const char* const* names,
                 LabelCache& labels, std::string& text) {
  R_xlen_t count = 0;
  for (const PairPaths& p : pairs) count += static_cast<R_xlen_t>(p.cost.size());
  const char* fields[] = {"best.paths", "path.weights", "cost", "nodes", "edges", "pair", "rank"};
  const int fieldCount = 7;
  SEXP result = Rf_allocVector(VECSXP, fieldCount);
  my_protect(result);
  SEXP fieldNames = Rf_allocVector(STRSXP, fieldCount);
  Rf_setAttrib(result, R_NamesSymbol, fieldNames);
  for (int f = 0; f < fieldCount; ++f) SET_STRING_ELT(fieldNames, f, Rf_mkChar(fields[f]));
  const SEXPTYPE types[] = {VECSXP, VECSXP, REALSXP, VECSXP, VECSXP, INTSXP, INTSXP};
  for (int f = 0; f < fieldCount; ++f) SET_VECTOR_ELT(result, f, Rf_allocVector(types[f], count));
  SEXP labelList = VECTOR_ELT(result, 0), weightList = VECTOR_ELT(result, 1);
  SEXP cost = VECTOR_ELT(result, 2), nodeList = VECTOR_ELT(result, 3);
  SEXP edgeList = VECTOR_ELT(result, 4), pair = VECTOR_ELT(result, 5), rank = VECTOR_ELT(result, 6);

  R_xlen_t i = 0;
  for (std::size_t q = 0; q < pairs.size(); ++q) {
    const PairPaths& paths = pairs[q];
    for (std::size_t r = 0; r < paths.cost.size(); ++r, ++i) {
      // A large result takes a while; its R jump is caught around this
      // function like any other.
      if ((i & 63) == 63) R_CheckUserInterrupt();
      REAL(cost)[i] = paths.cost[r];
      INTEGER(pair)[i] = static_cast<int>(q + 1);
      INTEGER(rank)[i] = static_cast<int>(r + 1);
      const std::size_t first = paths.start(r);
      const R_xlen_t length = static_cast<R_xlen_t>(paths.ends[r] - first);
      SEXP label = Rf_allocVector(STRSXP, length);
      SET_VECTOR_ELT(labelList, i, label);
      SEXP weight = Rf_allocVector(REALSXP, length);
      SET_VECTOR_ELT(weightList, i, weight);
      SEXP node = Rf_allocVector(STRSXP, length + 1);
      SET_VECTOR_ELT(nodeList, i, node);
      SEXP edge = Rf_allocVector(INTSXP, length);
      SET_VECTOR_ELT(edgeList, i, edge);
      int tail = starts[q];
      SET_STRING_ELT(node, 0, STRING_ELT(nodeNames, tail));
      for (R_xlen_t j = 0; j < length; ++j) {
        const int a = paths.arcs[first + j];
        const int head = g.head[a];
        SEXP* cached = labels.slot(a);
        if (!*cached) {
          text.assign(names[tail]).append("~").append(names[head]);
          *cached = Rf_mkCharLenCE(text.data(), static_cast<int>(text.size()), CE_UTF8);
        }
        SET_STRING_ELT(label, j, *cached);
        REAL(weight)[j] = g.weight[a];
        SET_STRING_ELT(node, j + 1, STRING_ELT(nodeNames, head));
        const int p = g.position[a];
        INTEGER(edge)[j] = p < 0 ? -p : p;
        tail = head;
      }
    }
  }
  return result;
}

// The R function that shows progress, called as progress(done, total).
void callProgress(SEXP progress, long long done, long long total) {
  unwindProtect([&] {
    SEXP call = Rf_lang3(progress, Rf_ScalarReal(static_cast<double>(done)),
                         Rf_ScalarReal(static_cast<double>(total)));
    PROTECT(call);
    Rf_eval(call, R_GlobalEnv);
    UNPROTECT(1);
    return R_NilValue;
  });
}

}  // namespace

extern "C" SEXP kpaths_graph_new(SEXP nodeNames, SEXP from, SEXP to, SEXP weights,
                                 SEXP directed, SEXP cacheMb) {
  resetQueryState();
  if (TYPEOF(nodeNames) != STRSXP || XLENGTH(nodeNames) < 1)
    Rf_errorcall(R_NilValue, "'nodeNames' must be a character vector of at least one name");
  if (XLENGTH(nodeNames) > INT_MAX || XLENGTH(from) > INT_MAX / 2)
    Rf_errorcall(R_NilValue, "the graph has more nodes or arcs than an integer counts");
  const int numNodes = static_cast<int>(XLENGTH(nodeNames));
  argPositions(from, "from", -1, numNodes);
  argPositions(to, "to", XLENGTH(from), numNodes);
  const int arcCount = static_cast<int>(XLENGTH(from));
  if (TYPEOF(weights) != REALSXP || XLENGTH(weights) != arcCount)
    Rf_errorcall(R_NilValue, "'weights' must be a double vector with one weight per arc");
  argWeights(weights, "weights", arcCount, true);
  const int isDirected = argInteger(directed, "directed");
  const std::size_t cacheBytes = argCacheBytes(cacheMb);

  // The pointer exists, empty, before the graph: if R cannot make it, no
  // graph is lost; once it holds the graph, its finalizer frees it.
  SEXP ptr = PROTECT(R_MakeExternalPtr(nullptr, graphTag(), R_NilValue));
  R_RegisterCFinalizerEx(ptr, finalizeGraph, TRUE);
  guardedCall([&]() -> SEXP {
    interruptHook = checkUserInterrupt;
    const std::vector<int> fromNodes = zeroBased(from), toNodes = zeroBased(to);
    std::unique_ptr<QueryGraph> g(new QueryGraph(numNodes, fromNodes.data(), toNodes.data(),
                                                 REAL(weights), arcCount, isDirected,
                                                 cacheBytes));
    interruptHook = nullptr;
    R_SetExternalPtrAddr(ptr, g.release());
    return R_NilValue;
  }, "building the graph");
  UNPROTECT(1);
  return ptr;
}

extern "C" SEXP kpaths_graph_release(SEXP ptr) {
  if (TYPEOF(ptr) == EXTPTRSXP && R_ExternalPtrTag(ptr) == graphTag()) finalizeGraph(ptr);
  return R_NilValue;
}

extern "C" SEXP kpaths_graph_alive(SEXP ptr) {
  return Rf_ScalarLogical(TYPEOF(ptr) == EXTPTRSXP && R_ExternalPtrTag(ptr) == graphTag() &&
                          R_ExternalPtrAddr(ptr) != nullptr);
}

extern "C" SEXP kpaths_graph_query(SEXP ptr, SEXP nodeNames, SEXP starts, SEXP targets, SEXP k,
                                   SEXP maxCost, SEXP requireFinite, SEXP maxArcs, SEXP simple,
                                   SEXP threads, SEXP progress) {
  resetQueryState();
  QueryGraph* g = argGraph(ptr);
  const int numNodes = g->arcs().numNodes;
  if (TYPEOF(nodeNames) != STRSXP || XLENGTH(nodeNames) != numNodes)
    Rf_errorcall(R_NilValue, "'nodeNames' must hold one name per node of the graph");
  argPositions(starts, "starts", -1, numNodes);
  argPositions(targets, "targets", XLENGTH(starts), numNodes);
  QueryOptions options;
  options.k = argInteger(k, "k", true);
  options.limits.maxCost = argDouble(maxCost, "maxCost");
  options.limits.requireFinite = argInteger(requireFinite, "requireFinite") != 0;
  options.maxArcs = argDouble(maxArcs, "maxArcs");
  if (options.maxArcs < 0) Rf_errorcall(R_NilValue, "'maxArcs' must not be negative");
  options.simple = argInteger(simple, "simple") != 0;
  const int threadCount = argInteger(threads, "threads");
  if (threadCount < 1) Rf_errorcall(R_NilValue, "'threads' must be at least 1");
  if (progress != R_NilValue && !Rf_isFunction(progress))
    Rf_errorcall(R_NilValue, "'progress' must be a function or NULL");
  const char** names = utf8Strings(nodeNames, numNodes);

  return guardedCall([&]() -> SEXP {
    const std::vector<int> from = zeroBased(starts), to = zeroBased(targets);
    std::vector<PairPaths> pairs;
    std::atomic<long long> done(0);
    const long long total = static_cast<long long>(from.size());
    g->answer(from, to, options, threadCount, names, pairs, done, [&] {
      checkUserInterrupt();
      if (progress != R_NilValue) callProgress(progress, done.load(), total);
    });
    if (progress != R_NilValue) callProgress(progress, total, total);
    LabelCache labels(g->arcs().arcCount(), pairs);
    std::size_t longest = 0;
    for (int v = 0; v < numNodes; ++v) longest = std::max(longest, std::strlen(names[v]));
    std::string text;
    text.reserve(2 * longest + 1);
    SEXP result = unwindProtect(
        [&] { return pathsResult(g->arcs(), pairs, from, nodeNames, names, labels, text); });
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
