# An interrupt at many moments of a big query (358,800 arcs), so that it
# falls in each phase: graph building, the tree, the sidetrack heaps, the
# enumeration and the building of the result. Each must end in R's error or
# in the whole answer (a loaded machine can make any run faster or slower
# than the timed one), and the same process must then answer correctly. How
# soon the error comes is measured by bench/interrupts.R, not checked here.
# A second shape, many shorter walks (100,000 on a 30 x 30 grid), puts most
# of the time into enumeration and result building.
.self <- sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)[1])
source(file.path(dirname(.self), "common.R"))

small <- grid_arcs(5)
small_ref <- arc_query_native(small, 100L)
check("the small query", walk_faults(signed_arcs(small_ref, small), small, 100L) == "",
      walk_faults(signed_arcs(small_ref, small), small, 100L))

# Interrupts a query at fractions of its whole time; after each, the small
# query must give the same walks. Returns the walks and how many runs the
# limit stopped.
interrupt_at <- function(label, g, k, fractions) {
  ref <- arc_query_native(g, k)
  # The first run pays for fresh pages; time the second.
  full <- system.time(arc_query_native(g, k))[[3]]
  figures[[paste(label, "seconds")]] <<- full
  stops <- 0
  for (f in fractions) {
    limit <- f * full
    stopped <- interrupted(arc_query_native(g, k), limit)
    name <- sprintf("%s: interrupt at %.0f%% (%.3f s)", label, 100 * f, limit)
    msg <- if (is.null(stopped$error)) "no error" else conditionMessage(stopped$error)
    figures[[name]] <<- stopped$seconds - limit
    limited <- grepl("elapsed time limit", msg)
    stops <- stops + limited
    check(paste(name, "is R's time-limit error or the whole answer"),
          limited || (is.null(stopped$error) && identical(stopped$value, ref)),
          sprintf("%s, after %.2f s", msg, stopped$seconds))
    check(paste(name, "then the small query"), identical(arc_query_native(small, 100L), small_ref),
          "")
  }
  # However loaded the machine, the earliest limits stop the query.
  check(paste(label, ": some limit stopped the query"), stops > 0,
        sprintf("no run of %d stopped", length(fractions)))
  ref
}

g <- grid_arcs(300)
k <- 10000L
ref <- interrupt_at("10,000 walks on a 300 x 300 grid", g, k,
                    c(0.02, 0.05, 0.1, 0.2, 0.35, 0.5, 0.65, 0.8, 0.95))
check("the big query", length(ref$cost) == k && walk_faults(signed_arcs(ref, g), g, k) == "",
      walk_faults(signed_arcs(ref, g), g, k))
check("and after the interrupts the same walks", identical(arc_query_native(g, k), ref), "")
many <- grid_arcs(30)
invisible(interrupt_at("100,000 walks on a 30 x 30 grid", many, 1e5L, c(0.2, 0.5, 0.8)))

# The same through k_best_paths(), whose R code runs around the native call.
mid <- grid_arcs(150)
arcs <- data.frame(from = mid$from, to = mid$to, weight = mid$weight)
want <- k_best_paths(arcs, 1, 22500, k = 5000, directed = FALSE)
whole <- system.time(k_best_paths(arcs, 1, 22500, k = 5000, directed = FALSE))[[3]]
stopped <- interrupted(k_best_paths(arcs, 1, 22500, k = 5000, directed = FALSE), 0.5 * whole)
check("k_best_paths() interrupted halfway",
      (!is.null(stopped$error) && grepl("elapsed time limit", conditionMessage(stopped$error))) ||
        (is.null(stopped$error) && identical(unclass(stopped$value)$edges, unclass(want)$edges)),
      sprintf("%s after %.2f s; the whole call takes %.2f s",
              if (is.null(stopped$error)) "no error" else conditionMessage(stopped$error),
              stopped$seconds, whole))
check("then k_best_paths() answers", known_query_fault() == "", known_query_fault())
finish()
