# k_best_paths(simple = TRUE): the k cheapest paths that repeat no node,
# against a brute-force enumeration of all simple paths written here.

# Costs of all simple paths from start to end, sorted, by a depth-first
# search over arcs that never enters a node on its path. An undirected arc
# can be used both ways; self-loops are never taken.
simpleCosts <- function(n, from, to, w, directed, start, end) {
  if (start == end) return(0)
  tail <- c(from, if (!directed) to)
  head <- c(to, if (!directed) from)
  ww <- c(w, if (!directed) w)
  out <- split(seq_along(tail), factor(tail, levels = seq_len(n)))
  costs <- numeric(0)
  walk <- function(u, on, cost) {
    for (a in out[[u]]) {
      h <- head[a]
      if (on[h]) next
      if (h == end) {
        costs[length(costs) + 1] <<- cost + ww[a]
      } else {
        on[h] <- TRUE
        walk(h, on, cost + ww[a])
        on[h] <- FALSE
      }
    }
  }
  on <- logical(n)
  on[start] <- TRUE
  walk(start, on, 0)
  sort(costs)
}

# A random small graph with cycles, parallel arcs, self-loops, zero weights
# and ties; directed ones may get negative weights from node potentials,
# which keep every cycle nonnegative.
randomArcs <- function(directed, negative) {
  n <- sample(2:6, 1)
  m <- sample(0:12, 1)
  from <- sample(n, m, replace = TRUE)
  to <- sample(n, m, replace = TRUE)
  twin <- which(runif(m) < 0.2)[-1]
  from[twin] <- from[twin - 1]
  to[twin] <- to[twin - 1]
  w <- sample(0:4, m, replace = TRUE) + ifelse(runif(m) < 0.25, sample(1:9, m, TRUE) / 10, 0)
  if (negative) {
    p <- sample(-3:3, n, replace = TRUE)
    w <- w + p[from] - p[to]
  }
  list(n = n, from = from, to = to, w = w, directed = directed)
}

# Every path starts at from, ends at to, repeats no node, is a walk of input
# arcs, adds up to its cost and differs from every other path.
expectSimple <- function(res, g, from, to) {
  for (i in seq_along(res$nodes)) {
    nodes <- res$nodes[[i]]
    expect_equal(nodes[1], from)
    expect_equal(nodes[length(nodes)], to)
    expect_false(anyDuplicated(nodes) > 0)
    e <- res$edges[[i]]
    tails <- as.character(g$from[e])
    heads <- as.character(g$to[e])
    forward <- tails == nodes[-length(nodes)] & heads == nodes[-1]
    backward <- heads == nodes[-length(nodes)] & tails == nodes[-1]
    expect_true(all(forward | (!g$directed & backward)))
    expect_equal(sum(g$w[e]), res$cost[i], tolerance = 1e-9)
  }
  # Two results over the same nodes differ in their arcs (parallel arcs or
  # an edge's two directions).
  keys <- mapply(function(n, e) paste(c(n, "|", e), collapse = " "), res$nodes, res$edges)
  expect_false(anyDuplicated(keys) > 0)
  expect_true(all(diff(res$cost) >= -1e-9))
}

test_that("simple paths match a brute force on random small graphs", {
  set.seed(101)
  withPaths <- 0
  for (trial in 1:300) {
    directed <- trial %% 3 != 1
    g <- randomArcs(directed, negative = trial %% 3 == 2)
    if (length(g$from) == 0) next
    net <- data.frame(from = g$from, to = g$to, weight = g$w)
    nodes <- as.character(seq_len(g$n))
    ends <- sample(g$n, 2)
    expected <- simpleCosts(g$n, g$from, g$to, g$w, directed, ends[1], ends[2])
    res <- quietly(k_best_paths(net, ends[1], ends[2], k = Inf, directed = directed,
                                nodes = nodes, simple = TRUE))
    expect_equal(res$cost, expected, tolerance = 1e-9, info = paste("trial", trial))
    expectSimple(res, list(from = g$from, to = g$to, w = g$w, directed = directed),
                 as.character(ends[1]), as.character(ends[2]))
    if (length(expected) > 2) {
      few <- quietly(k_best_paths(net, ends[1], ends[2], k = 2, directed = directed,
                                  nodes = nodes, simple = TRUE))
      expect_equal(few$cost, expected[1:2], tolerance = 1e-9)
      withPaths <- withPaths + 1
    }
  }
  expect_gt(withPaths, 30)
})

test_that("on acyclic graphs both modes give the same paths in the same order", {
  set.seed(7)
  for (trial in 1:60) {
    n <- sample(3:8, 1)
    m <- sample(1:16, 1)
    a <- sample(n, m, replace = TRUE)
    b <- sample(n, m, replace = TRUE)
    keep <- a != b
    # Arcs from the lower to the higher node: no cycle; parallel arcs and ties stay.
    net <- data.frame(from = pmin(a, b)[keep], to = pmax(a, b)[keep],
                      weight = sample(c(-1, 0, 1, 2), sum(keep), replace = TRUE))
    if (nrow(net) == 0) next
    walks <- quietly(k_best_paths(net, 1, n, k = 20, nodes = seq_len(n)))
    simple <- quietly(k_best_paths(net, 1, n, k = 20, nodes = seq_len(n), simple = TRUE))
    expect_identical(simple$edges, walks$edges)
    expect_identical(simple$cost, walks$cost)
  }
})

test_that("from == to gives the path without arcs alone", {
  g <- c("a~b", "b~a", "a~a")
  res <- k_best_paths(g, "a", "a", k = 5, weights = c(1, 1, 0), simple = TRUE)
  expect_equal(length(res), 1)
  expect_equal(res$cost, 0)
  expect_equal(res$nodes, list("a"))
  expect_warning(none <- k_best_paths(g, "a", "a", k = 5, weights = c(1, 1, 0), simple = TRUE,
                                      max_cost = -1), class = "kpaths_no_path")
  expect_equal(length(none), 0)
})

test_that("self-loops and U-turns are never taken; parallel arcs are two paths", {
  g <- data.frame(from = c("s", "s", "m", "m", "m"), to = c("m", "m", "m", "s", "t"),
                  weight = c(1, 1, 0, 0, 1))
  res <- k_best_paths(g, "s", "t", k = Inf, simple = TRUE)
  expect_equal(res$cost, c(2, 2))
  expect_setequal(lapply(res$edges, sort), list(c(1L, 5L), c(2L, 5L)))
  walks <- k_best_paths(g, "s", "t", k = 4)
  expect_gt(max(lengths(walks$edges)), 2)  # the walks do loop
})

test_that("max_cost with k = Inf lists every simple path up to the bound", {
  # An undirected 3 x 3 grid of unit edges: corner to corner, simple paths of
  # 4, 6 and 8 arcs (6, 4 and 2 of them).
  across <- expand.grid(r = 1:3, c = 1:2)
  down <- expand.grid(r = 1:2, c = 1:3)
  net <- data.frame(from = c(paste0(across$r, across$c), paste0(down$r, down$c)),
                    to = c(paste0(across$r, across$c + 1), paste0(down$r + 1, down$c)),
                    weight = 1)
  all <- k_best_paths(net, "11", "33", k = Inf, directed = FALSE, simple = TRUE)
  expect_equal(all$cost, rep(c(4, 6, 8), c(6, 4, 2)))
  upTo6 <- k_best_paths(net, "11", "33", k = Inf, directed = FALSE, simple = TRUE, max_cost = 6)
  expect_equal(upTo6$cost, rep(c(4, 6), c(6, 4)))
  expect_identical(upTo6$edges, all$edges[1:10])
  expect_error(k_best_paths(net, "11", "33", k = Inf, directed = FALSE),
               "needs a finite 'max_cost'")
})

test_that("unreachable ends give no path, and a negative cycle is the walks' error", {
  expect_warning(res <- k_best_paths(c("a~b", "c~b"), "a", "c", k = 3, weights = c(1, 1),
                                     simple = TRUE), class = "kpaths_no_path")
  expect_equal(length(res), 0)
  neg <- c("a~b", "b~a", "b~t")
  expect_error(k_best_paths(neg, "a", "t", k = 3, weights = c(1, -2, 1), simple = TRUE),
               "cycle of negative total weight")
  expect_error(k_best_paths(neg, "a", "t", weights = c(1, 1, 1), simple = NA),
               "'simple' must be TRUE or FALSE")
})

test_that("k = Inf without a bound lists simple paths until interrupted", {
  # An undirected 8 x 8 grid has far too many simple paths to list; a time
  # limit stands in for Ctrl-C, and the next query runs normally.
  side <- 8
  id <- function(r, c) (r - 1) * side + c
  across <- expand.grid(r = 1:side, c = 1:(side - 1))
  down <- expand.grid(r = 1:(side - 1), c = 1:side)
  net <- data.frame(from = c(id(across$r, across$c), id(down$r, down$c)),
                    to = c(id(across$r, across$c + 1), id(down$r + 1, down$c)), weight = 1)
  setTimeLimit(elapsed = 1, transient = TRUE)
  expect_error(k_best_paths(net, 1, side^2, k = Inf, directed = FALSE, simple = TRUE),
               "time limit")
  setTimeLimit(elapsed = Inf)
  res <- k_best_paths(net, 1, side^2, k = 30, directed = FALSE, simple = TRUE)
  expect_equal(res$cost, rep(14, 30))
})

test_that("arcs of infinite weight are never on a simple path", {
  # The infinite arc closes a cycle with the others; no walk may come back.
  g <- c("a~b", "b~t", "b~a")
  res <- k_best_paths(g, "a", "t", k = Inf, weights = c(1, 1, Inf), simple = TRUE)
  expect_equal(res$cost, 2)
  expect_equal(res$nodes, list(c("a", "b", "t")))
})
