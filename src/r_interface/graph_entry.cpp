#include <algorithm>
#include <atomic>
#include <climits>
#include <stdexcept>
#include <cmath>
#include <cstdio>
#include <string>
#include <memory>
#include <vector>

#include "engine/interrupt.h"
#include "r_interface/args.h"
#include "r_interface/boundary.h"
#include "r_interface/path_views.h"
#include "r_interface/protect.h"
#include "query/query.h"
#include "query/query_internal.h"
#include "r_interface/r_interface.h"
#include "r_interface/state_views.h"

namespace {

void argPositions(SEXP x, const char* name, R_xlen_t length, int numNodes) {
  if (TYPEOF(x) != INTSXP || Rf_isFactor(x))
    failWith(argumentKind(name), "'%s' must be an integer vector", name);
  if (length >= 0 && XLENGTH(x) != length)
    failWith(argumentKind(name), "'%s' must have %lld elements, not %lld", name,
                 static_cast<long long>(length), static_cast<long long>(XLENGTH(x)));
  const int* p = INTEGER(x);
  for (R_xlen_t i = 0; i < XLENGTH(x); ++i)
    if (p[i] == NA_INTEGER || p[i] < 1 || p[i] > numNodes) {
      // Formatted here: no C++ object may be alive when the error jumps.
      char value[16] = "NA";
      if (p[i] != NA_INTEGER) std::snprintf(value, sizeof value, "%d", p[i]);
      failWith(argumentKind(name), "'%s' holds %s at position %lld, not a node position", name,
               value, static_cast<long long>(i + 1));
    }
}

// ---- The graph object: a QueryGraph behind an external pointer ------------

void finalizeGraph(SEXP ptr) {
  GraphHold* hold = static_cast<GraphHold*>(R_ExternalPtrAddr(ptr));
  R_ClearExternalPtr(ptr);
  if (!hold) return;
  if (hold->queries > 0)
    hold->released = true;
  else
    delete hold;
}

// The graph of an external pointer made by kpaths_graph_new, or an R error.
// The address is null after the pointer was saved and read back, or
// released.
GraphHold* argGraph(SEXP ptr) {
  if (TYPEOF(ptr) != EXTPTRSXP || R_ExternalPtrTag(ptr) != graphTag())
    failWith(ErrorKind::kBadArgument, "'graph' is not a graph made by kpaths_graph()");
  GraphHold* g = static_cast<GraphHold*>(R_ExternalPtrAddr(ptr));
  if (!g)
    Rf_errorcall(R_NilValue,
                 "the native graph is gone (saved and read back, or released); it is rebuilt "
                 "by kpaths_graph()");
  return g;
}

std::size_t argCacheBytes(SEXP x) {
  double mb = argDouble(x, "cacheMb");
  if (mb < 0) failWith(ErrorKind::kBadArgument, "'cacheMb' must not be negative");
  return mb > 1e12 ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(mb * 1048576.0);
}

// 0-based node numbers of a vector of 1-based positions.
std::vector<int> zeroBased(SEXP x) {
  std::vector<int> v(INTEGER(x), INTEGER(x) + XLENGTH(x));
  for (int& i : v) --i;
  return v;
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

// The message of e with the names of the nodes it marks; rethrows e when
// it marks none (its type then still tells what failed).
std::string namedMessage(const std::exception& e, SEXP nodeNames) {
  const std::vector<int> nodes = markedNodes(e.what());
  if (nodes.empty()) throw;
  std::vector<const char*> names(nodes.size());
  unwindProtect([&] {
    for (std::size_t i = 0; i < nodes.size(); ++i)
      names[i] = Rf_translateCharUTF8(STRING_ELT(nodeNames, nodes[i]));
    return R_NilValue;
  });
  return replaceMarks(e.what(), names);
}

extern "C" SEXP kpaths_graph_new(SEXP nodeNames, SEXP from, SEXP to, SEXP weights, SEXP directed,
                                 SEXP cacheMb) {
  resetQueryState();
  if (TYPEOF(nodeNames) != STRSXP || XLENGTH(nodeNames) < 1)
    failWith(ErrorKind::kBadArgument,
             "'nodeNames' must be a character vector of at least one name");
  if (XLENGTH(nodeNames) > INT_MAX || XLENGTH(from) > INT_MAX / 2)
    failWith(ErrorKind::kTooLarge, "the graph has more nodes or arcs than an integer counts");
  const int numNodes = static_cast<int>(XLENGTH(nodeNames));
  argPositions(from, "from", -1, numNodes);
  argPositions(to, "to", XLENGTH(from), numNodes);
  const int arcCount = static_cast<int>(XLENGTH(from));
  if (TYPEOF(weights) != REALSXP || XLENGTH(weights) != arcCount)
    failWith(ErrorKind::kBadWeight, "'weights' must be a double vector with one weight per arc");
  argWeights(weights, "weights", arcCount, true);
  const int isDirected = argInteger(directed, "directed");
  const std::size_t cacheBytes = argCacheBytes(cacheMb);

  // The pointer exists, empty, before the graph: if R cannot make it, no
  // graph is lost; once it holds the graph, its finalizer frees it.
  SEXP ptr = PROTECT(R_MakeExternalPtr(nullptr, graphTag(), R_NilValue));
  R_RegisterCFinalizerEx(ptr, finalizeGraph, TRUE);
  // The vectors the graph is made from, for kpaths_graph_matches: held
  // weakly, by the pointer, so that they live as long as it does but are
  // not saved with it (saveRDS writes a weak reference empty).
  SEXP sources = PROTECT(Rf_allocVector(VECSXP, 5));
  SET_VECTOR_ELT(sources, 0, nodeNames);
  SET_VECTOR_ELT(sources, 1, from);
  SET_VECTOR_ELT(sources, 2, to);
  SET_VECTOR_ELT(sources, 3, weights);
  SET_VECTOR_ELT(sources, 4, directed);
  R_SetExternalPtrProtected(ptr, R_MakeWeakRef(ptr, sources, R_NilValue, FALSE));
  UNPROTECT(1);
  guardedCall([&]() -> SEXP {
    interruptHook = checkUserInterrupt;
    const std::vector<int> fromNodes = zeroBased(from), toNodes = zeroBased(to);
    std::unique_ptr<GraphHold> hold(new GraphHold());
    hold->graph.reset(new QueryGraph(numNodes, fromNodes.data(), toNodes.data(), REAL(weights),
                                     arcCount, isDirected, cacheBytes));
    interruptHook = nullptr;
    R_SetExternalPtrAddr(ptr, hold.release());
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

extern "C" SEXP kpaths_graph_matches(SEXP ptr, SEXP nodeNames, SEXP from, SEXP to,
                                     SEXP weights, SEXP directed) {
  if (TYPEOF(ptr) != EXTPTRSXP || R_ExternalPtrTag(ptr) != graphTag() ||
      !R_ExternalPtrAddr(ptr) || TYPEOF(R_ExternalPtrProtected(ptr)) != WEAKREFSXP)
    return Rf_ScalarLogical(FALSE);
  SEXP sources = R_WeakRefValue(R_ExternalPtrProtected(ptr));
  if (TYPEOF(sources) != VECSXP || XLENGTH(sources) != 5) return Rf_ScalarLogical(FALSE);
  const SEXP given[] = {nodeNames, from, to, weights, directed};
  // The same vectors, as for an untouched object, compare at once.
  for (int i = 0; i < 5; ++i)
    if (!R_compute_identical(VECTOR_ELT(sources, i), given[i], 16))
      return Rf_ScalarLogical(FALSE);
  return Rf_ScalarLogical(TRUE);
}

extern "C" SEXP kpaths_graph_query(SEXP ptr, SEXP nodeNames, SEXP starts, SEXP targets, SEXP k,
                                   SEXP maxCost, SEXP requireFinite, SEXP maxArcs, SEXP simple,
                                   SEXP threads, SEXP progress, SEXP maxOverlap, SEXP maxStretch,
                                   SEXP effort) {
  resetQueryState();
  GraphHold* hold = argGraph(ptr);
  const int numNodes = hold->graph->arcs().numNodes;
  if (TYPEOF(nodeNames) != STRSXP || XLENGTH(nodeNames) != numNodes)
    failWith(ErrorKind::kBadArgument, "'nodeNames' must hold one name per node of the graph");
  argPositions(starts, "starts", -1, numNodes);
  argPositions(targets, "targets", XLENGTH(starts), numNodes);
  QueryOptions options;
  options.k = argInteger(k, "k", true);
  options.limits.maxCost = argDouble(maxCost, "maxCost");
  options.limits.requireFinite = argInteger(requireFinite, "requireFinite") != 0;
  options.maxArcs = argDouble(maxArcs, "maxArcs");
  if (options.maxArcs < 0) failWith(ErrorKind::kBadArgument, "'maxArcs' must not be negative");
  options.simple = argInteger(simple, "simple") != 0;
  options.maxOverlap = argDouble(maxOverlap, "maxOverlap");
  if (!(options.maxOverlap <= 1))
    failWith(ErrorKind::kBadArgument, "'maxOverlap' must be at most 1");
  options.maxStretch = argDouble(maxStretch, "maxStretch");
  if (!(options.maxStretch >= 1))
    failWith(ErrorKind::kBadArgument, "'maxStretch' must be at least 1");
  const double effortValue = argDouble(effort, "effort");
  if (!(effortValue >= 0)) failWith(ErrorKind::kBadArgument, "'effort' must not be negative");
  options.effort = effortValue >= 9e18 ? 0 : static_cast<long long>(effortValue);
  const int threadCount = argInteger(threads, "threads");
  if (threadCount < 1) failWith(ErrorKind::kBadArgument, "'threads' must be at least 1");
  if (progress != R_NilValue && !Rf_isFunction(progress))
    failWith(ErrorKind::kBadArgument, "'progress' must be a function or NULL");
  collectDeadResults();

  return guardedCall([&]() -> SEXP {
    GraphUse use(hold);
    QueryGraph* g = hold->graph.get();
    const std::vector<int> from = zeroBased(starts), to = zeroBased(targets);
    std::vector<PairPaths> pairs;
    std::atomic<long long> done(0);
    const long long total = static_cast<long long>(from.size());
    try {
      g->answer(from, to, options, threadCount, nullptr, pairs, done, [&] {
        checkUserInterrupt();
        if (progress != R_NilValue) callProgress(progress, done.load(), total);
      });
    } catch (const std::exception& e) {
      throw InvalidArgument(kindOf(e), namedMessage(e, nodeNames));
    }
    if (progress != R_NilValue) callProgress(progress, total, total);
    // With max_overlap: each path's overlap, and per pair whether the effort
    // bound stopped it and the labels it made.
    std::vector<double> overlaps;
    std::vector<int> stopped;
    std::vector<double> labels;
    if (options.maxOverlap >= 0) {
      for (const PairPaths& p : pairs) {
        overlaps.insert(overlaps.end(), p.overlap.begin(), p.overlap.end());
        stopped.push_back(p.stopped);
        labels.push_back(static_cast<double>(p.labels));
      }
    }
    std::unique_ptr<PathStore> store(new PathStore());
    store->pairs = std::move(pairs);
    store->starts = from;
    store->settle(g->arcs());
    SEXP result = unwindProtect([&] {
      SEXP out = pathViewsResult(store, nodeNames);
      if (options.maxOverlap < 0) return out;
      my_protect(out);
      SEXP v = Rf_allocVector(REALSXP, static_cast<R_xlen_t>(overlaps.size()));
      Rf_setAttrib(out, Rf_install("overlap"), v);
      std::copy(overlaps.begin(), overlaps.end(), REAL(v));
      v = Rf_allocVector(LGLSXP, static_cast<R_xlen_t>(stopped.size()));
      Rf_setAttrib(out, Rf_install("stopped"), v);
      std::copy(stopped.begin(), stopped.end(), LOGICAL(v));
      v = Rf_allocVector(REALSXP, static_cast<R_xlen_t>(labels.size()));
      Rf_setAttrib(out, Rf_install("labels"), v);
      std::copy(labels.begin(), labels.end(), REAL(v));
      return out;
    });
    unprotect_all();
    return result;
  });
}

namespace {

// Whole numbers below 2^62 in magnitude, read from an integer or a double
// vector; false when a value is NA or not such a number. wide tells whether
// one is beyond the integer range.
bool readIds(SEXP x, std::vector<long long>& out, bool& wide) {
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
  const double limit = 4611686018427387904.0;  // 2^62
  for (R_xlen_t i = 0; i < n; ++i) {
    const double v = p[i];
    if (!(v > -limit && v < limit) || v != std::floor(v)) return false;
    out[i] = static_cast<long long>(v);
    if (v < INT_MIN || v > INT_MAX) wide = true;
  }
  return true;
}

// Numbers the distinct ids of all the vectors in order of first
// appearance, writing each element's 1-based number into positions.
// Open addressing on a table of at least twice the elements.
struct IdNumbering {
  std::vector<long long> keys, distinct;
  std::vector<int> numbers;
  std::size_t mask = 0;

  explicit IdNumbering(std::size_t count) {
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    keys.assign(size, 0);
    numbers.assign(size, 0);
    mask = size - 1;
  }
  int number(long long id) {
    const unsigned long long u = static_cast<unsigned long long>(id);
    std::size_t h = static_cast<std::size_t>((u ^ (u >> 32)) * 0x9E3779B97F4A7C15ull >> 20) & mask;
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
  // The columns of a state graph are numbered by their states.
  if (nodes == R_NilValue) {
    SEXP states = numberStateEnds(ends1, ends2);
    if (states != R_NilValue) return states;
  }
  if (!numericIds(ends1) || !numericIds(ends2) || XLENGTH(ends1) != XLENGTH(ends2) ||
      (nodes != R_NilValue && !numericIds(nodes)))
    return R_NilValue;
  if (XLENGTH(ends1) > INT_MAX / 4) return R_NilValue;
  return guardedCall([&]() -> SEXP {
    std::vector<long long> ids1, ids2, extra;
    bool wide = false;
    if (!readIds(ends1, ids1, wide) || !readIds(ends2, ids2, wide) ||
        (nodes != R_NilValue && !readIds(nodes, extra, wide)))
      return R_NilValue;
    IdNumbering numbering(extra.size() + ids1.size() + ids2.size());
    for (long long id : extra) numbering.number(id);
    for (long long& id : ids1) id = numbering.number(id);
    for (long long& id : ids2) id = numbering.number(id);
    const std::vector<long long>& distinct = numbering.distinct;
    // The ids as integers, or as doubles when one is beyond that range.
    SEXP result = unwindProtect([&] {
      SEXP out = Rf_allocVector(VECSXP, 3);
      my_protect(out);
      SEXP v = Rf_allocVector(wide ? REALSXP : INTSXP, static_cast<R_xlen_t>(distinct.size()));
      SET_VECTOR_ELT(out, 0, v);
      if (wide)
        std::copy(distinct.begin(), distinct.end(), REAL(v));
      else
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
