# Times k_best_paths(simple = TRUE), the whole call, at k = 10, 100 and 1000
# on a 100 x 100 grid (both-way arcs, weights uniform in [1, 100], corner to
# corner), on Sydney (free-flow time, 2398 -> 1650) and on a random digraph
# of 100,000 nodes and 500,000 arcs; with KPATHS_WITH_IGRAPH=1 also igraph's
# k_shortest_paths() at k = 100 on a graph built beforehand, with a check
# that the costs agree rank by rank. Run with the package installed:
#   R_LIBS=<library> Rscript bench/time_simple_r.R [Sydney_net.tntp]
library(kpaths)

args <- commandArgs(TRUE)
with_igraph <- Sys.getenv("KPATHS_WITH_IGRAPH") == "1"
only <- Sys.getenv("KPATHS_ONLY")

grid_net <- function(side = 100) {
  set.seed(1)
  id <- function(r, c) (r - 1) * side + c
  across <- expand.grid(c = 1:(side - 1), r = 1:side)
  down <- expand.grid(c = 1:side, r = 1:(side - 1))
  from <- c(id(across$r, across$c), id(down$r, down$c))
  to <- c(id(across$r, across$c + 1), id(down$r + 1, down$c))
  w <- runif(length(from), 1, 100)
  list(net = data.frame(from = c(from, to), to = c(to, from), weight = c(w, w)),
       from = 1, to = side * side)
}

sydney_net <- function(path) {
  head <- readLines(path, n = 100)
  skip <- grep("<END OF METADATA>", head, fixed = TRUE)
  links <- read.table(path, skip = skip, comment.char = "~", fill = TRUE)
  list(net = data.frame(from = as.integer(links[[1]]), to = as.integer(links[[2]]),
                        weight = as.numeric(links[[5]])),
       from = 2398, to = 1650)
}

random_net <- function(n = 100000, m = 500000) {
  set.seed(2)
  list(net = data.frame(from = sample(n, m, TRUE), to = sample(n, m, TRUE),
                        weight = runif(m, 1, 100)),
       from = 1, to = 2)
}

cases <- list(grid = grid_net, random = random_net)
if (length(args) >= 1) cases$sydney <- function() sydney_net(args[1])
if (nzchar(only)) cases <- cases[only]

for (name in names(cases)) {
  g <- cases[[name]]()
  times <- sapply(c(10, 100, 1000), function(k) {
    best <- Inf
    for (i in 1:3) {
      t <- system.time(res <- k_best_paths(g$net, g$from, g$to, k = k, simple = TRUE))
      best <- min(best, t[["elapsed"]])
    }
    if (k == 100) res100 <<- res
    best
  })
  cat(sprintf("%-7s simple = TRUE: k = 10 %.3f s, k = 100 %.3f s, k = 1000 %.3f s (ratio %.1f)\n",
              name, times[1], times[2], times[3], times[3] / times[1]))
  if (with_igraph && !exists("k_shortest_paths", asNamespace("igraph"))) {
    cat("igraph", as.character(utils::packageVersion("igraph")), "has no k_shortest_paths()\n")
  } else if (with_igraph) {
    ig <- igraph::graph_from_data_frame(g$net, directed = TRUE)
    t <- system.time(kp <- igraph::k_shortest_paths(ig, as.character(g$from),
                                                    as.character(g$to), k = 100,
                                                    weights = igraph::E(ig)$weight))
    costs <- vapply(kp$epaths, function(e) sum(igraph::E(ig)$weight[e]), 0)
    same <- isTRUE(all.equal(costs, res100$cost[seq_along(costs)], tolerance = 1e-9))
    cat(sprintf("%-7s igraph k = 100: %.1f s, %.0f times the simple query; costs agree: %s\n",
                name, t[["elapsed"]], t[["elapsed"]] / times[2], same))
  }
}
