// Counting protection: everything protected while a result is built is
// released by one call.
#ifndef KPATHS_R_INTERFACE_PROTECT_H
#define KPATHS_R_INTERFACE_PROTECT_H

#define R_NO_REMAP
#include <Rinternals.h>

extern int protectCount;

void my_protect(SEXP x);
void unprotect_all();

#endif
