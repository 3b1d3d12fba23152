# The sample city that the demo script queries.

readCity <- function() {
  file <- system.file("extdata", "city.csv", package = "kpaths")
  expect_true(nzchar(file))
  read.csv(file, stringsAsFactors = FALSE, check.names = FALSE)
}

test_that("the sample city is a table of named two-way segments with travel times", {
  roads <- readCity()
  expect_identical(names(roads), c("from", "to", "minutes"))
  expect_gt(nrow(roads), 0)
  expect_type(roads$from, "character")
  expect_type(roads$to, "character")
  expect_type(roads$minutes, "double")
  expect_true(all(is.finite(roads$minutes) & roads$minutes > 0))
  junctions <- c(roads$from, roads$to)
  expect_true(all(nzchar(junctions)))
  # "~" joins the two names of an edge label.
  expect_false(any(grepl("~", junctions, fixed = TRUE)))
  expect_false(any(roads$from == roads$to))
})

test_that("the demo query gives five routes between far corners, fastest first", {
  roads <- readCity()
  junctions <- unique(c(roads$from, roads$to))
  from <- "Mill & 1st"
  to <- "Harbor & 5th"
  expect_true(all(c(from, to) %in% junctions))
  res <- .Call("bozghale", junctions, length(junctions), paste(roads$from, roads$to, sep = "~"),
               roads$minutes, nrow(roads), 0L, from, to, 5L, PACKAGE = "kpaths")
  expect_length(res$best.paths, 5)
  expect_identical(lengths(res$path.weights), lengths(res$best.paths))
  costs <- vapply(res$path.weights, sum, 0)
  expect_false(is.unsorted(costs))
  for (labels in res$best.paths) {
    ends <- strsplit(labels, "~", fixed = TRUE)
    expect_identical(ends[[1]][1], from)
    expect_identical(ends[[length(ends)]][2], to)
  }
})
