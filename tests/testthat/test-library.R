test_that("the native library is loaded under its own name", {
  expect_true("quorvaneOld" %in% names(getLoadedDLLs()))
})
