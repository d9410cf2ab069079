# Plain, loop-by-loop R versions of the regular-equivalence routines, written
# independently of the native code, for bit-for-bit comparison. Single
# precision is emulated exactly where the native routines round; everything
# else is R's double arithmetic.

# min(x, y): y when x > y or x is not a number, x otherwise.
indep_reg_min <- function(x, y) if (is.na(x) || isTRUE(x > y)) y else x

# A value that is not a number counts as different from zero.
indep_reg_nz <- function(x) is.na(x) || x != 0

# Lower triangle to upper is the copy; `measure` also returns the single
# precision sum of squared changes.
indep_reg_copy <- function(E, n, measure = FALSE) {
  change <- 0
  if (n >= 2) for (j in 2:n) for (i in 1:(j - 1)) {
    if (measure) {
      d <- E[j, i] - E[i, j]
      change <- native_f32(d * d + change)
    }
    E[j, i] <- E[i, j]
  }
  list(E = E, change = change)
}

# Normalisation after a sweep: 15 cycles, row by row as written.
indep_reg_normalise <- function(E, similarities) {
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

# The ten REGE members. `two`: M holds an outgoing and an incoming matrix;
# `oneWay`: directions maximised separately; `loops`: loops matched only with
# loops; `normalise`: scaling after each copy; `stop`: end when a sweep
# changes nothing.
indep_reg_rege <- function(M, E, n, nRel, iter, two = FALSE, oneWay = FALSE,
                           loops = FALSE, normalise = FALSE, stop = FALSE) {
  f32 <- native_f32
  mn <- indep_reg_min
  nz <- indep_reg_nz
  E <- matrix(as.double(E), n, n)
  if (two) {
    R <- 1L
    O <- array(M[seq_len(n * n)], c(n, n, 1L))
    I <- array(M[n * n + seq_len(n * n)], c(n, n, 1L))
  } else {
    R <- max(nRel, 0L)
    O <- I <- array(M[seq_len(n * n * R)], c(n, n, R))
  }
  tieSum <- matrix(0, n, n)
  for (i in seq_len(n)) for (j in seq_len(n)) {
    if (two) {
      t <- O[i, j, 1] + I[j, i, 1]
    } else {
      t <- 0
      for (r in seq_len(R)) {
        t <- t + O[i, j, r]
        t <- t + O[j, i, r]
      }
    }
    tieSum[i, j] <- t
  }
  tieTotal <- numeric(n)
  for (i in seq_len(n)) {
    t <- tieSum[i, 1]
    for (j in seq_len(n)[-1]) t <- t + tieSum[i, j]
    tieTotal[i] <- t
  }
  for (sweep in seq_len(max(iter, 0L))) {
    if (n >= 2) for (i in 1:(n - 1)) for (j in (i + 1):n) {
      num <- 0
      if (nz(tieTotal[j])) for (pass in 1:2) {
        a <- if (pass == 1) i else j
        b <- if (pass == 1) j else i
        for (k in seq_len(n)) {
          if (!nz(tieSum[a, k]) || (loops && k == a)) next
          best <- bestOut <- bestIn <- 0
          for (m in seq_len(n)) {
            if (!nz(tieSum[b, m]) || (loops && m == b)) next
            w <- E[max(k, m), min(k, m)]
            if (oneWay) {
              if (two) {
                pOut <- mn(O[a, k, 1], O[b, m, 1]) * w
                pIn <- mn(I[k, a, 1], I[m, b, 1]) * w
              } else {
                sOut <- 0
                sIn <- 0
                for (r in seq_len(R)) {
                  sOut <- sOut + mn(O[a, k, r], O[b, m, r])
                  sIn <- sIn + mn(I[k, a, r], I[m, b, r])
                }
                pOut <- sOut * w
                pIn <- sIn * w
              }
              if (isTRUE(pOut > bestOut)) bestOut <- pOut
              if (isTRUE(pIn > bestIn)) bestIn <- pIn
              if (isTRUE(tieSum[a, k] == bestOut + bestIn)) break
            } else {
              if (two) {
                p <- (mn(O[a, k, 1], O[b, m, 1]) + mn(I[k, a, 1], I[m, b, 1])) * w
              } else {
                s <- 0
                for (r in seq_len(R)) {
                  s <- f32(mn(I[k, a, r], I[m, b, r]) +
                             (s + mn(O[a, k, r], O[b, m, r])))
                }
                p <- f32(s * w)
              }
              if (isTRUE(p > best)) best <- p
              if (isTRUE(tieSum[a, k] == best)) break
            }
          }
          num <- if (oneWay) f32(bestIn + (bestOut + num)) else f32(num + best)
        }
        if (loops) {
          t <- mn(I[a, a, 1], I[b, b, 1]) + mn(O[a, a, 1], O[b, b, 1])
          t <- t * E[j, i]
          num <- f32(num + t)
        }
      }
      den <- f32(tieTotal[j] + tieTotal[i])
      E[i, j] <- if (isTRUE(den == 0)) 1 else f32(num / den)
    }
    copied <- indep_reg_copy(E, n, measure = stop)
    E <- copied$E
    if (normalise) E <- indep_reg_normalise(E, similarities = TRUE)
    if (stop && sweep != iter && isTRUE(copied$change == 0)) break
  }
  as.vector(E)
}

# The four REGD members.
indep_reg_regd <- function(M, E, n, nRel, iter, oneWay = FALSE,
                           normalise = FALSE) {
  f32 <- native_f32
  nz <- indep_reg_nz
  E <- matrix(as.double(E), n, n)
  R <- max(nRel, 0L)
  A <- array(M[seq_len(n * n * R)], c(n, n, R))
  sq <- matrix(0, n, n)   # tieSq (joint) or outSq (one-way)
  for (i in seq_len(n)) for (j in seq_len(n)) {
    t <- 0
    for (r in seq_len(R)) {
      t <- t + if (oneWay) f32(A[i, j, r]^2) else f32(A[i, j, r]^2 + A[j, i, r]^2)
    }
    sq[i, j] <- t
  }
  total <- numeric(n)
  for (i in seq_len(n)) {
    t <- 0
    for (u in seq_len(n)) {
      if (oneWay) {
        t <- t + sq[i, u]
        t <- t + sq[u, i]
      } else {
        t <- t + sq[i, u]
      }
    }
    total[i] <- t
  }
  for (sweep in seq_len(max(iter, 0L))) {
    if (n >= 2) for (i in 1:(n - 1)) for (j in (i + 1):n) {
      num <- 0
      for (pass in 1:2) {
        a <- if (pass == 1) i else j
        b <- if (pass == 1) j else i
        for (k in seq_len(n)) {
          if (!nz(if (oneWay) sq[a, k] + sq[k, a] else sq[a, k])) next
          best <- f32(1e10)
          bestOut <- bestIn <- 1e10
          for (m in seq_len(n)) {
            w <- E[max(k, m), min(k, m)]
            if (oneWay) {
              dOut <- 0
              dIn <- 0
              for (r in seq_len(R)) {
                if (nz(A[a, k, r])) dOut <- dOut + (A[a, k, r] - A[b, m, r])^2
                if (nz(A[k, a, r])) dIn <- dIn + (A[k, a, r] - A[m, b, r])^2
              }
              uOut <- sq[a, k] * w
              uIn <- w * sq[k, a]
              costOut <- if (isTRUE(uOut > dOut) || is.na(dOut)) uOut else dOut
              costIn <- if (isTRUE(uIn > dIn) || is.na(dIn)) uIn else dIn
              if (isTRUE(costOut < bestOut)) bestOut <- costOut
              if (isTRUE(costIn < bestIn)) bestIn <- costIn
              if (isTRUE(bestOut + bestIn == 0)) break
            } else {
              d <- 0
              for (r in seq_len(R)) {
                d <- d + (A[a, k, r] - A[b, m, r])^2
                d <- d + (A[k, a, r] - A[m, b, r])^2
              }
              u <- w * sq[a, k]
              cost <- f32(if (isTRUE(u > d) || is.na(d)) u else d)
              if (isTRUE(cost < best)) best <- cost
              if (isTRUE(best == 0)) break
            }
          }
          num <- if (oneWay) (num + bestOut) + bestIn else num + best
        }
      }
      den <- f32(total[j] + total[i])
      if (!isTRUE(den == 0)) {
        E[i, j] <- (if (isTRUE(den < num)) den else num) / den
      }
    }
    E <- indep_reg_copy(E, n)$E
    if (normalise) E <- indep_reg_normalise(E, similarities = FALSE)
  }
  as.vector(E)
}

# Routine name -> reference and whether M holds two matrices.
indep_reg_routines <- list(
  rege_         = list(ref = function(...) indep_reg_rege(..., stop = FALSE)),
  regeow_       = list(ref = function(...) indep_reg_rege(..., oneWay = TRUE, stop = TRUE)),
  regene_       = list(ref = function(...) indep_reg_rege(..., normalise = TRUE)),
  regeowne_     = list(ref = function(...) indep_reg_rege(..., oneWay = TRUE, normalise = TRUE)),
  regenm_       = list(two = TRUE, ref = function(...) indep_reg_rege(..., two = TRUE)),
  regeownm_     = list(two = TRUE, ref = function(...) indep_reg_rege(..., two = TRUE, oneWay = TRUE)),
  regenmdiag_   = list(two = TRUE, ref = function(...) indep_reg_rege(..., two = TRUE, loops = TRUE)),
  regeownmdiag_ = list(two = TRUE, ref = function(...) indep_reg_rege(..., two = TRUE, oneWay = TRUE, loops = TRUE)),
  regenmne_     = list(two = TRUE, ref = function(...) indep_reg_rege(..., two = TRUE, normalise = TRUE)),
  regeownmne_   = list(two = TRUE, ref = function(...) indep_reg_rege(..., two = TRUE, oneWay = TRUE, normalise = TRUE)),
  regd_         = list(ref = function(...) indep_reg_regd(...)),
  regdow_       = list(ref = function(...) indep_reg_regd(..., oneWay = TRUE)),
  regdne_       = list(ref = function(...) indep_reg_regd(..., normalise = TRUE)),
  regdowne_     = list(ref = function(...) indep_reg_regd(..., oneWay = TRUE, normalise = TRUE))
)

indep_reg_native <- function(name, M, E, n, nRel, iter) {
  native_call(name, list(M = M, E = E, n = n, nRel = nRel, iter = iter))$E
}

# The R version of routine `name` on a network given as for native_regular
# (a matrix, an array or a list of matrices); returns the n x n result.
indep_reg_ref <- function(name, M, E, iter = 1L, nRel = native_network(M)$nRel) {
  matrix(indep_reg_routines[[name]]$ref(native_network(M)$M, E, nrow(E), nRel, iter),
         nrow(E))
}

# Bitwise equality, except that all NaNs are alike (their payloads and signs
# depend on the hardware); the sign of zero counts.
indep_reg_same <- function(x, y) {
  length(x) == length(y) && identical(is.nan(x), is.nan(y)) &&
    identical(x[!is.nan(x)], y[!is.nan(y)], num.eq = FALSE)
}

# Pools of tie values: integers, fractions, values that vanish in single
# precision, negative values, NaN and infinities, values whose squares or
# differences overflow.
indep_reg_pools <- list(
  int = c(0, 0, 0, 1, 1, 2, 3),
  real = c(0, 0, 0.25, 0.5, 1/3, 0.7, 1.3, 2.1),
  fine = c(0, 0, -0.3, 0.1234, 0.5551, 1.234, 2.1017) + 1e-9,
  tiny = c(0, 0, 1, 1e-23, 2^-150, 1e-40, 3e-39, 1 + 2^-30),
  neg = c(0, 0, 1, -1, 2, -0.5, -0),
  special = c(0, 0, 0, 1, 2, NaN, Inf, -Inf),
  huge = c(0, 0, 1, 1e20, 1e200, -1e20)
)

# Start values of E; the triangles differ unless all values are equal.
indep_reg_starts <- list(
  one = 1, zero = 0,
  unif = NULL,
  mixed = c(0, 0.5, 1, 2, -1),
  weights = c(0, 0.25, 0.5, 1, -2, NaN, Inf),
  odd = c(0, -0, 1, 0.3, -0.5, 2, NaN, Inf, -Inf, 1e-30, 1e300),
  tiny = c(0, 5e-31, 1e-30, 2e-30)
)

# A random small network and start matrix for routine `name`.
indep_reg_case <- function(name,
                           n = sample(0:7, 1, prob = c(1, 2, 4, 5, 5, 4, 3, 2)),
                           flavours = sample(names(indep_reg_pools), sample(1:2, 1)),
                           start = sample(names(indep_reg_starts), 1),
                           iter = sample(c(-1L, 0:4), 1, prob = c(1, 1, 4, 4, 3, 2)),
                           density = runif(1, 0.2, 0.9),
                           loops = runif(1) < 0.7) {
  two <- isTRUE(indep_reg_routines[[name]]$two)
  nRel <- if (two) sample(c(-1L, 0L, 2L, 5L), 1) else sample(-1:3, 1, prob = c(1, 2, 8, 6, 4))
  layers <- if (two) 2L else max(nRel, 0L)
  size <- n * n * layers
  pool <- unlist(indep_reg_pools[flavours], use.names = FALSE)
  M <- numeric(size)
  on <- runif(size) < density
  M[on] <- pool[sample.int(length(pool), sum(on), replace = TRUE)]
  if (!loops && n > 0) {
    M[rep(seq(1, n * n, by = n + 1), layers) +
        rep((seq_len(layers) - 1) * n * n, each = n)] <- 0
  }
  values <- indep_reg_starts[[start]]
  E <- if (is.null(values)) runif(n * n) else
    values[sample.int(length(values), n * n, replace = TRUE)]
  list(name = name, M = M, E = E, n = n, nRel = nRel, iter = iter)
}

indep_reg_check <- function(case) {
  args <- case[c("M", "E", "n", "nRel", "iter")]
  native <- do.call(indep_reg_native, c(list(case$name), args))
  ref <- do.call(indep_reg_routines[[case$name]]$ref, args)
  list(same = indep_reg_same(native, ref), native = native, ref = ref)
}

# Runs code with the random stream of seed, then restores the caller's.
indep_reg_with_seed <- function(seed, code) with_rng_seed(seed, code)

# The cases of one routine: general ones, then ones aimed at single-precision
# rounding, NaN and infinities, the early end of the candidate scans and,
# for distances, finite networks with odd weights (sparse, so that many
# candidates have no tie with the unit compared).
indep_reg_cases <- function(name, general = 60L, aimed = 15L) {
  regd <- startsWith(name, "regd")
  n <- function() sample(2:7, 1)
  c(
    replicate(general, indep_reg_case(name), simplify = FALSE),
    replicate(aimed, simplify = FALSE, indep_reg_case(
      name, n = n(), flavours = c("tiny", sample(c("real", "int"), 1)),
      iter = sample(1:3, 1))),
    replicate(aimed, simplify = FALSE, indep_reg_case(
      name, n = n(), flavours = c("special", sample(names(indep_reg_pools), 1)),
      start = sample(c("odd", "unif", "one"), 1), iter = sample(1:3, 1))),
    replicate(aimed, simplify = FALSE, indep_reg_case(
      name, n = n(), flavours = "int", start = sample(c("mixed", "one"), 1),
      iter = sample(1:4, 1))),
    if (regd) replicate(2L * aimed, simplify = FALSE, indep_reg_case(
      name, n = n(),
      flavours = sample(c("int", "real", "fine", "neg", "huge", "tiny"), sample(1:2, 1)),
      start = sample(c("odd", "mixed"), 1), iter = sample(1:3, 1),
      density = runif(1, 0.05, 0.6))),
    # Larger and sparse: most candidates have no tie with the unit compared,
    # and their weights (ties among them, NaN, negative, infinite) decide.
    if (regd) replicate(3L, simplify = FALSE, indep_reg_case(
      name, n = sample(8:10, 1), flavours = sample(c("int", "fine", "neg"), 1),
      start = "weights", iter = 2L, density = runif(1, 0.05, 0.15)))
  )
}

indep_reg_describe <- function(case) {
  sprintf("%s(n = %d, nRel = %d, iter = %d, M = c(%s), E = c(%s))", case$name,
          as.integer(case$n), as.integer(case$nRel), as.integer(case$iter),
          paste(format(case$M, digits = 17), collapse = ", "),
          paste(format(case$E, digits = 17), collapse = ", "))
}
