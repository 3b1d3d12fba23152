test_that("the result is a named list of label and weight lists", {
  res <- bz(c("x", "y", "z"), c("x~y", "y~z"), c(1, 2), "x", "z")
  expect_type(res, "list")
  expect_named(res, c("best.paths", "path.weights"))
  expect_identical(res$best.paths, list(c("x~y", "y~z")))
  expect_identical(res$path.weights, list(c(1, 2)))
})

test_that("no path gives two empty lists, still named", {
  res <- bz(c("x", "y", "z"), "x~y", 1, "y", "x", k = 5L)
  expect_identical(res, list(best.paths = list(), path.weights = list()))
  # edgeCount 0 or negative reads no labels
  for (m in c(0L, -3L)) {
    res <- bz(c("x", "y"), "x~y", 1, "x", "y", edgeCount = m)
    expect_length(res$best.paths, 0)
  }
})

test_that("a path from a node to itself comes first, without arcs", {
  res <- bz(c("a", "b"), c("a~b", "b~a"), c(1, 2), "a", "a", k = 3L)
  expect_identical(res$best.paths[[1]], character(0))
  expect_identical(res$path.weights[[1]], numeric(0))
  expect_identical(res$best.paths[2:3], list(c("a~b", "b~a"), c("a~b", "b~a", "a~b", "b~a")))
  res1 <- bz(c("a"), character(0), numeric(0), "a", "a", edgeCount = 0L)
  expect_identical(res1$best.paths, list(character(0)))
})

test_that("labels are rebuilt from node names", {
  res <- bz(c("x", "y", "z"), c("~x~y", "y~~z~x"), c(1, 2), "x", "z")
  expect_identical(res$best.paths, list(c("x~y", "y~z")))
})

test_that("undirected edges can be used against their direction", {
  res <- bz(c("a", "b", "c"), c("b~a", "c~b"), c(1, 2), "a", "c", directed = 0L)
  expect_identical(res$best.paths[[1]], c("a~b", "b~c"))
  expect_identical(res$path.weights[[1]], c(1, 2))
})

test_that("ties follow the engine's fixed order", {
  # Equal routes via a and via b: the tree takes the arc relaxed first, which
  # is the later label, so the route via b comes first.
  res <- bz(c("s", "a", "b", "t"), c("s~a", "a~t", "s~b", "b~t"), c(1, 1, 1, 1), "s", "t",
            k = 5L)
  expect_identical(res$best.paths, list(c("s~b", "b~t"), c("s~a", "a~t")))
  # A direct arc of the same cost wins over two parallel arcs a->b; of those,
  # both come next as cost-0 sidetracks.
  res <- bz(c("a", "b", "c"), c("a~b", "a~b", "b~c", "a~c"), c(1, 1, 1, 2), "a", "c", k = 5L)
  expect_equal(path_costs(res), c(2, 2, 2))
  expect_identical(res$best.paths, list("a~c", c("a~b", "b~c"), c("a~b", "b~c")))
})

test_that("walks may repeat a cycle, cheapest first", {
  res <- bz(c("s", "a", "t"), c("s~a", "a~s", "a~t"), c(1, 1, 1), "s", "t", k = 4L)
  expect_equal(path_costs(res), c(2, 4, 6, 8))
  expect_identical(res$best.paths[[3]], c("s~a", "a~s", "s~a", "a~s", "s~a", "a~t"))
  # labels and weights stay paired
  expect_identical(lengths(res$best.paths), lengths(res$path.weights))
})

test_that("k of 1 or less returns the shortest path alone", {
  for (k in list(1L, 0L, -5L, 0.5)) {
    res <- bz(c("s", "t"), c("s~t", "s~t"), c(1, 2), "s", "t", k = k)
    expect_identical(res$best.paths, list("s~t"))
  }
})

test_that("weights of +Inf are accepted", {
  res <- bz(c("s", "t"), c("s~t", "s~t"), c(Inf, 1), "s", "t", k = 2L)
  expect_identical(res$path.weights[[1]], 1)
})

test_that("unknown names stand for the first node, with one warning", {
  expect_warning(
    res <- bz(c("a", "b"), c("a~b", "q~b"), c(1, 5), "w", "b", k = 3L),
    "names not among 'nodeNames'.*\"q\", \"w\"")
  # index 0 renders as the least of the names that carry it
  expect_identical(res$best.paths, list("a~b", "a~b"))
  expect_identical(res$path.weights, list(1, 5))
  # with warn = 2 the warning is an error, and the next call still works
  old <- options(warn = 2)
  on.exit(options(old))
  expect_error(bz(c("a", "b"), "a~b", 1, "a", "nope"), "nope")
  options(old)
  expect_identical(bz(c("a", "b"), "a~b", 1, "a", "b")$best.paths, list("a~b"))
})

test_that("names and labels of any length render in full", {
  a <- strrep("a", 5000)
  b <- strrep("b", 4999)
  res <- bz(c(a, b), paste0(a, "~", b), 1, a, b)
  expect_identical(res$best.paths, list(paste0(a, "~", b)))
})

test_that("names in different encodings are the same text", {
  utf8 <- enc2utf8("caf\u00e9")
  latin1 <- iconv(utf8, "UTF-8", "latin1")
  expect_identical(Encoding(latin1), "latin1")
  res <- expect_silent(bz(c("x", utf8), paste0("x~", utf8), 1, "x", latin1))
  expect_identical(res$best.paths, list(paste0("x~", utf8)))
  expect_identical(Encoding(res$best.paths[[1]]), "UTF-8")
})

test_that("bad arguments give an R error that names them, and the next call works", {
  ok <- list(nodes = c("a", "b"), labels = "a~b", weights = 1, from = "a", to = "b")
  cases <- list(
    list(args = list(nodes = 1:2), error = "'nodeNames' must be a character vector"),
    list(args = list(nodes = factor(c("a", "b"))), error = "'nodeNames' must be a character"),
    list(args = list(labels = 1), error = "'edgeLabels' must be a character vector"),
    list(args = list(weights = 1L), error = "'edgeWeights' must be a double vector"),
    list(args = list(weights = "1"), error = "'edgeWeights' must be a double vector"),
    list(args = list(nodeCount = 3L), error = "'nodeCount' \\(3\\) is larger than the length of 'nodeNames' \\(2\\)"),
    list(args = list(edgeCount = 2L), error = "'edgeCount' \\(2\\) is larger than the length of 'edgeLabels'"),
    list(args = list(labels = c("a~b", "b~a"), edgeCount = 2L),
         error = "'edgeCount' \\(2\\) is larger than the length of 'edgeWeights' \\(1\\)"),
    list(args = list(nodeCount = 0L), error = "'nodeCount' must be at least 1"),
    list(args = list(nodes = character(0), nodeCount = 0L), error = "'nodeCount' must be at least 1"),
    list(args = list(nodes = c("a", "b", "a")), error = "node name \"a\" is repeated \\(positions 1 and 3\\)"),
    list(args = list(nodes = c("a", NA)), error = "'nodeNames' holds NA at position 2"),
    list(args = list(labels = NA_character_), error = "'edgeLabels' holds NA at position 1"),
    list(args = list(weights = NA_real_), error = "'edgeWeights' holds NA or NaN at position 1"),
    list(args = list(weights = NaN), error = "'edgeWeights' holds NA or NaN at position 1"),
    list(args = list(weights = -Inf), error = "'edgeWeights' holds -Inf at position 1"),
    list(args = list(labels = c("a~b", "~"), weights = c(1, 1)),
         error = "edge label 2 \\(\"~\"\\) does not hold two node names"),
    list(args = list(labels = ""), error = "edge label 1 \\(\"\"\\) does not hold two node names"),
    list(args = list(labels = "ab"), error = "edge label 1 \\(\"ab\"\\) does not hold two node names"),
    list(args = list(from = NA_character_), error = "'fromNode' must not be NA"),
    list(args = list(to = character(0)), error = "'toNode' must be a node name"),
    list(args = list(k = NA_integer_), error = "'k' must not be NA"),
    list(args = list(k = "5"), error = "'k' must be a number"),
    list(args = list(directed = NA), error = "'directed' must not be NA"),
    list(args = list(nodeCount = 1e10), error = "'nodeCount' \\(1e\\+10\\) is outside the integer range")
  )
  for (case in cases) {
    args <- modifyList(ok, case$args)
    # Every one classed, the repeated name and the label that is no "a~b" too.
    expect_error(do.call(bz, args), case$error, class = "kpaths_error", info = deparse(case$args))
    expect_identical(do.call(bz, ok)$best.paths, list("a~b"))
  }
})

test_that("a huge k is clamped and costs memory only for the paths found", {
  res <- bz(c("s", "a", "b", "t"), c("s~a", "s~b", "a~t", "b~t", "s~t"), c(1, 2, 1, 1, 5),
            "s", "t", k = .Machine$integer.max)
  expect_equal(path_costs(res), c(2, 3, 5))
  res <- bz(c("s", "t"), "s~t", 1, "s", "t", k = 1e12)
  expect_length(res$best.paths, 1)
})

test_that("100,000 paths on a cyclic graph fit R's protection stack", {
  nodes <- as.character(1:6)
  labels <- c("1~2", "2~3", "3~1", "3~4", "4~5", "5~6", "6~4", "2~6")
  res <- bz(nodes, labels, c(1, 2, 3, 1, 2, 1, 1, 4), "1", "6", k = 100000L)
  expect_length(res$best.paths, 100000)
  costs <- path_costs(res)
  expect_false(is.unsorted(costs))
  expect_identical(lengths(res$best.paths), lengths(res$path.weights))
})

test_that("a chain of a million nodes with one parallel arc gives its two paths", {
  n <- 1e6
  nodes <- paste0("n", seq_len(n))
  labels <- c(paste0(nodes[-n], "~", nodes[-1]), paste0(nodes[1], "~", nodes[2]))
  weights <- c(rep(1, n - 1), 2)
  res <- bz(nodes, labels, weights, nodes[1], nodes[n], k = 2L)
  expect_length(res$best.paths, 2)
  expect_equal(path_costs(res), c(n - 1, n))
  expect_identical(res$best.paths[[2]][2], "n2~n3")
})

test_that("a long query ends at the time limit with R's error, and the next works", {
  n <- 30L
  g <- expand.grid(a = seq_len(n), b = seq_len(n))
  g <- g[g$a != g$b, ]
  labels <- paste(g$a, g$b, sep = "~")
  weights <- as.double(1 + (g$a * 7 + g$b * 3) %% 5)
  started <- proc.time()[["elapsed"]]
  err <- tryCatch({
    setTimeLimit(elapsed = 1, transient = TRUE)
    bz(as.character(seq_len(n)), labels, weights, "1", "2", k = .Machine$integer.max)
  }, error = function(e) e, finally = setTimeLimit())
  expect_s3_class(err, "error")
  expect_match(conditionMessage(err), "time limit")
  expect_lt(proc.time()[["elapsed"]] - started, 30)
  res <- bz(as.character(seq_len(n)), labels, weights, "1", "2", k = 3L)
  expect_length(res$best.paths, 3)
})
