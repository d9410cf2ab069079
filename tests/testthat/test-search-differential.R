# optPar and optParMulti against optParCellwise and optParMultiCellwise on
# random problems from corners the other search tests leave out: up to three
# relations and five clusters, units listed out of order or not at all,
# joint choices over slots never evaluated, integers near the largest exact
# sums (of integers and of quarters), 64 and 65 distinct values, signed
# zeros, extreme weights, sparse networks with loops and homogeneity sums
# of squares near their bounds. Every output and the random stream must agree bit
# for bit (signed zeros included).

# Each family sets what its cases stress; the rest is drawn per seed.
differential_families <- list(
  wide      = list(k = 5L, nRel = 3L),
  order     = list(shuffle = TRUE, unlisted = TRUE),
  joint     = list(joint = TRUE, staleSlots = TRUE),
  large     = list(scale = "near"),
  overLimit = list(scale = "over"),
  levels64  = list(values = 0:63, approach = 2L, types = c(2L, 3L, 4L, 5L, 6L)),
  levels65  = list(values = 0:64, approach = 2L, types = c(2L, 3L, 4L, 5L, 6L)),
  zeros     = list(values = c(-0, 0, 1, -1, 2), preSpec = c(-0, 0, -1, 1),
                   weights = c(0, 1, 1e300, 1e-300)),
  sparse    = list(n = 20:40, degree = 1, loops = TRUE, k = 4L),
  # Homogeneity, sums of squares: the types and centres the summaries
  # cover, and values whose squared sums lie near 2^52 or beyond.
  squares   = list(approach = 0L, homFun = 0L, types = c(0L, 1L, 7L, 8L),
                   preSpec = c(0, 1, 0.5, 10, 10)),
  squaresLarge = list(approach = 0L, homFun = 0L, types = c(0L, 1L, 7L),
                      scale = "squaresNear", centres = c(0L, 2L)),
  squaresOver  = list(approach = 0L, homFun = 0L, types = c(0L, 1L, 7L),
                      scale = "squaresOver"),
  # Absolute deviations: from the counts of 64 distinct values, not of 65,
  # and near the bound of their sums.
  absolute  = list(approach = 0L, homFun = 1L, types = c(0L, 1L, 7L, 8L)),
  absolute64 = list(approach = 0L, homFun = 1L, types = c(0L, 1L, 7L),
                    values = 0:63, preSpec = c(0, 31.5, 70)),
  absolute65 = list(approach = 0L, homFun = 1L, types = c(0L, 1L, 7L),
                    values = 0:64),
  absoluteLarge = list(approach = 0L, homFun = 1L, types = c(0L, 1L, 7L),
                       scale = "near"),
  # Homogeneity regular and functional types from line summaries, with
  # up to 64 distinct values for their maxima.
  homLines  = list(approach = 0L, types = c(2:6, 0L)),
  homLines64 = list(approach = 0L, types = 2:6, values = 0:63),
  # Halves and quarters: on their grid, near its bound and beyond.
  halves    = list(values = c(0, 0.5, 1, 1.5, -2.25), preSpec = c(0, 0.5, 1.25, 2)),
  quarters  = list(scale = "near", grid = 0.25),
  quartersOver = list(scale = "over", grid = 0.25))

differential_case <- function(family, seed) {
  set.seed(seed)
  f <- differential_families[[family]]
  pick <- function(x, size = 1) x[sample.int(length(x), size, replace = TRUE)]
  or <- function(x, default) if (is.null(x)) default else x
  n <- pick(or(f$n, 1:12))
  k <- pick(seq_len(or(f$k, 4L)))
  nRel <- pick(seq_len(or(f$nRel, 2L)))
  values <- or(f$values, pick(list(c(0, 1), c(-2, -1, 0, 1, 3), 0:5))[[1]])
  M <- array(pick(values, n * n * nRel), c(n, n, nRel))
  if (!is.null(f$scale)) {
    # Every sum of cells stays below 2^52 ("near") or may pass it ("over");
    # for squares, the square of every sum.
    bound <- if (startsWith(f$scale, "squares")) 2^26 else 2^52
    near <- f$scale %in% c("near", "squaresNear")
    unit <- floor(bound / (n * n * nRel * if (near) 4 else 1 / 4))
    M[] <- pick(c(-3, -1, 0, 1, 3), length(M)) * unit + pick(-1:1, length(M))
  }
  if (!is.null(f$grid)) M[] <- M * f$grid
  if (!is.null(f$degree)) {
    M[] <- M * (runif(length(M)) < f$degree / n)
    for (r in seq_len(nRel)) diag(M[, , r]) <- pick(values, n)
  }
  Q <- k * k * nRel
  maxCand <- pick(1:4)
  slots <- Q * maxCand
  vec <- pick(seq_len(k) - 1L, n)
  clusters <- lapply(seq_len(k) - 1L, function(c) which(vec == c) - 1L)
  if (isTRUE(f$shuffle)) clusters <- lapply(clusters, function(u) u[sample.int(length(u))])
  if (isTRUE(f$unlisted) && n > 1) {
    c0 <- pick(which(lengths(clusters) > 0))
    clusters[[c0]] <- clusters[[c0]][-1]
  }
  par <- native_par_arr(clusters, n)
  allowed <- rep(1L, k * k)
  if (k > 1 && runif(1) < 0.3) allowed[pick(seq_len(k * k), 2)] <- 0L
  args <- list(
    M = as.double(M), nr = n, nc = n, nRel = nRel, isTwoMode = 0L,
    relDiag = pick(0:2, nRel), nColClu = k, nRowClu = k,
    rowCluSize = par$size, colCluSize = par$size,
    rowParArr = par$arr, colParArr = par$arr,
    relApproach = rep_len(or(f$approach, pick(1:2, nRel)), nRel),
    maxCand = maxCand,
    nCand = if (isTRUE(f$staleSlots)) pick(0:maxCand, Q) else rep(maxCand, Q),
    candType = pick(or(f$types, 0:8), slots),
    bestType = integer(Q), bestErr = double(Q),
    # Slots beyond nCand are never evaluated; a joint choice adds them.
    candErr = if (isTRUE(f$staleSlots)) pick(c(0, 2, NaN, Inf), slots) else double(slots),
    crit = 0, incremental = pick(0:1), trialClu = c(-1L, -1L),
    changedColClu = c(-1L, -1L),
    jointTypes = if (isTRUE(f$joint)) 1L else pick(c(0L, 0L, 1L)),
    candRegFun = pick(0:2, slots), relHomFun = pick(or(f$homFun, 0:1), nRel),
    candUsePreSpecVal = pick(or(f$centres, 0:3), slots),
    candPreSpecVal = pick(or(f$preSpec, c(0, 1, 2, 3, 0.5)), slots),
    minUnits = pick(c(0L, 0L, 1L)), maxUnits = pick(c(n, n, 3L)),
    nBest = 0L, nPasses = 0L,
    candWeight = pick(or(f$weights, c(1, 1, 0.5, 2, 1 / 3)), slots),
    moveAllowed = allowed)
  multi <- c(args, list(parVec = vec, maxBest = pick(1:4)))
  multi$bestParVecs <- rep(-1L, n * multi$maxBest)
  list(first = args, several = multi)
}

differential_run <- function(entry, args) {
  opt_with_seed(11, function() native_call(entry, args))
}

test_that("searches from summaries equal cell-by-cell searches bit for bit in rare corners", {
  for (family in names(differential_families)) {
    seeds <- if (family == "sparse") 1:12 else 1:40
    for (seed in seeds) {
      s <- differential_case(family, seed)
      label <- paste(family, seed)
      expect_true(identical(differential_run("optPar", s$first),
                            differential_run("optParCellwise", s$first),
                            num.eq = FALSE), label = paste(label, "optPar"))
      expect_true(identical(differential_run("optParMulti", s$several),
                            differential_run("optParMultiCellwise", s$several),
                            num.eq = FALSE), label = paste(label, "optParMulti"))
    }
  }
})
