# The native criterion and block error functions against an independent R
# model (helper-independent-criterion.R), bit for bit.

mat <- function(...) matrix(c(...), nrow = 3, byrow = TRUE)

test_that("the model reproduces the worked block examples", {
  # approach, type, diag, block, p, regFun, expected
  cases <- list(
    list(1L, 0L, 0L, mat(0, 1, 1, 0, 0, 1, 1, 0, 1), 1, 0L, 5),
    list(1L, 1L, 1L, mat(0, 1, 1, 0, 0, 1, 1, 0, 1), 1, 0L, 3),
    list(1L, 0L, 2L, mat(0, 1, 1, 0, 0, 1, 1, 0, 1), 1, 0L, 4),
    list(1L, 3L, 0L, mat(0, 1, 1, 0, 0, 1, 1, 0, 1), 1, 0L, 2),
    list(1L, 4L, 0L, matrix(c(0, 0, 0, 0, 1, 0), 2, byrow = TRUE), 1, 0L, 5),
    list(2L, 1L, 1L, mat(0, 3, 1, 2, 0, 0, 1, 4, 2), 2, 0L, 6),
    list(2L, 7L, 1L, mat(0, 3, 1, 2, 0, 0, 1, 4, 2), 2, 0L, 3),
    list(2L, 7L, 2L, mat(0, 3, 1, 2, 0, 0, 1, 4, 2), 2, 0L, 1),
    list(2L, 2L, 0L, mat(0, 3, 1, 2, 0, 0, 1, 4, 2), 2, 0L, 5),
    list(2L, 5L, 0L, mat(0, 3, 1, 2, 0, 0, 1, 4, 2), 2, 2L, 6),
    list(0L, 4L, 0L, matrix(c(1, 2, 3, 3, 2, 1), 2, byrow = TRUE), 1, 0L, 4 / 3))
  for (k in cases) {
    model <- indep_crit_error(k[[4]], k[[2]], k[[1]], k[[3]], regFun = k[[6]], p = k[[5]])
    expect_equal(model, k[[7]])
    expect_identical(native_block_error(k[[4]], k[[2]], k[[1]], diag = k[[3]],
                                        regFun = k[[6]], preSpec = k[[5]]), model)
  }
})

test_that("every block error function agrees with the model on random blocks", {
  set.seed(20261222)
  kinds <- c("binary", "small", "real", "wild")
  for (approach in 0:2) for (type in 0:8) for (diag in 0:2) for (kind in kinds) {
    # The 25 cases go through all 24 settings of regFun, usePreSpecVal and homFun.
    agree <- vapply(1:25 - 1L, function(k) {
      a <- indep_crit_block_case(approach, type, diag, kind, regFun = k %% 3L,
                                 use = k %/% 3L %% 4L, homFun = k %/% 12L %% 2L)
      identical(indep_crit_native(a), indep_crit_critfun(a))
    }, TRUE)
    expect_true(all(agree), label = sprintf("approach %d type %d diag %d %s",
                                            approach, type, diag, kind))
  }
})

test_that("functional homogeneity blocks pass the maxima on as the median sort left them", {
  # With absolute deviations about the median, the maxima reach the measure
  # about zero sorted, which changes its order of additions.
  set.seed(7)
  for (type in 2:3) for (use in c(0L, 3L)) {
    agree <- vapply(1:150, function(k) {
      a <- indep_crit_block_case(0L, type, 0L, "real", homFun = 1L, use = use)
      a$M <- a$M * 1e3 + runif(length(a$M)) * 1e-3
      identical(indep_crit_native(a), indep_crit_critfun(a))
    }, TRUE)
    expect_true(all(agree), label = sprintf("type %d usePreSpecVal %d", type, use))
  }
})

test_that("the criterion agrees with the model in full, incremental and joint mode", {
  set.seed(314)
  kinds <- c("binary", "small", "real", "wild")
  agree <- vapply(1:1200, function(k) {
    a <- indep_crit_case(twoMode = k %% 3 == 0, kind = kinds[k %% 4 + 1],
                         maxCand = sample(1:5, 1), jointTypes = k %% 5 < 2)
    if (k %% 4 == 1) {
      a$incremental <- TRUE
      a$changedRowClu <- sample(-1:3, 2, replace = TRUE)
      a$changedColClu <- sample(-1:3, 2, replace = TRUE)
    }
    identical(indep_crit_native(a), indep_crit_critfun(a))
  }, TRUE)
  # Cases that disagree, by number, so that one can be replayed.
  expect_identical(which(!agree), integer(0))
})

test_that("a joint choice sums stale slots beyond a relation's candidates", {
  # Relation 0 has two candidates, relation 1 one; slot 1 of relation 1 keeps
  # the 0.25 it held on entry and takes part in the joint sum.
  B <- diag(2)
  a <- list(M = c(as.vector(B), 1 - as.vector(B)), nr = 2L, nc = 2L, nRel = 2L,
            relDiag = c(0L, 0L), nColClu = 1L, nRowClu = 1L, rowCluSize = 2L,
            colCluSize = 2L, rowParArr = 0:1, colParArr = 0:1,
            relApproach = c(1L, 1L), maxCand = 3L, nCand = c(2L, 1L),
            candType = c(0L, 1L, 8L, 1L, 0L, 8L), bestType = c(7L, 7L),
            bestErr = c(9, 9), candErr = c(9, 9, 9, 9, 0.25, 0.5),
            incremental = FALSE, changedRowClu = c(-1L, -1L),
            changedColClu = c(-1L, -1L), jointTypes = TRUE,
            candRegFun = integer(6), relHomFun = c(0L, 0L),
            candUsePreSpecVal = integer(6), candPreSpecVal = rep(1, 6),
            candWeight = rep(1, 6))
  native <- indep_crit_native(a)
  expect_identical(native, indep_crit_critfun(a))
  # Sums: 2 + 2, 2 + 0.25, 9 + 0.5; position 1 wins.
  expect_identical(native$bestType, c(1L, 0L))
  expect_identical(native$crit, 2.25)
})

test_that("a block-relation without slots gets no type read from beyond the arrays", {
  # With maxCand 0 the type array is empty: the slot-0 rule would read
  # past its end, so the block-relation keeps the type it held.
  a <- list(M = c(1, 0, 0, 1), nr = 2L, nc = 2L, nRel = 1L, relDiag = 0L,
            nColClu = 1L, nRowClu = 1L, rowCluSize = 2L, colCluSize = 2L,
            rowParArr = 0:1, colParArr = 0:1, relApproach = 1L, maxCand = 0L,
            nCand = 0L, candType = integer(0), bestType = 5L, bestErr = 0,
            candErr = numeric(0), incremental = FALSE, changedRowClu = c(-1L, -1L),
            changedColClu = c(-1L, -1L), jointTypes = FALSE,
            candRegFun = integer(0), relHomFun = 0L, candUsePreSpecVal = integer(0),
            candPreSpecVal = numeric(0), candWeight = numeric(0))
  native <- indep_crit_native(a)
  expect_identical(native$crit, Inf)
  expect_identical(native$bestType, 5L)
})
