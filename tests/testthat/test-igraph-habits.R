# igraph habits: vertex ids and selections, edge attributes as weights, mode,
# and vpaths/epaths shaped as igraph's own k_shortest_paths() returns them.

# An acyclic graph with weights that are distinct powers of two, so that no
# two paths cost the same and the order of the paths is fixed.
dag <- function() {
  arcs <- data.frame(from = c("s", "s", "a", "a", "b", "b", "c", "a", "c"),
                     to = c("a", "b", "b", "c", "c", "t", "t", "t", "d"))
  g <- igraph::graph_from_data_frame(arcs, directed = TRUE,
                                     vertices = data.frame(name = c("s", "a", "b", "c", "d", "t")))
  igraph::E(g)$length <- 2^c(3, 6, 0, 2, 1, 7, 4, 8, 5)
  g
}

# Code as written for the result of igraph's k_shortest_paths().
routes_table <- function(ksp, g) {
  data.frame(
    vertices = vapply(ksp$vpaths, function(vs) paste(as.integer(vs), collapse = " "), ""),
    names = vapply(ksp$vpaths, function(vs) paste(igraph::as_ids(vs), collapse = ">"), ""),
    edges = vapply(ksp$epaths, function(es) paste(as.integer(es), collapse = " "), ""),
    cost = vapply(ksp$epaths, function(es) sum(igraph::E(g)$length[as.integer(es)]), 0),
    hops = vapply(ksp$epaths, length, 0L),
    stringsAsFactors = FALSE)
}

# The k cheapest simple paths by igraph itself: its k_shortest_paths() where
# the installed igraph has it (1.5 and later), else every simple path sorted
# by cost, which on an acyclic graph are all the paths there are.
igraph_reference <- function(g, from, to, k) {
  if (exists("k_shortest_paths", envir = asNamespace("igraph")))
    return(igraph::k_shortest_paths(g, from, to, k = k, weights = igraph::E(g)$length))
  vpaths <- igraph::all_simple_paths(g, from, to, mode = "out")
  epaths <- lapply(vpaths, function(vs) igraph::E(g, path = vs))
  cost <- vapply(epaths, function(es) sum(igraph::E(g)$length[as.integer(es)]), 0)
  keep <- order(cost)[seq_len(min(k, length(cost)))]
  list(vpaths = vpaths[keep], epaths = epaths[keep])
}

test_that("code for igraph's k_shortest_paths() runs on kpaths' result with the same ids", {
  skip_if_not_installed("igraph")
  g <- dag()
  ours <- k_best_paths(g, "s", "t", k = 6, weight = "length")
  expect_true(all(vapply(ours$vpaths, inherits, NA, "igraph.vs")))
  expect_true(all(vapply(ours$epaths, inherits, NA, "igraph.es")))
  ref <- igraph_reference(g, "s", "t", 6)
  expect_identical(length(ours$vpaths), length(ref$vpaths))
  expect_identical(routes_table(ours, g), routes_table(ref, g))
  expect_equal(routes_table(ours, g)$cost, ours$cost)
  # the sequences belong to the graph: igraph's own functions take them
  expect_equal(igraph::vcount(igraph::induced_subgraph(g, ours$vpaths[[1]])),
                   length(ours$nodes[[1]]))
  expect_equal(igraph::ecount(igraph::subgraph.edges(g, ours$epaths[[2]])),
                   length(ours$edges[[2]]))
  # and so does x[i]
  expect_identical(routes_table(ours[2:3], g), routes_table(ours, g)[2:3, ], ignore_attr = TRUE)
})

test_that("from and to may be vertex ids or one-vertex selections of a named graph", {
  skip_if_not_installed("igraph")
  g <- dag()
  ref <- k_best_paths(g, "s", "t", k = 3, weight = "length")
  vs <- igraph::V(g)
  for (ends in list(list(1, 6), list(1L, "t"), list(vs[1], vs[6]), list(vs["s"], vs[name == "t"])))
    expect_identical(k_best_paths(g, ends[[1]], ends[[2]], k = 3, weight = "length")$edges,
                     ref$edges, info = deparse(ends))
  expect_error(k_best_paths(g, 7, "t", weight = "length"),
               "'from' \\(7\\) is not a vertex id of the graph: its ids run from 1 to 6",
               class = "kpaths_unknown_node")
  # a selection of several vertices is several pairs
  both <- k_best_paths(g, vs[1:2], "t", k = 3, weight = "length")
  expect_identical(attr(both, "from"), c("s", igraph::V(g)$name[2]))
  expect_identical(both$edges[both$pair == 1], ref$edges)
})

test_that("weights come from the named edge attribute, from weights =, or are 1", {
  skip_if_not_installed("igraph")
  g <- dag()
  m <- igraph::ecount(g)
  # no 'weight' attribute and no 'weight' argument: igraph counts edges
  expect_equal(k_best_paths(g, "s", "t")$cost, 2)
  expect_equal(k_best_paths(g, "s", "t", weights = NA)$cost, 2)
  expect_equal(k_best_paths(g, "s", "t", weight = "length")$cost, 2^3 + 2^0 + 2^1 + 2^4)
  expect_equal(k_best_paths(g, "s", "t", weight = "length", weights = rep(1, m))$cost, 2)
  igraph::E(g)$weight <- igraph::E(g)$length
  expect_equal(k_best_paths(g, "s", "t")$cost, 2^3 + 2^0 + 2^1 + 2^4)
  expect_equal(k_best_paths(g, "s", "t", weights = NA)$cost, 2)
  expect_error(k_best_paths(g, "s", "t", weight = "lenght"),
               "no edge attribute of the igraph graph; its edge attributes are 'length', 'weight'",
               class = "kpaths_bad_weight")
  expect_error(k_best_paths(g, "s", "t", weights = 1:2), "one weight per arc: 9, not 2",
               class = "kpaths_bad_weight")
})

test_that("mode follows igraph's meaning on a directed graph", {
  skip_if_not_installed("igraph")
  g <- dag()
  out <- k_best_paths(g, "s", "t", k = 4, weight = "length")
  back <- k_best_paths(g, "t", "s", k = 4, weight = "length", mode = "in")
  expect_identical(back$nodes, lapply(out$nodes, rev))
  expect_identical(back$edges, lapply(out$edges, rev))
  expect_identical(lapply(back$vpaths, as.integer),
                   lapply(out$vpaths, function(v) rev(as.integer(v))))
  expect_identical(back$best.paths[[1]], rev(sub("(.*)~(.*)", "\\2~\\1", out$best.paths[[1]])))
  # the network keeps the direction of the graph's own edges
  expect_identical(attr(back, "network")[c("from", "to")], attr(out, "network")[c("from", "to")])
  expect_warning(none <- k_best_paths(g, "t", "s", weight = "length"), class = "kpaths_no_path")
  expect_length(none, 0)
  both <- k_best_paths(g, "d", "t", k = 3, weight = "length", mode = "all")
  arcs <- igraph::as_data_frame(g)
  ref <- k_best_paths(arcs, "d", "t", k = 3, weight = "length", directed = FALSE)
  expect_identical(both$edges, ref$edges)
  expect_false(attr(both, "directed"))
  if (exists("k_shortest_paths", envir = asNamespace("igraph"))) {
    ksp <- igraph::k_shortest_paths(g, "t", "s", k = 4, mode = "in", weights = igraph::E(g)$length)
    expect_identical(routes_table(back, g), routes_table(ksp, g))
  }
})

test_that("tidygraph and sfnetworks graphs are igraph graphs underneath", {
  skip_if_not_installed("igraph")
  skip_if_not_installed("tidygraph")
  arcs <- igraph::as_data_frame(dag())
  tg <- tidygraph::tbl_graph(edges = arcs, directed = TRUE)
  res <- k_best_paths(tg, "s", "t", k = 3, weight = "length")
  expect_identical(res$edges, k_best_paths(arcs, "s", "t", k = 3, weight = "length")$edges)
})

test_that("the x and y vertex attributes of an igraph graph place the nodes of the plot", {
  skip_if_not_installed("igraph")
  g <- dag()
  igraph::V(g)$x <- c(0, 1, 1, 2, 2, 30)
  igraph::V(g)$y <- c(0, 1, -1, 1, -1, 0)
  res <- k_best_paths(g, "s", "t", k = 2, weight = "length")
  usr <- on_device(function() {
    plot(res, asp = NA)
    graphics::par("usr")
  })
  # the frame spans the given x coordinates (with room for the names)
  expect_lt(usr[1], 0)
  expect_gt(usr[2], 30)
  expect_lt(usr[2], 35)
})
