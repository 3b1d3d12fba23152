# Each case runs in its own R process, so that a crash shows as a failure of
# the case instead of ending the test run. The child loads the package from
# this process's library paths; vmem_kb bounds its address space.
run_child <- function(code, vmem_kb = NULL) {
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script))
  writeLines(c("library(kpaths)", code), script)
  rscript <- shQuote(file.path(R.home("bin"), "Rscript"))
  command <- paste(rscript, "--vanilla", shQuote(script), "2>&1")
  if (!is.null(vmem_kb) && !under_asan())
    command <- sprintf("ulimit -v %d && exec %s", vmem_kb, command)
  # Exported, not put before the command: before `ulimit` it would hold for
  # ulimit alone, and the child would read R_LIBS as this process inherited
  # it (a relative path no longer found from the test's directory).
  libs <- normalizePath(.libPaths(), mustWork = FALSE)
  libs <- paste0("export R_LIBS=", shQuote(paste(libs, collapse = .Platform$path.sep)), "; ")
  out <- suppressWarnings(system2("/bin/sh", c("-c", shQuote(paste0(libs, command))),
                                  stdout = TRUE, stderr = TRUE))
  list(status = if (is.null(attr(out, "status"))) 0L else attr(out, "status"), output = out)
}

# Prints the message of the error that code raises, or "no error".
report_error <- function(code) {
  sprintf("cat(tryCatch({ %s; 'no error' }, error = conditionMessage), '\\n')", code)
}

test_that("a native routine called with the wrong number of arguments is R's error", {
  cases <- list(
    list("bozghale", 9, 2), list("bozghale", 9, 0), list("kpaths_graph_query", 14, 3),
    list("kpaths_graph_new", 6, 1),
    list("kpaths_state_graph", 4, 0), list("kpaths_digit_strings", 3, 5))
  for (case in cases) {
    args <- paste0(", ", seq_len(case[[3]]), collapse = "")
    if (case[[3]] == 0) args <- ""
    call <- sprintf(".Call('%s'%s, PACKAGE = 'kpaths')", case[[1]], args)
    res <- run_child(report_error(call))
    expect_identical(res$status, 0L, info = call)
    expect_match(paste(res$output, collapse = "\n"),
                 sprintf("Incorrect number of arguments \\(%d\\), expecting %d for '%s'",
                         case[[3]], case[[2]], case[[1]]), info = call)
  }
})

test_that("routines are registered with their arity and still found by name", {
  routines <- getDLLRegisteredRoutines("kpaths")$.Call
  arity <- vapply(routines, function(r) r$numParameters, 0L)
  expect_identical(arity[order(names(arity))],
                   c(bozghale = 9L, kpaths_digit_strings = 3L, kpaths_graph_alive = 1L,
                     kpaths_graph_matches = 6L, kpaths_graph_new = 6L, kpaths_graph_query = 14L,
                     kpaths_graph_release = 1L, kpaths_iterator_drop = 4L, kpaths_iterator_new = 10L, kpaths_iterator_next = 4L,
                     kpaths_iterator_state = 1L, kpaths_name_find = 3L, kpaths_name_index = 1L, kpaths_number_ids = 3L,
                     kpaths_state_graph = 4L))
  expect_identical(.Call("kpaths_digit_strings", 2L, 2L, 1L, PACKAGE = "kpaths"),
                   c("10", "01"))
})

test_that("running out of memory names what ran out, and the process goes on", {
  skip_if(under_asan(), "the address sanitizer cannot run under ulimit -v")
  # 1e7 strings of 7 digits: at the bound of the count, so it gets to allocate
  res <- run_child(c(report_error("digit_strings(7, 11, 7)"),
                     report_error("state_graph(strrep('1', 20))"),
                     "print(digit_strings(2, 2, 1))"),
                   vmem_kb = 300000)
  expect_identical(res$status, 0L)
  expect_identical(trimws(res$output),
                   c("out of memory while listing the digit strings",
                     "out of memory while building the state graph",
                     '[1] "10" "01"'))
})

test_that("a query stopped by R code keeps nothing of the jump alive afterwards", {
  # The value a jump carries (here the handler of tryCatch, whose environment
  # holds the graph) must not stay reachable from the native code once the
  # jump is over.
  collected <- FALSE
  local({
    g <- kpaths_graph(data.frame(from = 1:3, to = 2:4, weight = 1))
    reg.finalizer(g$native, function(e) collected <<- TRUE)
    stopped <- tryCatch(
      .Call("kpaths_graph_query", g$native$ptr, g$nodes, 1L, 4L, 1L, Inf, FALSE, 1e8, FALSE, 1L,
            function(done, total) stop("stop here"), -1, Inf, 0, PACKAGE = "kpaths"),
      error = function(e) conditionMessage(e))
    expect_identical(stopped, "stop here")
  })
  invisible(gc())
  expect_true(collected)
})
