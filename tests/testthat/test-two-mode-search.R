# The two-mode search on the nr x nc values, against the one-mode search of
# the embedded network (nr + nc units, do-not-care blocks between units of
# one kind), which two-mode fits used before: the same partitions, passes,
# ties and criteria from the same random-number state.

# The search problem of a two-mode fit as fit_blockmodel builds it (fit),
# the two-mode search's problem of it (native: the same, or made here where
# the fit embeds a model of maxima counted by level) and the same problem
# embedded.
two_mode_problems <- function(M, k, blocks, approach, ..., method = "first",
                              min_units = 1L, max_units = NULL, incremental = TRUE) {
  net <- quorvane:::as_network(M, two_mode = TRUE)
  settings <- utils::modifyList(
    quorvane:::model_arguments(blocks, approach, 0, "plain", NULL, 1, "max", "ss", "own",
                               FALSE),
    list(...))
  model <- quorvane:::build_model(net, k[1], k[2], settings)
  opts <- list(method = method, incremental = incremental, min_units = min_units,
               max_units = max_units, max_best = 4L)
  values <- quorvane:::model_network(net$M, model)
  problem <- quorvane:::search_problem(net, c(rows = k[1], cols = k[2]), model, values, opts)
  native <- c("M", "arrays", "move_allowed", "two_mode_native", "own_crit", "whole_crit",
              "held")
  shared <- problem[setdiff(names(problem), native)]
  embedded <- c(shared, quorvane:::with_held(shared, quorvane:::embedded_problem(problem, values,
                                                                                model)))
  two_mode <- problem
  if (!isTRUE(problem$two_mode_native)) {
    two_mode <- c(shared, quorvane:::with_held(shared, list(
      M = values, arrays = quorvane:::blockmodel_arrays(model),
      move_allowed = quorvane:::side_moves(problem), two_mode_native = TRUE)))
  }
  list(fit = problem, native = two_mode, embedded = embedded)
}

# Searches of both problems from random partitions, each from the same
# random-number state; returns both, with every found partition's criterion.
search_both <- function(problems, seed, starts = 3) {
  lapply(problems, function(problem) {
    quorvane:::with_seed(seed, lapply(seq_len(starts), function(s) {
      codes <- quorvane:::random_codes(problem)
      out <- quorvane:::native_search(codes, problem)
      out$crit <- vapply(out$found, quorvane:::canonical_crit, double(1), problem = problem)
      out
    }))
  })
}

two_mode_values <- function(nr, nc, seed, levels = 0:1) {
  quorvane:::with_seed(seed, matrix(sample(levels, nr * nc, TRUE), nr, nc))
}

test_that("two-mode searches of every block type and measure run natively, as embedded", {
  counts <- function(seed) two_mode_values(9 + seed, 14 - seed, seed, c(0, 0, 1, 2, 4))
  cases <- list(
    list(two_mode_values(10, 13, 1), c(2, 3), c("nul", "com"), "bin"),
    list(two_mode_values(12, 7, 2), c(3, 2), c("nul", "com", "avg"), "bin", prespec = 0.5),
    list(counts(1), c(2, 3), c("nul", "com"), "val", prespec = 2),
    list(counts(2), c(3, 3), c("nul", "com", "avg"), "val", prespec = 1.5),
    list(counts(3), c(2, 2), c("nul", "com"), "hom"),
    list(counts(4), c(2, 3), c("com", "avg"), "hom", centre = "prespec", prespec = 1),
    list(counts(1), c(3, 2), c("nul", "com"), "hom", centre = "zero"),
    list(counts(2), c(2, 3), c("nul", "com"), "hom", centre = "larger", prespec = 9),
    list(two_mode_values(10, 13, 3), c(2, 3), c("nul", "com"), "bin",
         weights = c(nul = 1, com = 0.75)),
    list(two_mode_values(11, 9, 4), c(2, 2), c("nul", "com"), "bin", min_units = 2L,
         max_units = 7L),
    list(two_mode_values(11, 9, 5), c(3, 2), c("nul", "com"), "bin", incremental = FALSE),
    list(array(c(counts(1), two_mode_values(10, 13, 6)), c(10, 13, 2)), c(2, 3),
         c("nul", "com"), c("val", "bin"), prespec = 2),
    list(array(c(two_mode_values(10, 13, 7), two_mode_values(10, 13, 8)), c(10, 13, 2)),
         c(2, 2), c("nul", "com"), "bin", joint = TRUE),
    list(two_mode_values(12, 15, 9), c(2, 3), c("nul", "reg"), "bin"),
    list(two_mode_values(14, 9, 10), c(3, 2), c("nul", "cfn", "rfn"), "bin"),
    list(two_mode_values(11, 13, 11), c(3, 3), c("com", "cre", "rre"), "bin",
         weights = c(com = 1, cre = 0.5, rre = 1.5)),
    list(counts(3) - 1, c(2, 3), c("nul", "reg", "com"), "bin", threshold = -0.5),
    list(array(c(counts(1), two_mode_values(10, 13, 12)), c(10, 13, 2)), c(3, 2),
         c("nul", "reg"), "bin"),
    # Valued line types by each summary; the means and a p off the grid
    # are first measured by bounds.
    list(counts(1), c(2, 3), c("nul", "reg", "cfn"), "val", prespec = 2),
    list(counts(2), c(3, 2), c("com", "cre", "rre", "rfn"), "val", prespec = 1.5,
         summary = "sum"),
    list(counts(3), c(2, 3), c("nul", "reg", "rre"), "val", prespec = 2, summary = "mean"),
    list(counts(4), c(3, 3), c("nul", "reg", "cre"), "val", prespec = 2.3),
    # Homogeneity line types and absolute deviations about each centre.
    list(counts(1), c(2, 3), c("nul", "reg", "cfn"), "hom"),
    list(counts(2), c(3, 2), c("com", "cre", "rre", "rfn"), "hom", summary = "mean",
         centre = "prespec", prespec = 1),
    list(counts(3), c(2, 2), c("nul", "reg"), "hom", summary = "sum", centre = "zero"),
    list(counts(4), c(2, 3), c("nul", "com", "avg"), "hom", deviation = "ad"),
    list(counts(1), c(3, 2), c("nul", "com", "reg", "rfn"), "hom", deviation = "ad",
         centre = "larger", prespec = 3),
    list(counts(2), c(2, 3), c("com", "cre", "cfn"), "hom", deviation = "ad",
         centre = "prespec", prespec = 0.5, summary = "max"),
    list(array(c(counts(3), two_mode_values(10, 13, 13)), c(10, 13, 2)), c(2, 3),
         c("nul", "reg", "cfn"), c("hom", "val"), prespec = 1))
  for (method in c("first", "several")) {
    for (i in seq_along(cases)) {
      args <- cases[[i]]
      problems <- do.call(two_mode_problems, c(args, list(method = method)))
      info <- paste(method, i)
      # Maxima counted by level are faster on the embedding.
      maxima <- quorvane:::counts_maxima(problems$native$arrays)
      expect_identical(isTRUE(problems$fit$two_mode_native), !maxima, info = info)
      expect_identical(dim(problems$native$M)[1:2], dim(args[[1]])[1:2], info = info)
      both <- search_both(problems, seed = i)
      expect_identical(both$native, both$embedded, info = info)
    }
  }
})

test_that("a held two-mode problem searches each start as a problem made for it", {
  # Starts in a row on the problem the library holds, against the search
  # of a problem made afresh for each start, from the same random state;
  # the starts differ in their cluster sizes, so every reset matters.
  M <- two_mode_values(13, 11, 21, c(0, 0, 1, 2))
  cases <- list(list(M > 0, c(3, 2), c("nul", "com", "reg"), "bin"),
                list(M, c(2, 3), c("nul", "com"), "val", prespec = 2))
  for (method in c("first", "several")) for (i in seq_along(cases)) {
    problem <- do.call(two_mode_problems, c(cases[[i]], list(method = method)))$native
    expect_true(quorvane:::is_held(problem$held$pointer))
    for (s in 1:4) {
      codes <- quorvane:::with_seed(s, quorvane:::random_codes(problem))
      held <- quorvane:::with_seed(s, quorvane:::native_search(codes, problem))
      args <- quorvane:::two_mode_args(codes, problem)
      if (method == "several") {
        n <- problem$n
        vecs <- rep(-1L, n * problem$max_best)
        vecs[seq_len(n)] <- codes - 1L
        args[c("parVec", "maxBest", "bestParVecs")] <- list(codes - 1L, problem$max_best, vecs)
      }
      fresh <- quorvane:::with_seed(s, quorvane:::native_two_mode_search(args))
      info <- paste(method, i, s)
      expect_identical(held$crit, fresh$crit, info = info)
      expect_identical(c(held$passes, held$ties), c(fresh$nPasses, fresh$nBest), info = info)
      final <- if (method == "first") {
        quorvane:::codes_from_arrays(fresh$rowCluSize, fresh$rowParArr, problem$n)
      } else fresh$parVec + 1L
      expect_identical(held$found[[1]], final, info = info)
    }
  }
  expect_identical(quorvane:::search_from_summaries(codes, problem), TRUE)
})

test_that("two-mode values the sums do not hold exactly are searched on a grid, then embedded", {
  # Values off the grid of the sums, and more distinct values than the
  # maxima of lines are counted by: the search runs natively on a grid,
  # and the final search from its result on the original values, embedded.
  counts <- two_mode_values(10, 12, 9, c(0, 0, 1, 2, 4))
  cases <- list(list(counts * pi, c("nul", "com"), prespec = 2),
                list(matrix(seq_len(10 * 12), 10), c("nul", "cfn"), prespec = 60))
  for (case in cases) {
    problems <- do.call(two_mode_problems, c(list(case[[1]], c(2, 3), case[[2]], "val"),
                                             case[-(1:2)]))
    expect_true(problems$native$two_mode_native)
    expect_false(problems$native$own_crit)
    expect_identical(problems$native$evaluation$evaluation, "summaries on a grid")
    expect_null(problems$native$exact$two_mode_native)
    expect_identical(dim(problems$native$exact$M)[1:2], c(22L, 22L))
  }
})

test_that("a two-mode fit gives the criteria that evaluate_blockmodel gives, on any workers", {
  M <- two_mode_values(24, 30, 11, c(0, 0, 1, 3))
  models <- list(list(approach = "val", prespec = 2),
                 list(blocks = c("nul", "reg", "com"), method = "several"),
                 list(blocks = c("nul", "reg", "rre"), approach = "val", summary = "mean",
                      prespec = 1.5),
                 list(blocks = c("com", "cre", "rfn"), approach = "hom", summary = "mean"))
  for (model in models) {
    # Six starts need not find the best partition: only the criteria count.
    fits <- lapply(c(1, 2), function(cores) suppressWarnings(
      do.call(fit_blockmodel, c(list(M, c(3, 2), seed = 4, n_starts = 6, cores = cores,
                                     progress = FALSE, keep_starts = TRUE), model))))
    same <- function(fit) fit[!names(fit) %in% c("settings", "call")]
    expect_identical(same(fits[[1]]), same(fits[[2]]))
    fit <- fits[[1]]
    settings <- model[names(model) != "method"]
    evaluate <- function(p) do.call(evaluate_blockmodel, c(list(M, p), settings))$crit
    expect_identical(fit$crit, evaluate(fit$partition))
    for (s in seq_len(nrow(fit$starts))) {
      expect_identical(fit$starts$crit[s], evaluate(fit$starts$partition[[s]]), info = s)
    }
    for (p in fit$best_partitions) expect_identical(evaluate(p), fit$crit)
  }
})

test_that("the two-mode search refuses a partition across its sides", {
  problems <- two_mode_problems(two_mode_values(6, 8, 12), c(2, 2), c("nul", "com"), "bin")
  problem <- problems$native
  args <- quorvane:::two_mode_args(c(1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4), problem)
  expect_silent(quorvane:::native_two_mode_search(args))
  across <- args
  across$parArr[1] <- 13L  # a column unit listed in a row cluster
  expect_error(quorvane:::native_two_mode_search(across), "twoModeSearch: parArr")
  short <- args
  short$cluSize <- short$cluSize[-1]
  expect_error(quorvane:::native_two_mode_search(short), "cluSize must be")
  wrong <- args
  wrong$relDiag <- 1L  # two-mode blocks have no diagonal
  expect_error(quorvane:::native_two_mode_search(wrong), "not searched from sums")
})

test_that("the memory check counts a two-mode fit on its own values", {
  skip_on_os(c("windows", "mac"))
  # Under a limit of about 1.5 GB, the embedding of 50 + 10,000 units would
  # be refused (2.5 copies of 10,050^2 cells, 2 GB); the fit of the 50 x
  # 10,000 values needs a few megabytes. Its structured starts would need
  # the distances of the 10,000 columns.
  out <- native_in_child(c(
    "try_call <- function(expr) cat(tryCatch({ expr; 'done' }, error = conditionMessage), '\\n')",
    "set.seed(1); m <- matrix(rbinom(5e5, 1, 0.1), 50)",
    "try_call(suppressWarnings(fit_blockmodel(m, c(2, 1), n_starts = 1, structured = FALSE,",
    "                                         seed = 1)))",
    "try_call(fit_blockmodel(m, c(2, 1), n_starts = 1, seed = 1))"),
    limit_kb = 1500000)
  expect_identical(out[1], "done ")
  expect_match(out[2], "`network` asks for a fit of 50 x 10000 units, which needs 2.2[0-9] GB")
})

test_that("the copies a fit no longer makes leave the values as they were", {
  # The ties of one binary relation: the values themselves where they are
  # already 0 and 1, otherwise a new array, as (M > threshold) * 1 was.
  cases <- list(zero_one = c(0, 1, 1, 0, 0, 1), negative_zero = c(0, -0, 1, 1, 0, 0),
                counts = c(0, 2, 3, 0, 1, 5), below = c(-1, 0.5, 1, 0, 2, 0),
                missing = c(0, NA, 1, 1, 0, 0))
  for (threshold in c(0, 0.5, 1, -1)) for (name in names(cases)) {
    M <- array(cases[[name]], c(2, 3, 1), list(c("a", "b"), c("x", "y", "z"), "R1"))
    model <- list(nRel = 1, approach = "bin", threshold = threshold)
    old <- M > threshold
    storage.mode(old) <- "double"
    # Bit for bit: a tie array must not keep a -0 of the values.
    expect_true(identical(quorvane:::model_network(M, model), old, num.eq = FALSE),
                info = paste(name, threshold))
  }
  # Integer input becomes the same array of doubles.
  m <- matrix(c(0L, 1L, 2L, 1L, 0L, 3L), 2)
  expect_identical(quorvane:::as_network(m)$M, quorvane:::as_network(m * 1)$M)
  # Scaling by the largest absolute value, and distances from one reshaped copy.
  for (x in list(c(-8, 3, 0.5), c(0.25, -0.5), c(3, NaN), numeric(0), c(-Inf, 1))) {
    top <- max(abs(x), 0)
    old <- if (is.finite(top) && top > 1) x * 2^-ceiling(log2(top)) else x
    expect_identical(quorvane:::power_scaled(x), old)
  }
  set.seed(3)
  M <- array(rbinom(4 * 5 * 2, 3, 0.4), c(4, 5, 2))
  uncalled <- function(d) `attr<-`(d, "call", NULL)
  expect_identical(uncalled(quorvane:::profile_distances(M)), uncalled(stats::dist(matrix(M, 4))))
  expect_identical(uncalled(quorvane:::profile_distances(M, "cols")),
                   uncalled(stats::dist(matrix(aperm(M, c(2, 1, 3)), 5))))
})
