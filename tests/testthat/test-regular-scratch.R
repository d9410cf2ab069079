# Scratch memory that cannot be had: an R error, and R carries on.

test_that("every routine reports scratch memory it cannot obtain", {
  routines <- c("rege_", "regeow_", "regene_", "regeowne_", "regenm_",
                "regeownm_", "regenmdiag_", "regeownmdiag_", "regenmne_",
                "regeownmne_", "regd_", "regdow_", "regdne_", "regdowne_")
  # n x n scratch values for these n lie beyond any address space; the
  # routines must fail before reading the (far too small) network.
  for (routine in routines) {
    for (n in c(268435456L, 2147483647L)) {
      expect_error(native_call(routine, list(M = 0, E = 0.5, n = n, nRel = 1L, iter = 1L)),
                   paste0(routine, ": could not allocate scratch memory"),
                   fixed = TRUE)
    }
  }
  expect_identical(native_regular("rege_", matrix(0, 2, 2), diag(2))[1, 2], 1)
})
