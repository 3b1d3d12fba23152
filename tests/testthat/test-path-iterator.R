# Path iterators: chunks against one call of k_best_paths(), interrupts,
# iterators read back or without their graph, and the collector at every
# allocation.

# The value of expr under an elapsed-time limit, or NULL when the limit
# stopped it. The limit can also fall just after expr has returned, before
# it is lifted: the value is kept then, as the chunk was given.
limited <- function(limit, expr) {
  value <- NULL
  tryCatch({
    setTimeLimit(elapsed = limit, transient = TRUE)
    value <- expr
    setTimeLimit()
  }, error = function(e) expect_match(conditionMessage(e), "time limit"))
  setTimeLimit()
  value
}

# Every field of a result, as plain R values.
plain <- function(r) {
  u <- unclass(r)
  list(labels = lapply(u$best.paths, c), weights = lapply(u$path.weights, c), cost = u$cost,
       nodes = lapply(u$nodes, c), edges = lapply(u$edges, c), pair = u$pair, rank = u$rank)
}

# What tells the paths of a result apart: from its start, the input
# positions of its arcs; and their costs and ranks.
key <- function(r) {
  u <- unclass(r)
  list(cost = u$cost, edges = lapply(u$edges, c), rank = u$rank)
}

# The fields of the results in parts joined, as one result has them.
joined <- function(parts) {
  out <- lapply(names(parts[[1]]), function(f) do.call(c, lapply(parts, `[[`, f)))
  names(out) <- names(parts[[1]])
  out
}

# The chunks of n paths of an iterator until total paths or the end.
chunked <- function(it, n, total) {
  parts <- list()
  given <- 0
  repeat {
    chunk <- next_paths(it, min(n, total - given))
    parts[[length(parts) + 1]] <- plain(chunk)
    given <- given + length(chunk)
    if (length(chunk) == 0 || given >= total) break
  }
  joined(parts)
}

# Small whole weights: many paths tie; parallel arcs and self-loops.
random_net <- function(seed, n, m) {
  set.seed(seed)
  d <- data.frame(from = sample(n, m, TRUE), to = sample(n, m, TRUE),
                  weight = sample(0:2, m, TRUE))
  rbind(d, d[sample(m, m %/% 8), ])
}

test_that("the chunks together are one call of k_best_paths() with k their total", {
  cases <- expand.grid(seed = 1:3, simple = c(FALSE, TRUE), directed = c(TRUE, FALSE),
                       chunk = c(1, 7, 1000))
  long <- 0
  for (i in seq_len(nrow(cases))) {
    cs <- cases[i, ]
    total <- if (cs$chunk == 1000) 2500 else 300
    net <- random_net(cs$seed, 9 + cs$seed, 25 + 5 * cs$seed)
    whole <- plain(quietly(k_best_paths(net, 1, 5, k = total, simple = cs$simple,
                                        directed = cs$directed)))
    it <- quietly(path_iterator(net, 1, 5, simple = cs$simple, directed = cs$directed))
    got <- chunked(it, cs$chunk, total)
    expect_identical(got, whole, info = paste(names(cs), cs, collapse = " "))
    long <- long + (length(whole$cost) >= 100)
  }
  expect_gt(long, 15)  # most cases reach far beyond the first paths
})

test_that("walks whose sums differ in the last digit keep one order whatever k or the chunks", {
  # 0.1 + 0.2 + 0.3 and 0.3 + 0.2 + 0.1 tie where the search adds them, not
  # in travel order: a run of such ties cut at k, or at a chunk's end, was
  # ordered only within the part before the cut.
  fixture <- data.frame(from = c(3, 1, 2, 1, 3, 3), to = c(2, 2, 3, 3, 1, 1),
                        weight = c(0.1, 0.2, 0.2, 0.2, 0.2, 0.3))
  decimal_net <- function(seed) {
    set.seed(seed)
    n <- 3 + seed %% 5
    m <- 3 * n
    data.frame(from = sample(n, m, TRUE), to = sample(n, m, TRUE),
               weight = sample(c(0.1, 0.2, 0.3, 0.7), m, TRUE))
  }
  # endless runs: a cycle of weight 0 on the way
  endless <- data.frame(from = c(1, 2, 4, 2), to = c(2, 4, 2, 3), weight = c(0.1, 0, 0, 0.2))
  nets <- c(list(fixture, endless), lapply(1:12, decimal_net))
  cuts <- 0
  for (i in seq_along(nets)) {
    for (mode in c("walks", "theta 1")) {
      overlap <- if (mode == "theta 1") 1 else NULL
      whole <- quietly(k_best_paths(nets[[i]], 1, 3, k = 40, max_overlap = overlap))
      if (length(whole) < 2) next
      wanted <- plain(whole)
      for (k in seq_len(length(whole) - 1)) {
        part <- plain(quietly(k_best_paths(nets[[i]], 1, 3, k = k, max_overlap = overlap)))
        expect_identical(part, lapply(wanted, `[`, seq_len(k)), info = paste(i, mode, k))
      }
      for (n in c(1, 5)) {
        it <- quietly(path_iterator(nets[[i]], 1, 3, max_overlap = overlap))
        expect_identical(chunked(it, n, length(whole)), wanted, info = paste(i, mode, n))
      }
      if (mode == "theta 1") {
        # each path's overlap with those before it, in the order given
        it <- quietly(path_iterator(nets[[i]], 1, 3, max_overlap = overlap))
        one_by_one <- unlist(lapply(seq_along(whole), function(j) next_paths(it, 1)$overlap))
        expect_identical(one_by_one, whole$overlap, info = paste(i, mode))
      }
      # costs apart by rounding alone: a run of ties was put in order there
      steps <- diff(whole$cost)
      cuts <- cuts + any(steps > 0 & steps < 1e-12)
    }
  }
  expect_gt(cuts, 3)
})

test_that("the result-size bound counts the walks kept, once their run of ties is ordered", {
  # The run at k = 20 holds walks of other lengths than those kept.
  d <- data.frame(from = c(5, 3, 2, 1, 5, 3, 1, 2, 3, 4), to = c(4, 2, 4, 2, 1, 2, 1, 3, 5, 1),
                  weight = c(0.1, 0.2, 0.7, 0.2, 0.2, 0.1, 0.1, 0.3, 0.3, 0.3))
  for (k in c(5, 20, 40)) {
    kept <- sum(lengths(k_best_paths(d, 5, 1, k = k)$edges))
    old <- options(kpaths.max_result_arcs = kept)
    expect_length(k_best_paths(d, 5, 1, k = k), k)
    expect_length(next_paths(path_iterator(d, 5, 1), k), k)
    options(kpaths.max_result_arcs = kept - 1)
    expect_error(k_best_paths(d, 5, 1, k = k), class = "kpaths_too_large")
    expect_error(next_paths(path_iterator(d, 5, 1), k), class = "kpaths_too_large")
    options(old)
  }
})

test_that("graph objects, igraph graphs, mode and max_cost iterate as they query", {
  net <- random_net(9, 14, 60)
  g <- kpaths_graph(net, mode = "in")
  k_best_paths(g, 2, 7, k = 5)  # the cache holds the end node's tree already
  expect_identical(chunked(path_iterator(g, 2, 7), 7, 300),
                   plain(k_best_paths(g, 2, 7, k = 300)))
  expect_identical(chunked(path_iterator(g, 2, 7, simple = TRUE, max_cost = 6), 7, 300),
                   plain(k_best_paths(g, 2, 7, k = 300, simple = TRUE, max_cost = 6)))
  skip_if_not_installed("igraph")
  ig <- igraph::graph_from_data_frame(net, directed = FALSE)
  it <- path_iterator(ig, "2", "7")
  first <- next_paths(it, 3)
  second <- next_paths(it, 4)
  whole <- k_best_paths(ig, "2", "7", k = 7)
  expect_identical(c(lapply(first$epaths, as.integer), lapply(second$epaths, as.integer)),
                   lapply(whole$epaths, as.integer))
  expect_identical(second$rank, 4:7)
})

test_that("an iterator gives fewer paths at the end, then empty results, and says so", {
  roads <- data.frame(from = c("a", "a", "b", "c", "b"), to = c("b", "c", "c", "d", "d"),
                      weight = c(1, 4, 2, 1, 5))
  it <- path_iterator(roads, "a", "d")
  expect_output(print(it), "walks from \"a\" to \"d\" \\(directed graph\\)\n0 paths given so far; not exhausted")
  expect_identical(next_paths(it, 2)$cost, c(4, 5))
  expect_output(print(it), "2 paths given so far; not exhausted")
  last <- next_paths(it, 5)
  expect_identical(last$cost, 6)
  expect_identical(last$rank, 3L)
  expect_output(print(it), "3 paths given; exhausted")
  empty <- next_paths(it, 5)
  expect_s3_class(empty, "kpaths")
  expect_length(empty, 0)
  expect_length(next_paths(it, 0), 0)
  it <- path_iterator(roads, "a", "d", simple = TRUE, max_cost = 5)
  expect_output(print(it), "simple paths from \"a\" to \"d\" \\(directed graph, cost at most 5\\)")
})

test_that("arguments are checked, with classed errors", {
  roads <- data.frame(from = c("a", "b"), to = c("b", "c"), weight = c(1, -3))
  it <- path_iterator(roads, "a", "c")
  for (n in list(-1, 1.5, NA, "2", c(1, 2), Inf))
    expect_error(next_paths(it, n), class = "kpaths_bad_argument")
  expect_error(next_paths(list(), 1), class = "kpaths_bad_argument")
  forged <- structure(list(ptr = kpaths_graph(roads)$native$ptr), class = "kpaths_iterator")
  expect_error(next_paths(forged, 1), "not an iterator", class = "kpaths_bad_argument")
  expect_error(path_iterator(roads, c("a", "b"), "c"), "one pair", class = "kpaths_bad_argument")
  expect_error(path_iterator(roads, "a", "x"), class = "kpaths_unknown_node")
  expect_error(path_iterator(roads, "a", "c", k = 3), "unknown arguments: k")
  for (threads in list(0, 1.5, NA, "2", c(1, 2)))
    expect_error(path_iterator(roads, "a", "c", threads = threads), "'threads'",
                 class = "kpaths_bad_argument")
  expect_error(path_iterator(kpaths_graph(roads), "a", "c", weight = "w"), "kpaths_graph")
  cycle <- data.frame(from = c("a", "b", "b"), to = c("b", "a", "c"), weight = c(1, -3, 1))
  expect_error(path_iterator(cycle, "a", "c"), "\"b~a\"", class = "kpaths_negative_cycle")
  withr_limit <- options(kpaths.max_result_arcs = 2)
  on.exit(options(withr_limit))
  big <- path_iterator(data.frame(from = 1:3, to = 2:4, weight = 1), 1, 4)
  expect_error(next_paths(big, 1), class = "kpaths_too_large")
  options(kpaths.max_result_arcs = 1e8)
  expect_identical(next_paths(big, 1)$nodes[[1]], c("1", "2", "3", "4"))
})

grid_net <- function(side) {
  id <- function(r, c) (r - 1) * side + c
  across <- expand.grid(r = 1:side, c = 1:(side - 1))
  down <- expand.grid(r = 1:(side - 1), c = 1:side)
  set.seed(side)
  d <- data.frame(from = c(id(across$r, across$c), id(down$r, down$c)),
                  to = c(id(across$r, across$c + 1), id(down$r + 1, down$c)))
  d$weight <- sample(1:2, nrow(d), TRUE)
  d
}

test_that("an interrupt in the middle of a chunk loses and repeats no path", {
  # A time limit stands in for Ctrl-C; where it strikes differs from run to
  # run, and whatever it hits, the chunks must be the one call's paths.
  net <- grid_net(40)
  interrupts <- c(walks = 0, simple = 0)
  for (simple in c(FALSE, TRUE)) {
    total <- if (simple) 30000 else 100000
    whole <- key(k_best_paths(net, 1, 1600, k = total, directed = FALSE, simple = simple))
    it <- path_iterator(net, 1, 1600, directed = FALSE, simple = simple)
    parts <- list()
    given <- 0
    limit <- 0.002
    while (given < total) {
      chunk <- limited(limit, next_paths(it, min(total - given, 20000)))
      if (is.null(chunk)) {
        interrupts[1 + simple] <- interrupts[1 + simple] + 1
        limit <- limit * 1.2  # a slower machine still gets through
        next
      }
      expect_identical(chunk$rank[1], as.integer(given + 1))
      given <- given + length(chunk)
      parts[[length(parts) + 1]] <- key(chunk)
    }
    expect_identical(joined(parts), whole)
  }
  if (any(interrupts == 0)) skip(paste("no chunk was interrupted on this machine:",
                                       paste(names(interrupts), interrupts, collapse = ", ")))
})

test_that("an error while R makes a chunk's result leaves its paths to the next call", {
  # Ctrl-C can strike once the native search has returned, while R builds
  # the result; the paths of that chunk must not be lost.
  net <- grid_net(6)
  whole <- key(k_best_paths(net, 1, 36, k = 9, directed = FALSE))
  it <- path_iterator(net, 1, 36, directed = FALSE)
  first <- key(next_paths(it, 3))
  strike <- new.env()
  strike$armed <- TRUE
  trace("add_graph_views", where = asNamespace("kpaths"), print = FALSE,
        tracer = bquote(if (get("armed", envir = .(strike))) {
          assign("armed", FALSE, envir = .(strike))
          stop("interrupted while the result was made")
        }))
  on.exit(untrace("add_graph_views", where = asNamespace("kpaths")), add = TRUE)
  expect_error(next_paths(it, 3), "interrupted while the result was made")
  expect_false(strike$armed)
  rest <- list(key(next_paths(it, 3)), key(next_paths(it, 3)))
  expect_identical(joined(c(list(first), rest)), whole)
})

test_that("an iterator read back, or whose graph is gone, gives a classed error", {
  net <- grid_net(5)
  g <- kpaths_graph(net, directed = FALSE)
  it <- path_iterator(g, 1, 5)
  first <- next_paths(it, 2)
  file <- tempfile(fileext = ".rds")
  saveRDS(it, file)
  back <- readRDS(file)
  expect_error(next_paths(back, 1), "saved and read back", class = "kpaths_iterator_gone")
  expect_output(print(back), "its search is gone")
  # The original goes on, also once the user's graph object is dropped.
  rm(g)
  gc()
  expect_identical(plain(next_paths(it, 3))$rank, 3:5)
  # A graph released under the iterator is gone for it.
  kpaths:::release_graph(it$graph)
  expect_error(next_paths(it, 1), "graph of this iterator is gone", class = "kpaths_iterator_gone")
  expect_output(print(it), "5 paths given; its graph is gone")
  # The graph object itself rebuilds its native graph; a new iterator works.
  expect_identical(next_paths(path_iterator(it$graph, 1, 5), 5)$cost,
                   k_best_paths(net, 1, 5, k = 5, directed = FALSE)$cost)
})

test_that("iterators are safe when the collector runs at every allocation", {
  d <- data.frame(from = c(1, 2, 3, 1, 2, 3), to = c(2, 3, 4, 3, 4, 1),
                  weight = c(1, 1, 1, 2, 3, 1))
  whole <- plain(k_best_paths(d, 1, 4, k = 6))
  g <- kpaths_graph(d)
  gctorture(TRUE)
  it <- path_iterator(g, 1, 4)
  a <- plain(next_paths(it, 2))
  b <- plain(next_paths(it, 4))
  gctorture(FALSE)
  expect_identical(joined(list(a, b)), whole)
})

# Alternatives with limited overlap: plain() and their overlaps.
with_overlap <- function(r) c(plain(r), list(overlap = unclass(r)$overlap))

test_that("alternatives in chunks are one call of k_best_paths() with max_overlap", {
  cases <- expand.grid(seed = 1:3, theta = c(0, 0.5, 1), directed = c(TRUE, FALSE),
                       chunk = c(1, 7, 1000))
  several <- 0
  for (i in seq_len(nrow(cases))) {
    cs <- cases[i, ]
    total <- if (cs$theta < 1) 1e4 else if (cs$chunk == 1000) 2500 else 300
    net <- random_net(cs$seed, 9 + cs$seed, 25 + 5 * cs$seed)
    whole <- suppressWarnings(with_overlap(k_best_paths(
      net, 1, 5, k = total, max_overlap = cs$theta, directed = cs$directed)))
    it <- suppressWarnings(path_iterator(net, 1, 5, max_overlap = cs$theta,
                                         directed = cs$directed))
    parts <- list()
    given <- 0
    repeat {
      chunk <- next_paths(it, min(cs$chunk, total - given))
      parts[[length(parts) + 1]] <- with_overlap(chunk)
      given <- given + length(chunk)
      if (length(chunk) == 0 || given >= total) break
    }
    expect_identical(joined(parts), whole, info = paste(names(cs), cs, collapse = " "))
    several <- several + (length(whole$cost) >= 3)
  }
  expect_gt(several, 30)
})

test_that("max_stretch bounds the paths of an iterator in every mode, as one call", {
  net <- random_net(4, 12, 40)
  for (args in list(list(), list(simple = TRUE), list(max_overlap = 0.5))) {
    whole <- with_overlap(do.call(k_best_paths, c(list(net, 1, 5, k = 500, max_stretch = 1.5),
                                                  args)))
    it <- do.call(path_iterator, c(list(net, 1, 5, max_stretch = 1.5), args))
    expect_identical(with_overlap(next_paths(it, 500)), whole)
    expect_true(all(whole$cost <= 1.5 * whole$cost[1]))
  }
})

test_that("an exhausted effort ends the iterator as it ends one call, with its warning", {
  old <- options(kpaths.max_labels = 2000)
  on.exit(options(old))
  net <- grid_net(10)
  expect_warning(whole <- k_best_paths(net, 1, 100, k = 50, directed = FALSE, max_overlap = 0.5),
                 class = "kpaths_search_stopped")
  proven <- length(whole)
  expect_gt(proven, 1)
  expect_lt(proven, 50)
  it <- path_iterator(net, 1, 100, directed = FALSE, max_overlap = 0.5)
  first <- expect_silent(next_paths(it, proven - 1))
  expect_output(print(it), "not exhausted")
  expect_warning(rest <- next_paths(it, 10), paste0("after ", proven, " proven paths"),
                 class = "kpaths_search_stopped")
  expect_identical(with_overlap(first), with_overlap(whole[seq_len(proven - 1)]))
  expect_identical(c(first$cost, rest$cost), whole$cost)
  expect_identical(c(first$overlap, rest$overlap), whole$overlap)
  expect_identical(rest$rank, as.integer(proven))
  expect_silent(empty <- next_paths(it, 10))
  expect_length(empty, 0)
  expect_output(print(it), "alternatives \\(max_overlap 0.5\\)")
  expect_output(print(it), paste(proven, "paths given; stopped early at the effort bound"))
  # The warning made an error, by a handler or by options(warn = 2), loses
  # no proven path: the next call gives them.
  for (how in c("handler", "warn = 2")) {
    it <- path_iterator(net, 1, 100, directed = FALSE, max_overlap = 0.5)
    first <- next_paths(it, 2)
    chunk <- function() {
      if (how == "handler")
        return(withCallingHandlers(next_paths(it, 50),
                                   kpaths_search_stopped = function(w) stop("effort ran out")))
      op <- options(warn = 2)
      on.exit(options(op))
      next_paths(it, 50)
    }
    expect_error(chunk(), info = how)
    again <- next_paths(it, 50)
    expect_identical(c(first$cost, again$cost), whole$cost, info = how)
    expect_identical(again$rank, 3:proven, info = how)
  }
})

test_that("an interrupt in the middle of an alternative's search loses and repeats nothing", {
  old <- options(kpaths.max_labels = Inf)
  on.exit(options(old))
  net <- grid_net(16)
  total <- 12
  whole <- with_overlap(k_best_paths(net, 1, 256, k = total, directed = FALSE,
                                     max_overlap = 0.5))
  it <- path_iterator(net, 1, 256, directed = FALSE, max_overlap = 0.5)
  parts <- list()
  given <- 0
  interrupts <- 0
  limit <- 0.005
  while (given < total) {
    chunk <- limited(limit, next_paths(it, min(total - given, 5)))
    if (is.null(chunk)) {
      interrupts <- interrupts + 1
      limit <- limit * 1.2
      next
    }
    expect_identical(chunk$rank[1], as.integer(given + 1))
    given <- given + length(chunk)
    parts[[length(parts) + 1]] <- with_overlap(chunk)
    if (length(chunk) == 0) break
  }
  expect_identical(joined(parts), whole)
  if (interrupts == 0) skip("no alternative's search was interrupted on this machine")
})

test_that("bad max_overlap or max_stretch gives the errors of k_best_paths()", {
  roads <- data.frame(from = c("a", "b", "a"), to = c("b", "c", "c"), weight = c(1, 2, 4))
  bad <- list(list(max_overlap = -0.1), list(max_overlap = 1.5), list(max_overlap = NA),
              list(max_overlap = c(0.2, 0.3)), list(max_overlap = "0.5"),
              list(max_overlap = 0.5, simple = FALSE), list(max_stretch = 0.5),
              list(max_stretch = NA), list(max_stretch = c(1, 2)))
  for (args in bad) {
    one <- tryCatch(do.call(k_best_paths, c(list(roads, "a", "c", k = 2), args)),
                    error = identity)
    expect_s3_class(one, "kpaths_bad_argument")
    expect_error(do.call(path_iterator, c(list(roads, "a", "c"), args)),
                 conditionMessage(one), fixed = TRUE, class = "kpaths_bad_argument")
  }
  negative <- transform(roads, weight = c(1, -2, 4))
  expect_error(path_iterator(negative, "a", "c", max_overlap = 0.5), "not negative",
               class = "kpaths_bad_weight")
  expect_error(k_best_paths(negative, "a", "c", max_overlap = 0.5), class = "kpaths_bad_weight")
  withr <- options(kpaths.max_labels = 0)
  on.exit(options(withr))
  expect_error(path_iterator(roads, "a", "c", max_overlap = 0.5), "kpaths.max_labels",
               class = "kpaths_bad_argument")
})
