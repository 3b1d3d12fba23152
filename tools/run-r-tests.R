# Runs the R tests against the installed package and fails when any fails.
# Ends with a plain "N passed, N failed" line. Every file runs, however many
# failures come before it, and so do the tests kept off CRAN (the stress ones).
#
# With KPATHS_TEST_JOBS=n (n > 1) the files run in n R processes at a time,
# each file in a fresh one, the longest first; each file's report is
# printed whole when it ends, so reports never interleave. The sanitizer run
# uses it: there a single process takes most of the run's time.
library(testthat)
options(testthat.progress.max_fails = Inf)
if (!nzchar(Sys.getenv("NOT_CRAN"))) Sys.setenv(NOT_CRAN = "true")

test_dir_path <- "tests/testthat"
jobs <- suppressWarnings(as.integer(Sys.getenv("KPATHS_TEST_JOBS", "1")))
if (is.na(jobs) || jobs < 1) jobs <- 1L

# nb counts every result of a test, warnings too: a warning is no pass.
tally <- function(results) {
  c(failed = sum(results$failed) + sum(results$error),
    passed = sum(results$nb) - sum(results$failed) - sum(results$skipped) -
      sum(results$warning),
    skipped = sum(results$skipped), warnings = sum(results$warning))
}

# One file in this process; with `out`, its tally is saved there.
run_one_file <- function(path, out = NULL) {
  library(kpaths)
  results <- as.data.frame(test_file(path, package = "kpaths", load_package = "installed",
                                     stop_on_failure = FALSE,
                                     reporter = ProgressReporter$new(show_praise = FALSE)))
  counts <- tally(results)
  if (!is.null(out)) saveRDS(counts, out)
  counts
}

args <- commandArgs(trailingOnly = TRUE)
if (length(args) == 2) {
  # A child of the parallel run: one file.
  run_one_file(args[1], args[2])
  quit(status = 0)
}

if (jobs == 1) {
  library(kpaths)
  counts <- tally(as.data.frame(test_dir(test_dir_path, package = "kpaths",
                                         load_package = "installed", stop_on_failure = FALSE,
                                         reporter = ProgressReporter$new(show_praise = FALSE))))
} else {
  files <- list.files(test_dir_path, pattern = "^test.*\\.R$", full.names = TRUE)
  # The stress files start many processes of their own and take longest.
  files <- files[order(!grepl("stress", basename(files)), -file.size(files))]
  rscript <- file.path(R.home("bin"), "Rscript")
  self <- normalizePath("tools/run-r-tests.R")
  # The parent loads no native code, so forking it to start the children is safe.
  runs <- parallel::mclapply(files, function(path) {
    out <- tempfile(fileext = ".rds")
    log <- tempfile(fileext = ".log")
    status <- system2(rscript, c(shQuote(self), shQuote(path), shQuote(out)),
                      stdout = log, stderr = log)
    counts <- if (file.exists(out)) readRDS(out) else
      c(failed = 1, passed = 0, skipped = 0, warnings = 0)
    if (status != 0 && counts[["failed"]] == 0) counts[["failed"]] <- 1
    lines <- unlist(strsplit(readLines(log, warn = FALSE), "\r", fixed = TRUE))
    list(path = path, status = status, counts = counts, log = lines)
  }, mc.cores = jobs, mc.preschedule = FALSE)
  for (run in runs) {
    cat(sprintf("== %s (exit status %d)\n", basename(run$path), run$status))
    # Keep the failures and the file's summary line; the spinner lines are noise.
    writeLines(run$log[!grepl("^\\S+ \\|\\s+[0-9]+( +[0-9]+)* \\| ", run$log) |
                         grepl("\\[[0-9.]+s\\]$", run$log)])
  }
  counts <- Reduce(`+`, lapply(runs, `[[`, "counts"))
}
cat(sprintf("testthat: %d passed, %d failed, %d skipped, %d warnings\n", counts[["passed"]],
            counts[["failed"]], counts[["skipped"]], counts[["warnings"]]))
if (counts[["failed"]] > 0) quit(status = 1)
