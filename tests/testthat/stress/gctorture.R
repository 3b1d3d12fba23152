# gctorture() around small queries of every native entry point, around their
# error paths and around an interrupt: an object the native code forgot to
# protect is collected early and shows as a wrong value, an error or a crash.
# The R wrappers pass the same arguments to the same routines; torturing
# their R code as well would only make this slow.
.self <- sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)[1])
source(file.path(dirname(.self), "common.R"))
# The byte compiler would compile the helpers under torture, for minutes.
invisible(compiler::enableJIT(0))

tortured <- function(expr) {
  gctorture(TRUE)
  on.exit(gctorture(FALSE))
  tryCatch(expr, error = function(e) conditionMessage(e))
}

g <- grid_arcs(4)
labels <- paste(g$nodes[g$from], g$nodes[g$to], sep = "~")
queries <- list(
  arc_query = function() arc_query_native(g, 50L),
  arc_query_bounded = function() arc_query_native(g, 1e6L, max_cost = 45, require_finite = 1L,
                                                   directed = 1L),
  simple_pairs = function() pairs_native(g, c(1L, 2L, 1L), c(16L, 16L, 15L), 6L, simple = TRUE,
                                          threads = 2L),
  overlap_pairs = function() pairs_native(g, c(1L, 2L, 1L, 5L), c(16L, 16L, 15L, 5L), 4L,
                                          overlap = 0.5, stretch = 1.5),
  overlap_stopped = function() pairs_native(g, c(1L, 2L), c(16L, 12L), 6L, overlap = 0.2,
                                            effort = 20),
  bozghale = function() .Call("bozghale", g$nodes, length(g$nodes), labels, g$weight,
                              length(labels), 0L, "1", "16", 20L, PACKAGE = "kpaths"),
  state_graph = function() .Call("kpaths_state_graph", "1111", 2L, c("1000", "1100", "1000"),
                                 c(4, 3, 1), PACKAGE = "kpaths"),
  digit_strings = function() .Call("kpaths_digit_strings", 5L, 3L, 2L, PACKAGE = "kpaths"),
  iterator = function() {
    ptr <- .Call("kpaths_graph_new", g$nodes, g$from, g$to, g$weight, 0L, 64, PACKAGE = "kpaths")
    it <- .Call("kpaths_iterator_new", ptr, g$nodes, 1L, 16L, 0L, Inf, 1, Inf, 0, 1L, PACKAGE = "kpaths")
    first <- .Call("kpaths_iterator_next", it, g$nodes, 7, 1e8, PACKAGE = "kpaths")
    first <- .Call("kpaths_iterator_drop", it, 0, 7, first, PACKAGE = "kpaths")
    list(first, .Call("kpaths_iterator_next", it, g$nodes, 43, 1e8, PACKAGE = "kpaths"),
         .Call("kpaths_iterator_state", it, PACKAGE = "kpaths"))
  })
for (name in names(queries)) {
  plain <- queries[[name]]()
  under <- tortured(queries[[name]]())
  check(paste("same value under gctorture:", name), identical(plain, under),
        paste(utils::capture.output(utils::str(under))[1:3], collapse = " "))
}

# Values checked from outside, so that a fault the plain call shares shows too.
res <- signed_arcs(tortured(queries$arc_query()), g)
check("50 sound walks on a 4 x 4 grid", length(res$arcs) == 50 && walk_faults(res, g, 50L) == "",
      walk_faults(res, g, 50L))
res <- signed_arcs(tortured(queries$arc_query_bounded()), g)
check("every walk within the bound on a directed grid",
      length(res$arcs) > 0 && all(res$cost <= 45) && walk_faults(res, g, 1e6L, directed = 1L) == "",
      paste(length(res$arcs), "paths;", walk_faults(res, g, 1e6L, directed = 1L)))
res <- tortured(queries$iterator())
whole <- queries$arc_query()
check("an iterator's two chunks are the 50 walks of one query",
      identical(c(res[[1]]$cost, res[[2]]$cost), whole$cost) &&
        identical(c(lapply(res[[1]]$edges, c), lapply(res[[2]]$edges, c)),
                  lapply(whole$edges, c)) && identical(res[[2]]$rank, 8:50),
      paste(length(res[[1]]$cost), length(res[[2]]$cost)))
res <- tortured(queries$bozghale())
check("bozghale's labels and weights agree with the arc query",
      identical(vapply(res$path.weights, sum, 0), arc_query(g, 20L)$cost),
      paste(vapply(res$path.weights, sum, 0), collapse = " "))
res <- tortured(.Call("kpaths_state_graph", "11", 2L, c("10", "01", "11"), c(2, 5, 1),
                      PACKAGE = "kpaths"))
check("known state graph", setequal(paste(res$from, res$to, res$weight),
                                    c("00 10 -2", "00 01 -5", "10 11 -1", "01 11 -1")) &&
        length(res$from) == 4, paste(res$from, res$to, res$weight, collapse = ", "))
res <- tortured(.Call("kpaths_digit_strings", 3L, 3L, 2L, PACKAGE = "kpaths"))
check("known digit strings", identical(res, c("110", "210", "120", "220", "101", "201", "011",
                                              "021", "102", "202", "012", "022")),
      paste(res, collapse = " "))

# Every failing call that reaches the native code gives the same message
# under gctorture.
for (i in which(names(failing_calls) == "native")) {
  plain <- fail_once(i)
  under <- tortured(fail_once(i))
  check(sprintf("failing call %d under gctorture", i), !is.na(plain) && identical(plain, under),
        paste(plain, "/", under))
}

# An interrupt under torture, then a correct query. The graph is big and the
# walks far more than the limit lets the search find, so that the limit
# falls in native work however fast the machine, not in building R objects
# under torture.
big <- grid_arcs(300)
stopped <- tortured(interrupted(arc_query_native(big, 1e6L), 0.05))
check("an interrupt under gctorture is an error",
      inherits(stopped$error, "error") && grepl("time limit", conditionMessage(stopped$error)),
      if (is.null(stopped$error)) "no error" else conditionMessage(stopped$error))
res <- tortured(queries$arc_query())
check("after it, the same walks", identical(res, queries$arc_query()), "")

finish()
