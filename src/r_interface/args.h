// Checks of R arguments, made before any C++ object exists: each raises an
// R error that names the argument.
#ifndef KPATHS_R_INTERFACE_ARGS_H
#define KPATHS_R_INTERFACE_ARGS_H

#define R_NO_REMAP
#include <Rinternals.h>

// A whole number from a numeric or logical scalar, as Rf_asInteger reads it;
// values beyond the integer range are clamped when clamp is set.
int argInteger(SEXP x, const char* name, bool clamp = false);

// A numeric scalar, not NA (Inf allowed).
double argDouble(SEXP x, const char* name);

// A character vector (not NA) of at least count elements; count < 0 reads 0.
void argStrings(SEXP x, const char* name, int count);

// A double vector of at least count elements, free of NA, NaN and -Inf;
// negative values are refused unless allowNegative.
void argWeights(SEXP x, const char* name, int count, bool allowNegative);

// The text of a single name, the first element as Rf_asChar gives it, in
// UTF-8. The text lives until the end of the .Call.
const char* argName(SEXP x, const char* name);

// Elements 0 to count - 1 of a character vector in UTF-8, so that names in
// different encodings compare as the same text. Transient R memory, freed
// when the .Call returns.
const char** utf8Strings(SEXP x, int count);

// The tag of the external pointers of graph objects, shared by every entry
// point that takes one.
SEXP graphTag();

#endif
