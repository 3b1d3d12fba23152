# Runs the R tests against the installed package and fails when any fails.
# Ends with a plain "N passed, N failed" line.
library(testthat)
library(kpaths)
results <- as.data.frame(test_dir("tests/testthat", package = "kpaths",
                                  load_package = "installed", stop_on_failure = FALSE,
                                  reporter = ProgressReporter$new(show_praise = FALSE)))
failed <- sum(results$failed) + sum(results$error)
passed <- sum(results$nb) - sum(results$failed) - sum(results$skipped)
cat(sprintf("testthat: %d passed, %d failed, %d skipped\n", passed, failed,
            sum(results$skipped)))
if (failed > 0) quit(status = 1)
