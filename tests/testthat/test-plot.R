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

test_that("bad plot arguments are refused by name", {
  bm <- flo_blockmodel()
  expect_error(plot(bm, relations = "kinship"), "relations")
  x <- evaluate_blockmodel(valued_network(c(6, 6, 2), 23), rep(1:2, 3))
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  bad <- list(list(relations = 3), list(relations = "none"), list(relations = 1.5),
              list(relations = TRUE), list(relations = integer(0)), list(relations = NA))
  for (a in bad) {
    expect_error(do.call(plot, c(list(x), a)), "`relations` must name or number relations")
  }
  for (a in list(list(labels = NA), list(labels = "yes"), list(types = 1), list(layout = NULL),
                 list(types = c(TRUE, FALSE)))) {
    expect_error(do.call(plot, c(list(x), a)),
                 sprintf("`%s` must be TRUE or FALSE", names(a)), fixed = TRUE)
  }
  on_net <- evaluate_blockmodel(refusal_net, refusal_p)
  for (col in list("no such colour", NA, c("red", "blue"), list("red"))) {
    expect_error(plot(on_net, line_col = col), "`line_col` must be one colour")
  }
  expect_identical(plot(x, relations = c("R2", "R1"), labels = FALSE, types = FALSE), x)
  expect_identical(plot(x, relations = 2L), x)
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

test_that("blockmodels with a single row or column cluster plot", {
  M <- valued_network(c(6, 6, 2), 17)
  A <- valued_network(c(4, 5, 1), 19)
  cases <- list(evaluate_blockmodel(M, rep(1, 6)),
                evaluate_blockmodel(M[1, 1, , drop = FALSE], 1),
                evaluate_blockmodel(A, list(rows = rep(1, 4), cols = c(1, 2, 1, 2, 2))),
                evaluate_blockmodel(A, list(rows = c(1, 2, 2, 1), cols = rep(1, 5))),
                fit_blockmodel(M, 1, n_starts = 1, seed = 1))
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  for (x in cases) expect_identical(plot(x), x)
})

test_that("the log scale and a cap show heavy-tailed values", {
  shade <- function(v, ...) {
    s <- quorvane:::shade_values(matrix(v, 1), ...)
    list(col = as.vector(as.matrix(s$raster)), note = s$note)
  }
  grey_of <- function(depth) grDevices::grey(1 - depth)
  cases <- list(
    # Each order of magnitude one step deeper, from light grey to black.
    list(c(0, 1, 10, 100), list("log"),
         grey_of(c(0, 0.15, 0.575, 1)), "log shades"),
    list(c(0, -1, 1000), list("log"),
         c("#FFFFFF", grDevices::rgb(1, 0.85, 0.85), "#000000"),
         "log shades, negative values in red"),
    list(c(0, 3, 3), list("log"), grey_of(c(0, 1, 1)), "log shades"),
    # Values beyond the cap take the darkest shade.
    list(c(0, 2.5, 5, 1e6), list("linear", 5), grey_of(c(0, 0.5, 1, 1)),
         "shades capped at 5"),
    list(c(0, 2.5), list("linear", 5), grey_of(c(0, 0.5)), ""),
    list(c(0, 1, 10, 1e6), list("log", 10), grey_of(c(0, 0.15, 1, 1)),
         "log shades, shades capped at 10"))
  for (case in cases) {
    got <- do.call(shade, c(list(case[[1]]), case[[2]]))
    expect_identical(got$col, case[[3]], info = deparse(case[[1]]))
    expect_identical(got$note, case[[4]], info = deparse(case[[1]]))
  }
  bm <- flo_blockmodel()
  expect_true(showcase_is_png(showcase_png(bm, values = "log", cap = 1)))
  bad <- list(list(values = "sqrt"), list(values = 1), list(cap = 0),
              list(cap = c(1, 2)), list(cap = NA_real_), list(cap = "5"))
  for (args in bad) {
    expect_error(do.call(plot, c(list(bm), args)), names(args), info = deparse(args))
  }
})

test_that("graphical parameters in ... reach the drawing and are put back", {
  bm <- flo_blockmodel()
  small <- showcase_png(bm, relations = 1, cex = 0.5)
  large <- showcase_png(bm, relations = 1, cex = 1.5)
  plain <- showcase_png(bm, relations = 1)
  sums <- tools::md5sum(c(small, large, plain))
  expect_identical(length(unique(sums)), 3L)
  expect_true(showcase_is_png(showcase_png(bm, col.main = "darkgreen", family = "serif",
                                           font.main = 3)))
  file <- tempfile(fileext = ".png")
  grDevices::png(file)
  on.exit(grDevices::dev.off())
  graphics::par(mfrow = c(2, 2))
  before <- graphics::par(c("cex", "col.main", "mfrow"))
  plot(bm, cex = 2, col.main = "red")
  expect_identical(graphics::par(c("cex", "col.main", "mfrow")), before)
  for (args in list(list(foo = 1), list(mfrow = c(1, 2)), list(plt = c(0, 1, 0, 1)))) {
    expect_error(do.call(plot, c(list(bm), args)), "graphical parameters",
                 info = deparse(args))
  }
  for (cex in list("2", 0, -1, c(1, 2), NA_real_)) {
    expect_error(plot(bm, cex = cex), "`cex` must be a positive number")
  }
})

test_that("panel titles name the relation only when it has a name", {
  title <- quorvane:::panel_title
  cases <- list(
    list(NULL, "R1", 1, "blockmodel"),
    list("fit", "R1", 1, "fit"),
    list(NULL, "trust", 1, "trust"),
    list("fit", "trust", 1, "fit: trust"),
    list(NULL, c("R1", "R2"), 2, "R2"),
    list("fit", c("marriage", "business"), 1, "fit: marriage"),
    list(NULL, NULL, 1, "blockmodel"))
  for (case in cases) {
    expect_identical(title(case[[1]], case[[2]], case[[3]]), case[[4]],
                     info = deparse(case[1:3]))
  }
  # The relation an unnamed matrix gets is the one the titles leave out.
  bm <- evaluate_blockmodel(matrix(c(0, 1, 1, 0), 2), 1:2)
  expect_identical(dimnames(bm$network)[[3]], "R1")
})

test_that("block labels stay legible and never cover each other", {
  showcase_skip_without_png()
  file <- tempfile(fileext = ".png")
  grDevices::png(file, 400, 400)
  on.exit(grDevices::dev.off())
  # Clusters of 1 to 30 units in a matrix of 60 units.
  sizes <- c(1, 2, 1, 30, 1, 25)
  cuts <- list(c(0, cumsum(sizes)), c(0, cumsum(sizes)))
  types <- matrix(c("nul", "com", "reg", "rre", "cre", "dnc"), 6, 6)
  graphics::plot.new()
  graphics::plot.window(c(0, 60), c(60, 0), xaxs = "i", yaxs = "i")
  for (grow in c(1, 0.6)) {
    out <- quorvane:::label_blocks(types, cuts, grow)
    d <- out$drawn
    expect_true(all(d$cex >= 0.7))
    expect_identical(nrow(d) + out$hidden, 36L)
    overlap <- outer(d$x0, d$x1, "<") & t(outer(d$x0, d$x1, "<")) &
      outer(d$y0, d$y1, "<") & t(outer(d$y0, d$y1, "<"))
    diag(overlap) <- FALSE
    expect_false(any(overlap))
    # The large blocks all have their label.
    big <- cbind(rep(c(4, 6), 2), rep(c(4, 6), each = 2))
    centre <- cbind(cuts[[2]][big[, 2]] + sizes[big[, 2]] / 2,
                    cuts[[1]][big[, 1]] + sizes[big[, 1]] / 2)
    expect_true(all(apply(centre, 1, function(p) {
      any(abs((d$x0 + d$x1) / 2 - p[1]) < 1e-9 & abs((d$y0 + d$y1) / 2 - p[2]) < 1e-9)
    })))
  }
  expect_gt(out$hidden, 0)
  # A one-unit cluster among 300 units is far too thin for any label.
  graphics::plot.new()
  graphics::plot.window(c(0, 300), c(300, 0), xaxs = "i", yaxs = "i")
  thin <- quorvane:::label_blocks(matrix("nul", 2, 2), list(c(0, 1, 300), c(0, 1, 300)))
  expect_identical(nrow(thin$drawn), 1L)
  expect_identical(thin$hidden, 3L)
})

test_that("cluster lines are not drawn in the colour of negative cells", {
  hue <- function(col) grDevices::rgb2hsv(grDevices::col2rgb(col))["h", ] * 360
  line <- formals(quorvane:::plot.quorvane_blockmodel)$line_col
  negative <- as.vector(as.matrix(quorvane:::shade_values(matrix(-1, 1))$raster))
  gap <- abs(hue(line) - hue(negative)) %% 360
  expect_gt(min(gap, 360 - gap), 90)
})
