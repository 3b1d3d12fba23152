# The result of a query: the paths the native query built, with what they
# were asked and the network they ran on, the views of its input (row
# names, geometry, igraph sequences), and the warning of pairs without one.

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

# Pairs without a path are said, as igraph says "Couldn't reach some
# vertices": the count and the first few.
warn_unreached <- function(res, max_cost) {
  none <- pairs_unreached(res)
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
