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

// A graph kept for many queries: arcs from[i] -> to[i] by 1-based node
// positions with double weights; cacheMb bounds the memory of the trees
// kept between queries. Returns an external pointer whose finalizer frees
// the graph.
SEXP kpaths_graph_new(SEXP nodeNames, SEXP from, SEXP to, SEXP weights, SEXP directed,
                      SEXP cacheMb);

// Frees the graph of a pointer now; a later query on it is an R error.
SEXP kpaths_graph_release(SEXP ptr);

// Whether a pointer still holds its graph (not after saveRDS/readRDS).
SEXP kpaths_graph_alive(SEXP ptr);

// Whether a pointer holds a graph made from these very vectors (or from
// identical ones): the node names, arc ends, weights and directedness
// given to kpaths_graph_new.
SEXP kpaths_graph_matches(SEXP ptr, SEXP nodeNames, SEXP from, SEXP to, SEXP weights,
                          SEXP directed);

// The k cheapest paths of every pair (starts[i], targets[i]) (1-based node
// positions) of a graph, bounded by maxCost and, over all pairs, by maxArcs
// arcs; requireFinite refuses infinitely many paths within the bound; with
// simple, only paths that pass no node twice. Pairs
// of different end nodes run on up to `threads` threads; progress, a
// function or NULL, is called as progress(done, total) while they run.
// Returns list(best.paths, path.weights, cost, nodes, edges, pair, rank),
// one entry per path, paths grouped by pair in the order of the pairs.
SEXP kpaths_graph_query(SEXP ptr, SEXP nodeNames, SEXP starts, SEXP targets, SEXP k,
                        SEXP maxCost, SEXP requireFinite, SEXP maxArcs, SEXP simple,
                        SEXP threads, SEXP progress, SEXP maxOverlap, SEXP maxStretch,
                        SEXP effort);

// A path iterator over the paths from start to target (1-based node
// positions) of a graph object: mode 0 walks, 1 simple paths; paths
// costlier than maxCost are never given. Returns an external pointer whose
// finalizer frees the search; it keeps the graph's pointer alive.
SEXP kpaths_iterator_new(SEXP graph, SEXP nodeNames, SEXP start, SEXP target, SEXP mode,
                         SEXP maxCost, SEXP maxOverlap, SEXP maxStretch, SEXP effort,
                         SEXP threads);

// The next n paths of an iterator, as kpaths_graph_query returns them,
// ranks going on from the paths given before; fewer at the end, then none.
// At most maxArcs arcs in all.
SEXP kpaths_iterator_next(SEXP it, SEXP nodeNames, SEXP n, SEXP maxArcs);

// c(state, given, exhausted): state 0 usable, 1 the search is gone (saved
// and read back), 2 its graph is gone; the paths given so far; whether no
// path is left (NA unless usable).
SEXP kpaths_iterator_state(SEXP it);
SEXP kpaths_iterator_drop(SEXP it, SEXP given, SEXP n, SEXP result);

// The ends of arcs given as whole numbers (integer or double vectors, and
// optional further node ids) numbered by first appearance over nodes, then
// ends1, then ends2: list(distinct ids, from, to) with 1-based numbers, or
// NULL when the ids are not all whole numbers of int range.
SEXP kpaths_number_ids(SEXP nodes, SEXP ends1, SEXP ends2);

// A hash index of node names for graph objects, and the positions of names
// found by it (NA for none); either is NULL where names must be compared by
// R (names of encoding "bytes", or an index of other names).
SEXP kpaths_name_index(SEXP nodeNames);
SEXP kpaths_name_find(SEXP nodeNames, SEXP index, SEXP x);

// The arcs of the state graph grown from the digit string state:
// list(from, to, weight) with states as texts.
SEXP kpaths_state_graph(SEXP state, SEXP base, SEXP sizeNames, SEXP sizeValues);

// The texts of all digit strings of a length and base with a number of
// non-zero digits, in enumeration order.
SEXP kpaths_digit_strings(SEXP length, SEXP base, SEXP nonZeros);
}

#endif
