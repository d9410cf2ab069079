test_that("optPar follows the draws and trials of the reference search", {
  for (case in opt_cases) {
    s <- opt_setup(case)
    for (incremental in 0:1) {
      got <- opt_with_seed(100 + case$seed, function()
        opt_par(s$p, incremental, s$minUnits, s$maxUnits, s$allowed))
      ref <- opt_with_seed(100 + case$seed, function()
        opt_ref_par(s$p, s$minUnits, s$maxUnits, s$allowed))
      label <- paste("case", case$seed, "incremental", incremental)
      expect_identical(got$result, ref$result[names(got$result)], label = label)
      expect_identical(got$seed, ref$seed, label = label)
    }
  }
})

test_that("optPar returns the full evaluation of its final partition", {
  for (case in opt_cases) {
    s <- opt_setup(case)
    for (incremental in 0:1) {
      set.seed(case$seed)
      r <- opt_par(s$p, incremental, s$minUnits, s$maxUnits, s$allowed)
      e <- opt_crit(s$p, r$size, r$arr)
      expect_identical(r[c("bestType", "bestErr", "crit")],
                       e[c("bestType", "bestErr", "crit")])
      expect_identical(sum(r$size), s$p$n)
      expect_setequal(r$arr[unlist(lapply(seq_len(s$p$k) - 1L, function(c)
        c * s$p$n + seq_len(r$size[c + 1L])))], seq_len(s$p$n) - 1L)
    }
  }
})

test_that("optPar is deterministic under the same seed and depends on it", {
  s <- opt_setup(list(n = 10, k = 3, seed = 11))
  runs <- lapply(c(5, 5, 6), function(seed)
    opt_with_seed(seed, function() opt_par(s$p, 1L)))
  expect_identical(runs[[1]], runs[[2]])
  expect_false(identical(runs[[1]]$seed, runs[[3]]$seed))
})

test_that("optPar makes no trial with one cluster or with every pair forbidden", {
  set.seed(12)
  M <- opt_random_network(6)
  for (k in 1:3) {
    p <- opt_problem(M, (0:5) %% k, k)
    for (allowed in list(opt_allowed(k), rep(0L, k * k))) {
      if (k > 1 && all(allowed == 1L)) next
      r <- opt_par(p, moveAllowed = allowed)
      e <- opt_crit(p, p$size, p$arr)
      expect_identical(r$size, p$size)
      expect_identical(r$arr, p$arr)
      expect_identical(r[names(e)], e)
      expect_identical(c(r$nPasses, r$nBest), c(1L, 1L))
    }
  }
})

test_that("optPar only exchanges when the size limits forbid every move", {
  s <- opt_setup(list(n = 8, k = 3, seed = 13))
  for (limits in list(c(8L, 8L), c(0L, 0L), c(max(s$p$size), 8L))) {
    got <- opt_with_seed(3, function() opt_par(s$p, 0L, limits[1], limits[2]))
    ref <- opt_with_seed(3, function() opt_ref_par(s$p, limits[1], limits[2]))
    expect_identical(got$result$size, s$p$size)
    expect_identical(got$result, ref$result[names(got$result)])
    expect_identical(got$seed, ref$seed)
  }
})

test_that("optPar may empty a cluster when minUnits is 0", {
  # Blocks that involve cluster 1 weigh ten times as much, so every unit is
  # best in cluster 0.
  set.seed(15)
  M <- opt_random_network(5, 0.5)
  weight <- c(1, 1, rep(10, 6))
  p <- opt_problem(M, c(0L, 0L, 0L, 0L, 1L), 2, weight = weight)
  r <- opt_par(p, minUnits = 0L)
  expect_identical(r$size, c(5L, 0L))
  expect_identical(r$crit, opt_crit(p, c(5L, 0L), r$arr)$crit)
  r <- opt_par(p, minUnits = 1L)
  expect_identical(r$size, c(4L, 1L))
})

test_that("optPar counts equal trials of the final pass and accepts none", {
  # With the null block type only, every partition of an empty network is
  # worth 0.
  M <- array(0, c(5, 5, 1))
  p <- opt_problem(M, c(0L, 1L, 0L, 2L, 0L), 3, cand = 0L)
  set.seed(1)
  r <- opt_par(p, 1L)
  sizes <- p$size
  exchanges <- sum(outer(sizes, sizes)[upper.tri(diag(3))])
  expect_identical(r$nBest, as.integer(1 + 5 * 2 + exchanges))
  expect_identical(r$nPasses, 1L)
  expect_identical(r$arr, p$arr)
  # Forbidding moves out of cluster 0 leaves the trials from clusters 1, 2.
  allowed <- opt_allowed(3)
  allowed[1:3] <- 0L
  r <- opt_par(p, 1L, moveAllowed = allowed)
  expect_identical(r$nBest, as.integer(1 + 2 * 2 + sizes[2] * sizes[3]))
})

test_that("optPar refuses two-mode networks without writing or drawing", {
  s <- opt_setup(list(n = 6, k = 2, seed = 14))
  set.seed(1)
  before <- .Random.seed
  out <- capture.output(r <- opt_par(s$p, isTwoMode = 1L))
  expect_identical(out, "Optimization of two-mode networks is not yet supported")
  expect_identical(.Random.seed, before)
  Q <- s$p$k^2
  expect_identical(r, list(size = s$p$size, arr = s$p$arr,
                           bestType = integer(Q), bestErr = double(Q),
                           candErr = double(Q * 2), crit = 0,
                           trialClu = c(-1L, -1L), nBest = 0L, nPasses = 0L))
})

test_that("randomCall draws the integer part of a uniform number times m", {
  for (m in c(1L, 2L, 7L, 1000L)) {
    set.seed(m)
    got <- .C("randomCall", m, r = -1L, PACKAGE = "quorvaneOld")$r
    after <- .Random.seed
    set.seed(m)
    expect_identical(got, as.integer(trunc(runif(1) * m)))
    expect_identical(after, .Random.seed)
  }
})

test_that("the search entry points are exported under their names", {
  for (name in c("optPar", "optParMulti", "updateResults", "randomInt",
                 "randomCall", "parArr2Vec", "parVec2Arr"))
    expect_true(is.loaded(name, PACKAGE = "quorvaneOld"), label = name)
})

test_that("the optimisers report memory they cannot obtain as an R error", {
  # No clusters, but the criterion's scratch for 2^31 - 1 candidates.
  code <- c(
    'source(file.path(Sys.getenv("OPT_HELPERS"), "helper-optimisation.R"))',
    'p <- opt_problem(array(0, c(2, 2, 1)), integer(2), 0L)',
    'p$maxCand <- .Machine$integer.max',
    'for (f in list(opt_par, opt_multi)) {',
    '  r <- try(f(p, moveAllowed = integer(0)), silent = TRUE)',
    '  cat(class(r), conditionMessage(attr(r, "condition")), "\\n")',
    '}',
    'cat("alive\\n")')
  Sys.setenv(OPT_HELPERS = normalizePath(test_path()))
  out <- opt_run_limited(c("library(quorvane)", code))
  expect_identical(trimws(out), c(
    "try-error optPar: could not allocate scratch memory",
    "try-error optParMulti: could not allocate scratch memory",
    "alive"))
})

test_that("incremental and full evaluation give the same longer searches", {
  set.seed(21)
  p <- opt_problem(opt_planted_network(40, 4), sample(0:3, 40, TRUE), 4)
  runs <- lapply(0:1, function(incremental)
    opt_with_seed(22, function() opt_par(p, incremental)))
  expect_gt(runs[[1]]$result$nPasses, 10L)
  expect_identical(runs[[1]], runs[[2]])
  runs <- lapply(0:1, function(incremental)
    opt_with_seed(22, function() opt_multi(p, incremental, maxBest = 3L)))
  expect_gt(runs[[1]]$result$nPasses, 2L)
  expect_identical(runs[[1]], runs[[2]])
})

test_that("a value that is not a number is neither an improvement nor a tie", {
  # Block (0, 0) has no candidate (+Inf); the block holding the infinite
  # cell has weight -1 (-Inf), so most partitions are worth NaN and the
  # others +Inf.
  M <- array(0, c(5, 5, 1))
  M[1, 2, 1] <- Inf
  p <- opt_problem(M, c(1L, 0L, 0L, 1L, 0L), 2, cand = 0L, approach = 2L,
                   weight = -1)
  p$nCand[1] <- 0L
  expect_identical(opt_crit(p, p$size, p$arr)$crit, NaN)
  for (search in list(opt_par, opt_multi)) {
    set.seed(1)
    r <- search(p)
    expect_identical(r$crit, NaN)
    expect_identical(c(r$nPasses, r$nBest), c(1L, 1L))
    expect_identical(r$arr, p$arr)
  }
})
