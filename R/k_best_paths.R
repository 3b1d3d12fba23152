#' The k cheapest paths between two nodes
#'
#' Finds the `k` cheapest paths from `from` to `to`, cheapest first. Paths are
#' walks: they may pass a node, an arc or a cycle more than once, so a graph
#' with a cycle on the way has infinitely many paths and `k` (or `max_cost`)
#' decides how many come back. Among paths of equal cost the order is fixed:
#' the same graph always gives the same order (see Details).
#'
#' @param graph The graph, in one of these forms:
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
#'   * a graph made once by [kpaths_graph()], for many queries. Its weights,
#'     directedness and nodes were fixed when it was made, so `weight`,
#'     `weights`, `directed`, `mode` and `nodes` are then an error.
#' @param from,to The start and the end node: a node name; for an igraph
#'   graph also a vertex id or a `V(graph)` selection. Either may be a
#'   vector: they are recycled to a common length, as [mapply()] does, and
#'   each pair gets its own `k` paths. When `from` is `to`, the first path
#'   is the one without arcs (cost 0); walks go on with the cycles through
#'   the node, while `simple = TRUE` and `max_overlap` give that path alone.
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
#'   the search stops at the first path beyond it. It compares the sum of
#'   the weights in travel order, which may exceed the `cost` returned (a
#'   sum with compensation for rounding) in its last binary digit: 30 arcs
#'   of 0.2 sum to 6.0000000000000027 in travel order and cost 6, so
#'   `max_cost = 6` leaves that path out and `6 + 1e-9` keeps it. `k = Inf, max_cost = x`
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
#'   every path q before it arcs of total weight at most `theta * cost(q)`
#'   (within a relative 1e-9, so that a share of exactly that much in decimal
#'   weights, which binary sums round either way, counts as within).
#'   Arcs are shared when they are the same input row (in an undirected
#'   graph, the same edge either way); parallel arcs are different arcs.
#'   Fewer than k come, without an error, when no simple path qualifies any
#'   more. `max_overlap = 1` gives the paths of `simple = TRUE`, in its order
#'   of ties; below 1, ties follow the rule in the Details of
#'   [k_best_paths()], so tied paths may swap places between 0.99 and 1.
#'   `0` gives paths that share no arc of positive weight. A path q of cost
#'   0 shares no weight with any path, so a later path need only differ from
#'   it in an arc (its `overlap` with q counts as 0). The paths are simple
#'   (`simple = FALSE` beside it is an error) and weights must not be
#'   negative. Each path's largest overlap ratio with the paths before it is
#'   in the result's `overlap` field; [path_size()] gives path sizes. See
#'   the Details of [k_best_paths()] for the order of ties and the effort
#'   bound.
#' @param max_stretch Only paths whose cost is at most `max_stretch` times
#'   the cheapest path's cost of their pair (`Inf`, the default, for no such
#'   bound; route planners use 1.25 to 1.5). Works in every mode. When the
#'   cheapest cost `c` is negative, the bound is `c + (max_stretch - 1) * abs(c)`:
#'   as far above `c` as for a positive cost of the same size.
#' @param threads The number of threads on which pairs of different end
#'   nodes are answered (option `kpaths.threads`, 1 by default; more than
#'   1,024 are taken as 1,024). The result is the same with any number, and
#'   so is the error when pairs fail: that of the first failing pair in the
#'   order of the pairs.
#'   When the system cannot start all the threads, the pairs are answered on
#'   those that did start. With `max_overlap`, threads beyond the number of
#'   end nodes, and those whose pairs are all answered, help the pairs still
#'   running make the bounds of their searches once they span a few thousand
#'   nodes: a long route of a city network on 4 threads takes about two
#'   thirds of its time on one, with the same paths and the same labels
#'   counted against the effort bound.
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
#'   Such a run of ties is ordered as a whole, also where `k` (or a chunk of
#'   [path_iterator()]) ends inside it, so that `k` paths are the first `k`
#'   of more: as many walks of the run past the last one asked for are looked
#'   at as were asked for (at least 64; an iterator holds up to 4,096), and
#'   beside a cycle of weight 0, where a run is endless, no more.
#'   The order is exact up to rounding at the scale of the largest weight:
#'   beside weights of 1e300, walks that differ by a few units may swap.
#'
#'   Walks of equal cost come in an order fixed by the graph and the order of
#'   its arcs, the same on every run and with any number of threads. It is
#'   not the order of the input rows: it follows from the shortest-path tree
#'   towards `to` and the detours from it that the search builds. It may
#'   differ from the order that `simple = TRUE` gives the same paths. Where
#'   the order of ties matters, sort the paths by a key of your own, such as
#'   their `edges`.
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
#'   Lagrangian and per-path bounds (on long searches also by bounds for
#'   pairs of the first chosen paths). Each path is searched from both ends of
#'   the route in turns, the first proof kept: how many labels a search makes
#'   depends on the end it starts from, and which end is better depends on the
#'   route. The order of ties is the same either way. Among qualifying paths of equal cost,
#'   the one with fewer arcs comes first, then, at the first node where two
#'   paths part, the one that leaves by the arc of the earlier input row.
#'   Costs compare here as their weights sum in travel order: two routes that
#'   cost the same in the weights' digits, such as 0.1 + 0.2 + 0.3 and
#'   0.3 + 0.2 + 0.1, come in the order of those sums, which may differ in
#'   the last binary digit while the costs returned (summed with compensation)
#'   are equal. `simple = TRUE` (and `max_overlap = 1`) orders such routes by
#'   the compensated sums.
#'   The problem is NP-hard, so each pair's search has an effort bound: the
#'   number of labels it makes (from both ends), the option
#'   `kpaths.max_labels` (`getOption("kpaths.max_labels", 1e6)` per pair;
#'   `Inf` for none, at the price of memory: a search holds some hundred
#'   bytes a label, and about 400 bytes per node of the graph whatever its
#'   labels: a long route on a grid of a million nodes took 1.3 GB at the
#'   default bound, one on a grid of four million 3.9 GB). The search stops
#'   once its labels pass the bound, so the count in
#'   [summary()][summary.kpaths] may end a little above it. Every arc of a
#'   route is one label at least, so a route of more arcs than the bound
#'   (on a line of ten million nodes, say) cannot be proven: the pair stops
#'   with no path; raise the bound for such graphs.
#'   The bound limits labels, not time. Each label carries its overlap with
#'   every path chosen so far, and each path's search sets up bounds for
#'   every one of them, so the time grows with the number of paths already
#'   chosen: large `k`, or `max_overlap` near 1 (which lets many paths
#'   qualify), take longer, even below the bound. On the Chicago-Regional
#'   road network (39,018 arcs), one pair (8004 to 9726) on one thread took
#'   0.1 s for `k = 10, max_overlap = 0.5`, and 0.9 s for `k = 100` and 6 s
#'   for `k = 300` at `max_overlap = 0.95`, none of them stopped by the
#'   bound. The work beside the labels (trees, lists) grows with the graph:
#'   on an undirected 1000 x 1000 grid of random weights, one long route
#'   (1,260 arcs) took 12 s to prove 3 paths before it reached the bound.
#'   Routes that tie exactly and in great numbers (a grid whose arcs all
#'   weigh 1) make many labels of equal cost at every node, which take far
#'   longer to compare: on a 40 x 40 grid of weight 1, `k = 5` took 9 s
#'   below the bound, against 0.04 s with random weights.
#'   The lists behind its bounds hold at most 16
#'   million completions of each kind (some hundred megabytes): on a graph
#'   of millions of arcs with many near-equal routes, a list that would hold
#'   more is left out, and the search makes more labels instead.
#'   When it runs out, the pair's result ends at the last proven path, a
#'   warning of class `kpaths_search_stopped` names the pair and the paths
#'   proven, and [summary()][summary.kpaths] lists the pairs that stopped early.
#'
#'   In an undirected graph an arc from a node to itself is one arc: its two
#'   directions are the same walk.
#'
#'   The size of a result is bounded: when the paths found would hold more
#'   than `getOption("kpaths.max_result_arcs", 1e8)` arcs in all, the query
#'   ends with an error that says so (class `kpaths_too_large`). It counts
#'   arcs: each path also takes some 400 bytes of its own, so millions of
#'   paths of one or two arcs can run out of memory below the bound (a
#'   `kpaths_native_error` that says so; the session goes on). With
#'   `simple = TRUE` the search also keeps the nodes of every path it found,
#'   some 50 to 75 bytes per arc of the result against 7 to 9 for walks, so
#'   at the default bound it may need 5 GB or more before the bound stops it.
#'   Lower the option, or `k`, on a machine with little memory; raise it for
#'   larger results.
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
#'   `kpaths_infinite_paths`, `kpaths_too_large`, `kpaths_missing_package`,
#'   `kpaths_bad_state` (a digit string that is no state, [state_graph()]),
#'   `kpaths_iterator_gone` ([path_iterator()]) and `kpaths_native_error`
#'   (any other error of the native code).
#'   Warnings and messages have classes too, so that one kind can be
#'   muffled: `kpaths_warning` with `kpaths_no_path` (pairs without a path),
#'   `kpaths_search_stopped` (pairs stopped at the effort bound) or
#'   `kpaths_two_way` (an undirected graph with links given both ways), and
#'   `kpaths_message` with `kpaths_end_columns` (ends taken from the first
#'   two columns), `kpaths_unweighted` (an igraph graph without the weight
#'   attribute), or, from [plot()][plot.kpaths], `kpaths_plot_pairs` (pairs
#'   left out of the panels) and `kpaths_plot_layout` (only the nodes of the
#'   paths drawn).
#'
#' @return An object of class `"kpaths"`: a list of
#'   \describe{
#'     \item{`best.paths`}{for each path, the labels `"a~b"` of its arcs in
#'       the order they are travelled;}
#'     \item{`path.weights`}{for each path, the weights of its arcs;}
#'     \item{`cost`}{the total weight of each path (summed with compensation
#'       for rounding), nondecreasing within each pair up to its last binary
#'       digit (the search orders paths by the sums it makes as it goes);}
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
#'       "Couldn't reach some vertices" (not a pair whose search stopped at
#'       the effort bound before its first proven path: the effort's warning
#'       names it);}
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
#'   `k`; [kpaths_graph()] for a graph built once for many queries;
#'   [path_size()] for the path sizes of alternatives; [state_graph()] for
#'   graphs of digit-string states.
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
#'   print(res)
#'   res$epaths
#' }
k_best_paths <- function(graph, from, to, k = 1, ..., weight = "weight", weights = NULL,
                         directed = TRUE, nodes = NULL, max_cost = Inf, simple = FALSE,
                         mode = c("out", "in", "all"), threads = getOption("kpaths.threads", 1L),
                         progress = TRUE, max_overlap = NULL, max_stretch = Inf) {
  call <- sys.call()
  fail <- failing_in(call)
  check_no_dots(fail, ...)
  check_k(k, fail)
  check_max_cost(max_cost, fail)
  check_flag(simple, "simple", fail)
  alt <- overlap_options(max_overlap, max_stretch, simple, missing(simple), fail)
  if (!is.null(max_overlap)) simple <- TRUE
  input <- graph_input(graph, weight, weights, directed, nodes, mode,
                       given = c(weight = !missing(weight), directed = !missing(directed),
                                 mode = !missing(mode)), call)
  threads <- check_threads(threads, fail)
  check_flag(progress, "progress", fail)

  g <- input_graph(input)
  if (!input$object) on.exit(release_graph(g), add = TRUE)
  check_overlap_weights(max_overlap, g, fail)
  native <- native_graph(g, call)
  if (!native$shared)
    on.exit(.Call("kpaths_graph_release", native$ptr, PACKAGE = "kpaths"), add = TRUE)
  # A graph object, queried again and again, keeps an index of its names.
  ends <- pair_ends(from, to, g, fail, indexed = input$object && native$shared)

  found <- call_native(call, "kpaths_graph_query", native$ptr, g$nodes,
                       ends$from, ends$to,
                       if (is.finite(k)) min(k, .Machine$integer.max) else .Machine$integer.max,
                       as.double(max_cost), is.infinite(k) && !simple, max_result_arcs(fail),
                       simple && is.null(max_overlap), threads,
                       if (progress && interactive()) progress_bar(),
                       alt$overlap, alt$stretch, alt$effort)
  parts <- take_overlap(found)
  res <- add_graph_views(paths_result(parts$found, g, ends$from, ends$to), g)
  if (!is.null(max_overlap)) {
    stopped <- stopped_pairs(res, parts$stopped, parts$labels)
    res <- overlap_result(res, parts$overlap, stopped)
    if (nrow(stopped)) warn_stopped(stopped, call)
  }
  warn_unreached(res, max_cost)
  res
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
