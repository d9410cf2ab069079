# The criterion: smallest weighted error per block and relation, summed in
# block order; incremental evaluation and the joint choice of types.

big <- 1e16  # big + 1 rounds back to big: sums depend on their order

# Four units in two clusters with exactly one tie in each of the four
# blocks, so that every block's null error is 1 and its weight is its value.
one_tie_per_block <- function() {
  M <- matrix(0, 4, 4)
  M[1, 1] <- M[1, 3] <- M[3, 1] <- M[3, 3] <- 1
  M
}

# Weights that make the weighted errors of blocks b = 0..3 equal to v.
weights_by_block <- function(v) {
  function(row, col, rel) v[(col - 1) * 2 + row]
}

test_that("the smaller error wins, the earlier candidate among equals", {
  M <- matrix(c(0, 1, 1,
                0, 0, 1,
                1, 0, 1), 3, byrow = TRUE)
  r <- native_critFun(native_problem(M, c(1, 1, 1), types = c("nul", "com")))
  expect_identical(r$candErr, c(5, 4))
  expect_identical(r$bestErr, 4)
  expect_identical(r$bestType, 1L)
  expect_identical(r$crit, 4)
  E <- matrix(c(1, 0,
                0, 1), 2, byrow = TRUE)
  r <- native_critFun(native_problem(E, c(1, 1), types = c("nul", "com")))
  expect_identical(r$candErr, c(2, 2))
  expect_identical(r$bestType, 0L)
})

test_that("weights multiply the errors before the choice", {
  B <- matrix(c(1, 1, 1, 0, 0, 0, 0), 1)  # nul 3, com 4
  p <- list(rows = list(1L), cols = list(1:7))
  r <- native_critFun(native_problem(B, p, types = c("nul", "com"), weights = c(1, 0.5)))
  expect_identical(r$candErr, c(3, 2))
  expect_identical(r$bestType, 1L)
  expect_identical(r$bestErr, 2)
  expect_identical(r$crit, 2)
})

test_that("no candidate below infinity gives infinity and the type of slot 0", {
  M <- one_tie_per_block()
  # Slot 0 of the whole array holds "com"; block 2 has no candidates.
  types <- function(row, col, rel) if (row == 1 && col == 1) "com" else "nul"
  r <- native_critFun(native_problem(M, c(1, 1, 2, 2), types = types, nCand = c(1, 1, 0, 1)))
  expect_identical(r$bestErr, c(3, 1, Inf, 1))
  expect_identical(r$bestType, c(1L, 0L, 1L, 0L))
  expect_identical(r$crit, Inf)
  expect_true(is.nan(r$candErr[3]))  # never evaluated
  # A candidate whose error is NaN never wins either.
  N <- M
  N[2, 3] <- NaN
  r <- native_critFun(native_problem(N, c(1, 1, 2, 2), types = types))
  expect_identical(r$bestErr, c(3, 1, Inf, 1))
  expect_identical(r$bestType[3], 1L)
  expect_true(is.nan(r$candErr[3]))
})

test_that("no clusters give 0 and leave the outputs alone", {
  M <- matrix(1, 2, 2)
  for (p in list(list(rows = list(), cols = list(1:2)),
                 list(rows = list(1:2), cols = list()))) {
    r <- native_critFun(native_problem(M, p, types = "nul"), fill = 7,
                        bestType = 5L, bestErr = 7, candErr = 7)
    expect_identical(r$crit, 0)
    expect_identical(r[c("bestType", "bestErr", "candErr")],
                     list(bestType = 5L, bestErr = 7, candErr = 7))
  }
})

test_that("the criterion adds blocks column cluster outer, row cluster inner", {
  v <- c(big, 1, -big, 1)
  expected <- ((big + 1) + -big) + 1
  expect_false(identical(expected, ((big + -big) + 1) + 1))
  for (joint in c(FALSE, TRUE)) {
    r <- native_critFun(native_problem(one_tie_per_block(), c(1, 1, 2, 2), types = "nul",
                                       weights = weights_by_block(v), jointTypes = joint))
    expect_identical(r$bestErr, v)
    expect_identical(r$crit, expected, info = joint)
  }
})

test_that("relations are added in order within each block", {
  M <- array(0, c(2, 2, 2))
  M[1, 1, ] <- M[2, 1, ] <- 1  # blocks 0 and 1: one tie in every relation
  w <- list(c(big, 1), c(-big, 1))
  expected <- ((big + 1) + -big) + 1
  expect_false(identical(expected, ((big + -big) + 1) + 1))
  for (joint in c(FALSE, TRUE)) {
    r <- native_critFun(native_problem(
      M, c(1, 2), types = "nul", jointTypes = joint,
      weights = function(row, col, rel) if (col == 1) w[[row]][rel] else 1))
    expect_identical(r$crit, expected, info = joint)
  }
})

test_that("blocks that are not measured add their stored errors in place", {
  M <- one_tie_per_block()
  v <- c(big, 1, -big, 1)
  old <- native_critFun(native_problem(M, c(1, 1, 2, 2), types = "nul",
                                       weights = weights_by_block(v)))
  # Only cluster 2 (0-based 1) changed: block 0 is taken from storage.
  stored <- old
  stored$bestErr[1] <- big
  r <- native_critFun(native_problem(M, c(1, 1, 2, 2), types = "nul",
                                     weights = weights_by_block(c(0, v[-1]))),
                      incremental = 1L, changedRowClu = c(1L, 1L),
                      changedColClu = c(1L, 1L), from = stored)
  expect_identical(r$crit, ((big + 1) + -big) + 1)
  # Changed clusters matching no block: nothing is measured, even on a
  # network that would give NaN, and the stored arrays are left alone.
  stored$bestType <- c(8L, 7L, 6L, 5L)
  stored$candErr <- c(9, 9, 9, 9)
  N <- M
  N[] <- NaN
  r <- native_critFun(native_problem(N, c(1, 1, 2, 2), types = "nul"),
                      incremental = 1L, from = stored)
  expect_identical(r$crit, ((big + 1) + -big) + 1)
  expect_identical(r[c("bestType", "bestErr", "candErr")],
                   stored[c("bestType", "bestErr", "candErr")])
})

test_that("the joint choice takes one position for all relations", {
  B <- array(0, c(2, 3, 2))
  B[1, 1, 1] <- 1            # relation 1: nul 1, com 5 (weight 0.8: 4)
  B[, , 2] <- 1
  B[2, 3, 2] <- 0            # relation 2: nul 5, com 1
  p <- list(rows = list(1:2), cols = list(1:3))
  w <- function(row, col, rel) if (rel == 1) c(1, 0.8) else c(1, 1)
  r <- native_critFun(native_problem(B, p, types = c("nul", "com"), weights = w,
                                     jointTypes = TRUE))
  expect_identical(r$candErr, c(1, 4, 5, 1))
  expect_identical(r$bestType, c(1L, 1L))
  expect_identical(r$bestErr, c(4, 1))
  expect_identical(r$crit, 5)
  r <- native_critFun(native_problem(B, p, types = c("nul", "com"), weights = w))
  expect_identical(r$bestType, c(0L, 1L))
  expect_identical(r$crit, 2)
})

test_that("the joint sums cover every position, evaluated or not", {
  B <- array(0, c(1, 2, 2))
  B[1, 1, ] <- 1  # nul 1, com 1 in both relations
  p <- list(rows = list(1L), cols = list(1:2))
  types <- function(row, col, rel) if (rel == 1) c("nul", "com") else "nul"
  problem <- native_problem(B, p, types = types, maxCand = 2, jointTypes = TRUE,
                            weights = function(row, col, rel) if (rel == 1) c(2, 1.5) else 1)
  # Relation 2 lists one candidate; its second position holds a stale value.
  for (stale in c(-1, 0, NaN)) {
    r <- native_critFun(problem, candErr = c(NaN, NaN, NaN, stale))
    pick_second <- isTRUE(1.5 + stale < 2 + 1)
    expect_identical(r$bestType, if (pick_second) c(1L, 0L) else c(0L, 0L),
                     info = stale)
    expect_identical(r$crit, if (pick_second) 1.5 + stale else 3, info = stale)
  }
  # No finite joint sum: position 0 is taken.
  problem$candWeight <- c(NaN, NaN, NaN, 0)
  r <- native_critFun(problem, candErr = c(NaN, NaN, NaN, NaN))
  expect_identical(r$bestType, c(0L, 0L))
  expect_true(is.nan(r$crit))
})

test_that("diagonal blocks use the relation's mode, the others plain", {
  M <- matrix(c(1, 1, 0, 1,
                1, 1, 1, 0,
                0, 1, 1, 0,
                0, 0, 1, 1), 4, byrow = TRUE)
  p <- c(1, 1, 2, 2)
  modes <- c("plain", "diag", "ignoreDiag")
  for (d in modes) {
    r <- native_critFun(native_problem(M, p, types = c("nul", "com"), diag = d))
    for (i in 1:2) for (j in 1:2) {
      units_r <- which(p == j)
      units_c <- which(p == i)
      sub <- M[units_r, units_c]
      mode <- if (i == j) d else "plain"
      want <- sapply(c("nul", "com"), function(t) native_block_error(sub, t, diag = mode))
      s <- ((i - 1) * 2 + (j - 1)) * 2 + 1:2
      expect_identical(r$candErr[s], unname(want), info = paste(d, i, j))
    }
  }
  # Each relation its own mode.
  A <- array(c(M, M), c(4, 4, 2))
  r <- native_critFun(native_problem(A, p, types = "com", diag = c("ignoreDiag", "plain")))
  expect_identical(r$bestErr[1:2], c(native_block_error(M[1:2, 1:2], "com", diag = "ignoreDiag"),
                                     native_block_error(M[1:2, 1:2], "com")))
})

test_that("empty clusters and one-unit clusters are ordinary blocks", {
  M <- matrix(c(1, 1, 0,
                1, 1, 0,
                0, 1, 0.5), 3, byrow = TRUE)
  p <- list(1:2, integer(0), 3L)
  for (d in c("plain", "diag", "ignoreDiag")) {
    r <- native_critFun(native_problem(M, p, types = c("com", "nul"), diag = d))
    # the three blocks of the empty cluster are 0; the one-unit diagonal
    # block of unit 3 (value 0.5) is 0 under the diagonal variants
    cell <- function(j, i) r$bestErr[(i - 1) * 3 + j]
    for (k in 1:3) {
      expect_identical(cell(2, k), 0, info = d)
      expect_identical(cell(k, 2), 0, info = d)
    }
    expect_identical(cell(1, 1), 0)
    expect_identical(cell(3, 3), if (d == "plain") 0.5 else 0, info = d)
    expect_identical(cell(3, 1), 1)  # row 3, columns 1, 2: one tie
    expect_identical(cell(1, 3), 0)
  }
})

# Moves and exchanges as the optimisers make them on cluster lists.
crit_move <- function(clusters, c1, u, c2) {
  x <- clusters[[c1]][u]
  clusters[[c2]] <- c(clusters[[c2]], x)
  last <- length(clusters[[c1]])
  clusters[[c1]][u] <- clusters[[c1]][last]
  clusters[[c1]] <- clusters[[c1]][-last]
  clusters
}

crit_exchange <- function(clusters, c1, u, c2, v) {
  x <- clusters[[c1]][u]
  clusters[[c1]][u] <- clusters[[c2]][v]
  clusters[[c2]][v] <- x
  clusters
}

test_that("incremental evaluation after a move or exchange equals a full one", {
  set.seed(2024)
  all_types <- names(native_codes$type)
  for (rep in 1:25) {
    n <- sample(6:12, 1)
    k <- sample(2:4, 1)
    nRel <- sample(1:3, 1)
    M <- array(rbinom(n * n * nRel, 1, 0.4), c(n, n, nRel))
    clusters <- split(sample(n), rep_len(seq_len(k), n))
    names(clusters) <- NULL
    maxCand <- 3L
    Q <- k * k * nRel
    types <- replicate(Q, sample(all_types, sample(0:3, 1, prob = c(1, 4, 4, 4))),
                       simplify = FALSE)
    weights <- lapply(types, function(t) round(runif(length(t), 0.1, 3), 2))
    joint <- rep %% 3 == 0
    opts <- list(approach = sample(c("bin", "val", "hom"), nRel, TRUE),
                 types = types, weights = weights, maxCand = maxCand,
                 diag = sample(c("plain", "diag", "ignoreDiag"), nRel, TRUE),
                 preSpec = 0.5, jointTypes = joint)
    full <- function(cl, ...) native_critFun(do.call(native_problem, c(list(M, cl), opts)), ...)
    old <- full(clusters)
    for (trial in 1:6) {
      c1 <- sample(which(lengths(clusters) > 0), 1)
      c2 <- sample(setdiff(seq_len(k), c1), 1)
      u <- sample(length(clusters[[c1]]), 1)
      new <- if (trial %% 2 == 1 || length(clusters[[c2]]) == 0) {
        crit_move(clusters, c1, u, c2)
      } else {
        crit_exchange(clusters, c1, u, c2, sample(length(clusters[[c2]]), 1))
      }
      changed <- c(c1, c2) - 1L
      inc <- full(new, incremental = 1L, changedRowClu = changed,
                  changedColClu = changed, from = old)
      want <- full(new)
      info <- paste("rep", rep, "trial", trial)
      expect_identical(inc$crit, want$crit, info = info)
      expect_identical(inc$bestErr, want$bestErr, info = info)
      expect_identical(inc$bestType, want$bestType, info = info)
      expect_identical(inc$candErr, want$candErr, info = info)
      clusters <- new
      old <- inc
    }
  }
})

test_that("a failed allocation is an R error, not a crash", {
  skip_on_os("windows")
  script <- tempfile(fileext = ".R")
  # Slots for the joint sums of 2^31 - 1 candidates cannot be had.
  writeLines(c(
    "library(quorvane)",
    sprintf("source(%s)", deparse(normalizePath(test_path("helper-native.R")))),
    "p <- native_problem(matrix(0), 1L, types = 'nul')",
    "r <- tryCatch(native_critFun(p, maxCand = .Machine$integer.max, nCand = 0L),",
    "  error = function(e) conditionMessage(e))",
    "cat(r, '\\n')"), script)
  rscript <- file.path(R.home("bin"), "Rscript")
  out <- system2("bash", c("-c", shQuote(sprintf("ulimit -v 4000000; %s %s 2>&1",
                                                 rscript, script))),
                 stdout = TRUE, env = child_libs())
  expect_true(any(grepl("critFun: could not allocate scratch memory", out)),
              info = paste(out, collapse = "\n"))
})

# The dispatch tables, seen through the errors their entries give.

block_error <- function(type, approach, diag = "plain", M = valued_example, ...) {
  native_block_error(M, type, approach = approach, diag = diag, ...)
}

test_that("the binary average type is the valued average", {
  ones_diagonal <- matrix(c(1, 0, 0,
                            1, 1, 0,
                            0, 0, 1), 3, byrow = TRUE)
  for (M in list(valued_example, ones_diagonal, matrix(1, 1, 1))) {
    for (d in c("plain", "diag", "ignoreDiag")) {
      for (p in c(0.5, 1, 2)) {
        expect_identical(block_error("avg", "bin", d, M, preSpec = p),
                         block_error("avg", "val", d, M, preSpec = p),
                         info = paste(d, p))
      }
    }
  }
  # An all-1 diagonal reaches p = 0.5: the diagonal term is 0, leaving the
  # off-diagonal shortfall (2 * 3 * 0.5 - 1).
  expect_identical(block_error("avg", "bin", "diag", ones_diagonal, preSpec = 0.5), 2)
  # And on random blocks of random networks.
  set.seed(21)
  for (diag in 0:2) for (k in 1:10) {
    binary <- indep_crit_block_case(1L, 7L, diag, "real")
    valued <- binary
    valued$relApproach[valued$relApproach == 1L] <- 2L
    expect_identical(indep_crit_native(binary), indep_crit_native(valued))
  }
})

test_that("the homogeneity average type is the complete type", {
  set.seed(4)
  for (diag in 0:2) for (homFun in 0:1) for (use in 0:3) for (k in 1:3) {
    average <- indep_crit_block_case(0L, 7L, diag, "real", homFun = homFun, use = use)
    complete <- average
    complete$candType[complete$candType == 7L] <- 1L
    errors <- c("bestErr", "candErr", "crit")
    expect_identical(indep_crit_native(average)[errors], indep_crit_native(complete)[errors],
                     info = paste(diag, homFun, use))
  }
})

test_that("the homogeneity entries reach the homogeneity functions", {
  squares <- sum(valued_example^2)
  expect_identical(block_error("nul", "hom", homFun = "ss"), squares)
  expect_identical(block_error("nul", "hom", homFun = "ad"), sum(abs(valued_example)))
  expect_identical(block_error("com", "hom", homFun = "ss"), squares - (13 * 13) / 9)
  five <- diag(5, 3)
  for (d in c("diag", "ignoreDiag")) {
    expect_identical(block_error("nul", "hom", d, five), 0, info = d)
  }
  expect_identical(block_error("nul", "hom", "plain", five), 75)
  B <- matrix(c(1, 2, 3,
                3, 2, 1), 2, byrow = TRUE)
  expect_equal(block_error("reg", "hom", M = B, regFun = "max"), 4 / 3)
  expect_identical(block_error("rre", "hom", M = B, regFun = "max"), 0)
  expect_equal(block_error("cre", "hom", M = B, regFun = "max"), 4 / 3)
})

test_that("the do-not-care type is 0 everywhere", {
  N <- matrix(NaN, 2, 2)
  for (a in c("hom", "bin", "val")) for (d in c("plain", "diag", "ignoreDiag")) {
    expect_identical(block_error("dnc", a, d), 0, info = paste(a, d))
    expect_identical(block_error("dnc", a, d, N), 0, info = paste(a, d))
    expect_identical(block_error("dnc", a, d, rows = integer(0)), 0)
  }
})

test_that("the types without a diagonal variant use one function in all modes", {
  M <- matrix(c(0, 3, 1, 2,
                2, 0, 0, 1,
                1, 4, 2, 0,
                0, 1, 5, 3), 4, byrow = TRUE)
  for (a in c("hom", "bin", "val")) for (type in c("cfn", "rfn", "reg", "cre", "rre", "dnc")) {
    for (f in c("max", "sum", "mean")) for (h in c("ss", "ad")) {
      args <- list(M = M, regFun = f, homFun = h, usePreSpec = 1, preSpec = 2)
      plain <- do.call(block_error, c(list(type, a, "plain"), args))
      for (d in c("diag", "ignoreDiag")) {
        expect_identical(do.call(block_error, c(list(type, a, d), args)), plain,
                         info = paste(a, type, d, f, h))
      }
    }
  }
})

test_that("each relation is judged under its own approach", {
  A <- array(c(valued_example, valued_example), c(3, 3, 2))
  r <- native_critFun(native_problem(A, list(1:3), approach = c("bin", "val"), types = "com",
                                     preSpec = 2))
  expect_identical(r$bestErr, c(block_error("com", "bin"), block_error("com", "val", preSpec = 2)))
  expect_false(identical(r$bestErr[1], r$bestErr[2]))
})
