# A graph object finds the ends of a query by an index of its node names;
# it must find exactly what comparing the names finds.

test_that("the index finds every name that comparing finds, and no other", {
  set.seed(3)
  names <- unique(c(as.character(sample(1e6, 3000)), paste0("n", 1:500), "", " 1", "01",
                    "1e3", "Zürich", "東京"))
  d <- data.frame(from = names, to = c(names[-1], names[1]), weight = 1)
  g <- kpaths_graph(d)
  asked <- c(sample(names, 200), "1000", "1", "zürich", "Zurich", "n501", "NA")
  for (one in asked) {
    want <- tryCatch(k_best_paths(d, one, names[1])$cost, error = conditionMessage)
    got <- tryCatch(k_best_paths(g, one, names[1])$cost, error = conditionMessage)
    expect_identical(got, want, info = one)
  }
  expect_identical(tryCatch(k_best_paths(g, asked, names[1]), error = conditionMessage),
                   tryCatch(k_best_paths(d, asked, names[1]), error = conditionMessage))
  known <- asked[asked %in% names]
  expect_identical(k_best_paths(g, known, names[1]), k_best_paths(d, known, names[1]))
  expect_true(is.integer(g$native$index))
})

test_that("a name found in another encoding is the same node, as R compares names", {
  d <- data.frame(from = c("Zürich", "Genève"), to = c("Genève", "Zürich"), weight = 1:2)
  g <- kpaths_graph(d)
  latin <- iconv("Zürich", "UTF-8", "latin1")
  expect_identical(Encoding(latin), "latin1")
  expect_identical(unclass(k_best_paths(g, latin, "Genève"))$nodes[[1]], c("Zürich", "Genève"))
})

test_that("names R keeps as bytes are left to R to compare", {
  odd <- "a\xff"
  Encoding(odd) <- "bytes"
  d <- data.frame(from = c(odd, "b"), to = c("b", "c"), weight = 1)
  g <- kpaths_graph(d)
  outcome <- function(graph) tryCatch(k_best_paths(graph, "b", "c")$cost, error = conditionMessage)
  expect_identical(outcome(g), outcome(d))
  expect_false(g$native$index)
  # Their labels keep the bytes, as paste() does.
  r <- k_best_paths(g, odd, "c")
  expect_identical(unclass(r)$best.paths[[1]], c(paste0(odd, "~b"), "b~c"))
  expect_identical(unclass(r)$nodes[[1]], c(odd, "b", "c"))
})

test_that("the index is kept with the graph object and read back with it", {
  d <- data.frame(from = c("x", "y"), to = c("y", "z"), weight = c(1, 2))
  g <- kpaths_graph(d)
  k_best_paths(g, "x", "z")
  index <- g$native$index
  file <- tempfile(fileext = ".rds")
  on.exit(unlink(file))
  saveRDS(g, file)
  back <- readRDS(file)
  expect_identical(back$native$index, index)
  expect_identical(k_best_paths(back, c("y", "x"), "z")$cost, c(2, 3))
  expect_error(k_best_paths(back, "w", "z"), "is not a node of the graph")
})

test_that("an error found on a worker thread names its nodes", {
  d <- data.frame(from = c(1, 2, 3, 3, 5), to = c(2, 3, 2, 4, 6), weight = c(1, 1, -5, 1, 1))
  g <- kpaths_graph(d)
  for (threads in c(1, 4))
    expect_error(k_best_paths(g, c(5, 1, 5), c(6, 4, 6), threads = threads),
                 "from \"1\" to \"4\": a cycle of negative total weight lies on the way, through the arc \"(2~3|3~2)\"")
})

test_that("a changed copy of a graph object is answered as it stands, and the original as it was", {
  d <- data.frame(from = c("a", "a", "b", "c"), to = c("b", "c", "d", "d"), weight = c(1, 2, 3, 1))
  g <- kpaths_graph(d)
  want <- k_best_paths(d, "a", "d", k = 2)
  k_best_paths(g, "a", "d")  # makes the name index
  changes <- list(
    nodes = function(x) { x$nodes <- rev(x$nodes); x },
    weight = function(x) { x$weight <- c(10, 2, 3, 1); x },
    to = function(x) { x$to <- x$to[c(2, 1, 3, 4)]; x },
    directed = function(x) { x$directed <- FALSE; x })
  for (what in names(changes)) {
    g2 <- changes[[what]](g)
    as_given <- data.frame(from = g2$nodes[g2$from], to = g2$nodes[g2$to], weight = g2$weight)
    expect_identical(quietly(k_best_paths(g2, "a", "d", k = 2))$edges,
                     quietly(k_best_paths(as_given, "a", "d", k = 2,
                                          directed = g2$directed))$edges,
                     info = what)
    expect_identical(k_best_paths(g, "a", "d", k = 2), want, info = what)
  }
  # a copy changed into something that is no graph is refused by class
  g3 <- g
  g3$from <- c(1L, 9L, 2L, 3L)
  expect_error(k_best_paths(g3, "a", "d"), class = "kpaths_bad_argument",
               regexp = "^'graph' is a graph object changed into no graph .*kpaths_graph\\(\\)")
  expect_identical(k_best_paths(g, "a", "d", k = 2), want)
  # an untouched copy is the object itself
  g4 <- g
  g4$edge_names <- NULL
  expect_true(.Call("kpaths_graph_matches", g4$native$ptr, g4$nodes, g4$from, g4$to, g4$weight,
                    as.integer(g4$directed), PACKAGE = "kpaths"))
})

test_that("a graph object read back and then changed does not use the index it was saved with", {
  d <- data.frame(from = c("x", "y"), to = c("y", "z"), weight = c(1, 2))
  g <- kpaths_graph(d)
  k_best_paths(g, "x", "z")
  file <- tempfile(fileext = ".rds")
  on.exit(unlink(file))
  saveRDS(g, file)
  back <- readRDS(file)
  back$nodes <- c("p", "q", "r")
  expect_identical(k_best_paths(back, "p", "r")$nodes, list(c("p", "q", "r")))
  expect_error(k_best_paths(back, "x", "z"), class = "kpaths_unknown_node")
  broken <- readRDS(file)
  broken$weight <- "1"
  expect_error(k_best_paths(broken, "x", "z"), class = "kpaths_bad_weight",
               regexp = "^'graph' is a graph object changed into no graph")
})
