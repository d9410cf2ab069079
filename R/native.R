# Every call into the native library: the argument lists of its entry
# points, built from the package's own structures, and the partition forms
# they use.

native_call <- function(entry, args) {
  do.call(.C, c(list(entry), args, PACKAGE = "quorvaneOld"))
}

# Array form of a partition given as cluster numbers 1..k: one column of n
# entries per cluster listing its units (0-based) in ascending order.
partition_arrays <- function(codes, k) {
  n <- length(codes)
  size <- tabulate(codes, k)
  arr <- integer(n * k)
  ord <- order(codes, seq_len(n))
  arr[(codes[ord] - 1L) * n + sequence(size)] <- ord - 1L
  list(size = size, arr = arr)
}

# Cluster numbers 1..k of n units from the array form.
codes_from_arrays <- function(size, arr, n) {
  codes <- integer(n)
  for (c in seq_along(size)) {
    units <- arr[(c - 1L) * n + seq_len(size[c])]
    codes[units + 1L] <- c
  }
  codes
}

# The arguments of critFun, in its order: the network M (nr x nc x nRel),
# the candidate arrays of a model, row and column partitions in array form
# and fresh output arrays. The optimisers take the same arguments with
# their own ones inserted.
criterion_args <- function(M, arrays, rows, cols, changed = c(-1L, -1L),
                           incremental = 0L) {
  d <- dim(M)
  kr <- length(rows$size); kc <- length(cols$size)
  Q <- kr * kc * arrays$nRel
  list(M = M, nr = d[1], nc = d[2], nRel = arrays$nRel, isTwoMode = 0L, unused6 = 0L,
       relDiag = arrays$relDiag, nColClu = as.integer(kc), nRowClu = as.integer(kr),
       rowCluSize = rows$size, colCluSize = cols$size, rowParArr = rows$arr,
       colParArr = cols$arr, relApproach = arrays$relApproach, maxCand = arrays$maxCand,
       nCand = arrays$nCand, candType = arrays$candType, bestType = integer(Q),
       bestErr = double(Q), candErr = double(Q * arrays$maxCand), crit = double(1),
       incremental = incremental, changedRowClu = changed, changedColClu = changed,
       jointTypes = arrays$jointTypes, candRegFun = arrays$candRegFun,
       relHomFun = arrays$relHomFun, candUsePreSpecVal = arrays$candUsePreSpecVal,
       candPreSpecVal = arrays$candPreSpecVal, candWeight = arrays$candWeight)
}

# critFun on a row and a column partition (cluster numbers 1..k).
native_crit <- function(M, arrays, row_codes, kr, col_codes, kc) {
  rows <- partition_arrays(row_codes, kr)
  cols <- if (identical(row_codes, col_codes)) rows else partition_arrays(col_codes, kc)
  res <- native_call("critFun", criterion_args(M, arrays, rows, cols))
  res[c("bestType", "bestErr", "candErr", "crit")]
}

# optPar ("first") or optParMulti ("several") from cluster numbers `codes`
# of a one-mode problem. Returns the partitions found as cluster numbers
# (the final one first), the number of passes and of ties.
native_search <- function(codes, problem) {
  n <- problem$n; k <- problem$k
  start <- partition_arrays(codes, k)
  crit <- criterion_args(problem$M, problem$arrays, start, start, changed = c(0L, 0L),
                         incremental = problem$incremental)
  weight <- match("candWeight", names(crit))
  limits <- list(minUnits = problem$min_units, unused31 = 0L,
                 maxUnits = problem$max_units, unused33 = 0L, nBest = 0L, nPasses = 0L)
  tail <- list(candWeight = crit$candWeight, moveAllowed = problem$move_allowed)
  if (problem$method == "first") {
    res <- native_call("optPar", c(crit[-weight], limits, tail))
    found <- list(codes_from_arrays(res$rowCluSize, res$rowParArr, n))
  } else {
    vecs <- rep(-1L, n * problem$max_best)
    vecs[seq_len(n)] <- codes - 1L  # column 0 holds the start until improved
    at <- match("rowParArr", names(crit)) - 1L
    res <- native_call("optParMulti", c(
      crit[seq_len(at)], list(parVec = codes - 1L, unused13 = 0L),
      crit[-c(seq_len(at), weight)], limits, tail,
      list(maxBest = problem$max_best, unused41 = 0L, bestParVecs = vecs)))
    stored <- min(res$nBest, problem$max_best)
    vecs <- matrix(res$bestParVecs, n)[, seq_len(stored), drop = FALSE] + 1L
    written <- which(colSums(vecs < 1L) == 0)
    found <- c(list(res$parVec + 1L), lapply(written, function(j) vecs[, j]))
  }
  list(found = found, passes = res$nPasses, ties = res$nBest)
}

# A regular-equivalence routine on M (n x n x nRel values, or the two
# matrices of the two-matrix routines) from the start values E.
native_regular <- function(routine, M, E, n, nRel, iter) {
  native_call(routine, list(M = as.double(M), E = E, n = as.integer(n),
                            nRel = as.integer(nRel), iter = as.integer(iter)))$E
}
