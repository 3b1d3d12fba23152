# plot() of results of several pairs, of paths without arcs, and of large
# networks without coordinates.

pairs_net <- data.frame(from = c("a", "b", "c", "a", "d"), to = c("b", "c", "d", "d", "e"),
                        weight = c(1, 1, 1, 4, 1))
pairs_xy <- data.frame(node = c("a", "b", "c", "d", "e"), x = c(0, 1, 2, 3, 4),
                       y = c(0, 1, 1, 0, 0))

test_that("a path of one node, and a network of only the two ends, are drawn", {
  one <- k_best_paths(pairs_net, "a", "a")
  expect_identical(one$nodes[[1]], "a")
  expect_identical(on_device(function() plot(one, nodes = pairs_xy)), one)
  ends_only <- k_best_paths(data.frame(from = "a", to = "b", weight = 1), "a", "b")
  expect_identical(on_device(function() plot(ends_only,
                                             nodes = data.frame(n = c("a", "b"), x = 0:1,
                                                                y = 0))),
                   ends_only)
  skip_if_not_installed("igraph")
  expect_identical(on_device(function() plot(one)), one)
  expect_identical(on_device(function() plot(ends_only)), ends_only)
})

test_that("a subset carries only its own pairs", {
  res <- k_best_paths(pairs_net, c("a", "b", "c"), "e", k = 2)
  sub <- res[res$pair == 1]
  expect_identical(attr(sub, "from"), "a")
  expect_identical(attr(sub, "to"), "e")
  expect_identical(sub$pair, c(1L, 1L))
  expect_identical(sub$found, 2L)
  expect_output(print(sub), "<kpaths> 2 paths from \"a\" to \"e\"")
  expect_identical(as.data.frame(sub, by = "path")$origin, c("a", "a"))
  expect_identical(drawn_args("title", "main", function() plot(sub, nodes = pairs_xy)),
                   list("The 2 best paths from a to e"))
  alt <- k_best_paths(pairs_net, "a", "e", k = 2, max_overlap = 0.5)
  expect_identical(drawn_args("title", "main", function() plot(alt, nodes = pairs_xy)),
                   list("The 2 alternatives from a to e"))
  expect_identical(drawn_args("title", "main", function() plot(alt, type = "cost")),
                   list("The 2 alternatives from a to e"))
  both <- res[res$pair != 1]
  expect_identical(attr(both, "from"), c("b", "c"))
  expect_output(print(both), "pair 3: \"c\" to \"e\", 1 path")
  expect_identical(both[both$pair == 3]$cost, 2)
})

test_that("a result of many pairs draws a panel per pair, or the chosen pairs", {
  res <- k_best_paths(pairs_net, c("a", "b", "c"), "e", k = 2)
  legends <- legends_of(function() plot(res, nodes = pairs_xy))
  expect_length(legends, 3)
  expect_length(legends[[3]], 1)  # pair 3 has one path
  expect_identical(drawn_args("title", "main", function() plot(res, nodes = pairs_xy)),
                   list("pair 1: The 2 best paths from a to e", "pair 2: The best path from b to e",
                        "pair 3: The best path from c to e"))
  expect_length(legends_of(function() plot(res, nodes = pairs_xy, pair = 2)), 1)
  expect_message(legends <- legends_of(function() plot(res, nodes = pairs_xy, max_panels = 2)),
                 "first 2 of 3 pairs; 1 left out", class = "kpaths_plot_pairs")
  expect_length(legends, 2)
  expect_error(plot(res, pair = 4), "'pair' must be numbers of pairs of the result: from 1 to 3")
  # The cost plot: a line per pair.
  lines <- drawn_args("lines", "x", function() plot(res, type = "cost"))
  expect_identical(lines, list(1:2, 1L, 1L))
  expect_identical(legends_of(function() plot(res, type = "cost"))[[1]],
                   c("1: a to e", "2: b to e", "3: c to e"))
  # A pair without a path has its panel too.
  none <- suppressWarnings(k_best_paths(pairs_net, c("a", "e"), "c"))
  expect_identical(on_device(function() plot(none, nodes = pairs_xy)), none)
})

test_that("without coordinates, a large network draws only the nodes of the paths", {
  skip_if_not_installed("igraph")
  side <- 60  # a grid of 3,600 nodes
  grid <- expand.grid(r = seq_len(side), c = seq_len(side))
  id <- function(r, c) (r - 1) * side + c
  across <- grid[grid$c < side, ]
  down <- grid[grid$r < side, ]
  net <- data.frame(from = c(id(across$r, across$c), id(down$r, down$c)),
                    to = c(id(across$r, across$c + 1), id(down$r + 1, down$c)), weight = 1)
  res <- k_best_paths(net, 1, id(4, 4), k = 3)
  on_paths <- length(unique(unlist(res$nodes)))
  expect_message(drawn <- drawn_args("points", "x", function() plot(res)),
                 sprintf("only the %d nodes of the paths are drawn \\(of 3600\\).*'nodes'",
                         on_paths),
                 class = "kpaths_plot_layout")
  # The nodes drawn: those of the three paths, then the two ends again.
  expect_identical(nrow(drawn[[1]]), on_paths)
  expect_length(drawn, 2)
})
