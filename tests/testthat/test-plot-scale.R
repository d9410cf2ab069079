# Plots of large networks: one cell per block above 100 units, units
# ordered within their clusters, ties shaded as the fit saw them, the image
# graph and k ranges of two-mode fits.

scale_blockmodel <- function(n, k = 4) {
  net <- planted_network(n, k, p = 0.05, seed = 1)
  evaluate_blockmodel(net, attr(net, "partition"))
}

test_that("the matrix is aggregated above 100 units, or on request", {
  cases <- list(list(20, NULL, 20), list(200, NULL, 4), list(1000, NULL, 4),
                list(20, TRUE, 4), list(200, FALSE, 200))
  for (case in cases) {
    bm <- scale_blockmodel(case[[1]])
    drawn <- showcase_drawn(plot(bm, aggregate = case[[2]]))
    expect_identical(drawn$value, bm)
    rasters <- showcase_rasters(drawn)
    expect_length(rasters, 1)
    expect_identical(dim(rasters[[1]]), as.integer(c(case[[3]], case[[3]])), info = deparse(case))
  }
  # One cell per block, shaded by its density; sizes on the margins and
  # the type in every cell.
  bm <- scale_blockmodel(200)
  drawn <- showcase_drawn(plot(bm))
  cells <- showcase_rasters(drawn)[[1]]
  dens <- bm$densities[, , 1]
  expect_identical(as.vector(cells), grDevices::grey(1 - as.vector(dens)))
  texts <- showcase_texts(drawn)
  sizes <- tabulate(bm$partition, 4)
  expect_true(all(sprintf("%d (%d)", 1:4, sizes) %in% texts))
  expect_identical(sum(texts %in% c("com", "nul")), 16L)
  expect_true(any(grepl("blocks shaded by density", unlist(drawn$args[drawn$name == "C_title"]))))
})

test_that("units are ordered by degree within their clusters", {
  set.seed(5)
  x <- matrix(stats::rbinom(30 * 30, 1, 0.3), 30)
  x <- (x | t(x)) * 1
  diag(x) <- 0
  part <- rep(1:3, 10)
  bm <- evaluate_blockmodel(x, part)
  cells <- showcase_rasters(showcase_drawn(plot(bm)))[[1]] == "#000000"
  degree <- rowSums(cells)
  cluster <- sort(part)
  for (c in 1:3) expect_false(is.unsorted(rev(degree[cluster == c])), info = c)
  # The same units in every cluster as the partition says.
  expect_identical(sort(degree), sort(rowSums(x)))
})

test_that("binary fits are shaded as the fit saw the ties", {
  set.seed(6)
  counts <- matrix(stats::rpois(40 * 40, 1.5), 40)
  bm <- evaluate_blockmodel(counts, rep(1:2, 20), threshold = 2)
  seen <- showcase_rasters(showcase_drawn(plot(bm)))[[1]]
  ordered <- counts[order(rep(1:2, 20)), order(rep(1:2, 20))]
  expect_setequal(unique(as.vector(seen)), c("#FFFFFF", "#000000"))
  expect_identical(sum(seen == "#000000"), sum(counts > 2))
  raw <- showcase_rasters(showcase_drawn(plot(bm, seen = FALSE)))[[1]]
  expect_gt(length(unique(as.vector(raw))), 2)
  drawn <- showcase_drawn(plot(bm))
  expect_true(any(grepl("ties: values > 2", unlist(drawn$args[drawn$name == "C_title"]))))
  expect_error(plot(bm, aggregate = NA), "`aggregate` must be TRUE or FALSE")
  expect_error(plot(bm, seen = "yes"), "`seen` must be TRUE or FALSE")
})

test_that("the image graph draws clusters and the blocks between them", {
  net <- planted_network(60, 3, image = matrix(c("com", "nul", "com", "com", "nul", "nul",
                                                 "nul", "com", "com"), 3), p = 0.02, seed = 2)
  fit <- fit_blockmodel(net, 3, n_starts = 5, seed = 1, progress = FALSE)
  drawn <- showcase_drawn(plot_image_graph(fit))
  edges <- drawn$value
  blocks <- as.data.frame(fit)
  expect_identical(nrow(edges), sum(blocks$type == "com"))
  expect_identical(sum(drawn$name == "C_arrows"), sum(!edges$loop))
  own <- blocks$row_cluster == blocks$col_cluster
  expect_identical(sum(edges$loop), sum(blocks$type == "com" & own))
  # Thicker lines for denser blocks.
  expect_false(is.unsorted(edges$lwd[order(edges$density)]))
  with_null <- showcase_drawn(plot_image_graph(fit, null = TRUE))$value
  expect_identical(nrow(with_null), 9L)
  # Two-mode: arrows from row clusters to column clusters.
  set.seed(4)
  two <- matrix(stats::rbinom(15 * 25, 1, 0.3), 15, 25)
  fit2 <- fit_blockmodel(two, c(2, 3), n_starts = 3, seed = 1, progress = FALSE)
  edges2 <- showcase_drawn(plot_image_graph(fit2, null = TRUE))$value
  expect_identical(nrow(edges2), 6L)
  expect_true(all(startsWith(edges2$from, "rows") & startsWith(edges2$to, "cols")))
  expect_error(plot_image_graph(fit, relation = 2), "`relation` must name or number")
  expect_error(plot_image_graph(list()), "`x` must be a blockmodel")
})

test_that("a two-mode k range draws one line per number of row clusters", {
  set.seed(4)
  two <- matrix(stats::rbinom(15 * 25, 1, 0.3), 15, 25)
  fits <- fit_blockmodel(two, cbind(rows = c(2, 2, 3, 3, 3), cols = c(2, 3, 2, 3, 4)),
                         n_starts = 3, seed = 1, progress = FALSE)
  drawn <- showcase_drawn(plot(fits))
  expect_identical(drawn$value, fits)
  lines <- function(drawn) {
    xy <- drawn$args[drawn$name == "C_plotXY"]
    lapply(xy[vapply(xy, function(a) identical(a[[2]], "b"), logical(1))], function(a) a[[1]]$x)
  }
  expect_identical(lines(drawn), list(c(2, 3), c(2, 3, 4)))
  one <- fit_blockmodel(planted_network(30, 3, seed = 1), 2:4, n_starts = 3, seed = 1,
                        progress = FALSE)
  expect_identical(lines(showcase_drawn(plot(one))), list(c(2, 3, 4)))
})

test_that("the co-assignment heatmap and ggplot versions draw", {
  skip_if_not_installed("ggplot2")
  bm <- scale_blockmodel(200)
  fits <- fit_blockmodel(planted_network(30, 3, seed = 1), 2:3, n_starts = 3, seed = 1,
                         progress = FALSE)
  set.seed(4)
  two <- fit_blockmodel(matrix(stats::rbinom(15 * 25, 1, 0.3), 15, 25),
                        cbind(rows = c(2, 3), cols = c(3, 3)), n_starts = 3, seed = 1,
                        progress = FALSE)
  for (x in list(bm, fits[["3"]], fits, two)) {
    p <- ggplot2::autoplot(x)
    expect_s3_class(p, "ggplot")
    grDevices::pdf(NULL)
    expect_no_error(print(p))
    grDevices::dev.off()
  }
  expect_identical(nrow(ggplot2::autoplot(bm)$data), 16L)
  expect_identical(nrow(ggplot2::autoplot(bm, aggregate = FALSE)$data), 200L * 200L)
})
