/*
 * Turns the SEXP arguments of a .Call into C++ values, or stops with an R error that names the
 * argument. Failed checks go through failWith, and argumentKind picks the condition class from the
 * argument's name. That error is an R jump, which skips destructors, so these functions hold only
 * plain values and R memory.
 */
#include "r_interface/args.h"

#include <climits>
#include <cmath>

#include "r_interface/boundary.h"
#include "r_interface/protect.h"

int argInteger(SEXP x, const char* name, bool clamp) {
  if ((!Rf_isInteger(x) && !Rf_isReal(x) && !Rf_isLogical(x)) || Rf_isFactor(x))
    failWith(argumentKind(name), "'%s' must be a number", name);
  if (XLENGTH(x) < 1) failWith(argumentKind(name), "'%s' must be a number, not of length 0", name);
  if (Rf_isReal(x)) {
    double v = REAL(x)[0];
    if (std::isnan(v)) failWith(argumentKind(name), "'%s' must not be NA", name);
    // The cast below drops the fraction, so the bounds sit one past the int range: 2147483647.5
    // passes and gives 2147483647.
    if (v >= 2147483648.0 || v <= -2147483649.0) {
      if (!clamp) failWith(ErrorKind::kTooLarge, "'%s' (%g) is outside the integer range", name, v);
      // INT_MIN is R's NA_INTEGER, so a clamped low value stops one above it, at -2147483647; Inf
      // becomes INT_MAX.
      return v > 0 ? INT_MAX : INT_MIN + 1;
    }
    return static_cast<int>(v);
  }
  int v = Rf_isLogical(x) ? LOGICAL(x)[0] : INTEGER(x)[0];
  if (v == NA_INTEGER) failWith(argumentKind(name), "'%s' must not be NA", name);
  return v;
}

double argDouble(SEXP x, const char* name) {
  if (!Rf_isReal(x) && !Rf_isInteger(x))
    failWith(argumentKind(name), "'%s' must be a number", name);
  if (XLENGTH(x) != 1) failWith(argumentKind(name), "'%s' must be a single number", name);
  double v = Rf_isReal(x) ? REAL(x)[0] : (INTEGER(x)[0] == NA_INTEGER ? NAN : INTEGER(x)[0]);
  if (std::isnan(v)) failWith(argumentKind(name), "'%s' must not be NA", name);
  return v;
}

// Does not compare count with the length of x; the caller does that first.
void argStrings(SEXP x, const char* name, int count) {
  if (TYPEOF(x) != STRSXP) failWith(argumentKind(name), "'%s' must be a character vector", name);
  for (int i = 0; i < count; ++i)
    if (STRING_ELT(x, i) == NA_STRING)
      failWith(argumentKind(name), "'%s' holds NA at position %d", name, i + 1);
}

void argWeights(SEXP x, const char* name, int count, bool allowNegative) {
  if (TYPEOF(x) != REALSXP) failWith(argumentKind(name), "'%s' must be a double vector", name);
  const double* w = REAL(x);
  for (int i = 0; i < count; ++i) {
    // NaN compares false with everything, so it needs its own test; +Inf passes all three.
    if (std::isnan(w[i]))
      failWith(argumentKind(name), "'%s' holds NA or NaN at position %d", name, i + 1);
    if (w[i] == -INFINITY)
      failWith(ErrorKind::kBadWeight, "'%s' holds -Inf at position %d", name, i + 1);
    if (w[i] < 0 && !allowNegative)
      failWith(ErrorKind::kBadWeight, "'%s' holds the negative weight %g at position %d", name,
               w[i], i + 1);
  }
}

const char* argName(SEXP x, const char* name) {
  if (!Rf_isVectorAtomic(x) || XLENGTH(x) < 1)
    failWith(argumentKind(name), "'%s' must be a node name", name);
  SEXP text = Rf_asChar(x);
  if (text == NA_STRING) failWith(argumentKind(name), "'%s' must not be NA", name);
  // Rf_asChar may make a new string, for a number say, and the translated text can point into it,
  // so it stays protected past the return.
  my_protect(text);
  const char* utf8 = Rf_translateCharUTF8(text);
  return utf8;
}

const char** utf8Strings(SEXP x, int count) {
  const char** texts = reinterpret_cast<const char**>(
      R_alloc(count > 0 ? static_cast<size_t>(count) : 1, sizeof(const char*)));
  for (int i = 0; i < count; ++i) texts[i] = Rf_translateCharUTF8(STRING_ELT(x, i));
  return texts;
}

// R never collects symbols, so the static pointer stays valid and tags can be compared by address.
SEXP graphTag() {
  static SEXP tag = Rf_install("kpaths_graph");
  return tag;
}
