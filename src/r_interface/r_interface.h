// Native entry points that R finds by symbol name through .Call.
#ifndef KPATHS_R_INTERFACE_R_INTERFACE_H
#define KPATHS_R_INTERFACE_R_INTERFACE_H

#define R_NO_REMAP
#include <Rinternals.h>

extern "C" {

// The k cheapest paths between two named nodes of a graph given as "a~b"
// labels: list("best.paths" = labels per path, "path.weights" = weights).
SEXP bozghale(SEXP nodeNames, SEXP nodeCount, SEXP edgeLabels, SEXP edgeWeights,
              SEXP edgeCount, SEXP directed, SEXP fromNode, SEXP toNode, SEXP k);

// The same query on arcs given by 1-based node positions (integer vectors
// from, to with double weights), bounded by maxCost; requireFinite refuses
// infinitely many paths within the bound. Returns list(arcs = signed arc
// positions per path, cost = total per path).
SEXP kpaths_arc_query(SEXP nodeNames, SEXP from, SEXP to, SEXP weights, SEXP directed,
                      SEXP start, SEXP target, SEXP k, SEXP maxCost, SEXP requireFinite);

// The k cheapest simple paths (no node twice), with the arguments and the
// result of kpaths_arc_query; requireFinite is not used, as simple paths are
// finitely many.
SEXP kpaths_simple_query(SEXP nodeNames, SEXP from, SEXP to, SEXP weights, SEXP directed,
                         SEXP start, SEXP target, SEXP k, SEXP maxCost, SEXP requireFinite);

// The arcs of the state graph grown from the digit string state:
// list(from, to, weight) with states as texts.
SEXP kpaths_state_graph(SEXP state, SEXP base, SEXP sizeNames, SEXP sizeValues);

// The texts of all digit strings of a length and base with a number of
// non-zero digits, in enumeration order.
SEXP kpaths_digit_strings(SEXP length, SEXP base, SEXP nonZeros);
}

#endif
