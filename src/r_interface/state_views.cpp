// State names made on demand. A state graph of 20 digits has a million
// states and ten million arcs; R needs seconds to make a million such texts
// (their hashes crowd into few slots of its string cache), so its columns
// and node names are views that make the text of a state only when R reads
// it, each once. A query reads the ends as state numbers, and finds a state
// by its text, without reading the others.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Altrep.h>
#include <R_ext/Rdynload.h>

#include "r_interface/state_views.h"

namespace {

// The graph lives behind an external pointer whose protected value is the
// list of the texts made so far (NULL for those not made yet).

SEXP tableTag() {
  static SEXP tag = Rf_install("kpaths_state_table");
  return tag;
}

void finalizeTable(SEXP ptr) {
  delete static_cast<SubsetStateGraph*>(R_ExternalPtrAddr(ptr));
  R_ClearExternalPtr(ptr);
}

const SubsetStateGraph& graphOf(SEXP ptr) {
  const SubsetStateGraph* g = static_cast<const SubsetStateGraph*>(R_ExternalPtrAddr(ptr));
  if (!g) Rf_error("the states of this state graph are gone");
  return *g;
}

// The text of state v, made once.
SEXP stateText(SEXP ptr, int v) {
  SEXP texts = R_ExternalPtrProtected(ptr);
  SEXP made = VECTOR_ELT(texts, v);
  if (made != R_NilValue) return made;
  const SubsetStateGraph& g = graphOf(ptr);
  const void* vmax = vmaxget();
  char* buffer = R_alloc(g.start.size() + 1, 1);
  g.text(v, buffer);
  SEXP text = Rf_mkCharLenCE(buffer, static_cast<int>(g.start.size()), CE_UTF8);
  vmaxset(vmax);
  SET_VECTOR_ELT(texts, v, text);
  return text;
}

// Views: data1 holds the table's pointer and data2 a list of what the view
// shows (its kind, and for node names the state of every node) and, once R
// needed the whole vector, that vector.
enum ViewKind { kFrom = 0, kTo = 1, kNodes = 2 };
R_altrep_class_t viewClass;

ViewKind kindOf(SEXP x) {
  return static_cast<ViewKind>(INTEGER(VECTOR_ELT(R_altrep_data2(x), 0))[0]);
}
SEXP wholeOf(SEXP x) { return VECTOR_ELT(R_altrep_data2(x), 2); }

R_xlen_t viewLength(SEXP x) {
  SEXP whole = wholeOf(x);
  if (whole != R_NilValue) return XLENGTH(whole);
  const ViewKind kind = kindOf(x);
  if (kind == kNodes) return XLENGTH(VECTOR_ELT(R_altrep_data2(x), 1));
  return static_cast<R_xlen_t>(graphOf(R_altrep_data1(x)).arcCount());
}

// The state of element i.
int stateAt(SEXP x, R_xlen_t i) {
  const ViewKind kind = kindOf(x);
  if (kind == kNodes) return INTEGER(VECTOR_ELT(R_altrep_data2(x), 1))[i];
  const SubsetStateGraph& g = graphOf(R_altrep_data1(x));
  const std::size_t a = static_cast<std::size_t>(i);
  if (kind == kTo) return g.to[a];
  // The list that holds arc a: the last state whose first arc is at most a.
  return static_cast<int>(std::upper_bound(g.first.begin(), g.first.end(), a) - g.first.begin() -
                          1);
}

SEXP viewElt(SEXP x, R_xlen_t i) {
  SEXP whole = wholeOf(x);
  if (whole != R_NilValue) return STRING_ELT(whole, i);
  return stateText(R_altrep_data1(x), stateAt(x, i));
}

SEXP makeWhole(SEXP x) {
  SEXP whole = wholeOf(x);
  if (whole != R_NilValue) return whole;
  const R_xlen_t n = viewLength(x);
  whole = PROTECT(Rf_allocVector(STRSXP, n));
  for (R_xlen_t i = 0; i < n; ++i) SET_STRING_ELT(whole, i, viewElt(x, i));
  SET_VECTOR_ELT(R_altrep_data2(x), 2, whole);
  UNPROTECT(1);
  return whole;
}

void* viewData(SEXP x, Rboolean) { return const_cast<SEXP*>(STRING_PTR_RO(makeWhole(x))); }

const void* viewDataOrNull(SEXP x) {
  SEXP whole = wholeOf(x);
  return whole == R_NilValue ? nullptr : STRING_PTR_RO(whole);
}

void viewSetElt(SEXP x, R_xlen_t i, SEXP value) {
  PROTECT(value);
  SET_STRING_ELT(makeWhole(x), i, value);
  UNPROTECT(1);
}

int viewNoNA(SEXP) { return 1; }

Rboolean viewInspect(SEXP x, int, int, int, void (*)(SEXP, int, int, int)) {
  Rprintf(" kpaths state view, %s\n", wholeOf(x) == R_NilValue ? "made on demand" : "made");
  return TRUE;
}

SEXP newView(SEXP ptr, ViewKind kind, SEXP states) {
  SEXP info = PROTECT(Rf_allocVector(VECSXP, 3));
  SET_VECTOR_ELT(info, 0, Rf_ScalarInteger(kind));
  SET_VECTOR_ELT(info, 1, states);
  SEXP view = R_new_altrep(viewClass, ptr, info);
  UNPROTECT(1);
  return view;
}

// The table of a view that shows its own states still (not made whole).
SEXP untouchedTable(SEXP x, ViewKind kind) {
  if (TYPEOF(x) != STRSXP || !ALTREP(x) || !R_altrep_inherits(x, viewClass)) return R_NilValue;
  if (kindOf(x) != kind || wholeOf(x) != R_NilValue) return R_NilValue;
  return R_altrep_data1(x);
}

}  // namespace

void registerStateViews(DllInfo* dll) {
  viewClass = R_make_altstring_class("state_texts", "kpaths", dll);
  R_set_altrep_Length_method(viewClass, viewLength);
  R_set_altrep_Inspect_method(viewClass, viewInspect);
  R_set_altvec_Dataptr_method(viewClass, viewData);
  R_set_altvec_Dataptr_or_null_method(viewClass, viewDataOrNull);
  R_set_altstring_Elt_method(viewClass, viewElt);
  R_set_altstring_Set_elt_method(viewClass, viewSetElt);
  R_set_altstring_No_NA_method(viewClass, viewNoNA);
}

SEXP stateArcViews(std::unique_ptr<SubsetStateGraph>& graph) {
  const std::size_t count = graph->state.size();
  SEXP texts = PROTECT(Rf_allocVector(VECSXP, static_cast<R_xlen_t>(count)));
  SEXP ptr = PROTECT(R_MakeExternalPtr(nullptr, tableTag(), texts));
  R_RegisterCFinalizerEx(ptr, finalizeTable, TRUE);
  R_SetExternalPtrAddr(ptr, graph.release());
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 2));
  SET_VECTOR_ELT(out, 0, newView(ptr, kFrom, R_NilValue));
  SET_VECTOR_ELT(out, 1, newView(ptr, kTo, R_NilValue));
  UNPROTECT(3);
  return out;
}

SEXP numberStateEnds(SEXP ends1, SEXP ends2) {
  SEXP ptr = untouchedTable(ends1, kFrom);
  if (ptr == R_NilValue || untouchedTable(ends2, kTo) != ptr) return R_NilValue;
  const SubsetStateGraph& g = graphOf(ptr);
  const std::size_t states = g.state.size(), arcs = g.arcCount();
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 3));
  SEXP from = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(arcs));
  SET_VECTOR_ELT(out, 1, from);
  SEXP to = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(arcs));
  SET_VECTOR_ELT(out, 2, to);
  // Nodes in order of first appearance among the first ends, then the
  // second, as unique(c(from, to)) has them.
  SEXP numberOf = PROTECT(Rf_allocVector(INTSXP, static_cast<R_xlen_t>(states)));
  int* number = INTEGER(numberOf);
  std::fill(number, number + states, 0);
  SEXP order = PROTECT(Rf_allocVector(INTSXP, static_cast<R_xlen_t>(states)));
  int* stateOf = INTEGER(order);
  int next = 0;
  auto numbered = [&](int v) {
    if (number[v] == 0) {
      stateOf[next] = v;
      number[v] = ++next;
    }
    return number[v];
  };
  int* f = INTEGER(from);
  for (std::size_t v = 0; v < states; ++v)
    for (std::size_t a = g.first[v]; a < g.first[v + 1]; ++a) f[a] = numbered(static_cast<int>(v));
  int* t = INTEGER(to);
  for (std::size_t a = 0; a < arcs; ++a) t[a] = numbered(g.to[a]);
  SEXP nodes = PROTECT(Rf_lengthgets(order, next));
  SET_VECTOR_ELT(out, 0, newView(ptr, kNodes, nodes));
  UNPROTECT(4);
  return out;
}

bool isStateNodes(SEXP nodeNames) {
  return TYPEOF(nodeNames) == STRSXP && ALTREP(nodeNames) &&
         R_altrep_inherits(nodeNames, viewClass) && kindOf(nodeNames) == kNodes &&
         wholeOf(nodeNames) == R_NilValue;
}

SEXP findStates(SEXP nodeNames, SEXP x) {
  if (!isStateNodes(nodeNames) || TYPEOF(x) != STRSXP) return R_NilValue;
  const SubsetStateGraph& g = graphOf(R_altrep_data1(nodeNames));
  SEXP states = VECTOR_ELT(R_altrep_data2(nodeNames), 1);
  const int* stateOf = INTEGER(states);
  const R_xlen_t n = XLENGTH(states);
  SEXP out = PROTECT(Rf_allocVector(INTSXP, XLENGTH(x)));
  for (R_xlen_t i = 0; i < XLENGTH(x); ++i) {
    SEXP c = STRING_ELT(x, i);
    std::uint32_t mask = 0;
    int found = NA_INTEGER;
    if (c != NA_STRING && g.maskOf(CHAR(c), std::strlen(CHAR(c)), mask)) {
      const int state = g.index[mask];
      for (R_xlen_t v = 0; v < n; ++v)
        if (stateOf[v] == state) {
          found = static_cast<int>(v + 1);
          break;
        }
    }
    INTEGER(out)[i] = found;
  }
  UNPROTECT(1);
  return out;
}
