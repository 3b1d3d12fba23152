# Many pairs on random small graphs against a brute force, on 1 and 4
# threads, from a data frame and from a graph object: the costs of each
# pair's paths, each path a walk of its pair with its cost, and for graphs
# where some pairs meet a negative cycle, the error of the first such pair.
# `make tsan` runs this file under ThreadSanitizer.

# The nodes on walks from s to t along arcs of finite weight.
fuzz_on_walks <- function(n, from, to, w, s, t) {
  ok <- is.finite(w)
  spread <- function(seed, a, b) {
    seen <- seed
    repeat {
      more <- unique(b[ok & a %in% seen & !(b %in% seen)])
      if (!length(more)) return(seen)
      seen <- c(seen, more)
    }
  }
  intersect(spread(s, from, to), spread(t, to, from))
}

# Distances to t over the arcs among the nodes `on`, or NULL for a cycle of
# negative weight among them (Bellman-Ford).
fuzz_distances <- function(n, from, to, w, t, on) {
  d <- rep(Inf, n)
  d[t] <- 0
  use <- which(is.finite(w) & from %in% on & to %in% on)
  for (round in seq_len(n + 1)) {
    changed <- FALSE
    for (a in use) {
      if (d[to[a]] + w[a] < d[from[a]]) {
        d[from[a]] <- d[to[a]] + w[a]
        changed <- TRUE
      }
    }
    if (!changed) return(d)
  }
  NULL
}

# The costs of the k cheapest walks (or simple paths) from s to t within
# max_cost, or "cycle" when a negative cycle lies on the way.
fuzz_oracle <- function(n, from, to, w, s, t, k, max_cost, simple) {
  on <- fuzz_on_walks(n, from, to, w, s, t)
  if (!length(on)) return(numeric(0))
  d <- fuzz_distances(n, from, to, w, t, on)
  if (is.null(d)) return("cycle")
  use <- which(is.finite(w) & from %in% on & to %in% on)
  if (simple) {
    costs <- numeric(0)
    walk <- function(v, seen, cost) {
      if (v == t) {
        costs <<- c(costs, cost)
        return()
      }
      for (a in use[from[use] == v & !(to[use] %in% seen)]) walk(to[a], c(seen, to[a]), cost + w[a])
    }
    walk(s, s, 0)
    costs <- sort(costs[costs <= max_cost])
    return(costs[seq_len(min(k, length(costs)))])
  }
  # Best first by cost so far plus the exact distance left: complete walks
  # come out cheapest first.
  keys <- d[s]
  at <- s
  cost <- 0
  found <- numeric(0)
  while (length(keys) && length(found) < k) {
    i <- which.min(keys)  # the first of equal keys: no walk waits for ever
    if (keys[i] > max_cost) break
    v <- at[i]
    c0 <- cost[i]
    keys <- keys[-i]
    at <- at[-i]
    cost <- cost[-i]
    if (v == t) found <- c(found, c0)
    for (a in use[from[use] == v]) {
      keys <- c(keys, c0 + w[a] + d[to[a]])
      at <- c(at, to[a])
      cost <- c(cost, c0 + w[a])
    }
  }
  found
}

fuzz_case <- function(seed) {
  set.seed(seed)
  n <- sample(3:6, 1)
  m <- sample(n:(2 * n + 2), 1)
  directed <- runif(1) < 0.7
  negative <- runif(1) < 0.4
  d <- data.frame(from = sample(n, m, TRUE), to = sample(n, m, TRUE))
  d$weight <- sample(if (negative) -2:4 else 0:4, m, TRUE)
  d$weight[runif(m) < 0.1] <- Inf
  pairs <- sample(1:8, 1)
  list(d = d, n = n, directed = directed, from = sample(n, pairs, TRUE),
       to = sample(n, pairs, TRUE), k = sample(1:6, 1),
       max_cost = if (runif(1) < 0.3) sample(2:8, 1) else Inf, simple = runif(1) < 0.3)
}

# Every path of the result a walk of its pair along the input arcs, with
# the cost of its weights.
fuzz_paths_hold <- function(res, case) {
  d <- case$d
  ok <- TRUE
  for (i in seq_along(res$edges)) {
    e <- res$edges[[i]]
    v <- as.integer(res$nodes[[i]])
    p <- res$pair[i]
    ok <- ok && v[1] == case$from[p] && v[length(v)] == case$to[p] && length(v) == length(e) + 1
    if (length(e)) {
      forward <- d$from[e] == v[-length(v)] & d$to[e] == v[-1]
      backward <- d$to[e] == v[-length(v)] & d$from[e] == v[-1]
      ok <- ok && all(forward | (!case$directed & backward)) &&
        isTRUE(all.equal(sum(d$weight[e]), res$cost[i]))
    }
  }
  ok
}

test_that("many pairs agree with a brute force, on any threads, from any form of graph", {
  skip_on_cran()  # a few seconds
  cases <- as.integer(Sys.getenv("KPATHS_FUZZ_CASES", "400"))
  faults <- character()  # one line per disagreement, so that each case costs little
  fault <- function(seed, what) faults <<- c(faults, sprintf("seed %d: %s", seed, what))
  errors <- 0
  for (seed in seq_len(cases)) {
    case <- fuzz_case(seed)
    d <- case$d
    # undirected: each edge both ways, a self-loop once (both ways are one walk)
    back <- if (case$directed) integer(0) else which(d$from != d$to)
    from <- c(d$from, d$to[back])
    to <- c(d$to, d$from[back])
    w <- c(d$weight, d$weight[back])
    want <- lapply(seq_along(case$from), function(p)
      fuzz_oracle(case$n, from, to, w, case$from[p], case$to[p], case$k, case$max_cost,
                  case$simple))
    failing <- which(vapply(want, identical, NA, "cycle"))
    g <- quietly(kpaths_graph(d, directed = case$directed, nodes = seq_len(case$n)))
    runs <- list()
    for (threads in c(1, 4)) for (graph in list(d, g)) {
      args <- list(graph, case$from, case$to, k = case$k, max_cost = case$max_cost,
                   simple = case$simple, threads = threads)
      if (is.data.frame(graph)) args <- c(args, list(directed = case$directed,
                                                     nodes = seq_len(case$n)))
      # A pair without a path is said once per call: noted here, and checked.
      warned <- FALSE
      res <- quietly(withCallingHandlers(
        tryCatch(do.call(k_best_paths, args), kpaths_error = identity),
        kpaths_no_path = function(w) {
          warned <<- TRUE
          invokeRestart("muffleWarning")
        }))
      runs[[length(runs) + 1]] <- structure(list(res), warned = warned)
    }
    unreached <- any(lengths(want) == 0)
    for (run in runs) {
      res <- run[[1]]
      if (inherits(res, "kpaths") && !identical(attr(run, "warned"), unreached))
        fault(seed, if (unreached) "no warning for a pair without a path"
                    else "a warning of no path where every pair has one")
      if (length(failing)) {
        first <- sprintf("from \"%d\" to \"%d\"", case$from[failing[1]], case$to[failing[1]])
        if (!inherits(res, "kpaths_negative_cycle") ||
            !grepl(first, conditionMessage(res), fixed = TRUE))
          fault(seed, paste("want the negative cycle", first, "got",
                            if (inherits(res, "error")) conditionMessage(res) else "paths"))
      } else if (!inherits(res, "kpaths")) {
        fault(seed, paste("want paths, got", conditionMessage(res)))
      } else {
        got <- unname(split(res$cost, factor(res$pair, levels = seq_along(case$from))))
        if (!isTRUE(all.equal(got, lapply(want, as.numeric))))
          fault(seed, paste("costs", deparse(got), "want", deparse(want)))
        if (!fuzz_paths_hold(res, case)) fault(seed, "a path is not a walk of its pair at its cost")
      }
    }
    # the same answer on any threads and from either form
    if (!length(failing) && !all(vapply(runs[-1], function(r) identical(unclass(r[[1]]),
                                                                         unclass(runs[[1]][[1]])), NA)))
      fault(seed, "the answers differ between threads or forms of graph")
    errors <- errors + (length(failing) > 0)
  }
  expect_identical(faults, character())
  # the cases reach both outcomes
  expect_gt(errors, cases / 20)
  expect_lt(errors, cases / 2)
})
