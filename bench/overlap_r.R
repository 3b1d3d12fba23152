# Alternatives from R as a transport modeller asks for them: 200 random
# origin-destination pairs of Chicago-Regional in one call on a graph object,
# k = 10, theta = 0.5, free-flow times, 4 threads; and 12 random pairs of
# Sydney and of Chicago-Regional, one data-frame call each (graph build
# included). Prints the figures; bench/RESULTS.md quotes them.
#
#   make bench-overlap-r
#   R_LIBS=.lib Rscript bench/overlap_r.R
#
# Environment: KPATHS_ROAD_DATA, the folder of the road networks;
# BENCH_MAX_LABELS, the effort bound (option kpaths.max_labels) if not the
# default; BENCH_THREADS, the threads of each of the 12 calls (1 by default:
# a call of one pair gives them all to its search's bounds).

options(warn = 1, stringsAsFactors = FALSE)
script_path <- function() {
  file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
  if (length(file) == 1) normalizePath(file) else file.path(getwd(), "bench", "overlap_r.R")
}
source(file.path(dirname(script_path()), "graphs.R"))
library(kpaths)
if (nzchar(Sys.getenv("BENCH_MAX_LABELS")))
  options(kpaths.max_labels = as.numeric(Sys.getenv("BENCH_MAX_LABELS")))
if (!nzchar(road_dir())) stop("no road data: set KPATHS_ROAD_DATA")
pair_threads <- if (nzchar(Sys.getenv("BENCH_THREADS"))) as.integer(Sys.getenv("BENCH_THREADS")) else 1L

# Pairs with a path, drawn at random from the nodes that have arcs.
random_pairs <- function(g, arcs, count, seed) {
  set.seed(seed)
  nodes <- sort(unique(c(arcs$from, arcs$to)))
  from <- to <- integer(0)
  while (length(from) < count) {
    s <- sample(nodes, 1)
    t <- sample(nodes, 1)
    if (s == t) next
    if (length(suppressWarnings(k_best_paths(g, s, t, k = 1))) == 0) next
    from <- c(from, s)
    to <- c(to, t)
  }
  list(from = from, to = to)
}

# One call; its time, paths and the pairs that stopped at the effort bound.
timed <- function(expr) {
  stopped <- 0L
  t0 <- proc.time()[["elapsed"]]
  res <- withCallingHandlers(expr, kpaths_search_stopped = function(w) {
    stopped <<- stopped + 1L
    invokeRestart("muffleWarning")
  })
  list(res = res, seconds = proc.time()[["elapsed"]] - t0, stopped = stopped)
}

chicago <- read_tntp(file.path(road_dir(), "ChicagoRegional_net.tntp"))$arcs
g <- kpaths_graph(chicago)
pairs <- random_pairs(g, chicago, 200, 2)
run <- timed(k_best_paths(g, pairs$from, pairs$to, k = 10, max_overlap = 0.5, threads = 4))
found <- tabulate(run$res$pair, nbins = 200)
stopped <- NROW(attr(run$res, "stopped"))
cat(sprintf(paste("Chicago-Regional, 200 pairs, one call on a graph object, 4 threads:",
                  "%.1f s, %d paths, %d pairs complete (%d with all 10),",
                  "%d stopped at the effort bound\n"),
            run$seconds, length(run$res), 200 - stopped, sum(found == 10), stopped))

for (net in c("Sydney", "ChicagoRegional")) {
  arcs <- read_tntp(file.path(road_dir(), paste0(net, "_net.tntp")))$arcs
  pairs <- random_pairs(kpaths_graph(arcs), arcs, 12, 1)
  total <- 0
  for (i in 1:12) {
    run <- timed(k_best_paths(arcs, pairs$from[i], pairs$to[i], k = 10, max_overlap = 0.5,
                              threads = pair_threads))
    total <- total + run$seconds
    cat(sprintf("%s pair %2d  %5d -> %5d  %6.2f s  %2d paths%s\n", net, i, pairs$from[i],
                pairs$to[i], run$seconds, length(run$res),
                if (run$stopped > 0) " (effort out)" else ""))
  }
  cat(sprintf("%s: 12 pairs in %.1f s (%d thread%s a call)\n", net, total, pair_threads,
              if (pair_threads == 1) "" else "s"))
}
