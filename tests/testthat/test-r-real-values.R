# Fits of networks whose tie values lie on no binary grid: searched on a
# grid, finished cell by cell on the original values.

# A planted network of n units in k groups with real block means, noise and
# values spread over `orders` orders of magnitude (signs random if `signed`).
real_network <- function(n, k, seed, orders = 0, signed = FALSE) {
  with_rng_seed(seed, {
    g <- sample(rep_len(seq_len(k), n))
    mu <- matrix(stats::runif(k * k, 0, 4), k)
    A <- mu[g, g] + matrix(stats::rnorm(n * n, 0, 0.7), n)
    A <- abs(A) * 10^(orders * matrix(stats::runif(n * n, -0.5, 0.5), n))
    if (signed) A <- A * sample(c(-1, 1), n * n, TRUE, prob = c(0.3, 0.7))
    A
  })
}

# A fit without its notes (trivial blockmodels of these small networks).
quiet_fit <- function(args) {
  suppressWarnings(do.call(fit_blockmodel, args), classes = "quorvane_fit_note")
}

# The criteria of every move (keeping every cluster) and exchange of a
# one-mode partition, cell by cell.
neighbour_crits <- function(A, p, args) {
  eval_p <- function(q) do.call(evaluate_blockmodel, c(list(A, q), args))$crit
  n <- length(p)
  k <- max(p)
  out <- double(0)
  for (u in seq_len(n)) {
    if (sum(p == p[u]) > 1) {
      for (c2 in setdiff(seq_len(k), p[u])) {
        q <- p
        q[u] <- c2
        out <- c(out, eval_p(q))
      }
    }
    for (v in seq_len(n)[-seq_len(u)]) {
      if (p[v] == p[u]) next
      q <- p
      q[c(u, v)] <- p[c(v, u)]
      out <- c(out, eval_p(q))
    }
  }
  out
}

test_that("fits of real values report the criterion of their partition and are local optima cell by cell", {
  cases <- list(
    list(args = list(approach = "hom", blocks = c("nul", "com")), orders = 6, signed = TRUE),
    list(args = list(approach = "hom", blocks = c("nul", "reg")), orders = 2, signed = TRUE),
    list(args = list(approach = "hom", blocks = c("nul", "com"), deviation = "ad"),
         orders = 3, signed = TRUE),
    list(args = list(approach = "hom", blocks = c("nul", "com"), centre = "prespec",
                     prespec = 0.3), orders = 1, signed = FALSE),
    list(args = list(approach = "val", blocks = c("nul", "com"), prespec = 2.37), orders = 8),
    list(args = list(approach = "val", blocks = c("nul", "com", "reg"), prespec = 1.9),
         orders = 1),
    list(args = list(approach = "val", blocks = c("nul", "reg"), summary = "mean"), orders = 4))
  for (i in seq_along(cases)) {
    case <- cases[[i]]
    A <- real_network(14, 3, seed = 40 + i, orders = case$orders, signed = isTRUE(case$signed))
    fit <- quiet_fit(c(list(A, 3, n_starts = 4, seed = i, progress = FALSE), case$args))
    info <- paste("case", i)
    expect_identical(fit$settings$fit$evaluation, "summaries on a grid", label = info)
    p <- unname(fit$partition)
    expect_identical(fit$crit, do.call(evaluate_blockmodel, c(list(A, p), case$args))$crit,
                     label = info)
    crits <- neighbour_crits(A, p, case$args)
    expect_true(all(crits >= fit$crit - 1e-12 * abs(fit$crit)), label = info)
  }
})

test_that("tiny, huge and almost integer values are fitted as well as their integer versions", {
  B <- round(real_network(16, 3, seed = 3) * 4)
  args <- list(3, approach = "hom", n_starts = 5, seed = 9, progress = FALSE)
  integer_fit <- quiet_fit(c(list(B), args))
  expect_identical(integer_fit$settings$fit$evaluation, "summaries")
  near <- B
  near[c(3, 40, 77)] <- near[c(3, 40, 77)] + 1e-11
  for (M in list(B * 1e-30, B * 2^-40, B * 1e25, near)) {
    fit <- quiet_fit(c(list(M), args))
    p <- unname(fit$partition)
    expect_identical(fit$crit, evaluate_blockmodel(M, p, approach = "hom")$crit)
    expect_true(all(neighbour_crits(M, p, list(approach = "hom")) >=
                      fit$crit - 1e-12 * abs(fit$crit)))
  }
})

test_that("a real-valued relation beside a binary one and a two-mode network are fitted exactly", {
  A <- real_network(12, 2, seed = 5, orders = 2)
  M <- array(c(A, A > 2), c(12, 12, 2))
  args <- list(approach = c("hom", "bin"))
  fit <- do.call(fit_blockmodel, c(list(M, 2, n_starts = 3, seed = 2, progress = FALSE), args))
  p <- unname(fit$partition)
  expect_identical(fit$crit, do.call(evaluate_blockmodel, c(list(M, p), args))$crit)
  expect_true(all(neighbour_crits(M, p, args) >= fit$crit - 1e-12 * abs(fit$crit)))

  # Value levels merged for regular blocks leave room for the embedding's zeros.
  R <- real_network(14, 2, seed = 6, orders = 3)[, 1:9]
  for (args in list(list(approach = "val"), list(approach = "hom", blocks = c("nul", "reg")))) {
    two <- quiet_fit(c(list(R, c(rows = 2, cols = 3), n_starts = 3, seed = 1,
                            progress = FALSE), args))
    expect_identical(two$settings$fit$evaluation, "summaries on a grid")
    expect_identical(two$crit,
                     do.call(evaluate_blockmodel, c(list(R, two$partition), args))$crit)
  }
})

test_that("a real-valued fit does not depend on the number of workers", {
  skip_on_cran()
  A <- real_network(20, 3, seed = 8, orders = 3)
  args <- list(network = A, k = 3, approach = "hom", blocks = c("nul", "reg"), n_starts = 6,
               seed = 4, progress = FALSE)
  expect_same_fit_on_workers(args, do.call(fit_blockmodel, args), workers = 2)
})

test_that("a fit whose trials run cell by cell says so once, with what would make it fast", {
  A <- real_network(10, 2, seed = 1)
  said <- character(0)
  withCallingHandlers(
    fits <- fit_blockmodel(A, 2:3, approach = "hom", centre = "larger", prespec = 0.5,
                           n_starts = 2, seed = 1, progress = FALSE),
    message = function(m) {
      said <<- c(said, conditionMessage(m))
      invokeRestart("muffleMessage")
    })
  expect_length(grep("cell by cell", said), 1)
  expect_match(said, "`prespec` at least the largest value", all = FALSE)
  # Its one-mode search of finite values rejects trials by bounds first.
  expect_match(said, "every trial that bounds from floating sums do not reject", all = FALSE)
  expect_identical(fits[[1]]$settings$fit$evaluation, "cell by cell")
  quiet <- fit_blockmodel(A, 2, approach = "hom", centre = "larger", prespec = max(A),
                          n_starts = 2, seed = 1, progress = FALSE)
  expect_identical(quiet$settings$fit$evaluation, "summaries on a grid")
})

# The problem a fit searches (on a grid, if the values are mapped to one).
fit_problem <- function(A, k, args, method) {
  net <- quorvane:::as_network(A)
  settings <- utils::modifyList(
    quorvane:::model_arguments(c("nul", "com"), "hom", 0, "diag", NULL, 1, "max", "ss", "own",
                               FALSE), args)
  model <- quorvane:::build_model(net, k, k, settings)
  opts <- list(method = method, incremental = TRUE, min_units = 1L, max_units = NULL,
               max_best = 5L)
  quorvane:::search_problem(net, c(rows = k, cols = k), model,
                            quorvane:::model_network(net$M, model), opts)
}

# The problem a fit searches last, on the original values: that of the
# gridded search, or the search's own where there is no grid.
original_problem <- function(A, k, args, method) {
  problem <- fit_problem(A, k, args, method)
  if (is.null(problem$exact)) problem else problem$exact
}

test_that("regular-equivalence starts of real values are computed on a coarse grid, of whole values on theirs", {
  A <- real_network(24, 3, seed = 5)
  args <- list(blocks = c("nul", "reg"))
  gridded <- fit_problem(A, 3, args, "first")
  expect_false(is.null(gridded$exact))
  M <- array(A, c(24, 24, 1))
  Q <- quorvane:::re_values(M, gridded)
  expect_true(all(Q == round(Q)) && all(Q >= 0) && max(Q) == quorvane:::re_levels)
  expect_identical(Q != 0, M != 0)
  W <- round(M)
  expect_identical(quorvane:::re_values(W, gridded), W)
  # The fit from those starts: its criterion is the one on the original
  # values, for any number of workers.
  fit_args <- list(network = A, k = 3, approach = "hom", blocks = c("nul", "reg"), n_starts = 8,
                   seed = 2, keep_starts = TRUE, progress = FALSE)
  fit <- quiet_fit(fit_args)
  expect_match(fit$starts$origin[1], "+ means", fixed = TRUE)
  expect_identical(fit$crit, evaluate_blockmodel(A, fit$partition, approach = "hom",
                                                 blocks = c("nul", "reg"))$crit)
  skip_on_cran()
  expect_same_fit_on_workers(fit_args, fit, workers = 2)
})

test_that("searches screened by bounds on real values give the cell-by-cell results bit for bit", {
  cases <- list(
    list(blocks = c("nul", "com"), approach = "hom", orders = 6, signed = TRUE),
    list(blocks = c("nul", "com"), approach = "hom", diag = "plain", orders = 0),
    list(blocks = c("nul", "com", "reg", "cre", "rre"), approach = "hom", centre = "prespec",
         prespec = 2, diag = "ignore", orders = 1),
    list(blocks = c("nul", "reg"), approach = "hom", deviation = "ad", orders = 2, signed = TRUE),
    list(blocks = c("nul", "com", "reg"), approach = "val", prespec = 1.9, orders = 1),
    list(blocks = c("nul", "com", "cre", "rre", "reg"), approach = "val", prespec = 3,
         diag = "ignore", orders = 0),
    list(blocks = c("nul", "com"), approach = "val", prespec = 2.37, orders = 8),
    list(blocks = c("nul", "reg"), approach = "val", summary = "mean", orders = 4),
    # Regular blocks whose rows alone, or columns alone, fall short of p,
    # and blocks where both do.
    list(blocks = c("nul", "com", "reg"), approach = "val", prespec = 3, orders = 0,
         weak = "rows"),
    list(blocks = c("nul", "reg"), approach = "val", prespec = 3, orders = 0, weak = "cols"),
    list(blocks = c("nul", "reg"), approach = "val", prespec = 5.5, orders = 0))
  for (i in seq_along(cases)) {
    case <- cases[[i]]
    args <- case[setdiff(names(case), c("orders", "signed", "weak"))]
    A <- real_network(30, 3, seed = 60 + i, orders = case$orders, signed = isTRUE(case$signed))
    # A third of the units with weak ties out (rows) or in (columns).
    if (identical(case$weak, "rows")) A[1:10, ] <- A[1:10, ] / 5
    if (identical(case$weak, "cols")) A[, 1:10] <- A[, 1:10] / 5
    for (method in c("first", "several")) {
      problem <- original_problem(A, 3, args, method)
      expect_true(problem$screened)
      codes <- quorvane:::with_seed(i, sample(rep_len(1:3, 30)))
      entry <- if (method == "first") "optPar" else "optParMulti"
      call <- function(kind) {
        with_rng_seed(5, {
          args <- quorvane:::search_args(codes, problem)
          if (method == "several") {
            args <- c(args, list(parVec = codes - 1L, maxBest = 5L, bestParVecs = rep(-1L, 150)))
          }
          list(native_call(paste0(entry, kind), args), runif(1))
        })
      }
      expect_identical(call("Screened"), call("Cellwise"), label = paste("case", i, method))
    }
  }
})
