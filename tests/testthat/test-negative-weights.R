# Negative weights, checked against an exhaustive enumeration of walks.

# Exact distances to `to` by Bellman-Ford over the arcs (tail, head, w).
distances_to <- function(n, tail, head, w, to) {
  d <- rep(Inf, n)
  d[to] <- 0
  for (round in seq_len(n)) {
    via <- w + d[head]
    better <- via < d[tail]
    if (!any(better)) break
    for (i in which(better)) d[tail[i]] <- min(d[tail[i]], via[i])
  }
  d
}

# Costs of every walk from `from` to `to` cheaper than `bound`, sorted. The
# search follows an arc only while the walk can still end below the bound,
# which the exact distances tell; without cycles of weight 0 or less that
# leaves finitely many walks.
walk_costs_below <- function(n, tail, head, w, from, to, bound) {
  d <- distances_to(n, tail, head, w, to)
  out <- split(seq_along(tail), factor(tail, levels = seq_len(n)))
  costs <- numeric(0)
  stack <- list(c(from, 0))
  while (length(stack)) {
    top <- stack[[length(stack)]]
    stack[[length(stack)]] <- NULL
    node <- top[1]
    cost <- top[2]
    if (node == to) costs <- c(costs, cost)
    for (a in out[[node]]) {
      next_cost <- cost + w[a]
      if (next_cost + d[head[a]] < bound) stack[[length(stack) + 1]] <- c(head[a], next_cost)
    }
  }
  sort(costs)
}

# The weight of the cheapest simple cycle, by trying every node sequence of
# the small graphs used here (Inf without cycles).
min_cycle_weight <- function(n, tail, head, w) {
  best <- Inf
  extend <- function(path, cost) {
    last <- path[length(path)]
    for (a in which(tail == last)) {
      h <- head[a]
      if (h == path[1]) best <<- min(best, cost + w[a])
      else if (h > path[1] && !(h %in% path)) extend(c(path, h), cost + w[a])
    }
  }
  for (v in seq_len(n)) extend(v, 0)
  best
}

random_graph <- function(n, m, acyclic) {
  tail <- sample(n, m, replace = TRUE)
  head <- sample(n, m, replace = TRUE)
  if (acyclic) {
    keep <- tail != head
    lo <- pmin(tail, head)[keep]
    hi <- pmax(tail, head)[keep]
    tail <- lo
    head <- hi
  }
  list(tail = tail, head = head, w = sample(-4:6, length(tail), replace = TRUE))
}

test_that("negative weights on acyclic graphs give every path in cost order", {
  set.seed(11)
  for (trial in 1:40) {
    n <- sample(4:7, 1)
    g <- random_graph(n, sample(6:14, 1), acyclic = TRUE)
    names <- paste0("v", seq_len(n))
    arcs <- data.frame(from = names[g$tail], to = names[g$head], weight = g$w)
    expected <- walk_costs_below(n, g$tail, g$head, g$w, 1, n, Inf)
    res <- quietly(k_best_paths(arcs, "v1", names[n], k = 1e6, nodes = names))
    expect_equal(res$cost, expected, info = paste("trial", trial))
    for (i in seq_along(res$cost))
      expect_equal(sum(arcs$weight[res$edges[[i]]]), res$cost[i])
  }
})

test_that("negative weights on cyclic graphs without negative cycles match the enumeration", {
  set.seed(12)
  tried <- 0
  while (tried < 40) {
    n <- sample(3:6, 1)
    g <- random_graph(n, sample(5:10, 1), acyclic = FALSE)
    if (!any(g$w < 0) || min_cycle_weight(n, g$tail, g$head, g$w) <= 0) next
    d <- distances_to(n, g$tail, g$head, g$w, n)
    if (!is.finite(d[1])) next
    tried <- tried + 1
    bound <- d[1] + 8
    expected <- walk_costs_below(n, g$tail, g$head, g$w, 1, n, bound)
    labels <- paste0("v", g$tail, "~v", g$head)
    res <- k_best_paths(labels, "v1", paste0("v", n), k = length(expected) + 5,
                        weights = g$w, nodes = paste0("v", seq_len(n)))
    expect_equal(res$cost[seq_along(expected)], expected, info = paste(labels, collapse = " "))
    expect_true(all(res$cost[-seq_along(expected)] >= bound))
    # the bound inside the engine gives the same paths without the surplus
    capped <- k_best_paths(labels, "v1", paste0("v", n), k = Inf, weights = g$w,
                           nodes = paste0("v", seq_len(n)), max_cost = bound - 0.5)
    expect_equal(capped$cost, expected)
  }
})

test_that("the entry point takes negative weights too", {
  res <- bz(c("s", "a", "t"), c("s~a", "a~t", "s~t", "a~s"), c(2, -3, 0, 4), "s", "t", k = 3L)
  expect_identical(res$best.paths, list(c("s~a", "a~t"), "s~t", c("s~a", "a~s", "s~a", "a~t")))
  expect_equal(path_costs(res), c(-1, 0, 5))
})

test_that("a negative cycle on the way is an error that names one of its arcs", {
  arcs <- data.frame(from = c("s", "a", "b", "b"), to = c("a", "b", "a", "t"),
                     weight = c(1, -2, 1, 1))
  expect_error(k_best_paths(arcs, "s", "t", k = 3),
               "no k best paths exist from \"s\" to \"t\": a cycle of negative total weight lies on the way, through the arc \"(a~b|b~a)\"")
  expect_error(bz(c("s", "a", "b", "t"), c("s~a", "a~b", "b~a", "b~t"), c(1, -2, 1, 1), "s", "t"),
               "cycle of negative total weight")
  # an undirected negative edge can be walked back and forth
  expect_error(k_best_paths(c("s~a", "a~t"), "s", "t", weights = c(-1, 2), directed = FALSE),
               "cycle of negative total weight.*\"(s~a|a~s)\"")
  # the next query works
  expect_warning(none <- k_best_paths(arcs[-2, ], "s", "t"), class = "kpaths_no_path")
  expect_equal(none$cost, numeric(0))
})

test_that("a negative cycle that no path to the end can use is no obstacle", {
  arcs <- data.frame(from = c("s", "x", "y", "s", "t", "t"), to = c("t", "y", "x", "x", "u", "s"),
                     weight = c(2, -3, 1, 1, -5, 1))
  # x <-> y is negative but leads nowhere near t; t -> s -> t is positive
  res <- k_best_paths(arcs, "s", "t", k = 2)
  expect_equal(res$cost, c(2, 5))
})

test_that("a negative cycle behind an arc of weight Inf is no obstacle", {
  # an arc of weight Inf is on no path, so nothing behind it is on the way
  cases <- list(
    list(graph = c("s~t", "s~a", "a~b", "b~a", "a~t"), from = "s", to = "t",
         weights = c(1, Inf, -1, -1, 1), directed = TRUE, cost = 1),
    list(graph = c("c~b", "b~d"), from = "c", to = "c", weights = c(Inf, -2), directed = FALSE,
         cost = 0),
    # the cycle beyond the end, reached from it only over an Inf arc
    list(graph = c("s~t", "t~x", "x~y", "y~x"), from = "s", to = "t",
         weights = c(2, Inf, -3, 1), directed = TRUE, cost = 2))
  for (case in cases)
    for (simple in c(FALSE, TRUE)) {
      res <- k_best_paths(case$graph, case$from, case$to, k = 3, weights = case$weights,
                          directed = case$directed, simple = simple)
      expect_identical(res$cost, case$cost, info = paste(case$graph, collapse = " "))
    }
  # a finite arc in its place makes the cycle one on the way again
  expect_error(k_best_paths(c("s~t", "s~a", "a~b", "b~a", "a~t"), "s", "t", k = 3,
                            weights = c(1, 5, -1, -1, 1)),
               class = "kpaths_negative_cycle")
})
