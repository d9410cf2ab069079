# What the values, names and forms of the input mean: no input is read in a
# way that silently gives another answer.

test_that("under the binary approach a tie is a value greater than the threshold", {
  big <- diag(3); big[1, 2] <- 1e6
  cases <- list(
    list(M = matrix(5, 2, 2), p = c(1, 1), threshold = 0),
    list(M = matrix(c(0, 3, -2, 0.5), 2), p = 1:2, threshold = 0),
    list(M = matrix(c(0, 3, -2, 0.5), 2), p = 1:2, threshold = 0.5),
    list(M = big, p = c(1, 1, 2), threshold = 0),
    list(M = big, p = c(1, 1, 2), threshold = 1))
  for (case in cases) {
    ties <- (case$M > case$threshold) * 1
    ev <- evaluate_blockmodel(case$M, case$p, threshold = case$threshold)
    ref <- evaluate_blockmodel(ties, case$p)
    expect_identical(ev[c("crit", "image", "errors")], ref[c("crit", "image", "errors")])
    expect_true(all(ev$errors >= 0))
    # The values themselves are kept for plots and summaries.
    expect_identical(ev$network[, , 1], unname(case$M) + 0 * ev$network[, , 1])
  }
  # Per relation, and in fits.
  M <- array(c(rlayer_network(10, 2, valued = TRUE), rlayer_network(10, 2, seed = 2) * 7),
             c(10, 10, 2))
  ties <- M; ties[, , 1] <- M[, , 1] > 2.5; ties[, , 2] <- M[, , 2] > 0
  fit <- fit_blockmodel(M, 2, threshold = c(2.5, 0), n_starts = 3, seed = 4)
  ref <- fit_blockmodel(ties, 2, n_starts = 3, seed = 4)
  expect_identical(fit[c("crit", "partition", "errors")], ref[c("crit", "partition", "errors")])
  # Only relations under the binary approach are thresholded.
  mixed <- evaluate_blockmodel(M, rep(1:2, 5), approach = c("val", "bin"), threshold = 3)
  expect_identical(mixed$crit,
                   evaluate_blockmodel(array(c(M[, , 1], M[, , 2] > 3), dim(M)), rep(1:2, 5),
                                       approach = c("val", "bin"))$crit)
})

test_that("print and summary say which threshold was used when it is not 0", {
  M <- matrix(c(0, 3, 1, 0.4), 2)
  note <- "Binary ties: values greater than 0.5"
  x <- evaluate_blockmodel(M, 1:2, threshold = 0.5)
  expect_true(note %in% capture.output(print(x)))
  expect_true(note %in% capture.output(print(summary(x))))
  plain <- evaluate_blockmodel(M, 1:2)
  expect_false(any(grepl("Binary ties", c(capture.output(print(plain)),
                                          capture.output(print(summary(plain)))))))
  two <- evaluate_blockmodel(list(a = M, b = M), 1:2, threshold = c(0.5, 2))
  expect_true("Binary ties: values greater than 0.5 (a), 2 (b)" %in% capture.output(print(two)))
})

test_that("homogeneity takes values of any sign, binary ties treat negative values as no tie", {
  M <- matrix(c(0, -3, 1, 0.4), 2)
  expect_true(is.finite(evaluate_blockmodel(M, 1:2, approach = "hom")$crit))
  expect_true(evaluate_blockmodel(M, 1:2)$crit >= 0)
})

test_that("tie values whose squares would overflow are refused under val and hom", {
  # Before any work, for the criterion and the structured starts alike;
  # binary ties are 0 or 1 whatever the values.
  M <- matrix(c(0, -3, 1, 0.4), 2)
  huge <- matrix(c(0, 1e200, 1e154, 1, 0, 2e154, 3, 1e154, 0), 3)
  big <- "`network` has tie values up to 1e\\+200, too large for approach = \"%s\": sums of their squares would overflow"
  for (approach in c("val", "hom")) {
    expect_error(evaluate_blockmodel(huge, c(1, 1, 2), approach = approach), sprintf(big, approach))
    expect_error(fit_blockmodel(huge, 2, approach = approach, seed = 1), sprintf(big, approach))
  }
  expect_error(evaluate_blockmodel(list(M, huge[1:2, 1:2]), 1:2, approach = c("bin", "hom")),
               "up to 1e\\+200 in relation 2")
  expect_identical(evaluate_blockmodel(huge, c(1, 1, 2))$crit,
                   evaluate_blockmodel(huge > 0, c(1, 1, 2))$crit)
  expect_true(is.finite(evaluate_blockmodel(huge / 1e160, c(1, 1, 2), approach = "hom")$crit))
})

test_that("named partitions and starts must name exactly the units", {
  M <- rlayer_network(6, 2)
  units <- paste0("u", 1:6)
  p <- setNames(c(1, 2, 1, 2, 1, 2), units)
  misspelt <- setNames(p, c(units[1:5], "U6"))
  twice <- setNames(p, c(units[1:5], "u1"))
  cases <- list(
    list(quote(evaluate_blockmodel(M, misspelt)),
         "`partition` is named, but \"U6\" is not the name of a unit of `network`"),
    list(quote(evaluate_blockmodel(M, twice)), "`partition` names unit \"u1\" more than once"),
    list(quote(fit_blockmodel(M, 2, starts = list(p, misspelt), seed = 1)),
         "`starts\\[\\[2\\]\\]` is named, but \"U6\""),
    list(quote(evaluate_blockmodel(M[, 1:4], list(rows = p, cols = setNames(1:4, c("u1", "u2", "x", "u4"))))),
         "`partition\\$cols` is named, but \"x\""))
  for (case in cases) expect_error(eval(case[[1]]), case[[2]])
  # Duplicated unit names cannot match labels; names in the units' own
  # order need no matching.
  dup <- M
  dimnames(dup) <- list(c("u1", units[-6]), c("u1", units[-6]))
  expect_error(evaluate_blockmodel(dup, rev(setNames(p, rownames(dup)))),
               "`partition` is named, but the unit names of `network` are not unique \\(\"u1\" names more than one unit\\)")
  expect_error(fit_blockmodel(dup, 2, starts = list(rev(setNames(p, rownames(dup)))), seed = 1),
               "`starts\\[\\[1\\]\\]` is named, but the unit names of `network` are not unique")
  expect_identical(evaluate_blockmodel(dup, setNames(p, rownames(dup)))$crit,
                   evaluate_blockmodel(dup, unname(p))$crit)
  # Names in another order are matched; names on a network without any go
  # by position.
  expect_identical(evaluate_blockmodel(M, rev(p))$crit, evaluate_blockmodel(M, p)$crit)
  expect_identical(evaluate_blockmodel(unname(M), misspelt)$crit,
                   evaluate_blockmodel(unname(M), unname(p))$crit)
})

test_that("igraph communities and membership vectors are partitions", {
  skip_if_not_installed("igraph")
  g <- igraph::make_graph(~ A-B-C-A, D-E-F-D, C-D)
  comm <- igraph::cluster_fast_greedy(g)
  p <- igraph::membership(comm)
  ref <- evaluate_blockmodel(g, as.vector(unclass(p)))
  for (x in list(comm, p, rev(p))) {
    ev <- evaluate_blockmodel(g, x)
    expect_identical(ev[c("crit", "partition")], ref[c("crit", "partition")])
  }
  fit <- fit_blockmodel(g, 2, starts = list(comm), structured = FALSE, seed = 1)
  expect_identical(fit$crit, fit_blockmodel(g, 2, starts = list(unclass(p)), structured = FALSE,
                                            seed = 1)$crit)
})
