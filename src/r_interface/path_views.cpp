#include <algorithm>
#include <climits>
#include <cstring>

#include "r_interface/path_views.h"
#include "r_interface/protect.h"

// After Rinternals.h, which it needs.
#include <R_ext/Altrep.h>

namespace {

// What a view shows of its path.
enum Kind { kLabels, kWeights, kNodes, kEdges };

R_altrep_class_t viewClass[4];

// The native bytes of the results alive, which R's collector cannot see:
// a loop of large results would otherwise keep many of them until R's own
// memory asks for a collection. Touched on R's thread only.
std::size_t liveBytes = 0;
std::size_t collectAbove = std::size_t(256) << 20;

std::size_t storeBytes(const PathStore& s) {
  std::size_t bytes = sizeof(PathStore) + s.starts.capacity() * sizeof(int) +
                      (s.head.capacity() + s.position.capacity()) * sizeof(int) +
                      s.weight.capacity() * sizeof(double);
  for (const PairPaths& p : s.pairs)
    bytes += sizeof(PairPaths) + (p.arcs.capacity() + p.head.capacity() + p.position.capacity()) *
                                     sizeof(int) +
             (p.weight.capacity() + p.cost.capacity()) * sizeof(double) +
             p.ends.capacity() * sizeof(std::size_t);
  return bytes;
}

SEXP storeTag() {
  static SEXP tag = Rf_install("kpaths_paths");
  return tag;
}

void finalizeStore(SEXP ptr) {
  PathStore* store = static_cast<PathStore*>(R_ExternalPtrAddr(ptr));
  if (store) liveBytes -= std::min(liveBytes, storeBytes(*store));
  delete store;
  R_ClearExternalPtr(ptr);
}

// A view not yet made holds the store (an external pointer whose protected
// value is the node names) in data1 and its path's {pair, rank}, 0-based,
// in data2. A view once made holds nothing in data1 and the ordinary
// vector in data2: it no longer keeps the store alive.
bool made(SEXP x) { return R_altrep_data1(x) == R_NilValue; }

struct Path {
  const PathStore* store;
  const PairPaths* paths;
  std::size_t first;  // the path's first arc in paths
  R_xlen_t arcs;
  int start;
  SEXP names;
};

Path pathOf(SEXP x) {
  SEXP ptr = R_altrep_data1(x);
  const PathStore* store = static_cast<const PathStore*>(R_ExternalPtrAddr(ptr));
  if (!store) Rf_error("the paths of this result are gone");
  const int* at = INTEGER(R_altrep_data2(x));
  const PairPaths& p = store->pairs[at[0]];
  const std::size_t first = p.start(static_cast<std::size_t>(at[1]));
  return Path{store, &p, first, static_cast<R_xlen_t>(p.ends[at[1]] - first),
              store->starts[at[0]], R_ExternalPtrProtected(ptr)};
}

// Arc j of the path: its head, weight and signed input position.
int headAt(const Path& p, R_xlen_t j) {
  return p.store->compact ? p.store->head[p.paths->arcs[p.first + j]] : p.paths->head[p.first + j];
}
double weightAt(const Path& p, R_xlen_t j) {
  return p.store->compact ? p.store->weight[p.paths->arcs[p.first + j]]
                          : p.paths->weight[p.first + j];
}
int positionAt(const Path& p, R_xlen_t j) {
  return p.store->compact ? p.store->position[p.paths->arcs[p.first + j]]
                          : p.paths->position[p.first + j];
}

int nodeAt(const Path& p, R_xlen_t j) { return j == 0 ? p.start : headAt(p, j - 1); }

R_xlen_t lengthOf(const Path& p, Kind kind) { return kind == kNodes ? p.arcs + 1 : p.arcs; }

// The label "from~to" of the path's arc j, in UTF-8; of the bytes as they
// are when a name is of encoding "bytes", as paste() makes it.
SEXP labelAt(const Path& p, R_xlen_t j) {
  const void* vmax = vmaxget();
  SEXP tail = STRING_ELT(p.names, nodeAt(p, j)), head = STRING_ELT(p.names, nodeAt(p, j + 1));
  const bool bytes = Rf_getCharCE(tail) == CE_BYTES || Rf_getCharCE(head) == CE_BYTES;
  const char* from = bytes ? CHAR(tail) : Rf_translateCharUTF8(tail);
  const char* to = bytes ? CHAR(head) : Rf_translateCharUTF8(head);
  const std::size_t a = std::strlen(from), b = std::strlen(to);
  if (a + b + 1 > static_cast<std::size_t>(INT_MAX)) Rf_error("a label is too long for R");
  char* text = R_alloc(a + b + 2, 1);
  std::memcpy(text, from, a);
  text[a] = '~';
  std::memcpy(text + a + 1, to, b);
  SEXP label = Rf_mkCharLenCE(text, static_cast<int>(a + b + 1), bytes ? CE_BYTES : CE_UTF8);
  vmaxset(vmax);
  return label;
}

SEXP stringAt(const Path& p, Kind kind, R_xlen_t j) {
  return kind == kLabels ? labelAt(p, j) : STRING_ELT(p.names, nodeAt(p, j));
}

int edgeAt(const Path& p, R_xlen_t j) {
  const int position = positionAt(p, j);
  return position < 0 ? -position : position;
}

// The ordinary vector of a view, made on first need.
template <Kind kind>
SEXP vectorOf(SEXP x) {
  if (made(x)) return R_altrep_data2(x);
  const Path p = pathOf(x);
  const R_xlen_t n = lengthOf(p, kind);
  SEXP v;
  switch (kind) {
    case kLabels:
    case kNodes:
      v = PROTECT(Rf_allocVector(STRSXP, n));
      for (R_xlen_t j = 0; j < n; ++j) SET_STRING_ELT(v, j, stringAt(p, kind, j));
      break;
    case kWeights:
      v = PROTECT(Rf_allocVector(REALSXP, n));
      if (!p.store->compact && n > 0)
        std::memcpy(REAL(v), p.paths->weight.data() + p.first, n * sizeof(double));
      else
        for (R_xlen_t j = 0; j < n; ++j) REAL(v)[j] = weightAt(p, j);
      break;
    default:
      v = PROTECT(Rf_allocVector(INTSXP, n));
      for (R_xlen_t j = 0; j < n; ++j) INTEGER(v)[j] = edgeAt(p, j);
      break;
  }
  R_set_altrep_data2(x, v);
  R_set_altrep_data1(x, R_NilValue);
  UNPROTECT(1);
  return v;
}

template <Kind kind>
R_xlen_t viewLength(SEXP x) {
  return made(x) ? XLENGTH(R_altrep_data2(x)) : lengthOf(pathOf(x), kind);
}

const void* dataOf(SEXP v) {
  switch (TYPEOF(v)) {
    case STRSXP:
      return STRING_PTR_RO(v);
    case REALSXP:
      return REAL(v);
    default:
      return INTEGER(v);
  }
}

template <Kind kind>
void* viewData(SEXP x, Rboolean) {
  return const_cast<void*>(dataOf(vectorOf<kind>(x)));
}

const void* viewDataOrNull(SEXP x) {
  return made(x) ? dataOf(R_altrep_data2(x)) : nullptr;
}

template <Kind kind>
SEXP viewString(SEXP x, R_xlen_t i) {
  return made(x) ? STRING_ELT(R_altrep_data2(x), i) : stringAt(pathOf(x), kind, i);
}

template <Kind kind>
void setViewString(SEXP x, R_xlen_t i, SEXP value) {
  PROTECT(value);
  SET_STRING_ELT(vectorOf<kind>(x), i, value);
  UNPROTECT(1);
}

double viewWeight(SEXP x, R_xlen_t i) {
  if (made(x)) return REAL_ELT(R_altrep_data2(x), i);
  return weightAt(pathOf(x), i);
}

int viewEdge(SEXP x, R_xlen_t i) {
  return made(x) ? INTEGER_ELT(R_altrep_data2(x), i) : edgeAt(pathOf(x), i);
}

Rboolean inspectView(SEXP x, int, int, int, void (*)(SEXP, int, int, int)) {
  Rprintf(" kpaths path view, %s\n", made(x) ? "made" : "not made");
  return TRUE;
}

template <Kind kind>
void setCommon(R_altrep_class_t c) {
  R_set_altrep_Length_method(c, viewLength<kind>);
  R_set_altrep_Inspect_method(c, inspectView);
  R_set_altvec_Dataptr_method(c, viewData<kind>);
  R_set_altvec_Dataptr_or_null_method(c, viewDataOrNull);
}

}  // namespace

void PathStore::settle(const ArcGraph& g) {
  std::size_t arcs = 0;
  for (const PairPaths& p : pairs) arcs += p.arcs.size();
  const std::size_t m = static_cast<std::size_t>(g.arcCount());
  // 4 bytes an arc and 16 an arc of the graph, against 16 an arc: compact
  // from some 1.3 arcs of paths an arc of the graph on; a margin, since
  // reading a compact path takes one step more.
  compact = arcs / 2 > m;
  if (compact) {
    head = g.head;
    weight = g.weight;
    position = g.position;
  } else {
    for (PairPaths& p : pairs) p.resolve(g);
  }
}

void collectDeadResults() {
  if (liveBytes <= collectAbove) return;
  R_gc();
  collectAbove = std::max(std::size_t(256) << 20, 2 * liveBytes);
}

void registerPathViews(DllInfo* dll) {
  viewClass[kLabels] = R_make_altstring_class("path_labels", "kpaths", dll);
  setCommon<kLabels>(viewClass[kLabels]);
  R_set_altstring_Elt_method(viewClass[kLabels], viewString<kLabels>);
  R_set_altstring_Set_elt_method(viewClass[kLabels], setViewString<kLabels>);

  viewClass[kNodes] = R_make_altstring_class("path_nodes", "kpaths", dll);
  setCommon<kNodes>(viewClass[kNodes]);
  R_set_altstring_Elt_method(viewClass[kNodes], viewString<kNodes>);
  R_set_altstring_Set_elt_method(viewClass[kNodes], setViewString<kNodes>);

  viewClass[kWeights] = R_make_altreal_class("path_weights", "kpaths", dll);
  setCommon<kWeights>(viewClass[kWeights]);
  R_set_altreal_Elt_method(viewClass[kWeights], viewWeight);

  viewClass[kEdges] = R_make_altinteger_class("path_edges", "kpaths", dll);
  setCommon<kEdges>(viewClass[kEdges]);
  R_set_altinteger_Elt_method(viewClass[kEdges], viewEdge);
}

SEXP pathViewsResult(std::unique_ptr<PathStore>& store, SEXP nodeNames) {
  SEXP ptr = R_MakeExternalPtr(nullptr, storeTag(), nodeNames);
  my_protect(ptr);
  R_RegisterCFinalizerEx(ptr, finalizeStore, TRUE);
  liveBytes += storeBytes(*store);
  R_SetExternalPtrAddr(ptr, store.release());
  const PathStore& s = *static_cast<const PathStore*>(R_ExternalPtrAddr(ptr));

  R_xlen_t count = 0;
  for (const PairPaths& p : s.pairs) count += static_cast<R_xlen_t>(p.cost.size());
  const char* fields[] = {"best.paths", "path.weights", "cost", "nodes", "edges", "pair", "rank"};
  const int fieldCount = 7;
  SEXP result = Rf_allocVector(VECSXP, fieldCount);
  my_protect(result);
  SEXP fieldNames = Rf_allocVector(STRSXP, fieldCount);
  Rf_setAttrib(result, R_NamesSymbol, fieldNames);
  for (int f = 0; f < fieldCount; ++f) SET_STRING_ELT(fieldNames, f, Rf_mkChar(fields[f]));
  const SEXPTYPE types[] = {VECSXP, VECSXP, REALSXP, VECSXP, VECSXP, INTSXP, INTSXP};
  for (int f = 0; f < fieldCount; ++f) SET_VECTOR_ELT(result, f, Rf_allocVector(types[f], count));
  const int listField[] = {0, 1, 3, 4};
  const Kind listKind[] = {kLabels, kWeights, kNodes, kEdges};
  double* cost = REAL(VECTOR_ELT(result, 2));
  int* pair = INTEGER(VECTOR_ELT(result, 5));
  int* rank = INTEGER(VECTOR_ELT(result, 6));

  R_xlen_t i = 0;
  for (std::size_t q = 0; q < s.pairs.size(); ++q) {
    for (std::size_t r = 0; r < s.pairs[q].cost.size(); ++r, ++i) {
      if ((i & 1023) == 1023) R_CheckUserInterrupt();
      cost[i] = s.pairs[q].cost[r];
      pair[i] = static_cast<int>(q + 1);
      rank[i] = static_cast<int>(r + 1);
      SEXP at = PROTECT(Rf_allocVector(INTSXP, 2));
      INTEGER(at)[0] = static_cast<int>(q);
      INTEGER(at)[1] = static_cast<int>(r);
      for (int f = 0; f < 4; ++f)
        SET_VECTOR_ELT(VECTOR_ELT(result, listField[f]), i,
                       R_new_altrep(viewClass[listKind[f]], ptr, at));
      UNPROTECT(1);
    }
  }
  return result;
}
