// Path iterators: one pair's paths of a graph object, a chunk at a time.
// The search lives behind an external pointer, freed by its finalizer; the
// pointer's protected value is the graph's own pointer, so that the graph
// lives as long as the iterator.
#include <climits>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/interrupt.h"
#include "r_interface/args.h"
#include "r_interface/boundary.h"
#include "query/pair_cursor.h"
#include "r_interface/path_views.h"
#include "r_interface/protect.h"
#include "query/query_internal.h"
#include "r_interface/r_interface.h"

namespace {

struct PathIterator {
  GraphHold* graph;  // the graph it searches, to tell when that is gone
  int start;
  std::unique_ptr<PairCursor> cursor;
};

SEXP iteratorTag() {
  static SEXP tag = Rf_install("kpaths_iterator");
  return tag;
}

void finalizeIterator(SEXP ptr) {
  // The cursor never touches the graph when it goes, which may be gone first.
  delete static_cast<PathIterator*>(R_ExternalPtrAddr(ptr));
  R_ClearExternalPtr(ptr);
}

enum State { kAlive = 0, kSearchGone = 1, kGraphGone = 2 };

State stateOf(SEXP ptr) {
  const PathIterator* it = static_cast<const PathIterator*>(R_ExternalPtrAddr(ptr));
  if (!it) return kSearchGone;
  SEXP graph = R_ExternalPtrProtected(ptr);
  if (TYPEOF(graph) != EXTPTRSXP || R_ExternalPtrAddr(graph) != it->graph) return kGraphGone;
  return kAlive;
}

void checkIteratorPointer(SEXP ptr) {
  if (TYPEOF(ptr) != EXTPTRSXP || R_ExternalPtrTag(ptr) != iteratorTag())
    failWith(ErrorKind::kBadArgument, "'it' is not an iterator made by path_iterator()");
}

// The iterator of a pointer, or an R error that says why it is gone.
PathIterator* argIterator(SEXP ptr) {
  checkIteratorPointer(ptr);
  switch (stateOf(ptr)) {
    case kSearchGone:
      Rf_errorcall(R_NilValue,
                   "the search of this iterator is gone (saved and read back): its state "
                   "lives in this R session only; make a new one with path_iterator()");
    case kGraphGone:
      Rf_errorcall(R_NilValue, "the graph of this iterator is gone (released, or saved and "
                               "read back); make a new iterator with path_iterator()");
    default:
      return static_cast<PathIterator*>(R_ExternalPtrAddr(ptr));
  }
}

}  // namespace

extern "C" SEXP kpaths_iterator_new(SEXP graph, SEXP nodeNames, SEXP start, SEXP target,
                                    SEXP mode, SEXP maxCost, SEXP maxOverlap,
                                    SEXP maxStretch, SEXP effort, SEXP threads) {
  resetQueryState();
  if (TYPEOF(graph) != EXTPTRSXP || R_ExternalPtrTag(graph) != graphTag())
    failWith(ErrorKind::kBadArgument, "'graph' is not a graph made by kpaths_graph()");
  GraphHold* hold = static_cast<GraphHold*>(R_ExternalPtrAddr(graph));
  if (!hold)
    Rf_errorcall(R_NilValue, "the native graph is gone (saved and read back, or released)");
  const int numNodes = hold->graph->arcs().numNodes;
  if (TYPEOF(nodeNames) != STRSXP || XLENGTH(nodeNames) != numNodes)
    failWith(ErrorKind::kBadArgument, "'nodeNames' must hold one name per node of the graph");
  const int from = argInteger(start, "start"), to = argInteger(target, "target");
  if (from == NA_INTEGER || from < 1 || from > numNodes || to == NA_INTEGER || to < 1 ||
      to > numNodes)
    failWith(ErrorKind::kBadArgument, "'start' and 'target' must be node positions");
  const int kind = argInteger(mode, "mode");
  if (kind != PairCursor::kWalks && kind != PairCursor::kSimple && kind != PairCursor::kOverlap)
    failWith(ErrorKind::kBadArgument,
             "'mode' must be 0 (walks), 1 (simple paths) or 2 (alternatives)");
  const double bound = argDouble(maxCost, "maxCost");
  const double theta = argDouble(maxOverlap, "maxOverlap");
  if (kind == PairCursor::kOverlap && !(theta >= 0 && theta <= 1))
    failWith(ErrorKind::kBadArgument, "'max_overlap' must be a single number from 0 to 1");
  const double stretch = argDouble(maxStretch, "maxStretch");
  if (!(stretch >= 1))
    failWith(ErrorKind::kBadArgument, "'max_stretch' must be a single number of at least 1");
  const double labels = argDouble(effort, "effort");
  if (!(labels >= 0)) failWith(ErrorKind::kBadArgument, "'effort' must not be negative");
  const long long effortBound = labels >= 9e18 ? 0 : static_cast<long long>(labels);
  const int listThreads = argInteger(threads, "threads");
  if (listThreads == NA_INTEGER || listThreads < 1 || listThreads > 1024)
    failWith(ErrorKind::kBadArgument, "'threads' must be a whole number from 1 to 1024");

  // The pointer exists, empty, before the search, as for graphs.
  SEXP ptr = PROTECT(R_MakeExternalPtr(nullptr, iteratorTag(), graph));
  R_RegisterCFinalizerEx(ptr, finalizeIterator, TRUE);
  guardedCall([&]() -> SEXP {
    GraphUse use(hold);
    QueryGraph* g = hold->graph.get();
    interruptHook = checkUserInterrupt;
    std::unique_ptr<PathIterator> it(new PathIterator{hold, from - 1, nullptr});
    it->cursor.reset(
        new PairCursor(*g, from - 1, to - 1, static_cast<PairCursor::Mode>(kind), bound, theta,
                       stretch, effortBound, listThreads));
    try {
      // The tree now, so that a negative cycle is an error of the call
      // that makes the iterator.
      it->cursor->prepare(nullptr);
    } catch (const std::exception& e) {
      throw InvalidArgument(kindOf(e), namedMessage(e, nodeNames));
    }
    interruptHook = nullptr;
    R_SetExternalPtrAddr(ptr, it.release());
    return R_NilValue;
  });
  UNPROTECT(1);
  return ptr;
}

extern "C" SEXP kpaths_iterator_next(SEXP ptr, SEXP nodeNames, SEXP n, SEXP maxArcs) {
  resetQueryState();
  PathIterator* it = argIterator(ptr);
  if (TYPEOF(nodeNames) != STRSXP || XLENGTH(nodeNames) != it->graph->graph->arcs().numNodes)
    failWith(ErrorKind::kBadArgument, "'nodeNames' must hold one name per node of the graph");
  const double count = argDouble(n, "n");
  if (!(count >= 0) || count != std::floor(count))
    failWith(ErrorKind::kBadArgument, "'n' must be a whole number of at least 0");
  // A result holds at most INT_MAX paths; maxArcs bounds it long before.
  const long long wanted = count > 2147483647.0 ? 2147483647LL : static_cast<long long>(count);
  const double limit = argDouble(maxArcs, "maxArcs");
  if (limit < 0) failWith(ErrorKind::kBadArgument, "'maxArcs' must not be negative");
  collectDeadResults();

  return guardedCall([&]() -> SEXP {
    GraphUse use(it->graph);
    const QueryGraph& graph = *it->graph->graph;
    PairCursor& cursor = *it->cursor;
    const long long before = cursor.given();
    interruptHook = checkUserInterrupt;
    try {
      cursor.fill(wanted, limit, nullptr);
    } catch (const std::exception& e) {
      throw InvalidArgument(kindOf(e), namedMessage(e, nodeNames));
    }
    interruptHook = nullptr;
    std::unique_ptr<PathStore> store(new PathStore());
    store->pairs.resize(1);
    store->starts.push_back(it->start);
    cursor.take(wanted, store->pairs[0]);
    const std::vector<double> overlaps = store->pairs[0].overlap;
    const bool overlapMode = cursor.mode() == PairCursor::kOverlap;
    store->settle(graph.arcs());
    SEXP result = unwindProtect([&] {
      SEXP r = pathViewsResult(store, nodeNames);
      int* rank = INTEGER(VECTOR_ELT(r, 6));
      for (R_xlen_t i = 0; i < XLENGTH(VECTOR_ELT(r, 6)); ++i) {
        const long long at = before + rank[i];
        rank[i] = at <= 2147483647LL ? static_cast<int>(at) : NA_INTEGER;
      }
      if (!overlapMode) return r;
      // As a query of max_overlap gives them: each path's overlap, whether
      // the effort bound ended the search, and its labels so far.
      my_protect(r);
      SEXP v = Rf_allocVector(REALSXP, static_cast<R_xlen_t>(overlaps.size()));
      Rf_setAttrib(r, Rf_install("overlap"), v);
      std::copy(overlaps.begin(), overlaps.end(), REAL(v));
      Rf_setAttrib(r, Rf_install("stopped"), Rf_ScalarLogical(cursor.stopped()));
      Rf_setAttrib(r, Rf_install("labels"), Rf_ScalarReal(static_cast<double>(cursor.labels())));
      return r;
    });
    // The paths stay held: they are given only once R has made the whole
    // result (kpaths_iterator_drop), so that an interrupt before that leaves
    // them for the next call.
    unprotect_all();
    return result;
  });
}

// Gives the first n held paths, which the result passed along holds, and
// returns that result, as the last step of next_paths(): from here on nothing
// can stop the call before its value reaches the caller. given is the count
// of paths given when the chunk was taken; when a call run in between (R
// code of an event handler, say) gave them already, they are not dropped
// twice.
extern "C" SEXP kpaths_iterator_drop(SEXP ptr, SEXP given, SEXP n, SEXP result) {
  PathIterator* it = argIterator(ptr);
  const double before = argDouble(given, "given");
  const double count = argDouble(n, "n");
  if (!(count >= 0) || count != std::floor(count))
    failWith(ErrorKind::kBadArgument, "'n' must be a whole number of at least 0");
  if (static_cast<double>(it->cursor->given()) == before)
    it->cursor->drop(static_cast<long long>(count));
  return result;
}

extern "C" SEXP kpaths_iterator_state(SEXP ptr) {
  checkIteratorPointer(ptr);
  SEXP out = PROTECT(Rf_allocVector(REALSXP, 5));
  const State state = stateOf(ptr);
  const PathIterator* it = static_cast<const PathIterator*>(R_ExternalPtrAddr(ptr));
  REAL(out)[0] = state;
  REAL(out)[1] = it ? static_cast<double>(it->cursor->given()) : NA_REAL;
  REAL(out)[2] = it && state == kAlive ? (it->cursor->exhausted() ? 1 : 0) : NA_REAL;
  // Whether the effort bound ended it, and the labels its search made.
  REAL(out)[3] = it ? (it->cursor->stopped() ? 1 : 0) : NA_REAL;
  REAL(out)[4] = it ? static_cast<double>(it->cursor->labels()) : NA_REAL;
  UNPROTECT(1);
  return out;
}
