# Random graphs with cycles, parallel arcs and zero weights.
random_arcs <- function(seed, n = 12, m = 40, negative = FALSE) {
  set.seed(seed)
  d <- data.frame(from = sample(n, m, TRUE), to = sample(n, m, TRUE),
                  weight = sample(0:5, m, TRUE))
  if (negative) {
    d <- d[d$from < d$to, ]  # acyclic, so negative weights make no negative cycle
    d$weight <- d$weight - 2
  }
  d
}

# What one call per pair gives, as one result of many pairs does.
one_by_one <- function(graph, from, to, ...) {
  n <- max(length(from), length(to))
  from <- rep_len(from, n)
  to <- rep_len(to, n)
  parts <- lapply(seq_len(n), function(i) k_best_paths(graph, from[i], to[i], ...))
  fields <- c("best.paths", "path.weights", "cost", "nodes", "edges")
  out <- lapply(setNames(fields, fields), function(f) do.call(c, lapply(parts, `[[`, f)))
  out$pair <- rep(seq_len(n), vapply(parts, length, 0L))
  out$rank <- unlist(lapply(parts, function(p) seq_len(length(p))))
  out
}

expect_same_paths <- function(many, single) {
  for (f in names(single)) expect_identical(unclass(many)[[f]], single[[f]], info = f)
}

test_that("many pairs give, pair by pair, what one call per pair gives", {
  cases <- list(
    list(seed = 1, directed = TRUE, max_cost = Inf, k = 5),
    list(seed = 2, directed = FALSE, max_cost = Inf, k = 4),
    list(seed = 3, directed = TRUE, max_cost = 6, k = Inf),
    list(seed = 4, directed = TRUE, max_cost = Inf, k = 3, negative = TRUE))
  for (case in cases) {
    d <- random_arcs(case$seed, negative = isTRUE(case$negative))
    nodes <- sort(unique(c(d$from, d$to)))
    for (shape in list(list(from = nodes, to = nodes[2]), list(from = nodes[1], to = nodes),
                       list(from = rev(nodes), to = nodes))) {
      args <- list(k = case$k, directed = case$directed, max_cost = case$max_cost)
      # a bound with k = Inf may meet a cycle of weight 0: then both fail alike
      single <- tryCatch(do.call(one_by_one, c(list(d, shape$from, shape$to), args)),
                         error = function(e) conditionMessage(e))
      many <- tryCatch(do.call(k_best_paths, c(list(d, shape$from, shape$to), args)),
                       error = function(e) conditionMessage(e))
      if (is.character(single)) {
        expect_true(is.character(many))
      } else {
        expect_same_paths(many, single)
        n <- max(length(shape$from), length(shape$to))
        expect_identical(attr(many, "from"), as.character(rep_len(shape$from, n)))
      }
    }
  }
})

test_that("threads give the same result as one thread", {
  d <- random_arcs(7, n = 30, m = 120)
  from <- rep(1:30, 3)
  to <- rep(c(5, 17, 23), each = 30)
  one <- k_best_paths(d, from, to, k = 20, threads = 1)
  four <- k_best_paths(d, from, to, k = 20, threads = 4)
  expect_identical(four, one)
  expect_gt(length(one), 500)
})

test_that("a graph object gives what its input gives, survives gc() and saving", {
  d <- random_arcs(11)
  g <- kpaths_graph(d, directed = FALSE)
  expect_output(print(g), "<kpaths_graph> 12 nodes, 40 edges \\(undirected\\)")
  want <- k_best_paths(d, 1, 7, k = 6, directed = FALSE)
  expect_identical(k_best_paths(g, 1, 7, k = 6), want)
  gc()
  expect_identical(k_best_paths(g, 1, 7, k = 6), want)  # from the kept tree
  file <- tempfile(fileext = ".rds")
  saveRDS(g, file)
  back <- readRDS(file)
  expect_identical(k_best_paths(back, 1, 7, k = 6), want)  # rebuilt on first use
  # two graph objects alive at once do not mix
  other <- random_arcs(12)
  h <- kpaths_graph(other)
  ends <- c(other$from[1], other$to[2])
  expect_identical(k_best_paths(h, ends[1], ends[2], k = 6),
                   k_best_paths(other, ends[1], ends[2], k = 6))
  expect_identical(k_best_paths(g, 1, 7, k = 6), want)
  expect_error(k_best_paths(g, 1, 7, weight = "w"), "give it to kpaths_graph")
})

test_that("unknown nodes among many are named with their position", {
  d <- random_arcs(5)
  expect_error(k_best_paths(d, c(1, 2, 99), 3), "'from' \\(\"99\", position 3\\) is not a node")
  expect_error(k_best_paths(d, 1, c(2, NA)), "'to' holds NA at position 2")
  expect_warning(k_best_paths(d, 1:3, 1:2), "not a multiple")
})

test_that("an error in one pair ends the call with that pair's error", {
  d <- data.frame(from = c(1, 2, 3, 3), to = c(2, 3, 2, 4), weight = c(1, -3, 1, 1))
  expect_error(k_best_paths(d, c(3, 1), 4, threads = 2), "negative total weight")
})

test_that("pairs can be spread over processes with the future framework", {
  skip_if_not_installed("future.apply")
  d <- random_arcs(21)
  pairs <- data.frame(from = c(1, 2, 3, 4), to = c(7, 7, 9, 9))
  future::plan(future::multisession, workers = 2)
  on.exit(future::plan(future::sequential))
  parts <- future.apply::future_lapply(split(pairs, pairs$to), function(p)
    kpaths::k_best_paths(d, p$from, p$to, k = 3)$cost)
  expect_identical(unname(unlist(parts)), k_best_paths(d, pairs$from, pairs$to, k = 3)$cost)
})
