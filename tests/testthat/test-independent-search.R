# The native optimisers against independent R models of their loops, on many
# small random problems with ties, empty clusters and restrictions. Every
# output array, the console output and .Random.seed afterwards must agree.

indep_search_mismatches <- function(seeds, optimiser, modify = identity,
                                    rng_seed = function(s) 1000L + s) {
  model <- switch(optimiser, optPar = indep_search_optpar_model,
                  optParMulti = indep_search_multi_model)
  bad <- character(0)
  for (s in seeds) {
    a <- indep_search_args(optimiser, modify(indep_search_case(s)))
    cmp <- indep_search_compare(a, indep_search_native(optimiser), model, rng_seed(s))
    d <- indep_search_diff(cmp)
    if (!identical(cmp$seed_native, cmp$seed_model)) d <- c(d, "random state")
    if (!identical(cmp$out_native, cmp$out_model)) d <- c(d, "console")
    if (length(d) > 0L)
      bad <- c(bad, sprintf("case %d: %s", s, paste(d, collapse = ", ")))
  }
  bad
}

test_that("optPar follows its model on random problems", {
  expect_identical(indep_search_mismatches(1:400, "optPar"), character(0))
})

test_that("optParMulti follows its model on random problems", {
  expect_identical(indep_search_mismatches(1:400, "optParMulti"),
                   character(0))
})

test_that("both optimisers draw from R's stream under another generator", {
  for (optimiser in c("optPar", "optParMulti")) {
    bad <- indep_search_with_rng("L'Ecuyer-CMRG", function()
      indep_search_mismatches(401:440, optimiser))
    expect_identical(bad, character(0), info = optimiser)
  }
})

# Restrictions that shape the neighbourhood, each applied to many problems.
indep_search_variants <- list(
  "no pair allowed" = function(p) { p$moveAllowed[] <- 0L; p },
  "only pairs towards a higher cluster" = function(p) {
    p$moveAllowed <- as.integer(outer(seq_len(p$k), seq_len(p$k), "<"))
    p
  },
  "only pairs towards a lower cluster" = function(p) {
    p$moveAllowed <- as.integer(outer(seq_len(p$k), seq_len(p$k), ">"))
    p
  },
  "no moves by minUnits" = function(p) { p$minUnits <- p$n; p },
  "no moves by maxUnits" = function(p) { p$maxUnits <- 0L; p },
  "moves may empty clusters" = function(p) {
    p$minUnits <- 0L; p$maxUnits <- 1000L; p
  },
  "all errors tie" = function(p) { p$candWeight[] <- 0; p },
  "incremental" = function(p) { p$incremental <- 1L; p },
  "full evaluations, joint types" = function(p) {
    p$incremental <- 0L; p$jointTypes <- 1L; p
  },
  "one stored partition" = function(p) {
    p$maxBest <- 1L; p$bestParVecs <- rep(-6L, p$n); p
  },
  "no stored partition" = function(p) {
    p$maxBest <- 0L; p$bestParVecs <- integer(0); p
  }
)

test_that("restricted neighbourhoods follow the models", {
  for (name in names(indep_search_variants)) {
    for (optimiser in c("optPar", "optParMulti")) {
      bad <- indep_search_mismatches(501:540, optimiser,
                                     indep_search_variants[[name]])
      expect_identical(bad, character(0), info = paste(name, optimiser))
    }
  }
})

test_that("without any allowed pair only the orders are drawn", {
  # One draw per cluster, per position and per other cluster.
  p <- indep_search_variants[["no pair allowed"]](indep_search_case(7))
  set.seed(3)
  r <- native_call("optPar", indep_search_args("optPar", p))
  after <- .Random.seed
  set.seed(3)
  runif(p$k + sum(p$rowCluSize) * p$k)
  expect_identical(after, .Random.seed)
  expect_identical(r[c("nPasses", "nBest")], list(nPasses = 1L, nBest = 1L))
  expect_identical(r$rowParArr, p$rowParArr)
})

test_that("two-mode requests are refused without reading, writing or drawing", {
  refusals <- c(
    optPar = "Optimization of two-mode networks is not yet supported",
    optParMulti = paste("Optimization of two-mode networks is corrently supported",
                        "through one-mode networks."))
  for (optimiser in names(refusals)) for (isTwoMode in c(1L, -1L)) {
    p <- indep_search_case(11)
    p$isTwoMode <- isTwoMode
    # Sizes far beyond the arrays: nothing but the switch may be read.
    p$nr <- p$nc <- 100000L
    p$nRowClu <- 1000L
    a <- indep_search_args(optimiser, p)
    set.seed(5)
    out <- capture.output(res <- native_call(optimiser, a))
    after <- .Random.seed
    set.seed(5)
    info <- paste(optimiser, isTwoMode)
    expect_identical(after, .Random.seed, info = info)
    expect_identical(out, refusals[[optimiser]], info = info)
    expect_identical(res, a, info = info)
  }
})

test_that("randomCall draws the integer part of a uniform times m", {
  for (m in c(1L, 2L, 3L, 7L, 1000L, .Machine$integer.max, 0L, -1L, -5L)) {
    set.seed(17)
    got <- replicate(20, native_call("randomCall", list(m = m, result = -99L))$result)
    after <- .Random.seed
    set.seed(17)
    expect_identical(got, as.integer(trunc(runif(20) * m)), info = m)
    expect_identical(after, .Random.seed, info = m)
  }
})
