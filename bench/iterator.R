# Path iterators and the size of large results, against their targets;
# writes its rows into bench/RESULTS.md between the markers below
# (bench/compare.R keeps them when it rewrites the file).
#
#   make bench-iter
#   R_LIBS=.lib Rscript bench/iterator.R
#
# Environment: BENCH_QUICK=1 for a smoke run (fewer walks, one run each);
# KPATHS_ROAD_DATA, the folder of the road networks (Sydney); BENCH_OUT.
#
# Memory is measured in child processes of this script (`--child <case>`),
# each with malloc returning freed blocks to the system, as compare.R does.

options(warn = 1, stringsAsFactors = FALSE)
QUICK <- Sys.getenv("BENCH_QUICK", "0") == "1"
BEGIN <- "<!-- path iterators: bench/iterator.R -->"
END <- "<!-- end of path iterators -->"

script_path <- function() {
  file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
  if (length(file) == 1) normalizePath(file) else file.path(getwd(), "bench", "iterator.R")
}
msg <- function(...) message(format(Sys.time(), "%H:%M:%S "), ...)

# The graphs of compare.R, with its seeds: the 316 x 316 grid and Sydney,
# its ends as node names.
source(file.path(dirname(script_path()), "graphs.R"))
named_ends <- function(G) {
  G$from <- as.character(G$from)
  G$to <- as.character(G$to)
  G
}
grid_graph_named <- function(side, seed) named_ends(grid_graph(side, seed))
sydney_graph <- function() named_ends(road_graph("Sydney_net.tntp"))

now <- function() as.numeric(Sys.time())
timed <- function(f) {
  gc()
  t0 <- now()
  f()
  now() - t0
}
# Medians of interleaved runs of several contestants.
race <- function(contestants, runs) {
  times <- lapply(contestants, function(f) numeric(0))
  for (r in seq_len(runs)) for (nm in names(contestants))
    times[[nm]] <- c(times[[nm]], timed(contestants[[nm]]))
  vapply(times, stats::median, 0)
}

status_kb <- function(field) {
  line <- grep(paste0("^", field, ":"), readLines("/proc/self/status"), value = TRUE)
  as.numeric(sub("^[^0-9]*([0-9]+).*$", "\\1", line))
}

# ---- child processes --------------------------------------------------------

# 10^6 walks of grid316 in chunks of 10,000: the peak resident memory above
# the loaded data frame, reset before the iterator is made, over all chunks.
child_iterate <- function(total, chunk) {
  G <- grid_graph_named(316, 316)
  gc(); gc()
  base <- status_kb("VmRSS")
  writeLines("5", "/proc/self/clear_refs")
  t0 <- now()
  it <- kpaths::path_iterator(G$arcs, G$from, G$to)
  made <- status_kb("VmRSS")
  given <- 0
  worst <- 0
  while (given < total) {
    paths <- kpaths::next_paths(it, chunk)
    if (length(paths) == 0) break
    given <- given + length(paths)
    worst <- max(worst, status_kb("VmHWM"))
    rm(paths)
  }
  seconds <- now() - t0
  cat(sprintf("ITER %.0f %.0f %.0f %.0f %.4f\n", base, made, worst, given, seconds))
}

# 10,000 iterators of a graph object made, advanced once and dropped.
child_many <- function(count) {
  side <- 60
  G <- grid_graph_named(side, 7)
  g <- kpaths::kpaths_graph(G$arcs)
  loop <- function(n) for (i in seq_len(n)) {
    it <- kpaths::path_iterator(g, G$from, G$to)
    kpaths::next_paths(it, 10)
  }
  loop(count / 10)
  gc(); gc()
  warm <- status_kb("VmRSS")
  t0 <- now()
  loop(count)
  seconds <- now() - t0
  gc(); gc()
  end <- status_kb("VmRSS")
  cat(sprintf("MANY %.0f %.0f %.0f %.4f\n", warm, end, count, seconds))
}

run_child <- function(...) {
  rscript <- file.path(R.home("bin"), "Rscript")
  out <- suppressWarnings(system2(rscript, c(shQuote(script_path()), "--child", ...),
                                  stdout = TRUE, stderr = FALSE,
                                  env = c("MALLOC_MMAP_THRESHOLD_=131072",
                                          "MALLOC_TRIM_THRESHOLD_=131072")))
  line <- grep("^(ITER|MANY) ", out, value = TRUE)
  if (!length(line)) stop("child ", paste(..., collapse = " "), " failed: ",
                          paste(utils::tail(out, 3), collapse = " "), call. = FALSE)
  as.numeric(strsplit(line, " ")[[1]][-1])
}

# ---- the rows ---------------------------------------------------------------

sec <- function(x) if (x < 0.01) sprintf("%.4f s", x) else sprintf("%.3g s", x)
row <- function(target, case, measured, ratio, met)
  sprintf("| %s | %s | %s | %s | %s |", target, case, measured, ratio, if (met) "met" else "not met")

main <- function() {
  t0 <- now()
  rows <- character(0)
  runs <- if (QUICK) 1 else 3
  big_k <- 1e5
  walks <- if (QUICK) 2e5 else 1e6

  msg("grid316: one call of k = 100,000 against k = 1")
  G <- grid_graph_named(316, 316)
  kb <- function(k) function() kpaths::k_best_paths(G$arcs, G$from, G$to, k = k)
  t <- race(list(one = kb(1), many = kb(big_k)), runs)
  ratio <- t[["many"]] / t[["one"]]
  rows <- c(rows, row("k = 100,000 walks in one call / k = 1, <= 10", "grid316",
                      sprintf("%s / %s", sec(t[["many"]]), sec(t[["one"]])),
                      sprintf("%.1f", ratio), ratio <= 10))

  msg("grid316: ", format(walks, big.mark = ","), " walks in chunks of 10,000, in a child")
  it <- run_child("iterate", walks, 1e4)
  per_path <- it[5] / it[4]
  per_path_one <- t[["many"]] / big_k
  ratio <- per_path / per_path_one
  rows <- c(rows, row(sprintf("%s walks in chunks of 10,000: per path / per path of k = 100,000, <= 1.5",
                              format(walks, big.mark = ",", scientific = FALSE)), "grid316",
                      sprintf("%s for %s walks: %.2f us a walk, against %.2f us", sec(it[5]),
                              format(it[4], big.mark = ",", scientific = FALSE), 1e6 * per_path,
                              1e6 * per_path_one),
                      sprintf("%.2f", ratio), ratio <= 1.5))
  above <- (it[3] - it[1]) / 1024
  rows <- c(rows, row("the same: peak resident memory above the loaded data, at every chunk, < 0.5 GB",
                      "grid316",
                      sprintf("%.0f MB above %.0f MB of data (the graph and its first tree: %.0f MB)",
                              above, it[1] / 1024, (it[2] - it[1]) / 1024),
                      sprintf("%.2f GB", above / 1024), above < 512))
  rm(G)

  if (nzchar(road_dir()) && requireNamespace("igraph", quietly = TRUE)) {
    msg("sydney: the first chunk of 100 simple paths against k = 100")
    S <- sydney_graph()
    t <- race(list(
      call = function() kpaths::k_best_paths(S$arcs, S$from, S$to, k = 100, simple = TRUE),
      iterator = function() {
        it <- kpaths::path_iterator(S$arcs, S$from, S$to, simple = TRUE)
        kpaths::next_paths(it, 100)
      }), if (QUICK) 1 else 5)
    ratio <- t[["iterator"]] / t[["call"]]
    rows <- c(rows, row("first chunk of 100 simple paths (iterator made and advanced) / k_best_paths(k = 100, simple = TRUE), <= 1.2",
                        "sydney", sprintf("%s / %s", sec(t[["iterator"]]), sec(t[["call"]])),
                        sprintf("%.2f", ratio), ratio <= 1.2))
  } else {
    rows <- c(rows, "| first chunk of 100 simple paths / k = 100 | sydney | road data or igraph not found | | |")
  }

  msg("10,000 iterators made, advanced once and dropped, in a child")
  count <- if (QUICK) 2000 else 10000
  m <- run_child("many", count)
  growth <- (m[2] - m[1]) / 1024
  rows <- c(rows, row(sprintf("%s iterators of a graph object made, advanced once (10 walks) and dropped: memory flat (< 20 MB of growth after a warm-up of a tenth)",
                              format(count, big.mark = ",")), "grid60 graph object",
                      sprintf("%.0f MB before, %.0f MB after, %s in all", m[1] / 1024, m[2] / 1024,
                              sec(m[4])),
                      sprintf("%+.1f MB", growth), growth < 20))

  section <- c(BEGIN, "## Path iterators and the size of large results", "",
               sprintf("Written by `bench/iterator.R` (`make bench-iter`) on %s, %s, in %.0f s; kpaths %s.",
                       format(Sys.time(), "%Y-%m-%d %H:%M:%S UTC", tz = "UTC"),
                       if (QUICK) "quick run" else "full run", now() - t0,
                       as.character(utils::packageVersion("kpaths"))),
               "Times are medians of interleaved runs; memory is measured in child processes.", "",
               "| target | case | measured | ratio | met |", "|---|---|---|---|---|", rows, "", END)
  out <- Sys.getenv("BENCH_OUT", file.path(dirname(script_path()), "RESULTS.md"))
  old <- if (file.exists(out)) readLines(out) else character(0)
  a <- match(BEGIN, old)
  b <- match(END, old)
  new <- if (!is.na(a) && !is.na(b) && b > a)
    c(old[seq_len(a - 1)], section, old[-seq_len(b)])
  else c(old, if (length(old)) "", section)
  writeLines(new, out)
  msg("wrote ", out)
  writeLines(rows)
}

args <- commandArgs(TRUE)
if (length(args) >= 1 && args[[1]] == "--child") {
  switch(args[[2]], iterate = child_iterate(as.numeric(args[[3]]), as.numeric(args[[4]])),
         many = child_many(as.numeric(args[[3]])))
} else {
  main()
}
