# The regular-equivalence routines against the loop-by-loop R versions of
# helper-independent-regular.R, bit for bit.

indep_reg_unit <- function(n, ...) {
  # A network of n units given as c(from, to[, relation[, value]]) triples.
  ties <- list(...)
  layers <- max(1, vapply(ties, function(x) if (length(x) > 2) x[3] else 1, 0))
  M <- array(0, c(n, n, layers))
  for (x in ties) M[x[1], x[2], if (length(x) > 2) x[3] else 1] <- if (length(x) > 3) x[4] else 1
  as.vector(M)
}

test_that("the R versions give the hand-computed values", {
  f32 <- native_f32
  net <- indep_reg_unit
  R <- c(1, 1, 1, 0)
  L <- c(1, 0, 0, 1)
  cases <- list(
    list("rege_", net(2, c(1, 2), c(2, 1)), rep(1, 4), 2, 1, 1, 3, 1),
    list("rege_", net(2, c(1, 2)), rep(1, 4), 2, 1, 1, 3, 0),
    list("rege_", numeric(0), c(5, 2, 3, 7), 2, 0, 1, 1:4, c(5, 1, 1, 7)),
    list("rege_", net(4, c(1, 3), c(3, 1), c(2, 3), c(4, 2)), rep(1, 16), 4, 1, 1, 5, 0.75),
    list("regeow_", net(4, c(1, 3), c(3, 1), c(2, 3), c(4, 2)), rep(1, 16), 4, 1, 1, 5, 1),
    list("regene_", 1, 5, 1, 1, 1, 1, 0),
    list("regene_", rep(0, 9), rep(1, 9), 3, 1, 1, 1:9, rep(0.5, 9)),
    list("regenm_", c(0, 0, 1, 0, 0, 1, 0, 0), rep(1, 4), 2, 2, 1, 3, 0),
    list("regenm_", c(R, R), rep(1, 4), 2, 2, 1, 3, 1),
    list("regenmdiag_", c(R, R), rep(1, 4), 2, 2, 1, 3, f32(4 / 6)),
    list("regenmdiag_", c(L, L), c(1, 0.5, 0.5, 1), 2, 2, 3, 3, 0.5),
    list("regd_", net(2, c(1, 2)), rep(0, 4), 2, 1, 1, 1:4, c(0, 1, 1, 0)),
    list("regd_", net(2, c(1, 2), c(2, 1)), rep(0, 4), 2, 1, 1, 3, 0),
    list("regd_", net(2, c(1, 2), c(2, 1)), rep(1, 4), 2, 1, 1, 3, 1),
    list("regd_", net(3, c(1, 3), c(2, 3)), rep(0, 9), 3, 1, 3, 1:9, c(0, 0, 1, 0, 0, 1, 1, 1, 0)),
    list("regd_", rep(0, 4), c(0, 0.7, 0.3, 0), 2, 1, 2, 1:4, c(0, 0.3, 0.3, 0)),
    list("regd_", net(5, c(1, 2), c(2, 1), c(3, 4), c(5, 3)), rep(0, 25), 5, 1, 1, 11, 0.75),
    list("regdow_", net(5, c(1, 2), c(2, 1), c(3, 4), c(5, 3)), rep(0, 25), 5, 1, 1, 11, 0),
    list("regdow_", net(3, c(1, 2), c(3, 2, 1, 2)), rep(0, 9), 3, 1, 1, 7, 0.4),
    list("regdow_", net(3, c(1, 2, 1, 1), c(3, 2, 1, 1), c(3, 2, 2, 4)), rep(0, 9), 3, 2, 1, 7, 16 / 18),
    list("regd_", net(3, c(1, 2, 1, 1), c(3, 2, 1, 1), c(3, 2, 2, 4)), rep(0, 9), 3, 2, 1, 7, 17 / 18),
    list("regdne_", net(3, c(1, 3), c(2, 3)), rep(0, 9), 3, 1, 1, c(4, 7, 8), c(0, 1, 1) / sqrt(2)),
    list("regdowne_", net(3, c(1, 3), c(2, 3)), rep(0, 9), 3, 1, 1, c(4, 7, 8), c(0, 1, 1) / sqrt(2)),
    list("regdne_", net(2, c(1, 2)), c(1, 0, 0, 1), 2, 1, 1, 1:4, c(1, 1 / 16, 1 / 16, 1)),
    list("regdne_", net(2, c(1, 2)), rep(0, 4), 2, 1, 1, 1:4, c(0, 1, 1, 0)),
    list("regdne_", rep(0, 4), c(0, 0.7, 0.3, 0), 2, 1, 1, 1:4, c(0, 1, 1, 0)),
    # Inf - Inf differences: the cost is the floor, here -Inf, so the
    # numerator is -Inf and the distance -Inf / Inf.
    list("regd_", c(0, Inf, Inf, 0), c(0, -1, -1, 0), 2, 1, 1, 3, NaN),
    list("regdow_", c(0, Inf, Inf, 0), c(0, -1, -1, 0), 2, 1, 1, 3, NaN)
  )
  for (x in cases) {
    args <- list(M = x[[2]], E = x[[3]], n = x[[4]], nRel = x[[5]], iter = x[[6]])
    ref <- do.call(indep_reg_routines[[x[[1]]]]$ref, args)
    expect_equal(ref[x[[7]]], x[[8]], tolerance = 1e-6, label = x[[1]])
    expect_true(indep_reg_same(do.call(indep_reg_native, c(list(x[[1]]), args)), ref),
                label = x[[1]])
  }
})

test_that("every routine agrees with its R version on random small networks", {
  seeds <- setNames(seq_along(indep_reg_routines) + 100L, names(indep_reg_routines))
  for (name in names(indep_reg_routines)) {
    cases <- indep_reg_with_seed(seeds[[name]], indep_reg_cases(name))
    bad <- Filter(function(case) !indep_reg_check(case)$same, cases)
    expect_identical(vapply(bad, indep_reg_describe, ""), character(0),
                     label = paste(name, "mismatches"))
  }
})

