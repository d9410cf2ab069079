# What plots of 40 to 100 units, the image graph and autoplot write: unit
# and cluster labels, block means, legend levels, edges and their labels.

labelled_blockmodel <- function(n, k = 3, approach = "bin", heavy = FALSE) {
  net <- planted_network(n, k, p = 0.05, seed = 1)
  part <- unname(attr(net, "partition"))
  dimnames(net) <- rep(list(sprintf("unit%02d", seq_len(n))), 2)
  if (heavy) {
    set.seed(2)
    net <- net * round(stats::rexp(n * n)^3 * 50)
  }
  evaluate_blockmodel(net, part, approach = approach)
}

# The labels beside the rows (left of the matrix, upright) and the cluster
# labels right of the matrix and below it.
row_labels <- function(texts) texts[texts$x < 0 & texts$srt == 0, ]
marks_right <- function(texts, n) texts[texts$x > n & texts$col %in% "navy", ]
marks_below <- function(texts, n) texts[texts$y > n & texts$col %in% "navy", ]

test_that("plots of 41 to 100 units name their units and clusters where they fit", {
  for (case in list(list(45, 7), list(80, 7), list(80, 4), list(100, 5))) {
    n <- case[[1]]
    bm <- labelled_blockmodel(n)
    texts <- showcase_text_table(showcase_drawn(plot(bm), case[[2]], case[[2]]))
    rows <- row_labels(texts)
    rows <- rows[order(rows$y), ]
    info <- deparse(case)
    expect_gt(nrow(rows), 0)
    expect_true(all(rows$text %in% rownames(bm$network)), info = info)
    expect_true(all(rows$cex >= 0.7), info = info)
    # Every label stands in the rows of its unit's cluster, evenly thinned.
    sizes <- tabulate(bm$partition, 3)
    band <- findInterval(rows$y, c(0, cumsum(sizes)))
    expect_identical(band, unname(bm$partition[rows$text]), info = info)
    expect_length(unique(diff(rows$y)), 1)
    expect_identical(nrow(rows), length(seq(1, n, by = diff(rows$y)[1])), info = info)
    # Cluster numbers with their sizes on both margins.
    marks <- sprintf("%d (%d)", 1:3, sizes)
    expect_setequal(marks_right(texts, n)$text, marks)
    expect_setequal(marks_below(texts, n)$text, marks)
  }
  # All 45 units on a 7-inch page; 80 on a 4-inch page only thinned.
  count <- function(n, inches) {
    nrow(row_labels(showcase_text_table(showcase_drawn(plot(labelled_blockmodel(n)),
                                                       inches, inches))))
  }
  expect_identical(count(45, 7), 45L)
  expect_lt(count(80, 4), 80L)
  expect_lt(count(80, 4), count(80, 7) + 1L)
  # No labels on request, and long names cut.
  bm <- labelled_blockmodel(45)
  expect_identical(nrow(row_labels(showcase_text_table(showcase_drawn(plot(bm, labels = FALSE))))),
                   0L)
  expect_identical(quorvane:::cut_label(c("short", "a rather long unit name")),
                   c("short", "a rather lon.."))
  # Cluster labels of an aggregated plot keep their names and sizes whole.
  net <- planted_network(200, 2, seed = 1)
  groups <- c("the first position", "the second position")[attr(net, "partition")]
  big <- evaluate_blockmodel(net, stats::setNames(groups, rownames(net)))
  texts <- showcase_texts(showcase_drawn(plot(big)))
  expect_true(all(sprintf("%s (100)", unique(sort(groups))) %in% texts))
})

test_that("cluster labels too close to each other are shortened or left out", {
  # Clusters of 30, 1, 1 and 28 cells; long labels 20 cells long, short
  # ones 1.5.
  spread <- quorvane:::spread_marks
  one <- function(s) if (nchar(s) > 2) 20 else 1.5
  out <- spread(c(0, 30, 31, 32, 60), c("1 (30)", "2 (1)", "3 (1)", "4 (28)"),
                c("1", "2", "3", "4"), one)
  expect_identical(out$text, c("1 (30)", "2", "4 (28)"))
  expect_identical(out$at, c(15, 30.5, 46))
  # Empty clusters get no label.
  expect_identical(spread(c(0, 10, 10), c("1 (10)", "2 (0)"), c("1", "2"), one)$text, "1 (10)")
})

test_that("homogeneity fits write block means, with the type where types differ", {
  hm <- labelled_blockmodel(45, approach = "hom", heavy = TRUE)
  texts <- showcase_texts(showcase_drawn(plot(hm)))
  means <- as.vector(hm$densities[, , 1])
  expect_true(all(trimws(formatC(signif(means, 3), format = "fg", digits = 3)) %in% texts))
  expect_false(any(texts == "com"))
  expect_false(any(grepl("e[+-][0-9]", texts)))
  # Aggregated alike.
  big <- labelled_blockmodel(200, approach = "hom", heavy = TRUE)
  expect_false(any(showcase_texts(showcase_drawn(plot(big))) == "com"))
  # Blocks of several types: type and mean.
  bm <- flo_blockmodel()
  texts <- showcase_texts(showcase_drawn(plot(bm, relations = 1)))
  expect_true(any(grepl("^(nul|com|reg)\n[0-9.]+$", texts)))
  # Binary fits keep the types alone.
  bin <- showcase_texts(showcase_drawn(plot(labelled_blockmodel(45))))
  expect_identical(sum(bin %in% c("nul", "com")), 9L)
})

test_that("heavy-tailed values bring a hint at the log scale", {
  note <- function(x, ...) {
    drawn <- showcase_drawn(plot(x, ...))
    any(grepl("try values = \"log\"", unlist(drawn$args[drawn$name == "C_title"]), fixed = TRUE))
  }
  heavy <- labelled_blockmodel(45, approach = "hom", heavy = TRUE)
  expect_true(note(heavy))
  expect_false(note(heavy, values = "log"))
  expect_false(note(heavy, cap = 10))
  expect_false(note(labelled_blockmodel(45)))
  set.seed(3)
  plain <- matrix(stats::rpois(45 * 45, 3), 45)
  expect_false(note(evaluate_blockmodel(plain, rep(1:3, 15), approach = "hom")))
  expect_false(quorvane:::heavy_tailed(c(0, 0, 100)))
})

test_that("the legend has two levels where every cell is 0 or 1", {
  levels <- function(x) {
    texts <- showcase_text_table(showcase_drawn(plot(x)))
    texts$text[texts$cex == 0.7]
  }
  expect_identical(levels(labelled_blockmodel(45)), c("0", "1"))
  # Densities of aggregated binary blocks and values: five levels.
  expect_length(levels(labelled_blockmodel(200)), 5)
  expect_length(levels(labelled_blockmodel(45, approach = "hom", heavy = TRUE)), 5)
  x <- evaluate_blockmodel(matrix(c(0, 1, 1, 0), 2), 1:2, approach = "hom")
  expect_identical(levels(x), c("0", "1"))
})

undirected_fit <- function(approach = "bin") {
  img <- matrix(c("com", "com", "nul", "com", "nul", "com", "nul", "com", "nul"), 3)
  net <- planted_network(45, 3, image = img, p = 0.03, seed = 2)
  net <- (net | t(net)) * 1
  if (approach == "hom") {
    set.seed(5)
    w <- matrix(round(stats::rexp(45 * 45)^2 * 10), 45)
    net <- net * (w + t(w))
  }
  fit_blockmodel(net, 3, approach = approach, n_starts = 5, seed = 1, progress = FALSE)
}

test_that("image graphs of undirected networks have one line per pair of clusters", {
  fit <- undirected_fit()
  drawn <- showcase_drawn(plot_image_graph(fit))
  edges <- drawn$value
  expect_identical(sum(drawn$name == "C_arrows"), 0L)
  expect_identical(sum(drawn$name == "C_segments"), sum(!edges$loop))
  blocks <- as.data.frame(fit)
  kept <- blocks[blocks$type != "nul" & blocks$row_cluster <= blocks$col_cluster, ]
  expect_identical(paste(edges$from, edges$to),
                   paste(kept$row_cluster, kept$col_cluster))
  skip_if_not_installed("igraph")
  g <- image_graph(fit)
  expect_false(igraph::is_directed(g))
  expect_equal(igraph::ecount(g), nrow(kept))
  # A directed network keeps its arrows and its graph its directions.
  dir <- planted_network(45, 3, p = 0.05, seed = 2)
  fd <- fit_blockmodel(dir, 3, n_starts = 3, seed = 1, progress = FALSE)
  expect_true(igraph::is_directed(image_graph(fd)))
})

test_that("homogeneity blocks become edges when denser than the network, or than a threshold", {
  fit <- undirected_fit("hom")
  blocks <- as.data.frame(fit)
  net <- as.array(fit$network)
  upper <- blocks$row_cluster <= blocks$col_cluster
  mean_off <- sum(net) / (45 * 44)
  for (case in list(list(NULL, mean_off), list(5, 5), list(-1, -1))) {
    drawn <- showcase_drawn(plot_image_graph(fit, threshold = case[[1]]))
    kept <- blocks[upper & blocks$density > case[[2]], ]
    expect_identical(paste(drawn$value$from, drawn$value$to),
                     paste(kept$row_cluster, kept$col_cluster), info = deparse(case))
    texts <- showcase_texts(drawn)
    expect_false(any(grepl("e[+-][0-9]|com", texts)), info = deparse(case))
    expect_true(any(grepl("edges: blocks of mean above", unlist(drawn$args[drawn$name == "C_mtext"]))))
  }
  expect_lt(nrow(showcase_drawn(plot_image_graph(fit))$value), sum(upper))
  expect_identical(nrow(showcase_drawn(plot_image_graph(fit, null = TRUE))$value), sum(upper))
  for (bad in list("high", c(1, 2), NA_real_)) {
    expect_error(plot_image_graph(fit, threshold = bad), "`threshold` must be NULL or one number")
  }
})

test_that("image graph labels grow with the device and never cover each other", {
  set.seed(4)
  fit <- fit_blockmodel(planted_network(90, 6, p = 0.1, seed = 3), 6, n_starts = 3, seed = 1,
                        progress = FALSE)
  node_cex <- function(inches) {
    drawn <- showcase_drawn(plot_image_graph(fit, null = TRUE), inches, inches)
    rects <- do.call(rbind, lapply(drawn$args[drawn$name == "C_rect"], function(a) {
      c(sort(c(a[[1]], a[[3]])), sort(c(a[[2]], a[[4]])))
    }))
    cover <- outer(rects[, 1], rects[, 2], "<") & t(outer(rects[, 1], rects[, 2], "<")) &
      outer(rects[, 3], rects[, 4], "<") & t(outer(rects[, 3], rects[, 4], "<"))
    diag(cover) <- FALSE
    expect_false(any(cover), info = inches)
    texts <- showcase_text_table(drawn)
    texts$cex[texts$text == "1 (15)"]
  }
  expect_gt(node_cex(11), node_cex(5))
  expect_gte(node_cex(5), 0.8)
})

test_that("two-mode image graphs name their sides", {
  set.seed(4)
  two <- matrix(stats::rbinom(15 * 25, 1, 0.3), 15, 25)
  fit <- fit_blockmodel(two, c(2, 3), n_starts = 3, seed = 1, progress = FALSE)
  texts <- showcase_texts(showcase_drawn(plot_image_graph(fit, null = TRUE)))
  expect_true(all(c("row clusters", "column clusters") %in% texts))
  sizes <- c(sprintf("%d (%d)", 1:2, tabulate(fit$partition$rows, 2)),
             sprintf("%d (%d)", 1:3, tabulate(fit$partition$cols, 3)))
  expect_true(all(sizes %in% texts))
})

test_that("autoplot draws the units, clusters and block labels of plot()", {
  skip_if_not_installed("ggplot2")
  cases <- list(list(labelled_blockmodel(45), TRUE),
                list(labelled_blockmodel(45, approach = "hom", heavy = TRUE), FALSE),
                list(flo_blockmodel(), TRUE))
  for (case in cases) {
    x <- case[[1]]
    drawn <- showcase_drawn(plot(x, relations = 1))
    texts <- showcase_text_table(drawn)
    p <- ggplot2::autoplot(x)
    y <- p$scales$get_scales("y")
    rows <- row_labels(texts)
    expect_identical(y$labels, rows$text[order(rows$y)])
    n <- dim(x$network)[1]
    expect_setequal(y$secondary.axis$labels, marks_right(texts, n)$text)
    labels <- p$layers[[which(vapply(p$layers, function(l) inherits(l$geom, "GeomLabel"), TRUE))]]$data
    first <- labels$label[labels$relation == labels$relation[1]]
    expect_setequal(first, texts$text[texts$col %in% "navy" & grepl("[a-z0-9]", texts$text) &
                                        texts$x > 0 & texts$x < n & texts$y > 0 & texts$y < n])
    # A key of two levels where the cells are 0 or 1.
    key <- ggplot2::ggplot_build(p)$plot$scales$get_scales("fill")$get_breaks()
    expect_identical(identical(as.numeric(key[!is.na(key)]), c(0, 1)), case[[2]])
    # The cells in the order of plot().
    raster <- showcase_rasters(drawn)[[1]]
    cells <- p$data[p$data$relation == p$data$relation[1], ]
    shade <- quorvane:::shade_values(matrix(cells$value, n), "linear")$raster
    expect_identical(as.matrix(shade), raster)
  }
})

test_that("the image graph of a balance fit has one signed edge per block with ties of its sign", {
  s <- planted_signed(45, 3, p = 0.3, against = 0.05, seed = 1)
  fit <- evaluate_balance(s, attr(s, "partition"), relaxed = TRUE)
  b <- as.data.frame(fit)
  # The planted factions: positive inside, negative between.
  expect_identical(b$sign, ifelse(b$row == b$col, "+", "-"))
  drawn <- showcase_drawn(plot_image_graph(fit, negative_col = "red"))
  edges <- drawn$value
  expect_identical(edges$type, b$sign[as.integer(b$row) <= as.integer(b$col)])
  segs <- drawn$args[drawn$name == "C_segments"]
  expect_length(segs, 3L)
  expect_true(all(vapply(segs, function(a) identical(a$col, "red"), logical(1))))
  expect_true(all(grepl("^[+-] ", edges$label[!is.na(edges$label)])))
  # A threshold above every density leaves no edge.
  expect_identical(nrow(showcase_drawn(plot_image_graph(fit, threshold = 1))$value), 0L)
  skip_if_not_installed("igraph")
  g <- image_graph(fit)
  expect_false(igraph::is_directed(g))
  expect_identical(igraph::E(g)$sign, ifelse(edges$type == "+", 1L, -1L))
})
