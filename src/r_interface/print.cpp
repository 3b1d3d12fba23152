/*
 * Prints text on R's console, with "%s" keeping its percent signs literal.
 */
#define R_NO_REMAP
#include <R_ext/Print.h>

#include "list_graph/engine.h"

void enginePrint(const char* text) { Rprintf("%s", text); }
