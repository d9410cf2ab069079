# How many starts a fit runs: one sequence of starts cut by n_starts or by a
# time limit, and the warnings of searches that have probably not converged
# and of degenerate or trivial fits.

budget_net <- planted_network(60, 3, p = 0.1, seed = 3)

random_codes <- function(seed, k, n) quorvane:::with_seed(seed, sample(rep_len(seq_len(k), n)))

# What the search found, without the settings that asked for it.
search_outcome <- function(fit) {
  fit[c("crit", "partition", "best_partitions", "n_reached", "n_starts", "spread", "starts")]
}

test_that("fewer starts are the first starts of more: n_starts cuts one sequence", {
  for (args in list(list(), list(blocks = c("nul", "reg")), list(structured = FALSE))) {
    # Random starts alone find only the trivial blockmodel here.
    few <- suppressWarnings(do.call(fit_blockmodel, c(list(budget_net, 3, n_starts = 30,
                                                           seed = 2, keep_starts = TRUE), args)))
    many <- suppressWarnings(do.call(fit_blockmodel, c(list(budget_net, 3, n_starts = 70,
                                                            seed = 2, keep_starts = TRUE), args)))
    expect_identical(nrow(few$starts), 30L)
    expect_identical(many$starts[1:30, names(many$starts) != "best"],
                     few$starts[, names(few$starts) != "best"])
  }
  # Structured starts first, then perturbed copies, then random ones.
  fit <- fit_blockmodel(budget_net, 3, n_starts = 70, seed = 2, keep_starts = TRUE)
  origin <- fit$starts$origin
  first_random <- match("random", origin)
  expect_true(grepl("^SE ", origin[1]) && origin[first_random - 1] == "perturbed")
})

test_that("a time limit ends the fit, says so, and n_starts gives the same result", {
  net <- planted_network(200, 4, p = 0.05, seed = 1)
  for (cores in c(1, if (.Platform$OS.type != "windows") 2)) {
    timed <- fit_blockmodel(net, 4, seed = 4, time_limit = 1.5, cores = cores,
                            keep_starts = TRUE)
    expect_true(timed$time_limited)
    expect_identical(timed$settings$fit$time_limit, 1.5)
    # Random starts go on until the limit (they ran, and the limit, not their
    # adaptive stop, ended the fit); how many depends on the machine's speed.
    expect_gt(timed$spread$starts[["random"]], 0)
    note <- sprintf("The time limit of 1.5 s ended the fit after %d starts; n_starts = %d and seed = 4 give the same result",
                    timed$n_starts, timed$n_starts)
    expect_true(note %in% capture.output(print(timed)))
    again <- fit_blockmodel(net, 4, seed = 4, n_starts = timed$n_starts, keep_starts = TRUE)
    expect_false(again$time_limited)
    expect_identical(search_outcome(again), search_outcome(timed))
  }
  # A limit that comes after n_starts does not end the fit.
  quick <- fit_blockmodel(budget_net, 3, seed = 4, n_starts = 5, time_limit = 60)
  expect_identical(quick$n_starts, 5L)
  expect_false(quick$time_limited)
  expect_false(any(grepl("time limit", capture.output(print(quick)))))
  # The first start always runs, however short the limit.
  short <- fit_blockmodel(budget_net, 3, seed = 4, time_limit = 1e-9, structured = FALSE)
  expect_identical(short$n_starts, 1L)
  expect_true("The time limit of 1e-09 s ended the fit after 1 start; n_starts = 1 and seed = 4 give the same result" %in%
                capture.output(print(short)))
  for (bad in list(0, -1, NA, "1", c(1, 2), -Inf, NaN)) {
    expect_error(fit_blockmodel(budget_net, 3, time_limit = bad), "`time_limit` must be a positive number")
  }
  # No limit at all is the fit without one.
  for (n_starts in list(NULL, 3)) {
    unlimited <- fit_blockmodel(budget_net, 3, seed = 4, n_starts = n_starts, time_limit = Inf)
    plain <- fit_blockmodel(budget_net, 3, seed = 4, n_starts = n_starts)
    expect_identical(unlimited[names(unlimited) != "call"], plain[names(plain) != "call"])
  }
})

test_that("a time limit on a cluster ends the fit between rounds of starts", {
  skip_on_cran()  # two workers
  cl <- parallel::makePSOCKcluster(2)
  on.exit(parallel::stopCluster(cl))
  timed <- fit_blockmodel(budget_net, 3, seed = 5, time_limit = 1, cluster = cl)
  expect_true(timed$time_limited)
  again <- fit_blockmodel(budget_net, 3, seed = 5, n_starts = timed$n_starts)
  expect_identical(search_outcome(again), search_outcome(timed))
})

test_that("a best criterion that one late start alone reached is called unconverged", {
  net <- planted_network(100, 4, p = 0.05, seed = 1)
  truth <- attr(net, "partition")
  # Random partitions of this sparse network stay at all null; the planted
  # one is the best. Found last by one start: probably not converged.
  random <- lapply(1:3, function(s) random_codes(s, 4, 100))
  warning <- "^the search has probably not converged: only start 4 of 4 reached the best criterion"
  expect_warning(late <- fit_blockmodel(net, 4, starts = c(random, list(truth)), seed = 1),
                 warning)
  expect_true(any(grepl("^The search has probably not converged", capture.output(print(late)))))
  # Found first, or by several starts: no warning.
  quiet <- list(c(list(truth), random), c(random[1], list(truth), list(truth)))
  for (starts in quiet) {
    expect_no_warning(fit <- fit_blockmodel(net, 4, starts = starts, seed = 1))
    expect_false(any(grepl("converged", capture.output(print(fit)))))
  }
  expect_no_warning(fit_blockmodel(net, 4, seed = 1))
})

test_that("a perfect fit owed to single units or one huge cluster is called degenerate", {
  # A ring of m units and isolated ones: nul/reg fits perfectly with the
  # ring split in alternating halves, and degenerately with the isolated
  # units as clusters of their own or the ring as one huge cluster.
  ring <- function(m, isolated) {
    x <- matrix(0, m + isolated, m + isolated)
    for (i in seq_len(m)) x[i, i %% m + 1] <- x[i %% m + 1, i] <- 1
    x
  }
  cases <- list(
    list(net = ring(10, 2), partition = c(rep(1, 10), 2, 3), sizes = "10, 1, 1"),
    list(net = ring(11, 1), partition = c(rep(1, 11), 2), sizes = "11, 1"),
    list(net = ring(27, 3), partition = c(rep(1, 27), 2, 2, 3), sizes = "27, 2, 1"))
  for (case in cases) {
    k <- max(case$partition)
    expect_warning(fit <- fit_blockmodel(case$net, k, blocks = c("nul", "reg"),
                                         starts = list(case$partition), seed = 1),
                   paste0("^the perfect fit is degenerate: clusters of ", case$sizes, " units\\. ",
                          "Try a smallest cluster size \\(`min_units`\\)"))
    expect_identical(fit$crit, 0)
    expect_true(any(grepl("^The perfect fit is degenerate", capture.output(print(fit)))))
  }
  halves <- c(rep(1:2, 5), 3, 3)
  expect_no_warning(fit <- fit_blockmodel(ring(10, 2), 3, blocks = c("nul", "reg"),
                                          starts = list(halves), seed = 1))
  expect_identical(fit$crit, 0)
  expect_false(any(grepl("degenerate", capture.output(print(fit)))))
  # As many clusters as units leave no choice.
  expect_no_warning(fit_blockmodel(ring(10, 2), 12, n_starts = 1, seed = 1))
})

test_that("homogeneity blocks of one type whose means differ are not trivial", {
  net <- planted_network(40, 2, p = 0.05, seed = 2)
  fit <- expect_no_warning(fit_blockmodel(net, 2, approach = "hom", n_starts = 5, seed = 1))
  expect_identical(unique(as.vector(fit$image)), "com")
  expect_false(quorvane:::is_trivial(fit))
  expect_false(any(grepl("Trivial", capture.output(print(fit)))))
  # Equal means are still trivial.
  flat <- fit
  flat$densities[] <- 0.5
  expect_true(quorvane:::is_trivial(flat))
})

test_that("a binary fit of a sparse network with blocks denser than the network suggests the homogeneity approach", {
  image <- matrix("nul", 4, 4)
  diag(image) <- "reg"
  sparse <- planted_network(100, 4, image, p = 0.02, density = 8 / 24, seed = 1)
  hint <- paste0("^quorvane: the network is sparse \\(density 0\\.0[0-9]+\\) and no block of the ",
                 "fit is denser than 0\\.5.*but it has blocks of density 0\\.[0-9]+, and ",
                 "approach = \"hom\".* may describe them")
  expect_message(fit <- fit_blockmodel(sparse, 4, n_starts = 5, seed = 1), hint)
  expect_gte(max(fit$densities), 2 * mean(sparse[row(sparse) != col(sparse)]))
  # Advice about a fit has its own class, so that it can be left out.
  expect_message(fit_blockmodel(sparse, 4, n_starts = 5, seed = 1), class = "quorvane_fit_note")
  expect_warning(fit_blockmodel(planted_network(100, 4, p = 0.05, seed = 1), 4, n_starts = 10,
                                seed = 1, structured = FALSE),
                 "is trivial", class = "quorvane_fit_note")
  expect_message(fit_blockmodel(sparse, 4:5, n_starts = 5, seed = 1),
                 "no block of the fit for k = 4, 5 is denser")
  # A fit whose big clusters are no denser than the network shows nothing
  # the homogeneity approach would measure: a clique of two and the rest.
  # It is degenerate, and that warning suggests the approach among others.
  image <- matrix("nul", 2, 2)
  diag(image) <- "reg"
  loose <- planted_network(60, 2, image, p = 0.02, density = 0.08, seed = 1)
  expect_warning(told <- capture_messages(fit_blockmodel(loose, 2, n_starts = 5, seed = 1)),
                 "degenerate: clusters of 58, 2 units.*the homogeneity approach for a sparse network")
  expect_length(told, 0)
  quiet <- list(list(sparse, approach = "hom"), list(sparse, blocks = c("nul", "reg")),
                list(planted_network(60, 2, p = 0.02, seed = 1)))
  for (args in quiet) {
    expect_length(capture_messages(do.call(fit_blockmodel, c(args, list(k = 2, n_starts = 5, seed = 1)))), 0)
  }
  # A network without ties, or of one unit, has no groups to point to.
  expect_length(capture_messages(fit_blockmodel(matrix(0, 6, 6), 2, n_starts = 5, seed = 1)), 0)
  expect_identical(fit_blockmodel(matrix(0, 1, 1), 1, n_starts = 1, seed = 1)$crit, 0)
})

test_that("the table of a range notes the fits that a time limit ended", {
  fits <- fit_blockmodel(budget_net, 2:3, seed = 1, time_limit = 0.2)
  lines <- capture.output(print(fits))
  expect_match(lines[2], "note$")
  expect_true(all(grepl("time limit", lines[3:4])))
})

test_that("by default random starts stop when a batch of them no longer improves a large fit", {
  net <- planted_network(500, 4, p = 0.05, seed = 2)
  fit <- fit_blockmodel(net, 4, seed = 1, keep_starts = TRUE)
  random <- fit$spread$starts[["random"]]
  expect_lt(random, quorvane:::default_starts(500))
  # The last batch of random starts did not improve the best criterion.
  s <- fit$starts
  last <- utils::tail(which(s$origin == "random"), quorvane:::random_batch(500))
  expect_true(all(s$crit[last] > fit$crit))
  expect_identical(fit$crit, evaluate_blockmodel(net, attr(net, "partition"))$crit)
  # The same starts, asked for by number.
  again <- fit_blockmodel(net, 4, seed = 1, n_starts = fit$n_starts, keep_starts = TRUE)
  expect_identical(search_outcome(again), search_outcome(fit))
})
