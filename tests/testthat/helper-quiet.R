# Random graphs often have pairs without a path and links given both ways;
# the tests that draw them check the paths, not the warnings that say so.
quietly <- function(expr) {
  suppressWarnings(expr, classes = c("kpaths_no_path", "kpaths_two_way"))
}
