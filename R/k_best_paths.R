#' The k cheapest paths between two nodes
#'
#' Finds the `k` cheapest paths from `from` to `to`, cheapest first. Paths are
#' walks: they may pass a node, an arc or a cycle more than once, so a graph
#' with a cycle on the way has infinitely many paths and `k` (or `max_cost`)
#' decides how many come back. Among paths of equal cost the order is fixed:
#' the same graph always gives the same order.
#'
#' @param graph The graph, in one of three forms:
#'   * a data frame of arcs: the first two columns are the ends of each arc
#'     (of any type, used as names through `as.character()`), and the weights
#'     come from the column named by `weight`. **Without such a column every
#'     arc weighs 1.**
#'   * a character vector of `"a~b"` labels, one per arc, with the numeric
#'     `weights` of the same length;
#'   * an igraph graph (when the igraph package is installed): its vertex names
#'     (or `1..n` when it has none), its `weight` edge attribute (or 1 for
#'     every edge) and its own directedness.
#' @param from,to The names of the start and the end node.
#' @param k The number of paths wanted: a positive whole number, or `Inf` for
#'   all paths within `max_cost`.
#' @param ... Not used; an error names any argument given here.
#' @param weight For a data frame, the name of its weight column.
#' @param weights For a vector of labels, the weight of each label.
#' @param directed Whether arcs go only from their first node to their second.
#'   With `FALSE`, every arc can also be used the other way. Taken from the
#'   graph itself for igraph graphs.
#' @param nodes Optional further node names, for nodes without arcs (not for
#'   igraph graphs).
#' @param max_cost Only paths whose cost is at most `max_cost` are returned;
#'   the search stops at the first path beyond it. `k = Inf, max_cost = x`
#'   lists every path up to cost `x`; when a cycle of total weight 0 could be
#'   walked on such a path, there are infinitely many and an error says so.
#'
#' @param simple With `TRUE`, only simple paths: paths that pass no node
#'   twice (so no arc, edge or cycle either). They are finitely many, so
#'   `k = Inf` needs no `max_cost` and lists every simple path (interruptibly).
#'   A self-loop is never on a simple path, and `from == to` gives only the
#'   path without arcs.
#'
#' @details Weights may be negative. The distances are then found by a
#'   label-correcting method, and a cycle of negative total weight on the way
#'   from `from` to `to` is an error that names one of its arcs, since no
#'   cheapest path exists. NA and NaN weights are errors.
#'
#'   With `simple = TRUE`, paths of equal cost come in an order fixed by the
#'   graph and its arc order alone. Where the nodes between `from` and `to`
#'   hold no cycle, the simple paths are the walks, and both modes give the
#'   same paths in the same order. Otherwise the paths come from spur searches
#'   guided by the distances to `to`, many times faster than Yen's method;
#'   arcs of infinite weight are then left out.
#'
#' @return An object of class `"kpaths"`: a list of
#'   \describe{
#'     \item{`best.paths`}{for each path, the labels `"a~b"` of its arcs in
#'       the order they are travelled;}
#'     \item{`path.weights`}{for each path, the weights of its arcs;}
#'     \item{`cost`}{the total weight of each path, nondecreasing;}
#'     \item{`nodes`}{for each path, its node names from `from` to `to`;}
#'     \item{`edges`}{for each path, the 1-based positions of its arcs in the
#'       input: rows of the data frame, positions of the labels, or igraph
#'       edge ids. An arc used against its direction in an undirected graph
#'       has the position of its edge. Parallel arcs and repeated labels are
#'       told apart here.}
#'   }
#'   It has [print()][print.kpaths], [plot()][plot.kpaths],
#'   [as.data.frame()][as.data.frame.kpaths] and `length()` (the number of
#'   paths) methods.
#'
#' @seealso [state_graph()] for graphs of digit-string states.
#' @export
#' @examples
#' roads <- data.frame(
#'   from = c("home", "home", "mill", "bridge", "mill", "school"),
#'   to = c("mill", "bridge", "school", "school", "bridge", "home"),
#'   minutes = c(4, 7, 6, 2, 2, 9))
#' routes <- k_best_paths(roads, "home", "school", k = 3, weight = "minutes")
#' routes
#' routes$cost
#' as.data.frame(routes)
#'
#' # Only the routes that pass no junction twice: all of them
#' k_best_paths(roads, "home", "school", k = Inf, weight = "minutes", directed = FALSE,
#'              simple = TRUE)
#'
#' # Labels with weights, undirected, every path up to a cost bound
#' k_best_paths(c("a~b", "b~c", "a~c"), "a", "c", k = Inf, weights = c(1, 1, 3),
#'              directed = FALSE, max_cost = 5)
#'
#' # Negative weights on an acyclic graph
#' k_best_paths(c("s~a", "a~t", "s~t"), "s", "t", k = 2, weights = c(2, -3, 0))
#'
#' if (requireNamespace("igraph", quietly = TRUE)) {
#'   g <- igraph::make_ring(6)
#'   igraph::E(g)$weight <- c(1, 2, 1, 2, 1, 2)
#'   k_best_paths(g, 1, 4, k = 2)
#' }
k_best_paths <- function(graph, from, to, k = 1, ..., weight = "weight", weights = NULL,
                         directed = TRUE, nodes = NULL, max_cost = Inf, simple = FALSE) {
  call <- sys.call()
  fail <- failing_in(call)
  if (...length() > 0) {
    given <- names(list(...))
    given <- if (is.null(given)) rep("", ...length()) else given
    given[given == ""] <- "(unnamed)"
    fail("unknown arguments: ", paste(given, collapse = ", "))
  }
  if (!is.numeric(k) || length(k) != 1 || is.na(k) || k < 1 ||
      (is.finite(k) && k != round(k)))
    fail("'k' must be a positive whole number or Inf")
  if (!is.numeric(max_cost) || length(max_cost) != 1 || is.na(max_cost))
    fail("'max_cost' must be a single number")
  if (!is.logical(simple) || length(simple) != 1 || is.na(simple))
    fail("'simple' must be TRUE or FALSE")
  if (is.infinite(k) && !is.finite(max_cost) && !simple)
    fail("'k = Inf' needs a finite 'max_cost': a graph with a cycle has infinitely many paths")
  if (!is.logical(directed) || length(directed) != 1 || is.na(directed))
    fail("'directed' must be TRUE or FALSE")

  arcs <- arc_table(graph, weight, weights, directed, missing(directed), nodes, fail)
  start <- node_position(from, "from", arcs$nodes, fail)
  target <- node_position(to, "to", arcs$nodes, fail)

  entry <- if (simple) "kpaths_simple_query" else "kpaths_arc_query"
  found <- call_native(call, entry, arcs$nodes, arcs$from, arcs$to, arcs$weight,
                       as.integer(arcs$directed), start, target,
                       if (is.finite(k)) min(k, .Machine$integer.max) else .Machine$integer.max,
                       as.double(max_cost), is.infinite(k))
  paths_result(found, arcs, start, target)
}

# The graph as node names, 1-based arc ends and weights, with the names of
# the ends of every input arc for the labels of the result.
arc_table <- function(graph, weight, weights, directed, directed_missing, nodes, fail) {
  if (inherits(graph, "igraph")) {
    if (!requireNamespace("igraph", quietly = TRUE))
      fail("'graph' is an igraph graph, but the igraph package is not installed")
    if (!is.null(weights)) fail("'weights' is not used with an igraph graph: set E(graph)$weight")
    if (!is.null(nodes)) fail("'nodes' is not used with an igraph graph: its vertices are the nodes")
    own <- igraph::is_directed(graph)
    if (!directed_missing && directed != own)
      fail("'directed' is taken from the igraph graph, which is ",
           if (own) "directed" else "undirected")
    names <- igraph::V(graph)$name
    names <- if (is.null(names)) as.character(seq_len(igraph::vcount(graph))) else as.character(names)
    if (anyNA(names)) fail("the igraph graph has vertices whose name is NA")
    if (anyDuplicated(names))
      fail("the igraph graph has repeated vertex names, such as \"",
           names[anyDuplicated(names)], "\"")
    ends <- igraph::ends(graph, igraph::E(graph), names = FALSE)
    w <- igraph::edge_attr(graph, "weight")
    w <- if (is.null(w)) rep(1, nrow(ends)) else w
    w <- check_weights(w, "E(graph)$weight", nrow(ends), fail)
    return(list(nodes = names, from = as.integer(ends[, 1]), to = as.integer(ends[, 2]),
                weight = w, directed = own, ends1 = names[ends[, 1]], ends2 = names[ends[, 2]]))
  }

  if (is.data.frame(graph)) {
    if (ncol(graph) < 2)
      fail("'graph' must have at least two columns, the ends of each arc; it has ", ncol(graph))
    if (!is.null(weights))
      fail("'weights' is for a vector of labels; a data frame names its weight column with 'weight'")
    if (!is.character(weight) || length(weight) != 1 || is.na(weight))
      fail("'weight' must be the name of a column of 'graph'")
    ends1 <- as.character(graph[[1]])
    ends2 <- as.character(graph[[2]])
    bad <- which(is.na(ends1) | is.na(ends2))
    if (length(bad)) fail("'graph' has an arc without an end (NA) in row ", bad[1])
    w <- if (weight %in% names(graph)) graph[[weight]] else rep(1, nrow(graph))
    w <- check_weights(w, paste0("column '", weight, "'"), nrow(graph), fail)
  } else if (is.character(graph)) {
    parts <- regmatches(graph, regexec("^~*([^~]+)~+([^~]+)", graph))
    bad <- which(lengths(parts) != 3)
    if (length(bad))
      fail("label ", bad[1], " (\"", graph[bad[1]], "\") of 'graph' does not hold two node ",
           "names joined by \"~\"")
    if (is.null(weights)) fail("'weights' must be given with a vector of labels")
    w <- check_weights(weights, "'weights'", length(graph), fail)
    ends1 <- vapply(parts, `[`, "", 2)
    ends2 <- vapply(parts, `[`, "", 3)
  } else {
    fail("'graph' must be a data frame of arcs, a character vector of \"a~b\" labels ",
         "or an igraph graph, not ", class(graph)[1])
  }

  if (!is.null(nodes)) {
    if (!is.atomic(nodes) || anyNA(nodes)) fail("'nodes' must be a vector of node names without NA")
    nodes <- as.character(nodes)
  }
  names <- unique(c(nodes, ends1, ends2))
  if (length(names) == 0) fail("'graph' has no nodes")
  list(nodes = names, from = match(ends1, names), to = match(ends2, names), weight = w,
       directed = directed, ends1 = ends1, ends2 = ends2)
}

check_weights <- function(w, what, n, fail) {
  if (!is.numeric(w)) fail(what, " must be numeric")
  if (length(w) != n) fail(what, " must have one weight per arc: ", n, ", not ", length(w))
  bad <- which(is.na(w) | w == -Inf)
  if (length(bad)) fail(what, " holds ", w[bad[1]], " at position ", bad[1])
  as.double(w)
}

node_position <- function(x, what, names, fail) {
  if (!is.atomic(x) || length(x) != 1 || is.na(x)) fail("'", what, "' must be a single node name")
  x <- as.character(x)
  pos <- match(x, names)
  if (is.na(pos)) {
    close <- close_names(x, names)
    fail("'", what, "' (\"", x, "\") is not a node of the graph",
         if (length(close)) paste0("; did you mean ", paste0("\"", close, "\"", collapse = ", "), "?"))
  }
  pos
}

# Up to three names within a few edits of x, nearest first.
close_names <- function(x, names) {
  if (length(names) > 50000) names <- names[tolower(substr(names, 1, 1)) == tolower(substr(x, 1, 1))]
  if (length(names) == 0) return(character(0))
  d <- drop(utils::adist(x, names, ignore.case = TRUE))
  keep <- which(d <= max(2, nchar(x) %/% 3))
  names[keep[order(d[keep])]][seq_len(min(3, length(keep)))]
}

# Labels, weights, node sequences and input positions of every path, from
# the signed arc positions the native query returns (negative: an undirected
# edge used from its second end to its first).
paths_result <- function(found, arcs, start, target) {
  signed <- as.integer(unlist(found$arcs, use.names = FALSE))
  lens <- lengths(found$arcs)
  count <- length(lens)
  pos <- abs(signed)
  back <- signed < 0
  tails <- arcs$ends1[pos]
  heads <- arcs$ends2[pos]
  tails[back] <- arcs$ends2[pos[back]]
  heads[back] <- arcs$ends1[pos[back]]
  group <- factor(rep.int(seq_len(count), lens), levels = seq_len(count))
  by_path <- function(v) unname(split(v, group))

  # Each path's nodes: the start, then the head of every arc.
  node_seq <- character(length(signed) + count)
  first <- cumsum(lens + 1) - lens
  node_seq[first] <- arcs$nodes[start]
  node_seq[-first] <- heads
  node_group <- factor(rep.int(seq_len(count), lens + 1), levels = seq_len(count))

  structure(
    list(best.paths = by_path(paste(tails, heads, sep = "~")),
         path.weights = by_path(arcs$weight[pos]),
         cost = found$cost,
         nodes = unname(split(node_seq, node_group)),
         edges = by_path(pos)),
    class = "kpaths",
    from = arcs$nodes[start], to = arcs$nodes[target], directed = arcs$directed,
    network = list(nodes = arcs$nodes, from = arcs$ends1, to = arcs$ends2,
                   weight = arcs$weight))
}
