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

# One critFun call; returns the four evaluation arrays.
indep_search_crit <- function(p, rowSize, colSize, rowArr, colArr, ev,
                              incremental, changedRow, changedCol) {
  r <- .C("critFun", p$M, p$n, p$n, p$nRel, p$isTwoMode, 0L, p$relDiag,
          p$k, p$k, rowSize, colSize, rowArr, colArr, p$relApproach,
          p$maxCand, p$nCand, p$candType, ev$bestType, ev$bestErr,
          ev$candErr, ev$crit, as.integer(incremental),
          as.integer(changedRow), as.integer(changedCol), p$jointTypes,
          p$candRegFun, p$relHomFun, p$candUsePreSpecVal, p$candPreSpecVal,
          p$candWeight, NAOK = TRUE, PACKAGE = "quorvaneOld")
  list(bestType = r[[18]], bestErr = r[[19]], candErr = r[[20]], crit = r[[21]])
}

indep_search_arr2vec <- function(n, k, size, arr, vec) {
  for (c in seq_len(k) - 1L) {
    for (p in seq_len(size[c + 1L]) - 1L) vec[arr[c * n + p + 1L] + 1L] <- c
  }
  vec
}

# A random search problem with many ties: small integer networks, random
# candidates, parameters, weights, restrictions, empty clusters, junk in
# the unused parts of the partition arrays.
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
  maxBest <- as.integer(pick(c(1:4, 1:4, 0L)))
  list(
    M = as.double(pick(vals, n * n * nRel)), n = n, nRel = nRel,
    isTwoMode = 0L, relDiag = as.integer(pick(0:2, nRel)), k = k,
    relApproach = as.integer(pick(0:2, nRel)), maxCand = maxCand,
    nCand = nCand,
    candType = as.integer(pick(0:8, S)),
    candRegFun = as.integer(pick(0:2, S)),
    relHomFun = as.integer(pick(0:1, nRel)),
    candUsePreSpecVal = as.integer(pick(0:3, S)),
    candPreSpecVal = as.double(pick(c(0, 0.5, 1, 2), S)),
    candWeight = as.double(pick(c(1, 1, 1, 0.5, 2, 0), S)),
    jointTypes = as.integer(runif(1) < 0.3),
    incremental = as.integer(pick(c(0L, 1L, 7L))),
    minUnits = as.integer(pick(c(0L, 0L, 1L, 2L, -1L))),
    maxUnits = as.integer(pick(c(n, n, 1000L, 3L, 2L, 0L))),
    moveAllowed = as.integer(runif(k * k) < 0.8),
    maxBest = maxBest,
    size = as.integer(size), colSize = as.integer(colSize),
    rowArr = rowArr, colArr = colArr, parVec = as.integer(rowVec),
    # Outputs start with recognisable junk.
    bestType = rep(-2L, Q), bestErr = rep(-0.25, Q), candErr = rep(-0.5, S),
    crit = -1, trialClu = c(-7L, -8L), changedColClu = c(-9L, -9L),
    nBest = -3L, nPasses = -4L,
    bestParVecs = rep(-6L, n * maxBest)
  )
}

# Arguments of optPar in their positions.
indep_search_optpar_args <- function(p) {
  list(p$M, p$n, p$n, p$nRel, p$isTwoMode, 0L, p$relDiag, p$k, p$k,
       p$size, p$colSize, p$rowArr, p$colArr, p$relApproach, p$maxCand,
       p$nCand, p$candType, p$bestType, p$bestErr, p$candErr, p$crit,
       p$incremental, p$trialClu, p$changedColClu, p$jointTypes,
       p$candRegFun, p$relHomFun, p$candUsePreSpecVal, p$candPreSpecVal,
       p$minUnits, 0L, p$maxUnits, 0L, p$nBest, p$nPasses, p$candWeight,
       p$moveAllowed)
}

indep_search_optpar_native <- function(a) {
  do.call(.C, c(list("optPar"), a, list(NAOK = TRUE, PACKAGE = "quorvaneOld")))
}

# Model of optPar on the argument list `a`; returns the list as the native
# call leaves it.
indep_search_optpar_model <- function(a) {
  if (a[[5]] != 0L) {
    cat("Optimization of two-mode networks is not yet supported\n")
    return(a)
  }
  p <- list(M = a[[1]], n = a[[2]], nRel = a[[4]], isTwoMode = a[[5]],
            relDiag = a[[7]], k = a[[9]], relApproach = a[[14]],
            maxCand = a[[15]], nCand = a[[16]], candType = a[[17]],
            jointTypes = a[[25]], candRegFun = a[[26]], relHomFun = a[[27]],
            candUsePreSpecVal = a[[28]], candPreSpecVal = a[[29]],
            candWeight = a[[36]])
  n <- p$n; k <- p$k
  incremental <- a[[22]] != 0L
  minUnits <- a[[30]]; maxUnits <- a[[32]]; allowed <- a[[37]]
  ev <- indep_search_crit(p, a[[10]], a[[11]], a[[12]], a[[13]],
                          list(bestType = a[[18]], bestErr = a[[19]],
                               candErr = a[[20]], crit = a[[21]]),
                          0L, a[[23]], a[[24]])
  a[[18]] <- ev$bestType; a[[19]] <- ev$bestErr; a[[20]] <- ev$candErr
  a[[21]] <- ev$crit
  wSize <- a[[10]]; wArr <- a[[12]]; w <- ev
  cur <- ev$crit
  trialClu <- a[[23]]
  pass <- 0L
  repeat {
    pass <- pass + 1L
    a[[35]] <- pass
    a[[10]] <- wSize; a[[12]] <- wArr
    a[[18]] <- w$bestType; a[[19]] <- w$bestErr; a[[20]] <- w$candErr
    a[[21]] <- cur
    nBest <- 1L
    size <- a[[10]]; arr <- a[[12]]
    accepted <- FALSE
    # Evaluates the working partition, then accepts, counts a tie or undoes.
    trial <- function(undo) {
      w <<- indep_search_crit(p, wSize, wSize, wArr, wArr, w, incremental,
                              trialClu, trialClu)
      t <- w$crit
      if (isTRUE(cur > t)) {
        cur <<- t
        accepted <<- TRUE
        return(invisible())
      }
      if (isTRUE(t == cur)) nBest <<- nBest + 1L
      undo()
      if (incremental) {
        w$bestType <<- a[[18]]; w$bestErr <<- a[[19]]; w$candErr <<- a[[20]]
      }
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
          if (allowed[c1 * k + c2 + 1L] == 0L) next
          if (size[c1 + 1L] > minUnits && size[c2 + 1L] < maxUnits) {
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
    a[[34]] <- nBest
    a[[23]] <- trialClu
    if (!accepted) break
  }
  a
}

# Arguments of optParMulti in their positions.
indep_search_multi_args <- function(p) {
  list(p$M, p$n, p$n, p$nRel, p$isTwoMode, 0L, p$relDiag, p$k, p$k,
       p$size, p$colSize, p$parVec, 0L, p$rowArr, p$colArr, p$relApproach,
       p$maxCand, p$nCand, p$candType, p$bestType, p$bestErr, p$candErr,
       p$crit, p$incremental, p$trialClu, p$changedColClu, p$jointTypes,
       p$candRegFun, p$relHomFun, p$candUsePreSpecVal, p$candPreSpecVal,
       p$minUnits, 0L, p$maxUnits, 0L, p$nBest, p$nPasses, p$candWeight,
       p$moveAllowed, p$maxBest, 0L, p$bestParVecs)
}

indep_search_multi_native <- function(a) {
  do.call(.C, c(list("optParMulti"), a,
                list(NAOK = TRUE, PACKAGE = "quorvaneOld")))
}

# Model of optParMulti on the argument list `a`.
indep_search_multi_model <- function(a) {
  if (a[[5]] != 0L) {
    cat("Optimization of two-mode networks is corrently supported through one-mode networks.\n")
    return(a)
  }
  p <- list(M = a[[1]], n = a[[2]], nRel = a[[4]], isTwoMode = a[[5]],
            relDiag = a[[7]], k = a[[9]], relApproach = a[[16]],
            maxCand = a[[17]], nCand = a[[18]], candType = a[[19]],
            jointTypes = a[[27]], candRegFun = a[[28]], relHomFun = a[[29]],
            candUsePreSpecVal = a[[30]], candPreSpecVal = a[[31]],
            candWeight = a[[38]])
  n <- p$n; k <- p$k
  incremental <- a[[24]] != 0L
  minUnits <- a[[32]]; maxUnits <- a[[34]]; allowed <- a[[39]]
  maxBest <- a[[40]]
  ev <- indep_search_crit(p, a[[10]], a[[11]], a[[14]], a[[15]],
                          list(bestType = a[[20]], bestErr = a[[21]],
                               candErr = a[[22]], crit = a[[23]]),
                          0L, a[[25]], a[[26]])
  best <- c(list(size = a[[10]], arr = a[[14]]), ev)
  bestVec <- a[[12]]
  second <- integer(n)
  nBest <- 1L
  trialClu <- a[[25]]
  store <- a[[42]]
  pass <- 0L
  repeat {
    pass <- pass + 1L
    a[[37]] <- pass
    a[[10]] <- best$size; a[[14]] <- best$arr; a[[20]] <- best$bestType
    a[[21]] <- best$bestErr; a[[22]] <- best$candErr; a[[23]] <- best$crit
    w <- best
    improved <- FALSE
    size <- a[[10]]; arr <- a[[14]]
    trial <- function(undo) {
      w[3:6] <<- indep_search_crit(p, w$size, w$size, w$arr, w$arr, w[3:6],
                                   incremental, trialClu, trialClu)
      t <- w$crit; b <- best$crit
      if (isTRUE(b > t)) {
        nBest <<- 1L
        best <<- w
        bestVec <<- indep_search_arr2vec(n, k, w$size, w$arr, bestVec)
        if (maxBest >= 1L) store[seq_len(n)] <<- bestVec
        improved <<- TRUE
      } else if (isTRUE(t == b)) {
        nBest <<- nBest + 1L
        if (indep_search_draw(nBest) == 0L) {
          best <<- w
          bestVec <<- indep_search_arr2vec(n, k, w$size, w$arr, bestVec)
          keep <- bestVec
        } else {
          second <<- indep_search_arr2vec(n, k, w$size, w$arr, second)
          keep <- second
        }
        col <- if (nBest > maxBest) indep_search_draw(nBest) else nBest - 1L
        if (col < maxBest) store[col * n + seq_len(n)] <<- keep
      }
      undo()
      if (incremental) {
        w$bestType <<- a[[20]]; w$bestErr <<- a[[21]]; w$candErr <<- a[[22]]
      }
    }
    for (c1 in seq_len(k) - 1L) {
      trialClu[1] <- c1
      for (u in seq_len(size[c1 + 1L]) - 1L) {
        for (c2 in setdiff(seq_len(k) - 1L, c1)) {
          trialClu[2] <- c2
          if (allowed[c1 * k + c2 + 1L] == 0L) next
          if (size[c1 + 1L] > minUnits && size[c2 + 1L] < maxUnits) {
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
  a[[12]] <- bestVec
  a[[25]] <- trialClu
  a[[36]] <- nBest
  a[[42]] <- store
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

# Positions at which native and model differ (names of .C's result dropped).
indep_search_diff <- function(cmp) {
  nat <- unname(cmp$native)
  which(!vapply(seq_along(nat), function(i) identical(nat[[i]], cmp$model[[i]]),
                logical(1)))
}

# The conversions between the partition forms, with the trace of parVec2Arr.
indep_search_vec2arr_model <- function(n, k, cluSize, parArr, parVec) {
  k <- 0L
  for (u in seq_len(n)) if (parVec[u] >= k) k <- parVec[u] + 1L
  for (u in seq_len(n) - 1L) {
    c <- parVec[u + 1L]
    parArr[c * n + cluSize[c + 1L] + 1L] <- u
    cluSize[c + 1L] <- cluSize[c + 1L] + 1L
    cat(sprintf("OK4.%i", u))
  }
  list(n, k, cluSize, parArr, parVec)
}

indep_search_update_model <- function(a) {
  Q <- a[[2]] * a[[3]] * a[[4]]
  a[[17]] <- a[[11]]
  a[[12]][seq_len(a[[4]])] <- a[[6]][seq_len(a[[4]])]
  a[[13]][seq_len(a[[1]] * a[[4]])] <- a[[7]][seq_len(a[[1]] * a[[4]])]
  if (Q > 0) {
    a[[14]][seq_len(Q)] <- a[[8]][seq_len(Q)]
    a[[15]][seq_len(Q)] <- a[[9]][seq_len(Q)]
  }
  a[[16]][seq_len(Q * a[[5]])] <- a[[10]][seq_len(Q * a[[5]])]
  a
}

# Runs f under another random-number generator and restores the old one.
indep_search_with_rng <- function(kind, f) {
  old <- RNGkind()
  on.exit(RNGkind(old[1], old[2], old[3]))
  RNGkind(kind)
  f()
}
