# Helpers of the fitting tests: the same fit on PSOCK clusters and forked
# workers, and a sparse network whose random starts all stay at all null.

expect_same_fit_on_workers <- function(args, expected, workers = 2:3) {
  expected <- fit_without_calls(expected)
  for (n in workers) {
    cl <- parallel::makePSOCKcluster(n)
    on.exit(parallel::stopCluster(cl), add = TRUE)
    on_cluster <- do.call(fit_blockmodel, c(args, list(cluster = cl)))
    testthat::expect_identical(fit_without_calls(on_cluster), expected)
    parallel::stopCluster(cl)
    on.exit()
    if (.Platform$OS.type != "windows") {
      forked <- do.call(fit_blockmodel, c(args, cores = n))
      testthat::expect_identical(fit_without_calls(forked), expected)
    }
  }
}

# A fit, or a fit of a range of k, without the calls that made it.
fit_without_calls <- function(x) {
  if (!inherits(x, "quorvane_fit_range")) return(without_call(x))
  attr(x, "call") <- NULL
  x[] <- lapply(unclass(x), without_call)
  x
}

fitting_sparse <- unname(planted_network(20, 1, matrix("nul", 1, 1), p = 0.04, seed = 7))
