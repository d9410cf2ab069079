test_that("the 3 x 3 example gives the documented valued errors", {
  cases <- list(
    list("nul", "plain", 13), list("nul", "diag", 13), list("nul", "ignoreDiag", 11),
    list("com", "plain", 8), list("com", "diag", 6), list("com", "ignoreDiag", 4),
    list("avg", "plain", 5), list("avg", "diag", 3), list("avg", "ignoreDiag", 1),
    list("cfn", "plain", 5), list("rfn", "plain", 4)
  )
  for (k in cases) {
    got <- native_block_error(valued_example, k[[1]], "val", diag = k[[2]], preSpec = 2)
    expect_identical(got, k[[3]], info = paste(k[[1]], k[[2]]))
  }
  for (regFun in c("max", "sum")) for (type in c("reg", "cre", "rre")) {
    got <- native_block_error(valued_example, type, "val", regFun = regFun, preSpec = 2)
    expect_identical(got, 0, info = paste(type, regFun))
  }
  mean <- function(type) {
    native_block_error(valued_example, type, "val", regFun = "mean", preSpec = 2)
  }
  expect_identical(mean("cre"), 6)
  expect_identical(mean("rre"), 6)
  expect_equal(mean("reg"), 26 / 3)
  expect_identical(mean("reg"), indep_crit_error(valued_example, "reg", "val", regFun = "mean", p = 2))
})

test_that("a one-unit diagonal block", {
  one <- function(value, type, mode) {
    native_block_error(matrix(value), type, "val", diag = mode, preSpec = 1)
  }
  expect_identical(one(0.5, "nul", "diag"), 0.5)
  expect_identical(one(0.5, "com", "diag"), 0.5)
  expect_identical(one(0.8, "nul", "diag"), 1 - 0.8)
  expect_identical(one(0.8, "com", "diag"), 1 - 0.8)
  for (type in c("nul", "com", "avg")) {
    expect_identical(one(0.5, type, "ignoreDiag"), 0, info = type)
  }
  expect_identical(one(0.5, "avg", "diag"), 0)
})

test_that("the average diagonal judges the diagonal by the smaller error", {
  B <- rbind(c(5, 1), c(1, 5))
  expect_identical(native_block_error(B, "avg", "val", diag = "diag", preSpec = 1), 0)
  # Binary approach, p = 0.5, diagonal all 1: its term is 0, leaving the
  # off-diagonal shortfall (H - 1) * (W * p) - O.
  B <- rbind(c(1, 0, 1), c(0, 1, 0), c(0, 0, 1))
  got <- native_block_error(B, "avg", "bin", diag = "diag", preSpec = 0.5)
  expect_identical(got, 2 * (3 * 0.5) - 1)
})

test_that("average targets are formed as (W * p) * H", {
  # H = 5, W = 3, p = 0.1: other groupings of the product round differently.
  Z <- matrix(0, 5, 3)
  expect_false(identical((3 * 0.1) * 5, 3 * (0.1 * 5)))
  expect_identical(native_block_error(Z, "avg", "val", preSpec = 0.1), (3 * 0.1) * 5)
  # The off-diagonal target of a 6-unit diagonal block: (W * p) * (H - 1).
  Z <- matrix(0, 6, 6)
  expect_false(identical((6 * 0.1) * 5, (6 * 5) * 0.1))
  for (mode in c("diag", "ignoreDiag")) {
    expect_identical(native_block_error(Z, "avg", "val", diag = mode, preSpec = 0.1),
                     (6 * 0.1) * 5, info = mode)
  }
})

test_that("the average block error is never negative", {
  B <- matrix(c(3, 4, 5, 6), 2, 2)
  for (mode in c("plain", "diag", "ignoreDiag")) {
    expect_identical(native_block_error(B, "avg", "val", diag = mode, preSpec = 1), 0,
                     info = mode)
  }
})

test_that("NaN cells: pos drops a NaN shortfall, clamp and the diagonal choice keep it", {
  B <- rbind(c(NaN, 1), c(2, 3))
  err <- function(type, mode = "plain") {
    native_block_error(B, type, "val", diag = mode, preSpec = 2)
  }
  expect_identical(err("com"), 0 + 1 + 0 + 0)
  expect_identical(err("nul"), NaN)
  expect_identical(err("avg"), NaN)
  # The diagonal sum D is NaN; the diagonal is judged as null unless D is
  # greater than its shortfall, so NaN stays.
  expect_identical(err("nul", "diag"), NaN)
  expect_identical(err("com", "diag"), NaN)
  expect_identical(err("avg", "diag"), NaN)
  expect_identical(err("com", "ignoreDiag"), 1)
})

test_that("empty blocks", {
  M <- matrix(c(1, 2, 3, 4, 5, 6), 2, 3)
  noRows <- function(type, regFun = "max") {
    native_block_error(M, type, "val", rows = integer(0), cols = 1:3, regFun = regFun, preSpec = 2)
  }
  noCols <- function(type, regFun = "max") {
    native_block_error(M, type, "val", rows = 1:2, cols = integer(0), regFun = regFun, preSpec = 2)
  }
  expect_identical(noRows("cre"), NaN)
  expect_identical(noRows("cre", "sum"), 0)
  expect_identical(noRows("cre", "mean"), 0)
  expect_identical(noRows("cfn"), NaN)
  expect_identical(noCols("rre"), NaN)
  expect_identical(noCols("rre", "sum"), 0)
  expect_identical(noCols("rfn"), NaN)
  for (regFun in c("max", "sum", "mean")) {
    expect_identical(noRows("reg", regFun), 0)
    expect_identical(noCols("reg", regFun), 0)
  }
  for (type in c("nul", "com", "avg")) {
    expect_identical(noRows(type), 0, info = type)
    expect_identical(noCols(type), 0, info = type)
  }
  # An empty diagonal block of a one-mode network.
  E <- matrix(1, 2, 2)
  for (type in c("nul", "com", "avg")) for (mode in c("diag", "ignoreDiag")) {
    got <- native_block_error(E, type, "val", rows = integer(0), cols = integer(0),
                          diag = mode, preSpec = 2)
    expect_identical(got, 0, info = paste(type, mode))
  }
})

test_that("non-square blocks of a two-mode network", {
  M <- rbind(c(0.5, 3, 1.25), c(2, 0, 4))
  for (type in c("nul", "com", "avg", "cfn", "rfn", "reg", "cre", "rre")) {
    for (regFun in c("max", "sum", "mean")) {
      expect_identical(native_block_error(M, type, "val", regFun = regFun, preSpec = 2),
                       indep_crit_error(M, type, "val", regFun = regFun, p = 2),
                       info = paste(type, regFun))
    }
  }
  # Row-functional by hand: rows (0.5, 3, 1.25) and (2, 0, 4), p = 2.
  expect_identical(native_block_error(M, "rfn", "val", preSpec = 2),
                   ((4.75 + 0 * 3) - 3) + ((6 + 0 * 3) - 4))
  # A diagonal block that is not square has no diagonal: judged as plain.
  for (type in c("nul", "com", "avg")) for (mode in c("diag", "ignoreDiag")) {
    expect_identical(native_block_error(M, type, "val", diag = mode, preSpec = 2),
                     indep_crit_error(M, type, "val", p = 2), info = paste(type, mode))
  }
})

