# Child R processes for the stress tests: a crash, a signal or a hang in a
# child shows as a failed expectation instead of ending the test run.

# The library the tests load kpaths from comes first for every child.
child_libs <- function() {
  own <- dirname(find.package("kpaths"))
  paste(unique(c(normalizePath(own), .libPaths())), collapse = .Platform$path.sep)
}

# Whether this R runs with the address sanitizer preloaded (make sanitize):
# its shadow memory cannot be mapped under `ulimit -v`, so children then run
# without a memory limit, and the tests of a limit are skipped.
under_asan <- function() grepl("asan", Sys.getenv("LD_PRELOAD"), fixed = TRUE)

# Whether this R runs the ThreadSanitizer build (make tsan): a child process
# cannot load that build without the runtime, which its shell cannot start.
under_tsan <- function() nzchar(Sys.getenv("KPATHS_UNDER_TSAN"))

child_jobs <- function() {
  cores <- suppressWarnings(parallel::detectCores())
  if (is.na(cores)) cores <- 2
  max(2L, min(8L, as.integer(cores)))
}

# Runs each R script in its own Rscript process, at most `jobs` at a time,
# under `ulimit -v vmem_mb` when given (one value, or one per script), and
# killed after `timeout` seconds.
# Each script gets the path of an .rds file as its first argument, where it
# saves its outcome. Returns per script: status (the shell's exit status, so
# 128 + n for signal n and 124 for a timeout), stdout, stderr, result (the
# saved outcome or NULL) and seconds.
run_children <- function(scripts, args = NULL, timeout = 60, vmem_mb = NULL,
                         jobs = child_jobs(), env = character()) {
  dir <- tempfile("kpaths-child-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  rscript <- file.path(R.home("bin"), "Rscript")
  q <- shQuote
  # coreutils' timeout ends a child that hangs; without it (macOS) none does.
  killer <- ""
  if (nzchar(Sys.which("timeout"))) killer <- sprintf("timeout -k 5 %d", as.integer(timeout))
  n <- length(scripts)
  jobs_files <- lapply(seq_len(n), function(i) {
    base <- file.path(dir, sprintf("job%03d", i))
    files <- list(sh = paste0(base, ".sh"), out = paste0(base, ".rds"),
                  so = paste0(base, ".stdout"), se = paste0(base, ".stderr"),
                  st = paste0(base, ".status"))
    extra <- if (!is.null(args[[i]])) paste(q(args[[i]]), collapse = " ") else ""
    exports <- c(sprintf("R_LIBS=%s", q(child_libs())), "R_TESTS=", "R_PROFILE_USER=",
                 if (length(env)) sprintf("%s=%s", names(env), q(env)))
    vmem <- if (length(vmem_mb) > 1) vmem_mb[i] else vmem_mb
    if (under_asan()) vmem <- NULL
    writeLines(c(
      if (!is.null(vmem) && !is.na(vmem))
        sprintf("ulimit -v %d || exit 97", as.integer(vmem * 1024)),
      sprintf("export %s", exports),
      sprintf("%s %s --vanilla %s %s %s > %s 2> %s", killer, q(rscript),
              q(scripts[[i]]), q(files$out), extra, q(files$so), q(files$se)),
      sprintf("echo $? > %s.tmp && mv %s.tmp %s", q(files$st), q(files$st), q(files$st))),
      files$sh)
    files
  })
  started <- rep(NA_real_, n)
  done <- rep(FALSE, n)
  seconds <- rep(NA_real_, n)
  nxt <- 1L
  repeat {
    running <- which(!is.na(started) & !done)
    for (i in running) {
      if (file.exists(jobs_files[[i]]$st)) {
        done[i] <- TRUE
        seconds[i] <- as.numeric(Sys.time()) - started[i]
      }
    }
    while (nxt <= n && sum(!is.na(started) & !done) < jobs) {
      started[nxt] <- as.numeric(Sys.time())
      system2("sh", q(jobs_files[[nxt]]$sh), wait = FALSE)
      nxt <- nxt + 1L
    }
    if (all(done)) break
    Sys.sleep(0.02)
  }
  lapply(seq_len(n), function(i) {
    f <- jobs_files[[i]]
    read <- function(p) if (file.exists(p)) readLines(p, warn = FALSE) else character()
    list(status = as.integer(read(f$st)[1]), stdout = read(f$so), stderr = read(f$se),
         result = if (file.exists(f$out)) readRDS(f$out) else NULL, seconds = seconds[i])
  })
}

# The last lines of a child's output, for failure messages.
child_log <- function(job, lines = 15) {
  err <- utils::tail(job$stderr, lines)
  sprintf("exit status %s after %.1f s; stderr:\n%s", job$status, job$seconds,
          paste(err, collapse = "\n"))
}

crash_marks <- paste("irrecoverable", "segfault", "caught signal", "Segmentation",
                     "terminate called", "AddressSanitizer", "stack smashing", "double free",
                     "corrupted", "Aborted", "killed", sep = "|")

# The child ended by itself, without a signal or a crash report, and saved
# its outcome.
expect_child_ended <- function(job, what) {
  expect(identical(job$status, 0L) && !is.null(job$result) &&
           !any(grepl(crash_marks, job$stderr, ignore.case = TRUE)),
         sprintf("%s: the child did not end normally (%s)", what, child_log(job)))
}

# Runs R code texts, one child each; the outcome of each is list(value = ...)
# or list(error = message, class = ...), with the warnings raised.
# Without the default packages a child starts in a third of the time; kpaths
# loads what it imports itself.
lean_child <- c(R_DEFAULT_PACKAGES = "NULL")

run_calls <- function(codes, setup = "", timeout = 60, vmem_mb = NULL) {
  dir <- tempfile("kpaths-calls-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  scripts <- vapply(seq_along(codes), function(i) {
    path <- file.path(dir, sprintf("call%03d.R", i))
    writeLines(c(
      "suppressPackageStartupMessages(library(kpaths))",
      setup,
      ".warnings <- character()",
      ".started <- proc.time()[[3]]",
      ".outcome <- withCallingHandlers(",
      "  tryCatch(list(value = {",
      codes[[i]],
      "  }), error = function(e) list(error = conditionMessage(e), class = class(e))),",
      "  warning = function(w) {",
      "    .warnings <<- c(.warnings, conditionMessage(w))",
      "    invokeRestart(\"muffleWarning\")",
      "  })",
      ".outcome$warnings <- .warnings",
      ".outcome$seconds <- proc.time()[[3]] - .started",
      "saveRDS(.outcome, commandArgs(trailingOnly = TRUE)[1])"), path)
    path
  }, "")
  run_children(scripts, timeout = timeout, vmem_mb = vmem_mb, env = lean_child)
}

# A script of stress/ saves a named list of checks, each list(ok = TRUE/FALSE,
# info = text), plus figures.
expect_script_checks <- function(job, name) {
  expect_child_ended(job, name)
  for (check in names(job$result$checks)) {
    c1 <- job$result$checks[[check]]
    expect(isTRUE(c1$ok), sprintf("%s: %s: %s", name, check, paste(c1$info, collapse = " ")))
  }
}
