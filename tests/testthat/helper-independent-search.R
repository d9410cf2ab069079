# Independent R models of the two native optimisers, written from their
# documented behaviour. Every evaluation goes through the native critFun and
# every random draw through runif(1), which reads the same stream as the
# native draws, so a model and its native counterpart must agree exactly on
# every output array and on .Random.seed afterwards.

indep_search_draw <- function(m) as.integer(floor(runif(1) * m))

# A random order handed out one entry at a time: draw i among the r entries
# left, take entry i, move the last remaining entry into its place.
indep_search_order <- function(entries) {
  env <- new.env()
  env$left <- as.integer(entries)
  env$r <- length(entries)
  env
}
indep_search_next <- function(ord) {
  i <- indep_search_draw(ord$r) + 1L
  x <- ord$left[i]
  ord$left[i] <- ord$left[ord$r]
  ord$r <- ord$r - 1L
  x
}

# One critFun call on the problem of the optimiser's arguments `a`;
# returns the four evaluation arrays.
indep_search_crit <- function(a, rowSize, colSize, rowArr, colArr, ev,
                              incremental, changedRow, changedCol) {
  args <- a[intersect(names(native_signatures$critFun), names(a))]
  args[c("rowCluSize", "colCluSize", "rowParArr", "colParArr", "incremental",
         "changedRowClu", "changedColClu", names(ev))] <-
    c(list(rowSize, colSize, rowArr, colArr, incremental, changedRow, changedCol), ev)
  native_call("critFun", args)[c("bestType", "bestErr", "candErr", "crit")]
}

# A random search problem with many ties: small integer networks (some
# scaled by random reals), random candidates, parameters, weights,
# restrictions, empty clusters, junk in the unused parts of the partition
# arrays and beyond the stored partitions. The arguments of both
# optimisers, by name; k and n are the numbers of clusters and units.
indep_search_case <- function(seed) {
  set.seed(seed)
  pick <- function(x, size = 1) x[sample.int(length(x), size, replace = TRUE)]
  n <- pick(c(0L, 1L, 2L, 3L, 4L, 5L, 6L, 7L, 8L, 10L, 12L))
  if (n == 0L) n <- pick(c(0L, 3L))
  k <- pick(1:4)
  nRel <- pick(1:3)
  maxCand <- pick(1:3)
  Q <- k * k * nRel
  S <- Q * maxCand
  vals <- pick(list(c(0, 1), c(0, 1, 2), c(0, 0, 1, 3)))[[1]]
  M <- as.double(pick(vals, n * n * nRel))
  if (runif(1) < 0.15) M <- M * runif(length(M))
  parVec <- sample.int(k, n, replace = TRUE) - 1L
  if (n > 0L && runif(1) < 0.3) parVec[] <- pick(seq_len(k) - 1L)
  size <- tabulate(parVec + 1L, k)
  junk <- function() as.integer(pick(c(-3L, seq_len(n + 2L) - 1L, 99L), n * k))
  fill <- function(shuffle) {
    arr <- junk()
    for (c in seq_len(k) - 1L) {
      u <- which(parVec == c) - 1L
      if (shuffle && length(u) > 1L) u <- u[sample.int(length(u))]
      arr[c * n + seq_along(u)] <- u
    }
    arr
  }
  rowArr <- fill(TRUE)
  rowVec <- parVec
  colSize <- size
  colArr <- if (runif(1) < 0.2) fill(TRUE) else if (runif(1) < 0.1) {
    # A column partition of its own: only the first evaluation sees it.
    parVec <- sample.int(k, n, replace = TRUE) - 1L
    colSize <- tabulate(parVec + 1L, k)
    fill(TRUE)
  } else if (runif(1) < 0.3) {
    a <- junk()
    for (c in seq_len(k) - 1L) a[c * n + seq_len(size[c + 1L])] <-
      rowArr[c * n + seq_len(size[c + 1L])]
    a
  } else rowArr
  nCand <- as.integer(pick(c(seq_len(maxCand), rep(maxCand, 4)), Q))
  if (runif(1) < 0.15) nCand[sample.int(Q, 1)] <- 0L
  weights <- if (runif(1) < 0.15) runif(S, 0.5, 2) else pick(c(1, 1, 1, 0.5, 2, 0), S)
  maxBest <- as.integer(pick(c(1:5, 1:4, 0L)))
  # Sometimes room for one partition more than maxBest, which must stay.
  columns <- maxBest + (runif(1) < 0.3)
  list(
    n = n, k = k,
    M = M, nr = n, nc = n, nRel = nRel,
    isTwoMode = 0L, relDiag = as.integer(pick(0:2, nRel)),
    nColClu = k, nRowClu = k,
    relApproach = as.integer(pick(0:2, nRel)), maxCand = maxCand,
    nCand = nCand,
    candType = as.integer(pick(0:8, S)),
    candRegFun = as.integer(pick(0:2, S)),
    relHomFun = as.integer(pick(0:1, nRel)),
    candUsePreSpecVal = as.integer(pick(0:3, S)),
    candPreSpecVal = as.double(pick(c(0, 0.3, 0.5, 1, 2), S)),
    candWeight = as.double(weights),
    jointTypes = as.integer(runif(1) < 0.3),
    incremental = as.integer(pick(c(0L, 1L, 7L))),
    minUnits = as.integer(pick(c(0L, 0L, 1L, 2L, -1L))),
    maxUnits = as.integer(pick(c(n, n, 1000L, 3L, 2L, 0L))),
    moveAllowed = as.integer(runif(k * k) < 0.8),
    maxBest = maxBest,
    rowCluSize = as.integer(size), colCluSize = as.integer(colSize),
    rowParArr = rowArr, colParArr = colArr, parVec = as.integer(rowVec),
    # Outputs start with recognisable junk.
    bestType = rep(-2L, Q), bestErr = rep(-0.25, Q), candErr = rep(-0.5, S),
    crit = -1, trialClu = c(-7L, -8L), changedColClu = c(-9L, -9L),
    nBest = -3L, nPasses = -4L,
    bestParVecs = rep(-6L, n * columns)
  )
}

# The arguments of an optimiser from a case: its own entries, by name.
indep_search_args <- function(entry, p) {
  native_args(entry, p[intersect(names(p), names(native_signatures[[entry]]))])
}

indep_search_native <- function(entry) function(a) native_call(entry, a)

# Model of optPar on its argument list `a`; returns the list as the native
# call leaves it.
indep_search_optpar_model <- function(a) {
  if (a$isTwoMode != 0L) {
    cat("Optimization of two-mode networks is not yet supported\n")
    return(a)
  }
  n <- a$nr; k <- a$nRowClu
  incremental <- a$incremental != 0L
  ev <- indep_search_crit(a, a$rowCluSize, a$colCluSize, a$rowParArr, a$colParArr,
                          a[c("bestType", "bestErr", "candErr", "crit")],
                          0L, a$trialClu, a$changedColClu)
  a[names(ev)] <- ev
  wSize <- a$rowCluSize; wArr <- a$rowParArr; w <- ev
  cur <- ev$crit
  trialClu <- a$trialClu
  pass <- 0L
  repeat {
    pass <- pass + 1L
    a$nPasses <- pass
    a$rowCluSize <- wSize; a$rowParArr <- wArr
    a[names(w)] <- w
    a$crit <- cur
    nBest <- 1L
    size <- a$rowCluSize; arr <- a$rowParArr
    accepted <- FALSE
    # Evaluates the working partition, then accepts, counts a tie or undoes.
    trial <- function(undo) {
      w <<- indep_search_crit(a, wSize, wSize, wArr, wArr, w, incremental,
                              trialClu, trialClu)
      t <- w$crit
      if (isTRUE(cur > t)) {
        cur <<- t
        accepted <<- TRUE
        return(invisible())
      }
      if (isTRUE(t == cur)) nBest <<- nBest + 1L
      undo()
      if (incremental) w[c("bestType", "bestErr", "candErr")] <<- a[c("bestType", "bestErr", "candErr")]
    }
    o1 <- indep_search_order(seq_len(k) - 1L)
    while (o1$r > 0L && !accepted) {
      c1 <- indep_search_next(o1)
      trialClu[1] <- c1
      ou <- indep_search_order(seq_len(size[c1 + 1L]) - 1L)
      while (ou$r > 0L && !accepted) {
        u <- indep_search_next(ou)
        o2 <- indep_search_order(setdiff(seq_len(k) - 1L, c1))
        while (o2$r > 0L && !accepted) {
          c2 <- indep_search_next(o2)
          trialClu[2] <- c2
          if (a$moveAllowed[c1 * k + c2 + 1L] == 0L) next
          if (size[c1 + 1L] > a$minUnits && size[c2 + 1L] < a$maxUnits) {
            x <- wArr[c1 * n + u + 1L]
            wArr[c2 * n + wSize[c2 + 1L] + 1L] <- x
            wSize[c2 + 1L] <- wSize[c2 + 1L] + 1L
            wSize[c1 + 1L] <- wSize[c1 + 1L] - 1L
            wArr[c1 * n + u + 1L] <- wArr[c1 * n + wSize[c1 + 1L] + 1L]
            trial(function() {
              wSize[c2 + 1L] <<- wSize[c2 + 1L] - 1L
              i <- c(c2 * n + wSize[c2 + 1L], c1 * n + u) + 1L
              wArr[i] <<- arr[i]
              wSize[c1 + 1L] <<- wSize[c1 + 1L] + 1L
            })
          }
          if (accepted || c1 >= c2) next
          ov <- indep_search_order(seq_len(size[c2 + 1L]) - 1L)
          while (ov$r > 0L && !accepted) {
            v <- indep_search_next(ov)
            i <- c(c1 * n + u, c2 * n + v) + 1L
            swap <- function() wArr[i] <<- wArr[rev(i)]
            swap()
            trial(swap)
          }
        }
      }
    }
    a$nBest <- nBest
    a$trialClu <- trialClu
    if (!accepted) break
  }
  a
}

# Model of optParMulti on its argument list `a`.
indep_search_multi_model <- function(a) {
  if (a$isTwoMode != 0L) {
    cat("Optimization of two-mode networks is corrently supported through one-mode networks.\n")
    return(a)
  }
  n <- a$nr; k <- a$nRowClu
  incremental <- a$incremental != 0L
  maxBest <- a$maxBest
  evaluation <- c("bestType", "bestErr", "candErr", "crit")
  ev <- indep_search_crit(a, a$rowCluSize, a$colCluSize, a$rowParArr, a$colParArr,
                          a[evaluation], 0L, a$trialClu, a$changedColClu)
  best <- c(list(size = a$rowCluSize, arr = a$rowParArr), ev)
  bestVec <- a$parVec
  second <- integer(n)
  nBest <- 1L
  trialClu <- a$trialClu
  store <- a$bestParVecs
  pass <- 0L
  repeat {
    pass <- pass + 1L
    a$nPasses <- pass
    a$rowCluSize <- best$size; a$rowParArr <- best$arr
    a[evaluation] <- best[evaluation]
    w <- best
    improved <- FALSE
    size <- a$rowCluSize; arr <- a$rowParArr
    trial <- function(undo) {
      w[evaluation] <<- indep_search_crit(a, w$size, w$size, w$arr, w$arr, w[evaluation],
                                          incremental, trialClu, trialClu)
      t <- w$crit; b <- best$crit
      if (isTRUE(b > t)) {
        nBest <<- 1L
        best <<- w
        bestVec <<- native_par_vec(w$size, w$arr, n)
        if (maxBest >= 1L) store[seq_len(n)] <<- bestVec
        improved <<- TRUE
      } else if (isTRUE(t == b)) {
        nBest <<- nBest + 1L
        if (indep_search_draw(nBest) == 0L) {
          best <<- w
          bestVec <<- native_par_vec(w$size, w$arr, n)
          keep <- bestVec
        } else {
          second <<- native_par_vec(w$size, w$arr, n)
          keep <- second
        }
        col <- if (nBest > maxBest) indep_search_draw(nBest) else nBest - 1L
        if (col < maxBest) store[col * n + seq_len(n)] <<- keep
      }
      undo()
      if (incremental) w[c("bestType", "bestErr", "candErr")] <<- a[c("bestType", "bestErr", "candErr")]
    }
    for (c1 in seq_len(k) - 1L) {
      trialClu[1] <- c1
      for (u in seq_len(size[c1 + 1L]) - 1L) {
        for (c2 in setdiff(seq_len(k) - 1L, c1)) {
          trialClu[2] <- c2
          if (a$moveAllowed[c1 * k + c2 + 1L] == 0L) next
          if (size[c1 + 1L] > a$minUnits && size[c2 + 1L] < a$maxUnits) {
            x <- w$arr[c1 * n + u + 1L]
            w$arr[c2 * n + w$size[c2 + 1L] + 1L] <- x
            w$size[c2 + 1L] <- w$size[c2 + 1L] + 1L
            w$size[c1 + 1L] <- w$size[c1 + 1L] - 1L
            w$arr[c1 * n + u + 1L] <- w$arr[c1 * n + w$size[c1 + 1L] + 1L]
            trial(function() {
              w$size[c2 + 1L] <<- w$size[c2 + 1L] - 1L
              i <- c(c2 * n + w$size[c2 + 1L], c1 * n + u) + 1L
              w$arr[i] <<- arr[i]
              w$size[c1 + 1L] <<- w$size[c1 + 1L] + 1L
            })
          }
          if (c1 >= c2) next
          for (v in seq_len(size[c2 + 1L]) - 1L) {
            i <- c(c1 * n + u, c2 * n + v) + 1L
            swap <- function() w$arr[i] <<- w$arr[rev(i)]
            swap()
            trial(swap)
          }
        }
      }
    }
    if (!improved) break
  }
  a$parVec <- bestVec
  a$trialClu <- trialClu
  a$nBest <- nBest
  a$bestParVecs <- store
  a
}

# Runs model and native from the same random state; returns both results
# and both states afterwards.
indep_search_compare <- function(a, native, model, seed) {
  set.seed(seed)
  out_n <- capture.output(res_n <- native(a))
  seed_n <- .Random.seed
  set.seed(seed)
  out_m <- capture.output(res_m <- model(a))
  seed_m <- .Random.seed
  list(native = res_n, model = res_m, seed_native = seed_n, seed_model = seed_m,
       out_native = out_n, out_model = out_m)
}

# Arguments in which native and model differ.
indep_search_diff <- function(cmp) {
  names(which(!mapply(identical, cmp$native, cmp$model)))
}

# Runs f under another random-number generator and restores the old one.
indep_search_with_rng <- function(kind, f) {
  old <- RNGkind()
  on.exit(RNGkind(old[1], old[2], old[3]))
  RNGkind(kind)
  f()
}
