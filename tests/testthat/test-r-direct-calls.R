# The exported functions equal native calls built here block by block
# (helper-r-layer.R, through helper-native.R): pre-specified candidates,
# two-mode networks and their embedding, joint choices, the extremes of k
# and of the cluster sizes, and every variant of regular equivalence.

test_that("pre-specified candidates per block and relation equal the direct criterion", {
  n <- 11
  M <- valued_network(c(n, n, 2), 41)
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
    rlayer_crit_by_block(M, codes, codes, 3L, 3L, function(j, i, r) blocks[[j, i, r]],
                 approach = c(2L, 0L), diag = c(1L, 2L), regFun = c(2L, 1L),
                 homFun = c(0L, 1L), usePre = c(0L, 3L), pre = pre_of, w = w)
  }
  ref <- direct(function(t, j, i, r) wb[j, i, r])
  expect_identical(fit$crit, ref$crit)
  img <- rlayer_image(ref, 3, 3, 2)
  expect_identical(unname(fit$errors), img$err)
  expect_identical(unname(fit$image), img$type)
  expect_identical(dimnames(fit$image), list(c("a", "m", "z"), c("a", "m", "z"),
                                             c("trade", "help")))
  expect_identical(fit$partition, setNames(as.integer(codes), names(part)))
  tref <- direct(function(t, j, i, r) if (t %in% names(wt)) wt[[t]] else 1)
  expect_identical(typed$crit, tref$crit)
  expect_identical(unname(typed$errors), rlayer_image(tref, 3, 3, 2)$err)
})

test_that("two-mode criteria and searches equal direct calls on the network and its embedding", {
  nr <- 7; nc <- 5; kr <- 3; kc <- 2; N <- nr + nc; K <- kr + kc
  A <- valued_network(c(nr, nc, 3), 7)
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
      rlayer_crit_by_block(B, rows, cols, kr, kc, v$cand, approach = c(1L, 2L, 0L), regFun = 0:2,
                   homFun = 1L, usePre = 1L, pre = pre, w = v$w, joint = v$joint)
    }
    ev <- do.call(evaluate_blockmodel, c(list(A, list(rows = rows, cols = cols), v$blocks),
                                         settings))
    ref <- direct(rows, cols)
    expect_identical(ev$crit, ref$crit)
    expect_identical(unname(ev$errors), rlayer_image(ref, kr, kc, 3)$err)
    expect_identical(unname(ev$image), rlayer_image(ref, kr, kc, 3)$type)

    # The search: optPar on the embedding of rows then columns, clusters of
    # rows then clusters of columns, do-not-care blocks elsewhere, moves
    # only within one kind; the start and the stream are those of the fit.
    fit <- do.call(fit_blockmodel, c(list(A, c(kr, kc), v$blocks,
                                          starts = list(list(rows = rows, cols = cols)),
                                          seed = 12), settings))
    width <- if (v$joint) 2 else 1
    ecand <- function(j, i, r) if (j <= kr && i > kr) v$cand(j, i - kr, r) else rep("dnc", width)
    ew <- function(t, j, i, r) if (j <= kr && i > kr) v$w(t, j, i - kr, r) else 1
    kind <- rep(1:2, c(kr, kc))
    start <- rlayer_problem(E, c(rows, kr + cols), c(rows, kr + cols), K, K, ecand,
                            approach = c(1L, 2L, 0L), regFun = 0:2, homFun = 1L, usePre = 1L,
                            pre = pre, w = ew, joint = v$joint)
    res <- with_rng_stream(rlayer_stream(12), native_optPar(
      start, incremental = 1L, trialClu = integer(2), changedColClu = integer(2),
      minUnits = 1L, maxUnits = N, moveAllowed = outer(kind, kind, "==")))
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
    embedded <- rlayer_crit_by_block(E, found, found, K, K, ecand, approach = c(1L, 2L, 0L),
                             regFun = 0:2, homFun = 1L, usePre = 1L, pre = pre, w = ew,
                             joint = v$joint)
    expect_identical(embedded$crit, final$crit)
    expect_equal(res$crit, final$crit, tolerance = 1e-12)
  }
})

test_that("a joint choice equals the direct call with joint types", {
  M <- valued_network(c(9, 9, 2), 3)
  p <- c(2, 1, 1, 3, 2, 3, 1, 2, 3)
  blocks <- list(c("nul", "reg", "com"), c("com", "nul", "avg"))
  for (approach in list(c("val", "val"), c("hom", "bin"))) {
    ev <- evaluate_blockmodel(M, p, blocks, approach = approach, joint = TRUE,
                              weights = c(nul = 1.5), diag = "diag", prespec = 2)
    # A binary relation enters the native code as its ties.
    ties <- M
    ties[, , approach == "bin"] <- M[, , approach == "bin"] > 0
    ref <- rlayer_crit_by_block(ties, p, p, 3L, 3L, function(j, i, r) blocks[[r]],
                        approach = unname(c(hom = 0L, bin = 1L, val = 2L)[approach]),
                        diag = 1L, pre = function(t, r) 2,
                        w = function(t, j, i, r) if (t == "nul") 1.5 else 1, joint = TRUE)
    expect_identical(ev$crit, ref$crit)
    expect_identical(unname(ev$image), rlayer_image(ref, 3, 3, 2)$type)
  }
})

test_that("extreme numbers of clusters and cluster sizes give direct criteria", {
  n <- 8
  M <- array((valued_network(c(n, n, 1), 31) > 0) * 1, c(n, n, 1))
  crit_of <- function(p, k) rlayer_crit_by_block(M, p, p, k, k, function(j, i, r) c("nul", "com"), 1L)$crit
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
    ref <- rlayer_crit_by_block(array(2, c(1, 1, 1)), 1L, 1L, 1L, 1L, function(j, i, r) c("nul", "com", "reg"),
                        c(hom = 0L, bin = 1L, val = 2L)[[approach]], diag = 1L)
    expect_identical(ev$crit, ref$crit)
    expect_identical(fit_blockmodel(one, 1, c("nul", "com", "reg"), approach, diag = "diag",
                                    n_starts = 1, seed = 1)$crit, ref$crit)
  }
  # Two-mode: every unit its own cluster, one cluster of each kind, one row.
  A <- (valued_network(c(3, 5, 1), 37)[, , 1] > 0) * 1
  tcrit <- function(r, c, kr, kc) {
    rlayer_crit_by_block(array(A, c(dim(A), 1)), r, c, kr, kc, function(j, i, r) c("nul", "com"), 1L)$crit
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

test_that("regular equivalence equals the direct routine for every variant", {
  n <- 7
  R <- valued_network(c(n, n, 2), 53)
  inc <- valued_network(c(n, n, 1), 59)[, , 1]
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
