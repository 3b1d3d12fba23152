# Run under `ulimit -v` (the test gives 512 MB): queries too large for
# the limit must end in an R error naming memory, and the same process must
# then answer the next queries correctly. The result-size bound is raised so
# that memory, not the bound, runs out first.
.self <- sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)[1])
source(file.path(dirname(.self), "common.R"))
options(kpaths.max_result_arcs = 1e15)

g <- grid_arcs(20)
ref <- arc_query(g, 2000L)
check("the reference query", walk_faults(ref, g, 2000L) == "", walk_faults(ref, g, 2000L))

# Two arcs a <-> b: the i-th walk from a to b has 2i - 1 arcs, so 50,000
# walks need about 2.5e9 arc positions, far beyond the limit.
too_big <- list(
  bozghale = function() .Call("bozghale", c("a", "b"), 2L, c("a~b", "b~a"), c(1, 1), 2L, 1L, "a",
                              "b", 50000L, PACKAGE = "kpaths"),
  k_best_paths = function() k_best_paths(c("a~b", "b~a"), "a", "b", k = 50000, weights = c(1, 1)))
for (name in names(too_big)) {
  started <- proc.time()[[3]]
  msg <- tryCatch({
    too_big[[name]]()
    "no error"
  }, error = function(e) conditionMessage(e))
  figures[[paste0("seconds_", name)]] <- proc.time()[[3]] - started
  check(paste(name, "beyond the memory limit is an out-of-memory error"),
        grepl("out of memory", msg), msg)
  check(paste("after", name, "the next query is right"), identical(arc_query(g, 2000L), ref), "")
  check(paste("after", name, "k_best_paths() is right"), known_query_fault() == "",
        known_query_fault())
}
finish()
