# Errors in R's usual form, reported as coming from the user's call rather
# than from a helper or the native routine. Every error carries the class
# "kpaths_error" and one class that says what went wrong, so that callers can
# catch a kind of error without matching its message:
#   kpaths_bad_argument    an argument of the wrong type, length or value
#   kpaths_bad_graph       a graph that cannot be read (columns, labels, ends)
#   kpaths_bad_weight      weights that are missing, not numeric or not usable
#   kpaths_unknown_node    a start or end that is not a node of the graph
#   kpaths_negative_cycle  a cycle of negative total weight on the way
#   kpaths_infinite_paths  infinitely many paths within the cost bound
#   kpaths_bad_state       a digit string that is not a state of its base
#   kpaths_too_large       a request beyond what can be built or counted
#   kpaths_missing_package a suggested package that the call needs
#   kpaths_iterator_gone   an iterator read back, or whose graph is gone
#   kpaths_native_error    any other error of the native code
kpaths_error <- function(message, class, call) {
  errorCondition(message, class = c(class, "kpaths_error"), call = call)
}

failing_in <- function(call) {
  function(..., .class = "kpaths_bad_argument") {
    stop(kpaths_error(paste0(...), .class, call))
  }
}

# The choice among choices that an argument names; the first when it is left
# as all the choices, as match.arg() has it.
one_of <- function(x, choices, what, fail) {
  if (identical(x, choices)) return(choices[1])
  if (!is.character(x) || length(x) != 1 || !(x %in% choices))
    fail("'", what, "' must be one of ", paste0("\"", choices, "\"", collapse = ", "))
  x
}

# Raised by the native code for its errors of a known kind, with the class
# of that kind; call_native() reports them as coming from the user's call.
native_error <- function(message, class) {
  stop(errorCondition(message, class = c(class, "kpaths_error")))
}

# Runs a native routine; its errors are reported as coming from call, with
# the class the native code gave them, and any other error (one of R's own
# inside the routine, say) as "kpaths_native_error".
call_native <- function(call, ...) {
  tryCatch(.Call(..., PACKAGE = "kpaths"), error = function(e) {
    kind <- if (inherits(e, "kpaths_error")) class(e)[1] else "kpaths_native_error"
    stop(kpaths_error(conditionMessage(e), kind, call))
  })
}

# Messages and warnings with classes, as the errors have: "kpaths_message"
# or "kpaths_warning" and one class that says what they are about, so that
# a program can muffle one kind.
inform <- function(text, class) {
  message(structure(class = c(class, "kpaths_message", "message", "condition"),
                    list(message = paste0(text, "\n"), call = NULL)))
}

warn <- function(text, class) {
  warning(structure(class = c(class, "kpaths_warning", "warning", "condition"),
                    list(message = text, call = NULL)))
}
