# What got in the way of a new user on real road data, each now giving the
# right answer or an error of a class that can be caught.

# A dodgr-style table: an id column first, the ends by name, the weight "d".
dodgr <- data.frame(edge_id = 11:15, from_id = c("s", "s", "a", "b", "a"),
                    to_id = c("a", "b", "t", "t", "b"), d = c(1, 2, 5, 1, 3))
# A road table whose weight column is "time", not "weight".
timed <- data.frame(from = c("s", "s", "a", "b"), to = c("a", "b", "t", "t"),
                    time = c(1, 2, 1, 3), length = c(9, 1, 9, 1))

test_that("each friction point gives the right answer or a classed error", {
  cases <- list(
    list(what = "a mistyped weight column names the columns",
         run = function() k_best_paths(timed, "s", "t", weight = "tme"),
         class = "kpaths_bad_weight", error = "'weight' \\(\"tme\"\\) names no column.*'time'"),
    list(what = "a forgotten weight on a table without 'weight' says what weight = NULL does",
         run = function() k_best_paths(timed, "s", "t"),
         class = "kpaths_bad_weight",
         error = paste0("no column 'weight' \\(its columns are 'from', 'to', 'time', ",
                        "'length'\\).*weight = NULL")),
    list(what = "weight = NULL weighs every arc 1",
         run = function() k_best_paths(timed, "s", "t", k = 2, weight = NULL)$cost,
         value = c(2, 2)),
    list(what = "weights = wins over the column",
         run = function() {
           k_best_paths(timed, "s", "t", weight = "time", weights = timed$length)$cost
         },
         value = 2),
    list(what = "weights = NA weighs every arc 1",
         run = function() k_best_paths(timed, "s", "t", k = 2, weights = NA)$cost,
         value = c(2, 2)),
    list(what = "a dodgr table is read by its from_id and to_id",
         run = function() k_best_paths(dodgr, "s", "t", k = 3, weight = "d")$nodes,
         value = list(c("s", "b", "t"), c("s", "a", "b", "t"), c("s", "a", "t"))),
    list(what = "mode = \"in\" walks the arcs backwards",
         run = function() k_best_paths(timed, "t", "s", weight = "time", mode = "in")$nodes,
         value = list(c("t", "a", "s"))),
    list(what = "mode = \"all\" walks them both ways",
         run = function() k_best_paths(timed, "a", "b", weight = "time", mode = "all")$nodes,
         value = list(c("a", "s", "b"))),
    list(what = "a bad mode is an error",
         run = function() k_best_paths(timed, "s", "t", weight = "time", mode = "both"),
         class = "kpaths_bad_argument", error = "'mode' must be one of"),
    list(what = "a numeric id that is no node names the range, without a hint",
         run = function() k_best_paths(data.frame(from = 1:299, to = 2:300), 9999, 300,
                                       weight = NULL),
         class = "kpaths_unknown_node",
         error = paste0("^'from' \\(\"9999\"\\) is not a node of the graph; ",
                        "its numeric node names run from 1 to 300$")),
    list(what = "a mistyped name still gets its hint",
         run = function() k_best_paths(timed, "s", "tt", weight = "time"),
         class = "kpaths_unknown_node", error = "did you mean \"t\""),
    list(what = "summary() gives count, cost range and lengths",
         run = function() unclass(summary(k_best_paths(timed, "s", "t", k = 2, weight = "time")))[
           c("count", "cost")],
         value = list(count = 2L, cost = c(2, 5))),
    list(what = "x[i] is a result of the chosen paths",
         run = function() {
           res <- k_best_paths(dodgr, "s", "t", k = 3, weight = "d")[2:3]
           list(class(res), res$cost, res$edges)
         },
         value = list("kpaths", c(5, 6), list(c(1L, 5L, 4L), c(1L, 3L)))),
    list(what = "a negative cycle is an error of its own class",
         run = function() k_best_paths(c("s~a", "a~s", "a~t"), "s", "t", weights = c(1, -2, 1)),
         class = "kpaths_negative_cycle", error = "cycle of negative total weight"),
    list(what = "infinitely many paths are an error of their own class",
         run = function() k_best_paths(c("s~t", "t~s"), "s", "t", weights = c(0, 0), k = Inf,
                                       max_cost = 1),
         class = "kpaths_infinite_paths", error = "infinitely many paths"),
    list(what = "a graph of the wrong type is a graph error",
         run = function() k_best_paths(1:3, 1, 2), class = "kpaths_bad_graph",
         error = "'graph' must be a data frame"),
    list(what = "a matrix of ends, even of names, is a graph error that says what to do",
         run = function() k_best_paths(cbind(c("a", "b"), c("b", "c")), "a", "c"),
         class = "kpaths_bad_graph", error = "not matrix \\(as.data.frame\\(\\) makes"),
    list(what = "a state that is not a digit string of its base is a state error",
         run = function() state_graph("13"), class = "kpaths_bad_state",
         error = "gives the digit 3")
  )
  for (case in cases) {
    if (is.null(case$class)) {
      expect_equal(case$run(), case$value, info = case$what)
    } else {
      err <- tryCatch(case$run(), error = identity)
      expect_s3_class(err, case$class)
      expect_s3_class(err, "kpaths_error")
      expect_match(conditionMessage(err), case$error, info = case$what)
      expect_false(grepl("did you mean", conditionMessage(err)) && grepl("numeric", case$what))
    }
  }
})

test_that("errors keep the user's call, also from the native code", {
  err <- tryCatch(k_best_paths(c("s~a", "a~s", "a~t"), "s", "t", weights = c(1, -2, 1)),
                  kpaths_negative_cycle = identity)
  expect_match(deparse(conditionCall(err))[1], "^k_best_paths\\(")
  err <- tryCatch(state_graph("13"), kpaths_error = identity)
  expect_match(deparse(conditionCall(err))[1], "^state_graph\\(")
})

test_that("row names other than 1..n show beside the row positions", {
  named <- timed
  rownames(named) <- c("north", "east", "mill", "ford")
  df <- as.data.frame(k_best_paths(named, "s", "t", weight = "time"))
  expect_identical(df$edge, c(1L, 3L))
  expect_identical(df$edge_name, c("north", "mill"))
  # a subset keeps its original row numbers as names
  df <- as.data.frame(k_best_paths(timed[c(2, 4), ], "s", "t", weight = "time"))
  expect_identical(df$edge, 1:2)
  expect_identical(df$edge_name, c("2", "4"))
  expect_null(as.data.frame(k_best_paths(timed, "s", "t", weight = "time"))$edge_name)
})

test_that("the ten fastest routes across Anaheim print in 80 columns, each its own text", {
  road <- read_road("Anaheim")
  res <- k_best_paths(road$links, 1, 300, k = 10, weight = "time")
  expect_length(res, 10)
  out <- withr_width(80, capture.output(print(res)))
  expect_true(all(nchar(out) <= 80))
  # every node of every path is printed, in order
  text <- paste(out[-(1:2)], collapse = " ")
  expect_identical(length(unique(format(res))), 10L)
  for (i in 1:10) expect_match(gsub(" +", " ", text), paste(res$nodes[[i]], collapse = " -> "),
                               fixed = TRUE)
  expect_true(all(nchar(capture.output(print(res, width = 50))) <= 50))
})
