# The threaded R tests (alternatives among them: a pair may make its bounds
# on threads of its own) and the tests of overlapping queries, for `make tsan`:
# R runs with gcc's ThreadSanitizer runtime preloaded, and any report ends
# the run with its exit code (TSAN_OPTIONS=halt_on_error=1).
# Child processes (the shell of system(), Rscript) must not start with the
# runtime, which the shell does not run under.
Sys.unsetenv("LD_PRELOAD")
Sys.setenv(KPATHS_UNDER_TSAN = "1")
library(testthat)
library(kpaths)
if (!nzchar(Sys.getenv("NOT_CRAN"))) Sys.setenv(NOT_CRAN = "true")
files <- c("test-overlapping-queries.R", "test-many-pairs.R", "test-graph-names.R",
           "test-alternatives.R",
           "test-fuzz-pairs.R")
failed <- 0
for (f in files) {
  results <- as.data.frame(test_file(file.path("tests/testthat", f), package = "kpaths",
                                     load_package = "installed",
                                     reporter = ProgressReporter$new(show_praise = FALSE)))
  failed <- failed + sum(results$failed) + sum(results$error)
}
cat(sprintf("tsan: %d failed\n", failed))
if (failed > 0) quit(status = 1)
