# Shared by the stress scripts. Each script runs in its own R process, as
#   Rscript --vanilla tests/testthat/stress/<script>.R [out.rds]
# It records named checks; with out.rds it saves them and its figures there
# for the tests, without it prints them.
suppressPackageStartupMessages(library(kpaths))

checks <- list()
figures <- list()

check <- function(name, ok, info = "") {
  checks[[name]] <<- list(ok = isTRUE(ok), info = info)
  invisible(isTRUE(ok))
}

finish <- function() {
  out <- commandArgs(trailingOnly = TRUE)[1]
  if (!is.na(out)) {
    saveRDS(list(checks = checks, figures = figures), out)
  } else {
    for (n in names(checks))
      cat(sprintf("%-4s %s %s\n", if (checks[[n]]$ok) "ok" else "FAIL", n, checks[[n]]$info))
    if (length(figures)) utils::str(figures)
  }
}

# An n x n grid of undirected edges with weights from 1 to 10, as the
# arguments of the arc-position entry point.
grid_arcs <- function(n, seed = 1) {
  set.seed(seed)
  id <- function(r, c) (r - 1L) * n + c
  right <- expand.grid(r = 1:n, c = 1:(n - 1))
  down <- expand.grid(r = 1:(n - 1), c = 1:n)
  from <- c(id(right$r, right$c), id(down$r, down$c))
  list(nodes = as.character(seq_len(n * n)), from = as.integer(from),
       to = as.integer(c(id(right$r, right$c + 1L), id(down$r + 1L, down$c))),
       weight = as.double(sample(1:10, length(from), TRUE)))
}

# The k best walks by 1-based arc ends, through a graph object queried
# once and released. Returns what the routine returns.
arc_query_native <- function(g, k, start = 1L, target = length(g$nodes), directed = 0L,
                             max_cost = Inf, require_finite = 0L) {
  ptr <- .Call("kpaths_graph_new", g$nodes, g$from, g$to, g$weight, as.integer(directed), 64,
               PACKAGE = "kpaths")
  on.exit(.Call("kpaths_graph_release", ptr, PACKAGE = "kpaths"))
  .Call("kpaths_graph_query", ptr, g$nodes, as.integer(start), as.integer(target), as.integer(k),
        as.double(max_cost), as.logical(require_finite),
        as.double(getOption("kpaths.max_result_arcs", 1e8)), FALSE, 1L, NULL, -1, Inf, 0,
        PACKAGE = "kpaths")
}

# Many pairs in one query, as simple paths or alternatives (overlap >= 0).
pairs_native <- function(g, starts, targets, k, simple = FALSE, threads = 1L, overlap = -1,
                         stretch = Inf, effort = 0) {
  ptr <- .Call("kpaths_graph_new", g$nodes, g$from, g$to, g$weight, 0L, 64, PACKAGE = "kpaths")
  on.exit(.Call("kpaths_graph_release", ptr, PACKAGE = "kpaths"))
  .Call("kpaths_graph_query", ptr, g$nodes, starts, targets, as.integer(k), Inf, FALSE, 1e8,
        simple || overlap >= 0, as.integer(threads), NULL, as.double(overlap),
        as.double(stretch), as.double(effort), PACKAGE = "kpaths")
}

# The walks as list(arcs = signed arc positions per path, negative for an
# undirected edge used backwards; cost).
signed_arcs <- function(found, g) {
  if (!is.null(found$arcs)) return(found)
  arcs <- mapply(function(e, v) as.integer(ifelse(g$nodes[g$from[e]] == v[-length(v)], e, -e)),
                 found$edges, found$nodes, SIMPLIFY = FALSE)
  list(arcs = arcs, cost = found$cost)
}

arc_query <- function(g, k, ...) signed_arcs(arc_query_native(g, k, ...), g)

# Why the result of the arc-position query is not k sound walks from start
# to target, or "" when it is: every path is a walk over input arcs (signed
# positions; negative for an undirected edge used backwards) whose weights
# add up to its cost, costs are nondecreasing, and no walk comes twice.
walk_faults <- function(res, g, k, start = 1L, target = length(g$nodes), directed = 0L) {
  arcs <- res$arcs
  if (length(arcs) != length(res$cost)) return("as many costs as paths")
  if (length(arcs) > k) return(sprintf("%d paths, more than k = %d", length(arcs), k))
  if (anyNA(res$cost)) return("a cost is NA or NaN")
  if (is.unsorted(res$cost)) return("costs decrease")
  signed <- unlist(arcs, use.names = FALSE)
  if (directed && any(signed < 0)) return("a directed arc used backwards")
  pos <- abs(signed)
  if (any(pos < 1 | pos > length(g$from))) return("an arc position outside the input")
  tail <- ifelse(signed > 0, g$from[pos], g$to[pos])
  head <- ifelse(signed > 0, g$to[pos], g$from[pos])
  lens <- lengths(arcs)
  last <- cumsum(lens)
  first <- last - lens + 1
  nonempty <- lens > 0
  if (any(tail[first[nonempty]] != start)) return("a path does not leave the start")
  if (any(head[last[nonempty]] != target)) return("a path does not reach the target")
  if (any(!nonempty) && start != target) return("an empty path between different nodes")
  inner <- setdiff(seq_along(signed), first)
  if (any(head[inner - 1] != tail[inner])) return("a path is not a walk")
  sums <- vapply(split(g$weight[pos], factor(rep(seq_along(lens), lens),
                                              levels = seq_along(lens))), sum, 0)
  if (any(abs(sums - res$cost) > 1e-9 * pmax(1, abs(sums)))) return("a cost is not its arcs' sum")
  if (anyDuplicated(arcs)) return("a walk comes twice")
  ""
}

# VmRSS of this process in MB (Linux only).
rss_mb <- function() {
  line <- grep("^VmRSS:", readLines("/proc/self/status"), value = TRUE)
  as.numeric(gsub("[^0-9]", "", line)) / 1024
}

# Runs expr under an elapsed-time limit: the error it ends with (or NULL),
# its value when it ended without one, and the seconds it took.
interrupted <- function(expr, seconds) {
  started <- proc.time()[[3]]
  value <- NULL
  setTimeLimit(elapsed = seconds, transient = TRUE)
  e <- tryCatch({
    value <- expr
    NULL
  }, error = function(e) e, finally = setTimeLimit())
  list(error = e, value = value, seconds = proc.time()[[3]] - started)
}

# A small query whose answer is known by hand, to see a process still works:
# s -> a -> t (1 + 1), s -> t (3), s -> a -> s -> a -> t (1 + 2 + 1 + 1).
known_query_fault <- function() {
  r <- k_best_paths(c("s~a", "a~t", "s~t", "a~s"), "s", "t", k = 3, weights = c(1, 1, 3, 2))
  expected <- list(c(1L, 2L), 3L, c(1L, 4L, 1L, 2L))
  if (!identical(r$cost, c(2, 3, 5)) || !identical(r$edges, expected))
    return(paste("costs", paste(r$cost, collapse = " ")))
  ""
}

# Bad calls that each end in an R error, reaching the checks of the R
# functions ("r"), of the native entry points before any C++ object exists,
# and errors raised inside the C++ code (malformed labels, repeated names,
# negative cycles, infinitely many paths, digits out of their base).
failing_calls <- list(
  r = function() k_best_paths(c("a~b", "b~c"), "a", "zz", weights = c(1, 1)),
  r = function() k_best_paths(c("a~b", "b~c"), "a", "c", k = -1, weights = c(1, 1)),
  r = function() k_best_paths(c("a~b", "bc"), "a", "c", weights = c(1, 1)),
  native = function() k_best_paths(c("a~b", "b~a", "b~c"), "a", "c", k = 3,
                                   weights = c(1, -2, 1)),
  native = function() k_best_paths(c("a~b", "b~a", "b~c"), "a", "c", k = Inf, max_cost = 10,
                                   weights = c(1, -1, 1)),
  native = function() .Call("bozghale", c("a", "b"), 2L, c("a~b", "b~a"), c(1, NA), 2L, 1L, "a",
                            "b", 2L, PACKAGE = "kpaths"),
  native = function() .Call("bozghale", c("a", "b", "a"), 3L, c("a~b", "b~a"), c(1, 1), 2L, 1L,
                            "a", "b", 2L, PACKAGE = "kpaths"),
  native = function() .Call("bozghale", c("a", "b"), 2L, c("a~b", "ba"), c(1, 1), 2L, 1L, "a",
                            "b", 2L, PACKAGE = "kpaths"),
  native = function() .Call("bozghale", c("a", "b"), 2L, c("a~b", "b~a"), c(1, -3), 2L, 1L, "a",
                            "b", 2L, PACKAGE = "kpaths"),
  native = function() arc_query(list(nodes = c("a", "b"), from = 1:2, to = c(2L, 3L),
                                     weight = c(1, 1)), 2L, directed = 1L),
  native = function() arc_query(list(nodes = c("a", "b"), from = 1:2, to = 2:1,
                                     weight = c(1, -2)), 2L, 1L, 2L, directed = 1L),
  native = function() arc_query(list(nodes = c("a", "b"), from = 1:2, to = 2:1,
                                     weight = c(1, -1)), 1e6L, 1L, 2L, directed = 1L,
                                max_cost = 10, require_finite = 1L),
  native = function() .Call("kpaths_state_graph", "12", 2L, NULL, NULL, PACKAGE = "kpaths"),
  r = function() state_graph("11", sizes = c(1, 2)),
  r = function() state_graph(strrep("1", 30)),
  r = function() digit_strings(40, 2, 20),
  native = function() .Call("kpaths_digit_strings", 3L, 3L, 5L, PACKAGE = "kpaths"),
  # a warning turned into an error while the native code holds its objects
  native = function() {
    old <- options(warn = 2)
    on.exit(options(old))
    .Call("bozghale", c("a", "b"), 2L, c("a~b", "b~zz"), c(1, 1), 2L, 1L, "a", "b", 2L,
          PACKAGE = "kpaths")
  })

# Calls failing call i, returning its message (NA when it did not fail).
fail_once <- function(i) {
  tryCatch({
    failing_calls[[i]]()
    NA_character_
  }, error = function(e) conditionMessage(e))
}
