#' State graphs over digit strings
#'
#' `state_graph()` builds the graph of all states that can be reached from a
#' start state by setting its non-zero digits to zero one at a time. Every
#' state is a digit string, written least significant digit first. For each
#' state and each of its non-zero digits there is one arc from the state with
#' that digit set to zero to the state itself, weighing minus the size of the
#' state. The string of zeros is thus the source, and a path from it to the
#' start state is an order in which the digits appear; its cost is minus the
#' sum of the sizes of the states it passes, so the cheapest paths are the
#' orders through the largest states.
#'
#' `digit_strings()` lists every digit string of a length and base with a
#' given number of non-zero digits, in increasing numeric order (least
#' significant digit first in the text).
#'
#' Both refuse, before building anything, a result whose texts would hold
#' more than 10^8 characters together: for `digit_strings()` the number of
#' strings times `length` (besides at most 10^7 strings), for `state_graph()`
#' the 2^n states of a start with n non-zero digits times its length.
#'
#' @param state The start state: a string of digits, least significant first.
#'   Digits from 10 up are written as the characters after `"9"` (`":"` for
#'   10, `";"` for 11, ...).
#' @param base The base of the digits. Digit `d` is written as the character
#'   of code 48 + `d`, so the base is bounded by the characters that may
#'   appear: from 2 to 78 for `state_graph()`, whose states become parts of
#'   `"from~to"` arc labels and must not hold `"~"` (the digit 78), and from 2
#'   to 79 for `digit_strings()`, whose digits stay printable ASCII up to `"~"`
#'   (the digit 79 would be the control character 127).
#' @param sizes A named numeric vector of state sizes; sizes given more than
#'   once under one name are summed. A state without a size has size 0.
#' @param length The number of digits.
#' @param non_zeros The number of non-zero digits.
#'
#' @return `state_graph()`: a data frame of arcs with the columns `from`,
#'   `to` and `weight`, which [k_best_paths()] takes as it is.
#'   `digit_strings()`: a character vector.
#' @export
#' @examples
#' s <- c("1000" = 4, "0100" = 1, "1100" = 3, "1110" = 2, "1101" = 5)
#' g <- state_graph("1111", sizes = s)
#' head(g)
#' # the ten best orders in which the four digits appear
#' k_best_paths(g, from = "0000", to = "1111", k = 10)
#'
#' digit_strings(3, 3, 2)
state_graph <- function(state, base = 2, sizes = NULL) {
  call <- sys.call()
  fail <- failing_in(call)
  if (!is.character(state) || length(state) != 1 || is.na(state))
    fail("'state' must be a single string of digits")
  # the bounds of base and of the size are checked by the native routine
  base <- check_count(base, "base", fail)
  if (!is.null(sizes)) {
    if (!is.numeric(sizes)) fail("'sizes' must be a named numeric vector")
    if (is.null(names(sizes)) || anyNA(names(sizes)))
      fail("'sizes' must be named by state: every value needs a name")
    if (anyNA(sizes)) fail("'sizes' holds NA at position ", which(is.na(sizes))[1])
  }
  arcs <- call_native(call, "kpaths_state_graph", state, base, names(sizes),
                      if (!is.null(sizes)) as.double(sizes))
  data.frame(from = arcs$from, to = arcs$to, weight = arcs$weight, stringsAsFactors = FALSE)
}

#' @rdname state_graph
#' @export
digit_strings <- function(length, base, non_zeros) {
  call <- sys.call()
  fail <- failing_in(call)
  length <- check_count(length, "length", fail)
  base <- check_count(base, "base", fail)
  non_zeros <- check_count(non_zeros, "non_zeros", fail)
  if (non_zeros > length) fail("'non_zeros' must not be larger than 'length'")
  call_native(call, "kpaths_digit_strings", length, base, non_zeros)
}

check_count <- function(x, what, fail) {
  if (!is.numeric(x) || length(x) != 1 || is.na(x) || x != round(x) || x < 0 ||
      x > .Machine$integer.max)
    fail("'", what, "' must be a whole number, not negative")
  as.integer(x)
}
