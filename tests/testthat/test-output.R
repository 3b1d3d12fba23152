# print(), format(), as.data.frame(), summary(), x[i] and plot() of a result.

# A ladder of two-node rungs with long names: many paths of the same length
# that differ only in the middle.
ladder <- local({
  n <- 12
  top <- sprintf("north-junction-%02d", 1:n)
  bottom <- sprintf("south-junction-%02d", 1:n)
  data.frame(from = c(top[-n], bottom[-n], top), to = c(top[-1], bottom[-1], bottom),
             minutes = c(rep(1, 2 * (n - 1)), rep(0.5, n)))
})

test_that("print() fits the width, wraps long paths and shows every path apart", {
  res <- k_best_paths(ladder, "north-junction-01", "south-junction-12", k = 12, weight = "minutes",
                      directed = FALSE)
  for (width in c(40, 60, 80, 120)) {
    out <- withr_width(width, capture.output(print(res, n = 12)))
    expect_true(all(nchar(out) <= width), info = width)
    # the wrapped lines hold every node of every path
    joined <- gsub(" +", " ", paste(out, collapse = " "))
    for (i in seq_along(res)) expect_match(joined, paste(res$nodes[[i]], collapse = " -> "),
                                          fixed = TRUE, info = width)
  }
  # a long path comes whole, each line as full as the width allows
  text <- paste(1:20000, collapse = " -> ")
  lines <- kpaths:::wrap_path(text, 50)
  expect_true(all(nchar(lines) <= 50))
  expect_identical(paste(sub("^-> ", "", lines), collapse = " -> "), text)
  following <- sub(" .*", "", sub("^-> ", "", lines[-1]))
  expect_true(all(nchar(lines[-length(lines)]) + 4 + nchar(following) > 50))
  # names of wide characters fit by the columns they take
  if (isTRUE(l10n_info()[["UTF-8"]])) {
    wide <- kpaths:::wrap_path(paste(rep("\u65b0\u5bbf\u99c5", 40), collapse = " -> "), 40)
    expect_true(all(nchar(wide, type = "width") <= 40))
    expect_gt(length(wide), 1)
  }
  # shortened paths that would read alike are shown in full
  texts <- format(res, max_nodes = 6)
  expect_identical(anyDuplicated(texts), 0L)
  expect_identical(length(unique(format(res))), length(res))
})

test_that("format(), as.data.frame() and print() tell the same paths", {
  roads <- data.frame(from = c("a", "b", "a", "b", "b", "c"), to = c("b", "a", "c", "c", "c", "d"),
                      minutes = c(1, 1, 5, 2, 3, 1))
  res <- k_best_paths(roads, "a", "d", k = 5, weight = "minutes")
  table <- as.data.frame(res, by = "path")
  expect_named(table, c("pair", "origin", "destination", "rank", "cost", "arcs", "path"))
  expect_identical(table$path, format(res))
  expect_identical(table$arcs, lengths(res$best.paths))
  out <- capture.output(print(res))
  for (i in seq_along(res)) expect_true(endsWith(out[2 + i], table$path[i]), info = i)
  expect_match(format(res)[1:2], "\\[edges 1 [45] 6\\]$")
  arcs <- as.data.frame(res)
  expect_identical(tapply(arcs$edge, arcs$path, paste, collapse = " "),
                   vapply(res$edges, paste, "", collapse = " "), ignore_attr = TRUE)
})

test_that("x[i] keeps every per-path field, with positions, negatives and logicals", {
  roads <- data.frame(from = c("a", "a", "b"), to = c("b", "c", "c"), weight = c(1, 3, 1))
  res <- k_best_paths(roads, "a", "c", k = 2)
  # a result with further per-path fields, as results of several pairs carry
  more <- res
  more$pair <- c(1L, 1L)
  more$rank <- 1:2
  for (i in list(2, -1, c(FALSE, TRUE))) {
    sub <- more[i]
    expect_s3_class(sub, "kpaths")
    expect_identical(names(sub), names(more))
    expect_identical(unclass(sub)$rank, 2L)
    expect_identical(sub$edges, list(2L))
    expect_identical(attr(sub, "network"), attr(res, "network"))
  }
  expect_match(capture.output(print(more[2]))[3], "^ +2 +3 +1 +a -> c$")
  expect_length(res[0], 0)
  # No path, the same columns of the same types.
  expect_identical(vapply(as.data.frame(res[0]), class, ""), vapply(as.data.frame(res), class, ""))
  expect_error(print(res, n = -1), "'n' must be a number of paths", class = "kpaths_bad_argument")
  expect_error(res[3], "has 2 paths", class = "kpaths_bad_argument")
  expect_identical(res[], res)
})

test_that("summary() gives the count, the cost range and the path lengths", {
  roads <- data.frame(from = c("a", "a", "b"), to = c("b", "c", "c"), weight = c(1, 3, 1))
  s <- summary(k_best_paths(roads, "a", "c", k = 2))
  expect_s3_class(s, "summary.kpaths")
  expect_identical(s$count, 2L)
  expect_equal(s$cost, c(2, 3))
  expect_equal(s$arcs[["Max."]], 2)
  expect_output(print(s), "cost: +2 to 3")
  expect_warning(none <- k_best_paths(roads, "c", "a"), class = "kpaths_no_path")
  expect_output(print(summary(none)), "0 paths")
})

test_that("as_tibble() gives the rows of as.data.frame()", {
  skip_if_not_installed("tibble")
  res <- k_best_paths(c("a~b", "b~c"), "a", "c", weights = c(1, 2))
  tb <- tibble::as_tibble(res)
  expect_s3_class(tb, "tbl_df")
  expect_identical(as.data.frame(tb), as.data.frame(res))
})


test_that("plot() draws the network where its nodes are, with n paths and their legend", {
  res <- k_best_paths(ladder, "north-junction-01", "south-junction-12", k = 12, weight = "minutes",
                      directed = FALSE)
  where <- data.frame(name = unique(c(ladder$from, ladder$to)), X = 0, Y = 0)
  where$X <- as.integer(sub(".*-", "", where$name))
  where$Y <- ifelse(grepl("north", where$name), 1, 0)
  legends <- legends_of(function() plot(res, nodes = where, n = 8))
  expect_length(legends, 1)
  expect_length(legends[[1]], 8)
  expect_match(legends[[1]][8], "^8: ")
  # n = 0 draws the network and its ends alone; n is a whole number.
  expect_length(legends_of(function() plot(res, nodes = where, n = 0)), 0)
  for (bad in list(-1, NA, 1.5, "2", c(1, 2)))
    expect_error(plot(res, nodes = where, n = bad), "'n' must be a whole number",
                 class = "kpaths_bad_argument")
  # arguments of ... reach the plot and win over the defaults
  usr <- on_device(function() {
    plot(res, nodes = where, xlim = c(0, 20), asp = NA, main = "mine")
    graphics::par("usr")
  })
  expect_equal(usr[1:2], c(0, 20) + c(-1, 1) * 0.8)
  # col and lwd are the paths' own
  cols <- drawn_args("legend", "col", function() plot(res, nodes = where, n = 3,
                                                      col = c("red", "blue"), lwd = 7))
  expect_identical(cols[[1]], c("red", "blue", "red"))
  widths <- drawn_args("legend", "lwd", function() plot(res, nodes = where, lwd = 7))
  expect_identical(unique(widths[[1]]), 7)
  # a layout matrix in the order of the nodes does the same
  net <- attr(res, "network")
  layout <- as.matrix(where[match(net$nodes, where$name), c("X", "Y")])
  expect_length(legends_of(function() plot(res, layout = layout))[[1]], 5)
  rownames(layout) <- net$nodes
  expect_silent(on_device(function() plot(res, layout = layout[rev(seq_along(net$nodes)), ])))
  expect_error(plot(res, nodes = where[-1, ]), "no coordinates for the node",
               class = "kpaths_bad_argument")
  expect_error(plot(res, layout = layout[-1, ]), "one row per node", class = "kpaths_bad_argument")
})

test_that("the legend covers no end node; igraph's argument names are understood", {
  arcs <- data.frame(from = c("s", "m", "s"), to = c("m", "t", "t"), weight = c(1, 1, 3))
  res <- k_best_paths(arcs, "s", "t", k = 2)
  # the ends in two opposite corners, a path node in the middle
  for (where in list(data.frame(node = c("s", "m", "t"), x = c(10, 5, 0), y = c(10, 5, 0)),
                     data.frame(node = c("s", "m", "t"), x = c(0, 5, 10), y = c(10, 5, 0)))) {
    box <- legend_boxes(function() plot(res, nodes = where))[[1]]
    inside <- where$x >= box$left & where$x <= box$left + box$w & where$y <= box$top &
      where$y >= box$top - box$h
    expect_false(any(inside[where$node %in% c("s", "t")]))
  }
  cols <- drawn_args("legend", "col", function() plot(res, nodes = where, edge.color = "red",
                                                      vertex.label.cex = 2))
  expect_identical(cols[[1]], c("red", "red"))
  expect_silent(on_device(function() plot(res, nodes = where, vertex.label = NA)))
})

test_that("plot() of the costs takes main, has whole-number ranks; no paths give an empty frame", {
  roads <- data.frame(from = c("a", "a", "b"), to = c("b", "c", "c"), weight = c(1, 3, 1))
  res <- k_best_paths(roads, "a", "c", k = 2)
  for (k in c(2, 3, 7)) {
    ticks <- drawn_args("axis", "at", function() plot(k_best_paths(roads, "a", "c", k = k,
                                                                   weights = c(1, 1, 1)),
                                                       type = "cost", main = "paths"))
    ticks <- Filter(Negate(is.null), ticks)  # plot()'s own axes choose their ticks
    expect_length(ticks, 1)
    expect_true(all(ticks[[1]] == round(ticks[[1]])), info = k)
  }
  expect_warning(none <- k_best_paths(roads, "c", "a"), class = "kpaths_no_path")
  where <- data.frame(node = c("a", "b", "c"), x = 1:3, y = c(0, 1, 0))
  expect_identical(on_device(function() plot(none, type = "cost")), none)
  expect_identical(on_device(function() plot(none, nodes = where)), none)
})
