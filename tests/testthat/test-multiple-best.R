# What optParMulti guarantees on fixed problems; its trials and tie draws
# are followed step by step in test-independent-search.R.

# The partitions one move or exchange away from the 0-based clusters vec
# (k clusters), each as a vector.
multi_neighbours <- function(vec, k) {
  out <- list()
  for (u in seq_along(vec)) for (c in setdiff(seq_len(k) - 1L, vec[u])) {
    moved <- vec
    moved[u] <- c
    out[[length(out) + 1L]] <- moved
  }
  for (u in seq_along(vec)) for (v in seq_along(vec)) {
    if (vec[u] < vec[v]) out[[length(out) + 1L]] <- replace(vec, c(u, v), vec[c(v, u)])
  }
  out
}

multi_value <- function(p, vec, k) {
  clusters <- lapply(seq_len(k) - 1L, function(c) which(vec == c) - 1L)
  form <- native_par_arr(clusters, length(vec), fill = 0L)
  opt_crit(p, form$size, form$arr)$crit
}

# A local optimum of a random network whose neighbours include exactly
# `ties` partitions of the same value; also the tied neighbours.
multi_optimum_with_ties <- function(ties, weights) {
  for (seed in 1:300) {
    set.seed(seed)
    M <- opt_random_network(6)
    p <- opt_problem(M, sample(0:1, 6, TRUE), 2, weight = weights())
    r <- native_optPar(p)
    vec <- native_par_vec(r$rowCluSize, r$rowParArr, 6)
    p <- opt_problem(M, vec, 2, weight = p$candWeight)
    neighbours <- multi_neighbours(vec, 2)
    tied <- Filter(function(w) multi_value(p, w, 2) == r$crit, neighbours)
    if (length(tied) == ties) return(list(p = p, vec = vec, tied = tied))
  }
  stop("no such network")
}

test_that("optParMulti returns partitions of the value it reports", {
  for (i in seq_along(opt_cases)) {
    s <- opt_setup(opt_cases[[i]])
    set.seed(i)
    maxBest <- 3L
    r <- native_optParMulti(s$p, incremental = 1L, minUnits = s$minUnits,
                            maxUnits = s$maxUnits, moveAllowed = s$allowed,
                            maxBest = maxBest)
    e <- opt_crit(s$p, r$rowCluSize, r$rowParArr)
    expect_identical(r[c("bestType", "bestErr", "crit")],
                     e[c("bestType", "bestErr", "crit")])
    stored <- matrix(r$bestParVecs, s$p$nr)[, seq_len(min(r$nBest, maxBest)),
                                           drop = FALSE]
    if (r$nPasses == 1L) stored <- stored[, -1L, drop = FALSE]
    for (vec in c(list(r$parVec), asplit(stored, 2))) {
      expect_identical(multi_value(s$p, as.integer(vec), s$p$nRowClu), r$crit)
    }
  }
})

test_that("a local optimum without ties ends after one pass without drawing", {
  o <- multi_optimum_with_ties(0, function() runif(8, 0.5, 2))
  set.seed(3)
  before <- .Random.seed
  r <- native_optParMulti(o$p, incremental = 1L, maxBest = 2L)
  expect_identical(.Random.seed, before)
  expect_identical(r[c("rowCluSize", "rowParArr", "parVec", "nBest", "nPasses", "bestParVecs")],
                   list(rowCluSize = o$p$rowCluSize, rowParArr = o$p$rowParArr,
                        parVec = o$vec, nBest = 1L, nPasses = 1L,
                        bestParVecs = rep(-1L, 12)))
  e <- opt_crit(o$p)
  expect_identical(r[names(e)], e)
})

test_that("one tied neighbour is stored in column 1 and is the best half the time", {
  o <- multi_optimum_with_ties(1, function() 1)
  tie <- o$tied[[1]]
  returned <- character(0)
  for (seed in 1:30) {
    set.seed(seed)
    r <- native_optParMulti(o$p, maxBest = 2L)
    expect_identical(c(r$nBest, r$nPasses), c(2L, 1L))
    expect_identical(r$bestParVecs, c(-1L, -1L, -1L, -1L, -1L, -1L, tie))
    expect_identical(r$rowParArr, o$p$rowParArr)
    expect_true(identical(r$parVec, tie) || identical(r$parVec, o$vec))
    returned[seed] <- if (identical(r$parVec, tie)) "tie" else "start"
  }
  expect_setequal(returned, c("tie", "start"))
})

test_that("a strict improvement restarts the count in column 0", {
  s <- opt_setup(opt_cases[[13]])
  set.seed(1)
  r <- native_optParMulti(s$p, incremental = 1L, maxBest = 2L)
  expect_gt(r$nPasses, 1L)
  expect_identical(r$nBest, 1L)
  expect_identical(r$bestParVecs[seq_len(s$p$nr)], r$parVec)
})

test_that("updateResults copies the first elements of every part of an evaluation", {
  set.seed(29)
  # n, nRel, nColClu, nRowClu, maxCand
  shapes <- list(c(4, 1, 2, 2, 3), c(5, 2, 3, 3, 1), c(3, 1, 0, 2, 2),
                 c(0, 2, 1, 1, 2), c(6, 3, 1, 1, 4), c(2, 0, 2, 2, 2),
                 c(3, 2, 2, 2, 3))
  for (sh in shapes) {
    n <- sh[1]; k <- sh[4]; Q <- sh[2] * sh[3] * sh[4]; S <- Q * sh[5]
    counts <- c(CluSize = k, ParArr = n * k, BestType = Q, BestErr = Q,
                CandErr = S, Crit = 1)
    src <- list(CluSize = sample(0:9, k, TRUE), ParArr = sample(0:9, n * k, TRUE),
                BestType = sample(0:8, Q, TRUE), BestErr = runif(Q),
                CandErr = runif(S), Crit = runif(1))
    # Destinations one longer than what is copied: the last element stays.
    dst <- lapply(src, function(x) rep(-1, length(x) + 1L))
    a <- c(list(n = n, nRel = sh[2], nColClu = sh[3], nRowClu = k, maxCand = sh[5]),
           stats::setNames(src, paste0("src", names(src))),
           stats::setNames(dst, paste0("dst", names(dst))))
    args <- native_args("updateResults", a)
    got <- native_call("updateResults", a)
    for (part in names(src)) {
      from <- args[[paste0("src", part)]]
      expected <- c(from, -1)
      storage.mode(expected) <- storage.mode(from)
      expect_identical(got[[paste0("dst", part)]], expected, info = paste(toString(sh), part))
      expect_identical(got[[paste0("src", part)]], from)
    }
  }
})
