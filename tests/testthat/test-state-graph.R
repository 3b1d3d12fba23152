sizes4 <- c("1000" = 4, "0100" = 1, "1100" = 3, "1110" = 2, "1101" = 5, "0011" = 7)

# The states an order of the four digits passes, after "0000".
states_of_order <- function(order) {
  digits <- rep("0", 4)
  vapply(order, function(d) {
    digits[d] <<- "1"
    paste(digits, collapse = "")
  }, "")
}

test_that("the four-digit state graph gives the best orders of the digits", {
  g <- state_graph("1111", sizes = sizes4)
  expect_named(g, c("from", "to", "weight"))
  expect_identical(nrow(g), 32L)                       # 4 digits x 2^3 states
  expect_identical(length(unique(c(g$from, g$to))), 16L)
  # every arc sets one digit, and weighs minus the size of the state it enters
  differ <- mapply(function(a, b) sum(strsplit(a, "")[[1]] != strsplit(b, "")[[1]]), g$from, g$to)
  expect_true(all(differ == 1))
  size_of <- function(s) ifelse(s %in% names(sizes4), sizes4[s], 0)
  expect_equal(g$weight, -unname(size_of(g$to)))

  res <- k_best_paths(g, from = "0000", to = "1111", k = 10)
  expect_length(res, 10)
  # all 24 orders, by brute force
  orders <- as.matrix(expand.grid(1:4, 1:4, 1:4, 1:4))
  orders <- orders[apply(orders, 1, function(o) length(unique(o)) == 4), ]
  costs <- apply(orders, 1, function(o) -sum(size_of(states_of_order(o))))
  expect_equal(res$cost, sort(costs)[1:10])
  expect_identical(res$nodes[[1]], c("0000", "1000", "1100", "1101", "1111"))
  expect_equal(res$cost[1], -(4 + 3 + 5 + 0))

  every <- k_best_paths(g, from = "0000", to = "1111", k = 100)
  expect_length(every, 24)
  expect_equal(every$cost, sort(costs))
  expect_identical(length(unique(every$nodes)), 24L)
})

test_that("sizes given twice under one name are summed; other bases work", {
  g <- state_graph("11", sizes = c("10" = 1, "10" = 2, "11" = 0.5))
  expect_equal(g$weight[g$to == "10"], -3)
  expect_equal(g$weight[g$to == "11"], c(-0.5, -0.5))
  g <- state_graph("21", base = 3)
  expect_setequal(paste(g$from, g$to), c("01 21", "20 21", "00 01", "00 20"))
  expect_true(all(g$weight == 0))
  expect_identical(nrow(state_graph("00")), 0L)
})

test_that("digit_strings() lists the enumeration in its order", {
  expect_identical(digit_strings(3, 3, 2),
                   c("110", "210", "120", "220", "101", "201", "011", "021", "102", "202",
                     "012", "022"))
  expect_identical(digit_strings(3, 2, 0), "000")
  expect_identical(digit_strings(2, 2, 2), "11")
  expect_identical(digit_strings(3, 2, 1), c("100", "010", "001"))
  expect_length(digit_strings(6, 12, 3), choose(6, 3) * 11^3)
  expect_identical(digit_strings(1, 12, 1), c(as.character(1:9), ":", ";"))
})

test_that("bad arguments and the generator's limits are R errors", {
  cases <- list(
    list(quote(state_graph("13")), "its character \"3\" at position 2 gives the digit 3, outside 0 to 1"),
    list(quote(state_graph("1\u00e91")), "its character \"\u00e9\" at position 2 is no digit from 0 to 1"),
    list(quote(state_graph("1-", base = 3)), "its character \"-\" at position 2 is no digit from 0 to 2"),
    list(quote(state_graph(NA_character_)), "'state' must be a single string of digits"),
    list(quote(state_graph(11)), "'state' must be a single string of digits"),
    list(quote(state_graph("11", base = 1)), "'base' \\(1\\) must be from 2 to 78"),
    list(quote(state_graph("11", base = 2.5)), "'base' must be a whole number"),
    list(quote(state_graph(strrep("1", 21))), "'state' has 21 non-zero digits; at most 20"),
    list(quote(state_graph("11", sizes = c(1, 2))), "'sizes' must be named by state"),
    list(quote(state_graph("11", sizes = c(a = "1"))), "'sizes' must be a named numeric vector"),
    list(quote(state_graph("11", sizes = c(a = NA))), "'sizes' must be a named numeric"),
    list(quote(state_graph("11", sizes = c(a = NA_real_))), "'sizes' holds NA at position 1"),
    list(quote(digit_strings(2, 2, 3)), "'non_zeros' must not be larger than 'length'"),
    list(quote(digit_strings(-1, 2, 0)), "'length' must be a whole number, not negative"),
    list(quote(digit_strings(3, 129, 1)), "'base' \\(129\\) must be from 2 to 79"),
    list(quote(digit_strings(40, 10, 20)), "digit strings number about 1.68e\\+30, more than")
  )
  for (case in cases) expect_error(eval(case[[1]]), case[[2]], info = deparse(case[[1]]))
  expect_identical(nrow(state_graph("111")), 12L)
})

test_that("the native entry points check their arguments themselves", {
  expect_error(.Call("kpaths_state_graph", "11", 2L, "10", 1L, PACKAGE = "kpaths"),
               "'sizes' must be a named double vector")
  expect_error(.Call("kpaths_state_graph", "11", 200L, NULL, NULL, PACKAGE = "kpaths"),
               "'base' \\(200\\) must be from 2 to 78")
  expect_error(.Call("kpaths_digit_strings", 3L, 2L, 4L, PACKAGE = "kpaths"),
               "'non_zeros' \\(4\\) must be from 0 to 'length' \\(3\\)")
  expect_identical(.Call("kpaths_digit_strings", 2L, 2L, 1L, PACKAGE = "kpaths"), c("10", "01"))
})

test_that("state names never hold the label separator, and listed digits stay printable", {
  # the largest base of each: its top digit is written "}" and "~"
  g <- state_graph("}0", base = 78)
  expect_setequal(c(g$from, g$to), c("00", "}0"))
  expect_identical(k_best_paths(g, "00", "}0")$nodes[[1]], c("00", "}0"))
  expect_identical(digit_strings(1, 79, 1), intToUtf8(49:126, multiple = TRUE))
  # no base of a state graph writes "~", none of a listing leaves printable ASCII
  for (b in 2:78) {
    names <- unique(unlist(state_graph(intToUtf8(c(47 + b, 48, 47 + b)), base = b)[1:2]))
    expect_false(any(grepl("~", names, fixed = TRUE)), info = b)
  }
  expect_true(all(grepl("^[ -~]+$", digit_strings(2, 79, 2))))

  refused <- list(
    list(quote(state_graph("~", base = 79)),
         "'base' \\(79\\) must be from 2 to 78: from base 79 up, the digit 78 is written \"~\""),
    list(quote(state_graph(rawToChar(as.raw(c(128, 49))), base = 81)),
         "'base' \\(81\\) must be from 2 to 78"),
    list(quote(state_graph("1", base = 128)), "'base' \\(128\\) must be from 2 to 78"),
    list(quote(digit_strings(1, 80, 1)),
         paste("'base' \\(80\\) must be from 2 to 79: from base 80 up, the digit 79 is written",
               "as the character code 127, outside printable ASCII")),
    list(quote(digit_strings(1, 128, 1)), "'base' \\(128\\) must be from 2 to 79"),
    # the native entries refuse them too
    list(quote(.Call("kpaths_state_graph", "~", 79L, NULL, NULL, PACKAGE = "kpaths")),
         "'base' \\(79\\) must be from 2 to 78"),
    list(quote(.Call("kpaths_digit_strings", 1L, 81L, 1L, PACKAGE = "kpaths")),
         "'base' \\(81\\) must be from 2 to 79")
  )
  for (case in refused) expect_error(eval(case[[1]]), case[[2]], info = deparse(case[[1]]))
})

test_that("the total text of a result is bounded before anything is built", {
  # few strings, but long ones: the count alone is far below its bound
  expect_error(digit_strings(1e5, 2, 1),
               paste("these digit strings hold about 1e\\+10 characters of text",
                     "\\(1e\\+05 strings of 100000\\), more than the 1e\\+08 allowed"))
  expect_error(.Call("kpaths_digit_strings", 20000L, 2L, 1L, PACKAGE = "kpaths"),
               "about 4e\\+08 characters of text")
  expect_length(digit_strings(1e4, 2, 1), 1e4)   # 1e8 characters, at the bound
  expect_identical(digit_strings(0, 2, 0), "")
  expect_error(state_graph(paste0(strrep("1", 20), strrep("0", 76))),
               paste("the state graph would have 2\\^20 states of 96 digits each, about 1.01e\\+08",
                     "characters of text, more than the 1e\\+08 allowed"))
  long <- state_graph(paste0("11", strrep("0", 1e5)))
  expect_identical(nrow(long), 4L)
  expect_identical(nchar(unique(long$to)), rep(100002L, 3))
})

test_that("a state in latin1 or in bytes that are no UTF-8 gives a message R can work on", {
  latin <- iconv("1\u00e91", "UTF-8", "latin1")
  raw_bytes <- "1\xe91"
  long <- paste0(strrep("1", 70), "\xff")
  for (state in list(latin, raw_bytes, long)) {
    err <- expect_error(state_graph(state), class = "kpaths_bad_state")
    message <- conditionMessage(err)
    expect_true(validUTF8(message))
    expect_no_error(substr(message, 1, 30))
    expect_no_error(gsub("state", "State", message))
  }
  expect_match(conditionMessage(tryCatch(state_graph(latin), error = identity)),
               "'state' (\"1\u00e91\")", fixed = TRUE)
  expect_match(conditionMessage(tryCatch(state_graph(raw_bytes), error = identity)),
               "'state' (\"1<e9>1\")", fixed = TRUE)
  expect_match(conditionMessage(tryCatch(state_graph(long), error = identity)),
               paste0("'state' (\"", strrep("1", 60), "...\")"), fixed = TRUE)
})

test_that("sizes under names that are no states of the graph are an error naming them", {
  err <- expect_error(state_graph("111", sizes = c("110" = 1, "11" = 2, "1111" = 1, "011" = 1,
                                                   x = 1, y = 2)),
                      class = "kpaths_bad_argument")
  expect_identical(conditionMessage(err),
                   paste0("'sizes' names 4 states that the state graph does not have: ",
                          "\"11\", \"1111\", \"x\" and 1 more"))
  expect_error(state_graph("10", sizes = c("01" = 1)),
               "'sizes' names 1 state that the state graph does not have: \"01\"$")
  expect_identical(nrow(state_graph("111", sizes = c("110" = 1, "000" = 2))), 12L)
})

test_that("rates give each step its probability, and the orders' probabilities sum to 1", {
  r <- c(2, 1, 1, 0.5)
  # Gene 1 doubles the rates of the others once it is there.
  rate <- function(from, to, digit) r[digit] * ifelse(substr(from, 1, 1) != "0" & digit != 1, 2, 1)
  g <- state_graph("1111", rates = rate)
  expect_named(g, c("from", "to", "weight"))
  expect_identical(g[c("from", "to")], state_graph("1111")[c("from", "to")])
  # Out of every state the probabilities of the steps sum to 1.
  sums <- tapply(exp(-g$weight), g$from, sum)
  expect_equal(as.vector(sums), rep(1, 15))
  # From "0000": rate 2 for gene 1 against 1 + 1 + 0.5.
  first <- g[g$from == "0000", ]
  expect_equal(exp(-first$weight[first$to == "1000"]), 2 / 4.5)
  every <- k_best_paths(g, "0000", "1111", k = Inf)
  expect_length(every, 24)
  expect_equal(sum(exp(-every$cost)), 1)
  # The probability of an order, by hand: 1 then 2 then 3 then 4.
  p <- (2 / 4.5) * (2 / (2 + 2 + 1)) * (2 / (2 + 1)) * 1
  expect_equal(exp(-every$cost[1]), p)
  expect_identical(every$nodes[[1]], c("0000", "1000", "1100", "1110", "1111"))
  # A rate per digit is the same as a function of the digit alone.
  expect_identical(state_graph("1111", rates = r),
                   state_graph("1111", rates = function(from, to, digit) r[digit]))
  # Weights are taken as they are.
  w <- state_graph("101", weights = function(from, to, digit) 10 * digit + nchar(to))
  expect_identical(w$weight[w$from == "000"], c(13, 33))
  expect_identical(w$to[w$from == "000"], c("100", "001"))
})

test_that("bad weights and rates are errors that say what is wrong", {
  cases <- list(
    list(args = list("11", sizes = c("11" = 1), rates = c(1, 1)),
         error = "give one of 'sizes', 'weights' and 'rates', not 'sizes' and 'rates'"),
    list(args = list("11", weights = 3), error = "'weights' must be a function"),
    list(args = list("11", rates = c(1, 1, 1)), error = "one rate per digit of 'state' \\(2\\)"),
    list(args = list("11", rates = function(from, to, digit) 1),
         error = "'rates' must give one number per arc \\(4\\), not 1"),
    list(args = list("11", weights = function(from, to, digit) ifelse(digit == 2, NA, 1)),
         error = "'weights' gives NA for the arc"),
    list(args = list("11", weights = function(from, to, digit) rep(-Inf, 4)),
         error = "'weights' gives -Inf"),
    list(args = list("11", rates = c(1, -1)), error = "not negative; it gives -1"),
    list(args = list("11", rates = c(0, 0)), error = "gives 0 to every step out of the state"))
  for (case in cases)
    expect_error(do.call(state_graph, case$args), case$error, class = "kpaths_bad_argument",
                 info = case$error)
})

test_that("a state graph's columns read as states give what the same texts give", {
  g <- state_graph("1121", base = 3, sizes = c("1100" = 2, "0021" = 1))
  plain <- data.frame(from = paste0(g$from), to = paste0(g$to), weight = g$weight)
  expect_identical(g, plain)
  for (k in c(1, 5, Inf)) {
    a <- k_best_paths(g, "0000", "1121", k = k)
    b <- k_best_paths(plain, "0000", "1121", k = k)
    expect_identical(unclass(a), unclass(b))
    expect_identical(attributes(a), attributes(b))
  }
  expect_identical(kpaths_graph(g)$nodes, kpaths_graph(plain)$nodes)
  starts <- c("0000", "1000", "0001", "0100")
  many <- k_best_paths(kpaths_graph(g), starts, c("1121", "1101"), k = 2)
  expect_identical(many$cost, k_best_paths(plain, starts, c("1121", "1101"), k = 2)$cost)
  expect_identical(many$found, rep(2L, 4))
  expect_error(k_best_paths(g, "0000", "1122"), "its states are strings of 4 digits",
               class = "kpaths_unknown_node")
  expect_error(k_best_paths(g, "0000", "11211"), "is not a node of the graph")
  # Changed, subset, saved and read back: ordinary columns again.
  changed <- g
  changed$from[1] <- "x"
  expect_identical(changed$from[1:2], c("x", plain$from[2]))
  expect_length(k_best_paths(changed, "x", "1121"), 1)
  expect_identical(g[3:4, ], plain[3:4, ])
  file <- tempfile(fileext = ".rds")
  on.exit(unlink(file))
  saveRDS(g, file)
  expect_identical(readRDS(file), plain)
  # A start of one state only: no arcs, so no nodes, as for any such table.
  expect_identical(nrow(state_graph("000")), 0L)
  expect_error(k_best_paths(state_graph("000"), "000", "000"), "'graph' has no nodes",
               class = "kpaths_bad_graph")
  empty <- data.frame(from = character(0), to = character(0), weight = numeric(0))
  expect_error(k_best_paths(empty, "000", "000"), "'graph' has no nodes")
})
