# Structural and relaxed balance of signed networks.

# A random directed signed network with integer weights, some loops.
random_signed <- function(n, seed, density = 0.4, nc = n) {
  set.seed(seed)
  x <- matrix(sample(c(-3:3), n * nc, TRUE), n, nc) * (runif(n * nc) < density)
  if (!any(x < 0)) x[1, nc] <- -1
  x
}

# N, P+ and the criterion in a few lines: one-mode blocks leave out their
# diagonal; a relaxed block takes the smaller of its two weighted errors.
direct_balance <- function(x, rows, cols, alpha, relaxed, weighted, one_mode) {
  pos <- pmax(x, 0)
  neg <- pmax(-x, 0)
  if (!weighted) {
    pos <- (pos > 0) * 1
    neg <- (neg > 0) * 1
  }
  if (one_mode) diag(pos) <- diag(neg) <- 0
  N <- P <- crit <- 0
  for (a in unique(rows)) for (b in unique(cols)) {
    nb <- sum(neg[rows == a, cols == b])
    pb <- sum(pos[rows == a, cols == b])
    positive <- if (relaxed) alpha * nb <= (1 - alpha) * pb else a == b
    if (positive) N <- N + nb else P <- P + pb
    crit <- crit + if (positive) alpha * nb else (1 - alpha) * pb
  }
  c(crit = crit, N = N, P = P)
}

test_that("evaluate_balance gives the N, P+ and criterion of a direct count", {
  cases <- expand.grid(relaxed = c(FALSE, TRUE), weighted = c(FALSE, TRUE), seed = 1:3)
  for (i in seq_len(nrow(cases))) {
    cs <- cases[i, ]
    x <- random_signed(12, cs$seed)
    p <- sample(1:3, 12, TRUE)
    alpha <- c(0.5, 0.3, 0.85)[cs$seed]
    e <- evaluate_balance(x, p, alpha, relaxed = cs$relaxed, weighted = cs$weighted)
    want <- direct_balance(x, p, p, alpha, cs$relaxed, cs$weighted, TRUE)
    label <- paste(names(cs), cs, collapse = " ")
    expect_equal(e$crit, want[["crit"]], tolerance = 1e-12, label = label)
    expect_equal(sum(e$balance$N), want[["N"]], label = label)
    expect_equal(sum(e$balance$P), want[["P"]], label = label)
    tab <- as.data.frame(e)
    expect_equal(sum(tab$error), e$crit, tolerance = 1e-12)
    expect_equal(sum(tab$positive), sum(e$balance$positive))
  }
})

test_that("relaxed balance of a two-mode network is the direct count", {
  x <- random_signed(9, 4, nc = 7)
  rows <- sample(1:3, 9, TRUE)
  cols <- sample(1:2, 7, TRUE)
  for (weighted in c(FALSE, TRUE)) {
    e <- evaluate_balance(x, list(rows = rows, cols = cols), 0.4, relaxed = TRUE,
                          weighted = weighted)
    want <- direct_balance(x, rows, cols, 0.4, TRUE, weighted, FALSE)
    expect_equal(e$crit, want[["crit"]], tolerance = 1e-12)
    expect_equal(sum(e$balance$N), want[["N"]])
    expect_true(e$two_mode)
  }
  expect_error(fit_balance(x, c(3, 2)), "as many row as column clusters")
})

test_that("fit_balance finds the factions of a planted signed network", {
  s <- planted_signed(60, 3, p = 0.4, against = 0.05, seed = 3)
  planted <- attr(s, "partition")
  for (relaxed in c(FALSE, TRUE)) {
    f <- fit_balance(s, 3, relaxed = relaxed, seed = 1, n_starts = 5)
    expect_s3_class(f, c("quorvane_balance", "quorvane_fit"))
    # The factions, up to their numbering.
    expect_equal(length(unique(paste(f$partition, planted))), 3)
    expect_lte(f$crit, evaluate_balance(s, planted, relaxed = relaxed)$crit)
  }
  # Same seed, same result; a range and update() refit the balance model.
  r <- fit_balance(s, 2:3, seed = 2, n_starts = 4)
  expect_s3_class(r, "quorvane_fit_range")
  expect_s3_class(r[["3"]], "quorvane_balance")
  expect_identical(r[["3"]]$partition, fit_balance(s, 3, seed = 2, n_starts = 4)$partition)
  u <- update(r[["3"]], k = 2)
  expect_s3_class(u, "quorvane_balance")
  expect_identical(u$partition, r[["2"]]$partition)
})

test_that("the options of the search reach a balance fit", {
  s <- planted_signed(40, 3, p = 0.3, against = 0.1, seed = 6)
  serial <- fit_balance(s, 3, relaxed = TRUE, seed = 5, n_starts = 6, keep_starts = TRUE)
  forked <- fit_balance(s, 3, relaxed = TRUE, seed = 5, n_starts = 6, keep_starts = TRUE,
                        cores = 2)
  expect_identical(forked[setdiff(names(forked), "call")], serial[setdiff(names(serial), "call")])
  expect_equal(nrow(serial$starts), 6)
  expect_s3_class(stability(serial), "quorvane_stability")
  limited <- fit_balance(s, 3, seed = 5, time_limit = 0.01, min_units = 5)
  expect_true(all(table(limited$partition) >= 5))
  expect_identical(fit_balance(s, 3, seed = 5, n_starts = limited$n_starts, min_units = 5)$partition,
                   limited$partition)
})

test_that("a default balance fit beyond 400 units ends when its chains find nothing better", {
  s <- planted_signed(450, 3, p = 0.2, against = 0.05, seed = 2)
  planted <- attr(s, "partition")
  f <- fit_balance(s, 3, seed = 1, keep_starts = TRUE, progress = FALSE)
  expect_false("random" %in% f$starts$origin)
  expect_equal(length(unique(paste(f$partition, planted))), 3)
  again <- fit_balance(s, 3, seed = 1, n_starts = f$n_starts, progress = FALSE)
  expect_identical(again$partition, f$partition)
  expect_identical(again$crit, f$crit)
  forked <- fit_balance(s, 3, seed = 1, cores = 2, keep_starts = TRUE, progress = FALSE)
  expect_identical(forked$starts, f$starts)
  # Small networks keep their random starts.
  small <- fit_balance(planted_signed(60, 3, p = 0.4, against = 0.05, seed = 3), 3, seed = 1,
                       keep_starts = TRUE, progress = FALSE)
  expect_true("random" %in% small$starts$origin)
})

test_that("every form of a signed network gives the same fit", {
  skip_if_not_installed("igraph")
  s <- planted_signed(30, 2, p = 0.5, against = 0.1, seed = 5)
  w <- s * (1 + (seq_along(s) %% 3))
  fit <- function(x, ...) fit_balance(x, 2, seed = 4, n_starts = 3, ...)
  ref <- fit(s)
  ref_w <- fit(w, weighted = TRUE)
  ends <- which(s != 0, arr.ind = TRUE)
  e <- data.frame(from = rownames(s)[ends[, 1]], to = colnames(s)[ends[, 2]],
                  sign = s[ends], weight = abs(w[ends]))
  g <- igraph::graph_from_data_frame(e, vertices = rownames(s))
  g_weight <- igraph::graph_from_data_frame(transform(e, weight = sign * weight, sign = NULL),
                                            vertices = rownames(s))
  forms <- list(
    pair = list(list(positive = pmax(s, 0), negative = pmax(-s, 0)), FALSE),
    pair_negative = list(list(pmax(s, 0), pmin(s, 0)), FALSE),
    edge_list = list(e[c("from", "to", "sign")], FALSE),
    edge_list_weighted = list(e, TRUE),
    igraph_sign = list(igraph::delete_edge_attr(g, "weight"), FALSE),
    igraph_weighted = list(g, TRUE),
    igraph_signed_weight = list(g_weight, TRUE),
    stored = list(ref$network, FALSE))
  if (requireNamespace("network", quietly = TRUE)) {
    nw <- network::network(e, matrix.type = "edgelist", directed = TRUE,
                           vertices = data.frame(name = rownames(s)))
    forms$network_sign <- list(nw, TRUE)
  }
  for (name in names(forms)) {
    weighted <- forms[[name]][[2]]
    f <- fit(forms[[name]][[1]], weighted = weighted)
    want <- if (weighted) ref_w else ref
    expect_identical(f$partition[names(want$partition)], want$partition, label = name)
    expect_identical(f$crit, want$crit, label = name)
  }
})

test_that("balance refuses networks without negative ties, NA signs and bad settings", {
  s <- planted_signed(10, 2, p = 0.6, against = 0, seed = 1)
  expect_error(fit_balance(abs(s), 2), "`network` is not signed.*fit_blockmodel")
  expect_error(evaluate_balance(list(abs(s), 0 * s), rep(1:2, 5)), "not signed")
  na <- s
  na[2, 3] <- NA
  expect_error(fit_balance(na, 2), "`network` must not contain NA")
  e <- data.frame(from = c("a", "b", "c"), to = c("b", "c", "a"), sign = c(1, NA, -1))
  expect_error(fit_balance(e, 2), "`network` has missing signs")
  skip_if_not_installed("igraph")
  g <- igraph::graph_from_data_frame(e)
  expect_error(fit_balance(g, 2), "missing signs \\(edge attribute \"sign\"")
  for (alpha in list(-0.1, 1.5, NA, "a", c(0.2, 0.3))) {
    expect_error(fit_balance(s, 2, alpha = alpha), "`alpha` must be a number between 0 and 1")
  }
  expect_error(fit_balance(s, 2, blocks = "com"), "`blocks` is set by the balance model")
  expect_error(fit_balance(s, 2, approach = "val"), "`approach` is set")
  expect_error(fit_balance(list(s, s, s), 2), "has 3 relations")
  expect_error(fit_balance(list(s, abs(s)), 2), "negative values in its first relation")
})

test_that("the print and the table of a balance blockmodel speak of N and P+", {
  s <- planted_signed(20, 2, p = 0.5, against = 0.1, seed = 2)
  f <- fit_balance(s, 2, relaxed = TRUE, alpha = 0.25, seed = 1, n_starts = 3)
  out <- capture.output(print(f))
  expect_true(any(grepl("^Criterion: .* = 0.25 N \\+ 0.75 P\\+$", out)))
  expect_true(any(grepl("^N = .*P\\+ = ", out)))
  expect_true(any(grepl("Signs of the blocks", out)))
  tab <- as.data.frame(f)
  expect_named(tab, c("row", "col", "sign", "positive", "negative", "N", "P", "error"))
  expect_equal(nrow(tab), 4)
  expect_equal(sum(tab$N), sum(f$balance$N))
  pdf(NULL)
  on.exit(dev.off())
  expect_invisible(plot(f))
  broken <- f
  broken$balance$sign <- NULL
  expect_error(print(broken), "`x` is not a balance blockmodel")
  expect_error(plot(broken), "`x` is not a balance blockmodel")
})

test_that("signed randomisation keeps every unit's positive and negative degrees", {
  s <- planted_signed(40, 2, p = 0.3, against = 0.2, seed = 8, directed = TRUE)
  M <- array(c(pmax(s, 0), pmax(-s, 0)), c(dim(s), 2))
  set.seed(1)
  r <- quorvane:::randomise_signed(M, FALSE)$M
  for (rel in 1:2) {
    expect_equal(rowSums(r[, , rel]), rowSums(M[, , rel]))
    expect_equal(colSums(r[, , rel]), colSums(M[, , rel]))
  }
  expect_false(any(r[, , 1] > 0 & r[, , 2] > 0))
  expect_false(identical(r, M))
  f <- fit_balance(planted_signed(24, 2, p = 0.5, against = 0.05, seed = 3), 2, seed = 1,
                   n_starts = 2)
  base <- compare_random(f, n = 3, seed = 1)
  expect_s3_class(base, "quorvane_random_baseline")
  expect_gt(base$table$mean, f$crit)
})

test_that("planted_signed plants factions and a share of ties against balance", {
  s <- planted_signed(200, 4, p = 0.3, against = 0.1, seed = 1)
  p <- attr(s, "partition")
  expect_true(isSymmetric(s))
  expect_true(all(diag(s) == 0))
  expect_equal(as.vector(table(p)), rep(50, 4))
  same <- outer(p, p, "==")
  tie <- s != 0 & upper.tri(s)
  expect_equal(mean(tie[upper.tri(s)]), 0.3, tolerance = 0.05)
  against <- (same & s < 0) | (!same & s > 0)
  expect_equal(sum(against & tie) / sum(tie), 0.1, tolerance = 0.2)
  expect_identical(planted_signed(30, 2, seed = 4), planted_signed(30, 2, seed = 4))
  expect_error(planted_signed(30, 2, against = 2), "`against` must be a probability")
})
