# Stress of the native code from outside, each part in its own R process
# (see stress/): a crash there fails the test instead of ending the run.
skip_on_os("windows")  # children run under sh with ulimit
skip_on_cran()  # a minute of CPU in several processes at once

# All scripts at once, a few at a time, each test then reads its own; the
# memory limit is for the allocation-failure script only. No more at a time
# than there are cores (at most 3), so the timed interrupts get a core each.
scripts <- c("gctorture.R", "failing_calls.R", "interrupts.R", "alloc_failure.R", "memory.R")
# ulimit -v is enforced and VmRSS read from /proc on Linux only.
if (Sys.info()[["sysname"]] != "Linux")
  scripts <- setdiff(scripts, c("alloc_failure.R", "memory.R"))
jobs <- run_children(test_path("stress", scripts), timeout = 180,
                     vmem_mb = ifelse(scripts == "alloc_failure.R", 512, NA),
                     jobs = min(child_jobs(), 3L), env = lean_child)
names(jobs) <- scripts

test_that("gctorture() around every entry point, its errors and an interrupt", {
  job <- jobs[["gctorture.R"]]
  expect_script_checks(job, "gctorture.R")
})

test_that("thousands of failing calls leave nothing behind for a large query", {
  job <- jobs[["failing_calls.R"]]
  expect_script_checks(job, "failing_calls.R")
})

test_that("an interrupt in each phase of a big query, then correct queries", {
  skip_if(under_asan(), "the address sanitizer's own pauses make interrupts late")
  job <- jobs[["interrupts.R"]]
  expect_script_checks(job, "interrupts.R")
})

test_that("running out of memory inside a query is an R error, and the process goes on", {
  skip_if(under_asan(), "the address sanitizer cannot run under ulimit -v")
  skip_if_not(Sys.info()[["sysname"]] == "Linux", "ulimit -v is enforced on Linux only")
  job <- jobs[["alloc_failure.R"]]
  expect_script_checks(job, "alloc_failure.R")
})

test_that("resident memory stays flat over a long run of queries, failures and interrupts", {
  skip_if(under_asan(), "the address sanitizer holds freed memory in quarantine")
  skip_if_not(Sys.info()[["sysname"]] == "Linux", "VmRSS is read from /proc")
  job <- jobs[["memory.R"]]
  expect_script_checks(job, "memory.R")
})

test_that("queries in forked workers give what serial calls give", {
  g <- list(nodes = as.character(1:36), from = c(1:35, 1:30), to = c(2:36, 7:36),
            weight = as.double((1:65 * 7) %% 11 + 1))
  arcs <- data.frame(from = g$from, to = g$to, weight = g$weight)
  queries <- c(
    lapply(c(1, 20, 200), function(k) function() k_best_paths(arcs, 1, 36, k = k,
                                                                directed = FALSE)),
    list(function() k_best_paths(arcs, 1, 36, k = 50),
         function() state_graph("11111", sizes = c("10000" = 3, "11000" = 2)),
         function() digit_strings(6, 3, 3),
         function() tryCatch(k_best_paths(c("a~b", "b~a"), "a", "b", k = 2, weights = c(1, -2)),
                             error = conditionMessage),
         function() .Call("bozghale", c("a", "b"), 2L, c("a~b", "b~a"), c(1, 1), 2L, 0L, "a", "b",
                          30L, PACKAGE = "kpaths")))
  # A result's graph attributes may hold a native pointer; compare the paths.
  paths_of <- function(x) if (inherits(x, "kpaths")) unclass(x)[names(unclass(x))] else x
  serial <- lapply(queries, function(f) paths_of(f()))
  expect_match(serial[[7]], "a cycle of negative total weight")
  for (cores in 2:4) {
    forked <- parallel::mclapply(rep(seq_along(queries), 3), function(i) paths_of(queries[[i]]()),
                                 mc.cores = cores, mc.preschedule = FALSE)
    expect_identical(forked, rep(serial, 3), info = paste("mc.cores =", cores))
  }
})
