# What a transport modeller met building route sets on real networks: node
# ids as numbers, link tables with other column names, pairs without a
# path, two-way link lists, graphs without weights.

test_that("numbers name nodes as they are written, for every form of id", {
  big <- c(1, 100000, 3, 2e6)
  for (ids in list(big, as.integer(big))) {
    d <- data.frame(from = ids[c(1, 2, 3)], to = ids[c(2, 3, 4)], w = 1)
    res <- k_best_paths(d, 1, 2e6, weight = "w")
    expect_identical(res$nodes[[1]], c("1", "100000", "3", "2000000"), info = typeof(ids))
    expect_identical(format(res), "1 -> 100000 -> 3 -> 2000000")
    expect_identical(res$best.paths[[1]][1], "1~100000")
    for (asked in list(100000, 1e5, 100000L, "100000", "1e5"))
      expect_identical(k_best_paths(d, asked, 3, weight = "w")$nodes[[1]], c("100000", "3"),
                       info = paste(typeof(ids), asked))
    g <- kpaths_graph(d, weight = "w")
    expect_identical(g$nodes, c("1", "100000", "3", "2000000"))
    many <- k_best_paths(g, c(1, 1e5), 2e6)
    expect_identical(as.data.frame(many, by = "pair")$origin, c("1", "100000"))
    expect_error(k_best_paths(d, 5, 3, weight = "w"),
                 "numeric node names run from 1 to 2000000$", class = "kpaths_unknown_node")
  }
  # Whole numbers beyond the integer range, as OpenStreetMap has them.
  osm <- data.frame(from = c(5e9, 1e5, 5e9), to = c(1e5, 2^53, -0), w = 1)
  g <- kpaths_graph(osm, weight = "w")
  expect_identical(g$nodes, c("5000000000", "100000", "9007199254740992", "0"))
  expect_identical(k_best_paths(g, 5e9, 2^53)$nodes[[1]],
                   c("5000000000", "100000", "9007199254740992"))
  expect_identical(k_best_paths(osm, "5000000000", 0, weight = "w")$cost, 1)
  # Ids of mixed types, and beyond the integer range.
  d <- data.frame(from = c(3e9, 100000), to = c("100000", "x"), w = 1)
  expect_identical(k_best_paths(d, 3e9, "x", weight = "w")$nodes[[1]],
                   c("3000000000", "100000", "x"))
  if (requireNamespace("igraph", quietly = TRUE)) {
    # igraph names its vertices by as.character(): "1e+05" is found as 100000.
    g <- igraph::graph_from_data_frame(data.frame(from = c(1, 100000), to = c(100000, 3)))
    expect_identical(k_best_paths(g, "100000", "3", weight = NULL)$nodes[[1]],
                     c("1e+05", "3"))
  }
})

test_that("ends taken from the first two columns are said, and name the columns in errors", {
  links <- data.frame(link_id = 1:3, a_node = c(10, 20, 30), b_node = c(20, 30, 40),
                      minutes = 1)
  expect_message(res <- k_best_paths(links, 1, 10, weight = "minutes"),
                 "first two columns, 'link_id' and 'a_node'", class = "kpaths_end_columns")
  expect_length(res, 1)
  err <- expect_error(suppressMessages(k_best_paths(links, 10, 40, weight = "minutes")),
                      class = "kpaths_unknown_node")
  expect_match(conditionMessage(err),
               "'to' \\(\"40\"\\) is not a node of the graph.*columns 'link_id' and 'a_node'")
  # The same error of a graph object, made once.
  g <- suppressMessages(kpaths_graph(links, weight = "minutes"))
  expect_error(k_best_paths(g, 10, 40), "columns 'link_id' and 'a_node'")
  # Named columns say nothing.
  named <- data.frame(id = 1:3, from = c(10, 20, 30), to = c(20, 30, 40), minutes = 1)
  expect_silent(k_best_paths(named, 10, 40, weight = "minutes"))
  expect_error(k_best_paths(named, 1, 40, weight = "minutes"), "not a node of the graph; its")
})

test_that("pairs without a path are counted, warned of and shown", {
  d <- data.frame(from = c("a", "b", "c"), to = c("b", "c", "a"), weight = 1)
  w <- expect_warning(res <- k_best_paths(d, c("a", "b", "a"), c("c", "z", "z"), k = 2,
                                          nodes = "z"),
                      "2 of 3 pairs have no path: pair 2 \\(\"b\" to \"z\"\\), pair 3 \\(\"a\" to \"z\"\\)",
                      class = "kpaths_no_path")
  expect_s3_class(w, "kpaths_warning")
  expect_identical(res$found, c(2L, 0L, 0L))
  expect_identical(as.data.frame(res, by = "pair"),
                   data.frame(pair = 1:3, origin = c("a", "b", "a"),
                              destination = c("c", "z", "z"), found = c(2L, 0L, 0L),
                              best_cost = c(2, NA, NA)))
  expect_identical(unname(summary(res)$found), c(2L, 0L, 0L))
  expect_output(print(summary(res)), "2 pairs without a path \\(pair 2, pair 3\\)")
  expect_output(print(res), "no path for 2 pairs: pair 2 \\(\"b\" to \"z\"\\)")
  expect_output(print(res), "2 paths of 3 pairs, 2 without a path")
  # One pair, and a pair beyond max_cost.
  expect_warning(one <- k_best_paths(d, "a", "z", nodes = "z"), "^no path from \"a\" to \"z\"$",
                 class = "kpaths_no_path")
  expect_identical(one$found, 0L)
  expect_warning(k_best_paths(d, "a", "c", max_cost = 1), "no path within 'max_cost'")
  # Many pairs: the first few are named, the rest counted.
  expect_warning(k_best_paths(d, "a", rep("z", 5), nodes = "z"), "pair 3 .* and 2 more")
  expect_silent(k_best_paths(d, c("a", "b"), "c"))
})

test_that("an undirected graph with links given both ways says so", {
  two_way <- data.frame(from = c("a", "b", "b", "c", "a"), to = c("b", "a", "c", "b", "c"),
                        weight = c(1, 1, 1, 1, 5))
  expect_warning(k_best_paths(two_way, "a", "c", directed = FALSE),
                 "2 of its links are also given the other way round", class = "kpaths_two_way")
  expect_warning(k_best_paths(two_way, "a", "c", mode = "all"),
                 "^mode = \"all\" walks every arc both ways, .* or keep mode = \"out\"",
                 class = "kpaths_two_way")
  # Beyond 46,340 nodes the keys of two node numbers overflowed R's integers:
  # a line with one chord warned of a link given both ways, and NA warnings.
  n <- 50000
  line <- data.frame(from = c(1:(n - 1), n), to = c(2:n, 45000), weight = 1)
  expect_no_warning(k_best_paths(line, 1, n, directed = FALSE))
  expect_warning(k_best_paths(rbind(line, data.frame(from = n, to = n - 1, weight = 1)), 1, n,
                              directed = FALSE),
                 "1 of its links is also given the other way round", class = "kpaths_two_way")
  expect_warning(kpaths_graph(two_way[-2, ], directed = FALSE),
                 "1 of its links is also given")
  expect_silent(k_best_paths(two_way, "a", "c"))
  expect_silent(k_best_paths(two_way[c(1, 3, 5), ], "a", "c", directed = FALSE))
  # Self-loops and parallel arcs in one direction are not two-way links.
  expect_silent(k_best_paths(data.frame(from = c("a", "a", "b"), to = c("a", "b", "b")), "a", "b",
                             weight = NULL, directed = FALSE))
})

test_that("an igraph graph without the weight attribute says once that edges weigh 1", {
  skip_if_not_installed("igraph")
  g <- igraph::make_ring(5)
  igraph::E(g)$len <- 1:5
  msgs <- character(0)
  res <- withCallingHandlers(k_best_paths(g, 1, 3, k = 2), kpaths_unweighted = function(m) {
    msgs <<- c(msgs, conditionMessage(m))
    invokeRestart("muffleMessage")
  })
  expect_length(msgs, 1)
  expect_match(msgs, "no edge attribute 'weight', so every edge weighs 1.*its edge attributes are 'len'")
  expect_identical(res$cost, c(2, 3))
  expect_message(k_best_paths(igraph::make_ring(3), 1, 2), "it has none")
  expect_silent(k_best_paths(g, 1, 3, weight = "len"))
  expect_silent(k_best_paths(g, 1, 3, weight = NULL))
})

test_that("k = Inf lists every path where no cycle joins the ends", {
  dag <- c("a~b", "b~c", "a~c", "c~d", "b~d")
  res <- k_best_paths(dag, "a", "d", k = Inf, weights = c(1, 1, 3, 1, 5))
  expect_identical(res$cost, c(3, 4, 6))
  expect_identical(res$cost, k_best_paths(dag, "a", "d", k = Inf, weights = c(1, 1, 3, 1, 5),
                                          simple = TRUE)$cost)
  # A cycle elsewhere in the graph does not matter; one on the way does.
  away <- c(dag, "x~y", "y~x")
  expect_length(k_best_paths(away, "a", "d", k = Inf, weights = rep(1, 7)), 3)
  err <- expect_error(k_best_paths(c(dag, "c~b"), "a", "d", k = Inf, weights = rep(1, 6)),
                      "'k = Inf' needs a finite 'max_cost'", class = "kpaths_infinite_paths")
  expect_match(conditionMessage(err), "from \"a\" to \"d\"")
  expect_error(k_best_paths(dag, "a", "d", k = Inf, weights = rep(1, 5), directed = FALSE),
               class = "kpaths_infinite_paths")
  # An end that cannot be reached has no way, so no cycle on it: no path.
  apart <- suppressWarnings(k_best_paths(c("a~b", "c~d"), "a", "d", k = Inf, weights = c(1, 1),
                                         directed = FALSE))
  expect_identical(apart$found, 0L)
  # Many pairs on threads, and a state graph.
  g <- kpaths_graph(dag, weights = rep(1, 5))
  expect_identical(k_best_paths(g, c("a", "b", "c"), "d", k = Inf, threads = 2)$found,
                   c(3L, 2L, 1L))
  states <- state_graph("1111")
  expect_length(k_best_paths(states, "0000", "1111", k = Inf), 24)
})
