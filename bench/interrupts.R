# How soon a query stops after R asks it to: setTimeLimit() at fractions of
# the whole time of a big query (the shapes of tests/testthat/stress/
# interrupts.R, which checks only that each run ends in the error or in the
# whole answer). Prints, per limit, the seconds from the limit to the error.
#   make install && R_LIBS=.lib Rscript bench/interrupts.R
source(file.path("tests", "testthat", "stress", "common.R"))

latency <- function(label, g, k, fractions, runs = 3) {
  arc_query_native(g, k)
  full <- median(replicate(runs, system.time(arc_query_native(g, k))[[3]]))
  rows <- lapply(fractions, function(f) {
    late <- replicate(runs, {
      stopped <- interrupted(arc_query_native(g, k), f * full)
      if (is.null(stopped$error)) NA else stopped$seconds - f * full
    })
    data.frame(query = label, whole_s = round(full, 3), limit = sprintf("%.0f%%", 100 * f),
               stopped = sum(!is.na(late)), median_late_s = round(median(late, na.rm = TRUE), 3),
               worst_late_s = round(suppressWarnings(max(late, na.rm = TRUE)), 3))
  })
  do.call(rbind, rows)
}

out <- rbind(
  latency("10,000 walks, 300 x 300 grid", grid_arcs(300), 10000L,
          c(0.02, 0.05, 0.1, 0.2, 0.35, 0.5, 0.65, 0.8, 0.95)),
  latency("100,000 walks, 30 x 30 grid", grid_arcs(30), 1e5L, c(0.2, 0.5, 0.8)))
print(out, row.names = FALSE)
