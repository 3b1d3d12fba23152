# k_best_paths(max_overlap = ): the k cheapest alternatives with limited
# overlap, against a greedy choice over every simple path listed here.

# Every simple path (as input rows and cost) by a depth-first search; then
# the order of ties (cost, arcs, the earlier row where they part) and the
# greedy choice.
greedy_alternatives <- function(n, from, to, w, directed, start, end, theta, k) {
  if (start == end) return(list(list(rows = integer(0), cost = 0, overlap = 0)))
  tail <- c(from, if (!directed) to)
  head <- c(to, if (!directed) from)
  row <- c(seq_along(from), if (!directed) seq_along(from))
  ww <- c(w, if (!directed) w)
  out <- split(seq_along(tail), factor(tail, levels = seq_len(n)))
  paths <- list()
  walk <- function(u, on, arcs) {
    for (a in out[[u]]) {
      h <- head[a]
      if (on[h] || h == u) next
      if (h == end) {
        paths[[length(paths) + 1]] <<- c(arcs, a)
      } else {
        on[h] <- TRUE
        walk(h, on, c(arcs, a))
        on[h] <- FALSE
      }
    }
  }
  on <- logical(n)
  on[start] <- TRUE
  walk(start, on, integer(0))
  if (!length(paths)) return(list())
  cost <- vapply(paths, function(p) Reduce(`+`, ww[p], accumulate = FALSE), 0)
  before <- function(x, y) {
    if (cost[x] != cost[y]) return(cost[x] < cost[y])
    px <- row[paths[[x]]]
    py <- row[paths[[y]]]
    if (length(px) != length(py)) return(length(px) < length(py))
    d <- which(px != py)
    length(d) > 0 && px[d[1]] < py[d[1]]
  }
  order <- seq_along(paths)
  for (i in seq_along(order)) for (j in seq_len(length(order) - i)) {  # a bubble sort: few paths
    if (before(order[j + 1], order[j])) order[j + 0:1] <- order[j + 1:0]
  }
  chosen <- list()
  for (i in order) {
    if (length(chosen) >= k) break
    rows <- row[paths[[i]]]
    worst <- 0
    fits <- TRUE
    for (q in chosen) {
      shared <- sum(ww[paths[[i]]][rows %in% q$rows])
      if (q$cost > 0) {
        fits <- fits && shared <= theta * q$cost
        worst <- max(worst, shared / q$cost)
      } else {
        fits <- fits && !identical(rows, q$rows)
      }
    }
    if (fits) chosen[[length(chosen) + 1]] <- list(rows = rows, cost = cost[i], overlap = worst)
  }
  chosen
}

test_that("alternatives match the greedy choice over every simple path", {
  set.seed(19)
  checked <- 0
  for (round in 1:60) {
    n <- sample(4:7, 1)
    m <- sample(n:(2 * n), 1)
    directed <- round %% 2 == 0
    from <- sample(n, m, replace = TRUE)
    to <- sample(n, m, replace = TRUE)
    w <- sample(0:3, m, replace = TRUE)  # ties and zero weights
    theta <- sample(c(0, 0.3, 0.5, 0.8), 1)
    edges <- data.frame(from = from, to = to, weight = w)
    want <- greedy_alternatives(n, from, to, w, directed, 1, n, theta, 6)
    got <- quietly(k_best_paths(edges, 1, n, k = 6, max_overlap = theta, directed = directed,
                                nodes = seq_len(n)))
    info <- paste("round", round)
    expect_identical(length(got), length(want), info = info)
    expect_identical(got$cost, vapply(want, `[[`, 0, "cost"), info = info)
    expect_identical(lapply(got$edges, as.integer), lapply(want, `[[`, "rows"), info = info)
    expect_equal(got$overlap, vapply(want, `[[`, 0, "overlap"), info = info)
    checked <- checked + (length(want) > 2)
  }
  expect_gt(checked, 10)
})

test_that("the limits of max_overlap as a table", {
  # 1 -> 2 -> 4 -> 5 and 1 -> 2 -> 3 -> 4 -> 5 tie at cost 8 (the second has
  # more arcs and shares 4 of 8, exactly half); 1 -> 5 costs 12.
  ladder <- data.frame(from = c(1, 2, 2, 3, 4, 1), to = c(2, 4, 3, 4, 5, 5),
                       weight = c(2, 4, 2, 2, 2, 12))
  cases <- list(
    list(theta = 0.5, to = 5, costs = c(8, 8, 12)),    # at the bound qualifies
    list(theta = 0.49, to = 5, costs = c(8, 12)),      # just below it does not
    list(theta = 0, to = 5, costs = c(8, 12)),         # no shared arc
    list(theta = 1, to = 5, costs = c(8, 8, 12)),      # the simple paths
    list(theta = 0.5, to = 1, costs = 0),              # from == to
    list(theta = 0.5, to = 6, costs = numeric(0)))     # unreachable
  for (case in cases) {
    res <- quietly(k_best_paths(ladder, 1, case$to, k = 10, max_overlap = case$theta,
                                nodes = 1:6))
    expect_identical(res$cost, case$costs, info = paste(case$theta, case$to))
    expect_length(res$overlap, length(case$costs))
  }
  simple <- k_best_paths(ladder, 1, 5, k = 10, simple = TRUE)
  one <- k_best_paths(ladder, 1, 5, k = 10, max_overlap = 1)
  expect_identical(lapply(one$edges, as.integer), lapply(simple$edges, as.integer))
  expect_equal(one$overlap, c(0, 0.5, 0))
  # max_stretch in every mode
  expect_identical(k_best_paths(ladder, 1, 5, k = 10, max_overlap = 0.5, max_stretch = 1.25)$cost,
                   c(8, 8))
  expect_identical(k_best_paths(ladder, 1, 5, k = 10, max_stretch = 1.25)$cost, c(8, 8))
  expect_identical(k_best_paths(ladder, 1, 5, k = 10, simple = TRUE, max_stretch = 1.5)$cost,
                   c(8, 8, 12))
})

test_that("an overlap of exactly the budget in decimal weights qualifies from either end", {
  # s-n1-n2 (9.76) is half of s-n1-n2-n3-t (19.52) in hundredths; summed from
  # s the share rounds above half, from t below. Both ends give all three routes.
  roads <- c("s~n1", "n1~n2", "n2~n3", "n3~t", "n2~t", "s~x", "x~t")
  w <- c(1.32, 8.44, 9.43, 0.33, 10, 12, 13)
  there <- k_best_paths(roads, weights = w, from = "s", to = "t", k = 5,
                        directed = FALSE, max_overlap = 0.5)
  back <- k_best_paths(roads, weights = w, from = "t", to = "s", k = 5,
                      directed = FALSE, max_overlap = 0.5)
  expect_equal(there$cost, c(19.52, 19.76, 25))
  expect_equal(back$cost, there$cost)
  expect_equal(lapply(back$edges, function(e) sort(as.integer(e))),
               lapply(there$edges, function(e) sort(as.integer(e))))
  expect_equal(there$overlap, c(0, 0.5, 0))
  # print() shows them beside the costs; simple paths have no such column.
  rows <- capture.output(print(there))[-(1:2)]
  expect_identical(sub("^ *[0-9]+ +[0-9.]+ +[0-9]+ +([0-9.]+) .*$", "\\1", rows),
                   c("0.00", "0.50", "0.00"))
  plain <- k_best_paths(roads, weights = w, from = "s", to = "t", k = 2, directed = FALSE,
                        simple = TRUE)
  expect_identical(capture.output(print(plain))[2], "rank  cost arcs path")
})

test_that("a route whose weights sum beyond the largest double is no alternative", {
  # 1 -> 2 -> 3 costs 1e300 + the largest double: +Inf. It came again and
  # again, since a path of infinite cost fits any share of itself.
  roads <- data.frame(from = c(1, 1, 1, 2), to = c(3, 3, 2, 3),
                      weight = c(3, 3, 1e300, .Machine$double.xmax))
  simple <- k_best_paths(roads, 1, 3, k = 10, simple = TRUE, directed = FALSE)
  alt <- k_best_paths(roads, 1, 3, k = 10, max_overlap = 0.75, directed = FALSE)
  expect_identical(alt$cost, c(3, 3))
  expect_identical(alt$cost, simple$cost)
})

test_that("path sizes follow the path-size logit formula", {
  roads <- data.frame(from = c("a", "a", "b", "c", "b"), to = c("b", "c", "d", "d", "c"),
                      weight = c(1, 2, 2, 1, 1))
  res <- k_best_paths(roads, "a", "d", k = 3, max_overlap = 0.5)
  # a->b is on paths 1 and 3, c->d on paths 2 and 3
  expect_equal(path_size(res), c(1 / 6 + 2 / 3, 2 / 3 + 1 / 6, 1 / 6 + 1 / 3 + 1 / 6))
  expect_error(path_size(1), class = "kpaths_bad_argument")
  # A path without arcs (from == to) before other pairs' paths: their sizes
  # moved up one place onto the wrong paths.
  both <- k_best_paths(roads, c("a", "a", "b"), c("a", "d", "b"), k = 3, max_overlap = 0.5)
  expect_identical(both$pair, c(1L, 2L, 2L, 2L, 3L))
  expect_equal(path_size(both), c(NA, path_size(res), NA))
  expect_equal(path_size(both[2:4]), path_size(res))
})

test_that("many pairs on a graph object and threads give what single calls give", {
  set.seed(5)
  n <- 30
  grid <- expand.grid(x = 1:6, y = 1:5)
  right <- which(grid$x < 6)
  up <- which(grid$y < 5)
  edges <- data.frame(from = c(right, up), to = c(right + 1, up + 6))
  edges$weight <- sample(1:5, nrow(edges), replace = TRUE)
  g <- kpaths_graph(edges, directed = FALSE)
  from <- c(1, 7, 30, 3, 1)
  to <- c(30, 24, 1, 3, 12)
  many <- k_best_paths(g, from, to, k = 4, max_overlap = 0.4, threads = 3)
  for (p in seq_along(from)) {
    one <- k_best_paths(edges, from[p], to[p], k = 4, max_overlap = 0.4, directed = FALSE)
    mine <- many$pair == p
    expect_identical(many$cost[mine], one$cost)
    expect_identical(lapply(many$edges[mine], as.integer), lapply(one$edges, as.integer))
    expect_identical(many$overlap[mine], one$overlap)
  }
  expect_true(all(many$overlap <= 0.4))
  frame <- as.data.frame(many, by = "path")
  expect_identical(frame$cost, many$cost)
  expect_identical(frame$overlap, many$overlap)
})

test_that("a pair's search on several threads gives what one thread gives", {
  # One pair, so that the spare threads go to its lists; a pair long enough
  # for them (a small graph keeps them on one thread). A bound that stops it
  # part-way must stop it after the same paths.
  road <- read_road("ChicagoRegional")
  g <- kpaths_graph(road$links[c("from", "to", "time")], weight = "time")
  ask <- function(threads) {
    k_best_paths(g, 1906, 3065, k = 10, max_overlap = 0.5, threads = threads)
  }
  one <- ask(1)
  expect_length(one$cost, 10)
  expect_identical(ask(4), one)
  # Beside a short pair: its worker's thread goes to the long pair once the
  # short one is answered.
  near <- road$links[1, ]
  both <- function(threads) {
    k_best_paths(g, c(near$from, 1906), c(near$to, 3065), k = 10, max_overlap = 0.5,
                 threads = threads)
  }
  expect_identical(both(2), both(1))
  # An iterator's search on threads: the paths of the query.
  it <- path_iterator(g, 1906, 3065, max_overlap = 0.5, threads = 4)
  chunk <- next_paths(it, 10)
  fields <- c("best.paths", "cost", "overlap")
  expect_identical(unclass(chunk)[fields], unclass(one)[fields])
  old <- options(kpaths.max_labels = 40000)
  on.exit(options(old))
  expect_warning(stopped <- ask(1), class = "kpaths_search_stopped")
  expect_lt(length(stopped$cost), 10)
  expect_warning(expect_identical(ask(4), stopped), class = "kpaths_search_stopped")
})

test_that("bad max_overlap and max_stretch are classed errors naming the argument", {
  roads <- data.frame(from = c("a", "b"), to = c("b", "c"), weight = c(1, 2))
  for (bad in list(NA, c(0.1, 0.2), "0.5", -0.1, 1.5))
    expect_error(k_best_paths(roads, "a", "c", max_overlap = bad), "'max_overlap'",
                 class = "kpaths_bad_argument")
  for (bad in list(NA, c(1, 2), 0.9, "2"))
    expect_error(k_best_paths(roads, "a", "c", max_stretch = bad), "'max_stretch'",
                 class = "kpaths_bad_argument")
  expect_error(k_best_paths(roads, "a", "c", max_overlap = 0.5, simple = FALSE),
               "'simple = FALSE'", class = "kpaths_bad_argument")
  roads$weight[2] <- -1
  expect_error(k_best_paths(roads, "a", "c", max_overlap = 0.5),
               "not negative; arc 2 (\"b\" to \"c\") weighs -1", fixed = TRUE,
               class = "kpaths_bad_weight")
})

test_that("the effort bound ends a pair at its last proven path, with a warning", {
  grid <- expand.grid(x = 1:8, y = 1:8)
  right <- which(grid$x < 8)
  up <- which(grid$y < 8)
  edges <- data.frame(from = c(right, up), to = c(right + 1, up + 8))
  set.seed(3)
  edges$weight <- sample(1:9, nrow(edges), replace = TRUE)
  full <- k_best_paths(edges, c(1, 1), c(64, 2), k = 8, max_overlap = 0.5, directed = FALSE)
  expect_null(summary(full)$stopped)
  withr_local <- options(kpaths.max_labels = 300)
  on.exit(options(withr_local))
  expect_warning(part <- k_best_paths(edges, c(1, 1), c(64, 2), k = 8, max_overlap = 0.5,
                                      directed = FALSE),
                 "pair 1 .*proven", class = "kpaths_search_stopped")
  mine <- part$pair == 1
  expect_lt(sum(mine), sum(full$pair == 1))
  expect_identical(part$cost[mine], full$cost[full$pair == 1][seq_len(sum(mine))])
  stopped <- summary(part)$stopped
  expect_true(1L %in% stopped$pair)
  expect_identical(stopped$proven[stopped$pair == 1L], sum(mine))
  for (p in stopped$pair)
    expect_lt(sum(part$pair == p), sum(full$pair == p))
  expect_output(print(summary(part)), "stopped early")
  # Names of different widths, each as it is, as in the other warnings.
  options(kpaths.max_labels = 40)
  expect_warning(k_best_paths(edges, c(1, 13), c(20, 2), k = 8, max_overlap = 0.5,
                              directed = FALSE),
                 'pair 1 \\("1" to "20"\\) after [0-9]+ proven paths?; pair 2 \\("13" to "2"\\) after',
                 class = "kpaths_search_stopped")
  options(kpaths.max_labels = 0)
  expect_error(k_best_paths(edges, 1, 64, max_overlap = 0.5), "kpaths.max_labels",
               class = "kpaths_bad_argument")
  # Queries that the bound does not concern do not read it.
  expect_length(k_best_paths(edges, 1, 64, k = 2), 2)
  expect_length(k_best_paths(edges, 1, 64, k = 2, simple = TRUE), 2)
})

test_that("a pair stopped before its first proven path is not said to have no path", {
  grid <- expand.grid(x = 1:8, y = 1:8)
  right <- which(grid$x < 8)
  up <- which(grid$y < 8)
  edges <- data.frame(from = c(right, up), to = c(right + 1, up + 8), weight = 1)
  edges <- rbind(edges, data.frame(from = 65, to = 66, weight = 1))
  old <- options(kpaths.max_labels = 3)
  on.exit(options(old))
  said <- character(0)
  # Pair 1 has many paths, none proven within 3 labels; pair 2 has none;
  # pair 3 has one.
  res <- withCallingHandlers(
    k_best_paths(edges, c(1, 1, 65), c(64, 66, 66), k = 3, max_overlap = 0.5),
    warning = function(w) {
      said <<- c(said, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
  expect_identical(res$found, c(0L, 0L, 1L))
  expect_identical(summary(res)$stopped$pair, 1L)
  expect_length(grep("effort bound .*pair 1 .*0 proven", said), 1)
  expect_length(grep("no path", said), 1)
  expect_match(said[grep("no path", said)], "1 of 3 pairs has no path: pair 2 ")
  printed <- capture.output(print(res))
  expect_match(printed[1], "1 path of 3 pairs, 1 without a path")
  expect_length(grep("^rank cost arcs overlap path$", printed), 1)
  expect_length(grep("^no path for 1 pair: pair 2 ", printed), 1)
  # Pair 1 shows nowhere else in the print.
  expect_length(grep("^stopped at the effort bound: pair 1 .*after 0 proven paths$", printed), 1)
  expect_output(print(summary(res)), "1 pair without a path \\(pair 2\\)")
  # A subset that keeps no path (pair 2's own, say) keeps the pairs but
  # says only of pair 2 that it has none; pair 3 had a path.
  for (none in list(res[res$pair == 2], res[0], res[0][0])) {
    printed <- capture.output(print(none))
    expect_match(printed[1], "0 paths of 3 pairs, 1 without a path")
    expect_length(grep("^no path for 1 pair: pair 2 ", printed), 1)
    expect_identical(summary(none)$unreached, 2L)
  }
  # Pairs whose paths a subset left out neither stopped nor lack a path.
  walks <- k_best_paths(edges, c(1, 65), c(64, 66), k = 2)
  expect_output(print(summary(walks[0])), "every pair has a path, not all of them kept here")
  expect_output(print(summary(walks)), "every pair has a path$")
  # One pair alone: the effort's warning, not the one of a pair without a path.
  expect_warning(one <- k_best_paths(edges, 1, 64, k = 3, max_overlap = 0.5),
                 class = "kpaths_search_stopped")
  expect_no_warning(suppressWarnings(k_best_paths(edges, 1, 64, k = 3, max_overlap = 0.5),
                                     classes = "kpaths_search_stopped"))
  expect_output(print(summary(one)), "stopped early")
})

test_that("under small effort bounds, many pairs give proven prefixes and tell stopped from unreached", {
  set.seed(23)
  old <- options(kpaths.max_labels = 1e6)
  on.exit(options(old))
  seen <- c(stopped = 0, unreached = 0, stopped_empty = 0)
  for (round in 1:40) {
    n <- sample(4:7, 1)
    m <- sample(n:(2 * n), 1)
    directed <- runif(1) < 0.6
    edges <- data.frame(from = sample(n, m, TRUE), to = sample(n, m, TRUE),
                        weight = sample(0:3, m, TRUE))
    pairs <- sample(2:5, 1)
    from <- sample(n, pairs, TRUE)
    to <- sample(n, pairs, TRUE)
    theta <- sample(c(0, 0.5), 1)
    want <- lapply(seq_len(pairs), function(p)
      greedy_alternatives(n, edges$from, edges$to, edges$weight, directed, from[p], to[p],
                          theta, 4))
    options(kpaths.max_labels = sample(c(1:12, 1e6), 1))
    said <- list()
    res <- withCallingHandlers(
      k_best_paths(edges, from, to, k = 4, max_overlap = theta, directed = directed,
                   nodes = seq_len(n), threads = sample(c(1, 3), 1)),
      warning = function(w) {
        said[[length(said) + 1]] <<- w
        invokeRestart("muffleWarning")
      })
    info <- paste("round", round)
    stopped <- summary(res)$stopped$pair
    for (p in seq_len(pairs)) {
      mine <- which(res$pair == p)
      # What a pair gives is a proven prefix of the greedy choice, all of it
      # unless its search stopped.
      expect_lte(length(mine), length(want[[p]]), label = info)
      if (!p %in% stopped) expect_identical(length(mine), length(want[[p]]), info = info)
      expect_identical(res$cost[mine], vapply(want[[p]], `[[`, 0, "cost")[seq_along(mine)],
                       info = info)
    }
    if (length(stopped))
      expect_identical(summary(res)$stopped$proven, as.integer(res$found[stopped]), info = info)
    unreached <- setdiff(which(lengths(want) == 0), stopped)
    kinds <- vapply(said, function(w) class(w)[1], "")
    expect_identical("kpaths_search_stopped" %in% kinds, length(stopped) > 0, info = info)
    expect_identical("kpaths_no_path" %in% kinds, length(unreached) > 0, info = info)
    if (length(unreached)) {
      text <- conditionMessage(said[[which(kinds == "kpaths_no_path")]])
      expect_match(text, sprintf("^%d of %d pairs", length(unreached), pairs), info = info)
    }
    seen <- seen + c(length(stopped) > 0, length(unreached) > 0,
                     any(res$found[stopped] == 0 & lengths(want)[stopped] > 0))
  }
  # The rounds reach pairs that stop, pairs without a path, and pairs that
  # stop before their first proven path though they have one.
  expect_true(all(seen > 2), info = paste(names(seen), seen, collapse = " "))
})

test_that("igraph input gives its vertex and edge sequences with max_overlap", {
  skip_if_not_installed("igraph")
  g <- igraph::make_lattice(c(4, 4))
  igraph::E(g)$weight <- rep(c(1, 2, 3), length.out = igraph::ecount(g))
  res <- k_best_paths(g, 1, 16, k = 3, max_overlap = 0.5)
  expect_length(res$epaths, length(res))
  expect_identical(as.integer(res$epaths[[2]]), as.integer(res$edges[[2]]))
  expect_true(all(res$overlap <= 0.5))
})
