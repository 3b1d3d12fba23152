#' The k cheapest paths between two nodes
#'
#' Finds the `k` cheapest paths from `from` to `to`, cheapest first. Paths are
#' walks: they may pass a node, an arc or a cycle more than once, so a graph
#' with a cycle on the way has infinitely many paths and `k` (or `max_cost`)
#' decides how many come back. Among paths of equal cost the order is fixed:
#' the same graph always gives the same order.
#'
#' @param graph The graph, in one of three forms:
#'   * a data frame of arcs. The ends of each arc are its columns `from` and
#'     `to` when it has both, else its columns `from_id` and `to_id`, else its
#'     first two columns; they may be of any type and are used as names
#'     through `as.character()`. The weights come from the column named by
#'     `weight` (or from `weights`).
#'   * a character vector of `"a~b"` labels, one per arc, with the numeric
#'     `weights` of the same length;
#'   * an igraph graph (when the igraph package is installed; tidygraph and
#'     sfnetworks graphs are igraph graphs too): its vertex names (or `1..n`
#'     when it has none), its edge attribute named by `weight` (every edge
#'     weighs 1 when it has no `weight` attribute and `weight` was not given)
#'     and its own directedness.
#' @param from,to The start and the end node: a node name; for an igraph
#'   graph also a vertex id or a one-vertex `V(graph)` selection.
#' @param k The number of paths wanted: a positive whole number, or `Inf` for
#'   all paths within `max_cost`.
#' @param ... Not used; an error names any argument given here.
#' @param weight The name of the weight column of a data frame, or of the
#'   weight edge attribute of an igraph graph. A data frame without that
#'   column is an error; `weight = NULL` gives every arc the weight 1.
#' @param weights The weights themselves, one per arc (per row of a data
#'   frame, per label, per igraph edge, in their order). They win over any
#'   column or attribute. `weights = NA` gives every arc the weight 1, as in
#'   igraph.
#' @param directed Whether arcs go only from their first node to their second.
#'   With `FALSE`, every arc can also be used the other way. Taken from the
#'   graph itself for igraph graphs.
#' @param nodes Optional further node names, for nodes without arcs (not for
#'   igraph graphs).
#' @param max_cost Only paths whose cost is at most `max_cost` are returned;
#'   the search stops at the first path beyond it. `k = Inf, max_cost = x`
#'   lists every path up to cost `x`; when a cycle of total weight 0 could be
#'   walked on such a path, there are infinitely many and an error says so.
#' @param mode As in igraph, for a directed graph: `"out"` follows arcs in
#'   their direction, `"in"` against it (the paths still lead from `from` to
#'   `to`), `"all"` both ways, as `directed = FALSE` does.
#'
#' @details Weights may be negative. The distances are then found by a
#'   label-correcting method, and a cycle of negative total weight on the way
#'   from `from` to `to` is an error that names one of its arcs, since no
#'   cheapest path exists. NA and NaN weights are errors.
#'
#'   Errors are conditions of class `"kpaths_error"` and of one class that
#'   names the kind of error, so that they can be caught by kind with
#'   [tryCatch()]: `kpaths_bad_argument`, `kpaths_bad_graph`,
#'   `kpaths_bad_weight`, `kpaths_unknown_node`, `kpaths_negative_cycle`,
#'   `kpaths_infinite_paths`, `kpaths_too_large`, `kpaths_missing_package`.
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
#'       told apart here;}
#'     \item{`vpaths`, `epaths`}{for an igraph graph only: for each path its
#'       vertices and its edges as igraph vertex and edge sequences of the
#'       graph, as igraph's `k_shortest_paths()` returns them.}
#'   }
#'   It has [print()][print.kpaths], [summary()][summary.kpaths],
#'   [format()][format.kpaths], [plot()][plot.kpaths],
#'   [as.data.frame()][as.data.frame.kpaths], `length()` (the number of
#'   paths) and `[` (a result of the chosen paths) methods.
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
#' summary(routes)
#' as.data.frame(routes)
#'
#' # Every arc weighs 1
#' k_best_paths(roads, "home", "school", k = 2, weight = NULL)
#'
#' # Labels with weights, undirected, every path up to a cost bound
#' k_best_paths(c("a~b", "b~c", "a~c"), "a", "c", k = Inf, weights = c(1, 1, 3),
#'              directed = FALSE, max_cost = 5)
#'
#' # Negative weights on an acyclic graph
#' k_best_paths(c("s~a", "a~t", "s~t"), "s", "t", k = 2, weights = c(2, -3, 0))
#'
#' # Errors can be caught by their class
#' tryCatch(k_best_paths(roads, "home", "shool", weight = "minutes"),
#'          kpaths_unknown_node = function(e) conditionMessage(e))
#'
#' if (requireNamespace("igraph", quietly = TRUE)) {
#'   g <- igraph::make_ring(6)
#'   igraph::E(g)$weight <- c(1, 2, 1, 2, 1, 2)
#'   res <- k_best_paths(g, 1, 4, k = 2)
#'   res
#'   res$epaths
#' }
k_best_paths <- function(graph, from, to, k = 1, ..., weight = "weight", weights = NULL,
                         directed = TRUE, nodes = NULL, max_cost = Inf,
                         mode = c("out", "in", "all")) {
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
  if (is.infinite(k) && !is.finite(max_cost))
    fail("'k = Inf' needs a finite 'max_cost': a graph with a cycle has infinitely many paths")
  if (!is.logical(directed) || length(directed) != 1 || is.na(directed))
    fail("'directed' must be TRUE or FALSE")
  mode <- check_mode(mode, missing(mode), fail)

  arcs <- arc_table(graph, weight, missing(weight), weights, directed, missing(directed), nodes,
                    fail)
  arcs <- follow_mode(arcs, mode, !missing(directed) && directed, fail)
  start <- node_position(from, "from", arcs, fail)
  target <- node_position(to, "to", arcs, fail)

  found <- call_native(call, "kpaths_arc_query", arcs$nodes, arcs$from, arcs$to, arcs$weight,
                       as.integer(arcs$directed), start, target,
                       if (is.finite(k)) min(k, .Machine$integer.max) else .Machine$integer.max,
                       as.double(max_cost), is.infinite(k))
  add_graph_views(paths_result(found, arcs, start, target), arcs)
}

check_mode <- function(mode, mode_missing, fail) {
  if (mode_missing) return("out")
  if (!is.character(mode) || length(mode) != 1 || !(mode %in% c("out", "in", "all")))
    fail("'mode' must be one of \"out\", \"in\" or \"all\"")
  mode
}

# mode = "in" walks every arc against its direction, which is the same as
# walking the arcs turned round; "all" walks them both ways.
follow_mode <- function(arcs, mode, directed_given, fail) {
  if (mode == "all") {
    if (directed_given) fail("'mode = \"all\"' uses every arc both ways, against 'directed = TRUE'")
    arcs$directed <- FALSE
  } else if (mode == "in" && arcs$directed) {
    arcs[c("from", "to", "ends1", "ends2")] <- arcs[c("to", "from", "ends2", "ends1")]
    arcs$turned <- TRUE
  }
  arcs
}

# What the result shows of its input beyond the paths: the row names of a
# data frame; for an igraph graph its vertex coordinates (the x and y vertex
# attributes, which igraph's own plot takes as the layout), and the paths as
# vertex and edge sequences of the graph, shaped as igraph's own
# k_shortest_paths() returns them.
add_graph_views <- function(res, arcs) {
  network <- attr(res, "network")
  # The network as it was given, also when the paths walked it backwards.
  if (isTRUE(arcs$turned)) network[c("from", "to")] <- network[c("to", "from")]
  if (!is.null(arcs$edge_names)) network$edge_names <- arcs$edge_names
  if (!is.null(arcs$igraph)) {
    x <- igraph::vertex_attr(arcs$igraph, "x")
    y <- igraph::vertex_attr(arcs$igraph, "y")
    if (is.numeric(x) && is.numeric(y) && !anyNA(x) && !anyNA(y)) network$layout <- cbind(x, y)
  }
  attr(res, "network") <- network
  if (!is.null(arcs$igraph)) {
    g <- arcs$igraph
    vs <- igraph::V(g)
    es <- igraph::E(g)
    # igraph's indexing evaluates its index lazily, which lapply() defeats.
    vpaths <- epaths <- vector("list", length(res$nodes))
    for (i in seq_along(vpaths)) {
      ids <- match(res$nodes[[i]], arcs$nodes)
      vpaths[[i]] <- vs[ids]
      ids <- res$edges[[i]]
      epaths[[i]] <- es[ids]
    }
    res$vpaths <- vpaths
    res$epaths <- epaths
  }
  res
}

# The graph as node names, 1-based arc ends and weights, with the names of
# the ends of every input arc for the labels of the result, and the row names
# of a data frame (NULL when they are 1..n).
arc_table <- function(graph, weight, weight_missing, weights, directed, directed_missing, nodes,
                      fail) {
  if (inherits(graph, "igraph"))
    return(igraph_arcs(graph, weight, weight_missing, weights, directed, directed_missing, nodes,
                       fail))

  edge_names <- NULL
  if (is.data.frame(graph)) {
    if (ncol(graph) < 2)
      fail("'graph' must have at least two columns, the ends of each arc; it has ", ncol(graph),
           .class = "kpaths_bad_graph")
    ends <- end_columns(names(graph))
    ends1 <- as.character(graph[[ends[1]]])
    ends2 <- as.character(graph[[ends[2]]])
    bad <- which(is.na(ends1) | is.na(ends2))
    if (length(bad))
      fail("'graph' has an arc without an end (NA) in row ", bad[1], .class = "kpaths_bad_graph")
    w <- frame_weights(graph, weight, weight_missing, weights, fail)
    rows <- attr(graph, "row.names")
    if (.row_names_info(graph) > 0 && !identical(as.character(rows), as.character(seq_along(rows))))
      edge_names <- as.character(rows)
  } else if (is.character(graph)) {
    parts <- regmatches(graph, regexec("^~*([^~]+)~+([^~]+)", graph))
    bad <- which(lengths(parts) != 3)
    if (length(bad))
      fail("label ", bad[1], " (\"", graph[bad[1]], "\") of 'graph' does not hold two node ",
           "names joined by \"~\"", .class = "kpaths_bad_graph")
    if (is.null(weights))
      fail("'weights' must be given with a vector of labels (weights = NA: every arc weighs 1)",
           .class = "kpaths_bad_weight")
    w <- given_weights(weights, length(graph), fail)
    ends1 <- vapply(parts, `[`, "", 2)
    ends2 <- vapply(parts, `[`, "", 3)
  } else {
    fail("'graph' must be a data frame of arcs, a character vector of \"a~b\" labels ",
         "or an igraph graph, not ", class(graph)[1], .class = "kpaths_bad_graph")
  }

  if (!is.null(nodes)) {
    if (!is.atomic(nodes) || anyNA(nodes)) fail("'nodes' must be a vector of node names without NA")
    nodes <- as.character(nodes)
  }
  names <- unique(c(nodes, ends1, ends2))
  if (length(names) == 0) fail("'graph' has no nodes", .class = "kpaths_bad_graph")
  list(nodes = names, from = match(ends1, names), to = match(ends2, names), weight = w,
       directed = directed, ends1 = ends1, ends2 = ends2, edge_names = edge_names)
}

# The two columns that hold the ends of the arcs, by name where possible.
end_columns <- function(columns) {
  for (pair in list(c("from", "to"), c("from_id", "to_id")))
    if (all(pair %in% columns)) return(match(pair, columns))
  1:2
}

frame_weights <- function(graph, weight, weight_missing, weights, fail) {
  n <- nrow(graph)
  if (!is.null(weights)) return(given_weights(weights, n, fail))
  if (is.null(weight)) return(rep(1, n))
  if (!is.character(weight) || length(weight) != 1 || is.na(weight))
    fail("'weight' must be the name of a column of 'graph', or NULL", .class = "kpaths_bad_weight")
  if (!(weight %in% names(graph))) {
    columns <- paste0("'", names(graph), "'", collapse = ", ")
    if (weight_missing)
      fail("'graph' has no column 'weight' (its columns are ", columns, "): name the weight ",
           "column with 'weight = ', or give 'weight = NULL' for every arc to weigh 1",
           .class = "kpaths_bad_weight")
    fail("'weight' (\"", weight, "\") names no column of 'graph'; its columns are ", columns,
         .class = "kpaths_bad_weight")
  }
  check_weights(graph[[weight]], paste0("column '", weight, "'"), n, fail)
}

# Weights given as a vector; a single NA means every arc weighs 1.
given_weights <- function(weights, n, fail) {
  if (length(weights) == 1 && is.logical(weights) && is.na(weights)) return(rep(1, n))
  check_weights(weights, "'weights'", n, fail)
}

check_weights <- function(w, what, n, fail) {
  if (!is.numeric(w)) fail(what, " must be numeric", .class = "kpaths_bad_weight")
  if (length(w) != n)
    fail(what, " must have one weight per arc: ", n, ", not ", length(w),
         .class = "kpaths_bad_weight")
  bad <- which(is.na(w) | w == -Inf)
  if (length(bad))
    fail(what, " holds ", w[bad[1]], " at position ", bad[1], .class = "kpaths_bad_weight")
  as.double(w)
}

igraph_arcs <- function(graph, weight, weight_missing, weights, directed, directed_missing, nodes,
                        fail) {
  if (!requireNamespace("igraph", quietly = TRUE))
    fail("'graph' is an igraph graph, but the igraph package is not installed",
         .class = "kpaths_missing_package")
  if (!is.null(nodes)) fail("'nodes' is not used with an igraph graph: its vertices are the nodes")
  own <- igraph::is_directed(graph)
  if (!directed_missing && directed != own)
    fail("'directed' is taken from the igraph graph, which is ",
         if (own) "directed" else "undirected")
  count <- igraph::vcount(graph)
  if (count == 0) fail("'graph' has no nodes", .class = "kpaths_bad_graph")
  names <- igraph::vertex_attr(graph, "name")
  names <- if (is.null(names)) as.character(seq_len(count)) else as.character(names)
  if (anyNA(names))
    fail("the igraph graph has vertices whose name is NA", .class = "kpaths_bad_graph")
  if (anyDuplicated(names))
    fail("the igraph graph has repeated vertex names, such as \"",
         names[anyDuplicated(names)], "\"", .class = "kpaths_bad_graph")
  ends <- igraph::ends(graph, igraph::E(graph), names = FALSE)
  m <- nrow(ends)
  if (!is.null(weights)) {
    w <- given_weights(weights, m, fail)
  } else if (is.null(weight)) {
    w <- rep(1, m)
  } else {
    if (!is.character(weight) || length(weight) != 1 || is.na(weight))
      fail("'weight' must be the name of an edge attribute of 'graph', or NULL",
           .class = "kpaths_bad_weight")
    attrs <- igraph::edge_attr_names(graph)
    if (weight %in% attrs) {
      w <- check_weights(igraph::edge_attr(graph, weight), paste0("E(graph)$", weight), m, fail)
    } else if (weight_missing) {
      w <- rep(1, m)  # as in igraph: a graph without weights is unweighted
    } else {
      fail("'weight' (\"", weight, "\") names no edge attribute of the igraph graph; ",
           if (length(attrs))
             paste0("its edge attributes are ", paste0("'", attrs, "'", collapse = ", "))
           else "it has none", .class = "kpaths_bad_weight")
    }
  }
  list(nodes = names, from = as.integer(ends[, 1]), to = as.integer(ends[, 2]), weight = w,
       directed = own, ends1 = names[ends[, 1]], ends2 = names[ends[, 2]], igraph = graph)
}

# The 1-based position of a start or end node. An igraph graph also takes
# vertex ids and one-vertex selections, as igraph does.
node_position <- function(x, what, arcs, fail) {
  names <- arcs$nodes
  if (!is.null(arcs$igraph) && (inherits(x, "igraph.vs") || is.numeric(x))) {
    if (length(x) != 1) fail("'", what, "' must be a single vertex")
    id <- as.numeric(x)
    if (is.na(id) || id != round(id) || id < 1 || id > length(names))
      fail("'", what, "' (", format(id), ") is not a vertex id of the graph: its ids run ",
           "from 1 to ", length(names), .class = "kpaths_unknown_node")
    return(as.integer(id))
  }
  if (!is.atomic(x) || length(x) != 1 || is.na(x)) fail("'", what, "' must be a single node name")
  x <- as.character(x)
  pos <- match(x, names)
  if (is.na(pos))
    fail("'", what, "' (\"", x, "\") is not a node of the graph", unknown_node_hint(x, names),
         .class = "kpaths_unknown_node")
  pos
}

number_pattern <- "^[-+]?[0-9]+(\\.[0-9]*)?([eE][-+]?[0-9]+)?$"

# For a name: up to three close names. For a number: the range of the
# numeric node names, since numbers a few edits apart are not near misses.
unknown_node_hint <- function(x, names) {
  if (grepl(number_pattern, x)) {
    numbers <- suppressWarnings(as.numeric(names[grepl(number_pattern, names)]))
    if (length(numbers) == 0) return("")
    return(paste0("; its numeric node names run from ", format(min(numbers)), " to ",
                  format(max(numbers))))
  }
  close <- close_names(x, names)
  if (length(close)) paste0("; did you mean ", paste0("\"", close, "\"", collapse = ", "), "?")
  else ""
}

# Up to three names within a few edits of x, nearest first.
close_names <- function(x, names) {
  if (length(names) > 50000)
    names <- names[tolower(substr(names, 1, 1)) == tolower(substr(x, 1, 1))]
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
