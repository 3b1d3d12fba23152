// A hash index of a graph's node names, which a graph object keeps, so that
// finding the ends of a query does not compare every name. Plain R objects
// only, and no C++ object with a destructor: an R error anywhere here is
// an ordinary R error.
#include <climits>
#include <cstdint>
#include <cstring>

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include "r_interface/r_interface.h"
#include "r_interface/state_views.h"

namespace {

std::uint64_t textHash(const char* s) {
  std::uint64_t h = 14695981039346656037ull;
  for (; *s; ++s) h = (h ^ static_cast<unsigned char>(*s)) * 1099511628211ull;
  return h;
}

// Slots for count names: a power of two at least twice as many.
R_xlen_t slotCount(R_xlen_t count) {
  R_xlen_t size = 16;
  while (size < 2 * count) size *= 2;
  return size;
}

// Names R compares by their UTF-8 text: not NA, not of encoding "bytes".
bool comparable(SEXP c) { return c != NA_STRING && Rf_getCharCE(c) != CE_BYTES; }

}  // namespace

// The index of nodeNames: 1-based node positions in slots by the hash of
// their UTF-8 text, 0 for an empty slot. NULL when a name cannot be compared
// so (the caller then compares names one by one, as R does).
extern "C" SEXP kpaths_name_index(SEXP nodeNames) {
  if (isStateNodes(nodeNames)) return R_NilValue;  // found by their states, not hashed
  if (TYPEOF(nodeNames) != STRSXP || XLENGTH(nodeNames) > INT_MAX / 4) return R_NilValue;
  const R_xlen_t count = XLENGTH(nodeNames);
  const R_xlen_t size = slotCount(count);
  SEXP index = PROTECT(Rf_allocVector(INTSXP, size));
  int* slots = INTEGER(index);
  std::memset(slots, 0, static_cast<std::size_t>(size) * sizeof(int));
  const std::uint64_t mask = static_cast<std::uint64_t>(size) - 1;
  for (R_xlen_t v = 0; v < count; ++v) {
    if ((v & 0xFFFFF) == 0xFFFFF) R_CheckUserInterrupt();
    SEXP name = STRING_ELT(nodeNames, v);
    if (!comparable(name)) {
      UNPROTECT(1);
      return R_NilValue;
    }
    const void* vmax = vmaxget();
    std::uint64_t h = textHash(Rf_translateCharUTF8(name)) & mask;
    vmaxset(vmax);
    while (slots[h] != 0) h = (h + 1) & mask;
    slots[h] = static_cast<int>(v + 1);
  }
  UNPROTECT(1);
  return index;
}

// The 1-based positions of the names x among nodeNames (NA for none), by
// the index of kpaths_name_index. NULL when the index is not one of
// nodeNames' or a name of x cannot be compared by its UTF-8 text.
extern "C" SEXP kpaths_name_find(SEXP nodeNames, SEXP index, SEXP x) {
  if (isStateNodes(nodeNames)) return findStates(nodeNames, x);
  if (TYPEOF(nodeNames) != STRSXP || TYPEOF(index) != INTSXP || TYPEOF(x) != STRSXP ||
      XLENGTH(index) != slotCount(XLENGTH(nodeNames)))
    return R_NilValue;
  const R_xlen_t count = XLENGTH(nodeNames);
  const std::uint64_t mask = static_cast<std::uint64_t>(XLENGTH(index)) - 1;
  const int* slots = INTEGER(index);
  SEXP out = PROTECT(Rf_allocVector(INTSXP, XLENGTH(x)));
  for (R_xlen_t i = 0; i < XLENGTH(x); ++i) {
    SEXP name = STRING_ELT(x, i);
    if (!comparable(name)) {
      UNPROTECT(1);
      return R_NilValue;
    }
    const void* vmax = vmaxget();
    const char* text = Rf_translateCharUTF8(name);
    int found = NA_INTEGER;
    for (std::uint64_t h = textHash(text) & mask; slots[h] != 0; h = (h + 1) & mask) {
      const int v = slots[h];
      if (v < 1 || v > count) break;  // not an index of these names
      SEXP candidate = STRING_ELT(nodeNames, v - 1);
      if (!comparable(candidate)) continue;
      if (candidate == name || std::strcmp(Rf_translateCharUTF8(candidate), text) == 0) {
        found = v;
        break;
      }
    }
    vmaxset(vmax);
    INTEGER(out)[i] = found;
  }
  UNPROTECT(1);
  return out;
}
