# Results made again from what they keep: update() and compare_random()
# use the arguments a fit was made with, not the caller's variables; tie
# values read with attr = NA and transformed before fitting.

refit_net <- planted_network(24, 3, p = 0.05, seed = 3)

test_that("update() and compare_random() use the fit's arguments, not the caller's variables", {
  keep <- c("crit", "partition", "image")
  bl <- c("nul", "reg")
  fit <- fit_blockmodel(refit_net, 2:3, blocks = bl, n_starts = 10, seed = 1, progress = FALSE)
  before <- compare_random(fit, n = 3, seed = 2, progress = FALSE)
  more <- update(fit[["3"]], n_starts = 6)
  bl <- "com"
  refit_net <- refit_net * 0
  expect_identical(compare_random(fit, n = 3, seed = 2, progress = FALSE), before)
  expect_identical(update(fit[["3"]], n_starts = 6), more)
  expect_identical(more[keep], fit_blockmodel(planted_network(24, 3, p = 0.05, seed = 3), 3,
                                              blocks = c("nul", "reg"), n_starts = 6, seed = 1,
                                              progress = FALSE)[keep])
  expect_identical(unclass(update(fit)), unclass(fit))
  # The call still shows what was asked for.
  expect_identical(more$call$n_starts, 6)
  expect_identical(more$call$blocks, as.name("bl"))
  expect_identical(update(fit, k = 4, evaluate = FALSE)$k, 4)

  # A fit made inside a function, whose variables are gone.
  made_inside <- function(net) {
    types <- c("nul", "reg")
    how_many <- 3
    fit_blockmodel(net, how_many, blocks = types, n_starts = 10, seed = 1, progress = FALSE)
  }
  inside <- made_inside(planted_network(24, 3, p = 0.05, seed = 3))
  expect_identical(inside[keep], fit[["3"]][keep])
  base <- compare_random(inside, n = 3, seed = 2, progress = FALSE)
  expect_identical(base$table, before$table[2, ], ignore_attr = "row.names")
  expect_identical(update(inside, k = 2)[keep], fit[["2"]][keep])

  # Arguments given to update() are evaluated where it is called.
  ev <- evaluate_blockmodel(inside$network, inside$partition, blocks = c("nul", "reg"))
  other <- function(p) update(ev, partition = p)
  flipped <- 4L - inside$partition
  expect_identical(other(flipped)$crit, ev$crit)
  expect_identical(other(flipped)$partition, flipped)
  # Labels of units without names go by position, in a refit too.
  unnamed <- unname(planted_network(12, 2, p = 0, seed = 1))
  ev <- evaluate_blockmodel(unnamed, stats::setNames(rep(1:2, 6), letters[1:12]))
  expect_identical(update(ev, approach = "val")$crit,
                   evaluate_blockmodel(unnamed, rep(1:2, 6), approach = "val")$crit)
  expect_identical(update(ev), ev)
  expect_error(update(fit, 3), "`...` takes the changed arguments by name")
})

test_that("attr = NA gives every tie the value 1, and the print says where values came from", {
  skip_if_not_installed("igraph")
  m <- refit_net * outer(1:24, 1:24)
  g <- igraph::graph_from_adjacency_matrix(m, mode = "directed", weighted = TRUE)
  p <- rep(1:3, each = 8)
  cases <- list(list(NULL, m, "Tie values: edge attribute \"weight\""),
                list(NA, refit_net, "Tie values: 1 for every tie \\(attr = NA\\)"),
                list(NA_character_, refit_net, "attr = NA"))
  for (case in cases) {
    ev <- evaluate_blockmodel(g, p, approach = "hom", blocks = "com", attr = case[[1]])
    expect_identical(ev$crit, evaluate_blockmodel(case[[2]], p, approach = "hom",
                                                  blocks = "com")$crit)
    expect_match(capture.output(print(ev))[3], case[[3]])
  }
  edges <- igraph::as_data_frame(g)
  expect_identical(as.array(evaluate_blockmodel(edges, p, attr = NA)$network)[, , 1],
                   as.array(evaluate_blockmodel(g, p, attr = NA)$network)[, , 1])
  expect_match(capture.output(print(evaluate_blockmodel(edges, p)))[3],
               "Tie values: column \"weight\"")
  # A matrix's own values need no note; attr = NA has nothing to set aside.
  expect_false(any(grepl("Tie values", capture.output(print(evaluate_blockmodel(m, p))))))
  expect_error(evaluate_blockmodel(m, p, attr = NA),
               "`attr` is NA, which sets aside edge attributes, but `network` is .*transform = \"binary\"")
  # A refit of the kept network still says where its values came from.
  fit <- fit_blockmodel(g, 3, approach = "hom", blocks = "com", attr = NA, n_starts = 3,
                        seed = 1, progress = FALSE)
  expect_identical(update(fit), fit)
  expect_match(capture.output(print(update(fit, n_starts = 4)))[3], "attr = NA")
  # Given a new graph, the fit's attr reads it too.
  h <- igraph::set_edge_attr(g, "weight", value = 5)
  expect_identical(update(fit, network = h)$crit, fit$crit)
})

test_that("a transform maps the values before fitting and is kept for update() and compare_random()", {
  set.seed(5)
  counts <- refit_net * matrix(stats::rpois(24 * 24, 20), 24) * rep(c(1, 30), each = 12)
  p <- rep(1:3, each = 8)
  ranked <- counts
  ranked[counts != 0] <- rank(counts[counts != 0])
  expected <- list(log1p = log1p(counts), binary = (counts != 0) * 1, rank = ranked,
                   none = counts)
  for (tr in names(expected)) {
    ev <- evaluate_blockmodel(counts, p, approach = "hom", blocks = c("nul", "com"),
                              transform = tr)
    direct <- evaluate_blockmodel(expected[[tr]], p, approach = "hom", blocks = c("nul", "com"))
    expect_identical(ev[c("crit", "image", "densities")], direct[c("crit", "image", "densities")],
                     info = tr)
    expect_identical(ev$settings$transform, tr)
    # The kept network holds the values as given.
    expect_identical(as.array(ev$network)[, , 1], counts, ignore_attr = TRUE)
  }
  # Signs are kept, zeros stay zeros.
  signed <- matrix(c(0, -3, 3, 0, 1, -1, 0, 2, 0), 3)
  expect_identical(quorvane:::value_transforms$log1p(signed), sign(signed) * log1p(abs(signed)))
  expect_identical(quorvane:::value_transforms$rank(signed),
                   matrix(c(0, -4.5, 4.5, 0, 1.5, -1.5, 0, 3, 0), 3))
  fit <- fit_blockmodel(counts, 2:3, approach = "hom", blocks = "com", transform = "log1p",
                        n_starts = 10, seed = 1, progress = FALSE)
  expect_match(capture.output(print(fit[["3"]]))[3],
               "Tie values: the values given, then transform = \"log1p\"")
  expect_identical(update(fit[["3"]], n_starts = 5)$crit,
                   fit_blockmodel(log1p(counts), 3, approach = "hom", blocks = "com",
                                  n_starts = 5, seed = 1, progress = FALSE)$crit)
  by_hand <- fit_blockmodel(log1p(counts), 2:3, approach = "hom", blocks = "com",
                            n_starts = 10, seed = 1, progress = FALSE)
  expect_identical(compare_random(fit, n = 3, seed = 1, progress = FALSE)$random,
                   compare_random(by_hand, n = 3, seed = 1, progress = FALSE)$random)
  expect_error(compare_random(fit, n = 3, transform = "none"), "`transform` is not one")
  expect_error(fit_blockmodel(counts, 2, transform = "sqrt"),
               "`transform` has unknown value \"sqrt\"; expected one of \"none\", \"log1p\"")
})
