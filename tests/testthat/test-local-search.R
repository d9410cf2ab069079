# What optPar guarantees on fixed problems; its draws and trials are
# followed step by step in test-independent-search.R.

opt_search <- function(s, search = native_optPar, ...) {
  search(s$p, minUnits = s$minUnits, maxUnits = s$maxUnits, moveAllowed = s$allowed, ...)
}

test_that("optPar returns the full evaluation of its final partition", {
  for (case in opt_cases) {
    s <- opt_setup(case)
    for (incremental in 0:1) {
      set.seed(case$seed)
      r <- opt_search(s, incremental = incremental)
      e <- opt_crit(s$p, r$rowCluSize, r$rowParArr)
      expect_identical(r[c("bestType", "bestErr", "crit")],
                       e[c("bestType", "bestErr", "crit")])
      # Every unit listed exactly once.
      n <- s$p$nr
      listed <- unlist(lapply(seq_len(s$p$nRowClu) - 1L, function(c)
        r$rowParArr[c * n + seq_len(r$rowCluSize[c + 1L])]))
      expect_identical(sort(listed), seq_len(n) - 1L)
    }
  }
})

test_that("optPar is deterministic under the same seed and depends on it", {
  s <- opt_setup(list(n = 10, k = 3, seed = 11))
  runs <- lapply(c(5, 5, 6), function(seed)
    opt_with_seed(seed, function() native_optPar(s$p, incremental = 1L)))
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
      r <- native_optPar(p, moveAllowed = allowed)
      e <- opt_crit(p)
      expect_identical(r[c("rowCluSize", "rowParArr")], p[c("rowCluSize", "rowParArr")])
      expect_identical(r[names(e)], e)
      expect_identical(c(r$nPasses, r$nBest), c(1L, 1L))
    }
  }
})

test_that("optPar only exchanges when the size limits forbid every move", {
  s <- opt_setup(list(n = 8, k = 3, seed = 13))
  for (limits in list(c(8L, 8L), c(0L, 0L), c(max(s$p$rowCluSize), 8L))) {
    set.seed(3)
    r <- native_optPar(s$p, minUnits = limits[1], maxUnits = limits[2])
    expect_identical(r$rowCluSize, s$p$rowCluSize)
    expect_identical(r$crit, opt_crit(s$p, r$rowCluSize, r$rowParArr)$crit)
    expect_lte(r$crit, opt_crit(s$p)$crit)
  }
})

test_that("optPar may empty a cluster when minUnits is 0", {
  # Blocks that involve cluster 1 weigh ten times as much, so every unit is
  # best in cluster 0.
  set.seed(15)
  M <- opt_random_network(5, 0.5)
  weight <- c(1, 1, rep(10, 6))
  p <- opt_problem(M, c(0L, 0L, 0L, 0L, 1L), 2, weight = weight)
  r <- native_optPar(p, minUnits = 0L)
  expect_identical(r$rowCluSize, c(5L, 0L))
  expect_identical(r$crit, opt_crit(p, c(5L, 0L), r$rowParArr)$crit)
  r <- native_optPar(p, minUnits = 1L)
  expect_identical(r$rowCluSize, c(4L, 1L))
})

test_that("optPar counts equal trials of the final pass and accepts none", {
  # With the null block type only, every partition of an empty network is
  # worth 0.
  M <- array(0, c(5, 5, 1))
  p <- opt_problem(M, c(0L, 1L, 0L, 2L, 0L), 3, cand = 0L)
  set.seed(1)
  r <- native_optPar(p, incremental = 1L)
  sizes <- p$rowCluSize
  exchanges <- sum(outer(sizes, sizes)[upper.tri(diag(3))])
  expect_identical(r$nBest, as.integer(1 + 5 * 2 + exchanges))
  expect_identical(r$nPasses, 1L)
  expect_identical(r$rowParArr, p$rowParArr)
  # Forbidding moves out of cluster 0 leaves the trials from clusters 1, 2.
  allowed <- opt_allowed(3)
  allowed[1:3] <- 0L
  r <- native_optPar(p, incremental = 1L, moveAllowed = allowed)
  expect_identical(r$nBest, as.integer(1 + 2 * 2 + sizes[2] * sizes[3]))
})

test_that("the optimisers report memory they cannot obtain as an R error", {
  # No clusters, but the criterion's scratch for 2^31 - 1 candidates.
  code <- c(
    'source(file.path(Sys.getenv("OPT_HELPERS"), "helper-native.R"))',
    'p <- native_problem(array(0, c(2, 2, 1)), list(), types = "nul")',
    'for (f in list(native_optPar, native_optParMulti)) {',
    '  r <- try(f(p, maxCand = .Machine$integer.max, moveAllowed = integer(0)), silent = TRUE)',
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
  searches <- list(
    optPar = list(passes = 10L, run = function(incremental)
      native_optPar(p, incremental = incremental)),
    optParMulti = list(passes = 2L, run = function(incremental)
      native_optParMulti(p, incremental = incremental, maxBest = 3L)))
  for (name in names(searches)) {
    runs <- lapply(0:1, function(incremental) opt_with_seed(22, function() {
      r <- searches[[name]]$run(incremental)
      r[names(r) != "incremental"]
    }))
    expect_gt(runs[[1]]$result$nPasses, searches[[name]]$passes)
    expect_identical(runs[[1]], runs[[2]], info = name)
  }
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
  expect_identical(opt_crit(p)$crit, NaN)
  for (search in list(native_optPar, native_optParMulti)) {
    set.seed(1)
    r <- search(p)
    expect_identical(r$crit, NaN)
    expect_identical(c(r$nPasses, r$nBest), c(1L, 1L))
    expect_identical(r$rowParArr, p$rowParArr)
  }
})
