# REGE similarities: worked examples and edge cases. Agreement bit for bit
# with the R versions on random networks is in test-independent-regular.R.

rege_routines <- grep("^rege", names(indep_reg_routines), value = TRUE)
rege_two <- function(routine) isTRUE(indep_reg_routines[[routine]]$two)
rege_normalising <- function(routine) endsWith(routine, "ne_")
# One relation R, given to the two-matrix routines as both matrices.
rege_input <- function(routine, R) {
  if (rege_two(routine)) list(R, R) else R
}

test_that("no sweep, no units or one unit leave E as supplied", {
  E1 <- matrix(0.25, 1, 1)
  E3 <- matrix(c(0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9), 3)
  R3 <- regular_net(3, rbind(c(1, 2), c(2, 3)))
  for (routine in rege_routines) {
    for (iter in c(0L, -2L)) {
      expect_identical(native_regular(routine, rege_input(routine, R3), E3,
                                    iter = iter), E3)
    }
    one <- native_regular(routine, rege_input(routine, matrix(1, 1, 1)), E1,
                        iter = 2L)
    # The normalisation zeroes the diagonal of a single unit.
    expect_identical(one, if (rege_normalising(routine)) matrix(0, 1, 1) else E1,
                     label = routine)
    expect_identical(native_regular(routine, numeric(0), E1, n = 0L, iter = 3L),
                     E1, label = routine)
  }
})

test_that("without relations every off-diagonal similarity is 1", {
  E <- matrix(c(0.5, 0.1, 0.2, 0.3, 0.6, 0.4, 0.7, 0.8, 0.9), 3)
  expected <- matrix(1, 3, 3)
  diag(expected) <- diag(E)
  for (routine in c("rege_", "regeow_")) {
    expect_identical(native_regular(routine, numeric(0), E, nRel = 0L), expected)
  }
})

test_that("pairs with and without ties", {
  # Units 1 and 2 are tied; units 3 and 4 have no ties at all.
  R <- regular_net(4, rbind(c(1, 2), c(2, 1)))
  E <- matrix(1, 4, 4)
  for (routine in c("rege_", "regeow_", "regenm_", "regeownm_",
                    "regenmdiag_", "regeownmdiag_")) {
    got <- native_regular(routine, rege_input(routine, R), E, iter = 2L)
    expect_identical(got[3, 4], 1, label = routine)
    expect_identical(got[cbind(c(1, 2, 1, 2, 3, 3, 4, 4),
                               c(3, 3, 4, 4, 1, 2, 1, 2))], rep(0, 8),
                     label = routine)
    expect_identical(got[2, 1], 1, label = routine)
  }
})

test_that("worked examples on two units", {
  cases <- list(
    list(ties = rbind(c(1, 2), c(2, 1)), E = matrix(1, 2, 2), value = 1),
    list(ties = rbind(c(1, 2)), E = matrix(1, 2, 2), value = 0),
    # 1 and -1 cancel: no tie between the two units.
    list(ties = rbind(c(1, 2), c(2, 1)), values = c(1, -1),
         E = matrix(0, 2, 2), value = 1)
  )
  for (case in cases) {
    R <- regular_net(2, case$ties, if (is.null(case$values)) 1 else case$values)
    for (routine in c("rege_", "regeow_", "regenm_", "regeownm_")) {
      got <- native_regular(routine, rege_input(routine, R), case$E)
      expect_identical(got[1, 2], case$value, label = routine)
      expect_identical(got[2, 1], case$value, label = routine)
    }
  }
})

test_that("one-way matching pairs the two directions with different partners", {
  R <- regular_net(4, rbind(c(1, 3), c(3, 1), c(2, 3), c(4, 2)))
  E <- matrix(1, 4, 4)
  expect_identical(native_regular("regeow_", R, E)[1, 2], 1)
  expect_identical(native_regular("rege_", R, E)[1, 2], 0.75)
  expect_identical(native_regular("regeownm_", list(R, R), E)[1, 2], 1)
  expect_identical(native_regular("regenm_", list(R, R), E)[1, 2], 0.75)
})

test_that("the scan of candidates ends when the best match equals the tie", {
  # In the pass (1, 2) the tie of unit 1 with unit 3 is matched by candidate
  # 3 with weight E(3, 3) = 2, which equals the tie's sum; candidate 4 would
  # weigh 1.5 x 2 = 3 but is not reached. The numerator is 2 + 2 + 3.
  R <- regular_net(4, rbind(c(1, 3), c(3, 1), c(2, 3), c(2, 4), c(4, 2)))
  E <- matrix(1, 4, 4)
  E[3, 3] <- 2
  E[4, 3] <- 1.5
  for (routine in c("rege_", "regeow_", "regenm_", "regeownm_")) {
    got <- native_regular(routine, rege_input(routine, R), E)
    expect_identical(got[1, 2], native_f32(7 / 5), label = routine)
  }
})

test_that("a loop counts twice in the tie sums", {
  R <- diag(2)
  E <- matrix(c(1, 0.5, 0.5, 1), 2)
  # Each pass matches the loops: 2 x 0.5; the denominator is 2 + 2.
  for (routine in c("rege_", "regeow_", "regenm_", "regeownm_")) {
    expect_identical(native_regular(routine, rege_input(routine, R), E)[1, 2],
                     0.5, label = routine)
  }
})

test_that("NaN ties count as ties and make the pair's value NaN", {
  R <- regular_net(3, rbind(c(1, 2), c(2, 3), c(3, 1)), c(NaN, 1, 1))
  E <- matrix(1, 3, 3)
  for (routine in rege_routines) {
    got <- native_regular(routine, rege_input(routine, R), E)
    expect_true(is.nan(got[1, 2]) && is.nan(got[2, 1]), label = routine)
  }
})

test_that("tie totals that vanish in single precision give similarity 1", {
  R <- regular_net(2, rbind(c(1, 2), c(2, 1)), 1e-46)
  E <- matrix(0, 2, 2)
  for (routine in c("rege_", "regeow_", "regenm_", "regeownm_")) {
    expect_identical(native_regular(routine, rege_input(routine, R), E)[1, 2], 1,
                     label = routine)
  }
})

test_that("the upper triangle of the start values is never read", {
  set.seed(7)
  R <- regular_random_net(5, 1, density = 0.5)[, , 1]
  E <- regular_random_start(5)
  F <- E
  F[upper.tri(F)] <- c(NaN, -3, 1e300, 0, 2, Inf, 5, NaN, 9, 1)
  for (routine in rege_routines) {
    expect_identical(native_regular(routine, rege_input(routine, R), F, iter = 2L),
                     native_regular(routine, rege_input(routine, R), E, iter = 2L),
                     label = routine)
  }
})

test_that("the diagonal is kept, or set by the normalisation", {
  set.seed(8)
  R <- regular_random_net(5, 1, density = 0.5)[, , 1]
  E <- regular_random_start(5)
  for (routine in rege_routines) {
    got <- native_regular(routine, rege_input(routine, R), E, iter = 2L)
    if (rege_normalising(routine)) {
      expect_true(all(diag(got) == diag(got)[1]) && diag(got)[1] >= 0,
                  label = routine)
    } else {
      expect_identical(diag(got), diag(E), label = routine)
    }
  }
})

test_that("regeow_ stops once a sweep changes nothing in single precision", {
  # Start values so small that every change squares to 0 in single precision:
  # the first sweep ends the sweeps, although a second would change E.
  R <- regular_net(5, cbind(1:5, c(2:5, 1)))
  R <- R + regular_net(5, cbind(1:5, c(3:5, 1:2)), 2)
  E <- matrix(1e-23, 5, 5)
  once <- native_regular("regeow_", R, E, iter = 1L)
  expect_identical(native_regular("regeow_", R, E, iter = 6L), once)
  # Two sweeps without the stopping rule: the R version of regeowne_'s
  # sweeps less the normalisation, and regeownm_ with both matrices R.
  without_stop <- function(E, iter) {
    matrix(indep_reg_rege(as.vector(R), E, 5L, 1L, iter, oneWay = TRUE), 5)
  }
  expect_false(identical(without_stop(E, 2L), once))
  expect_identical(native_regular("regeownm_", list(R, R), E, iter = 2L),
                   without_stop(E, 2L))
  # A change that is not a number does not end the sweeps: here the first
  # sweep's change is NaN and the second one's is 0.
  E[4, 2] <- NaN
  twice <- without_stop(E, 2L)
  expect_identical(native_regular("regeow_", R, E, iter = 3L), twice)
  expect_false(identical(native_regular("regeow_", R, E, iter = 1L), twice))
  # regeowne_ and regeownm_ always perform every sweep.
  E <- matrix(1e-23, 5, 5)
  for (name in c("regeowne_", "regeownm_")) {
    input <- if (name == "regeownm_") list(R, R) else R
    expect_true(indep_reg_same(native_regular(name, input, E, iter = 3L),
                               indep_reg_ref(name, input, E, iter = 3L)), label = name)
  }
})

test_that("normalisation of two units and of a network without ties", {
  # n = 2: the single off-diagonal value becomes 1 up to rounding.
  R <- regular_net(2, rbind(c(1, 2), c(2, 1)))
  E <- matrix(c(1, 0.5, 0.5, 1), 2)
  for (routine in c("regene_", "regeowne_", "regenmne_", "regeownmne_")) {
    got <- native_regular(routine, rege_input(routine, R), E)
    expect_equal(got, matrix(1, 2, 2), tolerance = 1e-12, label = routine)
  }
  # Without ties: 1 / (n - 1) everywhere off the diagonal.
  got <- native_regular("regene_", numeric(0), matrix(0, 4, 4), nRel = 0L,
                      iter = 2L)
  expect_equal(got[row(got) != col(got)], rep(1 / 3, 12), tolerance = 1e-12)
  expect_equal(diag(got), rep(1 / 3, 4), tolerance = 1e-12)
  # All off-diagonal values 0 after the sweep: the diagonal becomes 0.
  got <- native_regular("regene_", regular_net(2, rbind(c(1, 2))),
                      matrix(1, 2, 2))
  expect_identical(got, matrix(0, 2, 2))
})

test_that("two-matrix input reads exactly two matrices", {
  set.seed(9)
  M <- regular_random_net(4, 2, density = 0.5, integer = FALSE)
  E <- regular_random_start(4)
  for (routine in Filter(rege_two, rege_routines)) {
    ref <- native_regular(routine, M, E, nRel = 2L, iter = 2L)
    for (nRel in c(0L, 5L, -1L)) {
      expect_identical(native_regular(routine, M, E, nRel = nRel, iter = 2L), ref,
                       label = routine)
    }
  }
  # Outgoing values from the first matrix, incoming from the second:
  # unit 2's tie with unit 1 is M1(2, 1) + M2(1, 2) = 0.
  M1 <- regular_net(2, rbind(c(1, 2)))
  M2 <- regular_net(2, rbind(c(2, 1)))
  for (routine in c("regenm_", "regeownm_")) {
    expect_identical(native_regular(routine, list(M1, M2), matrix(1, 2, 2))[1, 2],
                     0, label = routine)
  }
})

test_that("both matrices equal to one relation reproduce the relation routines", {
  R <- regular_net(5, rbind(c(1, 2), c(2, 3), c(3, 1), c(4, 5), c(5, 4),
                            c(1, 4)), c(1, 2, 1, 3, 1, 2))
  E <- matrix(1, 5, 5)
  expect_identical(native_regular("regenm_", list(R, R), E),
                   native_regular("rege_", R, E))
  set.seed(10)
  R <- regular_random_net(6, 1, integer = FALSE)[, , 1]
  E <- regular_random_start(6)
  expect_identical(native_regular("regeownmne_", list(R, R), E, iter = 3L),
                   native_regular("regeowne_", R, E, iter = 3L))
})

test_that("separate loops are matched only with loops", {
  L <- diag(2)
  cases <- list(list(start = 1, value = 1), list(start = 0.5, value = 0.5))
  for (case in cases) {
    E <- matrix(c(1, case$start, 0.7, 1), 2)
    for (routine in c("regenmdiag_", "regeownmdiag_")) {
      expect_identical(native_regular(routine, list(L, L), E, iter = 3L)[1, 2],
                       case$value, label = routine)
    }
  }
  R <- matrix(c(1, 1, 1, 0), 2)
  E <- matrix(1, 2, 2)
  expect_identical(native_regular("regenmdiag_", list(R, R), E)[1, 2],
                   native_f32(4 / 6))
  expect_identical(native_regular("regenm_", list(R, R), E)[1, 2], 1)
  # Without loops the loop term is 0.
  set.seed(11)
  M <- regular_random_net(6, 2, integer = FALSE)
  M[, , 1][cbind(1:6, 1:6)] <- 0
  M[, , 2][cbind(1:6, 1:6)] <- 0
  E <- regular_random_start(6)
  expect_identical(native_regular("regenmdiag_", M, E, iter = 2L),
                   native_regular("regenm_", M, E, iter = 2L))
  expect_identical(native_regular("regeownmdiag_", M, E, iter = 2L),
                   native_regular("regeownm_", M, E, iter = 2L))
})
