# Stability of a fit: co-assignment of pairs of units and the share of
# near-best partitions that keep each unit in its cluster.

test_that("one best partition gives a 0/1 symmetric co-assignment", {
  net <- planted_network(40, 3, p = 0.03, seed = 2)
  fit <- fit_blockmodel(net, 3, n_starts = 5, seed = 1, progress = FALSE)
  expect_length(fit$best_partitions, 1)
  s <- stability(fit)
  co <- s$coassignment
  expect_true(isSymmetric(co))
  expect_true(all(co %in% c(0, 1)))
  expect_identical(unname(co), unname(outer(fit$partition, fit$partition, "==") * 1))
  expect_identical(dimnames(co), list(names(fit$partition), names(fit$partition)))
  expect_identical(s$units$stability, rep(1, 40))
  expect_match(utils::capture.output(print(s)), "every unit always in its cluster")
})

test_that("several best partitions and near optima give shares of agreement", {
  data(florentine, package = "quorvane", envir = environment())
  fit <- fit_blockmodel(florentine[, , "marriage"], 3, blocks = c("nul", "reg"), seed = 1,
                        progress = FALSE, keep_starts = TRUE)
  parts <- fit$best_partitions
  expect_gt(length(parts), 1)
  s <- stability(fit)
  expected <- Reduce(`+`, lapply(parts, function(p) outer(p, p, "=="))) / length(parts)
  expect_equal(unname(s$coassignment), unname(expected))
  expect_identical(s$partitions, length(parts))
  expect_true(all(s$units$stability >= 0 & s$units$stability <= 1))
  expect_lt(min(s$units$stability), 1)
  expect_identical(s$units$stability[s$units$unit == "Pucci"], 1)
  # Partitions within a tolerance add the local optima of starts.
  wide <- stability(fit, tolerance = 2)
  near <- fit$starts$partition[fit$starts$crit <= 2]
  expect_gt(wide$partitions, s$partitions)
  expect_lte(wide$partitions, length(parts) + length(near))
  expect_true(isSymmetric(wide$coassignment))
  expect_match(paste(utils::capture.output(summary(fit)), collapse = "\n"),
               "Stability over the [0-9]+ best partitions")
  no_starts <- fit_blockmodel(florentine[, , "marriage"], 3, n_starts = 3, seed = 1,
                              progress = FALSE)
  expect_error(stability(no_starts, tolerance = 1), "keep_starts = TRUE")
  expect_error(stability(fit, tolerance = -1), "`tolerance` must be")
  expect_error(stability(evaluate_blockmodel(florentine, rep(1:2, 8))), "must be a fit")
  drawn <- showcase_drawn(plot(wide))
  expect_identical(dim(showcase_rasters(drawn)[[1]]), c(16L, 16L))
})

test_that("clusters are matched by overlap, whatever their numbers", {
  match_clusters <- quorvane:::match_clusters
  ref <- c(1, 1, 1, 2, 2, 3)
  expect_identical(match_clusters(c(3, 3, 3, 1, 1, 2), ref), as.integer(ref))
  expect_identical(match_clusters(c(2, 2, 1, 1, 1, 3), ref), c(1L, 1L, 2L, 2L, 2L, 3L))
  # A cluster left without a partner matches none.
  expect_identical(match_clusters(c(1, 1, 1, 1, 1, 1), ref), rep(1L, 6))
  expect_identical(match_clusters(c(1, 2, 3, 4, 4, 4), c(1, 1, 1, 1, 1, 1)),
                   c(NA, NA, NA, 1L, 1L, 1L))
  # Shares of units: the same partition renumbered agrees; a unit moved does not.
  fit <- list(two_mode = FALSE, partition = c(a = 1L, b = 1L, c = 2L, d = 2L))
  parts <- list(list(rows = c(1L, 1L, 2L, 2L)), list(rows = c(2L, 2L, 1L, 1L)),
                list(rows = c(1L, 2L, 2L, 2L)))
  expect_equal(quorvane:::unit_shares(fit, parts),
               list(rows = c(a = 1, b = 2 / 3, c = 1, d = 1)))
})

test_that("two-mode fits have a co-assignment per mode", {
  set.seed(4)
  two <- matrix(stats::rbinom(15 * 25, 1, 0.3), 15, 25)
  fit <- fit_blockmodel(two, c(2, 3), n_starts = 3, seed = 1, progress = FALSE)
  s <- stability(fit)
  expect_identical(lapply(s$coassignment, dim), list(rows = c(15L, 15L), cols = c(25L, 25L)))
  expect_identical(s$units$mode, rep(c("rows", "cols"), c(15, 25)))
  drawn <- showcase_drawn(plot(s, mode = "cols"))
  expect_identical(dim(showcase_rasters(drawn)[[1]]), c(25L, 25L))
})
