# Builders for the optimisers' arguments, their calls through .C, and
# reference implementations of both searches in R that evaluate every
# trial with critFun and draw with runif().

# Array form of a partition vector: units of each cluster in ascending order.
opt_parArr <- function(parVec, k) {
  n <- length(parVec)
  arr <- integer(n * k)
  size <- integer(k)
  for (u in seq_len(n) - 1L) {
    c <- parVec[u + 1L]
    arr[c * n + size[c + 1L] + 1L] <- u
    size[c + 1L] <- size[c + 1L] + 1L
  }
  list(size = size, arr = arr)
}

opt_parVec <- function(size, arr, n) {
  vec <- integer(n)
  for (c in seq_along(size) - 1L)
    for (p in seq_len(size[c + 1L]) - 1L) vec[arr[c * n + p + 1L] + 1L] <- c
  vec
}

# A one-mode problem: network M (n x n x nRel), starting partition parVec
# with k clusters, the same candidate types in every block-relation.
opt_problem <- function(M, parVec, k = max(parVec) + 1L, cand = c(0L, 1L),
                        approach = 1L, diag = 0L, weight = 1, regFun = 0L,
                        homFun = 0L, jointTypes = 0L, preSpec = 0) {
  M <- as.double(M)
  n <- as.integer(round(sqrt(length(M) / max(1, length(approach)))))
  nRel <- length(approach)
  k <- as.integer(k)
  form <- opt_parArr(as.integer(parVec), k)
  Q <- k * k * nRel
  maxCand <- length(cand)
  list(M = M, n = n, nRel = nRel, k = k, parVec = as.integer(parVec),
       size = form$size, arr = form$arr, relDiag = rep_len(as.integer(diag), nRel),
       relApproach = as.integer(approach), maxCand = maxCand,
       nCand = rep(maxCand, Q), candType = rep(as.integer(cand), Q),
       jointTypes = as.integer(jointTypes),
       candRegFun = rep(as.integer(regFun), length.out = Q * maxCand),
       relHomFun = rep_len(as.integer(homFun), nRel),
       usePre = integer(Q * maxCand),
       preVal = rep(as.double(preSpec), length.out = Q * maxCand),
       weight = rep(as.double(weight), length.out = Q * maxCand))
}

opt_random_network <- function(n, density = 0.4, nRel = 1L)
  array(as.double(runif(n * n * nRel) < density), c(n, n, nRel))

# Full evaluation of a partition in array form.
opt_crit <- function(p, size, arr, incremental = 0L, changed = c(-1L, -1L),
                     bestType = integer(p$k^2 * p$nRel),
                     bestErr = double(p$k^2 * p$nRel),
                     candErr = double(p$k^2 * p$nRel * p$maxCand)) {
  r <- .C("critFun", p$M, p$n, p$n, p$nRel, 0L, 0L, p$relDiag, p$k, p$k,
          as.integer(size), as.integer(size), as.integer(arr), as.integer(arr),
          p$relApproach, p$maxCand, p$nCand, p$candType,
          bestType = as.integer(bestType), bestErr = as.double(bestErr),
          candErr = as.double(candErr), crit = 0, as.integer(incremental),
          as.integer(changed), as.integer(changed), p$jointTypes, p$candRegFun,
          p$relHomFun, p$usePre, p$preVal, p$weight,
          NAOK = TRUE, PACKAGE = "quorvaneOld")
  r[c("bestType", "bestErr", "candErr", "crit")]
}

opt_allowed <- function(k) rep(1L, k * k)

# optPar through .C (or optParCellwise, which evaluates every trial cell by
# cell); the result holds every output.
opt_par <- function(p, incremental = 0L, minUnits = 0L, maxUnits = p$n,
                    moveAllowed = opt_allowed(p$k), isTwoMode = 0L,
                    entry = "optPar") {
  Q <- p$k^2 * p$nRel
  r <- .C(entry, p$M, p$n, p$n, p$nRel, as.integer(isTwoMode), 0L,
          p$relDiag, p$k, p$k, size = p$size, p$size, arr = p$arr, p$arr,
          p$relApproach, p$maxCand, p$nCand, p$candType,
          bestType = integer(Q), bestErr = double(Q),
          candErr = double(Q * p$maxCand), crit = 0, as.integer(incremental),
          trialClu = c(-1L, -1L), c(-1L, -1L), p$jointTypes, p$candRegFun,
          p$relHomFun, p$usePre, p$preVal, as.integer(minUnits), 0L,
          as.integer(maxUnits), 0L, nBest = 0L, nPasses = 0L, p$weight,
          as.integer(moveAllowed), NAOK = TRUE, PACKAGE = "quorvaneOld")
  r[c("size", "arr", "bestType", "bestErr", "candErr", "crit", "trialClu",
      "nBest", "nPasses")]
}

# optParMulti through .C (or optParMultiCellwise).
opt_multi <- function(p, incremental = 0L, minUnits = 0L, maxUnits = p$n,
                      moveAllowed = opt_allowed(p$k), maxBest = 1L,
                      bestParVecs = rep(-1L, p$n * maxBest), isTwoMode = 0L,
                      entry = "optParMulti") {
  Q <- p$k^2 * p$nRel
  r <- .C(entry, p$M, p$n, p$n, p$nRel, as.integer(isTwoMode), 0L,
          p$relDiag, p$k, p$k, size = p$size, p$size, parVec = p$parVec, 0L,
          arr = p$arr, p$arr, p$relApproach, p$maxCand, p$nCand, p$candType,
          bestType = integer(Q), bestErr = double(Q),
          candErr = double(Q * p$maxCand), crit = 0, as.integer(incremental),
          trialClu = c(-1L, -1L), c(-1L, -1L), p$jointTypes, p$candRegFun,
          p$relHomFun, p$usePre, p$preVal, as.integer(minUnits), 0L,
          as.integer(maxUnits), 0L, nBest = 0L, nPasses = 0L, p$weight,
          as.integer(moveAllowed), as.integer(maxBest), 0L,
          bestParVecs = as.integer(bestParVecs),
          NAOK = TRUE, PACKAGE = "quorvaneOld")
  r[c("size", "arr", "parVec", "bestType", "bestErr", "candErr", "crit",
      "trialClu", "nBest", "nPasses", "bestParVecs")]
}

opt_draw <- function(m) as.integer(trunc(runif(1) * m))

# The working partition after a move of position u of c1 to c2, or after
# the exchange of position u of c1 with position v of c2.
opt_move <- function(size, arr, n, c1, u, c2) {
  arr[c2 * n + size[c2 + 1L] + 1L] <- arr[c1 * n + u + 1L]
  size[c2 + 1L] <- size[c2 + 1L] + 1L
  size[c1 + 1L] <- size[c1 + 1L] - 1L
  arr[c1 * n + u + 1L] <- arr[c1 * n + size[c1 + 1L] + 1L]
  list(size = size, arr = arr)
}
opt_exchange <- function(size, arr, n, c1, u, c2, v) {
  a <- c1 * n + u + 1L
  b <- c2 * n + v + 1L
  arr[c(a, b)] <- arr[c(b, a)]
  list(size = size, arr = arr)
}

# Visits the neighbours of (size, arr) in the optimisers' loop order. order
# takes a vector and returns a function giving its next entry; trial(w)
# returns TRUE to stop the pass.
opt_neighbours <- function(size, arr, n, k, moveAllowed, minUnits, maxUnits,
                           order, trial, trialClu) {
  clusters <- order(seq_len(k) - 1L)
  for (i1 in seq_len(k)) {
    c1 <- clusters()
    trialClu(1L, c1)
    positions <- order(seq_len(size[c1 + 1L]) - 1L)
    for (iu in seq_len(size[c1 + 1L])) {
      u <- positions()
      others <- order(setdiff(seq_len(k) - 1L, c1))
      for (i2 in seq_len(k - 1L)) {
        c2 <- others()
        trialClu(2L, c2)
        if (moveAllowed[c1 * k + c2 + 1L] == 0L) next
        if (size[c1 + 1L] > minUnits && size[c2 + 1L] < maxUnits &&
            trial(opt_move(size, arr, n, c1, u, c2))) return(TRUE)
        if (c1 < c2) {
          targets <- order(seq_len(size[c2 + 1L]) - 1L)
          for (iv in seq_len(size[c2 + 1L]))
            if (trial(opt_exchange(size, arr, n, c1, u, c2, targets())))
              return(TRUE)
        }
      }
    }
  }
  FALSE
}

opt_random_order <- function(entries) {
  remaining <- length(entries)
  function() {
    i <- opt_draw(remaining) + 1L
    e <- entries[i]
    entries[i] <<- entries[remaining]
    remaining <<- remaining - 1L
    e
  }
}
opt_ascending_order <- function(entries) {
  next_i <- 0L
  function() {
    next_i <<- next_i + 1L
    entries[next_i]
  }
}

# optPar in R.
opt_ref_par <- function(p, minUnits = 0L, maxUnits = p$n,
                        moveAllowed = opt_allowed(p$k)) {
  cur <- list(size = p$size, arr = p$arr)
  ev <- opt_crit(p, cur$size, cur$arr)
  trialClu <- c(-1L, -1L)
  setClu <- function(i, c) trialClu[i] <<- c
  nPasses <- 0L
  repeat {
    nPasses <- nPasses + 1L
    nBest <- 1L
    accepted <- NULL
    trial <- function(w) {
      e <- opt_crit(p, w$size, w$arr)
      if (isTRUE(ev$crit > e$crit)) {
        accepted <<- c(w, list(ev = e))
        return(TRUE)
      }
      if (isTRUE(e$crit == ev$crit)) nBest <<- nBest + 1L
      FALSE
    }
    if (!opt_neighbours(cur$size, cur$arr, p$n, p$k, moveAllowed, minUnits,
                        maxUnits, opt_random_order, trial, setClu)) break
    cur <- accepted[c("size", "arr")]
    ev <- accepted$ev
  }
  c(cur, ev, list(trialClu = trialClu, nBest = nBest, nPasses = nPasses))
}

# optParMulti in R.
opt_ref_multi <- function(p, minUnits = 0L, maxUnits = p$n,
                          moveAllowed = opt_allowed(p$k), maxBest = 1L,
                          bestParVecs = rep(-1L, p$n * maxBest)) {
  n <- p$n
  best <- list(size = p$size, arr = p$arr, vec = p$parVec)
  best$ev <- opt_crit(p, best$size, best$arr)
  trialClu <- c(-1L, -1L)
  setClu <- function(i, c) trialClu[i] <<- c
  nBest <- 1L
  nPasses <- 0L
  store <- function(vec, column)
    if (column < maxBest) bestParVecs[column * n + seq_len(n)] <<- vec
  repeat {
    nPasses <- nPasses + 1L
    start <- best
    improved <- FALSE
    trial <- function(w) {
      e <- opt_crit(p, w$size, w$arr)
      w$vec <- opt_parVec(w$size, w$arr, n)
      w$ev <- e
      if (isTRUE(best$ev$crit > e$crit)) {
        nBest <<- 1L
        best <<- w
        store(w$vec, 0L)
        improved <<- TRUE
      } else if (isTRUE(e$crit == best$ev$crit)) {
        nBest <<- nBest + 1L
        if (opt_draw(nBest) == 0L) best <<- w
        store(w$vec, if (nBest > maxBest) opt_draw(nBest) else nBest - 1L)
      }
      FALSE
    }
    opt_neighbours(start$size, start$arr, n, p$k, moveAllowed, minUnits,
                   maxUnits, opt_ascending_order, trial, setClu)
    if (!improved) break
  }
  c(start[c("size", "arr")], list(parVec = best$vec), start$ev,
    list(trialClu = trialClu, nBest = nBest, nPasses = nPasses,
         bestParVecs = bestParVecs))
}

# Searches on small random networks: n units, k clusters, restrictions.
opt_cases <- list(
  list(n = 6, k = 2, seed = 1),
  list(n = 7, k = 3, seed = 2),
  list(n = 8, k = 3, seed = 3, density = 0.6),
  list(n = 8, k = 4, seed = 4, minUnits = 2L),
  list(n = 7, k = 3, seed = 5, maxUnits = 3L),
  list(n = 7, k = 3, seed = 6, forbid = c(2L, 5L, 6L)),
  list(n = 6, k = 3, seed = 7, empty = TRUE),
  list(n = 6, k = 2, seed = 8, nRel = 2L),
  list(n = 9, k = 3, seed = 9, cand = c(0L, 1L, 4L)),
  list(n = 7, k = 3, seed = 10, cand = c(0L, 1L, 4L), diag = 1L),
  list(n = 7, k = 3, seed = 11, cand = c(0L, 1L, 2L, 3L), diag = 2L),
  list(n = 6, k = 2, seed = 12, nRel = 2L, jointTypes = 1L),
  list(n = 8, k = 3, seed = 13, randomWeights = TRUE),
  list(n = 7, k = 3, seed = 21, density = 0.5, approach = 2L,
       cand = c(0L, 1L, 4L), regFun = 0L, preSpec = 0.5),
  list(n = 7, k = 2, seed = 18, density = 0.5, approach = 2L,
       cand = c(0L, 1L, 7L), diag = 1L, preSpec = 0.3),
  list(n = 7, k = 3, seed = 16, approach = 0L, cand = c(0L, 1L, 4L),
       regFun = 2L, homFun = 1L),
  list(n = 6, k = 2, seed = 17, approach = c(0L, 2L), nRel = 2L,
       cand = c(0L, 4L), regFun = 1L, preSpec = 1)
)

# The problem, restrictions and seed of one case.
opt_setup <- function(case) {
  set.seed(case$seed)
  nRel <- if (is.null(case$nRel)) 1L else case$nRel
  density <- if (is.null(case$density)) 0.4 else case$density
  M <- opt_random_network(case$n, density, nRel)
  approach <- if (is.null(case$approach)) rep(1L, nRel) else case$approach
  if (any(approach != 1L)) M[] <- M * runif(length(M))
  start <- sample(0:(case$k - 1L), case$n, TRUE)
  if (isTRUE(case$empty)) start[start == 1L] <- 0L
  cand <- if (is.null(case$cand)) c(0L, 1L) else case$cand
  weight <- if (isTRUE(case$randomWeights))
    runif(case$k^2 * nRel * length(cand), 0.5, 2) else 1
  p <- opt_problem(M, start, case$k, cand = cand, approach = approach,
                   diag = if (is.null(case$diag)) 0L else case$diag,
                   weight = weight,
                   regFun = if (is.null(case$regFun)) 0L else case$regFun,
                   homFun = if (is.null(case$homFun)) 0L else case$homFun,
                   preSpec = if (is.null(case$preSpec)) 0 else case$preSpec,
                   jointTypes = if (is.null(case$jointTypes)) 0L else case$jointTypes)
  allowed <- opt_allowed(case$k)
  allowed[case$forbid] <- 0L
  list(p = p, allowed = allowed,
       minUnits = if (is.null(case$minUnits)) 0L else case$minUnits,
       maxUnits = if (is.null(case$maxUnits)) case$n else case$maxUnits)
}

opt_with_seed <- function(seed, f) {
  set.seed(seed)
  result <- f()
  list(result = result, seed = .Random.seed)
}


# Runs R code in a child process whose address space is limited to about
# 4 GB and returns what it printed, errors included.
opt_run_limited <- function(code) {
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script))
  writeLines(code, script)
  rscript <- file.path(R.home("bin"), "Rscript")
  system2("sh", c("-c", shQuote(paste("ulimit -v 4000000;", shQuote(rscript),
                                      shQuote(script), "2>&1"))),
          stdout = TRUE)
}

# A network with planted blocks of random densities.
opt_planted_network <- function(n, k) {
  group <- sample(seq_len(k), n, TRUE)
  density <- matrix(runif(k * k), k)
  cells <- density[cbind(rep(group, n), rep(group, each = n))]
  array(as.double(runif(n * n) < cells), c(n, n, 1))
}
