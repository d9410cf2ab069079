# Independent R model of the native criterion and every block error
# function, written from the documented rules alone. Every sum is an
# explicit left-to-right loop in double precision (R's sum() and mean()
# accumulate in extended precision, so they are not used), and every
# comparison is false when a NaN is involved, as in C.

indep_crit_gt <- function(a, b) isTRUE(a > b)
indep_crit_lt <- function(a, b) isTRUE(a < b)
indep_crit_pos <- function(x) if (indep_crit_gt(x, 0)) x else 0
indep_crit_clamp <- function(x) if (indep_crit_lt(x, 0)) 0 else x
indep_crit_min <- function(x, y) if (indep_crit_lt(x, y)) x else y

# Summaries (0 maximum, 1 sum, 2 mean).
indep_crit_maxv <- function(v) {
  r <- -Inf
  for (x in v) if (!indep_crit_gt(r, x)) r <- x
  r
}
indep_crit_sumv <- function(v) {
  s <- 0
  for (x in v) s <- s + x
  s
}
indep_crit_meanv <- function(v) indep_crit_sumv(v) / as.double(length(v))
indep_crit_summary <- function(regFun, v) {
  switch(regFun + 1L, indep_crit_maxv(v), indep_crit_sumv(v), indep_crit_meanv(v))
}

# Deviation measures. The median-based ones return the sorted vector too,
# because a caller that hands the same array to a second measure passes it on
# in that order.
indep_crit_ss <- function(v, p) {
  s <- 0; q <- 0
  for (x in v) { s <- s + x; q <- q + x * x }
  q - (s * s) / as.double(length(v))
}
indep_crit_ssP <- function(v, p) {
  r <- 0
  for (x in v) r <- r + (x - p) * (x - p)
  r
}
indep_crit_ss0 <- function(v, p) {
  r <- 0
  for (x in v) r <- r + x * x
  r
}
indep_crit_ssPmin <- function(v, p) {
  mean <- indep_crit_sumv(v) / as.double(length(v))
  ctr <- if (indep_crit_gt(p, mean)) p else mean
  indep_crit_ssP(v, ctr)
}
indep_crit_sort <- function(v) sort(v, na.last = TRUE, method = "radix")
indep_crit_median <- function(v) {
  n <- length(v); h <- n %/% 2L
  if (n %% 2L == 1L) v[h + 1L] else (v[h] + v[h + 1L]) * 0.5
}
indep_crit_ad <- function(v, p) {
  n <- length(v)
  if (n == 0L) return(0)
  v <- indep_crit_sort(v)
  med <- indep_crit_median(v); h <- n %/% 2L
  r <- 0
  for (i in seq_len(n)) r <- r + (if (i <= h) med - v[i] else v[i] - med)
  r
}
indep_crit_adP <- function(v, p) {
  r <- 0
  for (x in v) r <- r + (if (indep_crit_gt(x, p)) x - p else p - x)
  r
}
indep_crit_ad0 <- function(v, p) {
  r <- 0
  for (x in v) r <- r + (if (indep_crit_gt(x, 0)) x else -x)
  r
}
indep_crit_adPmin <- function(v, p) {
  n <- length(v)
  if (n == 0L) return(0)
  v <- indep_crit_sort(v)
  med <- indep_crit_median(v)
  ctr <- if (indep_crit_gt(p, med)) p else med
  r <- 0
  for (x in v) r <- r + abs(x - ctr)
  r
}
# Applies phom[homFun][use] and returns list(value, array as left behind).
indep_crit_dev <- function(homFun, use, v, p) {
  f <- list(list(indep_crit_ss, indep_crit_ssP, indep_crit_ss0, indep_crit_ssPmin),
            list(indep_crit_ad, indep_crit_adP, indep_crit_ad0, indep_crit_adPmin))
  val <- f[[homFun + 1L]][[use + 1L]](v, p)
  sorts <- homFun == 1L && (use == 0L || use == 3L)
  list(value = val, left = if (sorts && length(v)) indep_crit_sort(v) else v)
}

# Block view: B[a, b] = m(a, b), H x W, in the order of the unit lists.
indep_crit_block <- function(M, nr, nc, relN, rows, cols) {
  idx <- outer(rows, cols, function(r, c) relN * nr * nc + c * nr + r) + 1
  matrix(M[idx], length(rows), length(cols))
}
# Column-major cell order (columns outer, rows inner).
indep_crit_cells <- function(B) as.vector(B)
# D and off-diagonal values in traversal order.
indep_crit_diag_parts <- function(B) {
  H <- nrow(B); W <- ncol(B)
  d <- numeric(0); off <- numeric(0)
  for (i in seq_len(W)) {
    d <- c(d, B[i, i])
    j <- i + 1L
    while (j <= H) { off <- c(off, B[j, i], B[i, j]); j <- j + 1L }
  }
  list(d = d, off = off)
}

indep_crit_binary <- function(type, diag, B) {
  H <- nrow(B); W <- ncol(B)
  S <- indep_crit_sumv(indep_crit_cells(B))
  rs <- vapply(seq_len(H), function(a) indep_crit_sumv(B[a, ]), 0)
  cs <- vapply(seq_len(W), function(b) indep_crit_sumv(B[, b]), 0)
  pr <- sum(rs > 0 & !is.na(rs)); pc <- sum(cs > 0 & !is.na(cs))
  pr <- as.integer(pr); pc <- as.integer(pc)
  if (type <= 1L && diag > 0L) {
    if (H == 1L) return(0)
    if (diag == 2L && type == 0L && W <= 0L) return(0)
    if (H != W) return(indep_crit_binary(type, 0L, B))
    parts <- indep_crit_diag_parts(B)
    D <- indep_crit_sumv(parts$d); O <- indep_crit_sumv(parts$off)
    dterm <- indep_crit_min(D, as.double(H) - D)
    offCom <- as.double(W * (H - 1L)) - O
    return(switch(type * 2L + diag,
                  O + dterm, O, # nul diag, ignoreDiag
                  dterm + offCom, offCom)) # com diag, ignoreDiag
  }
  switch(type + 1L,
         S,
         as.double(H * W) - S,
         (indep_crit_sumv(cs) - as.double(pc)) + as.double(H * (W - pc)),
         (indep_crit_sumv(rs) - as.double(pr)) + as.double(W * (H - pr)),
         as.double(pr * (W - pc) + W * (H - pr)),
         as.double(H * (W - pc)),
         as.double(W * (H - pr)))
}

indep_crit_valued <- function(type, diag, B, regFun, p) {
  H <- nrow(B); W <- ncol(B)
  cells <- indep_crit_cells(B)
  S <- indep_crit_sumv(cells)
  if (type %in% c(0L, 1L, 7L) && diag > 0L) {
    key <- paste(type, diag)
    if (key %in% c("0 1", "0 2", "1 1") && W <= 0L) return(0)
    if (type == 7L && H == 1L) return(0)
    if (H != W) return(indep_crit_valued(type, 0L, B, regFun, p))
    parts <- indep_crit_diag_parts(B)
    D <- indep_crit_sumv(parts$d); O <- indep_crit_sumv(parts$off)
    Dgap <- 0; for (x in parts$d) Dgap <- Dgap + indep_crit_pos(p - x)
    Ogap <- 0; for (x in parts$off) Ogap <- Ogap + indep_crit_pos(p - x)
    dsel <- if (indep_crit_gt(D, Dgap)) Dgap else D
    return(switch(key,
                  "0 1" = O + dsel, "0 2" = O,
                  "1 1" = dsel + Ogap, "1 2" = Ogap,
                  "7 1" = indep_crit_min(D, indep_crit_clamp(as.double(H) * p - D)) +
                    indep_crit_clamp(as.double(H - 1L) * (as.double(W) * p) - O),
                  "7 2" = indep_crit_clamp((as.double(W) * p) * as.double(H - 1L) - O)))
  }
  colStat <- function(b) indep_crit_summary(regFun, B[, b])
  rowStat <- function(a) indep_crit_summary(regFun, B[a, ])
  r <- 0
  switch(as.character(type),
         "0" = S,
         "1" = { for (x in cells) r <- r + indep_crit_pos(p - x); r },
         "7" = indep_crit_clamp((as.double(W) * p) * as.double(H) - S),
         "5" = { for (b in seq_len(W)) r <- r + indep_crit_pos(p - colStat(b)) * as.double(H); r },
         "6" = { for (a in seq_len(H)) r <- r + indep_crit_pos(p - rowStat(a)) * as.double(W); r },
         "2" = { for (b in seq_len(W)) {
                   mx <- indep_crit_maxv(B[, b])
                   r <- r + ((indep_crit_sumv(B[, b]) + indep_crit_pos(p - mx) * as.double(H)) - mx)
                 }; r },
         "3" = { for (a in seq_len(H)) {
                   mx <- indep_crit_maxv(B[a, ])
                   r <- r + ((indep_crit_sumv(B[a, ]) + indep_crit_pos(p - mx) * as.double(W)) - mx)
                 }; r },
         "4" = {
           if (H <= 0L || W <= 0L) return(0)
           cst <- vapply(seq_len(W), colStat, 0); rst <- vapply(seq_len(H), rowStat, 0)
           for (b in seq_len(W)) for (a in seq_len(H))
             r <- r + (if (indep_crit_gt(rst[a], cst[b])) indep_crit_pos(p - cst[b])
                       else indep_crit_pos(p - rst[a]))
           r
         })
}

indep_crit_homogeneity <- function(type, diag, B, regFun, homFun, use, p) {
  H <- nrow(B); W <- ncol(B)
  if (type == 7L) type <- 1L
  sel <- function(v) indep_crit_dev(homFun, use, v, p)
  zero <- function(v) indep_crit_dev(homFun, 2L, v, 0)$value
  own <- function(v) indep_crit_dev(homFun, 0L, v, 0)$value
  cells <- indep_crit_cells(B)
  if (type <= 1L && diag > 0L) {
    if (H == 1L) return(0)
    if (H != W) return(indep_crit_homogeneity(type, 0L, B, regFun, homFun, use, p))
    parts <- indep_crit_diag_parts(B)
    offPart <- if (type == 0L) zero(parts$off) else sel(parts$off)$value
    return(if (diag == 1L) offPart + own(parts$d) else offPart)
  }
  colS <- vapply(seq_len(W), function(b) indep_crit_summary(regFun, B[, b]), 0)
  rowS <- vapply(seq_len(H), function(a) indep_crit_summary(regFun, B[a, ]), 0)
  switch(as.character(type),
         "0" = zero(cells),
         "1" = sel(cells)$value,
         "5" = as.double(H) * sel(colS)$value,
         "6" = as.double(W) * sel(rowS)$value,
         "4" = {
           a <- as.double(W) * sel(rowS)$value
           b <- as.double(H) * sel(colS)$value
           if (indep_crit_gt(a, b)) a else b
         },
         "2" = {
           mx <- vapply(seq_len(W), function(b) indep_crit_maxv(B[, b]), 0)
           first <- sel(mx)
           as.double(H) * first$value + (zero(cells) - zero(first$left))
         },
         "3" = {
           mx <- vapply(seq_len(H), function(a) indep_crit_maxv(B[a, ]), 0)
           first <- sel(mx)
           as.double(W) * first$value + (zero(cells) - zero(first$left))
         })
}

# One block error: approach 0 hom, 1 bin, 2 val; type 0..8; diag 0..2.
indep_crit_block_error <- function(approach, type, diag, M, nr, nc, relN,
                                   rows, cols, regFun, homFun, use, p) {
  if (type == 8L) return(0)
  B <- indep_crit_block(M, nr, nc, relN, rows, cols)
  if (!(type %in% c(0L, 1L, 7L))) diag <- 0L
  switch(approach + 1L,
         indep_crit_homogeneity(type, diag, B, regFun, homFun, use, p),
         if (type == 7L) indep_crit_valued(type, diag, B, regFun, p)
         else indep_crit_binary(type, diag, B),
         indep_crit_valued(type, diag, B, regFun, p))
}

# The whole criterion; `a` is the list of the 30 arguments (names as below),
# returns the outputs bestType, bestErr, candErr, crit.
indep_crit_critfun <- function(a) {
  nRel <- a$nRel; maxCand <- a$maxCand
  bestType <- a$bestType; bestErr <- a$bestErr; candErr <- a$candErr
  crit <- 0
  units <- function(parArr, n, sizes, k) {
    if (sizes[k + 1L] == 0L) integer(0) else parArr[k * n + seq_len(sizes[k + 1L])]
  }
  for (i in seq_len(a$nColClu) - 1L) for (j in seq_len(a$nRowClu) - 1L) {
    b <- i * a$nRowClu + j
    measured <- !a$incremental || j %in% a$changedRowClu || i %in% a$changedColClu
    if (!measured) {
      for (r in seq_len(nRel) - 1L) crit <- crit + bestErr[b * nRel + r + 1L]
      next
    }
    rows <- units(a$rowParArr, a$nr, a$rowCluSize, j)
    cols <- units(a$colParArr, a$nc, a$colCluSize, i)
    for (r in seq_len(nRel) - 1L) {
      q <- b * nRel + r
      d <- if (i == j) a$relDiag[r + 1L] else 0L
      best <- Inf; bestSlot <- 0L
      for (t in seq_len(a$nCand[q + 1L]) - 1L) {
        s <- q * maxCand + t + 1L
        e <- indep_crit_block_error(a$relApproach[r + 1L], a$candType[s], d,
                                    a$M, a$nr, a$nc, r, rows, cols,
                                    a$candRegFun[s], a$relHomFun[r + 1L],
                                    a$candUsePreSpecVal[s], a$candPreSpecVal[s])
        w <- e * a$candWeight[s]
        candErr[s] <- w
        if (!a$jointTypes && indep_crit_lt(w, best)) { best <- w; bestSlot <- s - 1L }
      }
      if (!a$jointTypes) {
        bestErr[q + 1L] <- best
        bestType[q + 1L] <- a$candType[bestSlot + 1L]
        crit <- crit + best
      }
    }
    if (a$jointTypes) {
      sums <- vapply(seq_len(maxCand) - 1L, function(t) {
        z <- 0
        for (r in seq_len(nRel) - 1L) z <- z + candErr[(b * nRel + r) * maxCand + t + 1L]
        z
      }, 0)
      best <- Inf; tStar <- 0L
      for (t in seq_len(maxCand)) if (indep_crit_lt(sums[t], best)) { best <- sums[t]; tStar <- t - 1L }
      for (r in seq_len(nRel) - 1L) {
        q <- b * nRel + r; s <- q * maxCand + tStar + 1L
        bestErr[q + 1L] <- candErr[s]; bestType[q + 1L] <- a$candType[s]
        crit <- crit + candErr[s]
      }
    }
  }
  list(bestType = bestType, bestErr = bestErr, candErr = candErr, crit = crit)
}

# The native criterion on the same argument list.
indep_crit_native <- function(a) {
  args <- c(a, list(isTwoMode = a$nr != a$nc, crit = 0))
  native_call("critFun", args)[c("bestType", "bestErr", "candErr", "crit")]
}

# Random partition array of n units into k clusters (some possibly empty),
# units shuffled within clusters; filler below the sizes is junk.
indep_crit_partition <- function(n, k) {
  cl <- sample.int(k, n, replace = TRUE)
  clusters <- lapply(seq_len(k), function(c) {
    u <- which(cl == c)
    if (length(u) > 1L) sample(u) else u
  })
  native_par_arr(lapply(clusters, `-`, 1L), n, fill = -7L)
}

indep_crit_values <- function(n, kind) {
  switch(kind,
         binary = as.double(sample(0:1, n, replace = TRUE, prob = c(0.5, 0.5))),
         small = as.double(sample(-2:4, n, replace = TRUE)),
         real = round(rnorm(n, 1, 2), sample(c(3, 6), 1)),
         wild = {
           v <- round(rnorm(n, 1, 2), 2)
           hit <- runif(n)
           v[hit < 0.06] <- NaN
           v[hit > 0.97] <- Inf
           v[hit > 0.985] <- -Inf
           v
         })
}

# A random criterion case. One-mode cases use the same partition for rows and
# columns (as the optimisers do).
indep_crit_case <- function(twoMode = FALSE, kind = "real", maxCand = 4L,
                            jointTypes = FALSE) {
  nRel <- sample(1:3, 1)
  if (twoMode) {
    nr <- sample(1:6, 1); nc <- sample(1:6, 1)
    while (nc == nr) nc <- sample(1:6, 1)
    rowP <- indep_crit_partition(nr, sample(1:3, 1))
    colP <- indep_crit_partition(nc, sample(1:3, 1))
  } else {
    nr <- nc <- sample(1:7, 1)
    rowP <- colP <- indep_crit_partition(nr, sample(1:4, 1))
  }
  nRowClu <- length(rowP$size); nColClu <- length(colP$size)
  Q <- nRowClu * nColClu * nRel
  nSlot <- Q * maxCand
  pick <- function(n, x) x[sample.int(length(x), n, replace = TRUE)]
  list(M = indep_crit_values(nr * nc * nRel, kind), nr = nr, nc = nc, nRel = nRel,
       relDiag = pick(nRel, 0:2), nColClu = nColClu, nRowClu = nRowClu,
       rowCluSize = rowP$size, colCluSize = colP$size,
       rowParArr = rowP$arr, colParArr = colP$arr,
       relApproach = pick(nRel, 0:2), maxCand = maxCand,
       nCand = pick(Q, 0:maxCand),
       candType = pick(nSlot, 0:8),
       bestType = pick(Q, 0:8), bestErr = round(runif(Q, 0, 5), 2),
       candErr = round(runif(nSlot, 0, 5), 2),
       incremental = FALSE, changedRowClu = c(-1L, -1L), changedColClu = c(-1L, -1L),
       jointTypes = jointTypes,
       candRegFun = pick(nSlot, 0:2), relHomFun = pick(nRel, 0:1),
       candUsePreSpecVal = pick(nSlot, 0:3),
       candPreSpecVal = pick(nSlot, c(0, 0.5, 1, 2, 3.7, -1)),
       candWeight = pick(nSlot, c(1, 1, 1, 0.5, 2, 0, Inf, 0.3)))
}

# A criterion call that measures exactly one candidate on one block: row
# cluster 0 and column cluster 0 (a diagonal block, so `diag` applies) list
# H and W randomly chosen units in random order; every other block-relation
# has no candidates. Non-square diagonal blocks occur on two-mode networks.
indep_crit_block_case <- function(approach, type, diag, kind, regFun = NULL,
                                  homFun = NULL, use = NULL) {
  nr <- sample(1:7, 1); nc <- if (runif(1) < 0.5) nr else sample(1:7, 1)
  H <- sample(0:nr, 1); W <- if (runif(1) < 0.7 && nr == nc) H else sample(0:nc, 1)
  rsel <- sample.int(nr, H) - 1L; csel <- sample.int(nc, W) - 1L
  if (nr == nc && H == W && runif(1) < 0.5) csel <- rsel
  others <- function(n, s) sample(setdiff(seq_len(n) - 1L, s))
  # Junk below the listed units, which must never be read.
  rarr <- c(rsel, rep(-3L, nr - H), others(nr, rsel), rep(-3L, H))
  carr <- c(csel, rep(-3L, nc - W), others(nc, csel), rep(-3L, W))
  nRel <- sample(1:2, 1); r <- sample.int(nRel, 1) - 1L
  Q <- 4L * nRel
  one <- function(x, fill = 0L) { v <- rep(fill, Q); v[r + 1L] <- x; v }
  pick <- function(x, given) if (is.null(given)) sample(x, 1) else given
  list(M = indep_crit_values(nr * nc * nRel, kind), nr = nr, nc = nc, nRel = nRel,
       relDiag = one(diag)[seq_len(nRel)], nColClu = 2L, nRowClu = 2L,
       rowCluSize = c(H, nr - H), colCluSize = c(W, nc - W),
       rowParArr = rarr, colParArr = carr,
       relApproach = one(approach)[seq_len(nRel)], maxCand = 1L,
       nCand = one(1L), candType = one(type),
       bestType = integer(Q), bestErr = numeric(Q), candErr = numeric(Q),
       incremental = FALSE, changedRowClu = c(-1L, -1L), changedColClu = c(-1L, -1L),
       jointTypes = FALSE,
       candRegFun = rep(pick(0:2, regFun), Q), relHomFun = rep(pick(0:1, homFun), nRel),
       candUsePreSpecVal = rep(pick(0:3, use), Q),
       candPreSpecVal = rep(sample(c(0, 0.5, 1, 2, 3.7, -1, 0.1, 1 / 3, 2.25, 7.3), 1), Q),
       candWeight = rep(1, Q))
}

# The model's error of one block given as a matrix (rows and columns in
# block order), the parameters by name or code.
indep_crit_error <- function(B, type, approach, diag = "plain", regFun = "max",
                             homFun = "ss", use = 0L, p = 1) {
  B <- as.matrix(B)
  indep_crit_block_error(native_code(approach, "approach"), native_code(type, "type"),
                         native_code(diag, "diag"), as.vector(B), nrow(B), ncol(B),
                         0L, seq_len(nrow(B)) - 1L, seq_len(ncol(B)) - 1L,
                         native_code(regFun, "regFun"), native_code(homFun, "homFun"),
                         use, p)
}
