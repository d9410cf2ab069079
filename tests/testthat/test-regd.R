# REGD distances: worked examples and edge cases. Agreement bit for bit with
# the R versions on random networks is in test-independent-regular.R.

regd_routines <- c("regd_", "regdow_", "regdne_", "regdowne_")

test_that("no sweep or one unit leave E as supplied; nRel 0 only copies", {
  E1 <- matrix(0.25, 1, 1)
  E3 <- matrix(c(0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9), 3)
  R3 <- regular_net(3, rbind(c(1, 2), c(2, 3)))
  copied <- E3
  copied[lower.tri(copied)] <- t(E3)[lower.tri(E3)]
  for (routine in regd_routines) {
    for (iter in c(0L, -1L)) {
      expect_identical(native_regular(routine, R3, E3, iter = iter), E3)
    }
    expect_identical(native_regular(routine, matrix(2, 1, 1), E1, iter = 3L), E1)
    expect_identical(native_regular(routine, numeric(0), E1, n = 0L), E1)
  }
  for (routine in c("regd_", "regdow_")) {
    expect_identical(native_regular(routine, numeric(0), E3, nRel = 0L,
                                  iter = 2L), copied)
  }
})

test_that("worked examples on two and three units", {
  cases <- list(
    # The tie k = 2 costs 2 against candidate 1 and 1 against candidate 2.
    list(n = 2, ties = rbind(c(1, 2)), start = 0, pair = c(1, 2), value = 1),
    list(n = 2, ties = rbind(c(1, 2), c(2, 1)), start = 0, pair = c(1, 2),
         value = 0),
    list(n = 2, ties = rbind(c(1, 2), c(2, 1)), start = 1, pair = c(1, 2),
         value = 1),
    list(n = 3, ties = rbind(c(1, 3), c(2, 3)), start = 0, pair = c(1, 2),
         value = 0),
    list(n = 3, ties = rbind(c(1, 3), c(2, 3)), start = 0, pair = c(1, 3),
         value = 1),
    list(n = 3, ties = rbind(c(1, 2), c(3, 2)), values = c(1, 2), start = 0,
         pair = c(1, 3), value = 0.4)
  )
  for (case in cases) {
    R <- regular_net(case$n, case$ties,
                     if (is.null(case$values)) 1 else case$values)
    E <- matrix(case$start, case$n, case$n)
    for (routine in c("regd_", "regdow_")) {
      got <- native_regular(routine, R, E)
      expect_identical(got[case$pair[1], case$pair[2]], case$value,
                       label = routine)
      expect_identical(got[case$pair[2], case$pair[1]], case$value,
                       label = routine)
    }
  }
  # Further sweeps change nothing.
  R <- regular_net(3, rbind(c(1, 3), c(2, 3)))
  once <- native_regular("regd_", R, matrix(0, 3, 3))
  expect_identical(native_regular("regd_", R, matrix(0, 3, 3), iter = 4L), once)
})

test_that("a tie that no candidate matches more cheaply costs the bound 1e10", {
  # The tie 1 -> 2 of 2e5 squares to 4e10, and so does every candidate's
  # cost: each of the two passes adds the bound, 2e10 against the total 8e10.
  M <- regular_net(2, rbind(c(1, 2)), 2e5)
  for (routine in c("regd_", "regdow_")) {
    expect_identical(native_regular(routine, M, matrix(1, 2, 2))[1, 2], 0.25, label = routine)
  }
})

test_that("one-way matching pairs the two directions with different partners", {
  R <- regular_net(5, rbind(c(1, 2), c(2, 1), c(3, 4), c(5, 3)))
  E <- matrix(0, 5, 5)
  expect_identical(native_regular("regdow_", R, E)[1, 3], 0)
  expect_identical(native_regular("regd_", R, E)[1, 3], 0.75)
  # Relation 2 counts in the one-way pass only where unit 1 has a tie.
  M <- array(0, c(3, 3, 2))
  M[1, 2, 1] <- 1
  M[3, 2, 1] <- 1
  M[3, 2, 2] <- 4
  E <- matrix(0, 3, 3)
  expect_identical(native_regular("regdow_", M, E)[1, 3], 16 / 18)
  expect_identical(native_regular("regd_", M, E)[1, 3], 17 / 18)
})

test_that("a loop counts twice in the squared tie sums", {
  R <- diag(c(1, 2))
  for (routine in c("regd_", "regdow_")) {
    expect_identical(native_regular(routine, R, matrix(0, 2, 2))[1, 2], 0.4,
                     label = routine)
  }
})

test_that("pairs without ties keep their upper-triangle value", {
  E <- matrix(c(0, 0.7, 0.3, 0), 2)
  for (routine in c("regd_", "regdow_")) {
    expect_identical(native_regular(routine, matrix(0, 2, 2), E, iter = 2L),
                     matrix(c(0, 0.3, 0.3, 0), 2), label = routine)
    # Tie values whose squares vanish in single precision make no tie.
    expect_identical(native_regular(routine, regular_net(2, rbind(c(1, 2)), 1e-30),
                                  E), matrix(c(0, 0.3, 0.3, 0), 2),
                     label = routine)
  }
  # A pair of tie-less units keeps its value among tied ones.
  R <- regular_net(4, rbind(c(1, 2), c(2, 1)))
  E <- matrix(0.5, 4, 4)
  E[3, 4] <- 0.125
  got <- native_regular("regd_", R, E, iter = 3L)
  expect_identical(c(got[3, 4], got[4, 3]), c(0.125, 0.125))
})

test_that("the diagonal is returned as supplied", {
  set.seed(12)
  M <- regular_random_net(6, 2)
  E <- regular_random_start(6)
  for (routine in regd_routines) {
    expect_identical(diag(native_regular(routine, M, E, iter = 2L)), diag(E),
                     label = routine)
  }
})

test_that("a NaN tie value makes the pair's distance NaN", {
  R <- regular_net(3, rbind(c(1, 2), c(2, 3)), c(NaN, 1))
  for (routine in c("regd_", "regdow_")) {
    got <- native_regular(routine, R, matrix(0, 3, 3))
    expect_true(is.nan(got[1, 2]) && is.nan(got[2, 1]), label = routine)
  }
})

test_that("the normalisation divides by the roots of row and column sums", {
  R <- regular_net(3, rbind(c(1, 3), c(2, 3)))
  for (routine in c("regdne_", "regdowne_")) {
    got <- native_regular(routine, R, matrix(0, 3, 3))
    expect_equal(got[1, 3], 1 / sqrt(2), tolerance = 1e-12, label = routine)
    expect_equal(got[2, 3], 1 / sqrt(2), tolerance = 1e-12, label = routine)
    expect_identical(got[1, 2], 0, label = routine)
  }
  # With a diagonal of 1 the 15 cycles give 1/2, 1/3, ..., 1/16.
  R <- regular_net(2, rbind(c(1, 2)))
  for (routine in c("regdne_", "regdowne_")) {
    got <- native_regular(routine, R, diag(2))
    expect_equal(got, matrix(c(1, 1 / 16, 1 / 16, 1), 2), tolerance = 1e-12,
                 label = routine)
    expect_identical(diag(got), c(1, 1), label = routine)
    expect_identical(native_regular(routine, R, matrix(0, 2, 2)),
                     matrix(c(0, 1, 1, 0), 2), label = routine)
  }
  # Without ties the kept value 0.3 is copied, then scaled to 1.
  E <- matrix(c(0, 0.7, 0.3, 0), 2)
  for (routine in c("regdne_", "regdowne_")) {
    got <- native_regular(routine, matrix(0, 2, 2), E)
    expect_equal(got, matrix(c(0, 1, 1, 0), 2), tolerance = 1e-12,
                 label = routine)
  }
  # Rows whose sums are not positive are left unchanged.
  E <- matrix(c(0, -0.5, 0.2, -0.5, 0, 0.4, 0.2, 0.4, 0), 3)
  got <- native_regular("regdne_", matrix(0, 3, 3), E)
  expect_identical(got[1, 2], -0.5)
  expect_identical(got, indep_reg_ref("regdne_", matrix(0, 3, 3), E))
})
