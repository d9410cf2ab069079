# optPar and optParMulti evaluate trials from maintained summaries where that
# is exact; optParCellwise and optParMultiCellwise evaluate every trial cell
# by cell. Both must give the same bits in every output and leave the random
# stream in the same state.

# A random search on a small integer network: random candidates (every
# block type and summary), diagonal modes, weights, tie values, joint types,
# size limits, forbidden pairs and empty clusters; each relation's approach
# drawn from `approach`.
summary_case <- function(seed, approach = 1L, tie_values = c(0, 0.5, 1, 2),
                         types = 0:8, centres = 0L, homFun = 0L, unit = 1) {
  set.seed(seed)
  pick <- function(x, size = 1) x[sample.int(length(x), size, replace = TRUE)]
  n <- pick(c(1L, 2L, 3L, 5L, 7L, 9L, 12L, 20L))
  k <- pick(1:4)
  nRel <- pick(1:2)
  values <- pick(list(c(0, 1), c(0, 1), c(-2, -1, 0, 1, 3), c(0, 0, 0, 1, 2),
                      0:5))[[1]]
  M <- array(pick(values, n * n * nRel) * unit, c(n, n, nRel))
  maxCand <- pick(1:4)
  p <- opt_problem(M, sample.int(k, n, replace = TRUE) - 1L, k,
                   cand = rep(0L, maxCand), approach = pick(approach, nRel),
                   diag = pick(0:2, nRel))
  Q <- k * k * nRel
  p$candType <- pick(types, Q * maxCand)
  p$candUsePreSpecVal <- pick(centres, Q * maxCand)
  p$relHomFun <- pick(homFun, nRel)
  p$nCand <- pick(c(maxCand, maxCand, 0:maxCand), Q)
  p$candWeight <- pick(c(1, 1, 0.5, 2, 1 / 3), Q * maxCand)
  p$candPreSpecVal <- pick(tie_values, Q * maxCand)
  p$candRegFun <- pick(0:2, Q * maxCand)
  p$jointTypes <- pick(c(0L, 0L, 1L))
  allowed <- opt_allowed(k)
  if (k > 1 && runif(1) < 0.3) allowed[pick(seq_len(k * k), 2)] <- 0L
  list(p = p, allowed = allowed, incremental = pick(0:1),
       minUnits = pick(c(0L, 0L, 1L, 2L)), maxUnits = pick(c(n, n, 3L)),
       maxBest = pick(1:3))
}

# Both optimisers, summaries against cell by cell, from the same seed.
expect_same_searches <- function(s, label) {
  force(s)  # builds its case with draws of its own
  runs <- function(par, multi) list(
    first = opt_with_seed(1, function()
      native_optPar(s$p, incremental = s$incremental, minUnits = s$minUnits,
                    maxUnits = s$maxUnits, moveAllowed = s$allowed, entry = par)),
    several = opt_with_seed(2, function()
      native_optParMulti(s$p, incremental = s$incremental, minUnits = s$minUnits,
                         maxUnits = s$maxUnits, moveAllowed = s$allowed,
                         maxBest = s$maxBest, entry = multi)))
  got <- runs("optPar", "optParMulti")
  want <- runs("optParCellwise", "optParMultiCellwise")
  expect_identical(got, want, label = label)
  invisible(got)
}

test_that("searches from summaries equal cell-by-cell searches on binary networks", {
  passes <- 0L
  for (seed in 1:150) {
    got <- expect_same_searches(summary_case(seed), paste("seed", seed))
    passes <- max(passes, got$first$result$nPasses, got$several$result$nPasses)
  }
  # The cases reach searches of several passes, not only one.
  expect_gt(passes, 3L)
})

test_that("searches from summaries equal cell-by-cell searches on valued networks", {
  # Tie values on a grid keep the summaries of complete blocks in use; a
  # tie value of 0.1 in a complete block sends the search cell by cell.
  for (seed in 1:150) {
    s <- summary_case(seed, approach = c(2L, 2L, 1L), tie_values = c(0, 1, 2, 3))
    expect_same_searches(s, paste("seed", seed))
  }
  for (seed in 151:170) {
    s <- summary_case(seed, approach = 2L, tie_values = c(0, 0.1, 1, 2))
    expect_same_searches(s, paste("seed", seed))
  }
  # More distinct integer tie values than are worth a copy each.
  for (seed in 171:190) {
    s <- summary_case(seed, approach = 2L, tie_values = 0:7)
    expect_same_searches(s, paste("seed", seed))
  }
})

test_that("searches from summaries equal cell-by-cell searches on homogeneity networks", {
  # Sums of squares and absolute deviations of null, complete and average
  # blocks about their own centre, zero and tie values on the values' grid
  # or finer, in every diagonal mode; ssPmin about tie values above every
  # value, adPmin about any.
  for (seed in 1:200) {
    s <- summary_case(seed, approach = c(0L, 0L, 1L), types = c(0L, 1L, 7L, 8L),
                      tie_values = c(0, 1, 2, -1, 0.5, 1.25), centres = 0:2,
                      homFun = 0:1)
    expect_same_searches(s, paste("seed", seed))
  }
  for (seed in 201:250) {
    s <- summary_case(seed, approach = 0L, types = c(0L, 1L, 7L),
                      tie_values = c(5, 6, 7.5), centres = c(3L, 3L, 0:2))
    expect_same_searches(s, paste("seed", seed))
    s <- summary_case(seed, approach = 0L, types = c(0L, 1L, 7L), homFun = 1L,
                      tie_values = c(-1, 0, 1, 2.5, 6), centres = c(3L, 3L, 0:2))
    expect_same_searches(s, paste("seed", seed))
  }
  # The regular and functional types with every summary and centre.
  for (seed in 251:400) {
    s <- summary_case(seed, approach = c(0L, 0L, 2L), homFun = 0:1, centres = 0:3,
                      types = c(2:6, 8L, 0:1), tie_values = c(0, 1, 2.5, 7))
    expect_same_searches(s, paste("seed", seed))
  }
  # Cell by cell: ssPmin about tie values below some value.
  for (seed in 401:420) {
    s <- summary_case(seed, approach = 0L, types = c(0L, 1L, 7L),
                      tie_values = c(0, 1), centres = 3L)
    expect_same_searches(s, paste("seed", seed))
  }
})

test_that("searches from summaries equal cell-by-cell searches on networks of halves and quarters", {
  # Values and tie values that are multiples of 1/2, 1/4 or 1/8 (tie values
  # on a finer grid than the values too) under every approach.
  units <- c(0.5, 0.25, 0.125)
  for (seed in 1:120) {
    unit <- units[seed %% 3 + 1]
    approach <- list(1L, 2L, c(2L, 1L), 0L)[[seed %% 4 + 1]]
    types <- if (identical(approach, 0L)) c(0L, 1L, 7L, 8L) else 0:8
    s <- summary_case(seed, approach = approach, unit = unit, types = types,
                      tie_values = c(0, 0.25, 0.5, 1.75, 2, 3), centres = 0:2)
    expect_same_searches(s, paste("seed", seed, "unit", unit))
  }
})

test_that("searches from summaries equal cell-by-cell searches on larger networks", {
  cases <- list(
    list(n = 40, k = 3, cand = c(0L, 1L)),
    list(n = 40, k = 4, cand = c(0L, 1L, 4L, 3L, 2L)),
    list(n = 30, k = 3, cand = c(0L, 5L, 6L, 1L), diag = 1L, thin = 0.2),
    list(n = 30, k = 2, cand = c(0L, 1L, 7L), diag = 2L, nRel = 2L,
         preSpec = 0.9),
    # Valued tie strengths 1 to 5 on the planted ties.
    list(n = 30, k = 3, cand = c(0L, 1L), diag = 1L, approach = 2L, preSpec = 3),
    list(n = 30, k = 3, cand = c(1L, 4L, 5L, 6L), approach = 2L, preSpec = 4,
         regFun = 0L),
    list(n = 30, k = 3, cand = c(0L, 4L, 2L, 3L), approach = 2L, preSpec = 2,
         regFun = 1L, diag = 2L),
    list(n = 25, k = 3, cand = c(4L, 5L, 6L, 7L), approach = 2L, preSpec = 2,
         regFun = 2L, diag = 1L),
    # Regular blocks with the mean: trials first measured with bounds of
    # their ordered sums, many of them ties.
    list(n = 40, k = 4, cand = c(0L, 1L, 7L, 4L), approach = 2L, preSpec = 2,
         regFun = 2L),
    list(n = 30, k = 3, cand = c(4L, 0L), approach = 2L, preSpec = 1.5,
         regFun = 1L, nRel = 2L),
    # About two ties per unit: trials count only the lines they change.
    list(n = 80, k = 3, cand = c(4L, 5L, 6L, 2L, 3L), degree = 2),
    # Line maxima at five levels, often carried by one cell of a cluster or
    # below the top level: trials change only such lines.
    list(n = 60, k = 4, cand = c(0L, 4L, 5L, 6L), approach = 0L, regFun = 0L, degree = 8,
         valued = TRUE),
    list(n = 60, k = 3, cand = c(0L, 1L, 4L, 2L), approach = 2L, regFun = 0L, preSpec = 2,
         degree = 8),
    # Line maxima at 60 levels, mostly carried by one cell and below the
    # top: their sums and sums of squares, about the own mean (and zero,
    # for the functional types).
    list(n = 60, k = 4, cand = c(0L, 4L, 5L, 6L), approach = 0L, regFun = 0L, degree = 20,
         valued = TRUE, levels = 60L),
    list(n = 50, k = 3, cand = c(0L, 2L, 3L, 1L), approach = 0L, regFun = 0L, degree = 30,
         valued = TRUE, levels = 60L),
    # Homogeneity: sums of squares about the own mean and a tie value.
    list(n = 40, k = 4, cand = c(0L, 1L), approach = 0L, diag = 1L),
    list(n = 30, k = 3, cand = c(0L, 7L, 1L), approach = 0L, diag = 2L,
         preSpec = 1, centre = 1L, nRel = 2L),
    # Absolute deviations about the median, and about the larger of it
    # and a tie value.
    list(n = 40, k = 4, cand = c(0L, 1L), approach = 0L, homFun = 1L, diag = 1L),
    list(n = 30, k = 3, cand = c(0L, 1L), approach = 0L, homFun = 1L, preSpec = 1,
         centre = 3L),
    # Regular and functional types from line summaries.
    list(n = 30, k = 3, cand = c(4L, 5L, 6L), approach = 0L, regFun = 1L),
    list(n = 30, k = 3, cand = c(0L, 5L, 6L, 2L, 3L), approach = 0L, homFun = 1L,
         regFun = 1L, diag = 1L),
    list(n = 25, k = 3, cand = c(0L, 4L, 1L), approach = 0L, regFun = 2L,
         preSpec = 1, centre = 1L))
  for (case in cases) {
    set.seed(case$n + case$k)
    nRel <- if (is.null(case$nRel)) 1L else case$nRel
    M <- if (is.null(case$degree))
      array(replicate(nRel, opt_planted_network(case$n, case$k)),
            c(case$n, case$n, nRel))
    else opt_random_network(case$n, case$degree / case$n, nRel)
    if (!is.null(case$thin)) M[] <- M * (runif(length(M)) < case$thin)
    approach <- if (is.null(case$approach)) 1L else case$approach
    levels <- if (is.null(case$levels)) 5L else case$levels
    if (approach == 2L || isTRUE(case$valued)) M[] <- M * sample.int(levels, length(M), TRUE)
    p <- opt_problem(M, sample.int(case$k, case$n, TRUE) - 1L, case$k,
                     cand = case$cand, approach = rep(approach, nRel),
                     regFun = if (is.null(case$regFun)) 0L else case$regFun,
                     diag = if (is.null(case$diag)) 0L else case$diag,
                     homFun = if (is.null(case$homFun)) 0L else case$homFun,
                     preSpec = if (is.null(case$preSpec)) 0.4 else case$preSpec)
    if (!is.null(case$centre)) p$candUsePreSpecVal[] <- case$centre
    for (incremental in 0:1) {
      s <- list(p = p, allowed = opt_allowed(case$k), incremental = incremental,
                minUnits = 1L, maxUnits = case$n, maxBest = 3L)
      got <- expect_same_searches(s, paste(case$n, case$k, incremental))
      expect_gt(got$first$result$nPasses, 1L)
    }
  }
})

test_that("searches from summaries equal cell-by-cell searches with the means of valued lines", {
  # Regular, row- and column-regular blocks with the mean: trials are first
  # measured with bounds from the block totals, then from the lines. Tie
  # values on and off the values' grid, negative values, infinite tie
  # values; beside the null, complete and average types.
  for (seed in 1:150) {
    s <- summary_case(seed, approach = c(2L, 2L, 1L), types = c(0L, 1L, 4L, 5L, 6L, 7L),
                      tie_values = c(0, 0.3, 1, 2, 2.5, Inf, -Inf))
    s$p$candRegFun[] <- 2L
    expect_same_searches(s, paste("seed", seed))
  }
  # Planted valued networks where the regular blocks are chosen: the
  # bounds of the blocks they fit are 0, those of the others decide.
  cases <- expand.grid(cand = list(c(0L, 4L), c(0L, 5L, 6L), c(0L, 1L, 7L, 4L)),
                       preSpec = c(1, 1.3), diag = 0:2)
  passes <- 0L
  chosen <- integer()
  for (i in seq_len(nrow(cases))) {
    set.seed(i)
    n <- 24L; k <- 3L
    group <- sample.int(k, n, TRUE)
    tied <- outer(group, group, function(a, b) b == a | b == a %% k + 1)
    M <- array(as.double(runif(n * n) < ifelse(tied, 0.6, 0.05)) *
                 sample.int(5, n * n, TRUE), c(n, n, 1))
    p <- opt_problem(M, sample.int(k, n, TRUE) - 1L, k, cand = cases$cand[[i]],
                     approach = 2L, regFun = 2L, diag = cases$diag[i],
                     preSpec = cases$preSpec[i])
    for (incremental in 0:1) {
      s <- list(p = p, allowed = opt_allowed(k), incremental = incremental,
                minUnits = 1L, maxUnits = n, maxBest = 3L)
      got <- expect_same_searches(s, paste("case", i, incremental))
      passes <- max(passes, got$first$result$nPasses)
      chosen <- union(chosen, got$first$result$bestType)
    }
  }
  # The searches run for several passes and end with regular blocks.
  expect_gt(passes, 3L)
  expect_true(any(c(4L, 5L, 6L) %in% chosen))
})

test_that("searches from summaries equal cell-by-cell searches on embedded two-mode networks", {
  # Rows and columns of a two-mode network as units of one network: ties
  # only from rows to columns, blocks other than row cluster by column
  # cluster do not count, and units move only among clusters of their kind.
  for (seed in 1:6) {
    set.seed(seed)
    nr <- 6L + seed %% 3L; nc <- 5L; kr <- 2L; kc <- 1L + seed %% 2L
    N <- nr + nc; K <- kr + kc
    M <- array(0, c(N, N, 1))
    M[seq_len(nr), nr + seq_len(nc), 1] <- as.double(runif(nr * nc) < 0.4)
    start <- c(sample.int(kr, nr, TRUE) - 1L, kr + sample.int(kc, nc, TRUE) - 1L)
    types <- matrix(8L, K, K)
    types[seq_len(kr), kr + seq_len(kc)] <- 4L
    p <- opt_problem(M, start, K, cand = 0L)
    p$candType <- c(types)
    kind <- rep(1:2, c(kr, kc))
    s <- list(p = p, allowed = as.integer(outer(kind, kind, "==")),
              incremental = seed %% 2L, minUnits = 1L, maxUnits = N,
              maxBest = 2L)
    expect_same_searches(s, paste("seed", seed))
  }
})

test_that("networks the summaries cannot represent exactly are searched cell by cell", {
  set.seed(3)
  M <- opt_random_network(9, 0.4)
  tenth <- M; tenth[2, 5, 1] <- 0.1
  fine <- M; fine[3, 3, 1] <- 2^-40
  huge <- M; huge[4, 1, 1] <- 2^60
  infinite <- M; infinite[1, 1, 1] <- Inf
  # Squares beyond the exact sums, sums whose square is.
  squares <- M; squares[5, 2, 1] <- 2^27
  squared_sum <- M * 2^24
  start <- sample.int(3, 9, TRUE) - 1L
  hom <- function(M, cand = c(0L, 1L), ...)
    opt_problem(M, start, 3, cand = cand, approach = 0L, ...)
  problems <- list(
    tenth = opt_problem(tenth, start, 3, cand = c(0L, 1L, 4L)),
    fine = opt_problem(fine, start, 3, cand = c(0L, 1L, 4L)),
    huge = opt_problem(huge, start, 3, cand = c(0L, 1L)),
    infinite = opt_problem(infinite, start, 3, cand = c(0L, 1L)),
    homogeneity = hom(M, cand = c(0L, 1L, 4L)),
    homogeneity_tenth = hom(tenth),
    homogeneity_squares = hom(squares),
    homogeneity_squared_sum = hom(squared_sum, diag = 1L),
    homogeneity_tie_tenth = hom(M, preSpec = 0.1),
    # Absolute deviations: a tenth, 65 distinct values, sums beyond 2^52.
    absolute_tenth = hom(tenth, homFun = 1L),
    absolute_levels = hom(array(sample(c(0:64, 0:15)), c(9, 9, 1)), homFun = 1L),
    maxima_levels = hom(array(sample(c(0:64, 0:15)), c(9, 9, 1)), cand = c(2L, 4L)),
    absolute_huge = hom(M * 2^50, homFun = 1L, diag = 1L),
    absolute_tie_tenth = hom(M, preSpec = 0.1, homFun = 1L))
  problems$homogeneity_tie_tenth$candUsePreSpecVal[] <- 1L
  problems$absolute_tie_tenth$candUsePreSpecVal[] <- 3L
  for (name in names(problems)) {
    p <- problems[[name]]
    a <- native_args("optPar", native_optPar_args(p, incremental = 1L))
    cmp <- indep_search_compare(a, indep_search_native("optPar"),
                                indep_search_optpar_model, 4)
    expect_identical(cmp$native, cmp$model, label = name)
    expect_identical(cmp$seed_native, cmp$seed_model, label = name)
    expect_same_searches(list(p = p, allowed = opt_allowed(3), incremental = 0L,
                              minUnits = 0L, maxUnits = 9L, maxBest = 2L),
                         name)
  }
})
