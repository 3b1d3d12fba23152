# An interrupt at many moments of a big query (358,800 arcs), so that it
# falls in each phase: graph building, the tree, the sidetrack heaps, the
# enumeration and the building of the result. Each must end in R's error,
# soon after the limit, and the same process must then answer correctly.
.self <- sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)[1])
source(file.path(dirname(.self), "common.R"))

g <- grid_arcs(300)
k <- 10000L
small <- grid_arcs(5)
small_ref <- arc_query(small, 100L)
check("the small query", walk_faults(small_ref, small, 100L) == "",
      walk_faults(small_ref, small, 100L))

# The first run pays for fresh pages; time the second.
ref <- arc_query(g, k)
full <- system.time(arc_result(g, k))[[3]]
one <- system.time(arc_result(g, 1L))[[3]]  # graph, tree and the first path only
figures$seconds_full <- full
figures$seconds_first_path <- one
check("the big query", length(ref$arcs) == k && walk_faults(ref, g, k) == "",
      walk_faults(ref, g, k))

# Fractions of the whole time; the first ones fall in graph building and in
# the tree, which take about one / full of it.
fractions <- c(0.02, 0.05, 0.1, 0.2, 0.35, 0.5, 0.65, 0.8, 0.95)
slack <- max(0.3, 0.25 * full)  # generous, for a loaded machine
late <- numeric()
for (f in fractions) {
  limit <- f * full
  stopped <- interrupted(arc_result(g, k), limit)
  name <- sprintf("interrupt at %.0f%% (%.3f s)", 100 * f, limit)
  msg <- if (is.null(stopped$error)) "no error" else conditionMessage(stopped$error)
  late[name] <- stopped$seconds - limit
  # Late in the query it may have ended just before the limit was seen.
  finished <- is.null(stopped$error) && f > 0.55 && stopped$seconds < limit + 0.1
  check(paste(name, "is R's time-limit error"), grepl("elapsed time limit", msg) || finished,
        sprintf("%s, after %.2f s", msg, stopped$seconds))
  # A phase that does not poll for interrupts makes the error come late.
  check(paste(name, "comes soon"), stopped$seconds - limit < slack,
        sprintf("%.2f s after the limit (the whole query takes %.2f s)", stopped$seconds - limit,
                full))
  res <- arc_query(small, 100L)
  check(paste(name, "then the small query"), identical(res, small_ref), "")
}
figures$seconds_late <- late
# The same through k_best_paths(), whose R code runs around the native call.
arcs <- data.frame(from = g$from, to = g$to, weight = g$weight)
stopped <- interrupted(k_best_paths(arcs, 1, 90000, k = k, directed = FALSE), 0.5 * full)
check("k_best_paths() interrupted",
      !is.null(stopped$error) && grepl("elapsed time limit", conditionMessage(stopped$error)), "")
check("then k_best_paths() answers", known_query_fault() == "", known_query_fault())
check("and the big query gives the same walks", identical(arc_query(g, k), ref), "")
finish()
