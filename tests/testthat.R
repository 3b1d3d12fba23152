library(testthat)
library(kpaths)

test_check("kpaths")
