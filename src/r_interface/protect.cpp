/*
 * Tallies pushes on R's protection stack for release together.
 */
#include "r_interface/protect.h"

int protectCount = 0;

void my_protect(SEXP x) {
  Rf_protect(x);
  ++protectCount;
}

void unprotect_all() {
  Rf_unprotect(protectCount);
  // A repeated call then pops nothing.
  protectCount = 0;
}
