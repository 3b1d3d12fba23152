#' Paths as simple features
#'
#' `sf::st_as_sf()` of a result gives one LINESTRING per path, with its
#' `pair`, `origin`, `destination`, `rank`, `cost` and number of `arcs`, in
#' the order of the paths. The lines follow the geometry of the input where
#' it has one: the LINESTRINGs of an sf data frame of arcs, or the edges of
#' an sfnetwork, each turned to the way the path travels it; else they join
#' the places of the nodes: `nodes` or `layout` (as for [plot()][plot.kpaths]),
#' the node geometry of an sfnetwork, or the `x` and `y` vertex attributes of
#' an igraph graph.
#'
#' The method is registered when the sf package is loaded; sf is needed only
#' for it.
#'
#' @param x A `"kpaths"` result of [k_best_paths()].
#' @param nodes,layout Node coordinates, as for [plot()][plot.kpaths]; they win
#'   over the geometry of the input.
#' @param crs The coordinate reference system, when the input geometry has
#'   none (or coordinates are given).
#' @param ... Not used.
#' @return An sf data frame, one row per path.
#' @name st_as_sf.kpaths
#' @examples
#' roads <- data.frame(from = c("a", "a", "b"), to = c("b", "c", "c"), weight = c(1, 3, 1))
#' res <- k_best_paths(roads, "a", "c", k = 2)
#' where <- data.frame(node = c("a", "b", "c"), x = c(0, 1, 2), y = c(0, 1, 0))
#' if (requireNamespace("sf", quietly = TRUE)) sf::st_as_sf(res, nodes = where)
#' @exportS3Method sf::st_as_sf
st_as_sf.kpaths <- function(x, ..., nodes = NULL, layout = NULL, crs = NULL) {
  fail <- failing_in(sys.call())
  if (!requireNamespace("sf", quietly = TRUE))
    fail("the sf package is needed for sf output", .class = "kpaths_missing_package")
  lines <- path_lines(x, nodes, layout, fail)
  if (is.null(crs)) crs <- lines$crs
  if (is.null(crs)) crs <- NA
  geometry <- sf::st_sfc(lapply(lines$coordinates, sf::st_linestring), crs = crs)
  table <- as.data.frame(x, by = "path")
  table$path <- NULL
  sf::st_sf(table, geometry = geometry)
}

# The coordinates of every path as a matrix of points in travel order, and
# the reference system of the input geometry (NULL when it has none).
path_lines <- function(x, nodes, layout, fail) {
  net <- attr(x, "network")
  paths <- unclass(x)
  # The node positions of every path, found at once.
  steps <- lengths(paths$nodes)
  at <- split(match(unlist(paths$nodes, use.names = FALSE), net$nodes),
              rep.int(seq_along(steps), steps))
  at <- unname(at[as.character(seq_along(steps))])
  if (is.null(nodes) && is.null(layout) && !is.null(net$edge_geometry)) {
    geometry <- net$edge_geometry
    tail <- end_index(net$from, net$nodes)
    coords <- Map(function(edges, visited) {
      if (length(edges) == 0) return(matrix(numeric(0), 0, 2))
      parts <- lapply(seq_along(edges), function(i) {
        m <- unclass(geometry[[edges[i]]])
        m <- matrix(m, ncol = if (is.matrix(m)) ncol(m) else length(m))
        # Travelled from its second end: the line turned round.
        if (tail[edges[i]] != visited[i]) m <- m[rev(seq_len(nrow(m))), , drop = FALSE]
        m
      })
      join_parts(parts)
    }, paths$edges, at)
    return(list(coordinates = one_node_lines(coords, at, net, NULL),
                crs = attr(geometry, "crs")))
  }
  crs <- NULL
  if (is.null(nodes) && is.null(layout)) {
    if (!is.null(net$node_geometry)) {
      layout <- do.call(rbind, lapply(net$node_geometry, function(p) as.numeric(unclass(p))[1:2]))
      crs <- attr(net$node_geometry, "crs")
    } else {
      layout <- net$layout
    }
  }
  if (is.null(nodes) && is.null(layout))
    fail("the result has no coordinates: its input had no geometry; give the places of its ",
         "nodes as 'nodes' (a data frame with 'x' and 'y') or 'layout'")
  xy <- node_coordinates(net, layout, nodes, fail)
  coords <- lapply(at, function(v) unname(xy[v, , drop = FALSE]))
  list(coordinates = one_node_lines(coords, at, net, xy), crs = crs)
}

# Lines of one after another, without repeating the point where they meet.
join_parts <- function(parts) {
  if (length(parts) == 0) return(matrix(numeric(0), 0, 2))
  out <- parts[[1]]
  for (p in parts[-1]) {
    if (nrow(out) && nrow(p) && isTRUE(all(out[nrow(out), ] == p[1, ]))) p <- p[-1, , drop = FALSE]
    out <- rbind(out, p)
  }
  unname(out)
}

# A path without arcs is the line from its node to itself; a LINESTRING
# needs two points.
one_node_lines <- function(coords, at, net, xy) {
  for (i in which(vapply(coords, nrow, 0L) < 2)) {
    node <- at[[i]][1]
    point <- if (!is.null(xy)) xy[node, ] else {
      # From the geometry of an arc at the node.
      tail <- end_index(net$from, net$nodes)
      head <- end_index(net$to, net$nodes)
      arc <- which(tail == node | head == node)[1]
      if (is.na(arc)) {
        coords[[i]] <- matrix(numeric(0), 0, 2)  # a node without arcs: an empty line
        next
      }
      m <- unclass(net$edge_geometry[[arc]])
      m <- matrix(m, ncol = if (is.matrix(m)) ncol(m) else length(m))
      if (tail[arc] == node) m[1, ] else m[nrow(m), ]
    }
    coords[[i]] <- unname(rbind(point, point))
  }
  coords
}
