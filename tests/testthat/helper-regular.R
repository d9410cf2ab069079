# Helpers for the regular-equivalence tests: a caller of the native routines
# and straightforward reference implementations that follow the formulas
# literally, emulating single precision where the routines round to it.

regular_f32 <- function(x) {
  readBin(writeBin(as.double(x), raw(), size = 4), "double", size = 4,
          n = length(x))
}

# min(x, y): y when x > y or x is not a number, otherwise x.
regular_min <- function(x, y) {
  if (is.na(x) || (!is.na(y) && x > y)) y else x
}

# A value that is not a number counts as non-zero.
regular_nz <- function(x) is.na(x) || x != 0

# A network as an n x n x nRel array: from an array, a matrix (one relation)
# or a list of matrices.
regular_array <- function(M) {
  if (is.list(M)) return(array(unlist(M), c(dim(M[[1]]), length(M))))
  if (length(dim(M)) == 2) return(array(M, c(dim(M), 1)))
  M
}

# Runs a routine on network M and start values E; returns the resulting
# n x n matrix.
regular_call <- function(routine, M, E, nRel = NULL, iter = 1L, n = NULL) {
  M <- regular_array(M)
  if (is.null(n)) n <- nrow(E)
  if (is.null(nRel)) nRel <- if (length(dim(M)) == 3) dim(M)[3] else 0L
  res <- .C(routine, as.double(M), E = as.double(E), as.integer(n),
            as.integer(nRel), as.integer(iter), NAOK = TRUE,
            PACKAGE = "quorvaneOld")$E
  matrix(res, nrow(E), ncol(E))
}

# Network with ties i -> j given as a two-column matrix, n units, one relation.
regular_net <- function(n, ties, values = 1) {
  M <- matrix(0, n, n)
  M[ties] <- values
  M
}

# Normalisation after a sweep: 15 cycles, row by row as written.
regular_normalise_ref <- function(E, similarities) {
  n <- nrow(E)
  largest <- 0
  for (cycle in 1:15) {
    largest <- 0
    if (n >= 1) {
      rowSum <- numeric(n)
      colSum <- numeric(n)
      if (similarities) diag(E) <- 0
      for (j in 1:n) for (l in 1:n) {
        x <- E[j, l]
        rowSum[j] <- rowSum[j] + x
        colSum[l] <- x + colSum[l]
        if (isTRUE(x > largest)) largest <- x
      }
      if (n >= 2) for (j in 2:n) for (l in 1:(j - 1)) {
        if (isTRUE(rowSum[j] > 0) && isTRUE(colSum[l] > 0)) {
          E[j, l] <- (E[j, l] / rowSum[j]^0.5) / colSum[l]^0.5
          E[l, j] <- E[j, l]
        }
      }
    }
  }
  if (similarities && n >= 1) diag(E) <- largest
  E
}

# Copy of the upper triangle onto the lower one; returns E and the change.
regular_copy_ref <- function(E) {
  n <- nrow(E)
  change <- 0
  if (n >= 2) for (j in 2:n) for (i in 1:(j - 1)) {
    d <- E[j, i] - E[i, j]
    change <- regular_f32(d * d + change)
    E[j, i] <- E[i, j]
  }
  list(E = E, change = change)
}

# The REGE members, with the formulas of each input (relations or two
# matrices), matching (joint or one-way), loops (ordinary or separate),
# after each sweep (copy, copy with early stop, normalise) and precision of
# the joint match values (single or double).
regular_rege_ref <- function(M, E, iter, input = "relations",
                             matching = "joint", loops = "ordinary",
                             after = "copy", single = FALSE) {
  M <- regular_array(M)
  n <- nrow(E)
  two <- input == "two"
  if (two) {
    M1 <- M[, , 1]
    M2 <- M[, , 2]
  } else {
    nRel <- dim(M)[3]
  }
  rnd <- if (single) regular_f32 else identity
  separate <- loops == "separate"
  tieSum <- matrix(0, n, n)
  tieTotal <- numeric(n)
  for (i in seq_len(n)) for (j in seq_len(n)) {
    if (two) {
      tieSum[i, j] <- M1[i, j] + M2[j, i]
    } else {
      s <- 0
      for (r in seq_len(nRel)) {
        s <- s + M[i, j, r]
        s <- s + M[j, i, r]
      }
      tieSum[i, j] <- s
    }
  }
  for (i in seq_len(n)) {
    tot <- 0
    for (j in seq_len(n)) tot <- tot + tieSum[i, j]
    tieTotal[i] <- tot
  }
  w <- function(k, m) E[max(k, m), min(k, m)]
  for (sweep in seq_len(iter)) {
    if (n >= 2) for (i in 1:(n - 1)) for (j in (i + 1):n) {
      num <- 0
      if (regular_nz(tieTotal[j])) for (ab in list(c(i, j), c(j, i))) {
        a <- ab[1]
        b <- ab[2]
        for (k in 1:n) {
          if (!regular_nz(tieSum[a, k]) || (separate && k == a)) next
          best <- 0
          bestOut <- 0
          bestIn <- 0
          for (m in 1:n) {
            if (!regular_nz(tieSum[b, m]) || (separate && m == b)) next
            wkm <- w(k, m)
            if (matching == "joint") {
              if (two) {
                sv <- regular_min(M1[a, k], M1[b, m]) +
                  regular_min(M2[k, a], M2[m, b])
              } else {
                sv <- 0
                for (r in seq_len(nRel)) {
                  sv <- rnd(regular_min(M[k, a, r], M[m, b, r]) +
                              (sv + regular_min(M[a, k, r], M[b, m, r])))
                }
              }
              p <- rnd(sv * wkm)
              if (isTRUE(p > best)) best <- p
              if (isTRUE(tieSum[a, k] == best)) break
            } else {
              if (two) {
                pOut <- regular_min(M1[a, k], M1[b, m]) * wkm
                pIn <- regular_min(M2[k, a], M2[m, b]) * wkm
              } else {
                sOut <- 0
                sIn <- 0
                for (r in seq_len(nRel)) {
                  sOut <- sOut + regular_min(M[a, k, r], M[b, m, r])
                  sIn <- sIn + regular_min(M[k, a, r], M[m, b, r])
                }
                pOut <- sOut * wkm
                pIn <- sIn * wkm
              }
              if (isTRUE(pOut > bestOut)) bestOut <- pOut
              if (isTRUE(pIn > bestIn)) bestIn <- pIn
              if (isTRUE(tieSum[a, k] == bestOut + bestIn)) break
            }
          }
          num <- if (matching == "joint") regular_f32(num + best) else
            regular_f32(bestIn + (bestOut + num))
        }
        if (separate) {
          t <- regular_min(M2[a, a], M2[b, b]) + regular_min(M1[a, a], M1[b, b])
          t <- t * E[max(a, b), min(a, b)]
          num <- regular_f32(num + t)
        }
      }
      den <- regular_f32(tieTotal[j] + tieTotal[i])
      E[i, j] <- if (isTRUE(den == 0)) 1 else regular_f32(num / den)
    }
    copied <- regular_copy_ref(E)
    E <- copied$E
    if (after == "normalise") E <- regular_normalise_ref(E, TRUE)
    if (after == "stop" && sweep < iter && isTRUE(copied$change == 0)) break
  }
  E
}

# The REGD members: joint or one-way matching, with or without the
# normalisation after each sweep.
regular_regd_ref <- function(M, E, iter, oneway = FALSE, normalise = FALSE) {
  M <- regular_array(M)
  n <- nrow(E)
  nRel <- dim(M)[3]
  sq <- matrix(0, n, n)
  total <- numeric(n)
  for (i in seq_len(n)) for (j in seq_len(n)) {
    s <- 0
    for (r in seq_len(nRel)) {
      s <- s + if (oneway) regular_f32(M[i, j, r] * M[i, j, r]) else
        regular_f32(M[i, j, r] * M[i, j, r] + M[j, i, r] * M[j, i, r])
    }
    sq[i, j] <- s
  }
  for (i in seq_len(n)) {
    tot <- 0
    for (t in seq_len(n)) {
      tot <- tot + sq[i, t]
      if (oneway) tot <- tot + sq[t, i]
    }
    total[i] <- tot
  }
  isTie <- function(a, k) {
    if (oneway) regular_nz(sq[a, k] + sq[k, a]) else regular_nz(sq[a, k])
  }
  w <- function(k, m) E[max(k, m), min(k, m)]
  for (sweep in seq_len(iter)) {
    if (n >= 2) for (i in 1:(n - 1)) for (j in (i + 1):n) {
      num <- 0
      for (ab in list(c(i, j), c(j, i))) {
        a <- ab[1]
        b <- ab[2]
        for (k in 1:n) {
          if (!isTie(a, k)) next
          if (!oneway) {
            best <- regular_f32(1e10)
            for (m in 1:n) {
              d <- 0
              for (r in seq_len(nRel)) {
                x <- M[a, k, r] - M[b, m, r]
                d <- d + x * x
                x <- M[k, a, r] - M[m, b, r]
                d <- d + x * x
              }
              u <- w(k, m) * sq[a, k]
              cost <- if (isTRUE(u > d) || is.na(d)) u else d
              cost <- regular_f32(cost)
              if (isTRUE(cost < best)) best <- cost
              if (isTRUE(best == 0)) break
            }
            num <- num + best
          } else {
            bestOut <- 1e10
            bestIn <- 1e10
            for (m in 1:n) {
              dOut <- 0
              dIn <- 0
              for (r in seq_len(nRel)) {
                if (regular_nz(M[a, k, r])) {
                  x <- M[a, k, r] - M[b, m, r]
                  dOut <- dOut + x * x
                }
                if (regular_nz(M[k, a, r])) {
                  x <- M[k, a, r] - M[m, b, r]
                  dIn <- dIn + x * x
                }
              }
              uOut <- sq[a, k] * w(k, m)
              uIn <- w(k, m) * sq[k, a]
              costOut <- if (isTRUE(uOut > dOut) || is.na(dOut)) uOut else dOut
              costIn <- if (isTRUE(uIn > dIn) || is.na(dIn)) uIn else dIn
              if (isTRUE(costOut < bestOut)) bestOut <- costOut
              if (isTRUE(costIn < bestIn)) bestIn <- costIn
              if (isTRUE(bestOut + bestIn == 0)) break
            }
            num <- (num + bestOut) + bestIn
          }
        }
      }
      den <- regular_f32(total[j] + total[i])
      if (!isTRUE(den == 0)) {
        c <- if (isTRUE(den < num)) den else num
        E[i, j] <- c / den
      }
    }
    E <- regular_copy_ref(E)$E
    if (normalise) E <- regular_normalise_ref(E, FALSE)
  }
  E
}

# Random network of n units and nRel relations: ties of the given density
# with integer or non-integer values (some negative), optionally some NaN.
regular_random_net <- function(n, nRel, density = 0.4, integer = TRUE,
                               nan = FALSE) {
  values <- if (integer) sample(c(-1, 1, 2, 3), n * n * nRel, TRUE,
                                prob = c(0.1, 0.5, 0.25, 0.15)) else
    round(runif(n * n * nRel, -0.3, 2.5), 3) + 1e-9
  M <- array(ifelse(runif(n * n * nRel) < density, values, 0), c(n, n, nRel))
  if (nan) M[sample(length(M), 2)] <- NaN
  M
}

# Random start values; the upper triangle is noise that must not matter
# where every pair is written.
regular_random_start <- function(n, special = FALSE) {
  E <- matrix(round(runif(n * n), 2), n, n)
  diag(E) <- round(runif(n, 0.5, 1), 2)
  if (special) E[sample(n * n, 3)] <- c(-0.5, NaN, Inf)
  E
}
