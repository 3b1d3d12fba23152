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
#' Transitions can also be weighed by themselves, as in models of the order
#' in which mutations accumulate on the hypercube of genes: `rates` gives
#' every step its rate, and each arc then weighs minus the log of the
#' probability of its step, its rate over the sum of the rates of all steps
#' out of the same state. The cost of a path is then minus the log of its
#' probability, the cheapest paths are the most probable orders, and
#' `exp(-cost)` are their probabilities (summing to 1 over all orders).
#' `weights` gives the arcs' weights as they are.
#'
#' The names of `sizes` must be states of the graph: a name that is not
#' (of another length, or with a digit the start lacks) is an error that
#' names the first few.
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
#' Errors have classes, as those of [k_best_paths()] do: `kpaths_bad_state`
#' for a start that is not a state of its base or has more than 20 non-zero
#' digits, `kpaths_too_large` for a result too large to build, and
#' `kpaths_bad_argument` for the other bad arguments (a name of `sizes`
#' that is no state, a rate of 0 for every step out of a state, ...). All
#' inherit `kpaths_error`.
#'
#' @param state The start state: a string of digits, least significant first,
#'   with at most 20 non-zero digits.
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
#' @param weights A function of the arcs, `function(from, to, digit)`, called
#'   once with every arc: `from` and `to` are the states (character vectors),
#'   `digit` the position of the digit that the step sets (1 for the first
#'   character). It returns one weight per arc, which the arc takes as it is.
#' @param rates The rate of every step: a function of the arcs as for
#'   `weights`, returning rates of at least 0, or one rate per digit of
#'   `state` (the rate of setting that digit, whatever the state). Each arc
#'   weighs `-log(rate / total)`, where `total` is the sum of the rates of the
#'   steps out of its `from` state; a step of rate 0 weighs `Inf` and is on
#'   no path. Every state but the start needs a step of positive rate out
#'   of it (else its steps have no probability, and that is an error), so
#'   per-digit rates must all be positive. Give at most one of `sizes`,
#'   `weights` and `rates`; with none, every arc weighs 0.
#' @param length The number of digits.
#' @param non_zeros The number of non-zero digits.
#'
#' @return `state_graph()`: a data frame of arcs with the columns `from`,
#'   `to` and `weight`, which [k_best_paths()] takes as it is.
#'   `digit_strings()`: a character vector.
#' @seealso [k_best_paths()], which finds the best orders on the graph
#'   (`k = Inf` lists them all, since a state graph has no cycle).
#' @export
#' @examples
#' s <- c("1000" = 4, "0100" = 1, "1100" = 3, "1110" = 2, "1101" = 5)
#' g <- state_graph("1111", sizes = s)
#' head(g)
#' # the ten best orders in which the four digits appear
#' k_best_paths(g, from = "0000", to = "1111", k = 10)
#'
#' # The most probable orders in which four genes mutate: gene j at the rate
#' # r[j], and every other gene twice as fast once gene 1 has mutated.
#' r <- c(2, 1, 1, 0.5)
#' rate <- function(from, to, digit) {
#'   r[digit] * ifelse(substr(from, 1, 1) != "0" & digit != 1, 2, 1)
#' }
#' genes <- state_graph("1111", rates = rate)
#' likely <- k_best_paths(genes, "0000", "1111", k = 5)
#' likely
#' exp(-likely$cost)          # the probability of each order
#' sum(exp(-likely$cost))     # how much of the whole the five orders hold
#' # all 24 orders: their probabilities sum to 1
#' sum(exp(-k_best_paths(genes, "0000", "1111", k = Inf)$cost))
#'
#' digit_strings(3, 3, 2)
state_graph <- function(state, base = 2, sizes = NULL, weights = NULL, rates = NULL) {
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
  given <- c(sizes = !is.null(sizes), weights = !is.null(weights), rates = !is.null(rates))
  if (sum(given) > 1)
    fail("give one of 'sizes', 'weights' and 'rates', not ",
         paste0("'", names(given)[given], "'", collapse = " and "))
  if (!is.null(weights) && !is.function(weights))
    fail("'weights' must be a function of the arcs' 'from', 'to' and 'digit'")
  if (!is.null(rates) && !is.function(rates) &&
      (!is.numeric(rates) || length(rates) != nchar(state, "bytes") || anyNA(rates)))
    fail("'rates' must be a function of the arcs' 'from', 'to' and 'digit', or one rate per ",
         "digit of 'state' (", nchar(state, "bytes"), ")")
  arcs <- tryCatch(call_native(call, "kpaths_state_graph", state, base, names(sizes),
                               if (!is.null(sizes)) as.double(sizes)),
                   kpaths_native_error = function(e) {
                     if (!grepl("^cannot allocate", conditionMessage(e))) stop(e)
                     fail("out of memory while building the state graph",
                          .class = "kpaths_too_large")
                   })
  # from and to make the text of a state only when it is read: k_best_paths()
  # reads them as states, without making a text per state.
  out <- structure(list(from = arcs$from, to = arcs$to, weight = arcs$weight),
                   class = "data.frame", row.names = .set_row_names(length(arcs$weight)))
  if (!is.null(weights)) {
    out$weight <- arc_values(weights, arcs, "weights", fail)
    bad <- which(out$weight == -Inf)
    if (length(bad)) fail("'weights' gives -Inf for the arc ", arcs$from[bad[1]], " -> ",
                          arcs$to[bad[1]])
  } else if (!is.null(rates)) {
    out$weight <- transition_weights(rates, arcs, fail)
  }
  out
}

# The values of a function of the arcs, one finite or infinite number each.
arc_values <- function(fun, arcs, what, fail) {
  v <- fun(arcs$from, arcs$to, arcs$digit)
  if (!is.numeric(v) || length(v) != length(arcs$from))
    fail("'", what, "' must give one number per arc (", length(arcs$from), "), not ",
         if (is.numeric(v)) length(v) else class(v)[1])
  bad <- which(is.na(v))
  if (length(bad))
    fail("'", what, "' gives NA for the arc ", arcs$from[bad[1]], " -> ", arcs$to[bad[1]])
  as.double(v)
}

# -log of the probability of each step: its rate over the sum of the rates
# of every step out of the same state, so that the cost of a path is minus
# the log of its probability.
transition_weights <- function(rates, arcs, fail) {
  r <- if (is.function(rates)) arc_values(rates, arcs, "rates", fail)
       else as.double(rates)[arcs$digit]
  bad <- which(r < 0 | !is.finite(r))
  if (length(bad))
    fail("'rates' must be finite and not negative; it gives ", r[bad[1]], " for the arc ",
         arcs$from[bad[1]], " -> ", arcs$to[bad[1]])
  group <- arcs$from_state
  total <- rowsum(r, group, reorder = FALSE)
  total <- total[match(group, as.integer(rownames(total))), 1]
  none <- which(total == 0)
  if (length(none))
    fail("'rates' gives 0 to every step out of the state ", arcs$from[none[1]])
  -log(r / total)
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
