# Ctrl-C stops a long native computation with an R error; R goes on.

test_that("an interrupt ends the sweeps and the search with an R error", {
  skip_on_os("windows")
  skip_on_cran()
  long_similarity <- paste(
    "set.seed(1); m <- matrix(rbinom(300 * 300, 1, 0.3), 300);",
    "regular_similarity(m, iter = 1000)")
  expect_identical(interrupted_in_child(long_similarity),
                   c("rege_: interrupted by the user", "alive"))
  # Values in tenths are measured cell by cell under the homogeneity
  # approach, which takes long enough here.
  long_fit <- paste(
    "set.seed(1); m <- matrix(rbinom(400 * 400, 1, 0.3) / 10, 400);",
    "fit_blockmodel(m, 3, approach = 'hom', n_starts = 1, seed = 1,",
    "progress = FALSE)")
  expect_identical(interrupted_in_child(long_fit),
                   c("optPar: interrupted by the user", "alive"))
})
