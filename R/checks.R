# Checks of single arguments and options, shared by the entry points. Each
# returns the value in the form the native code takes, or fails with an
# error of class kpaths_bad_argument.

# Anything given in ... is a misspelt argument or one too many: name them,
# "(unnamed)" for those given by position.
check_no_dots <- function(fail, ...) {
  if (...length() == 0) return(invisible())
  given <- names(list(...))
  given <- if (is.null(given)) rep("", ...length()) else given
  given[given == ""] <- "(unnamed)"
  fail("unknown arguments: ", paste(given, collapse = ", "))
}

check_flag <- function(x, what, fail) {
  if (!is.logical(x) || length(x) != 1 || is.na(x)) fail("'", what, "' must be TRUE or FALSE")
  x
}

check_k <- function(k, fail) {
  if (!is.numeric(k) || length(k) != 1 || is.na(k) || k < 1 ||
      (is.finite(k) && k != round(k)))
    fail("'k' must be a positive whole number or Inf")
  k
}

check_max_cost <- function(max_cost, fail) {
  if (!is.numeric(max_cost) || length(max_cost) != 1 || is.na(max_cost))
    fail("'max_cost' must be a single number")
  max_cost
}

check_threads <- function(threads, fail) {
  if (!is.numeric(threads) || length(threads) != 1 || is.na(threads) || threads < 1 ||
      threads != round(threads))
    fail("'threads' must be a whole number of at least 1")
  as.integer(min(threads, 1024))
}

check_mode <- function(mode, mode_missing, fail) {
  if (mode_missing) return("out")
  if (!is.character(mode) || length(mode) != 1 || !(mode %in% c("out", "in", "all")))
    fail("'mode' must be one of \"out\", \"in\" or \"all\"")
  mode
}

# The bound on the arcs of one result, from option kpaths.max_result_arcs.
max_result_arcs <- function(fail) {
  limit <- getOption("kpaths.max_result_arcs", 1e8)
  if (!is.numeric(limit) || length(limit) != 1 || is.na(limit) || limit < 0)
    fail("option 'kpaths.max_result_arcs' must be a single number of arcs, not ",
         deparse(limit)[1])
  as.double(limit)
}
