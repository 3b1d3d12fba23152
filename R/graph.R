#' A graph built once for many queries
#'
#' `kpaths_graph()` reads a graph as [k_best_paths()] does and builds its
#' native form once. [k_best_paths()] takes the result in place of `graph`:
#' queries on it neither read nor build the graph again, and they reuse the
#' shortest-path tree and the sidetrack heaps of an end node they have seen
#' before.
#'
#' It keeps a hash index of its node names, made on its first query, so
#' that a query finds its ends without comparing every name: on a graph of
#' millions of nodes, a query of a kept tree takes a few milliseconds.
#'
#' The trees of recent end nodes are kept within a memory budget, the option
#' `kpaths.cache_mb` (256 MB by default) when the graph is made; the least
#' recently used go first. The budget holds during a query too: one call
#' to many end nodes holds the trees of those done within it, besides those
#' its threads are building. Trees are kept only for graphs without negative
#' weights: with negative weights a tree depends on the start as well.
#'
#' A graph object saved with [saveRDS()] and read back holds its arcs, and
#' its native form is rebuilt on its first use.
#'
#' A graph object is not meant to be changed: its fields are what its native
#' graph and name index were made from, and every copy of it shares them. A
#' query checks that the fields are still those (at no cost when they are
#' untouched); a changed copy (`g2$weight <- w`, say) is answered from a
#' native graph made for that query alone, so it is answered correctly but
#' keeps no trees, and the object it was copied from is not affected. To
#' change a graph, make a new one with `kpaths_graph()`.
#'
#' One graph object can answer queries that overlap in time, such as a query
#' made by the progress function or an event handler while another query on
#' it waits for its threads: they share its trees, one at a time each. A
#' graph released while a query uses it is freed when the query ends.
#'
#' @inheritParams k_best_paths
#' @param graph The graph, in any form that [k_best_paths()] reads: a data
#'   frame of arcs (also an sf data frame), a character vector of `"a~b"`
#'   labels with `weights`, or an igraph graph. A `"kpaths_graph"` object is
#'   not taken: it is built already.
#' @param x A `"kpaths_graph"` object.
#' @return An object of class `"kpaths_graph"`: a list of the node names
#'   (`nodes`), the arcs' ends as node positions (`from`, `to`), their
#'   weights, whether the graph is directed, and the native graph.
#' @seealso [k_best_paths()], whose `from` and `to` may be vectors of pairs.
#' @export
#' @examples
#' roads <- data.frame(from = c("a", "a", "b", "c", "b"),
#'                     to = c("b", "c", "c", "d", "d"),
#'                     minutes = c(1, 4, 2, 1, 5))
#' g <- kpaths_graph(roads, weight = "minutes")
#' g
#' k_best_paths(g, "a", "d", k = 2)
#' # three origins to one destination share one tree
#' k_best_paths(g, c("a", "b", "c"), "d", k = 2)
kpaths_graph <- function(graph, ..., weight = "weight", weights = NULL, directed = TRUE,
                         nodes = NULL, mode = c("out", "in", "all")) {
  call <- sys.call()
  fail <- failing_in(call)
  check_no_dots(fail, ...)
  input <- graph_input(graph, weight, weights, directed, nodes, mode,
                       given = c(weight = !missing(weight), directed = !missing(directed),
                                 mode = !missing(mode)), call, takes_object = FALSE)
  new_graph(read_graph(input), call)
}

# The graph object of an arc table, with its native graph made at once. It
# keeps what results show of the input: row names, an igraph graph, and
# whether mode = "in" turned the arcs round.
new_graph <- function(arcs, call) {
  g <- structure(list(nodes = arcs$nodes, from = arcs$from, to = arcs$to, weight = arcs$weight,
                      directed = arcs$directed, edge_names = arcs$edge_names,
                      igraph = arcs$igraph, turned = isTRUE(arcs$turned),
                      end_columns = arcs$end_columns, edge_geometry = arcs$edge_geometry,
                      node_geometry = arcs$node_geometry,
                      native = new.env(parent = emptyenv())),
                 class = "kpaths_graph")
  native_graph(g, call)
  g
}

# The native graph of a graph object: list(ptr, shared). It is made again
# when it is gone (the object was saved and read back), and then the name
# index, made from the names of the object it was saved with, goes too. The
# environment is shared by every copy of the object, so a copy whose fields
# were changed (which a graph object is not meant to be) must not use it:
# it gets a native graph of its own for the query (shared = FALSE), and the
# object it was copied from is left as it was.
native_graph <- function(g, call) {
  ptr <- g$native$ptr
  if (!is.null(ptr) && .Call("kpaths_graph_alive", ptr, PACKAGE = "kpaths")) {
    if (.Call("kpaths_graph_matches", ptr, g$nodes, g$from, g$to, g$weight,
              as.integer(g$directed), PACKAGE = "kpaths"))
      return(list(ptr = ptr, shared = TRUE))
    return(list(ptr = build_native(g, call, object = TRUE), shared = FALSE))
  }
  # A pointer that is gone belongs to an object read back, which may have
  # been changed too; none at all to a graph being made.
  ptr <- build_native(g, call, object = !is.null(ptr))
  g$native$ptr <- ptr
  g$native$index <- NULL
  list(ptr = ptr, shared = TRUE)
}

# A graph object made before whose fields were changed into no graph is
# refused by the native code under its own names for them, so the message
# then says which object they belong to (object = TRUE).
build_native <- function(g, call, object = FALSE) {
  budget <- getOption("kpaths.cache_mb", 256)
  if (!is.numeric(budget) || length(budget) != 1 || is.na(budget) || budget < 0)
    failing_in(call)("option 'kpaths.cache_mb' must be a number of megabytes")
  tryCatch(call_native(call, "kpaths_graph_new", g$nodes, g$from, g$to, g$weight,
                       as.integer(g$directed), as.double(budget)),
           kpaths_error = function(e) {
             if (!object || !inherits(e, c("kpaths_bad_argument", "kpaths_bad_weight")))
               stop(e)
             stop(kpaths_error(paste0("'graph' is a graph object changed into no graph (make ",
                                      "it again with kpaths_graph()): ", conditionMessage(e)),
                               setdiff(class(e), c("kpaths_error", "error", "condition")),
                               call))
           })
}

release_graph <- function(g) {
  if (!is.null(g$native$ptr)) .Call("kpaths_graph_release", g$native$ptr, PACKAGE = "kpaths")
  invisible()
}

#' @rdname kpaths_graph
#' @export
print.kpaths_graph <- function(x, ...) {
  directed <- isTRUE(x$directed)
  cat(sprintf("<kpaths_graph> %d nodes, %d %s (%s)\n", length(x$nodes), length(x$from),
              if (directed) "arcs" else "edges", if (directed) "directed" else "undirected"))
  invisible(x)
}
