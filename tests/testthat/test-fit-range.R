# Fits of a range of numbers of clusters.

range_net <- planted_network(24, 3, p = 0.05, seed = 3)

# A fit of a range holds exactly the fits of its single numbers.
expect_range_of_singles <- function(fits, network, ks, ...) {
  for (i in seq_along(ks)) {
    expect_identical(without_call(fits[[names(fits)[i]]]),
                     without_call(fit_blockmodel(network, ks[[i]], ...)))
  }
}

test_that("a range of k is a table of fits, each the fit of its own k", {
  fits <- fit_blockmodel(range_net, 2:4, n_starts = 4, seed = 2)
  expect_s3_class(fits, "quorvane_fit_range")
  expect_identical(names(fits), c("2", "3", "4"))
  expect_range_of_singles(fits, range_net, list(2, 3, 4), n_starts = 4, seed = 2)
  expect_identical(fits[[2]], fits[["3"]])  # by position, or by k as a name
  tab <- as.data.frame(fits)
  expect_identical(names(tab), c("k", "crit", "n_reached", "n_starts", "optima", "trivial"))
  expect_identical(tab$k, 2:4)
  expect_identical(tab$crit, vapply(unclass(fits), `[[`, 0, "crit"), ignore_attr = TRUE)
  expect_identical(tab$n_reached, vapply(unclass(fits), `[[`, 0L, "n_reached"),
                   ignore_attr = TRUE)
  out <- capture.output(print(fits))
  expect_match(out[2], "k criterion +reached optima")
  expect_match(out[3], sprintf("^ *2 +%s +%d of %d", format(tab$crit[1]), tab$n_reached[1],
                               tab$n_starts[1]))
  # Given in any order; the order is kept.
  down <- fit_blockmodel(range_net, c(4, 2), n_starts = 4, seed = 2)
  expect_identical(names(down), c("4", "2"))
  expect_identical(down[["2"]], fits[["2"]])
  # update() refits a range or the fit of one of its k.
  expect_identical(update(fits[["3"]]), fits[["3"]])
  expect_identical(names(update(fits, k = 3:4)), c("3", "4"))
  expect_identical(update(fits, k = 3:4)[["3"]], fits[["3"]])
  # Some of its fits are the range of those k.
  some <- fits[c("4", "2")]
  expect_s3_class(some, "quorvane_fit_range")
  expect_identical(as.data.frame(some), as.data.frame(fits)[c(3, 1), ], ignore_attr = "row.names")
  expect_identical(getCall(some)$k, c(4L, 2L))
  expect_identical(fits[2:3][["3"]], fits[["3"]])
  expect_error(fits["9"], "^select fits of the range, of k = 2, 3, 4$")
  expect_match(capture.output(print(fits[2]))[1], "^Blockmodels for 1 number of clusters, seed 2$")
})

test_that("the fit of a k that a range does not hold is an error that lists the fitted k", {
  fits <- fit_blockmodel(planted_network(20, 2, seed = 1), 2:4, n_starts = 2, seed = 1)
  expect_identical(fits[["3"]], fits[[2]])
  held <- "the range holds the fits of k = 2, 3, 4: x\\[\\[\"2\"\\]\\] to x\\[\\[\"4\"\\]\\], or x\\[\\[1\\]\\] to x\\[\\[3\\]\\]"
  cases <- list(list("9", "no fit of k = 9"), list(9, "no fit at position 9"),
                list(0, "no fit at position 0"), list(NA, "select one fit"),
                list(c("2", "3"), "select one fit"))
  for (case in cases) expect_error(fits[[case[[1]]]], paste0("^", case[[2]], "; ", held, "$"))
})

test_that("two-mode ranges take pairs of numbers of clusters", {
  a <- range_net[1:10, ]
  pairs <- rbind(c(2, 2), c(2, 3), c(3, 3))
  fits <- fit_blockmodel(a, pairs, n_starts = 3, seed = 5)
  expect_identical(names(fits), c("2x2", "2x3", "3x3"))
  expect_range_of_singles(fits, a, lapply(1:3, function(i) pairs[i, ]), n_starts = 3, seed = 5)
  tab <- as.data.frame(fits)
  expect_identical(tab$k, c("2x2", "2x3", "3x3"))
  expect_identical(tab$rows, c(2L, 2L, 3L))
  expect_identical(tab$cols, c(2L, 3L, 3L))
  expect_identical(getCall(fits[2:3])$k, cbind(rows = c(2L, 3L), cols = c(3L, 3L)))
  grid <- fit_blockmodel(a, expand.grid(cols = 2:3, rows = 2), n_starts = 3, seed = 5)
  expect_identical(grid[["2x3"]], fits[["2x3"]])
  # A named pair makes a square network two-mode; an unnamed pair is a range.
  square <- range_net[1:10, 1:10]
  named <- fit_blockmodel(square, c(rows = 2, cols = 3), n_starts = 3, seed = 1)
  expect_true(named$two_mode)
  expect_identical(dim(named$image), c(2L, 3L, 1L))
  expect_s3_class(fit_blockmodel(square, c(2, 3), n_starts = 3, seed = 1), "quorvane_fit_range")
  # A bipartite graph is two-mode even when both kinds are equally many.
  skip_if_not_installed("igraph")
  g <- igraph::graph_from_incidence_matrix(square)
  bip <- fit_blockmodel(g, c(2, 3), n_starts = 3, seed = 1)
  expect_true(bip$two_mode)
  expect_identical(bip$crit, fit_blockmodel(square, c(rows = 2, cols = 3), n_starts = 3,
                                            seed = 1)$crit)
})

test_that("the plot shows the criterion against k", {
  fits <- fit_blockmodel(range_net, 2:4, n_starts = 3, seed = 2)
  file <- tempfile(fileext = ".pdf")
  grDevices::pdf(file)
  drawn <- plot(fits, col = "blue")
  grDevices::dev.off()
  expect_identical(drawn, fits)
  expect_gt(file.size(file), 1000)
})

test_that("a range gives the same fits for any number of workers", {
  skip_on_cran()  # three workers; checks on CRAN allow two cores
  args <- list(range_net, 2:4, n_starts = 4, seed = 9)
  expect_same_fit_on_workers(args, do.call(fit_blockmodel, args))
})

test_that("trivial fits of a range are named in one warning", {
  warnings <- character()
  fits <- withCallingHandlers(
    fit_blockmodel(fitting_sparse, 1:3, n_starts = 2, seed = 1, structured = FALSE),
    warning = function(w) {
      warnings <<- c(warnings, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
  expect_length(warnings, 1)
  expect_match(warnings, "for k = 2, 3 is trivial")
  expect_identical(as.data.frame(fits)$trivial, c(FALSE, TRUE, TRUE))
  expect_match(capture.output(print(fits))[4], "trivial$")
})
