#' Paths on demand: an iterator over the paths of one pair
#'
#' `path_iterator()` starts the search for the paths from `from` to `to`
#' without choosing `k`; `next_paths()` gives the next `n` paths, cheapest
#' first, as an ordinary [k_best_paths()] result whose `rank` goes on from
#' the paths given before. Take paths until a condition holds (a cost bound
#' relative to the best, a filter of your own, the next page of a table):
#' no path is searched twice.
#'
#' The chunks together are exactly the paths of one call of [k_best_paths()]
#' with `k` their total: the same paths in the same order, ties included,
#' for walks, simple paths and alternatives with limited overlap
#' (`max_overlap`). For walks this holds up to the bound on runs of ties in
#' the Details of [k_best_paths()]: where walks that tie in the engine's sums
#' but not in their own run on past the chunk or `k` by more walks than are
#' looked at (a query looks at as many as it asked for, an iterator at up
#' to 4,096), the two may order that run differently. At the end
#' `next_paths()` gives fewer paths than asked for, then empty results.
#'
#' With `max_overlap`, the iterator gives the alternatives of
#' `k_best_paths(max_overlap = )`, one proven path at a time, each with its
#' `overlap`; it keeps the arcs of the paths it chose, since every later
#' one is measured against them. The effort bound (option
#' `kpaths.max_labels`, read when the iterator is made) counts the labels
#' of all its searches together. When it runs out, the call that meets it
#' gives the paths proven so far with a warning of class
#' `"kpaths_search_stopped"`, as [k_best_paths()] does; the iterator is
#' then exhausted and `print()` says that it stopped early. The warning
#' comes before the paths are given: a handler that makes it an error (or
#' `options(warn = 2)`) leaves them to the next call, which gives them
#' without the warning. An interrupt
#' during the search of an alternative loses that search only: the next
#' call starts it again, and its labels count against the effort bound
#' once, as in one query.
#'
#' The iterator keeps the state of the search (its frontier), not the paths
#' it has given: a long iteration costs the memory of the search and of the
#' chunk at hand. Walks keep some 100 bytes per path given; the simple-path
#' search keeps the nodes of every path it found, since its later
#' candidates start from them. The search is freed with the iterator.
#'
#' An interrupt (or an elapsed [setTimeLimit()]) leaves the iterator usable:
#' the next call goes on where the interrupted one stopped, and the paths
#' that the interrupted call had found come first; no path is given twice
#' or left out. On a graph made by [kpaths_graph()] the iterator shares the
#' graph's cache of trees and keeps the graph alive. The search is not
#' saved with the iterator: one read back by [readRDS()] (or one whose graph
#' is gone) gives an error of class `"kpaths_iterator_gone"`; make a new one.
#'
#' @inheritParams k_best_paths
#' @param from,to The start and the end node: one node each (a name; for an
#'   igraph graph also a vertex id).
#' @param it An iterator made by `path_iterator()`.
#' @param n The number of paths wanted from this call: a whole number, at
#'   least 0. The option `kpaths.max_result_arcs` bounds the arcs of one
#'   chunk, as it bounds a result of [k_best_paths()]; paths found beyond it
#'   stay for a call that asks for fewer.
#' @param threads With `max_overlap`, the threads on which the search makes
#'   its bounds once they span a few thousand nodes (option
#'   `kpaths.threads`, 1 by default; more than 1,024 are taken as 1,024): the
#'   same paths, and the same labels counted against the effort bound, with
#'   any number.
#' @param x An iterator, for `print()`.
#' @return `path_iterator()`: an object of class `"kpaths_iterator"`.
#'   `next_paths()`: a `"kpaths"` result (see [k_best_paths()]) of at most
#'   `n` paths, with `pair` 1 and `rank` counting on from the paths given
#'   before; with `max_overlap` also its `overlap` field. `print()` shows the
#'   pair, the kind of paths, how many were given so far and whether the
#'   iterator is exhausted (or stopped early at the effort bound), and
#'   returns `x` invisibly.
#' @seealso [k_best_paths()], which gives the first `k` paths in one call.
#' @export
#' @examples
#' roads <- data.frame(
#'   from = c("home", "home", "mill", "bridge", "mill", "school"),
#'   to = c("mill", "bridge", "school", "school", "bridge", "home"),
#'   minutes = c(4, 7, 6, 2, 2, 9))
#' it <- path_iterator(roads, "home", "school", weight = "minutes")
#' next_paths(it, 2)
#' next_paths(it)   # rank 3
#' it
#'
#' # Up to three walks within twice the best cost that avoid the arc
#' # mill -> bridge (row 5): a filter of the user's own, in a repeat loop.
#' # Only two such walks exist here, so the loop ends when costs pass 2 * best.
#' it <- path_iterator(roads, "home", "school", weight = "minutes")
#' found <- list()
#' best <- NA
#' repeat {
#'   chunk <- next_paths(it, 10)
#'   if (length(chunk) == 0) break  # no walk left
#'   if (is.na(best)) best <- chunk$cost[1]
#'   ok <- chunk$cost <= 2 * best & !vapply(chunk$edges, function(e) 5 %in% e, NA)
#'   found <- c(found, chunk$nodes[ok])
#'   if (length(found) >= 3 || any(chunk$cost > 2 * best)) break
#' }
#' head(found, 3)
#'
#' # Simple paths on a graph object, which the iterator shares
#' g <- kpaths_graph(roads, weight = "minutes", mode = "all")
#' it <- path_iterator(g, "home", "school", simple = TRUE)
#' next_paths(it, 3)
#'
#' # Alternatives that share at most half of each earlier one, one by one
#' it <- path_iterator(g, "home", "school", max_overlap = 0.5)
#' next_paths(it)
#' next_paths(it)$overlap
#' it
path_iterator <- function(graph, from, to, ..., weight = "weight", weights = NULL,
                          directed = TRUE, nodes = NULL, max_cost = Inf, simple = FALSE,
                          mode = c("out", "in", "all"), max_overlap = NULL, max_stretch = Inf,
                          threads = getOption("kpaths.threads", 1L)) {
  call <- sys.call()
  fail <- failing_in(call)
  check_no_dots(fail, ...)
  check_max_cost(max_cost, fail)
  check_flag(simple, "simple", fail)
  threads <- check_threads(threads, fail)
  alt <- overlap_options(max_overlap, max_stretch, simple, missing(simple), fail)
  input <- graph_input(graph, weight, weights, directed, nodes, mode,
                       given = c(weight = !missing(weight), directed = !missing(directed),
                                 mode = !missing(mode)), call)
  if (length(from) != 1) fail("'from' must be a single node: an iterator follows one pair")
  if (length(to) != 1) fail("'to' must be a single node: an iterator follows one pair")

  # Made of the input, the graph object is the iterator's own, which it
  # keeps for its searches.
  g <- input_graph(input)
  check_overlap_weights(max_overlap, g, fail)
  # A changed copy of a graph object gets a native graph of its own, which
  # the iterator keeps alive.
  native <- native_graph(g, call)
  ends <- pair_ends(from, to, g, fail, indexed = input$object && native$shared)
  kind <- iterator_kind(simple, max_overlap)
  ptr <- call_native(call, "kpaths_iterator_new", native$ptr, g$nodes, ends$from,
                     ends$to, kind$code, as.double(max_cost), max(alt$overlap, 0),
                     alt$stretch, alt$effort, threads)
  structure(list(ptr = ptr, graph = g, from = ends$from, to = ends$to, kind = kind$name,
                 max_cost = max_cost, max_overlap = max_overlap, max_stretch = max_stretch),
            class = "kpaths_iterator")
}

# What an iterator searches: its name for print() and its native code. A
# further kind of path is a further entry here and in the native cursor.
iterator_kind <- function(simple, max_overlap = NULL) {
  if (!is.null(max_overlap))
    list(name = paste0("alternatives (max_overlap ", format(max_overlap), ")"), code = 2L)
  else if (simple) list(name = "simple paths", code = 1L) else list(name = "walks", code = 0L)
}

#' @rdname path_iterator
#' @export
next_paths <- function(it, n = 1) {
  call <- sys.call()
  fail <- failing_in(call)
  if (!inherits(it, "kpaths_iterator"))
    fail("'it' must be an iterator made by path_iterator(), not ", class(it)[1])
  if (!is.numeric(n) || length(n) != 1 || is.na(n) || n < 0 || !is.finite(n) || n != round(n))
    fail("'n' must be a whole number of at least 0")
  before <- iterator_usable(it, fail, call)
  found <- call_native(call, "kpaths_iterator_next", it$ptr, it$graph$nodes, as.double(n),
                       max_result_arcs(fail))
  parts <- take_overlap(found)
  res <- add_graph_views(paths_result(parts$found, it$graph, it$from, it$to), it$graph)
  # The call in which the effort ran out says so, as k_best_paths() does.
  newly_stopped <- !is.null(parts$overlap) && isTRUE(parts$stopped) && before[4] != 1
  if (!is.null(parts$overlap)) {
    stopped <- if (newly_stopped)
      data.frame(pair = 1L, origin = it$graph$nodes[it$from], destination = it$graph$nodes[it$to],
                 proven = before[2] + length(parts$overlap), labels = parts$labels,
                 stringsAsFactors = FALSE)
    res <- overlap_result(res, parts$overlap, stopped)
  }
  # The warning comes first: a handler that makes it an error (or
  # options(warn = 2)) leaves the paths to the next call, which gives them.
  if (newly_stopped) warn_stopped(attr(res, "stopped"), call)
  # Only now, with the whole result made, are its paths given: an interrupt
  # before this line leaves them to the next call.
  call_native(call, "kpaths_iterator_drop", it$ptr, before[2], as.double(length(res)), res)
}

# c(state, given, exhausted) of the native search; state 0: usable, 1: the
# search is gone (read back), 2: the graph is gone.
iterator_state <- function(it, call = sys.call(-1)) {
  if (typeof(it$ptr) != "externalptr") return(c(1, NA, NA))
  call_native(call, "kpaths_iterator_state", it$ptr)
}

# The state of a usable iterator (as iterator_state() gives it); an error
# that says why for one whose search or graph is gone.
iterator_usable <- function(it, fail, call) {
  full <- iterator_state(it, call)
  state <- full[1]
  if (state == 1)
    fail("the search of this iterator is gone: it was saved and read back, and a search lives ",
         "in its R session only; make a new one with path_iterator()",
         .class = "kpaths_iterator_gone")
  if (state == 2)
    fail("the graph of this iterator is gone (released, or saved and read back); make a new ",
         "iterator with path_iterator()", .class = "kpaths_iterator_gone")
  full
}

#' @rdname path_iterator
#' @export
print.kpaths_iterator <- function(x, ...) {
  g <- x$graph
  bound <- if (is.finite(x$max_cost)) paste0(", cost at most ", format(x$max_cost)) else ""
  cat(sprintf("<kpaths_iterator> %s from \"%s\" to \"%s\" (%s graph%s)\n", x$kind,
              g$nodes[x$from], g$nodes[x$to], if (isTRUE(g$directed)) "directed" else "undirected",
              bound))
  state <- iterator_state(x, sys.call())
  paths <- function(count) paste(format(count, big.mark = ",", scientific = FALSE),
                                 if (count == 1) "path" else "paths")
  if (state[1] == 1) {
    cat("its search is gone (saved and read back): make a new one with path_iterator()\n")
  } else if (state[1] == 2) {
    cat(paths(state[2]), "given; its graph is gone: make a new one with path_iterator()\n")
  } else if (state[3] == 1 && isTRUE(state[4] == 1)) {
    cat(paths(state[2]), "given; stopped early at the effort bound (option",
        "'kpaths.max_labels'): the paths given are proven\n")
  } else if (state[3] == 1) {
    cat(paths(state[2]), "given; exhausted\n")
  } else {
    cat(paths(state[2]), "given so far; not exhausted\n")
  }
  invisible(x)
}
