# Binary block errors, each isolated through critFun as the only candidate
# of a one-block partition (native_block_error).

binary_types <- c("nul", "com", "rre", "cre", "rfn", "cfn", "reg")

# Errors of every plain binary type on one block.
binary_errors <- function(M, ...) {
  vapply(binary_types, function(t) native_block_error(M, t, ...), numeric(1))
}

diagonal_errors <- function(M, ...) {
  c(nulDiag = native_block_error(M, "nul", diag = "diag", ...),
    nulIgnoreDiag = native_block_error(M, "nul", diag = "ignoreDiag", ...),
    comDiag = native_block_error(M, "com", diag = "diag", ...),
    comIgnoreDiag = native_block_error(M, "com", diag = "ignoreDiag", ...))
}

test_that("a 3-unit one-mode block gives the known errors", {
  M <- matrix(c(0, 1, 1,
                0, 0, 1,
                1, 0, 1), 3, byrow = TRUE)
  expect_identical(binary_errors(M),
                   c(nul = 5, com = 4, rre = 0, cre = 0, rfn = 2, cfn = 2, reg = 0))
  expect_identical(diagonal_errors(M),
                   c(nulDiag = 5, nulIgnoreDiag = 4, comDiag = 3, comIgnoreDiag = 2))
})

test_that("a 2 x 3 block gives the known errors", {
  B <- matrix(c(0, 0, 0,
                0, 1, 0), 2, byrow = TRUE)
  expect_identical(binary_errors(B),
                   c(nul = 1, com = 5, rre = 3, cre = 4, rfn = 3, cfn = 4, reg = 5))
})

test_that("a one-unit diagonal block is 0 under every diagonal variant", {
  for (v in c(0, 1, 0.5)) {
    M <- matrix(v, 1, 1)
    expect_identical(unname(diagonal_errors(M)), c(0, 0, 0, 0), info = v)
  }
  M <- matrix(0.5, 1, 1)
  expect_identical(native_block_error(M, "nul"), 0.5)
  expect_identical(native_block_error(M, "com"), 0.5)
})

test_that("the diagonal is taken as all 0 or all 1, whichever differs less", {
  # off-diagonal cells all 0 (O = 0), so nulDiag = min(D, H - D) and
  # comDiag = min(D, H - D) + H (H - 1)
  cases <- list(list(d = c(1, 0, 0), min = 1), list(d = c(1, 1, 0), min = 1),
                list(d = c(1, 1, 1), min = 0), list(d = c(0, 0, 0), min = 0),
                list(d = c(1, 0, 1, 0), min = 2))
  for (case in cases) {
    M <- diag(case$d)
    H <- length(case$d)
    expect_identical(unname(diagonal_errors(M)),
                     c(case$min, 0, case$min + H * (H - 1), H * (H - 1)),
                     info = paste(case$d, collapse = ","))
  }
})

test_that("the diagonal pairs equal positions of the two unit lists", {
  M <- matrix(c(0, 1, 0,
                0, 0, 0,
                1, 1, 1), 3, byrow = TRUE)
  # Both lists in the order 3, 1, 2: the diagonal is still M[3,3], M[1,1], M[2,2].
  expect_identical(diagonal_errors(M, rows = c(3L, 1L, 2L)), diagonal_errors(M))
  # Lists in different orders: position i pairs row a[i] with column b[i],
  # so the cells M[1,2], M[2,1], M[3,3] form the diagonal (D = 2, O = 2).
  expect_identical(unname(diagonal_errors(M, rows = 1:3, cols = c(2L, 1L, 3L))),
                   c(2 + 1, 2, 1 + (6 - 2), 6 - 2))
})

test_that("values other than 0 and 1 enter with their own value", {
  B <- matrix(c(2, 0,
                0, 0.5), 2, byrow = TRUE)
  expect_identical(native_block_error(B, "nul"), 2.5)
  expect_identical(native_block_error(B, "com"), 4 - 2.5)
  # rows: sums 2, 0.5, both non-null: 1 + 0.5 - 2 = 0.5 beyond the first
  expect_identical(native_block_error(B, "rfn"), (2.5 - 2) + 0)
})

test_that("a row or column summing to 0, below 0 or to NaN is null", {
  B <- matrix(c(1, -1,
                0,  1), 2, byrow = TRUE)
  # row 1 sums to 0 (null), row 2 to 1; column 1 to 1, column 2 to 0 (null)
  expect_identical(binary_errors(B),
                   c(nul = 1, com = 3, rre = 2, cre = 2, rfn = 2, cfn = 2, reg = 3))
  N <- matrix(c(NaN, 1,
                0,   1), 2, byrow = TRUE)
  err <- binary_errors(N)
  expect_true(all(is.nan(err[c("nul", "com", "rfn", "cfn")])))
  expect_identical(err[c("rre", "cre", "reg")], c(rre = 2, cre = 2, reg = 3))
  # The diagonal variants: NaN in the diagonal sum or in the other cells.
  expect_true(all(is.nan(diagonal_errors(N)[c("nulDiag", "comDiag")])))
  expect_identical(unname(diagonal_errors(N)[c("nulIgnoreDiag", "comIgnoreDiag")]),
                   c(1, 1))
})

test_that("an empty block gives 0 under every binary function", {
  M <- matrix(1, 3, 4)
  expect_identical(unname(binary_errors(M, rows = integer(0), cols = 1:4)), rep(0, 7))
  expect_identical(unname(binary_errors(M, rows = 1:3, cols = integer(0))), rep(0, 7))
  S <- matrix(1, 3, 3)
  expect_identical(unname(diagonal_errors(S, rows = integer(0))), rep(0, 4))
})

test_that("block totals add columns outer and rows inner", {
  big <- 1e16  # spacing 2 here, so big + 1 rounds back to big
  B <- matrix(c(big, -big,
                1,    1), 2, byrow = TRUE)
  S <- ((big + 1) + -big) + 1  # column by column
  expect_false(identical(S, ((big + -big) + 1) + 1))
  expect_identical(native_block_error(B, "nul"), S)
  expect_identical(native_block_error(B, "com"), 4 - S)
  # Row sums are fresh sums per row (0 and 2), added up in row order.
  rows <- c(big + -big, 1 + 1)
  expect_identical(native_block_error(B, "rfn"), (sum(rows) - 1) + 2 * 1)
  cols <- c(big + 1, -big + 1)
  expect_identical(native_block_error(B, "cfn"), ((cols[1] + cols[2]) - 1) + 2 * 1)
  # Diagonal order: D = m(1,1) + m(2,2), O = m(2,1) + m(1,2).
  D <- big + 1
  O <- 1 + -big
  expect_identical(native_block_error(B, "nul", diag = "diag"),
                   O + min(D, 2 - D))
  expect_identical(native_block_error(B, "com", diag = "diag"),
                   min(D, 2 - D) + (2 - O))
})

test_that("a two-mode network has blocks of unequal rows and columns", {
  set.seed(5)
  M <- matrix(rbinom(3 * 7, 1, 0.5), 3, 7)
  rows <- list(c(3L, 1L), 2L)
  cols <- list(c(1L, 4L, 7L), integer(0), c(2L, 3L, 5L, 6L))
  # What the ideal blocks demand, cell by cell.
  expected <- function(B, type) {
    rn <- rowSums(B) > 0
    cn <- colSums(B) > 0
    switch(type,
      nul = sum(B), com = sum(1 - B),
      rre = sum(!rn) * ncol(B), cre = sum(!cn) * nrow(B),
      rfn = sum(pmax(rowSums(B) - 1, 0)) + sum(!rn) * ncol(B),
      cfn = sum(pmax(colSums(B) - 1, 0)) + sum(!cn) * nrow(B),
      reg = sum(outer(!rn, !cn, "|")))
  }
  for (type in binary_types) {
    r <- native_critFun(native_problem(M, list(rows = rows, cols = cols), types = type))
    want <- numeric(0)
    for (i in seq_along(cols)) for (j in seq_along(rows)) {
      want <- c(want, expected(M[rows[[j]], cols[[i]], drop = FALSE], type))
    }
    expect_identical(r$bestErr, as.double(want), info = type)
    expect_identical(r$crit, sum(want), info = type)
  }
})

test_that("diagonal variants on a block that is not square judge it as plain", {
  M <- matrix(c(1, 1, 0,
                0, 1, 1,
                1, 0, 1), 3, byrow = TRUE)
  for (rows in list(1:2, c(3L, 1L))) {
    for (type in c("nul", "com")) {
      plain <- native_block_error(M, type, rows = rows, cols = 1:3)
      expect_identical(plain, native_block_error(M[rows, , drop = FALSE], type))
      for (d in c("diag", "ignoreDiag")) {
        expect_identical(native_block_error(M, type, rows = rows, cols = 1:3, diag = d),
                         plain, info = paste(type, d))
      }
    }
  }
  # A single row is 0 under the diagonal variants, as a one-unit block is.
  for (type in c("nul", "com")) for (d in c("diag", "ignoreDiag")) {
    expect_identical(native_block_error(M, type, rows = 2L, cols = 1:3, diag = d), 0)
  }
})
