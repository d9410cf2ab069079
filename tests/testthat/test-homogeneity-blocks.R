hom_error <- function(M, type, ..., homFun = 0, usePreSpec = 0, regFun = "max") {
  native_block_error(M, type, "hom", ..., homFun = homFun, usePreSpec = usePreSpec,
                     regFun = regFun)
}

test_that("the 2 x 3 regular example", {
  M <- rbind(c(1, 2, 3), c(3, 2, 1))
  expect_equal(hom_error(M, "reg"), 4 / 3)
  expect_identical(hom_error(M, "rre"), 0)
  expect_equal(hom_error(M, "cre"), 4 / 3)
  b <- 2 * indep_crit_ss(c(3, 2, 3), 0)
  expect_identical(hom_error(M, "reg"), b)
  expect_identical(hom_error(M, "cre"), b)
})

test_that("functional blocks use the maxima whatever regFun says", {
  I <- diag(2)
  for (type in c("rfn", "cfn")) {
    expect_identical(hom_error(I, type), 0, info = type)
  }
  set.seed(2)
  M <- matrix(rnorm(12), 3, 4)
  for (type in c("rfn", "cfn")) for (homFun in 0:1) {
    errs <- vapply(c("max", "sum", "mean"), function(regFun) {
      hom_error(M, type, homFun = homFun, usePreSpec = 0, regFun = regFun)
    }, 0)
    expect_identical(unname(errs), rep(errs[[1]], 3), info = paste(type, homFun))
  }
})

test_that("the null block ignores usePreSpecVal and preSpecVal", {
  M <- rbind(c(1.5, -2), c(0.25, 3))
  for (use in 0:3) for (p in c(-1, 0, 7)) {
    expect_identical(hom_error(M, "nul", homFun = 0, usePreSpec = use, preSpec = p),
                     1.5 * 1.5 + 0.25 * 0.25 + 4 + 9)
    expect_identical(hom_error(M, "nul", homFun = 1, usePreSpec = use, preSpec = p),
                     1.5 + 0.25 + 2 + 3)
  }
})

test_that("a one-unit diagonal block", {
  for (homFun in 0:1) for (type in c("nul", "com")) for (mode in c("diag", "ignoreDiag")) {
    expect_identical(hom_error(matrix(-3), type, diag = mode, homFun = homFun,
                               usePreSpec = 1, preSpec = 2),
                     0, info = paste(homFun, type, mode))
  }
  expect_identical(hom_error(matrix(-3), "nul", homFun = 0), 9)
  expect_identical(hom_error(matrix(-3), "nul", homFun = 1), 3)
})

test_that("the diagonal is measured about its own centre", {
  for (n in 2:4) {
    M <- diag(5, n)
    expect_identical(hom_error(M, "nul", diag = "diag"), 0)
    expect_identical(hom_error(M, "nul", diag = "ignoreDiag"), 0)
    expect_identical(hom_error(M, "nul"), n * 25)
    # Even when the off-diagonal part is measured about p.
    expect_identical(hom_error(M, "com", diag = "diag", usePreSpec = 1, preSpec = 0), 0)
  }
})

test_that("homReg takes the column part on ties and whenever a part is NaN", {
  # Rows (1, NaN) and (2, 3): the row maxima are NaN and 3, the column
  # maxima 2 and 3. The row part a is NaN, the column part b is 2 * 0.5.
  M <- rbind(c(1, NaN), c(2, 3))
  expect_identical(hom_error(M, "reg"), 1)
  # Transposed, the column part is NaN and wins over the row part 1.
  expect_identical(hom_error(t(M), "reg"), NaN)
  # A symmetric block has equal parts (row and column sums 5 and 6).
  S <- rbind(c(1, 4), c(4, 2))
  expect_identical(hom_error(S, "reg", regFun = "sum"), 2 * indep_crit_ss(c(5, 6), 0))
  S <- rbind(c(1, 4), c(6, 2))
  expect_identical(hom_error(S, "reg", regFun = "sum"), 2 * indep_crit_ss(c(5, 8), 0))
  expect_identical(hom_error(S, "reg", regFun = "sum"), hom_error(S, "rre", regFun = "sum"))
})

test_that("non-square blocks of a two-mode network", {
  M <- rbind(c(0.5, 3, 1.25), c(2, 0, 4))
  for (type in c("nul", "com", "cfn", "rfn", "reg", "cre", "rre")) {
    for (homFun in 0:1) for (use in 0:3) for (regFun in c("max", "mean")) {
      expect_identical(hom_error(M, type, homFun = homFun, usePreSpec = use,
                                 regFun = regFun, preSpec = 1.5),
                       indep_crit_error(M, type, "hom", "plain", regFun, homFun, use, 1.5),
                       info = paste(type, homFun, use, regFun))
    }
  }
  # Column-regular by hand: the column means 1.25, 1.5 and 2.625 about
  # zero, each standing for the two cells of its column.
  expect_identical(hom_error(M, "cre", homFun = 1, usePreSpec = 2, regFun = "mean"),
                   2 * (1.25 + 1.5 + 2.625))
  # A diagonal block that is not square has no diagonal: judged as plain.
  for (type in c("nul", "com")) for (mode in c("diag", "ignoreDiag")) {
    expect_identical(hom_error(M, type, diag = mode, homFun = 1, usePreSpec = 0),
                     indep_crit_error(M, type, "hom", "plain", homFun = 1, use = 0), info = paste(type, mode))
  }
})

