# The deviation measures are seen through the homogeneity complete block
# of a one-row block (the measure applied to the block's values in order);
# the summaries through the valued and homogeneity column-regular blocks.

deviation <- function(v, homFun, use, p = 0) {
  native_block_error(matrix(v, nrow = 1), "com", "hom", rows = 1L, cols = seq_along(v),
                     homFun = homFun, usePreSpec = use, preSpec = p)
}

test_that("deviation measures give the documented values", {
  cases <- list(
    list(v = c(1, 2, 3, 4), homFun = 0, use = 0, p = 0, expected = 5),
    list(v = c(1, 2, 3, 4), homFun = 1, use = 0, p = 0, expected = 4),
    list(v = c(5, 1, 3), homFun = 1, use = 0, p = 0, expected = 4),
    list(v = c(0, 0, 0), homFun = 1, use = 3, p = 5, expected = 15),
    list(v = c(0, 0, 0), homFun = 1, use = 3, p = -1, expected = 0),
    list(v = c(1, 2, 3, 4), homFun = 1, use = 3, p = 10, expected = 30),
    list(v = c(2.5, 2.5, 2.5), homFun = 1, use = 1, p = 2.5, expected = 0),
    list(v = c(-2, 3), homFun = 1, use = 2, p = 7, expected = 5),
    list(v = c(-2, 3), homFun = 0, use = 2, p = 7, expected = 13),
    list(v = c(1, 2, 4), homFun = 0, use = 1, p = 2, expected = 5)
  )
  for (k in cases) {
    got <- deviation(k$v, k$homFun, k$use, k$p)
    expect_identical(got, k$expected, info = deparse(k))
  }
})

test_that("ss uses the one-pass formula: 0.1, 0.1, 0.1 gives a tiny negative", {
  got <- deviation(c(0.1, 0.1, 0.1), 0, 0)
  expect_lt(got, 0)
  expect_equal(got, -3.5e-18, tolerance = 0.05)
  expect_identical(got, indep_crit_ss(c(0.1, 0.1, 0.1), 0))
})

test_that("ssPmin takes the larger of mean and p as centre", {
  v <- c(0.3, 1.7, 2.9, 4.1)
  below <- deviation(v, 0, 3, p = 1)
  expect_equal(below, deviation(v, 0, 0), tolerance = 1e-12)
  expect_identical(deviation(v, 0, 3, p = 9), deviation(v, 0, 1, p = 9))
  expect_identical(below, indep_crit_ssP(v, indep_crit_meanv(v)))
})

test_that("every measure matches its reference bit for bit", {
  set.seed(11)
  for (trial in 1:40) {
    v <- rnorm(sample(1:9, 1), 2, 3)
    p <- sample(c(-5, 1.3, 2, 40), 1)
    for (homFun in 0:1) for (use in 0:3) {
      expect_identical(deviation(v, homFun, use, p),
                       indep_crit_dev(homFun, use, v, p)$value,
                       info = sprintf("homFun %d use %d", homFun, use))
    }
  }
})

test_that("measures of an empty vector: ss is NaN, the others 0", {
  # A block with no rows: its cells form an empty vector.
  M <- matrix(1:6 + 0.5, 2, 3)
  empty <- function(homFun, use) {
    native_block_error(M, "com", "hom", rows = integer(0), cols = 1:3,
                   homFun = homFun, usePreSpec = use, preSpec = 2)
  }
  expect_identical(empty(0, 0), NaN)
  for (use in 1:3) expect_identical(empty(0, use), 0, info = use)
  for (use in 0:3) expect_identical(empty(1, use), 0, info = use)
})

test_that("median measures sort the vector they are given in place", {
  # homRfn measures the row maxima about their median, then about zero: the
  # second measure sees them sorted, and here the order of its additions
  # decides the result.
  M <- matrix(c(1e16, 1, 1), 3, 1)
  got <- native_block_error(M, "rfn", "hom", cols = 1L, homFun = 1)
  sorted <- c(1, 1, 1e16)
  expected <- 1 * indep_crit_ad(M[, 1], 0) +
    (indep_crit_ad0(M[, 1], 0) - indep_crit_ad0(sorted, 0))
  expect_identical(got, expected)
  expect_false(identical(got, 1 * indep_crit_ad(M[, 1], 0) +
                           (indep_crit_ad0(M[, 1], 0) - indep_crit_ad0(M[, 1], 0))))
})

test_that("median measures survive NaN values and return NaN", {
  set.seed(5)
  v <- rnorm(200)
  v[sample(200, 60)] <- NaN
  for (use in c(0, 3)) {
    expect_identical(deviation(v, 1, use, p = 0.5), NaN)
  }
})

test_that("maxv keeps the running value only while it is greater", {
  # valCre with one column: pos(p - max) * H. A NaN replaces the running
  # maximum, and the next value replaces the NaN.
  cases <- list(
    list(v = c(1, NaN, 2), expected = 3),   # max 2: (3 - 2) * 3
    list(v = c(1, 2, NaN), expected = 0),   # max NaN: pos(NaN) = 0
    list(v = c(NaN, -1, 0.5), expected = 7.5),
    list(v = c(-Inf, -Inf, -Inf), expected = Inf)
  )
  for (k in cases) {
    M <- matrix(k$v, 3, 1)
    got <- native_block_error(M, "cre", "val", cols = 1L, preSpec = 3)
    expect_identical(got, k$expected, info = deparse(k$v))
  }
})

test_that("summaries add in order and divide the sum by the count", {
  set.seed(3)
  M <- matrix(rnorm(20, 0, 1e3), 5, 4)
  for (regFun in c("max", "sum", "mean")) {
    colStat <- apply(M, 2, function(v) indep_crit_summary(native_code(regFun, "regFun"), v))
    expected <- 5 * indep_crit_ad0(colStat, 0)
    got <- native_block_error(M, "cre", "hom", rows = 1:5, cols = 1:4,
                          regFun = regFun, homFun = 1, usePreSpec = 2)
    expect_identical(got, expected, info = regFun)
  }
})

test_that("summaries of empty columns: maximum -Inf, sum 0, mean NaN", {
  M <- matrix(1:6 + 0.25, 2, 3)
  noRows <- function(type, approach, regFun) {
    native_block_error(M, type, approach, rows = integer(0), cols = 1:3,
                   regFun = regFun, preSpec = 2)
  }
  # valCre: pos(p - max) is +Inf and Inf * 0 is NaN; the sum gives 0.
  expect_identical(noRows("cre", "val", "max"), NaN)
  expect_identical(noRows("cre", "val", "sum"), 0)
  expect_identical(noRows("cre", "val", "mean"), 0)
  # homCre: 0 * ss of the column means (NaN) is NaN; of the sums (0) is 0.
  expect_identical(noRows("cre", "hom", "mean"), NaN)
  expect_identical(noRows("cre", "hom", "sum"), 0)
})
