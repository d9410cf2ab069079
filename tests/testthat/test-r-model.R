# Binary block errors computed in R, for checking the candidate layout.
bin_error <- function(B, type) {
  H <- nrow(B); W <- ncol(B)
  pr <- sum(rowSums(B) > 0); pc <- sum(colSums(B) > 0)
  switch(type, nul = sum(B), com = H * W - sum(B), rre = W * (H - pr),
         cre = H * (W - pc), reg = pr * (W - pc) + W * (H - pr))
}

layout_case <- function(seed = 3) {
  set.seed(seed)
  M <- array(as.double(runif(9 * 9 * 2) < 0.4), c(9, 9, 2))
  p <- c(1, 2, 3, 3, 2, 1, 3, 2, 3)
  choices <- c("nul", "com", "reg", "rre", "cre")
  blocks <- array(lapply(1:18, function(e) sample(choices, 1 + e %% 4)), c(3, 3, 2))
  weights <- array(1 + (1:18) / 8, c(3, 3, 2))
  list(M = M, p = p, blocks = blocks, weights = weights)
}

# Weighted error of every candidate, as [position, relation, row cluster, column cluster].
expected_errors <- function(case, type_weight = c(com = 2)) {
  w_type <- c(nul = 1, com = 1, reg = 1, rre = 1, cre = 1)
  w_type[names(type_weight)] <- type_weight
  lapply(seq_len(3 * 3 * 2), function(e) {
    at <- arrayInd(e, c(3, 3, 2))
    B <- case$M[case$p == at[1], case$p == at[2], at[3], drop = FALSE][, , 1]
    types <- case$blocks[[e]]
    vapply(types, function(t) bin_error(B, t) * (w_type[[t]] * case$weights[e]), double(1))
  })
}

test_that("candidate slots follow the native layout q = (col * kr + row) * nRel + rel", {
  case <- layout_case()
  net <- quorvane:::as_network(case$M)
  model <- quorvane:::blockmodel_model(2, 3, 3, FALSE, case$blocks, "bin", "plain",
                                       case$weights * 1, 1, "max", "ss", "own", FALSE)
  model$weights$type["com"] <- 2
  arrays <- quorvane:::blockmodel_arrays(model)
  res <- quorvane:::native_crit(net$M, arrays, case$p, 3L, case$p, 3L)
  cand <- array(res$candErr, c(arrays$maxCand, 2, 3, 3))
  n_cand <- array(arrays$nCand, c(2, 3, 3))
  expected <- expected_errors(case)
  for (e in seq_along(expected)) {
    at <- arrayInd(e, c(3, 3, 2))
    j <- at[1]; i <- at[2]; r <- at[3]
    expect_identical(n_cand[r, j, i], length(expected[[e]]))
    expect_identical(cand[seq_along(expected[[e]]), r, j, i], unname(expected[[e]]))
  }
})

test_that("the image and block errors are the smallest weighted candidates", {
  case <- layout_case(5)
  x <- quorvane::evaluate_blockmodel(case$M, case$p, blocks = case$blocks,
                                     weights = case$weights)
  expected <- expected_errors(case, c(com = 1))
  best <- vapply(expected, function(e) names(e)[which.min(e)], "")
  expect_identical(as.vector(x$image), best)
  expect_identical(as.vector(x$errors), vapply(expected, min, 0))
  expect_identical(x$crit, Reduce(`+`, as.vector(aperm(x$errors, c(3, 1, 2))), accumulate = FALSE))
})

test_that("a joint choice pads blocks with fewer types without changing the choice", {
  case <- layout_case(7)
  blocks <- array(list("nul"), c(3, 3))
  blocks[[1, 1]] <- c("com", "nul", "reg")
  blocks[[2, 3]] <- c("rre", "cre")
  x <- quorvane::evaluate_blockmodel(case$M, case$p, blocks = blocks, joint = TRUE,
                                      diag = "plain")
  for (e in 1:9) {
    at <- arrayInd(e, c(3, 3))
    types <- blocks[[e]]
    err <- sapply(1:2, function(r) {
      B <- case$M[case$p == at[1], case$p == at[2], r, drop = FALSE][, , 1]
      vapply(types, function(t) bin_error(B, t), 0)
    })
    err <- matrix(err, length(types))
    t <- which.min(rowSums(err))
    expect_identical(unname(x$image[at[1], at[2], ]), rep(types[t], 2))
    expect_identical(unname(x$errors[at[1], at[2], ]), unname(err[t, ]))
  }
})

test_that("pre-specified values and parameters reach their slots", {
  M <- matrix(c(0, 3, 1, 2, 0, 0, 1, 4, 2), 3, byrow = TRUE)
  # valCom of the whole network with p = 2 is 8; with p = 5 per relation name.
  expect_identical(quorvane::evaluate_blockmodel(M, c(1, 1, 1), "com", "val", prespec = 2,
                                                   diag = "plain")$crit, 8)
  x <- quorvane::evaluate_blockmodel(list(M, M), c(1, 1, 1), "com", "val", prespec = c(2, 5),
                                    diag = "plain")
  expect_identical(unname(x$errors[1, 1, ]), c(8, rlayer_crit(array(M, c(3, 3, 1)), c(1, 1, 1),
                                                              types = "com", approach = 2L,
                                                              pre = 5)$crit))
  by_type <- quorvane::evaluate_blockmodel(M, c(1, 1, 1), c("com", "avg"), "val",
                                           prespec = c(com = 2, avg = 1), diag = "plain")
  expect_identical(by_type$crit, 0)  # valAvg with p = 1: the total 13 exceeds 9
  reg <- quorvane::evaluate_blockmodel(M, c(1, 1, 1), "reg", "val", prespec = 2, summary = "mean",
                                       diag = "plain")
  expect_equal(reg$crit, 26 / 3)
})

test_that("block types in a data frame are read block by block", {
  M <- valued_network(c(9, 9, 1), 13) > 0
  p <- rep(1:3, 3)
  img <- matrix(c("com", "nul", "reg", "nul", "com", "nul", "dnc", "nul", "com"), 3)
  frame <- as.data.frame(img, stringsAsFactors = TRUE)
  ref <- evaluate_blockmodel(M * 1, p, img, diag = "plain")
  expect_identical(evaluate_blockmodel(M * 1, p, frame, diag = "plain")$crit, ref$crit)
  expect_identical(unname(evaluate_blockmodel(M * 1, p, frame, diag = "plain")$image),
                   unname(ref$image))
  direct <- rlayer_crit_by_block(array(M * 1, c(9, 9, 1)), p, p, 3L, 3L, function(j, i, r) img[j, i], 1L)
  expect_identical(ref$crit, direct$crit)
  fit <- fit_blockmodel(M * 1, 3, frame, n_starts = 2, seed = 3)
  expect_identical(fit$crit, evaluate_blockmodel(M * 1, fit$partition, img)$crit)
})
