# The randomisation baseline for the number of clusters: degree-preserving
# swaps, and the same fit on the randomised networks, on any workers.

test_that("swaps keep degrees, values and loops, and move ties", {
  swap <- function(m, kind, seed) quorvane:::with_seed(seed, quorvane:::swap_ties(m, kind))
  set.seed(1)
  directed <- matrix(stats::rbinom(400, 1, 0.2) * stats::rpois(400, 3), 20)
  undirected <- directed + t(directed)
  two <- matrix(stats::rbinom(15 * 25, 1, 0.3) * (1:375), 15, 25)
  for (case in list(list(directed, "directed"), list(undirected, "undirected"),
                    list(two, "two-mode"))) {
    m <- case[[1]] * 1.5
    out <- swap(m, case[[2]], 1)
    r <- out$m
    info <- case[[2]]
    off <- if (case[[2]] == "two-mode") matrix(TRUE, nrow(m), ncol(m)) else row(m) != col(m)
    expect_false(identical(r, m), info = info)
    expect_gt(out$swapped, 0.1)
    expect_identical(rowSums(r != 0 & off), rowSums(m != 0 & off), info = info)
    expect_identical(colSums(r != 0 & off), colSums(m != 0 & off), info = info)
    # Every unit sends the values it sent (undirected: the values stay the
    # same); loops stay where they were.
    expect_identical(sort(r[off]), sort(m[off]), info = info)
    if (case[[2]] != "undirected")
      for (i in seq_len(nrow(m))) expect_identical(sort(r[i, off[i, ]]), sort(m[i, off[i, ]]))
    if (case[[2]] != "two-mode") expect_identical(diag(r), diag(m), info = info)
    if (case[[2]] == "undirected") expect_true(isSymmetric(r))
    expect_identical(swap(m, case[[2]], 1), out, info = info)
  }
  # A complete network has nowhere to move a tie.
  full <- matrix(1, 6, 6)
  expect_identical(swap(full, "directed", 1)$m, full)
  expect_identical(swap(full, "directed", 1)$swapped, 0)
})

baseline_planted <- planted_network(30, 3, p = 0.05, seed = 3)

test_that("the baseline is reproducible and the same on any workers", {
  fits <- fit_blockmodel(baseline_planted, 1:3, n_starts = 5, seed = 1, progress = FALSE)
  b <- compare_random(fits, n = 6, seed = 2, progress = FALSE)
  expect_s3_class(b, "quorvane_random_baseline")
  expect_identical(compare_random(fits, n = 6, seed = 2, progress = FALSE), b)
  expect_false(identical(compare_random(fits, n = 6, seed = 3, progress = FALSE)$random, b$random))
  skip_on_cran()
  expect_identical(compare_random(fits, n = 6, seed = 2, cores = 2, progress = FALSE), b)
  cl <- parallel::makePSOCKcluster(2)
  on.exit(parallel::stopCluster(cl))
  expect_identical(compare_random(fits, n = 6, seed = 2, cluster = cl, progress = FALSE), b)
})

test_that("a planted structure stands far above the baseline, a random network does not", {
  fits <- fit_blockmodel(baseline_planted, 1:3, n_starts = 20, seed = 1, progress = FALSE)
  b <- compare_random(fits, n = 12, seed = 1, progress = FALSE)
  tab <- as.data.frame(b)
  expect_identical(names(tab), c("k", "observed", "mean", "sd", "difference", "gap", "p"))
  # One cluster: every randomised network has the same number of ties.
  expect_identical(tab$sd[1], 0)
  expect_identical(tab$gap[1], 0)
  expect_identical(unname(b$random[, 1]), rep(tab$observed[1], 12))
  expect_gt(tab$gap[3], 10)
  expect_identical(tab$difference, tab$mean - tab$observed)
  expect_identical(tab$p[3], 1 / 13)
  set.seed(1)
  random <- matrix(stats::rbinom(625, 1, 0.2), 25)
  diag(random) <- 0
  fr <- suppressWarnings(fit_blockmodel(random, 2:3, n_starts = 20, seed = 1, progress = FALSE))
  # The fits of randomised networks pass on no advice of their own; at most
  # one warning says how many of them have probably not converged.
  told <- character(0)
  gap <- withCallingHandlers(
    as.data.frame(compare_random(fr, n = 12, seed = 1, progress = FALSE))$gap,
    warning = function(w) {
      told <<- c(told, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
  expect_lte(length(told), 1L)
  expect_true(all(grepl("on some randomised networks", told)))
  expect_true(all(abs(gap) < 3), info = paste(gap, collapse = ", "))
  out <- utils::capture.output(print(b))
  expect_match(out[1], "12 randomised networks with the same degrees, seed 1")
  drawn <- showcase_drawn(plot(b))
  expect_identical(sum(drawn$name == "C_plot_new"), 2L)
})

test_that("a fit's own settings carry over, and the threshold applies before randomising", {
  set.seed(2)
  counts <- matrix(stats::rpois(20 * 20, 1), 20)
  diag(counts) <- 0
  fit <- fit_blockmodel(counts, 2, threshold = 1, n_starts = 3, seed = 1, progress = FALSE)
  b <- compare_random(fit, n = 3, seed = 1, progress = FALSE)
  expect_identical(b$table$observed, fit$crit)
  expect_identical(b$table$k, 2L)
  set.seed(4)
  two <- matrix(stats::rbinom(12 * 16, 1, 0.3), 12, 16)
  fit2 <- fit_blockmodel(two, c(2, 3), n_starts = 3, seed = 1, progress = FALSE)
  b2 <- compare_random(fit2, n = 3, seed = 1, progress = FALSE)
  expect_identical(b2$table[, c("rows", "cols")], data.frame(rows = 2L, cols = 3L))
  # Arguments of the fit are evaluated where the caller would.
  local({
    my_blocks <- c("nul", "reg")
    f <- fit_blockmodel(baseline_planted, 2, blocks = my_blocks, n_starts = 3, seed = 1,
                        progress = FALSE)
    expect_identical(compare_random(f, n = 2, seed = 1, progress = FALSE)$table$observed, f$crit)
  })
  # The note on a sparse network came with the fit, not again for each randomised one.
  sparse <- matrix(0, 60, 60)
  sparse[cbind(1:30, 31:60)] <- 1
  expect_message(sparse_fit <- suppressWarnings(fit_blockmodel(sparse, 2, n_starts = 3, seed = 1)),
                 "the network is sparse")
  expect_length(capture_messages(compare_random(sparse_fit, n = 2, seed = 1, progress = FALSE)), 0)
  # Randomised fits that have probably not converged are told in one warning.
  planted <- planted_network(30, 3, p = 0.05, seed = 1)
  few <- fit_blockmodel(planted, 3, n_starts = 6, seed = 1, progress = FALSE)
  told <- capture_warnings(compare_random(few, n = 2, seed = 1, progress = FALSE))
  expect_identical(told, paste(
    "the search has probably not converged on some randomised networks (k = 3: 1 of 2):",
    "their criteria may lie too high, which widens the gap; give more starts (`n_starts`)"))
  expect_error(compare_random(fit, n = 1), "`n` must be a whole number between 2")
  expect_error(compare_random(fit, n = 2, k = 3), "`...` takes named arguments")
  expect_error(compare_random(fit, n = 2, foo = 3), "`foo` is not one")
  expect_error(compare_random(evaluate_blockmodel(counts, rep(1:2, 10))), "`fit` must be a fit")
})
