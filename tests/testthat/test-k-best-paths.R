# A small network with a parallel arc (rows 4 and 5) and a cycle a -> b -> a.
roads <- data.frame(
  from = c("a", "b", "a", "b", "b", "c"),
  to = c("b", "a", "c", "c", "c", "d"),
  minutes = c(1, 1, 5, 2, 3, 1),
  stringsAsFactors = FALSE)

test_that("a data frame gives costs, labels, nodes and the input rows of each path", {
  res <- k_best_paths(roads, "a", "d", k = 4, weight = "minutes")
  expect_s3_class(res, "kpaths")
  expect_named(res, c("best.paths", "path.weights", "cost", "nodes", "edges", "pair", "rank",
                      "found"))
  expect_identical(res$found, 4L)
  expect_identical(res$pair, rep(1L, 4))
  expect_identical(res$rank, 1:4)
  expect_equal(res$cost, c(4, 5, 6, 6))
  expect_identical(res$best.paths[[1]], c("a~b", "b~c", "c~d"))
  expect_identical(res$nodes[[1]], c("a", "b", "c", "d"))
  # the two b -> c arcs are told apart by their rows
  expect_identical(res$edges[[1]], c(1L, 4L, 6L))
  expect_identical(res$edges[[2]], c(1L, 5L, 6L))
  expect_identical(res$best.paths[[2]], c("a~b", "b~c", "c~d"))
  expect_equal(res$path.weights[[2]], c(1, 3, 1))
  expect_setequal(lapply(res$edges[3:4], identity), list(c(3L, 6L), c(1L, 2L, 1L, 4L, 6L)))
  for (i in seq_along(res$cost)) {
    expect_equal(sum(roads$minutes[res$edges[[i]]]), res$cost[i])
    expect_equal(res$path.weights[[i]], roads$minutes[res$edges[[i]]])
  }
  expect_length(res, 4)
})

test_that("weight = NULL weighs every arc 1, with ends of any column type", {
  arcs <- data.frame(u = c(1, 2, 1), v = factor(c("2", "3", "3")))
  expect_error(k_best_paths(arcs, 1, "3", k = 5), class = "kpaths_bad_weight")
  res <- k_best_paths(arcs, 1, "3", k = 5, weight = NULL)
  expect_equal(res$cost, c(1, 2))
  expect_identical(res$nodes, list(c("1", "3"), c("1", "2", "3")))
  expect_identical(res$edges, list(3L, c(1L, 2L)))
})

test_that("labels with weights give the same paths as the data frame", {
  labels <- paste(roads$from, roads$to, sep = "~")
  a <- k_best_paths(labels, "a", "d", k = 4, weights = roads$minutes)
  b <- k_best_paths(roads, "a", "d", k = 4, weight = "minutes")
  expect_identical(unclass(a)[names(a)], unclass(b)[names(b)])
})

test_that("the entry point and k_best_paths() agree on costs and labels", {
  labels <- paste(roads$from, roads$to, sep = "~")
  for (directed in c(TRUE, FALSE)) {
    res <- quietly(k_best_paths(labels, "a", "d", k = 20, weights = roads$minutes,
                                directed = directed))
    low <- bz(c("a", "b", "c", "d"), labels, roads$minutes, "a", "d", k = 20L,
              directed = as.integer(directed))
    expect_identical(res$best.paths, low$best.paths)
    expect_identical(res$path.weights, low$path.weights)
  }
})

test_that("undirected arcs used backwards keep their position and turn their label", {
  res <- k_best_paths(c("x~y", "z~y"), "x", "z", weights = c(2, 3), directed = FALSE)
  expect_identical(res$best.paths, list(c("x~y", "y~z")))
  expect_identical(res$nodes, list(c("x", "y", "z")))
  expect_identical(res$edges, list(c(1L, 2L)))
  expect_equal(res$cost, 5)
})

test_that("'nodes' adds nodes without arcs; a node without a path gives no paths", {
  expect_warning(res <- k_best_paths(roads[, 1:2], "a", "lonely", nodes = "lonely", weight = NULL),
                 class = "kpaths_no_path")
  expect_length(res, 0)
  expect_identical(res$best.paths, list())
  expect_identical(res$cost, numeric(0))
  expect_output(print(res), "0 paths")
  expect_identical(nrow(as.data.frame(res)), 0L)
  res <- k_best_paths(roads, "a", "a", k = 2, weight = "minutes")
  expect_equal(res$cost, c(0, 2))
  expect_identical(res$nodes[[1]], "a")
})

test_that("an igraph graph brings its names, weights and directedness", {
  skip_if_not_installed("igraph")
  g <- igraph::graph_from_data_frame(roads, directed = TRUE)
  igraph::E(g)$weight <- roads$minutes
  res <- k_best_paths(g, "a", "d", k = 4)
  ref <- k_best_paths(roads, "a", "d", k = 4, weight = "minutes")
  expect_identical(unclass(res)[names(ref)], unclass(ref)[names(ref)])

  ring <- igraph::make_ring(5)  # no names, no weights, undirected
  res <- k_best_paths(ring, 1, 3, k = 3)
  expect_false(attr(res, "directed"))
  expect_equal(res$cost, c(2, 3, 4))
  expect_identical(res$nodes[[1]], c("1", "2", "3"))
  expect_identical(res$nodes[[2]], c("1", "5", "4", "3"))
  expect_identical(res$edges[[2]], c(5L, 4L, 3L))
  expect_error(k_best_paths(ring, 1, 3, directed = TRUE), "taken from the igraph graph")
})

test_that("max_cost stops at the first path beyond it, also with k = Inf", {
  res <- k_best_paths(roads, "a", "d", k = 10, weight = "minutes", max_cost = 5)
  expect_equal(res$cost, c(4, 5))
  all <- k_best_paths(roads, "a", "d", k = Inf, weight = "minutes", max_cost = 8)
  ref <- k_best_paths(roads, "a", "d", k = 1000, weight = "minutes")
  expect_equal(all$cost, ref$cost[ref$cost <= 8])
  expect_identical(all$edges, ref$edges[ref$cost <= 8])
  expect_warning(none <- k_best_paths(roads, "a", "d", k = Inf, weight = "minutes", max_cost = 3),
                 class = "kpaths_no_path")
  expect_length(none, 0)
})

test_that("infinitely many paths within the bound are an error that names the cycle", {
  zero <- data.frame(from = c("s", "a", "b", "a"), to = c("a", "b", "a", "t"),
                     weight = c(1, 0, 0, 1))
  expect_error(k_best_paths(zero, "s", "t", k = Inf, max_cost = 2),
               "infinitely many paths from \"s\" to \"t\".*total weight 0 through the arc \"[ab]~[ab]\"")
  # a finite k still works, and a bound below the cycle is fine
  expect_equal(k_best_paths(zero, "s", "t", k = 3)$cost, c(2, 2, 2))
  expect_warning(none <- k_best_paths(zero, "s", "t", k = Inf, max_cost = 1.5), class = "kpaths_no_path")
  expect_equal(none$cost, numeric(0))
  # the zero cycle off every path is no reason to stop
  off <- rbind(zero, data.frame(from = "t", to = "t", weight = 0))[-c(2, 3), ]
  expect_error(k_best_paths(off, "s", "t", k = Inf, max_cost = 2), "infinitely many")
  far <- data.frame(from = c("s", "x", "y"), to = c("t", "y", "x"), weight = c(1, 0, 0))
  expect_equal(k_best_paths(far, "s", "t", k = Inf, max_cost = 10)$cost, 1)
})

test_that("bad arguments are R errors that name the argument", {
  labels <- c("a~b", "b~c")
  cases <- list(
    list(args = list(graph = 1:3), error = "'graph' must be a data frame of arcs"),
    list(args = list(graph = roads[, 1, drop = FALSE]), error = "at least two columns"),
    list(args = list(to = "dd"), error = "'to' \\(\"dd\"\\) is not a node of the graph; did you mean \"d\""),
    list(args = list(from = "A"), error = "'from' \\(\"A\"\\) is not a node.*\"a\""),
    list(args = list(from = character(0)), error = "'from' must be one or more node names"),
    list(args = list(to = NA), error = "'to' must be a single node name"),
    list(args = list(k = 0), error = "'k' must be a positive whole number or Inf"),
    list(args = list(k = 2.5), error = "'k' must be a positive whole number or Inf"),
    list(args = list(k = NA), error = "'k' must be a positive whole number"),
    list(args = list(k = "3"), error = "'k' must be a positive whole number"),
    list(args = list(k = Inf), error = "'k = Inf' needs a finite 'max_cost'"),
    list(args = list(max_cost = NA_real_), error = "'max_cost' must be a single number"),
    list(args = list(directed = NA), error = "'directed' must be TRUE or FALSE"),
    list(args = list(weight = 3), error = "'weight' must be the name of a column"),
    list(args = list(weights = 1), error = "'weights' must have one weight per arc: 6, not 1"),
    list(args = list(extra = 1), error = "unknown arguments: extra"),
    list(args = list(graph = transform(roads, minutes = as.character(minutes))),
         error = "column 'minutes' must be numeric"),
    list(args = list(graph = transform(roads, minutes = c(1, NA, 1, 1, 1, 1))),
         error = "column 'minutes' holds NA at position 2"),
    list(args = list(graph = transform(roads, minutes = c(1, -Inf, 1, 1, 1, 1))),
         error = "column 'minutes' holds -Inf at position 2"),
    list(args = list(graph = transform(roads, to = c("b", NA, "c", "c", "c", "d"))),
         error = "arc without an end \\(NA\\) in row 2"),
    list(args = list(graph = labels, weight = "weight"), error = "'weights' must be given"),
    list(args = list(graph = labels, weights = 1), error = "one weight per arc: 2, not 1"),
    list(args = list(graph = c("a~b", "b"), weights = c(1, 1)),
         error = "label 2 \\(\"b\"\\) of 'graph' does not hold two node names"),
    list(args = list(graph = labels, weights = c(1, 1), to = "c", nodes = c("q", NA)),
         error = "'nodes' must be a vector of node names without NA")
  )
  good <- list(graph = roads, from = "a", to = "d", weight = "minutes")
  for (case in cases) {
    args <- good
    args[names(case$args)] <- case$args  # not modifyList(), which merges data frames
    expect_error(do.call(k_best_paths, args), case$error, info = deparse(case$args))
  }
  # the error is reported as coming from k_best_paths(), and the next call works
  err <- tryCatch(k_best_paths(roads, "a", "zz"), error = identity)
  expect_match(deparse(conditionCall(err))[1], "^k_best_paths\\(")
  expect_equal(k_best_paths(roads, "a", "d", weight = "minutes")$cost, 4)
})

test_that("print() shows rank, cost, arcs and a shortened path", {
  res <- k_best_paths(roads, "a", "d", k = 4, weight = "minutes")
  out <- capture.output(print(res))
  expect_match(out[1], "4 paths from \"a\" to \"d\" \\(directed graph\\)")
  expect_match(out[2], "rank +cost +arcs +path")
  # the two paths over the parallel arcs b -> c show which arcs they take
  expect_match(out[3], "1 +4 +3 +a -> b -> c -> d \\[edges 1 4 6\\]$")
  expect_match(out[5], "3 +6 +2 +a -> c -> d$")
  long <- k_best_paths(roads, "a", "d", k = 40, weight = "minutes")
  out <- capture.output(print(long, n = 3, max_nodes = 5))
  expect_length(out, 2 + 3 + 1)
  expect_match(out[6], "\\.\\.\\. and 37 more paths")
  longest <- capture.output(print(long, n = 40, max_nodes = 5))
  expect_true(any(grepl("a -> b -> \\.\\.\\. 3 more -> c -> d$", longest)))
})

test_that("as.data.frame() gives one row per arc of every path", {
  res <- k_best_paths(roads, "a", "d", k = 3, weight = "minutes")
  df <- as.data.frame(res)
  expect_named(df, c("pair", "origin", "destination", "rank", "path", "step", "from", "to",
                     "weight", "edge"))
  expect_identical(unique(df$origin), "a")
  expect_identical(nrow(df), sum(lengths(res$best.paths)))
  expect_identical(df$path, rep(1:3, lengths(res$best.paths)))
  expect_equal(tapply(df$weight, df$path, sum), res$cost, ignore_attr = TRUE)
  expect_identical(df$edge, unlist(res$edges))
  expect_identical(paste(df$from, df$to, sep = "~"), unlist(res$best.paths))
  expect_identical(df$step[df$path == 1], 1:3)
})

test_that("plot() draws the network or the costs to a device", {
  res <- k_best_paths(roads, "a", "d", k = 4, weight = "minutes")
  file <- tempfile(fileext = ".png")
  grDevices::png(file)
  expect_identical(plot(res, type = "cost"), res)
  if (requireNamespace("igraph", quietly = TRUE)) expect_identical(plot(res), res)
  grDevices::dev.off()
  expect_gt(file.size(file), 1000)
  unlink(file)
})

test_that("a long query can be interrupted, and the next one works", {
  ring <- data.frame(from = c(1:2000, 1:2000), to = c(2:2000, 1, 3:2000, 1:2),
                     weight = rep(c(1, 2), each = 2000))
  err <- tryCatch({
    setTimeLimit(elapsed = 1, transient = TRUE)
    k_best_paths(ring, 1, 2, k = 1e9)
  }, error = function(e) e, finally = setTimeLimit())
  expect_match(conditionMessage(err), "time limit")
  expect_equal(k_best_paths(ring, 1, 2, k = 2)$cost, c(1, 2001))  # once round the ring
})
