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
#'     first two columns (with a message that names them). They may be of any
#'     type and are used as names: numbers as they are written, `100000` and
#'     not `"1e+05"`, so that `100000`, `1e5` and `"100000"` name one node.
#'     The weights come from the column named by `weight` (or from
#'     `weights`).
#'   * an sf data frame of arcs, read as a data frame; its LINESTRINGs give
#'     the lines of `sf::st_as_sf()` of the result ([st_as_sf.kpaths]);
#'   * a character vector of `"a~b"` labels, one per arc, with the numeric
#'     `weights` of the same length;
#'   * an igraph graph (when the igraph package is installed; tidygraph and
#'     sfnetworks graphs are igraph graphs too): its vertex names (or `1..n`
#'     when it has none), its edge attribute named by `weight` (every edge
#'     weighs 1 when it has no `weight` attribute and `weight` was not given,
#'     as in igraph, with a message that names the attributes it has) and its
#'     own directedness;
#'   * a graph made once by [kpaths_graph()], for many queries.
#' @param from,to The start and the end node: a node name; for an igraph
#'   graph also a vertex id or a `V(graph)` selection. Either may be a
#'   vector: they are recycled to a common length, as [mapply()] does, and
#'   each pair gets its own `k` paths.
#' @param k The number of paths wanted: a positive whole number, or `Inf` for
#'   all paths within `max_cost`. Without `max_cost`, `k = Inf` lists every
#'   path where no cycle lies between the ends (a state graph, say), and is
#'   an error where one does: there the paths are infinitely many.
#' @param ... Not used; an error names any argument given here.
#' @param weight The name of the weight column of a data frame, or of the
#'   weight edge attribute of an igraph graph. A data frame without that
#'   column is an error; `weight = NULL` gives every arc the weight 1.
#' @param weights The weights themselves, one per arc (per row of a data
#'   frame, per label, per igraph edge, in their order). They win over any
#'   column or attribute. `weights = NA` gives every arc the weight 1, as in
#'   igraph.
#' @param directed Whether arcs go only from their first node to their second.
#'   With `FALSE`, every arc can also be used the other way: each row is one
#'   two-way edge. A link list that gives each two-way street as two rows,
#'   one per direction (as road data do), is a directed graph: with `FALSE`
#'   each such street would be two parallel edges and most paths would come
#'   twice, once through each copy, and a warning says how many links are
#'   given both ways. Taken from the graph itself for igraph graphs.
#' @param nodes Optional further node names, for nodes without arcs (not for
#'   igraph graphs).
#' @param max_cost Only paths whose cost is at most `max_cost` are returned;
#'   the search stops at the first path beyond it. `k = Inf, max_cost = x`
#'   lists every path up to cost `x`; when a cycle of total weight 0 could be
#'   walked on such a path, there are infinitely many and an error says so.
#' @param mode As in igraph, for a directed graph: `"out"` follows arcs in
#'   their direction, `"in"` against it (the paths still lead from `from` to
#'   `to`), `"all"` both ways, as `directed = FALSE` does.
#' @param simple With `TRUE`, only simple paths: paths that pass no node
#'   twice (so no arc, edge or cycle either). They are finitely many, so
#'   `k = Inf` needs no `max_cost` and lists every simple path (interruptibly).
#'   A self-loop is never on a simple path, and `from == to` gives only the
#'   path without arcs.
#' @param max_overlap `NULL` (the default), or a number `theta` from 0 to 1:
#'   the k cheapest *alternatives* with limited overlap. Path 1 is the
#'   cheapest simple path; path i the cheapest simple path that shares with
#'   every path q before it arcs of total weight at most `theta * cost(q)`.
#'   Arcs are shared when they are the same input row (in an undirected
#'   graph, the same edge either way); parallel arcs are different arcs.
#'   Fewer than k come, without an error, when no simple path qualifies any
#'   more. `max_overlap = 1` gives the paths of `simple = TRUE`; `0` gives
#'   paths that share no arc of positive weight. The paths are simple
#'   (`simple = FALSE` beside it is an error) and weights must not be
#'   negative. Each path's largest overlap ratio with the paths before it is
#'   in the result's `overlap` field; [path_size()] gives path sizes. See
#'   Details for the order of ties and the effort bound.
#' @param max_stretch Only paths whose cost is at most `max_stretch` times
#'   the cheapest path's cost of their pair (`Inf`, the default, for no such
#'   bound; route planners use 1.25 to 1.5). Works in every mode.
#' @param threads The number of threads on which pairs of different end
#'   nodes are answered (option `kpaths.threads`, 1 by default; at most
#'   1,024). The result is the same with any number, and so is the error when
#'   pairs fail: that of the first failing pair in the order of the pairs.
#'   When the system cannot start all the threads, the pairs are answered on
#'   those that did start.
#' @param progress Whether a long query in an interactive session shows a
#'   progress bar (base R's [utils::txtProgressBar()], shown after a second).
#'   Never shown in non-interactive runs.

#' @details Weights may be negative. The distances are then found by a
#'   label-correcting method, and a cycle of negative total weight on the way
#'   from `from` to `to` is an error that names one of its arcs, since no
#'   cheapest path exists. NA and NaN weights are errors.
#'
#'   Doubles at the ends of their range: an arc of weight `Inf` is on no path
#'   (it cannot be travelled), and a path whose cost would exceed the largest
#'   double (about 1.8e308) is not returned. A path is returned when the sum
#'   of its weights, in travel order, is at most `max_cost`. Costs that fall
#'   below the range of doubles are an error, like a negative cycle. A cycle
#'   of negative weight is always found when it has one or two arcs or when
#'   its arcs weigh at most 1e6 in magnitude; beside weights of a magnitude
#'   some 1e16 times larger than its total, rounding could hide a longer one.
#'   Paths whose costs the engine's sums find equal come in the order of the
#'   sums of their weights; costs are added with compensation for rounding.
#'   The order is exact up to rounding at the scale of the largest weight:
#'   beside weights of 1e300, walks that differ by a few units may swap.
#'
#'   With `simple = TRUE`, paths of equal cost come in an order fixed by the
#'   graph and its arc order alone: by cost, then in the order the search
#'   makes them (the deviations of each path found, in travel order). Where
#'   the nodes between `from` and `to` hold no cycle, the simple paths are
#'   the walks, and both modes give the same paths in the same order.
#'   Otherwise the paths come from spur searches guided by the distances to
#'   `to`, many times faster than Yen's method.
#'
#'   With `max_overlap` below 1, every path returned is proven: the cheapest
#'   qualifying path given the paths before it, found by an exact search
#'   whose labels carry the overlaps with the paths chosen so far, pruned by
#'   Lagrangian and per-path bounds. Among qualifying paths of equal cost,
#'   the one with fewer arcs comes first, then, at the first node where two
#'   paths part, the one that leaves by the arc of the earlier input row.
#'   The problem is NP-hard, so each pair's search has an effort bound: the
#'   labels it makes, at most `getOption("kpaths.max_labels", 5e5)` per pair
#'   (a few seconds on a large road network; `Inf` for none, at the price of
#'   memory: a search holds some hundred bytes a label). When it runs
#'   out, the pair's result ends at the last proven path, a warning of class
#'   `kpaths_search_stopped` names the pair and the paths proven, and
#'   [summary()] lists the pairs that stopped early.
#'
#'   In an undirected graph an arc from a node to itself is one arc: its two
#'   directions are the same walk.
#'
#'   The size of a result is bounded: when the paths found would hold more
#'   than `getOption("kpaths.max_result_arcs", 1e8)` arcs in all, the query
#'   ends with an error that says so, before memory runs out. Raise the
#'   option for larger results.
#'
#'   Many pairs: pairs with the same end node share its shortest-path tree and
#'   its sidetrack heaps, so many origins to one destination cost about one
#'   query plus one search per origin. An error in one pair ends the call
#'   with that pair's error.
#'
#'   Errors are conditions of class `"kpaths_error"` and of one class that
#'   names the kind of error, so that they can be caught by kind with
#'   [tryCatch()]: `kpaths_bad_argument`, `kpaths_bad_graph`,
#'   `kpaths_bad_weight`, `kpaths_unknown_node`, `kpaths_negative_cycle`,
#'   `kpaths_infinite_paths`, `kpaths_too_large`, `kpaths_missing_package`.
#'   Warnings and messages have classes too: `kpaths_warning` with
#'   `kpaths_no_path` (pairs without a path) or `kpaths_two_way` (an
#'   undirected graph with links given both ways), and `kpaths_message`
#'   with `kpaths_end_columns` (ends taken from the first two columns) or
#'   `kpaths_unweighted` (an igraph graph without the weight attribute), so
#'   that one kind can be muffled.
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
#'     \item{`pair`}{for each path, the position of its pair among the
#'       recycled `from` and `to`: paths are grouped by pair, in the order of
#'       the pairs;}
#'     \item{`rank`}{for each path, its rank within its pair;}
#'     \item{`found`}{for each pair (not each path), the number of paths
#'       found: 0 for a pair without a path. Pairs without a path are also
#'       named by a warning of class `kpaths_no_path`, as igraph warns
#'       "Couldn't reach some vertices";}
#'     \item{`overlap`}{with `max_overlap` only: for each path, its largest
#'       overlap ratio with the paths of its pair before it (shared weight
#'       over the earlier path's cost), 0 for the first.}
#'     \item{`vpaths`, `epaths`}{for an igraph graph only: for each path its
#'       vertices and its edges as igraph vertex and edge sequences of the
#'       graph, as igraph's `k_shortest_paths()` returns them.}
#'   }
#'   The per-path vectors of `best.paths`, `path.weights`, `nodes` and `edges`
#'   are read from the paths as the search left them in native memory, so a
#'   result of many paths is made in a fraction of the time and memory its R
#'   vectors would take. They behave as ordinary vectors in every way; one
#'   becomes an ordinary vector when R needs it whole (when it is changed,
#'   sorted or passed to compiled code, say). The native paths stay until the
#'   last vector that reads them is gone. A result of many more arcs than its
#'   graph holds its paths as arc indices (4 bytes an arc) with a copy of the
#'   graph's arcs, and finds each arc's nodes, weight and position when R reads
#'   it; a smaller one holds them resolved (16 bytes an arc). R's collector
#'   does not count them,
#'   so when the paths of results alive have grown past 256 MB (and then past
#'   twice what was left), a query first collects R's garbage, which frees
#'   the paths of the results no longer held.
#'
#'   It has [print()][print.kpaths], [summary()][summary.kpaths],
#'   [format()][format.kpaths], [plot()][plot.kpaths],
#'   [as.data.frame()][as.data.frame.kpaths], `length()` (the number of
#'   paths) and `[` (a result of the chosen paths) methods.
#'
#' @seealso [path_iterator()] for the paths of a pair a chunk at a time, without choosing
#'   `k`; [state_graph()] for graphs of digit-string states.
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
                         directed = TRUE, nodes = NULL, max_cost = Inf, simple = FALSE,
                         mode = c("out", "in", "all"), threads = getOption("kpaths.threads", 1L),
                         progress = TRUE, max_overlap = NULL, max_stretch = Inf) {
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
  alt <- overlap_options(max_overlap, max_stretch, simple, missing(simple), fail)
  if (!is.null(max_overlap)) simple <- TRUE
  if (!is.logical(directed) || length(directed) != 1 || is.na(directed))
    fail("'directed' must be TRUE or FALSE")
  threads <- check_threads(threads, fail)
  if (!is.logical(progress) || length(progress) != 1 || is.na(progress))
    fail("'progress' must be TRUE or FALSE")

  if (inherits(graph, "kpaths_graph")) {
    given <- c(weight = !missing(weight), weights = !is.null(weights),
               directed = !missing(directed), nodes = !is.null(nodes), mode = !missing(mode))
    if (any(given))
      fail("'", names(given)[given][1], "' is set when the graph is made: give it to kpaths_graph()")
    g <- graph
  } else {
    g <- new_graph(read_graph(graph, weight, missing(weight), weights, directed, missing(directed),
                              nodes, mode, missing(mode), fail), call)
    on.exit(release_graph(g), add = TRUE)
  }
  if (!is.null(max_overlap) && any(g$weight < 0))
    fail("'max_overlap' needs weights that are not negative; weight ", min(g$weight),
         " is", .class = "kpaths_bad_weight")
  native <- native_graph(g, call)
  if (!native$shared)
    on.exit(.Call("kpaths_graph_release", native$ptr, PACKAGE = "kpaths"), add = TRUE)
  # A graph object, queried again and again, keeps an index of its names.
  ends <- pair_ends(from, to, g, fail, indexed = inherits(graph, "kpaths_graph") && native$shared)

  found <- call_native(call, "kpaths_graph_query", native$ptr, g$nodes,
                       ends$from, ends$to,
                       if (is.finite(k)) min(k, .Machine$integer.max) else .Machine$integer.max,
                       as.double(max_cost), is.infinite(k) && !simple, max_result_arcs(fail),
                       simple && is.null(max_overlap), threads,
                       if (progress && interactive()) progress_bar(),
                       alt$overlap, alt$stretch, alt$effort)
  res <- add_graph_views(paths_result(found, g, ends$from, ends$to), g)
  if (!is.null(max_overlap)) res <- overlap_result(res, call)
  warn_unreached(res, max_cost)
  res
}

# Pairs without a path are said, as igraph says "Couldn't reach some
# vertices": the count and the first few.
warn_unreached <- function(res, max_cost) {
  none <- which(res$found == 0)
  if (length(none) == 0) return(invisible())
  from <- attr(res, "from")
  to <- attr(res, "to")
  within <- if (is.finite(max_cost)) " within 'max_cost'" else ""
  if (length(from) == 1)
    return(warn(sprintf("no path%s from \"%s\" to \"%s\"", within, from, to),
                "kpaths_no_path"))
  shown <- utils::head(none, 3)
  warn(sprintf("%d of %d pairs %s no path%s: %s%s; their 'found' is 0", length(none),
               length(from), if (length(none) == 1) "has" else "have", within,
               paste(sprintf("pair %d (\"%s\" to \"%s\")", shown, from[shown], to[shown]),
                     collapse = ", "),
               if (length(none) > 3) sprintf(" and %d more", length(none) - 3) else ""),
       "kpaths_no_path")
}

# The arc table of a graph as given, with mode applied.
read_graph <- function(graph, weight, weight_missing, weights, directed, directed_missing, nodes,
                       mode, mode_missing, fail) {
  mode <- check_mode(mode, mode_missing, fail)
  arcs <- arc_table(graph, weight, weight_missing, weights, directed, directed_missing, nodes,
                    fail)
  arcs <- follow_mode(arcs, mode, !directed_missing && directed, fail)
  if (!arcs$directed) warn_two_way(arcs)
  arcs
}

# Link lists of road networks give each two-way street as two arcs, one per
# direction. Undirected, they are two parallel edges, and most paths come
# twice, once through each copy: say so.
warn_two_way <- function(arcs) {
  n <- length(arcs$nodes)
  if (n > 9e7) return(invisible())  # keys of two nodes stay exact below this
  a <- arcs$from
  b <- arcs$to
  up <- a < b
  down <- a > b
  if (!any(up) || !any(down)) return(invisible())
  both <- sum(unique(a[up] * n + b[up]) %in% (b[down] * n + a[down]))
  if (both > 0)
    warn(sprintf(paste0("the graph is undirected, and %d of its %s also given the other way ",
                        "round: each becomes two parallel edges, and paths through either ",
                        "copy count as two paths; give each two-way link once, or keep the ",
                        "graph directed (a link list with both directions is directed)"),
                 both, if (both == 1) "links is" else "links are"), "kpaths_two_way")
  invisible()
}

check_threads <- function(threads, fail) {
  if (!is.numeric(threads) || length(threads) != 1 || is.na(threads) || threads < 1 ||
      threads != round(threads))
    fail("'threads' must be a whole number of at least 1")
  as.integer(min(threads, 1024))
}

# A progress bar for long queries in interactive sessions: shown once a
# query has run for a second, so that quick ones print nothing.
progress_bar <- function() {
  started <- Sys.time()
  bar <- NULL
  function(done, total) {
    if (is.null(bar)) {
      if (done >= total || difftime(Sys.time(), started, units = "secs") < 1) return(invisible())
      bar <<- utils::txtProgressBar(min = 0, max = total, style = 3)
    }
    utils::setTxtProgressBar(bar, done)
    if (done >= total) close(bar)
    invisible()
  }
}

# The bound on the arcs of one result, from option kpaths.max_result_arcs.
max_result_arcs <- function(fail) {
  limit <- getOption("kpaths.max_result_arcs", 1e8)
  if (!is.numeric(limit) || length(limit) != 1 || is.na(limit) || limit < 0)
    fail("option 'kpaths.max_result_arcs' must be a single number of arcs, not ",
         deparse(limit)[1])
  as.double(limit)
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
    arcs[c("from", "to")] <- arcs[c("to", "from")]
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
  network$edge_geometry <- arcs$edge_geometry
  network$node_geometry <- arcs$node_geometry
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
      ids <- match(res$nodes[[i]], arcs$nodes)  # names are unique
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

  edge_names <- end_names <- edge_geometry <- states <- NULL
  if (is.data.frame(graph)) {
    if (ncol(graph) < 2)
      fail("'graph' must have at least two columns, the ends of each arc; it has ", ncol(graph),
           .class = "kpaths_bad_graph")
    ends <- end_columns(names(graph))
    if (is.null(attr(ends, "named"))) {
      used <- names(graph)[ends]
      inform(sprintf(paste0("'graph' has neither columns 'from' and 'to' nor 'from_id' and ",
                            "'to_id': the ends of its arcs are its first two columns, '%s' ",
                            "and '%s'"), used[1], used[2]), "kpaths_end_columns")
      end_names <- used
    }
    ends1 <- graph[[ends[1]]]
    ends2 <- graph[[ends[2]]]
    # The columns of state_graph() hold no NA, and reading them all would
    # make the text of every state.
    if (is.null(nodes) && is.character(ends1) && is.character(ends2))
      states <- .Call("kpaths_number_ids", NULL, ends1, ends2, PACKAGE = "kpaths")
    if (!is.null(states) && length(states[[1]]) == 0)
      fail("'graph' has no nodes", .class = "kpaths_bad_graph")
    if (is.null(states) && (anyNA(ends1) || anyNA(ends2)))
      fail("'graph' has an arc without an end (NA) in row ", which(is.na(ends1) | is.na(ends2))[1],
           .class = "kpaths_bad_graph")
    w <- frame_weights(graph, weight, weight_missing, weights, fail)
    # The lines of an sf data frame, for sf output of the paths.
    if (inherits(graph, "sf") && !is.null(attr(graph, "sf_column")))
      edge_geometry <- graph[[attr(graph, "sf_column")]]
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

  if (!is.null(nodes) && (!is.atomic(nodes) || anyNA(nodes)))
    fail("'nodes' must be a vector of node names without NA")
  c(if (!is.null(states)) list(nodes = states[[1]], from = states[[2]], to = states[[3]])
    else number_nodes(nodes, ends1, ends2, fail),
    list(weight = w, directed = directed, edge_names = edge_names, end_columns = end_names,
         edge_geometry = edge_geometry))
}

# Node names and the 1-based node of each arc end; names in order of first
# appearance among nodes, then the first ends, then the second. Whole-number
# ids of one type are numbered natively, without a string per arc; names
# are made for the distinct ids only, as node_text() writes them.
number_nodes <- function(nodes, ends1, ends2, fail) {
  same_type <- typeof(ends1) == typeof(ends2) && !is.factor(ends1) && !is.factor(ends2) &&
    (is.null(nodes) || (typeof(nodes) == typeof(ends1) && !is.factor(nodes)))
  numbered <- if (same_type && is.numeric(ends1))
    call_native(sys.call(-1), "kpaths_number_ids", nodes, ends1, ends2)
  if (!is.null(numbered)) {
    # The distinct ids, whole numbers: integers, or doubles where one is
    # beyond the integer range (OpenStreetMap ids, say). Their texts are
    # made when read.
    names <- node_text(numbered[[1]])
    if (length(names) == 0) fail("'graph' has no nodes", .class = "kpaths_bad_graph")
    return(list(nodes = names, from = numbered[[2]], to = numbered[[3]]))
  }
  ends1 <- node_text(ends1)
  ends2 <- node_text(ends2)
  names <- unique(c(if (!is.null(nodes)) node_text(nodes), ends1, ends2))
  if (length(names) == 0) fail("'graph' has no nodes", .class = "kpaths_bad_graph")
  list(nodes = names, from = match(ends1, names), to = match(ends2, names))
}


# The two columns that hold the ends of the arcs, by name where possible.
# Marked "named" when they were found by their names.
end_columns <- function(columns) {
  for (pair in list(c("from", "to"), c("from_id", "to_id")))
    if (all(pair %in% columns)) return(structure(match(pair, columns), named = TRUE))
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
  if (anyNA(w) || (length(w) && min(w) == -Inf)) {
    bad <- which(is.na(w) | w == -Inf)
    fail(what, " holds ", w[bad[1]], " at position ", bad[1], .class = "kpaths_bad_weight")
  }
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
  names <- if (is.null(names)) as.character(seq_len(count)) else node_text(names)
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
      inform(paste0("the igraph graph has no edge attribute 'weight', so every edge weighs 1, as ",
                    "in igraph; ",
                    if (length(attrs))
                      paste0("its edge attributes are ", paste0("'", attrs, "'", collapse = ", "),
                             ": name one with 'weight = '")
                    else "it has none"), "kpaths_unweighted")
    } else {
      fail("'weight' (\"", weight, "\") names no edge attribute of the igraph graph; ",
           if (length(attrs))
             paste0("its edge attributes are ", paste0("'", attrs, "'", collapse = ", "))
           else "it has none", .class = "kpaths_bad_weight")
    }
  }
  # The geometry of an sfnetwork: its nodes' and, when it has them, its edges'.
  geometry <- function(attrs) {
    for (a in attrs) if (inherits(a, "sfc")) return(a)
    NULL
  }
  node_geometry <- geometry(igraph::vertex_attr(graph))
  edge_geometry <- geometry(igraph::edge_attr(graph))
  list(nodes = names, from = as.integer(ends[, 1]), to = as.integer(ends[, 2]), weight = w,
       directed = own, igraph = graph, node_geometry = node_geometry,
       edge_geometry = edge_geometry)
}

# The ends of every pair: from and to recycled to a common length, as mapply
# does, as node positions.
pair_ends <- function(from, to, g, fail, indexed = FALSE) {
  if (length(from) == 0) fail("'from' must be one or more node names")
  if (length(to) == 0) fail("'to' must be one or more node names")
  n <- max(length(from), length(to))
  if (n %% length(from) != 0 || n %% length(to) != 0)
    warning("longer argument not a multiple of length of shorter", call. = FALSE)
  list(from = rep_len(node_positions(from, "from", g, fail, indexed), n),
       to = rep_len(node_positions(to, "to", g, fail, indexed), n))
}

# The 1-based positions of start or end nodes; an unknown one is an error
# that names it (and its position among several). An igraph graph also
# takes vertex ids and V(graph) selections, as igraph does.
node_positions <- function(x, what, g, fail, indexed = FALSE) {
  names <- g$nodes
  if (!is.null(g$igraph) && (inherits(x, "igraph.vs") || is.numeric(x))) {
    id <- as.numeric(x)
    bad <- which(is.na(id) | id != round(id) | id < 1 | id > length(names))
    if (length(bad))
      fail("'", what, "' (", format(id[bad[1]]), if (length(id) > 1) paste0(", position ", bad[1]),
           ") is not a vertex id of the graph: its ids run from 1 to ", length(names),
           .class = "kpaths_unknown_node")
    return(as.integer(id))
  }
  if (!is.atomic(x)) fail("'", what, "' must be a single node name")
  if (length(x) == 1 && is.na(x)) fail("'", what, "' must be a single node name")
  if (anyNA(x)) fail("'", what, "' holds NA at position ", which(is.na(x))[1])
  x <- node_text(x)
  pos <- find_names(x, g, indexed)
  # A number written otherwise ("1e5", "100000.0") names the node of that number.
  retry <- which(is.na(pos) & grepl(number_pattern, x))
  # Both as we write numbers and as as.character() does (igraph's names).
  for (write in list(node_text, as.character)) {
    if (!length(retry)) break
    again <- write(suppressWarnings(as.numeric(x[retry])))
    changed <- again != x[retry]
    if (any(changed)) pos[retry[changed]] <- find_names(again[changed], g, indexed)
    retry <- retry[is.na(pos[retry])]
  }
  bad <- which(is.na(pos))
  if (length(bad))
    fail("'", what, "' (\"", x[bad[1]], "\"", if (length(x) > 1) paste0(", position ", bad[1]),
         ") is not a node of the graph", unknown_node_hint(x[bad[1]], names),
         if (!is.null(g$end_columns))
           sprintf(" (its nodes are the values of the columns '%s' and '%s')",
                   g$end_columns[1], g$end_columns[2]),
         .class = "kpaths_unknown_node")
  pos
}

find_names <- function(x, g, indexed) {
  names <- g$nodes
  # The states of a state graph are found by their digits.
  pos <- .Call("kpaths_name_find", names, NULL, x, PACKAGE = "kpaths")
  if (is.null(pos) && indexed) pos <- indexed_positions(x, g)
  # A few names against many: a scan each, without hashing every name.
  if (is.null(pos))
    pos <- if (length(x) <= 4) vapply(x, function(one) which(names == one)[1], 0L, USE.NAMES = FALSE)
           else match(x, names)
  pos
}

# Node names of ids as users write them: whole numbers in full, never in
# scientific notation (as.character(1e5) is "1e+05"), so that 100000, 1e5
# and "100000" name the same node.
node_text <- function(x) {
  if (!is.double(x)) return(as.character(x))
  # R writes the texts when they are read, as this option was when asked.
  old <- options(scipen = 100)
  on.exit(options(old))
  as.character(x + 0)  # -0 is 0
}

# The positions of the names x among the nodes of a graph object, by the
# hash index of its names that it keeps (made on first need); NULL where the
# names must be compared by R.
indexed_positions <- function(x, g) {
  index <- g$native$index
  if (is.null(index)) {
    index <- .Call("kpaths_name_index", g$nodes, PACKAGE = "kpaths")
    g$native$index <- if (is.null(index)) FALSE else index
  }
  if (isFALSE(index)) return(NULL)
  .Call("kpaths_name_find", g$nodes, index, x, PACKAGE = "kpaths")
}

number_pattern <- "^[-+]?[0-9]+(\\.[0-9]*)?([eE][-+]?[0-9]+)?$"

# For a name: up to three close names. For a number: the range of the
# numeric node names, since numbers a few edits apart are not near misses.
unknown_node_hint <- function(x, names) {
  if (!is.null(.Call("kpaths_name_find", names, NULL, character(0), PACKAGE = "kpaths")))
    return(sprintf("; its states are strings of %d digits", nchar(names[1])))
  if (grepl(number_pattern, x)) {
    numbers <- suppressWarnings(as.numeric(names[grepl(number_pattern, names)]))
    if (length(numbers) == 0) return("")
    return(paste0("; its numeric node names run from ", node_text(min(numbers)), " to ",
                  node_text(max(numbers))))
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

# The native query builds the paths' labels, weights, costs, node names,
# input positions, pairs and ranks; the result adds what it was asked and
# the network it ran on (ends as node positions, so that no name is made
# per arc).
paths_result <- function(found, g, starts, targets) {
  # The number of paths of every pair, 0 for a pair without one.
  found$found <- tabulate(found$pair, nbins = length(starts))
  structure(
    found,
    class = "kpaths",
    from = g$nodes[starts], to = g$nodes[targets], directed = g$directed,
    network = list(nodes = g$nodes, from = g$from, to = g$to, weight = g$weight))
}
