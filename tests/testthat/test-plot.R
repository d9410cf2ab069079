# The shipped network under an arbitrary partition and image.
flo_blockmodel <- function(crit = 0) {
  env <- new.env()
  utils::data("florentine", package = "quorvane", envir = env)
  part <- stats::setNames(c(1, 2, 1, 2, 1, 3, 3, 1, 3, 2, 1, 3, 2, 1, 2, 1),
                          dimnames(env$florentine)[[1]])
  image <- array(c("nul", "com", "reg")[c(1, 2, 3, 2, 1, 1, 3, 3, 2,
                                          1, 1, 2, 1, 1, 3, 3, 2, 2)],
                 c(3, 3, 2))
  showcase_blockmodel(env$florentine, part, image, crit)
}

test_that("a blockmodel of two relations renders to a PNG file", {
  bm <- flo_blockmodel(12)
  file <- showcase_png(bm, width = 900, height = 480)
  expect_true(showcase_is_png(file))
})

test_that("values that are not numbers, negative and infinite values plot", {
  x <- matrix(c(0, 2, NaN, -1, Inf, NA, 1, -Inf, 3), 3)
  bm <- showcase_blockmodel(x, c(1, 2, 2), matrix(c("nul", "com"), 2, 2))
  expect_true(showcase_is_png(showcase_png(bm), 1000))
  empty <- showcase_blockmodel(matrix(0, 4, 4), c(1, 1, 2, 2),
                               matrix("nul", 2, 2))
  expect_true(showcase_is_png(showcase_png(empty), 1000))
})

test_that("cells are shaded by value, negatives red and missing values blue", {
  shade <- function(v) {
    as.vector(as.matrix(quorvane:::shade_values(matrix(v, 1))$raster))
  }
  cases <- list(
    list(c(0, 1, 2), c("#FFFFFF", "#808080", "#000000")),
    list(c(0, -2, 1), c("#FFFFFF", "#FF0000", "#808080")),
    list(c(-1, 2), c("#FF8080", "#000000")),
    list(c(NaN, NA, 4), c("#6FA8DC", "#6FA8DC", "#000000")),
    list(c(Inf, -Inf, 0.5), c("#000000", "#FF0000", "#000000")),
    list(c(0, 0), c("#FFFFFF", "#FFFFFF")),
    list(c(Inf, NaN), c("#000000", "#6FA8DC")))
  for (case in cases) expect_identical(shade(case[[1]]), case[[2]])
  expect_identical(quorvane:::shade_values(matrix(c(-1, NaN), 1))$note,
                   "negative values in red, NaN in blue")
})

test_that("two-mode blockmodels order rows and columns separately", {
  set.seed(3)
  x <- matrix(stats::rbinom(12 * 20, 1, 0.3), 12, 20)
  bm <- showcase_blockmodel(x, list(rows = rep(1:2, 6), cols = rep(1:4, 5)),
                            matrix(c("nul", "com"), 2, 4), two_mode = TRUE)
  class(bm) <- c("quorvane_fit", class(bm))
  expect_true(showcase_is_png(showcase_png(bm)))
})

test_that("the caller's graphical parameters and layout survive", {
  bm <- flo_blockmodel()
  showcase_skip_without_png()
  file <- tempfile(fileext = ".png")
  grDevices::png(file, width = 800, height = 800)
  on.exit(grDevices::dev.off())
  graphics::par(mfrow = c(2, 2), mar = c(3, 3, 1, 1))
  before <- graphics::par(c("mfrow", "mar", "plt"))
  plot(bm, relations = "marriage")
  expect_identical(graphics::par(c("mfrow", "mar", "plt")), before)
  # Single panels and layout = FALSE fill the caller's layout in turn.
  plot(bm, relations = 2)
  expect_identical(graphics::par("mfg"), c(1L, 2L, 2L, 2L))
  plot(bm, layout = FALSE)
  expect_identical(graphics::par("mfg"), c(2L, 2L, 2L, 2L))
  # Several relations on their own page.
  plot(bm)
  expect_identical(graphics::par(c("mfrow", "mar", "plt")), before)
})

test_that("unknown relations are refused", {
  bm <- flo_blockmodel()
  expect_error(plot(bm, relations = "kinship"), "relations")
  expect_error(plot(bm, relations = 3), "relations")
})

test_that("evaluated and fitted blockmodels plot, one- and two-mode", {
  net <- planted_network(60, 3, p = 0.05, seed = 2)
  bm <- evaluate_blockmodel(net, attr(net, "partition"))
  expect_true(showcase_is_png(showcase_png(bm)))
  fit <- fit_blockmodel(net, 3, n_starts = 3, seed = 1, progress = FALSE)
  expect_true(showcase_is_png(showcase_png(fit)))
  set.seed(4)
  two <- matrix(stats::rbinom(15 * 25, 1, 0.3), 15, 25)
  fit2 <- fit_blockmodel(two, c(2, 3), blocks = c("nul", "com", "reg"),
                         n_starts = 3, seed = 1, progress = FALSE)
  expect_true(showcase_is_png(showcase_png(fit2)))
  valued <- net * stats::runif(length(net), -1, 4)
  bm <- evaluate_blockmodel(valued, attr(net, "partition"), approach = "hom")
  expect_true(showcase_is_png(showcase_png(bm)))
})
