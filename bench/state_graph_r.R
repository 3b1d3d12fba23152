# State graphs at 20 digits, and graphs of double node ids against integer
# ones, through the R entry points of the installed package. Prints the
# median and the fastest of `runs` runs of each, in seconds.
#
#   R_LIBS=.lib Rscript bench/state_graph_r.R
#
# Each run of the state graph is a fresh R session's work: a new graph
# (whose state texts are not made yet), then one query of k = 1000 on it.
library(kpaths)
runs <- as.integer(Sys.getenv("BENCH_RUNS", "5"))

timed <- function(expr_fun) {
  times <- vapply(seq_len(runs), function(i) {
    gc()
    unname(system.time(expr_fun())["elapsed"])
  }, 0)
  sprintf("median %6.2f s, fastest %6.2f s", stats::median(times), min(times))
}

start <- strrep("1", 20)
zeros <- strrep("0", 20)
cat("state_graph(strrep(\"1\", 20)), 1,048,576 states, 10,485,760 arcs\n")
cat("  build                    ", timed(function() state_graph(start)), "\n")
cat("  build and query k = 1000 ", timed(function() {
  g <- state_graph(start)
  k_best_paths(g, zeros, start, k = 1000)
}), "\n")
rates <- seq_len(20) / 20
cat("  per-digit rates, query   ", timed(function() {
  k_best_paths(state_graph(start, rates = rates), zeros, start, k = 1000)
}), "\n")
# Sizes make the weights negative: the distances are then label-correcting.
sizes <- stats::setNames(seq_len(1000) / 1000, digit_strings(20, 2, 10)[seq_len(1000)])
cat("  1000 sizes, query        ", timed(function() {
  k_best_paths(state_graph(start, sizes = sizes), zeros, start, k = 1000)
}), "\n")

set.seed(1)
n <- 2e6
m <- 10.5e6
from <- sample.int(n, m, TRUE)
to <- sample.int(n, m, TRUE)
w <- stats::runif(m)
ints <- data.frame(from = from, to = to, weight = w)
doubles <- data.frame(from = as.double(from), to = as.double(to), weight = w)
cat("kpaths_graph() of 10.5 M arcs between 2 M nodes\n")
cat("  integer ids              ", timed(function() kpaths_graph(ints)), "\n")
cat("  double ids               ", timed(function() kpaths_graph(doubles)), "\n")
osm <- data.frame(from = from + 5e9, to = to + 5e9, weight = w)
cat("  ids beyond 2^31 (5e9 on) ", timed(function() kpaths_graph(osm)), "\n")
