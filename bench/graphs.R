# The graphs that the R benchmarks share (compare.R, iterator.R), with their
# seeds, so that their rows measure the same data. A graph is a data frame of
# arcs (integer ends from, to; double weight), the node count n (ids 1..n)
# and the query's two ends. road_dir() needs the sourcing script's
# script_path().

grid_graph <- function(side, seed) {
  set.seed(seed)
  id <- matrix(seq_len(side * side), side, side)
  h1 <- as.vector(id[, -side]); h2 <- as.vector(id[, -1])
  v1 <- as.vector(id[-side, ]); v2 <- as.vector(id[-1, ])
  from <- c(h1, h2, v1, v2)
  to <- c(h2, h1, v2, v1)
  list(arcs = data.frame(from = from, to = to, weight = stats::runif(length(from), 1, 100)),
       n = side * side, from = 1L, to = side * side, acyclic = FALSE,
       about = sprintf("%d x %d grid, both-way arcs, corner to corner", side, side))
}

road_dir <- function() {
  given <- Sys.getenv("KPATHS_ROAD_DATA", "")
  here <- dirname(script_path())
  candidates <- c(given, file.path(here, "..", "..", "shared", "data", "road"),
                  file.path(here, "..", "..", "..", "shared", "data", "road"),
                  "/work/shared/data/road")
  for (d in candidates[nzchar(candidates)]) if (dir.exists(d)) return(normalizePath(d))
  ""
}

# TNTP: metadata, then a "~" line naming the columns, then one link a line.
# Read in place at run time, never copied.
read_tntp <- function(path) {
  head <- readLines(path, n = 200)
  at <- grep("^\\s*~", head)
  at <- at[grepl("init_node", head[at], ignore.case = TRUE)][1]
  if (is.na(at)) stop("no '~ init_node ...' header line in ", path)
  cols <- strsplit(trimws(sub("^\\s*~", "", head[at])), "[[:space:]]+")[[1]]
  cols <- tolower(cols[cols != ";"])
  raw <- utils::read.table(path, skip = at, comment.char = "~", fill = TRUE,
                           colClasses = "character", strip.white = TRUE)
  raw <- raw[, seq_len(min(ncol(raw), length(cols)))]
  names(raw) <- cols[seq_len(ncol(raw))]
  wcol <- if ("free_flow_time" %in% cols) "free_flow_time" else "length"
  keep <- nzchar(raw$init_node)
  list(arcs = data.frame(from = as.integer(raw$init_node[keep]),
                         to = as.integer(raw$term_node[keep]),
                         weight = as.numeric(sub(";$", "", raw[[wcol]][keep]))),
       weight_column = wcol)
}

road_graph <- function(file) {
  net <- read_tntp(file.path(road_dir(), file))
  arcs <- net$arcs
  n <- max(arcs$from, arcs$to)
  # Two far-apart nodes by two sweeps of Dijkstra, as the native benchmark picks them.
  g <- igraph::make_graph(as.vector(rbind(arcs$from, arcs$to)), n = n, directed = TRUE)
  d <- igraph::distances(g, v = 1, mode = "out", weights = arcs$weight)[1, ]
  a <- which.max(replace(d, !is.finite(d), -1))
  d <- igraph::distances(g, v = a, mode = "out", weights = arcs$weight)[1, ]
  b <- which.max(replace(d, !is.finite(d), -1))
  list(arcs = arcs, n = n, from = a, to = b, acyclic = FALSE,
       about = sprintf("road network %s (%s), far-apart nodes", sub("_net.tntp$", "", file),
                       net$weight_column))
}
