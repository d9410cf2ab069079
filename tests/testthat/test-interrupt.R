# Ctrl-C stops a long native computation with R's interrupt condition, as
# it stops R code: handlers of errors (try, tryCatch(error = )) do not
# catch it, and R goes on.

test_that("an interrupt ends the sweeps and the search as an interrupt, not an error", {
  skip_on_os("windows")
  skip_on_cran()
  long_similarity <- paste(
    "set.seed(1); m <- matrix(rbinom(300 * 300, 1, 0.3), 300);",
    "regular_similarity(m, iter = 1000)")
  expect_identical(interrupted_in_child(long_similarity),
                   c("interrupted", "alive"))
  # Squares about the larger of the own mean and a prespec below the
  # largest value are measured cell by cell, which takes long enough here.
  long_fit <- paste(
    "set.seed(1); m <- matrix(rbinom(400 * 400, 1, 0.3) / 10, 400);",
    "fit_blockmodel(m, 3, approach = 'hom', centre = 'larger', prespec = 0.05,",
    "n_starts = 1, seed = 1, progress = FALSE)")
  expect_identical(interrupted_in_child(long_fit),
                   c("interrupted", "alive"))
})

test_that("try() and tryCatch(error = ) let an interrupt through, in native code and between starts", {
  skip_on_os("windows")
  skip_on_cran()
  # Each loop would run for minutes if the first interrupt were swallowed;
  # `i` tells where it stopped.
  native <- paste(
    "set.seed(1); m <- matrix(rbinom(300 * 300, 1, 0.3), 300);",
    "for (i in 1:3) try(regular_similarity(m, iter = 1000), silent = TRUE)")
  expect_identical(interrupted_in_child(native, then = "i"), c("interrupted", "1", "alive"))
  handled <- paste(
    "set.seed(1); m <- matrix(rbinom(300 * 300, 1, 0.3), 300);",
    "for (i in 1:3) tryCatch(regular_distance(m, iter = 1000), error = function(e) NULL)")
  expect_identical(interrupted_in_child(handled, then = "i"), c("interrupted", "1", "alive"))
  # Many short starts: the interrupt mostly arrives in the R code between
  # them.
  between_starts <- paste(
    "set.seed(1); m <- matrix(rbinom(12 * 12, 1, 0.3), 12);",
    "for (i in 1:3) try(fit_blockmodel(m, 2, n_starts = 1e6, seed = 1,",
    "progress = FALSE), silent = TRUE)")
  expect_identical(interrupted_in_child(between_starts, then = "i"),
                   c("interrupted", "1", "alive"))
})
