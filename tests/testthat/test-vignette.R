# The code of the vignette runs against the installed package.

test_that("the vignette's code runs", {
  skip_if_not_installed("knitr")
  source_rmd <- testthat::test_path("..", "..", "vignettes", "quorvane.Rmd")
  built <- system.file("doc", "quorvane.R", package = "quorvane")
  script <- if (file.exists(source_rmd)) {
    out <- tempfile(fileext = ".R")
    knitr::purl(source_rmd, output = out, quiet = TRUE)
    out
  } else built
  skip_if_not(nzchar(script) && file.exists(script), "vignette not found")
  dev <- tempfile(fileext = ".pdf")
  grDevices::pdf(dev)
  on.exit(grDevices::dev.off())
  env <- new.env(parent = globalenv())
  expect_no_error(utils::capture.output(sys.source(script, envir = env)))
  # The analysis got where it meant to go.
  expect_s3_class(env$fit, "quorvane_fit")
  expect_s3_class(env$two, "quorvane_fit")
  expect_true(env$two$two_mode)
  expect_s3_class(env$blocks, "data.frame")
  expect_s3_class(env$balance, "quorvane_balance")
})
