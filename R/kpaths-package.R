#' kpaths: the k cheapest paths in weighted graphs
#'
#' kpaths finds the k cheapest paths from a start node to an end node of a
#' weighted graph, cheapest first, with Eppstein's method. Paths are walks:
#' they may pass a node, an arc or a whole cycle more than once. The graph can
#' be a data frame of arcs, a vector of `"a~b"` labels with weights, or an
#' igraph graph; weights may be negative as long as no cycle of negative total
#' weight lies on the way.
#'
#' The main function is [k_best_paths()], whose result has [print()][print.kpaths],
#' [plot()][plot.kpaths] and [as.data.frame()][as.data.frame.kpaths] methods.
#' [state_graph()] and [digit_strings()] build state graphs over digit strings,
#' such as the orders in which a set of events can happen.
#'
#' The low-level entry point is also available as
#' `.Call("bozghale", nodeNames, nodeCount, edgeLabels, edgeWeights, edgeCount,
#' directed, fromNode, toNode, k, PACKAGE = "kpaths")`: it returns the list
#' `"best.paths"` (the labels of each path) and `"path.weights"` (the weights
#' of each path's arcs).
#'
#' @keywords internal
#' @useDynLib kpaths
"_PACKAGE"
