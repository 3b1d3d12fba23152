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
