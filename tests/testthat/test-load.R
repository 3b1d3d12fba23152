test_that("the package loads its shared library", {
  dlls <- vapply(getLoadedDLLs(), function(d) d[["name"]], "")
  expect_true("kpaths" %in% dlls)
  expect_true(is.loaded("bozghale", PACKAGE = "kpaths"))
})
