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
      single <- tryCatch(quietly(do.call(one_by_one, c(list(d, shape$from, shape$to), args))),
                         error = function(e) conditionMessage(e))
      many <- tryCatch(quietly(do.call(k_best_paths, c(list(d, shape$from, shape$to), args))),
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
  g <- quietly(kpaths_graph(d, directed = FALSE))
  expect_output(print(g), "<kpaths_graph> 12 nodes, 40 edges \\(undirected\\)")
  want <- quietly(k_best_paths(d, 1, 7, k = 6, directed = FALSE))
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

test_that("a bad cache budget or a stray argument of kpaths_graph() is a classed error", {
  d <- random_arcs(5)
  old <- options(kpaths.cache_mb = "lots")
  err <- tryCatch(kpaths_graph(d), error = identity)
  options(old)
  expect_s3_class(err, "kpaths_bad_argument")
  expect_s3_class(err, "kpaths_error")
  expect_match(conditionMessage(err), "option 'kpaths.cache_mb' must be a number of megabytes")
  expect_identical(conditionCall(err), quote(kpaths_graph(d)))
  # an argument given by position is named as such, not left blank
  expect_error(kpaths_graph(d, 3), "unknown arguments: \\(unnamed\\)$",
               class = "kpaths_bad_argument")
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
  skip_if(under_tsan(), "child processes cannot load the ThreadSanitizer build")
  d <- random_arcs(21)
  pairs <- data.frame(from = c(1, 2, 3, 4), to = c(7, 7, 9, 9))
  future::plan(future::multisession, workers = 2)
  on.exit(future::plan(future::sequential))
  parts <- future.apply::future_lapply(split(pairs, pairs$to), function(p)
    kpaths::k_best_paths(d, p$from, p$to, k = 3)$cost)
  expect_identical(unname(unlist(parts)), k_best_paths(d, pairs$from, pairs$to, k = 3)$cost)
})

test_that("the error of many pairs is that of the first failing pair, whatever the threads", {
  # Pair 1 meets its negative cycle only after a long chain; pair 2 at once.
  # The cycle has three arcs, so that only the sweep over all arcs finds it.
  n <- 200000
  chain <- data.frame(from = c(1:(n - 1), n, n + 1, n + 2, n + 2),
                      to = c(2:n, n + 1, n + 2, n, n + 3),
                      weight = c(rep(1, n - 1), -1, -1, 1, 1))
  quick <- data.frame(from = c("a", "b", "c"), to = c("b", "c", "b"), weight = c(1, -1, -1))
  d <- rbind(chain, quick)
  g <- kpaths_graph(d)
  for (threads in c(1, 2, 4)) {
    expect_error(k_best_paths(g, c(1, "a"), c(n + 3, "c"), threads = threads),
                 "from \"1\" to \"200003\": a cycle of negative total weight",
                 class = "kpaths_negative_cycle", info = paste("threads =", threads))
    expect_error(k_best_paths(g, c("a", 1), c("c", n + 3), threads = threads),
                 "from \"a\" to \"c\"", class = "kpaths_negative_cycle")
  }
  # The bound on the arcs of a result counts the pairs in their order too:
  # the pair that passes it comes first, or the failing pair does.
  loop <- data.frame(from = c("s", "t", "x", "y", "y"), to = c("t", "s", "y", "x", "z"),
                     weight = c(1, 1, 1, -2, 1))
  g <- kpaths_graph(loop)
  old <- options(kpaths.max_result_arcs = 100)
  on.exit(options(old))
  for (threads in c(1, 2, 4)) {
    expect_error(k_best_paths(g, c("s", "x"), c("t", "z"), k = 200, threads = threads),
                 class = "kpaths_too_large")
    expect_error(k_best_paths(g, c("x", "s"), c("z", "t"), k = 200, threads = threads),
                 class = "kpaths_negative_cycle")
    expect_identical(k_best_paths(g, c("s", "s"), c("t", "t"), k = 5, threads = threads)$cost,
                     rep(c(1, 3, 5, 7, 9), 2))
  }
})

test_that("threads that the system cannot start are done without", {
  skip_if(under_asan(), "the address sanitizer cannot run under ulimit -v")
  skip_if(under_tsan(), "child processes cannot load the ThreadSanitizer build")
  skip_if_not(Sys.info()[["sysname"]] == "Linux", "ulimit -v is enforced on Linux only")
  # Under 1.5 GB of address space, 1,024 threads cannot all have their stacks.
  code <- "
    n <- 40
    id <- function(r, c) (r - 1L) * n + c
    right <- expand.grid(r = 1:n, c = 1:(n - 1))
    down <- expand.grid(r = 1:(n - 1), c = 1:n)
    d <- data.frame(from = c(id(right$r, right$c), id(down$r, down$c)),
                    to = c(id(right$r, right$c + 1L), id(down$r + 1L, down$c)),
                    weight = rep_len(c(3, 1, 4, 1, 5, 9, 2, 6), 2 * n * (n - 1)))
    g <- kpaths_graph(d, directed = FALSE)
    from <- rep_len(1:1600, 3000)
    to <- rep_len(1600:1, 3000)
    one <- k_best_paths(g, from, to, k = 3, threads = 1)
    many <- tryCatch(k_best_paths(g, from, to, k = 3, threads = 1024),
                     kpaths_too_large = function(e) conditionMessage(e))
    list(same = identical(many, one), many = if (is.character(many)) many)"
  job <- run_calls(code, vmem_mb = 1536, timeout = 120)[[1]]
  expect_child_ended(job, "1024 threads")
  outcome <- job$result
  expect_null(outcome$error)
  # every thread that started answered; or, where none could, a clear error
  expect(isTRUE(outcome$value$same) ||
           grepl("could not start a thread.*ask for fewer threads", outcome$value$many),
         paste("neither the same answer nor the thread error:", format(outcome$value)))
})
