# Queries that overlap in time on one graph object: R code that runs while a
# threaded query waits for its workers (its progress function here; event
# handlers and finalizers run at the same points) may query or release the
# same graph. `make tsan` runs this file under ThreadSanitizer.

# A 60 x 60 grid of undirected edges, and many pairs towards a few end nodes,
# so that the workers of the outer query build the trees and heaps that the
# inner queries ask for.
overlap_case <- function(seed = 1, n = 60, pairs = 4000) {
  set.seed(seed)
  id <- function(r, c) (r - 1L) * n + c
  right <- expand.grid(r = 1:n, c = 1:(n - 1))
  down <- expand.grid(r = 1:(n - 1), c = 1:n)
  d <- data.frame(from = c(id(right$r, right$c), id(down$r, down$c)),
                  to = c(id(right$r, right$c + 1L), id(down$r + 1L, down$c)))
  d$weight <- sample(1:10, nrow(d), TRUE)
  list(d = d, from = sample(n * n, pairs, TRUE), to = rep_len(sample(n * n, 40), pairs))
}

# The raw query of a graph object with a progress function, by node names.
query_with_progress <- function(g, from, to, k, threads, progress, simple = FALSE) {
  .Call("kpaths_graph_query", g$native$ptr, g$nodes, match(as.character(from), g$nodes),
        match(as.character(to), g$nodes), as.integer(k), Inf, FALSE, 1e9, simple,
        as.integer(threads), progress, -1, Inf, 0, PACKAGE = "kpaths")
}

test_that("queries made while a threaded query on the same graph runs give right answers", {
  case <- overlap_case()
  fresh <- kpaths_graph(case$d, directed = FALSE)
  for (simple in c(FALSE, TRUE)) {
    g <- kpaths_graph(case$d, directed = FALSE)
    inner <- list()
    during <- 0
    # Progress comes every 20 ms: walks at k = 20 took under 30 ms here, and
    # one run ended before the first call.
    k <- if (simple) 20 else 100
    found <- query_with_progress(g, case$from, case$to, k, 4, simple = simple,
                                 function(done, total) {
      if (done >= total || during >= 10) return()  # a few are enough, however slow
      during <<- during + 1
      # the same end nodes as the outer query, on the same graph, threaded too
      inner[[length(inner) + 1]] <<- k_best_paths(g, case$from[1:60], case$to[1:60], k = 20,
                                                  simple = simple, threads = 4)
    })
    want <- k_best_paths(fresh, case$from, case$to, k = k, simple = simple, threads = 1)
    for (f in c("edges", "cost", "pair", "rank"))
      expect_identical(found[[f]], unclass(want)[[f]], info = paste(f, "simple =", simple))
    want_inner <- k_best_paths(fresh, case$from[1:60], case$to[1:60], k = 20, simple = simple)
    for (x in inner) expect_identical(unclass(x)$edges, unclass(want_inner)$edges)
    # The outer query waits for its workers long enough (4,000 pairs) that
    # its progress function runs while they work; only slower under load.
    expect_gt(during, 0)
    expect_identical(k_best_paths(g, case$from, case$to, k = k, simple = simple)$cost,
                     want$cost)
  }
})

test_that("a graph released by R code while a query uses it is freed when the query ends", {
  case <- overlap_case(seed = 2, pairs = 2000)
  g <- kpaths_graph(case$d, directed = FALSE)
  want <- k_best_paths(kpaths_graph(case$d, directed = FALSE), case$from, case$to, k = 10)
  released <- FALSE
  found <- query_with_progress(g, case$from, case$to, 10, 4, function(done, total) {
    if (released) return()
    .Call("kpaths_graph_release", g$native$ptr, PACKAGE = "kpaths")
    released <<- TRUE
    # a query on the released pointer is refused; the running one goes on
    expect_error(query_with_progress(g, 1, 2, 1, 1, NULL), "native graph is gone")
  })
  expect_true(released)
  expect_identical(found$edges, unclass(want)$edges)
  expect_false(.Call("kpaths_graph_alive", g$native$ptr, PACKAGE = "kpaths"))
  # the object builds its graph again
  expect_identical(k_best_paths(g, case$from, case$to, k = 10)$cost, want$cost)
})

test_that("a progress function that fails stops the query with its error", {
  case <- overlap_case(seed = 3, pairs = 500)
  g <- kpaths_graph(case$d, directed = FALSE)
  expect_error(query_with_progress(g, case$from, case$to, 5, 4, function(done, total)
    stop("no more")), "no more")
  expect_identical(k_best_paths(g, case$from, case$to, k = 5)$cost,
                   k_best_paths(case$d, case$from, case$to, k = 5, directed = FALSE)$cost)
})

test_that("queries made by an event handler while a threaded query runs give right answers", {
  # R processes events (here tcltk's `after`) while a query waits for its
  # workers, as an IDE's handlers or a Shiny app's would be.
  skip_if_not(isTRUE(suppressWarnings(requireNamespace("tcltk", quietly = TRUE))),
              "tcltk cannot be loaded")
  case <- overlap_case(seed = 4, pairs = 6000)
  g <- kpaths_graph(case$d, directed = FALSE)
  inner <- list()
  running <- TRUE
  handler <- function() {
    if (!running || length(inner) >= 10) return()
    inner[[length(inner) + 1]] <<- k_best_paths(g, case$from[1:100], case$to[1:100], k = 20,
                                                threads = 4)
    tcltk::tcl("after", 5, handler)
  }
  tcltk::tcl("after", 5, handler)
  outer <- k_best_paths(g, case$from, case$to, k = 20, threads = 4)
  running <- FALSE
  fresh <- kpaths_graph(case$d, directed = FALSE)
  expect_identical(unclass(outer)$edges,
                   unclass(k_best_paths(fresh, case$from, case$to, k = 20))$edges)
  want <- unclass(k_best_paths(fresh, case$from[1:100], case$to[1:100], k = 20))$edges
  expect_gt(length(inner), 0)  # the query lasts far longer than 5 ms
  for (x in inner) expect_identical(unclass(x)$edges, want)
})

test_that("a path iterator read while a threaded query on its graph runs gives right paths", {
  case <- overlap_case(seed = 5, pairs = 4000)
  g <- kpaths_graph(case$d, directed = FALSE)
  # the end node of many of the query's pairs
  it <- path_iterator(g, case$from[1], case$to[1])
  chunks <- list()
  # Progress comes every 20 ms: at k = 20 the query could end in less
  # (some 30 ms here), before the first call; at 100 it lasts some 100 ms.
  found <- query_with_progress(g, case$from, case$to, 100, 4, function(done, total) {
    if (done < total && length(chunks) < 10) chunks[[length(chunks) + 1]] <<- next_paths(it, 7)
  })
  expect_gt(length(chunks), 0)
  fresh <- kpaths_graph(case$d, directed = FALSE)
  want <- k_best_paths(fresh, case$from, case$to, k = 100)
  expect_identical(found$edges, unclass(want)$edges)
  all <- k_best_paths(fresh, case$from[1], case$to[1], k = 7 * length(chunks))
  expect_identical(unlist(lapply(chunks, function(x) x$cost)), all$cost)
  expect_identical(do.call(c, lapply(chunks, function(x) unclass(x)$edges)), unclass(all)$edges)
})
