# Paths as lines: from the LINESTRINGs of an sf table, from node
# coordinates, and as sf output where sf is installed.

# An sf-shaped table of two-way streets without the sf package: its
# geometry column holds LINESTRING matrices, each drawn from its 'from' end.
fake_sf <- function() {
  line <- function(...) structure(matrix(c(...), ncol = 2, byrow = TRUE),
                                  class = c("XY", "LINESTRING", "sfg"))
  geometry <- structure(list(line(0, 0, 0.5, 0.2, 1, 0), line(1, 0, 1, 1), line(2, 2, 1.5, 1, 1, 1),
                             line(0, 0, 2, 2)),
                        class = c("sfc_LINESTRING", "sfc"), crs = "fake-crs")
  d <- data.frame(from = c("a", "b", "d", "a"), to = c("b", "c", "c", "d"),
                  weight = c(1, 1, 3, 2))
  d$geometry <- geometry
  structure(d, sf_column = "geometry", class = c("sf", "data.frame"))
}

test_that("the lines of the paths follow the input geometry, turned the way they are travelled", {
  roads <- fake_sf()
  res <- k_best_paths(roads, "a", "c", k = 2, directed = FALSE, simple = TRUE)
  expect_identical(res$nodes, list(c("a", "b", "c"), c("a", "d", "c")))
  lines <- kpaths:::path_lines(res, NULL, NULL, stop)
  expect_identical(lines$crs, "fake-crs")
  expect_equal(lines$coordinates[[1]], rbind(c(0, 0), c(0.5, 0.2), c(1, 0), c(1, 1)))
  # d -> c runs along its line; c was its second end, d its first.
  expect_equal(lines$coordinates[[2]], rbind(c(0, 0), c(2, 2), c(1.5, 1), c(1, 1)))
  back <- k_best_paths(roads, "c", "a", directed = FALSE)
  expect_equal(kpaths:::path_lines(back, NULL, NULL, stop)$coordinates[[1]],
               rbind(c(1, 1), c(1, 0), c(0.5, 0.2), c(0, 0)))
  # A graph object keeps the geometry; a path without arcs is its node twice.
  g <- kpaths_graph(roads, directed = FALSE)
  same <- kpaths:::path_lines(k_best_paths(g, "a", "c", k = 2, simple = TRUE), NULL, NULL, stop)
  expect_identical(same, lines)
  still <- kpaths:::path_lines(k_best_paths(g, "d", "d"), NULL, NULL, stop)
  expect_equal(still$coordinates[[1]], rbind(c(2, 2), c(2, 2)))
})

test_that("without geometry the lines join the places of the nodes", {
  d <- data.frame(from = c(1, 2, 1), to = c(2, 3, 3), weight = c(1, 1, 5))
  res <- k_best_paths(d, 1, 3, k = 2)
  where <- data.frame(id = c(3, 2, 1), x = c(30, 20, 10), y = c(3, 2, 1))
  lines <- kpaths:::path_lines(res, where, NULL, stop)
  expect_null(lines$crs)
  expect_equal(lines$coordinates, list(rbind(c(10, 1), c(20, 2), c(30, 3)),
                                       rbind(c(10, 1), c(30, 3))))
  expect_error(kpaths:::path_lines(res, NULL, NULL, kpaths:::failing_in(NULL)),
               "no coordinates.*'nodes'")
})

test_that("st_as_sf() gives one LINESTRING per path with its pair, rank and cost", {
  skip_if_not_installed("sf")
  d <- data.frame(from = c("a", "b", "a"), to = c("b", "c", "c"), weight = c(1, 1, 5))
  where <- data.frame(node = c("a", "b", "c"), x = c(0, 1, 2), y = c(0, 1, 0))
  res <- k_best_paths(d, c("a", "b"), "c", k = 2)
  out <- sf::st_as_sf(res, nodes = where, crs = 3857)
  expect_s3_class(out, "sf")
  expect_identical(nrow(out), 3L)
  expect_identical(out$pair, c(1L, 1L, 2L))
  expect_identical(out$rank, c(1L, 2L, 1L))
  expect_equal(out$cost, c(2, 5, 1))
  expect_true(all(sf::st_geometry_type(out) == "LINESTRING"))
  expect_equal(unname(sf::st_coordinates(out$geometry[[1]])[, 1:2]),
               rbind(c(0, 0), c(1, 1), c(2, 0)))
  expect_identical(sf::st_crs(out), sf::st_crs(3857))
  expect_error(sf::st_as_sf(res), "no coordinates")
})
