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

# Which kind of error a message of the native code reports. The native code
# raises plain R errors, so their message is all there is to go by.
native_error_class <- function(message) {
  patterns <- c(kpaths_negative_cycle =
                  "cycle of negative total weight|fall below the range of double",
                kpaths_infinite_paths = "infinitely many paths",
                kpaths_bad_weight =
                  "'(weights|edgeWeights)'|negative weight|told apart in double precision",
                kpaths_bad_state = "gives the digit|'state'|non-zero digits",
                kpaths_too_large = paste0("more than the|more nodes or arcs than|",
                                          "outside the integer range|kpaths.max_result_arcs|",
                                          "could not start a thread"),
                kpaths_bad_argument = "^'[A-Za-z_.]+'")
  hit <- which(vapply(patterns, grepl, NA, x = message))
  if (length(hit)) names(patterns)[hit[1]] else "kpaths_native_error"
}

# Runs a native routine; its errors are reported as coming from call, with a
# class from native_error_class().
call_native <- function(call, ...) {
  tryCatch(.Call(..., PACKAGE = "kpaths"), error = function(e) {
    message <- conditionMessage(e)
    stop(kpaths_error(message, native_error_class(message), call))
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
