# Resident memory over a long run in one process: small queries of every
# entry point, failing calls and interrupted queries must not make it grow.
# Linux only (VmRSS from /proc/self/status).
.self <- sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)[1])
source(file.path(dirname(.self), "common.R"))

g <- grid_arcs(5)
labels <- paste(g$nodes[g$from], g$nodes[g$to], sep = "~")
ref <- arc_query(g, 20L)
small_queries <- list(
  function() identical(arc_query(g, 20L), ref),
  function() length(.Call("bozghale", g$nodes, length(g$nodes), labels, g$weight, length(labels),
                          0L, "1", "25", 20L, PACKAGE = "kpaths")$best.paths) == 20,
  function() known_query_fault() == "",
  function() nrow(state_graph("1111", sizes = c("1000" = 4, "1100" = 3))) == 32,
  function() length(digit_strings(5, 3, 2)) == 40)
# Long enough to be interrupted, and made of many short walks so that the
# interrupt is seen soon: s -> m_i -> t for 200 middle nodes and t -> s back,
# 200^(j + 1) walks with j rounds of the cycle.
mid <- 200L
big <- list(nodes = c("s", "t", paste0("m", seq_len(mid))),
            from = c(rep(1L, mid), 2L + seq_len(mid), 2L),
            to = c(2L + seq_len(mid), rep(2L, mid), 1L),
            weight = c(seq_len(mid) %% 7 + 1, rep(1, mid), 1))

run <- function(queries, failures, interrupts) {
  wrong <- 0L
  for (i in seq_len(queries))
    if (!small_queries[[(i - 1L) %% length(small_queries) + 1L]]()) wrong <- wrong + 1L
  for (i in seq_len(failures))
    if (is.na(fail_once((i - 1L) %% length(failing_calls) + 1L))) wrong <- wrong + 1L
  for (i in seq_len(interrupts)) {
    # limits of 5 to 30 ms
    stopped <- interrupted(arc_query(big, 1e7L, start = 1L, target = 2L, directed = 1L),
                           0.005 * (1 + (i - 1) %% 6))
    if (is.null(stopped$error)) wrong <- wrong + 1L
  }
  wrong
}

settled <- function() {
  invisible(gc())
  invisible(gc())
  rss_mb()
}
start <- settled()
wrong_warmup <- run(1000L, 100L, 10L)
warm <- settled()
started <- proc.time()[[3]]
wrong <- run(10000L, 1000L, 100L)
seconds <- proc.time()[[3]] - started
end <- settled()

# Results read their paths from native memory, which R's collector does not
# see: a loop of large results must not keep many dead ones alive. A result
# here holds 4 million arcs, as arc indices about 16 MB; dead ones are
# collected once those alive pass 256 MB.
grid <- grid_arcs(100)
graph <- kpaths_graph(data.frame(from = grid$from, to = grid$to, weight = grid$weight),
                      directed = FALSE)
before_results <- settled()
kept <- k_best_paths(graph, "1", "10000", k = 2e4)
one_result <- rss_mb() - before_results
# The peak from here on, where the kernel lets it be reset.
tryCatch(writeLines("5", "/proc/self/clear_refs"), error = function(e) NULL)
for (i in 1:12) kept <- k_best_paths(graph, "1", "10000", k = 2e4)
peak <- as.numeric(gsub("[^0-9]", "", grep("^VmHWM:", readLines("/proc/self/status"),
                                            value = TRUE))) / 1024
check("a loop of large results keeps few dead ones: peak below 256 MB + 3 results",
      peak - before_results < 256 + 3 * one_result,
      sprintf("%.0f MB a result, peak %.0f MB above the start", one_result, peak - before_results))
rm(kept)

# One start to many end nodes in one call: the trees of the end nodes are
# kept within the cache's budget while the call runs, not one per end node
# until it ends (about half a megabyte each here).
rm(graph)
old <- options(kpaths.cache_mb = 8)  # read when the graph object is made
graph <- kpaths_graph(data.frame(from = grid$from, to = grid$to, weight = grid$weight),
                      directed = FALSE)
before_ends <- settled()
tryCatch(writeLines("5", "/proc/self/clear_refs"), error = function(e) NULL)
ends <- k_best_paths(graph, "1", as.character(seq(2, 10000, by = 4)), k = 1, threads = 2)
peak <- as.numeric(gsub("[^0-9]", "", grep("^VmHWM:", readLines("/proc/self/status"),
                                            value = TRUE))) / 1024
options(old)
check("2,500 end nodes in one call: every pair answered, within the cache's budget and 50 MB",
      length(ends) == 2500 && peak - before_ends < 8 + 50,
      sprintf("%d paths, peak %.0f MB above the start", length(ends), peak - before_ends))
rm(ends, graph)

# Iterators made, advanced once and dropped: each search is freed with its
# iterator, and the graph object they share stays as it was.
small <- kpaths_graph(data.frame(from = g$from, to = g$to, weight = g$weight), directed = FALSE)
iterate <- function(n) {
  ok <- 0L
  for (i in seq_len(n)) {
    it <- path_iterator(small, "1", "25", simple = i %% 2 == 0)
    ok <- ok + (length(next_paths(it, 5)) == 5)
  }
  ok
}
iterated_warmup <- iterate(1000L)
before_iterators <- settled()
iterated <- iterate(10000L)
after_iterators <- settled()
check("10,000 iterators made, advanced once and dropped: each gave its paths",
      iterated_warmup == 1000L && iterated == 10000L, iterated)
check("10,000 iterators: resident memory stays flat, less than 20 MB of growth",
      after_iterators - before_iterators < 20,
      sprintf("%.1f MB before, %.1f after", before_iterators, after_iterators))

figures <- list(rss_mb_start = start, rss_mb_after_warmup = warm, rss_mb_after_run = end,
                growth_mb = end - warm, seconds = seconds, rss_mb_before_iterators = before_iterators,
                rss_mb_after_iterators = after_iterators)
check("every call of the warm-up did what it should", wrong_warmup == 0, wrong_warmup)
check("10,000 queries, 1,000 failing calls, 100 interrupts: each did what it should", wrong == 0,
      paste(wrong, "did not"))
check("resident memory stays flat: less than 50 MB of growth after the warm-up",
      end - warm < 50, sprintf("%.1f MB at start, %.1f after the warm-up, %.1f after the run",
                               start, warm, end))
finish()
