# Advice that is true: warnings that fire on small constructed cases and
# stay silent where they do not hold; the suggested k of compare_random().

advice_ring <- function(m) {
  x <- matrix(0, m, m)
  for (i in seq_len(m)) x[i, i %% m + 1] <- x[i %% m + 1, i] <- 1
  x
}

test_that("a fit of single units or one huge cluster is degenerate, perfect or not", {
  # Two groups of counts, and two units whose values are 200 times larger.
  set.seed(3)
  g <- rep(1:2, each = 6)
  m <- matrix(stats::rpois(144, ifelse(outer(g, g, "=="), 6, 1)), 12)
  diag(m) <- 0
  m[1, ] <- m[1, ] * 200
  m[, 7] <- m[, 7] * 200
  fit_hom <- function(...) fit_blockmodel(m, 3, approach = "hom", blocks = "com", n_starts = 20,
                                          seed = 1, progress = FALSE, ...)
  expect_warning(fit <- fit_hom(), paste0(
    "^the fit is degenerate: clusters of 1, 10, 1 units\\. Try tie values on a smaller ",
    "scale \\(`transform = \"log1p\"` or \"rank\"\\), a smallest cluster size \\(`min_units`\\)"),
    class = "quorvane_fit_note")
  expect_gt(fit$crit, 0)
  expect_match(capture.output(print(fit)), "^The fit is degenerate", all = FALSE)
  range <- suppressWarnings(fit_blockmodel(m, 2:3, approach = "hom", blocks = "com",
                                           n_starts = 20, seed = 1, progress = FALSE))
  expect_match(capture.output(print(range)), "^ +3 .*degenerate$", all = FALSE)
  # Ties of value 1 show the two groups; clusters of 3 units or more
  # cannot be degenerate this way.
  for (fit in list(fit_hom(transform = "binary"), fit_hom(min_units = 3))) {
    expect_false(any(grepl("degenerate", capture.output(print(fit)))))
  }
  expect_no_warning(fit_hom(min_units = 3))
  # A fit whose clusters are balanced says nothing of the kind.
  expect_no_warning(fit_blockmodel(planted_network(30, 3, p = 0.05, seed = 1), 3, n_starts = 5,
                                   seed = 1, progress = FALSE))
})

test_that("a best fit that many partitions reach is not identified, and the cap is told", {
  # A ring of 16 units in three nul/reg clusters: many ways to cut it.
  expect_warning(fit <- fit_blockmodel(advice_ring(16), 3, blocks = c("nul", "reg"), n_starts = 40,
                                       seed = 1, max_best = 4, progress = FALSE),
                 paste0("^the best fit is not identified: at least 4 distinct partitions ",
                        "\\(max_best = 4 kept\\) reach it, and [0-9]+ of 16 units are not in ",
                        "the same cluster in all of them; see stability\\(\\)"))
  shown <- capture.output(print(fit))
  expect_match(shown[3], "; at least 4 distinct best partitions \\(max_best = 4 kept\\)$")
  expect_match(shown, "^The best fit is not identified", all = FALSE)
  expect_match(capture.output(print(stability(fit)))[1],
               "^Stability over a capped sample, the 4 best partitions kept \\(max_best; there may")
  expect_match(capture.output(print(summary(fit))), "capped sample", all = FALSE)
  # With room for more, the print counts them plainly.
  roomy <- suppressWarnings(fit_blockmodel(advice_ring(16), 3, blocks = c("nul", "reg"),
                                           n_starts = 40, seed = 1, max_best = 1000,
                                           progress = FALSE))
  expect_gt(length(roomy$best_partitions), 4)
  expect_match(capture.output(print(roomy))[3],
               sprintf("; %d distinct best partitions kept$", length(roomy$best_partitions)))
  expect_false(any(grepl("capped", capture.output(print(stability(roomy))))))
  # A planted structure found by every start is identified.
  planted <- expect_no_warning(fit_blockmodel(planted_network(30, 3, p = 0, seed = 1), 3,
                                              n_starts = 10, seed = 1, progress = FALSE))
  expect_false(any(grepl("identified", capture.output(print(planted)))))
})

test_that("compare_random() suggests k by its stated rule, or says that no k stands out", {
  planted <- planted_network(36, 3, p = 0.05, seed = 3)
  fits <- suppressWarnings(fit_blockmodel(planted, 1:5, n_starts = 10, seed = 1, progress = FALSE))
  b <- suppressWarnings(compare_random(fits, n = 8, seed = 1, progress = FALSE))
  expect_identical(b$suggested_k, 3L)
  tab <- b$table
  expect_gte(tab$gap[3], 3)
  expect_lte(tab$difference[4] - tab$difference[3],
             max(tab$sd[4] * sqrt(1 + 1 / 8), tab$difference[3] / 10))
  shown <- capture.output(print(b))
  expect_match(paste(shown, collapse = " "), "Suggested k = 3 among k = 1 to 5: the smallest k")
  # The rule itself, on made-up tables.
  rule <- function(difference, sd, gap) {
    quorvane:::suggest_k(data.frame(k = seq_along(gap), difference = difference, sd = sd,
                                    gap = gap), 10)
  }
  expect_identical(rule(c(0, 50, 51, 52), c(0, 2, 2, 2), c(0, 25, 25, 26))$k, 2L)
  expect_identical(rule(c(0, 50, 60, 61), c(0, 2, 2, 2), c(0, 25, 30, 30))$k, 3L)
  # Growth beyond a tenth of the difference, or beyond the noise, goes on.
  expect_identical(rule(c(0, 1000, 1090, 1100), c(0, 2, 2, 2), c(0, 500, 545, 550))$k, 2L)
  expect_identical(rule(c(0, 1000, 1110, 1120), c(0, 2, 2, 2), c(0, 500, 555, 560))$k, 3L)
  expect_identical(rule(c(0, 10, 10.5, 30), c(0, 2, 2, 2), c(0, 5, 5, 15))$k, 2L)
  still <- rule(c(0, 50, 60, 70), c(0, 2, 2, 2), c(0, 25, 30, 35))
  expect_identical(still$k, NA_integer_)
  expect_match(still$reason, "still grows at the end of the range \\(k = 4\\)")
  expect_match(rule(c(0, 1, 2, 5), c(0, 2, 2, 2), c(0, 0.5, 1, 2.5))$reason, "^no k stands out")
  expect_match(rule(0, 0, 0)$reason, "a single k is no choice")

  set.seed(1)
  random <- matrix(stats::rbinom(900, 1, 0.2), 30)
  diag(random) <- 0
  fr <- suppressWarnings(fit_blockmodel(random, 1:4, n_starts = 10, seed = 1, progress = FALSE))
  br <- suppressWarnings(compare_random(fr, n = 8, seed = 1, progress = FALSE))
  expect_identical(br$suggested_k, NA_integer_)
  expect_match(paste(capture.output(print(br)), collapse = " "),
               "No suggested k among k = 1 to 4: no k stands out")
})

test_that("a network that fits worse than its randomisations gets a comment", {
  # nul/reg fits of two clusters from few starts: randomised networks fit
  # them perfectly, the network does not.
  fit <- suppressWarnings(fit_blockmodel(planted_network(30, 3, p = 0.05, seed = 3), 2:3,
                                         blocks = c("nul", "reg"), n_starts = 5, seed = 1,
                                         progress = FALSE))
  b <- suppressWarnings(compare_random(fit, n = 3, seed = 1, progress = FALSE))
  expect_lt(b$table$gap[1], -3)
  expect_match(capture.output(print(b)), "^Negative gap at k = 2: the network fits these blocks worse",
               all = FALSE)
  good <- suppressWarnings(compare_random(
    fit_blockmodel(planted_network(30, 3, p = 0.05, seed = 3), 3, n_starts = 10, seed = 1,
                   progress = FALSE), n = 3, seed = 1, progress = FALSE))
  expect_false(any(grepl("Negative gap", capture.output(print(good)))))
})
