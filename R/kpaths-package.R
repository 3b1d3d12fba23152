#' kpaths: the k cheapest paths in weighted graphs
#'
#' kpaths finds the k cheapest paths from a start node to an end node of a
#' weighted graph, cheapest first, with Eppstein's method. Paths are walks:
#' they may pass a node, an arc or a whole cycle more than once. With
#' `simple = TRUE` they are simple paths, which pass no node twice. With
#' `max_overlap` they are alternatives with limited overlap: each is the
#' cheapest simple path that shares at most a given part of every path
#' before it, as route planners and route choice models need. The graph can
#' be a data frame of arcs (also an sf data frame), a vector of `"a~b"`
#' labels with weights, or an igraph graph (tidygraph and sfnetworks graphs
#' too); weights may be negative as long as no cycle of negative total weight
#' lies on the way.
#'
#' The main function is [k_best_paths()], whose result has [print()][print.kpaths],
#' [summary()][summary.kpaths], [plot()][plot.kpaths] and
#' [as.data.frame()][as.data.frame.kpaths] methods. [path_size()] gives the
#' path sizes of a choice set of alternatives. [kpaths_graph()] builds a
#' graph once for many queries, and [path_iterator()] with [next_paths()]
#' gives the paths of a pair a chunk at a time, without choosing `k`.
#' [state_graph()] and [digit_strings()] build state graphs over digit
#' strings, such as the orders in which a set of events can happen.
#'
#' The low-level entry point is also available as
#' `.Call("bozghale", nodeNames, nodeCount, edgeLabels, edgeWeights, edgeCount,
#' directed, fromNode, toNode, k, PACKAGE = "kpaths")`: it returns the list
#' `"best.paths"` (the labels of each path) and `"path.weights"` (the weights
#' of each path's arcs). It keeps its own rules where [k_best_paths()] has
#' others: in an undirected graph (`directed = 0`) a label from a node to
#' itself is two arcs, one each way, so every walk over it comes back twice;
#' an arc of weight `Inf` can be on a returned path, whose cost is then
#' infinite; a name that is not among the node names stands for the first
#' node, with a warning. The size of its result is bounded by the option
#' `kpaths.max_result_arcs` like that of [k_best_paths()]. Its arguments are
#' checked: a count larger than its vector, a vector of the wrong type, NA
#' (or NaN, or `-Inf` among the weights), a `nodeCount` below 1, a repeated
#' node name and a label that does not hold two names are errors of class
#' `kpaths_bad_argument` (`kpaths_bad_weight` for the weights) that name
#' the argument; labels and names of any length are taken.
#'
#' @keywords internal
#' @useDynLib kpaths
"_PACKAGE"
