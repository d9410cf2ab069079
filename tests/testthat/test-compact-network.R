# Results keep a sparse network by its non-zero cells; it reads as the
# array it came from, bit for bit.

test_that("a compact network gives back its array bit for bit", {
  M <- array(0, c(30, 30, 2), list(paste0("u", 1:30), paste0("u", 1:30), c("a", "b")))
  M[cbind(c(1, 5, 9, 2, 30, 7), c(2, 5, 1, 30, 29, 7), c(1, 1, 2, 2, 1, 2))] <-
    c(1, NaN, -0, Inf, NA, -2.5)
  x <- quorvane:::compact_network(M)
  expect_s3_class(x, "quorvane_network")
  back <- as.array(x)
  expect_identical(back, M)
  expect_identical(1 / back[9, 1, 2], -Inf)
  expect_identical(dim(x), dim(M))
  expect_identical(dimnames(x), dimnames(M))
  expect_identical(x[, , 1], M[, , 1])
  expect_identical(x[2:3, , , drop = FALSE], M[2:3, , , drop = FALSE])
  expect_match(utils::capture.output(print(x)), "30 x 30, 2 relations; 6 of 1,800 cells")
  # Dense networks stay arrays.
  dense <- array(1, c(4, 4, 1))
  expect_identical(quorvane:::compact_network(dense), dense)
})

test_that("fits of sparse networks are small and say the same", {
  image <- matrix("nul", 3, 3)
  diag(image) <- "reg"
  net <- planted_network(300, 3, image = image, density = 0.02, p = 0.002, seed = 1)
  fit <- fit_blockmodel(net, 3, blocks = c("nul", "reg"), n_starts = 2, seed = 1,
                        progress = FALSE)
  expect_s3_class(fit$network, "quorvane_network")
  dense <- fit
  dense$network <- as.array(fit$network)
  expect_identical(dense$network, array(net, c(300, 300, 1), c(dimnames(net), list("R1"))))
  expect_lt(as.numeric(utils::object.size(fit)), as.numeric(utils::object.size(dense)) / 4)
  expect_identical(utils::capture.output(summary(fit)), utils::capture.output(summary(dense)))
  expect_identical(as.data.frame(fit), as.data.frame(dense))
  d1 <- showcase_drawn(plot(fit))
  d2 <- showcase_drawn(plot(dense))
  expect_identical(showcase_rasters(d1), showcase_rasters(d2))
  expect_identical(evaluate_blockmodel(net, fit$partition, blocks = c("nul", "reg"))$network,
                   fit$network)
  # The kept network is a network to fit and evaluate again.
  expect_identical(evaluate_blockmodel(fit$network, fit$partition, blocks = c("nul", "reg"))$crit,
                   fit$crit)
  again <- fit_blockmodel(fit$network, 3, blocks = c("nul", "reg"), n_starts = 2, seed = 1,
                          progress = FALSE)
  expect_identical(again$best_partitions, fit$best_partitions)
})
