#' Draw k best paths
#'
#' `plot()` draws the network with the best paths over it, or the cost of
#' each path by its rank.
#'
#' The network is drawn where its nodes are: give their coordinates as a
#' `layout` matrix (with the node names as row names, or one row per node in
#' the order of `attr(x, "network")$nodes`, which for an igraph graph is the
#' order of its vertices), or as a data frame `nodes` with columns `x` and `y`
#' (or `X` and `Y`) and the node names in its first other column, such as the
#' node file of a road network. An igraph graph with the vertex attributes
#' `x` and `y` brings its own coordinates. Without any, the igraph package
#' lays the network out; a network of more than 300 nodes is then drawn only
#' where the paths are (their nodes and the arcs between them), with a
#' message that says how to give coordinates, since a layout of a whole
#' road network takes minutes and shows nothing.
#'
#' A result of several pairs is drawn one panel per pair, up to
#' `max_panels` (a message says how many were left out), or only the pairs
#' chosen by `pair`; its cost plot draws one line per pair. `x[i]` carries
#' only the pairs of its paths, so `plot(x[x$pair == p])` draws pair `p`
#' alone.
#'
#' The whole network is drawn in grey, and the first `n` paths over it, each
#' in its own colour and beside the others, so that paths sharing a road run
#' side by side and where they part is plain to see; arrowheads along each
#' path show the way it goes. Coordinates that look like longitude and
#' latitude are drawn at the aspect ratio of their latitude.
#'
#' Its messages have classes, so that one kind can be muffled:
#' `kpaths_plot_pairs` when pairs are left out of the panels, and
#' `kpaths_plot_layout` when only the nodes of the paths are drawn.
#'
#' @param x A `"kpaths"` result of [k_best_paths()].
#' @param type `"network"`, `"cost"`, or `"auto"`: the network when node
#'   coordinates are given or igraph is installed, the costs otherwise.
#' @param n The number of paths to draw on the network (a whole number; 0
#'   draws the network and its ends alone); the legend names each of them.
#' @param layout A matrix of node coordinates: two columns, one row per node.
#' @param nodes A data frame of node coordinates: columns `x` and `y`, and
#'   the node names in its first other column.
#' @param labels Whether to write the node names: `NA` writes them for
#'   networks of at most 40 nodes, and the names of the start and the end
#'   always.
#' @param label_cex The size of the node names, relative to the default.
#' @param pair For a result of several pairs: the numbers of the pairs to
#'   draw (as in its `pair` field).
#' @param max_panels The most pairs drawn, one panel each.
#' @param ... Passed on to [graphics::plot()], which draws the frame: `main`,
#'   `xlab`, `xlim`, `asp`, `axes` and the other arguments of the plot
#'   override the defaults given here. On the network plot, `col` and `lwd`
#'   are the colours (one per path, recycled) and the line width of the
#'   paths; igraph's names `edge.color`, `edge.width`, `vertex.label` and
#'   `vertex.label.cex` stand for `col`, `lwd`, `labels` and `label_cex`.
#'
#' @return `x`, invisibly.
#' @seealso [k_best_paths()]; [sf::st_as_sf()][st_as_sf.kpaths] for the
#'   paths as lines on a map.
#' @export
#' @examples
#' roads <- data.frame(from = c("a", "a", "b", "c", "b"),
#'                     to = c("b", "c", "c", "d", "d"),
#'                     weight = c(1, 4, 2, 1, 5))
#' res <- k_best_paths(roads, "a", "d", k = 3)
#' where <- data.frame(node = c("a", "b", "c", "d"), x = c(0, 1, 1, 2), y = c(0, 1, -1, 0))
#' plot(res, nodes = where)
#' plot(res, nodes = where, n = 2, main = "Two best paths")
#' plot(res, type = "cost")
plot.kpaths <- function(x, type = c("auto", "network", "cost"), n = 5, layout = NULL,
                        nodes = NULL, labels = NA, label_cex = 0.65, pair = NULL,
                        max_panels = 6, ...) {
  call <- sys.call()
  fail <- failing_in(call)
  type <- one_of(type, c("auto", "network", "cost"), "type", fail)
  if (!is.numeric(n) || length(n) != 1 || is.na(n) || n < 0 || n != floor(n))
    fail("'n' must be a whole number of paths, not negative")
  if (!is.numeric(max_panels) || length(max_panels) != 1 || is.na(max_panels) || max_panels < 1)
    fail("'max_panels' must be a number of panels, at least 1")
  if (!is.null(pair)) x <- select_pairs(x, pair, fail)
  if (is.null(layout) && is.null(nodes)) layout <- attr(x, "network")$layout
  has_coordinates <- !is.null(layout) || !is.null(nodes)
  has_igraph <- requireNamespace("igraph", quietly = TRUE)
  if (type == "auto") type <- if (has_coordinates || has_igraph) "network" else "cost"
  if (type == "cost") {
    plot_costs(x, ...)
    return(invisible(x))
  }
  if (!has_coordinates && !has_igraph)
    fail("the network plot needs node coordinates ('layout' or 'nodes') or the igraph package; ",
         "use type = \"cost\"", .class = "kpaths_missing_package")
  net <- attr(x, "network")
  xy <- if (has_coordinates) node_coordinates(net, layout, nodes, fail)
  given <- igraph_style(list(...))
  if (!is.null(given$labels)) labels <- given$labels
  if (!is.null(given$label_cex)) label_cex <- given$label_cex
  given$labels <- given$label_cex <- NULL
  # Several pairs: a panel each, up to max_panels.
  numbers <- pair_numbers(x)
  panels <- utils::head(numbers, max_panels)
  if (length(numbers) > length(panels))
    inform(sprintf(paste0("drew the first %d of %d pairs; %d left out: choose pairs with ",
                          "'pair =' or raise 'max_panels'"),
                   length(panels), length(numbers), length(numbers) - length(panels)),
           "kpaths_plot_pairs")
  if (length(panels) > 1) {
    columns <- ceiling(sqrt(length(panels)))
    old <- graphics::par(mfrow = c(ceiling(length(panels) / columns), columns),
                         mar = c(1, 1, 2.5, 1))
    on.exit(graphics::par(old), add = TRUE)
  }
  for (p in panels) {
    one <- if (length(numbers) > 1) select_pairs(x, p, fail) else x
    where <- if (is.null(xy)) path_layout(one, net, n) else xy
    title <- if (length(numbers) > 1) sprintf("pair %d: ", p) else ""
    do.call(plot_network, c(list(one, where, min(n, length(one)), labels, label_cex, title),
                            given))
  }
  invisible(x)
}

# The result of the chosen pairs (by number), those without a path too.
select_pairs <- function(x, pair, fail) {
  numbers <- pair_numbers(x)
  if (!is.numeric(pair) || anyNA(pair) || !all(pair %in% numbers))
    fail("'pair' must be numbers of pairs of the result: ",
         if (length(numbers) == 1) numbers
         else sprintf("from %d to %d", min(numbers), max(numbers)))
  carried <- numbers[numbers %in% pair]
  keep <- which(path_pairs(x) %in% carried)
  out <- x[keep]
  slots <- match(carried, numbers)
  attr(out, "from") <- attr(x, "from")[slots]
  attr(out, "to") <- attr(x, "to")[slots]
  attr(out, "pairs") <- if (!identical(carried, seq_along(carried))) carried
  if (!is.null(unclass(x)$found)) {
    fields <- unclass(out)
    fields$found <- unclass(x)$found[slots]
    attributes(fields) <- attributes(out)
    out <- fields
  }
  out
}

# Without coordinates, only the nodes of the paths are drawn, with the arcs
# between them, laid out by igraph: a whole road network laid out so takes
# minutes and shows nothing. Coordinates of NA stand for nodes not drawn.
path_layout <- function(x, net, n) {
  count <- length(net$nodes)
  tail <- end_index(net$from, net$nodes)
  head <- end_index(net$to, net$nodes)
  if (count > 300) {
    ends <- match(c(attr(x, "from"), attr(x, "to")), net$nodes)
    paths <- unclass(x)$nodes[seq_len(min(n, length(x)))]
    on <- unique(c(ends, match(unlist(paths, use.names = FALSE), net$nodes)))
    inform(paste0("without node coordinates, only the ", length(on), " nodes of the paths are ",
                  "drawn (of ", count, "); give their places as 'nodes' (a data frame with ",
                  "'x' and 'y') or 'layout' to draw the network"), "kpaths_plot_layout")
  } else {
    on <- seq_len(count)
  }
  inside <- rep(FALSE, count)
  inside[on] <- TRUE
  arcs <- which(inside[tail] & inside[head])
  local <- match(seq_len(count), on)
  g <- igraph::add_edges(igraph::make_empty_graph(length(on), directed = FALSE),
                         rbind(local[tail[arcs]], local[head[arcs]]))
  xy <- matrix(NA_real_, count, 2)
  xy[on, ] <- if (length(on) == 1) matrix(0, 1, 2) else with_seed(1, igraph::layout_nicely(g))
  xy
}

# igraph's plot arguments, under the names they have here.
igraph_style <- function(given) {
  alias <- c(edge.color = "col", edge.width = "lwd", vertex.label = "labels",
             vertex.label.cex = "label_cex")
  for (from in intersect(names(alias), names(given))) {
    value <- given[[from]]
    given[[from]] <- NULL
    if (from == "vertex.label") value <- !is.null(value) && !identical(value, NA)
    given[[alias[[from]]]] <- value
  }
  given
}

# The node positions of arc ends, which a result's network holds as
# positions already.
end_index <- function(ends, names) if (is.character(ends)) match(ends, names) else ends

# Node coordinates as a two-column matrix in the order of the network's nodes.
node_coordinates <- function(net, layout, nodes, fail) {
  names <- net$nodes
  if (!is.null(layout)) {
    if (!(is.matrix(layout) || is.data.frame(layout)) || ncol(layout) < 2)
      fail("'layout' must be a matrix of node coordinates with two columns")
    xy <- as.matrix(layout)[, 1:2, drop = FALSE]
    if (!is.numeric(xy)) fail("'layout' must hold numbers")
    rows <- rownames(xy)
    if (!is.null(rows) && all(names %in% rows)) {
      xy <- xy[match(names, rows), , drop = FALSE]
    } else if (nrow(xy) != length(names)) {
      fail("'layout' must have one row per node (", length(names), "), or the node names as ",
           "row names")
    }
  } else if (!is.null(nodes)) {
    if (!is.data.frame(nodes)) fail("'nodes' must be a data frame of node coordinates")
    columns <- names(nodes)
    cx <- match(TRUE, columns %in% c("x", "X"))
    cy <- match(TRUE, columns %in% c("y", "Y"))
    if (is.na(cx) || is.na(cy))
      fail("'nodes' must have the columns 'x' and 'y'; its columns are ",
           paste0("'", columns, "'", collapse = ", "))
    id <- setdiff(seq_along(columns), c(cx, cy))[1]
    if (is.na(id)) fail("'nodes' must have a column of node names beside 'x' and 'y'")
    pos <- match(names, trimws(node_text(nodes[[id]])))
    if (anyNA(pos)) {
      lost <- names[is.na(pos)]
      fail("'nodes' has no coordinates for the node \"", lost[1], "\"",
           if (length(lost) > 1) sprintf(" and %d more", length(lost) - 1))
    }
    xy <- cbind(as.numeric(nodes[[cx]])[pos], as.numeric(nodes[[cy]])[pos])
  }
  if (anyNA(xy)) fail("the node coordinates hold NA")
  xy
}

# Runs expr with a fixed seed, and leaves the caller's random numbers as
# they were.
with_seed <- function(seed, expr) {
  env <- globalenv()
  old <- if (exists(".Random.seed", env, inherits = FALSE)) get(".Random.seed", env)
  on.exit(if (is.null(old)) rm(".Random.seed", envir = env) else assign(".Random.seed", old, env))
  set.seed(seed)
  expr
}

path_colours <- function(count) {
  if (count <= 8) return(c("#D1495B", "#1F77B4", "#2CA02C", "#EDAE49", "#8E44AD", "#00A6A6",
                           "#E377C2", "#6B4226")[seq_len(count)])
  grDevices::hcl.colors(count, "Dark 3")
}

# Calls fun with our defaults overridden by the user's arguments.
with_defaults <- function(fun, defaults, given) do.call(fun, utils::modifyList(defaults, given))

# The cost by rank, one line per pair.
plot_costs <- function(x, ...) {
  count <- length(x)
  given <- list(...)
  from <- attr(x, "from")
  to <- attr(x, "to")
  several <- length(from) > 1
  title <- if (several) sprintf("The paths of %d pairs", length(from))
           else if (count == 0) sprintf("No paths from %s to %s", from, to)
           else sprintf("The %d %s from %s to %s", count, paths_word(x), from, to)
  if (count == 0) {
    with_defaults(graphics::plot, list(x = 0:1, y = 0:1, type = "n", axes = FALSE, xlab = "rank",
                                       ylab = "cost", main = title), given)
    graphics::box()
    graphics::text(0.5, 0.5, "no paths", cex = 1.2, col = "grey30")
    return(invisible())
  }
  rank <- path_ranks(x)
  pairs <- path_pairs(x)
  drawn <- unique(pairs)
  colours <- if (!is.null(given$col)) rep_len(given$col, length(drawn))
             else if (several) path_colours(length(drawn)) else "#3B6FB6"
  given$col <- NULL
  with_defaults(graphics::plot, list(x = range(rank), y = range(x$cost), type = "n",
                                     xlab = "rank", ylab = "cost", main = title, xaxt = "n"),
                given)
  for (i in seq_along(drawn)) {
    mine <- which(pairs == drawn[i])
    graphics::lines(rank[mine], x$cost[mine], type = "b", pch = 19, col = colours[i])
  }
  if (is.null(given$xaxt) || given$xaxt != "n") {
    ticks <- pretty(range(rank))
    ticks <- ticks[ticks == round(ticks) & ticks >= 1 & ticks <= max(rank)]
    graphics::axis(1, at = if (length(ticks)) ticks else 1)
  }
  if (several) {
    named <- utils::head(seq_along(drawn), 12)
    slots <- pair_slots(x, drawn[named])
    text <- sprintf("%d: %s to %s", drawn[named], from[slots], to[slots])
    if (length(drawn) > 12) text <- c(text, sprintf("and %d more", length(drawn) - 12))
    graphics::legend("bottomright", legend = text, col = c(colours[named], NA)[seq_along(text)],
                     lwd = 2, pch = 19, cex = 0.75, bg = grDevices::adjustcolor("white", 0.85),
                     box.col = "grey70", inset = 0.01, title = "pair")
  }
}

looks_geographic <- function(xy) {
  xy <- xy[!is.na(xy[, 1]), , drop = FALSE]
  all(abs(xy[, 1]) <= 180) && all(abs(xy[, 2]) <= 90) && diff(range(xy[, 1])) < 20 &&
    diff(range(xy[, 2])) < 20
}

# The network of one pair's result at coordinates xy (NA for nodes not
# drawn), with its first `shown` paths.
plot_network <- function(x, xy, shown, labels, label_cex, prefix, ...) {
  net <- attr(x, "network")
  ends <- match(c(attr(x, "from"), attr(x, "to")), net$nodes)
  placed <- !is.na(xy[, 1])
  tail <- end_index(net$from, net$nodes)
  head <- end_index(net$to, net$nodes)
  arcs <- which(placed[tail] & placed[head])
  tail <- tail[arcs]
  head <- head[arcs]
  many <- sum(placed) > 300
  title <- if (length(x) == 0) sprintf("%sNo paths from %s to %s", prefix, attr(x, "from"),
                                       attr(x, "to"))
           else if (shown == 0) sprintf("%sThe network from %s to %s", prefix, attr(x, "from"),
                                        attr(x, "to"))
           else if (shown == 1) sprintf("%sThe best path from %s to %s", prefix, attr(x, "from"),
                                        attr(x, "to"))
           else sprintf("%sThe %d %s from %s to %s", prefix, shown, paths_word(x),
                        attr(x, "from"), attr(x, "to"))
  asp <- if (looks_geographic(xy)) 1 / cos(mean(range(xy[, 2])) * pi / 180) else 1
  # col and lwd are the colours and the width of the paths.
  given <- list(...)
  palette <- if (is.null(given$col)) path_colours(shown) else rep_len(given$col, shown)
  lwd <- if (!is.null(given$lwd)) given$lwd[1] else if (shown <= 5) 3.5 else 2.5
  given$col <- given$lwd <- NULL
  # Room around the network for the names at its edges.
  pad <- function(r) r + c(-1, 1) * (if (diff(r) > 0) diff(r) * 0.07 else max(abs(r), 1))
  with_defaults(graphics::plot, list(x = pad(range(xy[placed, 1])), y = pad(range(xy[placed, 2])),
                                     type = "n",
                                     asp = asp, axes = FALSE, xlab = "", ylab = "", main = title),
                given)

  graphics::segments(xy[tail, 1], xy[tail, 2], xy[head, 1], xy[head, 2], col = "grey78",
                     lwd = if (many) 0.6 else 1.5)
  if (!many) {
    if (isTRUE(attr(x, "directed")) && length(tail) <= 400)
      arrow_at(xy[tail, , drop = FALSE], xy[head, , drop = FALSE], 0.55, "grey60", 0.07, 1)
    graphics::points(xy[placed, , drop = FALSE], pch = 21, bg = "white", col = "grey45", cex = 0.7)
  }

  # Each path runs beside the others at its own offset, so that paths on the
  # same road show as parallel lines and where they part is plain to see.
  gap <- lwd / 96
  drawn <- vector("list", shown)
  for (r in seq_len(shown)) {
    p <- xy[match(x$nodes[[r]], net$nodes), , drop = FALSE]
    drawn[[r]] <- offset_line(p, (r - (shown + 1) / 2) * gap)
    graphics::lines(drawn[[r]], col = palette[r], lwd = lwd, lend = "butt", ljoin = "round")
  }
  # Arrowheads along each path, at staggered places so that paths on the same
  # road do not hide each other's.
  for (r in seq_len(shown))
    path_arrows(drawn[[r]], palette[r], (r - 0.5) / shown, if (shown > 5) 2 else 3)

  if (isTRUE(labels) || (is.na(labels) && sum(placed) <= 40)) {
    others <- setdiff(which(placed), ends)
    if (length(others))
      graphics::text(xy[others, 1], xy[others, 2], net$nodes[others], pos = 3, cex = label_cex,
                     col = "grey25", offset = 0.4, xpd = NA)
  }
  graphics::points(xy[ends, 1], xy[ends, 2], pch = c(21, 22), bg = c("#F2C14E", "#F2C14E"),
                   col = "black", cex = 2, lwd = 1.5)
  if (!isFALSE(labels))
    graphics::text(xy[ends, 1], xy[ends, 2], net$nodes[ends], pos = c(3, 1), font = 2,
                   cex = label_cex * 1.25,
                   offset = 0.8, xpd = NA)
  if (length(x) == 0) {
    usr <- graphics::par("usr")
    graphics::text(mean(usr[1:2]), mean(usr[3:4]), "no paths", cex = 1.2, col = "grey30")
    return(invisible())
  }
  if (shown == 0) return(invisible())  # n = 0: the network and its ends alone
  first <- seq_len(shown)
  place_legend(sprintf("%d: %s (%d arcs)", first, format(x$cost[first], digits = 4),
                       lengths(x$best.paths)[first]),
               palette, lwd, xy[ends, , drop = FALSE],
               xy[unique(match(unlist(x$nodes[seq_len(shown)]), net$nodes)), , drop = FALSE],
               xy[placed, , drop = FALSE])
}

# Arrowheads pointing from a to b, at the fraction at of the way, of a fixed
# size in inches whatever the length of the segment.
arrow_at <- function(a, b, at, col, length, lwd) {
  step <- sqrt(rowSums((b - a)^2))
  keep <- step > 0
  if (!any(keep)) return(invisible())
  a <- a[keep, , drop = FALSE]
  b <- b[keep, , drop = FALSE]
  at <- rep_len(at, length(keep))[keep]
  m <- a + (b - a) * at
  inch <- graphics::par("pin") / abs(diff(matrix(graphics::par("usr"), 2)))
  tip <- m + (b - a) / step[keep] * (0.01 / min(inch))
  graphics::arrows(m[, 1], m[, 2], tip[, 1], tip[, 2], col = col, length = length, lwd = lwd,
                   angle = 28)
}

# count arrowheads along a path, evenly by its drawn length, the first at the
# fraction `phase` of the first stretch.
path_arrows <- function(p, col, phase, count) {
  if (nrow(p) < 2) return(invisible())  # the path without arcs, from a node to itself
  step <- sqrt(rowSums(diff(p)^2))
  total <- sum(step)
  if (total == 0) return(invisible())
  marks <- (seq_len(count) - 1 + phase) * total / count
  reach <- cumsum(step)
  seg <- findInterval(marks, c(0, reach), rightmost.closed = TRUE)
  seg <- pmin(pmax(seg, 1), length(step))
  keep <- step[seg] > 0
  seg <- seg[keep]
  at <- (marks[keep] - (reach[seg] - step[seg])) / step[seg]
  a <- p[seg, , drop = FALSE]
  b <- p[seg + 1, , drop = FALSE]
  arrow_at(a, b, pmin(pmax(at, 0), 1), "black", 0.12, 3.5)
  arrow_at(a, b, pmin(pmax(at, 0), 1), col, 0.11, 2)
}

# The line p moved sideways by shift inches (to the left of its way when
# positive), on the current plot's scales.
offset_line <- function(p, shift) {
  if (nrow(p) < 2 || shift == 0) return(p)
  inch <- graphics::par("pin") / abs(diff(matrix(graphics::par("usr"), 2)))
  q <- sweep(p, 2, inch, "*")
  keep <- c(TRUE, rowSums(abs(diff(q))) > 0)
  q <- q[keep, , drop = FALSE]
  if (nrow(q) < 2) return(p[keep, , drop = FALSE])
  d <- diff(q)
  d <- d / sqrt(rowSums(d^2))
  normal <- cbind(-d[, 2], d[, 1])
  m <- nrow(normal)
  # At a bend, the mean of the two normals, lengthened so that both offset
  # segments keep their distance (up to a limit at sharp turns).
  v <- rbind(normal[1, ], (normal[-1, , drop = FALSE] + normal[-m, , drop = FALSE]) / 2,
             normal[m, ])
  len2 <- rowSums(v^2)
  v <- v / pmax(len2, 0.25)
  sweep(q + v * shift, 2, inch, "/")
}

# The legend in the corner that covers no end node, the fewest path nodes
# and then the fewest other nodes.
place_legend <- function(text, col, lwd, ends, on_paths, all) {
  corners <- c("topright", "topleft", "bottomright", "bottomleft", "bottom", "top", "right", "left")
  score <- vapply(corners, function(where) {
    box <- graphics::legend(where, legend = text, lwd = lwd, cex = 0.8, bty = "n", plot = FALSE,
                            inset = 0.01)$rect
    inside <- function(p) sum(p[, 1] >= box$left & p[, 1] <= box$left + box$w &
                              p[, 2] <= box$top & p[, 2] >= box$top - box$h)
    1e6 * inside(ends) + 1000 * inside(on_paths) + inside(all)
  }, 0)
  graphics::legend(corners[which.min(score)], legend = text, col = col, lwd = lwd, cex = 0.8,
                   bg = grDevices::adjustcolor("white", 0.85), box.col = "grey70", inset = 0.01,
                   title = "rank: cost (arcs)")
}

# What the paths of a title are: routes chosen with limited overlap are
# alternatives, not the next best ones.
paths_word <- function(x) if (is.null(x$overlap)) "best paths" else "alternatives"
