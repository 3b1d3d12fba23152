# Errors in R's usual form, reported as coming from the user's call rather
# than from a helper or the native routine.
failing_in <- function(call) function(...) stop(simpleError(paste0(...), call))

# Runs a native routine; its errors are reported as coming from call.
call_native <- function(call, ...) {
  tryCatch(.Call(..., PACKAGE = "kpaths"),
           error = function(e) stop(simpleError(conditionMessage(e), call)))
}
