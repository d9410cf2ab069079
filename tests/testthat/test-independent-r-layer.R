# The exported functions checked against native calls built here from first
# principles, and against hostile input: wrong types, sizes and shapes, the
# extremes of k and of the cluster size limits, converted graphs.

indep_r_types <- native_codes$type

# Array form of cluster numbers 1..k, units ascending within a cluster.
indep_r_arr <- function(p, k) {
  native_par_arr(lapply(seq_len(k), function(c) which(p == c) - 1L), length(p), fill = 0L)
}

# Candidate arrays of a model given cell by cell: cand(j, i, r) the types of
# row cluster j, column cluster i, relation r; w(t, j, i, r) the weight of
# type t there; pre(t, r) its pre-specified value. Relation settings are
# native codes, one per relation.
indep_r_cands <- function(kr, kc, nRel, cand, w, pre, regFun, usePre, joint) {
  maxCand <- 0L
  for (i in seq_len(kc)) for (j in seq_len(kr)) for (r in seq_len(nRel)) {
    maxCand <- max(maxCand, length(cand(j, i, r)))
  }
  nCand <- integer(0); type <- integer(0); weight <- double(0); value <- double(0)
  reg <- integer(0); use <- integer(0)
  for (i in seq_len(kc)) for (j in seq_len(kr)) for (r in seq_len(nRel)) {
    t <- cand(j, i, r)
    nCand <- c(nCand, length(t))
    pad <- maxCand - length(t)
    type <- c(type, indep_r_types[t], rep(0L, pad))
    weight <- c(weight, vapply(t, w, double(1), j = j, i = i, r = r), rep(1, pad))
    value <- c(value, vapply(t, pre, double(1), r = r), rep(1, pad))
    reg <- c(reg, rep(regFun[r], maxCand))
    use <- c(use, rep(usePre[r], maxCand))
  }
  if (joint) stopifnot(all(nCand == maxCand))
  list(maxCand = maxCand, nCand = nCand, type = unname(type), weight = unname(weight),
       value = unname(value), reg = as.integer(reg), use = as.integer(use))
}

indep_r_crit <- function(M, rows, cols, kr, kc, cand, approach, diag = 0L, regFun = 0L,
                         homFun = 0L, usePre = 0L, pre = function(t, r) 1,
                         w = function(t, j, i, r) 1, joint = FALSE) {
  d <- dim(M); nRel <- d[3]
  rel <- function(x) as.integer(rep_len(x, nRel))
  a <- indep_r_cands(kr, kc, nRel, cand, w, pre, rel(regFun), rel(usePre), joint)
  Q <- kr * kc * nRel
  rp <- indep_r_arr(rows, kr)
  cp <- indep_r_arr(cols, kc)
  native_call("critFun", list(
    M = M, nr = d[1], nc = d[2], nRel = nRel, isTwoMode = 0L, relDiag = rel(diag),
    nColClu = kc, nRowClu = kr, rowCluSize = rp$size, colCluSize = cp$size,
    rowParArr = rp$arr, colParArr = cp$arr, relApproach = rel(approach),
    maxCand = a$maxCand, nCand = a$nCand, candType = a$type, bestType = integer(Q),
    bestErr = double(Q), candErr = double(Q * a$maxCand), crit = 0, incremental = 0L,
    changedRowClu = c(-1L, -1L), changedColClu = c(-1L, -1L), jointTypes = joint,
    candRegFun = a$reg, relHomFun = rel(homFun), candUsePreSpecVal = a$use,
    candPreSpecVal = a$value, candWeight = a$weight))
}

# Image and errors of a direct call as arrays [row cluster, column cluster,
# relation], block-relations being ordered relation fastest, then row cluster.
indep_r_image <- function(res, kr, kc, nRel) {
  by_q <- function(x) aperm(array(x, c(nRel, kr, kc)), c(2, 3, 1))
  list(type = by_q(names(indep_r_types)[res$bestType + 1L]), err = by_q(res$bestErr))
}

# Evaluates expr with `stream` as the random-number state, then restores
# the caller's state.
indep_r_with_stream <- function(stream, expr) {
  old <- get0(".Random.seed", envir = globalenv())
  on.exit(if (is.null(old)) rm(".Random.seed", envir = globalenv())
          else assign(".Random.seed", old, envir = globalenv()))
  assign(".Random.seed", stream, envir = globalenv())
  expr
}

indep_r_valued <- function(dims, seed, p = 0.55) {
  set.seed(seed)
  array(round(runif(prod(dims), 0, 5), 2) * (runif(prod(dims)) < p), dims)
}

test_that("indep_r_ pre-specified candidates per block and relation equal the direct criterion", {
  n <- 11
  M <- indep_r_valued(c(n, n, 2), 41)
  codes <- c(1, 3, 2, 2, 1, 3, 3, 2, 1, 1, 2)
  part <- setNames(c("a", "m", "z")[codes], paste0("u", seq_len(n)))
  dimnames(M) <- list(names(part), names(part), c("trade", "help"))
  sets <- list(c("nul", "com"), c("reg", "nul", "avg"), "cre", c("rfn", "cfn", "dnc"),
               c("rre", "com"), c("avg", "reg", "nul", "cfn"))
  blocks <- array(list(), c(3, 3, 2))
  for (e in seq_along(blocks)) blocks[[e]] <- sets[[(e * 5) %% length(sets) + 1]]
  wb <- array(c(1, 0.5, 2, 1.25, 3, 0.75, 1, 1.5, 0.25), c(3, 3, 2))
  wb[, , 2] <- rev(wb[, , 1])
  wt <- c(com = 1.5, avg = 0.8, cfn = 2)
  pre <- c(com = 2.5, reg = 1.5, avg = 0.75)
  # Names out of order: the labels are matched by unit name.
  shuffled <- part[c(4:n, 1:3)]
  fit <- evaluate_blockmodel(M, shuffled, blocks, approach = c("val", "hom"),
                             diag = c("diag", "ignore"), weights = wb * 1,
                             prespec = pre, summary = c("mean", "sum"),
                             deviation = c("ss", "ad"), centre = c("own", "larger"))
  # Type weights only through a second call: per-type and per-block weights multiply.
  typed <- evaluate_blockmodel(M, part, blocks, approach = c("val", "hom"),
                               diag = c("diag", "ignore"), weights = wt, prespec = pre,
                               summary = c("mean", "sum"), deviation = c("ss", "ad"),
                               centre = c("own", "larger"))
  pre_of <- function(t, r) if (t %in% names(pre)) pre[[t]] else 1
  direct <- function(w) {
    indep_r_crit(M, codes, codes, 3L, 3L, function(j, i, r) blocks[[j, i, r]],
                 approach = c(2L, 0L), diag = c(1L, 2L), regFun = c(2L, 1L),
                 homFun = c(0L, 1L), usePre = c(0L, 3L), pre = pre_of, w = w)
  }
  ref <- direct(function(t, j, i, r) wb[j, i, r])
  expect_identical(fit$crit, ref$crit)
  img <- indep_r_image(ref, 3, 3, 2)
  expect_identical(unname(fit$errors), img$err)
  expect_identical(unname(fit$image), img$type)
  expect_identical(dimnames(fit$image), list(c("a", "m", "z"), c("a", "m", "z"),
                                             c("trade", "help")))
  expect_identical(fit$partition, setNames(as.integer(codes), names(part)))
  tref <- direct(function(t, j, i, r) if (t %in% names(wt)) wt[[t]] else 1)
  expect_identical(typed$crit, tref$crit)
  expect_identical(unname(typed$errors), indep_r_image(tref, 3, 3, 2)$err)
})

test_that("indep_r_ two-mode criteria and searches equal direct calls on the network and its embedding", {
  nr <- 7; nc <- 5; kr <- 3; kc <- 2; N <- nr + nc; K <- kr + kc
  A <- indep_r_valued(c(nr, nc, 3), 7)
  # Relation 1 is binary: the native code sees its ties (values above 0).
  B <- A; B[, , 1] <- A[, , 1] > 0
  E <- array(0, c(N, N, 3)); E[1:nr, nr + 1:nc, ] <- B
  rows <- c(1, 2, 3, 1, 2, 3, 3); cols <- c(2, 1, 1, 2, 1)
  pre2 <- matrix(c("nul", "reg", "com", "rre", "cfn", "nul"), kr, kc)
  pre3 <- matrix(list(c("nul", "com"), "avg", c("reg", "cre"), "rfn", c("com", "dnc"),
                      c("nul", "avg")), kr, kc)
  pairs <- matrix(list(c("nul", "com"), c("avg", "nul"), c("reg", "cre"), c("rfn", "com"),
                       c("com", "dnc"), c("nul", "avg")), kr, kc)
  wb <- array(c(1, 0.5, 2, 1.25, 3, 0.75), c(kr, kc, 3)) * rep(c(1, 2, 0.5), each = kr * kc)
  variants <- list(
    list(blocks = list(c("nul", "com", "rfn", "reg"), pre2, pre3),
         cand = function(j, i, r) switch(r, c("nul", "com", "rfn", "reg"), pre2[j, i], pre3[[j, i]]),
         weights = c(reg = 2, avg = 0.5), w = function(t, j, i, r) switch(t, reg = 2, avg = 0.5, 1),
         joint = FALSE),
    list(blocks = pre3, cand = function(j, i, r) pre3[[j, i]],
         weights = wb, w = function(t, j, i, r) wb[j, i, r], joint = FALSE),
    list(blocks = list(c("nul", "com"), pairs, c("reg", "avg")),
         cand = function(j, i, r) switch(r, c("nul", "com"), pairs[[j, i]], c("reg", "avg")),
         weights = c(com = 0.5), w = function(t, j, i, r) if (t == "com") 0.5 else 1,
         joint = TRUE))
  pre <- function(t, r) c(1, 2.5, 0.5)[r]
  for (v in variants) {
    settings <- list(approach = c("bin", "val", "hom"), weights = v$weights,
                     prespec = c(1, 2.5, 0.5), summary = c("max", "sum", "mean"),
                     deviation = "ad", centre = "prespec", joint = v$joint)
    direct <- function(rows, cols) {
      indep_r_crit(B, rows, cols, kr, kc, v$cand, approach = c(1L, 2L, 0L), regFun = 0:2,
                   homFun = 1L, usePre = 1L, pre = pre, w = v$w, joint = v$joint)
    }
    ev <- do.call(evaluate_blockmodel, c(list(A, list(rows = rows, cols = cols), v$blocks),
                                         settings))
    ref <- direct(rows, cols)
    expect_identical(ev$crit, ref$crit)
    expect_identical(unname(ev$errors), indep_r_image(ref, kr, kc, 3)$err)
    expect_identical(unname(ev$image), indep_r_image(ref, kr, kc, 3)$type)

    # The search: optPar on the embedding of rows then columns, clusters of
    # rows then clusters of columns, do-not-care blocks elsewhere, moves
    # only within one kind; the start and the stream are those of the fit.
    fit <- do.call(fit_blockmodel, c(list(A, c(kr, kc), v$blocks,
                                          starts = list(list(rows = rows, cols = cols)),
                                          seed = 12), settings))
    width <- if (v$joint) 2 else 1
    ecand <- function(j, i, r) if (j <= kr && i > kr) v$cand(j, i - kr, r) else rep("dnc", width)
    ew <- function(t, j, i, r) if (j <= kr && i > kr) v$w(t, j, i - kr, r) else 1
    a <- indep_r_cands(K, K, 3L, ecand, ew, pre, 0:2, rep(1L, 3), v$joint)
    start <- indep_r_arr(c(rows, kr + cols), K)
    Q <- K * K * 3
    kind <- rep(1:2, c(kr, kc))
    res <- indep_r_with_stream(rlayer_stream(12), native_call("optPar", list(
      M = E, nr = N, nc = N, nRel = 3L, isTwoMode = 0L, relDiag = rep(0L, 3),
      nColClu = K, nRowClu = K, rowCluSize = start$size, colCluSize = start$size,
      rowParArr = start$arr, colParArr = start$arr, relApproach = c(1L, 2L, 0L),
      maxCand = a$maxCand, nCand = a$nCand, candType = a$type, bestType = integer(Q),
      bestErr = double(Q), candErr = double(Q * a$maxCand), crit = 0, incremental = 1L,
      trialClu = integer(2), changedColClu = integer(2), jointTypes = v$joint,
      candRegFun = a$reg, relHomFun = rep(1L, 3), candUsePreSpecVal = a$use,
      candPreSpecVal = a$value, minUnits = 1L, maxUnits = N, nBest = 0L, nPasses = 0L,
      candWeight = a$weight, moveAllowed = outer(kind, kind, "=="))))
    found <- native_par_vec(res$rowCluSize, res$rowParArr, N) + 1L
    expect_true(all(found[1:nr] <= kr) && all(found[-(1:nr)] > kr))
    expect_identical(unname(fit$partition$rows), found[1:nr])
    expect_identical(unname(fit$partition$cols), found[-(1:nr)] - as.integer(kr))
    final <- direct(found[1:nr], found[-(1:nr)] - kr)
    expect_identical(fit$crit, final$crit)
    expect_true(fit$crit < ref$crit)
    # The embedded criterion is the two-mode one: do-not-care blocks add
    # zeros. (The search's own value may differ in the last bits, since it
    # reads the units of a cluster in the order the moves left them.)
    embedded <- indep_r_crit(E, found, found, K, K, ecand, approach = c(1L, 2L, 0L),
                             regFun = 0:2, homFun = 1L, usePre = 1L, pre = pre, w = ew,
                             joint = v$joint)
    expect_identical(embedded$crit, final$crit)
    expect_equal(res$crit, final$crit, tolerance = 1e-12)
  }
})

test_that("indep_r_ a joint choice equals the direct call with joint types", {
  M <- indep_r_valued(c(9, 9, 2), 3)
  p <- c(2, 1, 1, 3, 2, 3, 1, 2, 3)
  blocks <- list(c("nul", "reg", "com"), c("com", "nul", "avg"))
  for (approach in list(c("val", "val"), c("hom", "bin"))) {
    ev <- evaluate_blockmodel(M, p, blocks, approach = approach, joint = TRUE,
                              weights = c(nul = 1.5), diag = "diag", prespec = 2)
    # A binary relation enters the native code as its ties.
    ties <- M
    ties[, , approach == "bin"] <- M[, , approach == "bin"] > 0
    ref <- indep_r_crit(ties, p, p, 3L, 3L, function(j, i, r) blocks[[r]],
                        approach = unname(c(hom = 0L, bin = 1L, val = 2L)[approach]),
                        diag = 1L, pre = function(t, r) 2,
                        w = function(t, j, i, r) if (t == "nul") 1.5 else 1, joint = TRUE)
    expect_identical(ev$crit, ref$crit)
    expect_identical(unname(ev$image), indep_r_image(ref, 3, 3, 2)$type)
  }
})

test_that("indep_r_ fits are reproducible under a seed and do not depend on cores", {
  M <- indep_r_valued(c(12, 12, 1), 5, p = 0.4) > 0
  args <- list(M * 1, 3, n_starts = 5, keep_starts = TRUE)
  old <- get0(".Random.seed", envir = globalenv())
  for (method in c("first", "several")) {
    a <- without_call(do.call(fit_blockmodel, c(args, seed = 31, method = method)))
    expect_identical(without_call(do.call(fit_blockmodel, c(args, seed = 31L, method = method))),
                     a)
    if (.Platform$OS.type != "windows") {
      expect_identical(without_call(do.call(fit_blockmodel,
                                            c(args, seed = 31, method = method, cores = 2))), a)
    }
    expect_identical(a$crit, evaluate_blockmodel(M * 1, a$partition)$crit)
    expect_true(all(a$starts$crit >= a$crit))
  }
  expect_identical(get0(".Random.seed", envir = globalenv()), old)
  # Seeds at the ends of the accepted range.
  for (s in c(-.Machine$integer.max, .Machine$integer.max, 0)) {
    expect_identical(fit_blockmodel(M * 1, 2, n_starts = 1, seed = s)$settings$fit$seed,
                     as.integer(s))
  }
})

test_that("indep_r_ block types in a data frame are read block by block", {
  M <- indep_r_valued(c(9, 9, 1), 13) > 0
  p <- rep(1:3, 3)
  img <- matrix(c("com", "nul", "reg", "nul", "com", "nul", "dnc", "nul", "com"), 3)
  frame <- as.data.frame(img, stringsAsFactors = TRUE)
  ref <- evaluate_blockmodel(M * 1, p, img, diag = "plain")
  expect_identical(evaluate_blockmodel(M * 1, p, frame, diag = "plain")$crit, ref$crit)
  expect_identical(unname(evaluate_blockmodel(M * 1, p, frame, diag = "plain")$image),
                   unname(ref$image))
  direct <- indep_r_crit(array(M * 1, c(9, 9, 1)), p, p, 3L, 3L, function(j, i, r) img[j, i], 1L)
  expect_identical(ref$crit, direct$crit)
  fit <- fit_blockmodel(M * 1, 3, frame, n_starts = 2, seed = 3)
  expect_identical(fit$crit, evaluate_blockmodel(M * 1, fit$partition, img)$crit)
  expect_error(evaluate_blockmodel(M * 1, p, as.data.frame(img[1:2, ])),
               "`blocks` must be a structure of block types for 3 x 3 blocks")
  expect_error(evaluate_blockmodel(M * 1, p, data.frame(a = 1:3, b = 1:3, c = 1:3)),
               "`blocks` must hold block type names")
})

test_that("indep_r_ blockmodels with a single row or column cluster plot", {
  M <- indep_r_valued(c(6, 6, 2), 17)
  A <- indep_r_valued(c(4, 5, 1), 19)
  cases <- list(evaluate_blockmodel(M, rep(1, 6)),
                evaluate_blockmodel(M[1, 1, , drop = FALSE], 1),
                evaluate_blockmodel(A, list(rows = rep(1, 4), cols = c(1, 2, 1, 2, 2))),
                evaluate_blockmodel(A, list(rows = c(1, 2, 2, 1), cols = rep(1, 5))),
                fit_blockmodel(M, 1, n_starts = 1, seed = 1))
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  for (x in cases) expect_identical(plot(x), x)
})

test_that("indep_r_ summaries list the members of every cluster, whatever its label", {
  M <- diag(4)
  dimnames(M) <- list(c("w", "x", "y", "z"), c("w", "x", "y", "z"))
  members <- function(x) grep("\\([0-9]+\\): ", utils::capture.output(summary(x)), value = TRUE)
  expect_identical(members(evaluate_blockmodel(M, c("", "a", "", "a"))),
                   c("   (2): w y", "  a (2): x z"))
  # Distinct numeric labels that print alike.
  alike <- evaluate_blockmodel(M, c(0.3, 0.1 + 0.2, 0.3, 0.3))
  expect_identical(members(alike), c("  0.3 (3): w y z", "  0.3 (1): x"))
  two <- evaluate_blockmodel(matrix(1, 2, 3, dimnames = list(c("a", "b"), c("p", "q", "r"))),
                             list(rows = c("", "r"), cols = c("c", "", "c")))
  expect_identical(members(two), c("   (1): a", "  r (1): b", "   (1): q", "  c (2): p r"))
})

test_that("indep_r_ max_best is limited only where partitions are stored", {
  M <- diag(4)
  big <- .Machine$integer.max
  expect_identical(fit_blockmodel(M, 2, n_starts = 1, seed = 1, max_best = big)$crit,
                   fit_blockmodel(M, 2, n_starts = 1, seed = 1)$crit)
  expect_error(fit_blockmodel(M, 2, n_starts = 1, seed = 1, max_best = big, method = "several"),
               "`max_best` is too large for 4 units")
})

test_that("indep_r_ planted networks refuse odd arguments by name", {
  cases <- list(
    list(list(5.5, 2), "`n` must be a whole number between 1 and"),
    list(list("10", 2), "`n` must be a whole number between 1 and"),
    list(list(c(5, 6), 2), "`n` must be a whole number between 1 and"),
    list(list(6, 2.5), "`k` must be a whole number between 1 and 6"),
    list(list(6, NA), "`k` must be a whole number"),
    list(list(6, 2, seed = c(1, 2)), "`seed` must be a whole number"),
    list(list(6, 2, seed = "x"), "`seed` must be a whole number"),
    list(list(6, 2, seed = NA), "`seed` must be a whole number"),
    list(list(6, 2, loops = NA), "`loops` must be TRUE or FALSE"),
    list(list(6, 2, shuffle = "yes"), "`shuffle` must be TRUE or FALSE"),
    list(list(6, 2, sizes = c(2.5, 3.5)), "`sizes` must be k positive cluster sizes"),
    list(list(6, 2, sizes = c("3", "3")), "`sizes` must be k positive cluster sizes"))
  for (case in cases) expect_error(do.call(planted_network, case[[1]]), case[[2]])
  # Whole numbers of any storage type are fine.
  expect_identical(planted_network(6, 2, seed = 4), planted_network(6L, 2L, seed = 4L))
  expect_identical(dim(planted_network(1, 1, seed = 1, sizes = 1)), c(1L, 1L))
})

test_that("indep_r_ plot arguments are checked by name", {
  x <- evaluate_blockmodel(indep_r_valued(c(6, 6, 2), 23), rep(1:2, 3))
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  bad <- list(list(relations = 3), list(relations = "none"), list(relations = 1.5),
              list(relations = TRUE), list(relations = integer(0)), list(relations = NA))
  for (a in bad) {
    expect_error(do.call(plot, c(list(x), a)), "`relations` must name or number relations")
  }
  for (a in list(list(labels = NA), list(labels = "yes"), list(types = 1), list(layout = NULL),
                 list(types = c(TRUE, FALSE)))) {
    expect_error(do.call(plot, c(list(x), a)),
                 sprintf("`%s` must be TRUE or FALSE", names(a)), fixed = TRUE)
  }
  expect_identical(plot(x, relations = c("R2", "R1"), labels = FALSE, types = FALSE), x)
  expect_identical(plot(x, relations = 2L), x)
})

test_that("indep_r_ hostile input is refused before any native call, naming the argument", {
  M <- (indep_r_valued(c(6, 6, 1), 29)[, , 1] > 0) * 1
  A <- M[1:4, ]
  p <- rep(1:2, 3)
  named <- M
  dimnames(named) <- rep(list(paste0("u", 1:6)), 2)
  ev <- list(
    list(list(matrix(complex(real = M), 6), p), "`network` must hold numbers, not complex"),
    list(list(data.frame(from = 1:2, to = 2:1, value = c("x", "y")), 1:2),
         "`network` has tie values \\(column \"value\"\\) that are not numbers"),
    list(list(factor(M), p), "`network` must be a numeric matrix"),
    list(list(array(M, c(6, 6, 1, 1)), p), "`network` must be a numeric matrix"),
    list(list(list(list(1, 2)), 1:2), "`network\\[\\[1\\]\\]` must be a numeric matrix"),
    list(list(NULL, p), "`network` must be a numeric matrix"),
    list(list(array(0, c(2, 2, 0)), 1:2), "`network` must have at least one unit"),
    list(list(matrix(0, 0, 3), integer(0)), "`network` must have at least one unit"),
    list(list(replace(M, 3, NaN), p), "`network` must not contain NA or NaN"),
    list(list(replace(M, 3, -Inf), p), "`network` must not contain infinite"),
    list(list(list(M, M[1:5, 1:5]), p), "`network` must hold matrices of one size"),
    list(list(M, complex(real = p)), "`partition` must be a vector of cluster labels"),
    list(list(M, matrix(p, 6)), "`partition` must be a vector of cluster labels"),
    list(list(M, data.frame(p)), "`partition` must be a vector of cluster labels"),
    list(list(M, list(p)), "`partition` must be a list of two partitions"),
    list(list(M, c(p[-1], NA)), "`partition` must not contain NA"),
    list(list(M, p[-1]), "`partition` must have one label per unit \\(6\\), not 5"),
    list(list(A, p[1:4]), "`partition` must be list\\(rows = , cols = \\)"),
    list(list(A, list(rows = 1:4, other = p)), "`partition` must be a list of two partitions"),
    list(list(A, list(rows = 1:4, cols = 1:5)), "`partition\\$cols` must have one label per unit"),
    list(list(M, p, character(0)), "`blocks` must name at least one block type"),
    list(list(M, p, NA_character_), "`blocks` must name at least one block type"),
    list(list(M, p, "xyz"), "`blocks` has unknown block type \"xyz\""),
    list(list(M, p, matrix(1:4, 2)), "`blocks` must hold block type names"),
    list(list(M, p, matrix("com", 3, 2)), "`blocks` must be a structure of block types for 2 x 2"),
    list(list(M, p, array("com", c(2, 2, 2))), "`blocks` must be a structure of block types"),
    list(list(M, p, array(list(NULL), c(2, 2))), "`blocks\\[1, 1\\]` must name at least one"),
    list(list(M, p, list("com", "nul")), "`blocks` as a list per relation must have 1 elements"),
    list(list(M, p, weights = NA), "`weights` must be numeric"),
    list(list(M, p, weights = Inf), "`weights` must be finite"),
    list(list(M, p, weights = -1), "`weights` must not be negative"),
    list(list(M, p, weights = "1"), "`weights` must be numeric"),
    list(list(M, p, weights = c(1, 2)), "`weights` must be one number, a vector named"),
    list(list(M, p, weights = c(foo = 1)), "`weights` is named by block type; \"foo\""),
    list(list(M, p, weights = matrix(1, 3, 3)), "`weights` must be an array of weights for 2 x 2"),
    list(list(M, p, weights = list(com = 2)), "`weights` must be numeric"),
    list(list(M, p, prespec = NULL), "`prespec` must be numeric"),
    list(list(M, p, prespec = c(1, 2)), "`prespec` must have one value"),
    list(list(M, p, prespec = matrix(1, 2, 2)), "`prespec` must be a vector"),
    list(list(M, p, prespec = c(xyz = 1)), "`prespec` is named by block type"),
    list(list(M, p, approach = "binary"), "`approach` has unknown value \"binary\""),
    list(list(M, p, approach = c("bin", "val")), "`approach` must have one value or one per relation"),
    list(list(M, p, diag = NA_character_), "`diag` must be a character vector"),
    list(list(M, p, summary = "median"), "`summary` has unknown value"),
    list(list(M, p, deviation = 1), "`deviation` must be a character vector"),
    list(list(M, p, centre = "middle"), "`centre` has unknown value"),
    list(list(M, p, joint = NA), "`joint` must be TRUE or FALSE"),
    list(list(array(M, c(6, 6, 2)), p, list("com", c("nul", "com")), joint = TRUE),
         "`blocks` must admit the same number of block types in every relation"),
    list(list(A, list(rows = 1:4, cols = p), diag = "diag"), "`diag` must be \"plain\" for a two-mode"),
    list(list(M, list(rows = p, cols = p), diag = "ignore"), "`diag` must be \"plain\" for a two-mode"),
    list(list(as.vector(M), p), "`network` must be a numeric matrix.*not a double vector of length 36"),
    list(list(array(M, c(3, 2, 3, 2)), p), "`network` must be a numeric matrix.*not a double 4-dimensional array 3 x 2 x 3 x 2"),
    list(list(data.frame(x = 1:2), 1:2), "`network` has fewer than two columns; a data frame is read as an edge list"),
    list(list(-M, p, approach = "val"), "`network` has negative values.*approach = \"hom\""),
    list(list(M, p, threshold = c(1, 2)), "`threshold` must be one number or one per relation"),
    list(list(M, p, threshold = 1, approach = "hom"), "`threshold` is used only by the binary approach"),
    list(list(M, p, attr = 1), "`attr` must be the name of an edge attribute"),
    list(list(named, setNames(p, c(paste0("u", 1:5), "x"))), "`partition` is named, but \"x\" is not the name"),
    list(list(M, factor(p, levels = 1:3), matrix("com", 3, 3)),
         "`partition` is a factor with unused levels \"3\", which form no cluster"))
  for (case in ev) expect_error(do.call(evaluate_blockmodel, case[[1]]), case[[2]])

  fit <- list(
    list(list(k = TRUE), "`k` must be a number of clusters"),
    list(list(k = NULL), "`k` must be a number of clusters"),
    list(list(k = factor(2)), "`k` must be a number of clusters"),
    list(list(k = 7), "`k` must be a whole number between 1 and 6"),
    list(list(k = Inf), "`k` must be a whole number between 1 and 6"),
    list(list(k = c(2, 7)), "`k\\[2\\]` must be a whole number between 1 and 6"),
    list(list(k = 2, seed = NA), "`seed` must be a whole number"),
    list(list(k = 2, seed = 2^31), "`seed` must be a whole number"),
    list(list(k = 2, seed = c(1, 2)), "`seed` must be a whole number"),
    list(list(k = 2, seed = TRUE), "`seed` must be a whole number"),
    list(list(k = 2, cores = 1.5), "`cores` must be a whole number"),
    list(list(k = 2, cores = NA), "`cores` must be a whole number"),
    list(list(k = 2, cluster = list()), "`cluster` must be a cluster"),
    list(list(k = 2, cluster = structure(list(), class = c("SOCKcluster", "cluster"))),
         "`cluster` must be a cluster"),
    list(list(k = 2, min_units = 4), "`min_units` = 4 is too large"),
    list(list(k = 2, min_units = NA), "`min_units` must be a whole number"),
    list(list(k = 2, max_units = 2), "`max_units` = 2 is too small"),
    list(list(k = 2, max_units = 0), "`max_units` must be a whole number"),
    list(list(k = 2, min_units = 3, max_units = 3, starts = list(c(1, 1, 1, 1, 2, 2))),
         "`starts\\[\\[1\\]\\]` has cluster sizes 4, 2 outside"),
    list(list(k = 2, starts = p), "`starts` must be a non-empty list"),
    list(list(k = 2, starts = data.frame(p)), "`starts` must be a non-empty list"),
    list(list(k = 2, starts = list(p[-1])), "`starts\\[\\[1\\]\\]` must have one label per unit"),
    list(list(k = 2, starts = list(p, rep(1, 6))), "`starts\\[\\[2\\]\\]` has 1 distinct label; it cannot form k = 2 clusters"),
    list(list(k = 2, starts = matrix(p, 6)), "`starts\\[\\[1\\]\\]` must have one label per unit"),
    list(list(k = 2, method = character(0)), "`method` must be \"first\" or \"several\""),
    list(list(k = 2, n_starts = 0), "`n_starts` must be a whole number"),
    list(list(k = 2, diag = character(0)), "`diag` must be a character vector"),
    list(list(k = 2, seed = Inf), "`seed` must be a whole number between -2147483647 and 2147483647"),
    list(list(k = 2, seed = -Inf), "`seed` must be a whole number"),
    list(list(k = 2, threshold = NA_real_), "`threshold` must not contain NA"),
    list(list(k = 2, approach = "val", threshold = 2), "`threshold` is used only by the binary"))
  for (case in fit) expect_error(do.call(fit_blockmodel, c(list(M), case[[1]])), case[[2]])
  expect_error(fit_blockmodel(named, 2, starts = list(setNames(p, c(paste0("u", 1:5), "u9")))),
               "`starts\\[\\[1\\]\\]` is named, but \"u9\"")
  two <- list(
    list(list(k = 2), "`k` must be c\\(rows, cols\\)"),
    list(list(k = c(5, 2)), "`k\\[1\\]` must be a whole number between 1 and 4"),
    list(list(k = c(2, 2), min_units = 3), "`min_units` = 3 is too large: 2 clusters of at least 3 units would need 6 units for the rows, and there are 4"),
    list(list(k = c(2, 2), starts = list(rows = 1:4, cols = p)), "`starts\\[\\[1\\]\\]` must be list"),
    list(list(k = c(2, 2), starts = list(list(rows = c(1, 1, 2, 2), cols = rep(1:3, 2)))),
         "`starts\\[\\[1\\]\\]\\$cols` has 3 distinct labels"),
    list(list(k = c(2, 2), starts = matrix(1, 2, 2)), "`starts` must be a non-empty list of partitions$"))
  for (case in two) expect_error(do.call(fit_blockmodel, c(list(A), case[[1]])), case[[2]])

  reg <- list(
    list(list(M, iter = -1), "`iter` must be a whole number between 0"),
    list(list(M, iter = "3"), "`iter` must be a whole number"),
    list(list(M, start = NA), "`start` must be numeric"),
    list(list(M, start = Inf), "`start` must be finite"),
    list(list(M, start = M > 0), "`start` must be numeric"),
    list(list(M, start = matrix(1, 5, 5)), "`start` must be one number or a 6 x 6 matrix"),
    list(list(M, start = array(1, c(6, 6, 1))), "`start` must be one number or a 6 x 6 matrix"),
    list(list(M, start = 1:36), "`start` must be one number or a 6 x 6 matrix"),
    list(list(A), "`network` must be square"),
    list(list(M, one_way = NA), "`one_way` must be TRUE or FALSE"),
    list(list(M, normalise = 1), "`normalise` must be TRUE or FALSE"))
  for (case in reg) {
    expect_error(do.call(regular_similarity, case[[1]]), case[[2]])
    expect_error(do.call(regular_distance, case[[1]]), case[[2]])
  }
  expect_error(regular_similarity(array(M, c(6, 6, 2)), incoming = M), "`network` must have one relation")
  expect_error(regular_similarity(M, incoming = M[1:5, 1:5]), "`incoming` must be one 6 x 6 matrix")
  expect_error(regular_similarity(M, incoming = A), "`incoming` must be square")
  expect_error(regular_similarity(M, incoming = list(M, M)), "`incoming` must be one 6 x 6 matrix")
  expect_error(regular_similarity(M, separate_loops = NA), "`separate_loops` must be TRUE or FALSE")
  expect_error(regular_similarity(M, separate_loops = TRUE, normalise = TRUE), "cannot be combined")
  wide <- replace(M, 1, 1e-30) * 1e10
  expect_error(regular_distance(wide), "`network` has tie values from 1e-20 to 1e\\+10, more than single precision holds")

  gen <- list(
    list(list(6, 2, image = function(x) x), "`image` must be a 2 x 2 matrix.*not a function"),
    list(list(6, 2, image = data.frame(a = 1:2, b = 1:2)), "`image` must be a 2 x 2 matrix.*not an integer matrix 2 x 2"),
    list(list(6, 2, image = "com"), "`image` must be a 2 x 2 matrix.*not a character vector of length 1"),
    list(list(6, 2, seed = Inf), "`seed` must be a whole number between"),
    list(list(6, 2, p = -0.5), "`p` must be a probability between 0 and 1"))
  for (case in gen) expect_error(do.call(planted_network, case[[1]]), case[[2]])
  expect_identical(planted_network(6, 2, image = data.frame(a = c("com", "nul"), b = c("nul", "com")), seed = 1),
                   planted_network(6, 2, seed = 1))
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  bm <- evaluate_blockmodel(M, p)
  for (col in list("no such colour", NA, c("red", "blue"), list("red"))) {
    expect_error(plot(bm, line_col = col), "`line_col` must be one colour")
  }
  expect_error(quorvane_demo(png_file = file.path(tempfile(), "demo.png")), "`png_file` is in the directory .* which does not exist")
  expect_error(quorvane_demo(png_file = c("a.png", "b.png")), "`png_file` must be one file name, not a character vector of length 2")
})

test_that("indep_r_ extreme numbers of clusters and cluster sizes give direct criteria", {
  n <- 8
  M <- array((indep_r_valued(c(n, n, 1), 31) > 0) * 1, c(n, n, 1))
  crit_of <- function(p, k) indep_r_crit(M, p, p, k, k, function(j, i, r) c("nul", "com"), 1L)$crit
  cases <- list(
    list(k = 1), list(k = n), list(k = n, max_units = 1), list(k = 2, min_units = 4, max_units = 4),
    list(k = 3, min_units = 0), list(k = 3, min_units = 0, method = "several"),
    list(k = 4, max_units = 2, method = "several", max_best = 1), list(k = 3, min_units = 2))
  for (case in cases) {
    fit <- do.call(fit_blockmodel, c(list(M, n_starts = 3, seed = 8, keep_starts = TRUE, diag = "plain"),
                                       case))
    k <- case$k
    part <- unname(fit$partition)
    expect_true(all(part %in% seq_len(k)))
    size <- tabulate(part, k)
    lo <- if (is.null(case$min_units)) 1 else case$min_units
    hi <- if (is.null(case$max_units)) n else case$max_units
    expect_true(all(size >= lo & size <= hi))
    expect_identical(fit$crit, crit_of(part, k))
    expect_identical(dim(fit$image), as.integer(c(k, k, 1)))
    for (q in fit$best_partitions) expect_identical(crit_of(unname(q), k), fit$crit)
    for (q in fit$starts$partition) expect_true(all(tabulate(q, k) <= hi))
  }
  # One unit.
  one <- matrix(2, 1, 1, dimnames = list("a", "a"))
  for (approach in c("bin", "val", "hom")) {
    ev <- evaluate_blockmodel(one, "x", c("nul", "com", "reg"), approach, diag = "diag")
    ref <- indep_r_crit(array(2, c(1, 1, 1)), 1L, 1L, 1L, 1L, function(j, i, r) c("nul", "com", "reg"),
                        c(hom = 0L, bin = 1L, val = 2L)[[approach]], diag = 1L)
    expect_identical(ev$crit, ref$crit)
    expect_identical(fit_blockmodel(one, 1, c("nul", "com", "reg"), approach, diag = "diag",
                                    n_starts = 1, seed = 1)$crit, ref$crit)
  }
  # Two-mode: every unit its own cluster, one cluster of each kind, one row.
  A <- (indep_r_valued(c(3, 5, 1), 37)[, , 1] > 0) * 1
  tcrit <- function(r, c, kr, kc) {
    indep_r_crit(array(A, c(dim(A), 1)), r, c, kr, kc, function(j, i, r) c("nul", "com"), 1L)$crit
  }
  for (k in list(c(3, 5), c(1, 1), c(1, 5), c(3, 1), c(2, 2))) {
    for (method in c("first", "several")) {
      # Some of these are all null: trivial, and warned about.
      fit <- suppressWarnings(fit_blockmodel(A, k, n_starts = 2, seed = 2, method = method,
                                             min_units = 0))
      expect_identical(fit$crit, tcrit(fit$partition$rows, fit$partition$cols, k[1], k[2]))
      expect_identical(dim(fit$image), c(as.integer(k), 1L))
    }
  }
  row <- A[1, , drop = FALSE]
  expect_identical(fit_blockmodel(row, c(1, 2), n_starts = 2, seed = 1)$crit, 0)
})

test_that("indep_r_ labels of any kind form the clusters, unused levels are dropped", {
  M <- indep_r_valued(c(7, 7, 1), 43)
  codes <- c(2, 1, 3, 3, 1, 2, 1)
  ref <- indep_r_crit(M, codes, codes, 3L, 3L, function(j, i, r) c("nul", "com", "reg"), 2L)
  # All in the order of the codes once sorted (or by level).
  labels <- list(codes, as.integer(codes), codes + 0.5, c("a", "b", "c")[codes],
                 factor(c("p", "q", "r")[codes], levels = c("p", "z", "q", "r")),
                 codes * 1e6, c(-Inf, 0, Inf)[codes])
  for (x in labels) {
    ev <- evaluate_blockmodel(M, x, c("nul", "com", "reg"), "val", diag = "plain")
    expect_identical(ev$crit, ref$crit)
    expect_identical(unname(ev$partition), as.integer(codes))
  }
  # TRUE/FALSE labels: FALSE sorts first.
  flag <- codes == 1
  expect_identical(evaluate_blockmodel(M, flag, "com", "val")$crit,
                   indep_r_crit(M, flag + 1L, flag + 1L, 2L, 2L, function(j, i, r) "com", 2L)$crit)
  # Starts with labels of any kind reach the same fit.
  fits <- lapply(labels[c(1, 4, 5)], function(x) {
    fit_blockmodel(M, 3, c("nul", "com", "reg"), "val", starts = list(x), seed = 3)
  })
  for (f in fits[-1]) expect_identical(f$partition, fits[[1]]$partition)
})

test_that("indep_r_ every accepted form of a network gives the same matrix", {
  skip_if_not_installed("igraph")
  skip_if_not_installed("network")
  m <- (indep_r_valued(c(6, 6, 1), 47)[, , 1] > 0) * 1
  p <- c(1, 2, 1, 2, 2, 1)
  ref <- evaluate_blockmodel(m, p)$crit
  # An edge list of every pair, with zero values, names the units in order.
  edges <- data.frame(from = rep(1:6, 6), to = rep(1:6, each = 6), value = as.vector(m))
  forms <- list(m > 0, matrix(as.integer(m), 6), edges, list(m), array(m, c(6, 6, 1)),
                network::network(m, directed = TRUE, loops = TRUE),
                igraph::graph_from_adjacency_matrix(m, mode = "directed"))
  if (requireNamespace("Matrix", quietly = TRUE)) {
    forms <- c(forms, list(Matrix::Matrix(m, sparse = TRUE), list(Matrix::Matrix(m, sparse = TRUE)),
                           list(Matrix::Matrix(m > 0))))
  }
  for (x in forms) {
    expect_identical(evaluate_blockmodel(x, p)$crit, ref)
    expect_identical(unname(evaluate_blockmodel(x, p)$network[, , 1]), unname(m))
  }
  # Undirected graphs give symmetric matrices; weights become values.
  s <- pmax(m, t(m)) * (1:36)
  s <- pmax(s, t(s))
  g <- igraph::graph_from_adjacency_matrix(s, mode = "undirected", weighted = TRUE)
  expect_identical(unname(evaluate_blockmodel(g, p, approach = "val")$network[, , 1]), unname(s))
  nw <- network::network(s, directed = FALSE, loops = TRUE, ignore.eval = FALSE,
                         names.eval = "weight")
  expect_identical(unname(evaluate_blockmodel(nw, p, approach = "val")$network[, , 1]), unname(s))
  # Empty graphs: no units is refused, units without ties are fine.
  expect_error(evaluate_blockmodel(igraph::make_empty_graph(0), integer(0)), "at least one unit")
  expect_error(evaluate_blockmodel(network::network.initialize(0), integer(0)), "at least one unit")
  expect_error(regular_similarity(igraph::make_empty_graph(0)), "at least one unit")
  expect_identical(evaluate_blockmodel(igraph::make_empty_graph(3), 1:3)$crit, 0)
  expect_identical(evaluate_blockmodel(network::network.initialize(3), c(1, 1, 2))$crit, 0)
  expect_identical(fit_blockmodel(igraph::make_empty_graph(4, directed = FALSE), 2,
                                  n_starts = 1, seed = 1)$crit, 0)
  # Bipartite graphs are two-mode: rows of one kind, columns of the other.
  b <- m[1:2, ]
  bg <- igraph::graph_from_incidence_matrix(b)
  bn <- network::network(b, bipartite = 2)
  for (x in list(bg, bn)) {
    ev <- evaluate_blockmodel(x, list(rows = 1:2, cols = p))
    expect_true(ev$two_mode)
    expect_identical(unname(ev$network[, , 1]), unname(b))
    expect_identical(ev$crit, evaluate_blockmodel(b, list(rows = 1:2, cols = p))$crit)
    expect_identical(fit_blockmodel(x, c(2, 2), n_starts = 2, seed = 1)$crit,
                     fit_blockmodel(b, c(2, 2), n_starts = 2, seed = 1)$crit)
    expect_error(fit_blockmodel(x, 2), "`k` must be c\\(rows, cols\\)")
    expect_error(regular_similarity(x), "`network` must be square")
  }
})

test_that("indep_r_ the demonstration refuses odd settings by name and runs with one cluster", {
  bad <- list(list(list(relations = "foo"), "`relations` must name relations of `florentine`"),
              list(list(relations = character(0)), "`relations` must name relations"),
              list(list(k = 2.5), "`k` must be a whole number between 1 and 16"),
              list(list(k = 17), "`k` must be a whole number between 1 and 16"),
              list(list(seed = "a"), "`seed` must be a whole number"),
              list(list(n_starts = 1.5), "`n_starts` must be a whole number"))
  for (case in bad) {
    expect_error(utils::capture.output(do.call(quorvane_demo, case[[1]])), case[[2]])
  }
  skip_if_not(capabilities("png"))
  file <- tempfile(fileext = ".png")
  utils::capture.output(res <- quorvane_demo(file, k = 1, n_starts = 2))
  expect_true(file.exists(file))
  expect_identical(unname(res$structural$partition), rep(1L, 16))
})

test_that("indep_r_ regular equivalence equals the direct routine for every variant", {
  n <- 7
  R <- indep_r_valued(c(n, n, 2), 53)
  inc <- indep_r_valued(c(n, n, 1), 59)[, , 1]
  start <- matrix(seq(0.3, 1, length.out = n * n), n)
  direct <- function(routine, M, nRel, E, iter = 3L) {
    E <- matrix(as.double(E), n, n)  # a number stands for every pair
    matrix(native_call(routine, list(M = M, E = E, n = n, nRel = nRel, iter = iter))$E, n)
  }
  same <- function(x, ref) expect_identical(unname(x), ref)
  rel <- list(R[, , 1], R[, , 2])
  for (ow in c(FALSE, TRUE)) for (ne in c(FALSE, TRUE)) {
    tag <- paste0(if (ow) "ow", if (ne) "ne", "_")
    same(regular_similarity(rel, one_way = ow, normalise = ne), direct(paste0("rege", tag), R, 2, 1))
    same(regular_similarity(R[, , 1], incoming = inc, one_way = ow, normalise = ne, iter = 2,
                            start = start),
         direct(paste0("rege", if (ow) "ow", "nm", if (ne) "ne", "_"), c(R[, , 1], inc), 2, start, 2L))
    same(regular_distance(R, one_way = ow, normalise = ne, start = start, iter = 4),
         direct(paste0("regd", tag), R, 2, start, 4L))
  }
  for (ow in c(FALSE, TRUE)) {
    routine <- paste0("rege", if (ow) "ow", "nmdiag_")
    same(regular_similarity(R[, , 2], separate_loops = TRUE, one_way = ow),
         direct(routine, c(R[, , 2], R[, , 2]), 2, 1))
    same(regular_similarity(R[, , 2], incoming = inc, separate_loops = TRUE, one_way = ow),
         direct(routine, c(R[, , 2], inc), 2, 1))
  }
  same(regular_similarity(R, iter = 0, start = start), start)
  one <- regular_distance(matrix(4), start = 0.25)
  expect_identical(one, matrix(0.25, 1, 1, dimnames = list("1", "1")))
})

test_that("indep_r_ a cluster that was stopped is refused by name", {
  skip_on_cran()  # starts a worker process
  cl <- parallel::makePSOCKcluster(1)
  parallel::stopCluster(cl)
  expect_error(fit_blockmodel(diag(4), 2, n_starts = 1, seed = 1, cluster = cl),
               "`cluster` cannot run the starts")
})

test_that("indep_r_ incremental evaluation changes nothing but the time", {
  M <- indep_r_valued(c(10, 10, 2), 61)
  strip <- function(f) {
    f$settings$fit$incremental <- NULL
    without_call(f)
  }
  for (a in c("bin", "val", "hom")) for (method in c("first", "several")) {
    args <- list(M, 3, blocks = c("nul", "com", "reg", "avg"), approach = a, diag = "diag",
                 joint = a == "val", method = method, n_starts = 2, seed = 3, min_units = 0,
                 keep_starts = TRUE)
    expect_identical(strip(do.call(fit_blockmodel, c(args, incremental = FALSE))),
                     strip(do.call(fit_blockmodel, c(args, incremental = TRUE))))
  }
})
