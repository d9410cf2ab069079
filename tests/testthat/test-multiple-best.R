multi_max_best <- c(1L, 2L, 5L)

# Values of every neighbour of a partition, in the search's order.
multi_neighbour_values <- function(p, size, arr) {
  values <- double(0)
  opt_neighbours(size, arr, p$n, p$k, opt_allowed(p$k), 0L, p$n,
                 opt_ascending_order, function(w) {
                   values[length(values) + 1L] <<- opt_crit(p, w$size, w$arr)$crit
                   FALSE
                 }, function(i, c) NULL)
  values
}

# A local optimum of a random network whose neighbours include exactly
# `ties` partitions of the same value.
multi_optimum_with_ties <- function(ties, weights) {
  for (seed in 1:300) {
    set.seed(seed)
    M <- opt_random_network(6)
    p <- opt_problem(M, sample(0:1, 6, TRUE), 2, weight = weights())
    r <- opt_par(p)
    p <- opt_problem(M, opt_parVec(r$size, r$arr, 6), 2, weight = p$weight)
    values <- multi_neighbour_values(p, p$size, p$arr)
    if (sum(values == r$crit) == ties) return(p)
  }
  stop("no such network")
}

test_that("optParMulti follows the trials and tie draws of the reference search", {
  for (i in seq_along(opt_cases)) {
    case <- opt_cases[[i]]
    s <- opt_setup(case)
    maxBest <- multi_max_best[(i - 1L) %% 3L + 1L]
    # One column more than maxBest: it must stay as it was.
    columns <- rep(-1L, s$p$n * (maxBest + 1L))
    for (incremental in 0:1) {
      got <- opt_with_seed(200 + i, function()
        opt_multi(s$p, incremental, s$minUnits, s$maxUnits, s$allowed, maxBest,
                  columns))
      ref <- opt_with_seed(200 + i, function()
        opt_ref_multi(s$p, s$minUnits, s$maxUnits, s$allowed, maxBest, columns))
      label <- paste("case", case$seed, "incremental", incremental)
      expect_identical(got$result, ref$result[names(got$result)], label = label)
      expect_identical(got$seed, ref$seed, label = label)
      expect_identical(tail(got$result$bestParVecs, s$p$n), rep(-1L, s$p$n))
    }
  }
})

test_that("optParMulti returns partitions of the value it reports", {
  for (i in seq_along(opt_cases)) {
    s <- opt_setup(opt_cases[[i]])
    set.seed(i)
    maxBest <- 3L
    r <- opt_multi(s$p, 1L, s$minUnits, s$maxUnits, s$allowed, maxBest)
    e <- opt_crit(s$p, r$size, r$arr)
    expect_identical(r[c("bestType", "bestErr", "crit")],
                     e[c("bestType", "bestErr", "crit")])
    stored <- matrix(r$bestParVecs, s$p$n)[, seq_len(min(r$nBest, maxBest)),
                                          drop = FALSE]
    if (r$nPasses == 1L) stored <- stored[, -1L, drop = FALSE]
    for (vec in c(list(r$parVec), asplit(stored, 2))) {
      form <- opt_parArr(as.integer(vec), s$p$k)
      expect_identical(opt_crit(s$p, form$size, form$arr)$crit, r$crit)
    }
  }
})

test_that("a local optimum without ties ends after one pass without drawing", {
  p <- multi_optimum_with_ties(0, function() runif(8, 0.5, 2))
  set.seed(3)
  before <- .Random.seed
  r <- opt_multi(p, 1L, maxBest = 2L)
  expect_identical(.Random.seed, before)
  expect_identical(r[c("size", "arr", "parVec", "nBest", "nPasses", "bestParVecs")],
                   list(size = p$size, arr = p$arr, parVec = p$parVec,
                        nBest = 1L, nPasses = 1L, bestParVecs = rep(-1L, 12)))
  e <- opt_crit(p, p$size, p$arr)
  expect_identical(r[names(e)], e)
})

test_that("one tied neighbour is stored in column 1 and is the best half the time", {
  p <- multi_optimum_with_ties(1, function() 1)
  start <- opt_crit(p, p$size, p$arr)$crit
  vecs <- list()
  opt_neighbours(p$size, p$arr, p$n, p$k, opt_allowed(2), 0L, p$n,
                 opt_ascending_order, function(w) {
                   if (opt_crit(p, w$size, w$arr)$crit == start)
                     vecs[[length(vecs) + 1L]] <<- opt_parVec(w$size, w$arr, p$n)
                   FALSE
                 }, function(i, c) NULL)
  tie <- vecs[[1]]
  returned <- character(0)
  for (seed in 1:30) {
    set.seed(seed)
    r <- opt_multi(p, 0L, maxBest = 2L)
    expect_identical(c(r$nBest, r$nPasses), c(2L, 1L))
    expect_identical(r$bestParVecs, c(-1L, -1L, -1L, -1L, -1L, -1L, tie))
    expect_identical(r$arr, p$arr)
    expect_true(identical(r$parVec, tie) || identical(r$parVec, p$parVec))
    returned[seed] <- if (identical(r$parVec, tie)) "tie" else "start"
  }
  expect_setequal(returned, c("tie", "start"))
})

test_that("a strict improvement restarts the count in column 0", {
  s <- opt_setup(opt_cases[[13]])
  set.seed(1)
  r <- opt_multi(s$p, 1L, maxBest = 2L)
  expect_gt(r$nPasses, 1L)
  expect_identical(r$nBest, 1L)
  expect_identical(r$bestParVecs[seq_len(s$p$n)], r$parVec)
})

test_that("maxBest 0 stores nothing", {
  s <- opt_setup(opt_cases[[2]])
  got <- opt_with_seed(1, function() opt_multi(s$p, 0L, maxBest = 0L))
  ref <- opt_with_seed(1, function() opt_ref_multi(s$p, maxBest = 0L))
  expect_identical(got$result, ref$result[names(got$result)])
  expect_identical(got$seed, ref$seed)
  expect_identical(got$result$bestParVecs, integer(0))
})

test_that("optParMulti refuses two-mode networks without writing or drawing", {
  s <- opt_setup(opt_cases[[1]])
  set.seed(1)
  before <- .Random.seed
  out <- capture.output(r <- opt_multi(s$p, maxBest = 1L, isTwoMode = 1L))
  expect_identical(out, paste("Optimization of two-mode networks is corrently",
                              "supported through one-mode networks."))
  expect_identical(.Random.seed, before)
  Q <- s$p$k^2
  expect_identical(r, list(size = s$p$size, arr = s$p$arr, parVec = s$p$parVec,
                           bestType = integer(Q), bestErr = double(Q),
                           candErr = double(Q * 2), crit = 0,
                           trialClu = c(-1L, -1L), nBest = 0L, nPasses = 0L,
                           bestParVecs = rep(-1L, s$p$n)))
})

test_that("updateResults copies a partition with its evaluation", {
  update <- function(n, nRel, nColClu, nRowClu, maxCand, src, dst)
    .C("updateResults", as.integer(n), as.integer(nRel), as.integer(nColClu),
       as.integer(nRowClu), as.integer(maxCand), src$size, src$arr,
       src$bestType, src$bestErr, src$candErr, src$crit, size = dst$size,
       arr = dst$arr, bestType = dst$bestType, bestErr = dst$bestErr,
       candErr = dst$candErr, crit = dst$crit, PACKAGE = "quorvaneOld")[
         c("size", "arr", "bestType", "bestErr", "candErr", "crit")]
  src <- list(size = c(2L, 1L), arr = c(0L, 2L, 5L, 1L, 7L, 7L),
              bestType = 1:8, bestErr = as.double(1:8) / 3,
              candErr = as.double(1:24) / 7, crit = 4.5)
  dst <- list(size = c(0L, 0L), arr = integer(6), bestType = integer(8),
              bestErr = double(8), candErr = double(24), crit = 0)
  expect_identical(update(3, 2, 2, 2, 3, src, dst), src)
  # Without block-relations only the value and the partition are copied.
  src$bestType <- 1L
  src$bestErr <- 1
  src$candErr <- 1
  dst$bestType <- 0L
  dst$bestErr <- 0
  dst$candErr <- 0
  got <- update(3, 2, 0, 2, 3, src, dst)
  expect_identical(got, c(src[c("size", "arr")], dst[c("bestType", "bestErr",
                                                       "candErr")],
                          src["crit"]))
})
