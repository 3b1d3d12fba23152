# The per-path vectors of a result are read from the native paths until R
# needs a whole vector; whichever way they are read, they hold the same.

view_cases <- function() {
  set.seed(7)
  m <- 60
  d <- data.frame(from = sample(letters[1:14], m, TRUE), to = sample(letters[1:14], m, TRUE),
                  weight = sample(1:9, m, TRUE) / 4)
  quietly(list(directed = k_best_paths(d, "a", "b", k = 25, directed = TRUE),
       undirected = k_best_paths(d, "a", "b", k = 25, directed = FALSE),
       many = k_best_paths(d, c("a", "c", "e"), c("b", "b", "d"), k = 6),
       graph = k_best_paths(kpaths_graph(d), c("a", "c"), "b", k = 8),
       simple = k_best_paths(d, "a", "b", k = 25, simple = TRUE, directed = FALSE)))
}

# Reads x one element at a time, the way R reads it without its data.
one_by_one_elements <- function(x) {
  if (length(x) == 0) return(x[0])
  vapply(seq_along(x), function(j) x[[j]], x[0][NA_integer_])
}

test_that("read element by element or whole, each path's vectors agree with its arcs", {
  for (nm in names(cases <- view_cases())) {
    r <- cases[[nm]]
    u <- unclass(r)
    net <- attr(r, "network")
    expect_gt(length(u$cost), 1)
    for (i in seq_along(u$cost)) {
      info <- sprintf("%s, path %d", nm, i)
      steps <- lengths(u$best.paths)[i]
      nodes <- one_by_one_elements(u$nodes[[i]])
      labels <- one_by_one_elements(u$best.paths[[i]])
      weights <- one_by_one_elements(u$path.weights[[i]])
      edges <- one_by_one_elements(u$edges[[i]])
      expect_length(nodes, steps + 1)
      expect_identical(labels, paste0(nodes[-length(nodes)], "~", nodes[-1]), info = info)
      expect_identical(weights, net$weight[edges], info = info)
      ends <- cbind(net$nodes[net$from[edges]], net$nodes[net$to[edges]])
      walked <- cbind(nodes[-length(nodes)], nodes[-1])
      if (!attr(r, "directed")) {
        walked <- t(apply(walked, 1, sort))
        ends <- t(apply(ends, 1, sort))
      }
      expect_identical(unname(ends), unname(walked), info = info)
      expect_equal(sum(weights), u$cost[i], info = info)
      # The whole vectors, as R's own functions take them.
      expect_identical(u$nodes[[i]], nodes, info = info)
      expect_identical(c(u$best.paths[[i]]), labels, info = info)
      expect_identical(u$path.weights[[i]] + 0, weights, info = info)
      expect_identical(rev(rev(u$edges[[i]])), edges, info = info)
    }
    expect_identical(unlist(u$nodes), unlist(lapply(u$nodes, one_by_one_elements)), info = nm)
  }
})

test_that("lengths and single elements leave the views unmade; a whole-vector use makes one", {
  r <- k_best_paths(data.frame(from = c(1, 2, 1), to = c(2, 3, 3), weight = c(1, 1, 3)), 1, 3,
                    k = 2)
  shows <- function(x) paste(utils::capture.output(.Internal(inspect(x))), collapse = "\n")
  u <- unclass(r)
  expect_identical(lengths(u$nodes), c(3L, 2L))
  expect_identical(u$nodes[[1]][[2]], "2")
  expect_match(shows(u$nodes[[1]]), "not made")
  expect_identical(sort(u$nodes[[1]]), c("1", "2", "3"))
  expect_identical(paste(u$nodes[[2]], collapse = " "), "1 3")
  expect_identical(sum(u$path.weights[[1]]), 2)
  # The sort read the whole vector: from then on it is an ordinary one.
  expect_no_match(shows(u$nodes[[1]]), "not made")
  expect_identical(u$nodes[[1]], c("1", "2", "3"))
})

test_that("changing a copy of a path's vector leaves the result as it was", {
  r <- view_cases()$many
  keep <- lapply(unclass(r)[c("best.paths", "path.weights", "nodes", "edges")],
                 function(l) lapply(l, one_by_one_elements))
  u <- unclass(r)
  x <- u$nodes[[1]]
  x[2] <- "changed"
  w <- u$path.weights[[2]]
  w[1] <- -1
  e <- u$edges[[3]]
  e[1] <- 0L
  l <- u$best.paths[[1]]
  l[[1]] <- "x~y"
  expect_identical(x[2], "changed")
  expect_identical(w[1], -1)
  u$nodes[[2]][1] <- "in place"
  expect_identical(u$nodes[[2]][1], "in place")
  for (f in names(keep))
    expect_identical(lapply(unclass(r)[[f]], one_by_one_elements), keep[[f]], info = f)
})

test_that("a result outlives its graph, the collector, saveRDS() and readRDS()", {
  d <- data.frame(from = c("x", "y", "x", "z"), to = c("y", "z", "z", "x"), weight = 1:4)
  g <- kpaths_graph(d)
  r <- k_best_paths(g, "x", "z", k = 4)
  want <- lapply(unclass(r)$nodes, one_by_one_elements)
  rm(g)
  gc()
  gc()
  expect_identical(unclass(r)$nodes, want)
  file <- tempfile(fileext = ".rds")
  on.exit(unlink(file))
  saveRDS(r, file)
  back <- readRDS(file)
  expect_identical(back, r)
  expect_identical(unclass(back)$nodes, want)
  expect_identical(unserialize(serialize(r, NULL)), r)
})

test_that("labels of names beyond ASCII are UTF-8", {
  d <- data.frame(from = c("Zürich", "Genève"), to = c("Genève", "東京"), weight = c(1, 2))
  r <- k_best_paths(d, "Zürich", "東京")
  labels <- unclass(r)$best.paths[[1]]
  expect_identical(labels, c("Zürich~Genève", "Genève~東京"))
  expect_true(all(Encoding(labels) == "UTF-8"))
  expect_identical(unclass(r)$nodes[[1]], c("Zürich", "Genève", "東京"))
})

test_that("the walk that stays at its start has no arcs and one node", {
  r <- k_best_paths(data.frame(from = c("a", "b"), to = c("b", "a"), weight = c(1, 1)), "a", "a",
                    k = 2)
  u <- unclass(r)
  expect_identical(u$nodes[[1]], "a")
  expect_identical(u$best.paths[[1]], character(0))
  expect_identical(u$path.weights[[1]], numeric(0))
  expect_identical(u$edges[[1]], integer(0))
  expect_identical(u$nodes[[2]], c("a", "b", "a"))
})

test_that("views are safe when the collector runs at every allocation", {
  d <- data.frame(from = c(1, 2, 3, 1, 2), to = c(2, 3, 4, 3, 4), weight = c(1, 1, 1, 2, 3))
  gctorture(TRUE)
  r <- k_best_paths(d, 1, 4, k = 3)
  u <- unclass(r)
  got <- list(lapply(u$best.paths, one_by_one_elements), lapply(u$nodes, c),
              lapply(u$path.weights, sum), lapply(u$edges, rev))
  gctorture(FALSE)
  expect_identical(got[[1]], list(c("1~3", "3~4"), c("1~2", "2~3", "3~4"), c("1~2", "2~4")))
  expect_identical(got[[2]], list(c("1", "3", "4"), c("1", "2", "3", "4"), c("1", "2", "4")))
  expect_identical(got[[3]], list(3, 3, 4))
  expect_identical(got[[4]], list(c(3L, 4L), c(3L, 2L, 1L), c(5L, 1L)))
})

test_that("paths kept as arc indices read as resolved paths do", {
  # Many walks on a small graph hold many more arcs than the graph: they stay
  # arc indices. The same graph with unreachable arcs added after its own
  # holds more arcs than the walks, so its result is resolved.
  set.seed(3)
  d <- data.frame(from = sample(8, 30, TRUE), to = sample(8, 30, TRUE), weight = sample(1:3, 30, TRUE))
  padded <- rbind(d, data.frame(from = 100 + 1:5000, to = 101 + 1:5000, weight = 1))
  for (directed in c(TRUE, FALSE)) {
    small <- unclass(quietly(k_best_paths(d, 1, 2, k = 400, directed = directed)))
    large <- unclass(quietly(k_best_paths(padded, 1, 2, k = 400, directed = directed)))
    expect_gt(sum(lengths(small$edges)), 4 * nrow(d))
    expect_lt(sum(lengths(large$edges)), nrow(padded))
    for (f in c("best.paths", "path.weights", "nodes", "edges")) {
      expect_identical(lapply(small[[f]], one_by_one_elements), lapply(large[[f]], c), info = f)
      expect_identical(lapply(small[[f]], c), lapply(large[[f]], one_by_one_elements), info = f)
    }
    expect_identical(small$cost, large$cost)
  }
})
