# Times the R entry points on the largest road network, Sydney (33113 nodes,
# 75379 arcs): k_best_paths() on a data frame and the low-level
# .Call("bozghale", ...) on labels, each for k = 1 and k = 1000, between the
# two far-apart nodes that bench/bench_paths.cpp picks.
#
# Run with the package installed:
#   R_LIBS=<library> Rscript bench/bench_r.R
# The network is read from the folder in KPATHS_ROAD_DATA, or else from
# ../shared/data/road beside the repository.

library(kpaths)

script_dir <- function() {
  file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
  if (length(file) == 1) dirname(normalizePath(file)) else getwd()
}

road_dir <- Sys.getenv("KPATHS_ROAD_DATA",
                       file.path(script_dir(), "..", "..", "shared", "data", "road"))
path <- file.path(road_dir, "Sydney_net.tntp")
if (!file.exists(path))
  stop("cannot find ", path, "; set KPATHS_ROAD_DATA to the folder of the *_net.tntp files")

# TNTP: metadata up to <END OF METADATA>, "~" comments, then one link per
# line: init_node term_node capacity length free_flow_time ...
read_tntp <- function(path) {
  head <- readLines(path, n = 100)
  skip <- grep("<END OF METADATA>", head, fixed = TRUE)
  links <- read.table(path, skip = skip, comment.char = "~", fill = TRUE)
  data.frame(from = as.integer(links[[1]]), to = as.integer(links[[2]]),
             time = as.numeric(links[[5]]))
}

# The median and the fastest of a few runs, in seconds; the runs stop early
# past the budget. The fastest is the steadier on a busy machine.
time_runs <- function(run, times = 9, budget = 10) {
  elapsed <- numeric(0)
  for (i in seq_len(times)) {
    gc(FALSE)
    elapsed <- c(elapsed, system.time(value <- run())[["elapsed"]])
    if (sum(elapsed) > budget) break
  }
  list(seconds = stats::median(elapsed), fastest = min(elapsed), runs = length(elapsed),
       value = value)
}

from <- "2398"
to <- "1650"

read <- time_runs(function() read_tntp(path), times = 1)
net <- read$value
nodes <- as.character(sort(unique(c(net$from, net$to))))
labels <- paste(net$from, net$to, sep = "~")
weights <- as.double(net$time)

cases <- list(
  list(what = "k_best_paths()", k = 1L,
       run = function() k_best_paths(net, from, to, k = 1, weight = "time")),
  list(what = "k_best_paths()", k = 1000L,
       run = function() k_best_paths(net, from, to, k = 1000, weight = "time")),
  list(what = ".Call(\"bozghale\")", k = 1L,
       run = function() .Call("bozghale", nodes, length(nodes), labels, weights, length(labels),
                              1L, from, to, 1L, PACKAGE = "kpaths")),
  list(what = ".Call(\"bozghale\")", k = 1000L,
       run = function() .Call("bozghale", nodes, length(nodes), labels, weights, length(labels),
                              1L, from, to, 1000L, PACKAGE = "kpaths")))

rows <- lapply(cases, function(case) {
  t <- time_runs(case$run)
  weights_of <- t$value$path.weights
  data.frame(call = case$what, k = case$k, paths = length(weights_of),
             first_cost = round(sum(weights_of[[1]]), 3),
             last_cost = round(sum(weights_of[[length(weights_of)]]), 3),
             median_s = round(t$seconds, 3), min_s = round(t$fastest, 3), runs = t$runs)
})
table <- do.call(rbind, rows)

cat(sprintf("Sydney: %d nodes, %d arcs (free-flow time), %s -> %s; read.table took %.2f s\n",
            length(nodes), nrow(net), from, to, read$seconds))
print(table, row.names = FALSE)

# Both entry points run the same engine on the same graph.
if (!all(table$first_cost == table$first_cost[1]))
  stop("the entry points disagree on the cost of the shortest path")
