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
}

#endif
