#' Show, tabulate and draw k best paths
#'
#' `print()` shows a compact table of the paths: rank, cost, number of arcs
#' and the path as `"a -> b -> c"`, shortened in the middle for long paths.
#' `as.data.frame()` gives one row per arc of every path. `length()` is the
#' number of paths. `plot()` draws the network with the best paths over it
#' when the igraph package is installed, and the cost of each path by rank
#' otherwise.
#'
#' @param x A `"kpaths"` result of [k_best_paths()].
#' @param n The number of paths to print.
#' @param max_nodes Paths with more nodes are shortened to their first and
#'   last few nodes.
#' @param row.names,optional Not used; for compatibility with the generic.
#' @param type For `plot()`: `"network"` (needs igraph), `"cost"`, or
#'   `"auto"` for the network when igraph is installed.
#' @param ... Passed on to [graphics::plot()] (cost plot) or to igraph's
#'   plot (network plot); ignored by the other methods.
#'
#' @return `print()` and `plot()` return `x` invisibly; `as.data.frame()` a
#'   data frame with the columns `path`, `step`, `from`, `to`, `weight` and
#'   `edge` (the arc's position in the input); `length()` an integer.
#' @name kpaths-methods
#' @examples
#' roads <- data.frame(from = c("a", "a", "b", "c", "b"),
#'                     to = c("b", "c", "c", "d", "d"),
#'                     weight = c(1, 4, 2, 1, 5))
#' res <- k_best_paths(roads, "a", "d", k = 3)
#' print(res)
#' length(res)
#' as.data.frame(res)
#' plot(res, type = "cost")
#' if (requireNamespace("igraph", quietly = TRUE)) plot(res)
NULL

#' @rdname kpaths-methods
#' @export
print.kpaths <- function(x, n = 10, max_nodes = 8, ...) {
  count <- length(x)
  cat(sprintf("<kpaths> %d %s from \"%s\" to \"%s\" (%s graph)\n", count,
              if (count == 1) "path" else "paths", attr(x, "from"), attr(x, "to"),
              if (isTRUE(attr(x, "directed"))) "directed" else "undirected"))
  if (count == 0) return(invisible(x))
  shown <- seq_len(min(n, count))
  route <- vapply(x$nodes[shown], function(v) {
    if (length(v) > max_nodes) {
      head_n <- ceiling((max_nodes - 1) / 2)
      v <- c(v[seq_len(head_n)], "...", v[(length(v) - (max_nodes - 2 - head_n)):length(v)])
    }
    paste(v, collapse = " -> ")
  }, "")
  table <- data.frame(rank = shown, cost = format(x$cost[shown]),
                      arcs = lengths(x$best.paths)[shown], path = route,
                      check.names = FALSE, stringsAsFactors = FALSE)
  print(table, row.names = FALSE, right = TRUE)
  if (count > length(shown)) cat(sprintf("... and %d more paths\n", count - length(shown)))
  invisible(x)
}

#' @rdname kpaths-methods
#' @export
length.kpaths <- function(x) length(unclass(x)$best.paths)

#' @rdname kpaths-methods
#' @export
as.data.frame.kpaths <- function(x, row.names = NULL, optional = FALSE, ...) {
  x <- unclass(x)
  steps <- lengths(x$best.paths)
  node_seq <- unlist(x$nodes, use.names = FALSE)
  last <- cumsum(steps + 1)
  first <- last - steps
  data.frame(path = rep.int(seq_along(steps), steps),
             step = sequence(steps),
             from = node_seq[-last],
             to = node_seq[-first],
             weight = unlist(x$path.weights, use.names = FALSE),
             edge = unlist(x$edges, use.names = FALSE),
             stringsAsFactors = FALSE)
}

#' @rdname kpaths-methods
#' @export
plot.kpaths <- function(x, type = c("auto", "network", "cost"), ...) {
  type <- match.arg(type)
  has_igraph <- requireNamespace("igraph", quietly = TRUE)
  if (type == "network" && !has_igraph)
    stop("the network plot needs the igraph package; use type = \"cost\"")
  if (type == "auto") type <- if (has_igraph && length(x) > 0) "network" else "cost"
  if (type == "cost") plot_costs(x, ...) else plot_network(x, ...)
  invisible(x)
}

path_colours <- function(count) grDevices::hcl.colors(max(count, 1), "Dark 3")[seq_len(count)]

plot_costs <- function(x, ...) {
  cost <- x$cost
  graphics::plot(seq_along(cost), cost, type = "b", pch = 19, col = "#3B6FB6",
                 xlab = "rank", ylab = "cost",
                 main = sprintf("The %d best paths from %s to %s", length(cost),
                                attr(x, "from"), attr(x, "to")), ...)
}

# The network, or the part of it around the paths when it is large, with
# each of the best few paths drawn over it in its own colour. A path's arcs
# are drawn as extra curved copies, so paths that share roads stay visible.
plot_network <- function(x, shown = 5, ...) {
  net <- attr(x, "network")
  net$from <- net$nodes[net$from]
  net$to <- net$nodes[net$to]
  shown <- min(shown, length(x))
  on_paths <- unique(unlist(x$nodes[seq_len(shown)], use.names = FALSE))
  small <- length(net$nodes) <= 300
  keep_arc <- if (small) rep(TRUE, length(net$from)) else net$from %in% on_paths & net$to %in% on_paths
  keep_nodes <- if (small) net$nodes else on_paths
  directed <- isTRUE(attr(x, "directed"))
  base <- igraph::graph_from_data_frame(
    data.frame(from = net$from[keep_arc], to = net$to[keep_arc]),
    directed = directed, vertices = data.frame(name = keep_nodes))
  set.seed(1)  # the same picture for the same result
  layout <- igraph::layout_nicely(base)

  palette <- path_colours(shown)
  steps <- as.data.frame(x)
  steps <- steps[steps$path <= shown, ]
  g <- igraph::add_edges(base, rbind(steps$from, steps$to))
  base_count <- igraph::ecount(base)
  rank <- c(rep(NA, base_count), steps$path)
  ends <- c(attr(x, "from"), attr(x, "to"))
  vname <- igraph::V(g)$name
  igraph::plot.igraph(
    g, layout = layout,
    edge.color = ifelse(is.na(rank), "grey80", palette[rank]),
    edge.width = ifelse(is.na(rank), 1, 3),
    edge.curved = igraph::curve_multiple(g, start = 0.25),
    edge.arrow.size = ifelse(is.na(rank), 0.2, 0.4), edge.arrow.mode = if (directed) 2 else 0,
    vertex.size = ifelse(vname %in% ends, 8, 4),
    vertex.color = ifelse(vname %in% ends, "#F2C14E", "white"), vertex.frame.color = "grey40",
    vertex.label = vname, vertex.label.cex = 0.7, vertex.label.color = "black",
    vertex.label.dist = 1, vertex.label.degree = -pi / 2,
    main = sprintf("Best paths from %s to %s", ends[1], ends[2]), ...)
  graphics::legend("bottomleft", bty = "n", lwd = 3, col = palette, cex = 0.8,
                   legend = sprintf("%d: cost %s", seq_len(shown), format(x$cost[seq_len(shown)])))
}
