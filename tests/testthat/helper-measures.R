# Helpers for the tests of the summaries, deviation measures and the valued
# and homogeneity block errors. The native functions are reached through
# critFun; the references below are plain R following the documented order
# of operations, so that results can be compared bit for bit. Comparisons
# with NaN are written with isTRUE(), which is false where C's is false.

# The unweighted error of one block type on one block. rows and cols are
# 1-based unit lists in the order the block lists them (default: all units);
# a block whose lists are identical is a diagonal block.
measures_error <- function(M, type, approach, rows = NULL, cols = NULL,
                           diag = "plain", regFun = "max", homFun = "ss",
                           usePreSpec = 0L, preSpec = 1) {
  d <- dim(as.matrix(M))
  if (is.null(rows)) rows <- seq_len(d[1])
  if (is.null(cols)) cols <- if (d[1] == d[2]) rows else seq_len(d[2])
  res <- crit_call(M, list(rows = list(rows), cols = list(cols)),
                   approach = approach, types = type, diag = diag,
                   regFun = regFun, homFun = homFun, usePreSpec = usePreSpec,
                   preSpec = preSpec, weights = 1)
  res$candErr[1]
}

# The deviation measure (homFun, usePreSpec) applied to the values v, in
# that order: the complete block of a one-row block under homogeneity.
measures_deviation <- function(v, homFun, usePreSpec, preSpec = 0) {
  M <- matrix(v, nrow = 1)
  measures_error(M, "com", "hom", rows = 1L, cols = seq_along(v),
                 homFun = homFun, usePreSpec = usePreSpec, preSpec = preSpec)
}

measures_sum <- function(x) Reduce(`+`, x, 0)
measures_pos <- function(x) if (isTRUE(x > 0)) x else 0
measures_clamp <- function(x) if (isTRUE(x < 0)) 0 else x
measures_min <- function(x, y) if (isTRUE(x < y)) x else y

measures_summaries <- list(
  max = function(x) {
    r <- -Inf
    for (v in x) r <- if (isTRUE(r > v)) r else v
    r
  },
  sum = function(x) measures_sum(x),
  mean = function(x) measures_sum(x) / length(x)
)

measures_median <- function(sorted) {
  n <- length(sorted)
  h <- n %/% 2
  if (n %% 2) sorted[h + 1] else (sorted[h] + sorted[h + 1]) * 0.5
}

measures_abs_about <- function(x, centre) {
  measures_sum(vapply(x, function(v) {
    if (isTRUE(v > centre)) v - centre else centre - v
  }, 0))
}

measures_squares_about <- function(x, centre) {
  measures_sum(vapply(x, function(v) (v - centre) * (v - centre), 0))
}

# The eight measures, by homFun (1 + 0/1) and usePreSpec (1 + 0..3).
measures_deviations <- list(
  list(
    function(x, p) {
      s <- 0
      q <- 0
      for (v in x) {
        s <- s + v
        q <- q + v * v
      }
      q - (s * s) / length(x)
    },
    function(x, p) measures_squares_about(x, p),
    function(x, p) measures_squares_about(x, 0),
    function(x, p) {
      mean <- measures_summaries$mean(x)
      measures_squares_about(x, if (isTRUE(p > mean)) p else mean)
    }
  ),
  list(
    function(x, p) {
      if (!length(x)) return(0)
      x <- sort(x, na.last = TRUE)
      m <- measures_median(x)
      h <- length(x) %/% 2
      measures_sum(c(m - x[seq_len(h)], x[seq_along(x) > h] - m))
    },
    function(x, p) measures_abs_about(x, p),
    function(x, p) measures_abs_about(x, 0),
    function(x, p) {
      if (!length(x)) return(0)
      x <- sort(x, na.last = TRUE)
      m <- measures_median(x)
      measures_abs_about(x, if (isTRUE(p > m)) p else m)
    }
  )
)

# Whether the measure reorders its vector (the median-based ones).
measures_sorts <- function(homFun, usePreSpec) homFun == 1 && usePreSpec %in% c(0, 3)

# The diagonal traversal of a square block B: the diagonal cells, and the
# off-diagonal cells as m(j, i) then m(i, j) for j below i's row.
measures_diagonal_order <- function(B) {
  n <- ncol(B)
  diagonal <- numeric(0)
  off <- numeric(0)
  for (i in seq_len(n)) {
    diagonal <- c(diagonal, B[i, i])
    for (j in seq_len(n)[seq_len(n) > i]) off <- c(off, B[j, i], B[i, j])
  }
  list(diagonal = diagonal, off = off)
}

# Reference valued block error of block B (rows and columns in block
# order); mode is the diagonal mode the block error function gets.
measures_valued <- function(B, type, mode = "plain", p = 1, regFun = "max") {
  H <- nrow(B)
  W <- ncol(B)
  cells <- as.vector(B)
  summary <- measures_summaries[[regFun]]
  pos <- measures_pos
  clamp <- measures_clamp
  lines <- function(f, byRow) {
    if (byRow) lapply(seq_len(H), function(a) f(B[a, ]))
    else lapply(seq_len(W), function(b) f(B[, b]))
  }
  functional <- function(byRow) {
    n <- if (byRow) W else H
    measures_sum(unlist(lines(function(x) {
      max <- measures_summaries$max(x)
      (measures_sum(x) + pos(p - max) * n) - max
    }, byRow)))
  }
  lineRegular <- function(byRow) {
    n <- if (byRow) W else H
    measures_sum(unlist(lines(function(x) pos(p - summary(x)) * n, byRow)))
  }
  if (mode != "plain" && type %in% c("nul", "com", "avg")) {
    if (type == "avg" && H == 1) return(0)
    t <- measures_diagonal_order(B)
    D <- measures_sum(t$diagonal)
    Dgap <- measures_sum(vapply(t$diagonal, function(d) pos(p - d), 0))
    O <- measures_sum(t$off)
    Ogap <- measures_sum(vapply(t$off, function(v) pos(p - v), 0))
    pick <- if (isTRUE(D > Dgap)) Dgap else D
    withDiag <- mode == "diag"
    return(switch(type,
      nul = if (withDiag) O + pick else O,
      com = if (withDiag) pick + Ogap else Ogap,
      avg = {
        offTerm <- clamp((W * p) * (H - 1) - O)
        if (withDiag) measures_min(D, clamp(H * p - D)) + offTerm else offTerm
      }))
  }
  switch(type,
    nul = measures_sum(cells),
    com = measures_sum(vapply(cells, function(v) pos(p - v), 0)),
    avg = clamp(W * p * H - measures_sum(cells)),
    cfn = functional(FALSE),
    rfn = functional(TRUE),
    cre = lineRegular(FALSE),
    rre = lineRegular(TRUE),
    reg = {
      if (H == 0 || W == 0) return(0)
      colStat <- unlist(lines(summary, FALSE))
      rowStat <- unlist(lines(summary, TRUE))
      terms <- numeric(0)
      for (b in seq_len(W)) for (a in seq_len(H)) {
        terms <- c(terms, if (isTRUE(rowStat[a] > colStat[b])) pos(p - colStat[b])
                          else pos(p - rowStat[a]))
      }
      measures_sum(terms)
    })
}

# Reference homogeneity block error of block B.
measures_homogeneity <- function(B, type, mode = "plain", homFun = 0,
                                 usePreSpec = 0, p = 1, regFun = "max") {
  H <- nrow(B)
  W <- ncol(B)
  cells <- as.vector(B)
  devs <- measures_deviations[[homFun + 1]]
  sel <- function(x) devs[[usePreSpec + 1]](x, p)
  zero <- function(x) devs[[3]](x, 0)
  own <- function(x) devs[[1]](x, 0)
  summary <- measures_summaries[[regFun]]
  rowStat <- function(f) vapply(seq_len(H), function(a) f(B[a, ]), 0)
  colStat <- function(f) vapply(seq_len(W), function(b) f(B[, b]), 0)
  functional <- function(maxima, n) {
    spread <- sel(maxima)
    if (measures_sorts(homFun, usePreSpec)) maxima <- sort(maxima, na.last = TRUE)
    n * spread + (zero(cells) - zero(maxima))
  }
  if (type == "avg") type <- "com"
  if (mode != "plain" && type %in% c("nul", "com")) {
    if (H == 1) return(0)
    t <- measures_diagonal_order(B)
    offPart <- if (type == "nul") zero(t$off) else sel(t$off)
    return(if (mode == "diag") offPart + own(t$diagonal) else offPart)
  }
  switch(type,
    nul = zero(cells),
    com = sel(cells),
    rre = W * sel(rowStat(summary)),
    cre = H * sel(colStat(summary)),
    rfn = functional(rowStat(measures_summaries$max), W),
    cfn = functional(colStat(measures_summaries$max), H),
    reg = {
      a <- W * sel(rowStat(summary))
      b <- H * sel(colStat(summary))
      if (isTRUE(a > b)) a else b
    })
}

# A random block of a random network: values with many significant digits
# (so that a different order of additions shows), units in random order.
# diagonal: the same list for rows and columns of a one-mode network.
measures_random_block <- function(diagonal, special = FALSE) {
  if (diagonal) {
    n <- sample(3:7, 1)
    nr <- nc <- n
  } else {
    nr <- sample(2:6, 1)
    nc <- sample(2:6, 1)
  }
  values <- round(rnorm(nr * nc, 1, 2), sample(c(0, 1, 6), 1))
  if (special) values[sample(length(values), 2)] <- sample(c(NaN, Inf, -Inf), 2, TRUE)
  M <- matrix(values, nr, nc)
  rows <- sample(nr, sample(nr, 1))
  cols <- if (diagonal) rows else sample(nc, sample(nc, 1))
  list(M = M, rows = rows, cols = cols, B = M[rows, cols, drop = FALSE])
}
