# Cross-check of the native query against a plain k-shortest-walks search
# written here in R, on many small random graphs.

callBest <- function(g, k) {
  .Call("bozghale", g$names, length(g$names), paste(g$names[g$from], g$names[g$to], sep = "~"),
        g$weight, length(g$from), g$directed, g$names[g$start], g$names[g$end], as.integer(k),
        PACKAGE = "kpaths")
}

# Best-first search over (cost, node, walk) states: the i-th time a node
# leaves the queue its walk is the i-th cheapest walk to it, so after k visits
# a node has nothing more to offer and later states there are dropped. Costs
# of the k cheapest start-end walks, cheapest first.
referenceCosts <- function(g, k) {
  n <- length(g$names)
  tail <- g$from
  head <- g$to
  w <- g$weight
  if (!g$directed) {
    tail <- c(g$from, g$to)
    head <- c(g$to, g$from)
    w <- c(w, w)
  }
  outArcs <- split(seq_along(tail), factor(tail, levels = seq_len(n)))
  visits <- integer(n)
  qCost <- 0
  qNode <- g$start
  costs <- numeric(0)
  while (length(costs) < k) {
    i <- which.min(qCost)
    if (length(i) == 0 || !is.finite(qCost[i])) break
    cost <- qCost[i]
    node <- qNode[i]
    qCost[i] <- Inf
    if (visits[node] >= k) next
    visits[node] <- visits[node] + 1L
    if (node == g$end) costs <- c(costs, cost)
    arcs <- outArcs[[node]]
    arcs <- arcs[visits[head[arcs]] < k]
    qCost <- c(qCost, cost + w[arcs])
    qNode <- c(qNode, head[arcs])
  }
  costs
}

# The number of input arcs (both directions when undirected; a loop then
# counts twice) that a returned (label, weight) step can stand for.
arcMultiplicity <- function(g, tailName, headName, weight) {
  tn <- g$names[g$from]
  hn <- g$names[g$to]
  n <- sum(tn == tailName & hn == headName & g$weight == weight)
  if (!g$directed) n <- n + sum(tn == headName & hn == tailName & g$weight == weight)
  n
}

# Everything wrong with the shape of a result, as text; empty when it is sound.
walkProblems <- function(g, res) {
  problems <- character(0)
  if (!identical(names(res), c("best.paths", "path.weights")))
    return("result is not named best.paths, path.weights")
  paths <- res$best.paths
  weights <- res$path.weights
  if (length(paths) != length(weights))
    return(sprintf("%d label vectors but %d weight vectors", length(paths), length(weights)))
  startName <- g$names[g$start]
  endName <- g$names[g$end]
  seen <- list()
  for (i in seq_along(paths)) {
    labels <- paths[[i]]
    w <- weights[[i]]
    where <- sprintf("path %d (%s)", i, paste(labels, collapse = " "))
    if (!is.character(labels) || !is.double(w) || length(labels) != length(w)) {
      problems <- c(problems, paste(where, "has labels and weights of different types or lengths"))
      next
    }
    if (length(labels) == 0) {
      if (startName != endName) problems <- c(problems, paste(where, "is empty"))
      next
    }
    ends <- strsplit(labels, "~", fixed = TRUE)
    tails <- vapply(ends, `[`, "", 1)
    heads <- vapply(ends, `[`, "", 2)
    if (tails[1] != startName) problems <- c(problems, paste(where, "does not leave the start"))
    if (heads[length(heads)] != endName) problems <- c(problems, paste(where, "misses the end"))
    if (any(heads[-length(heads)] != tails[-1])) problems <- c(problems, paste(where, "breaks"))
    mult <- mapply(arcMultiplicity, tails, heads, w, MoreArgs = list(g = g))
    if (any(mult == 0)) {
      problems <- c(problems, paste(where, "uses an arc not in the input"))
      next
    }
    # With parallel twins a walk may show up as often as it has arc choices,
    # but no more: a repeat beyond that is a duplicate.
    key <- paste(labels, w, collapse = "|")
    seen[[key]] <- c(seen[[key]], prod(mult))
    if (length(seen[[key]]) > prod(mult))
      problems <- c(problems, paste(where, "repeats an earlier path"))
  }
  problems
}

randomGraph <- function() {
  n <- sample(3:7, 1)
  m <- sample(0:14, 1)
  from <- sample.int(n, m, replace = TRUE)
  to <- sample.int(n, m, replace = TRUE)
  # Extra loops and twins of existing arcs, which a uniform draw seldom gives.
  if (m > 0 && runif(1) < 0.3) to[1] <- from[1]
  if (m > 1 && runif(1) < 0.3) {
    from[2] <- from[1]
    to[2] <- to[1]
  }
  weight <- if (runif(1) < 0.7) {
    as.double(sample(c(0, 0, 1, 1, 2, 3, 5), m, replace = TRUE))
  } else {
    sample(0:12, m, replace = TRUE) / 4
  }
  start <- sample.int(n, 1)
  list(names = c("a", "bb", "c c", "D", "e.e", "f-0", "gg")[seq_len(n)], from = from, to = to,
       weight = weight, directed = as.integer(runif(1) < 0.5), start = start,
       end = if (runif(1) < 0.1) start else sample.int(n, 1))
}

describe <- function(g, k) {
  sprintf("k=%d directed=%d %s -> %s, arcs: %s", k, g$directed, g$names[g$start],
          g$names[g$end],
          paste(sprintf("%s~%s:%g", g$names[g$from], g$names[g$to], g$weight), collapse = " "))
}

test_that("the native query finds the k cheapest walks of random small graphs", {
  set.seed(20240611)
  for (case in seq_len(400)) {
    g <- randomGraph()
    k <- sample(1:12, 1)
    res <- callBest(g, k)
    info <- describe(g, k)
    expect_identical(walkProblems(g, res), character(0), info = info)
    costs <- vapply(res$path.weights, sum, 0)
    expect_identical(costs, referenceCosts(g, k), info = info)
  }
})

test_that("a zero-weight cycle still yields exactly k walks", {
  # a -> b -> a costs nothing, so infinitely many walks tie at every cost.
  g <- list(names = c("a", "b", "c"), from = c(1L, 2L, 2L), to = c(2L, 1L, 3L),
            weight = c(0, 0, 4), directed = 1L, start = 1L, end = 3L)
  res <- callBest(g, 7)
  expect_identical(walkProblems(g, res), character(0))
  expect_identical(vapply(res$path.weights, sum, 0), rep(4, 7))
  expect_identical(lengths(res$best.paths), seq(2L, 14L, by = 2L))
})

test_that("the reference search itself counts walks through cycles and twins", {
  # Twins a->b of cost 1 and 2, a loop at b of cost 1: walks a..b cost
  # 1, 2 (twin), 2 (loop), 3, 3, 4, 4, ...
  g <- list(names = c("a", "b"), from = c(1L, 1L, 2L), to = c(2L, 2L, 2L),
            weight = c(1, 2, 1), directed = 1L, start = 1L, end = 2L)
  expect_identical(referenceCosts(g, 5), c(1, 2, 2, 3, 3))
  g$directed <- 0L
  # Undirected, the loop is two arcs: cost 2 by the dearer twin or by the
  # cheap twin and either loop; cost 3 begins with the dearer twin and a loop.
  expect_identical(referenceCosts(g, 5), c(1, 2, 2, 2, 3))
})
