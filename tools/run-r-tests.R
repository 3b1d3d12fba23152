# Runs the R tests against the installed package and fails when any fails.
# Ends with a plain "N passed, N failed" line. Every file runs, however many
# failures come before it, and so do the tests kept off CRAN (the stress ones).
library(testthat)
library(kpaths)
options(testthat.progress.max_fails = Inf)
if (!nzchar(Sys.getenv("NOT_CRAN"))) Sys.setenv(NOT_CRAN = "true")
results <- as.data.frame(test_dir("tests/testthat", package = "kpaths",
                                  load_package = "installed", stop_on_failure = FALSE,
                                  reporter = ProgressReporter$new(show_praise = FALSE)))
failed <- sum(results$failed) + sum(results$error)
passed <- sum(results$nb) - sum(results$failed) - sum(results$skipped)
cat(sprintf("testthat: %d passed, %d failed, %d skipped\n", passed, failed,
            sum(results$skipped)))
if (failed > 0) quit(status = 1)
