fit_net <- rlayer_network(15, 3, seed = 9, noise = 0.15)

test_that("a fixed seed gives the same fit, and the fit is its own evaluation", {
  a <- fit_blockmodel(fit_net, 3, seed = 17, n_starts = 6, keep_starts = TRUE, structured = FALSE)
  b <- fit_blockmodel(fit_net, 3, seed = 17, n_starts = 6, keep_starts = TRUE, structured = FALSE)
  expect_identical(a, b)
  expect_s3_class(a, c("quorvane_fit", "quorvane_blockmodel"), exact = TRUE)
  expect_identical(a$settings$fit$seed, 17L)
  ev <- evaluate_blockmodel(fit_net, a$partition)
  expect_identical(a$crit, ev$crit)
  expect_identical(a$image, ev$image)
  expect_identical(a$crit, min(a$starts$crit))
  expect_identical(a$n_reached, sum(a$starts$crit == a$crit))
  expect_identical(a$starts$best, a$starts$crit == a$crit)
  expect_identical(a$n_starts, 6L)
  expect_match(capture.output(print(a))[3],
               sprintf("Reached by %d of 6 starts; 1 distinct best partition kept", a$n_reached))
  expect_identical(names(a$starts)[1:5], c("start", "crit", "passes", "ties", "best"))
  # Clusters are numbered by first appearance.
  expect_identical(unname(a$partition), rlayer_canonical(unname(a$partition)))
  # Without a seed one is drawn, reported and reproduces the fit.
  c1 <- fit_blockmodel(fit_net, 3, n_starts = 3)
  expect_identical(without_call(fit_blockmodel(fit_net, 3, n_starts = 3,
                                               seed = c1$settings$fit$seed)),
                   without_call(c1))
})

test_that("fits are reproducible under a seed and do not depend on cores", {
  M <- valued_network(c(12, 12, 1), 5, p = 0.4) > 0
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

test_that("a start runs optPar on its own stream, as a direct call does", {
  p <- rep_len(c(1, 2, 3, 3, 1), 15)
  for (incremental in c(TRUE, FALSE)) {
    fit <- fit_blockmodel(fit_net, 3, starts = list(p), seed = 5, incremental = incremental,
                          diag = "plain",
                          keep_starts = TRUE)
    ref <- rlayer_optpar(array(fit_net, c(15, 15, 1)), p, rlayer_stream(5),
                         incremental = as.integer(incremental))
    expect_identical(unname(fit$partition), rlayer_canonical(ref$codes))
    expect_identical(fit$crit, ref$crit)
    expect_identical(fit$starts$partition[[1]], rlayer_canonical(ref$codes))
  }
  # The second start uses the second stream.
  fit2 <- fit_blockmodel(fit_net, 3, starts = list(p, p), seed = 5, keep_starts = TRUE,
                         diag = "plain")
  ref2 <- rlayer_optpar(array(fit_net, c(15, 15, 1)), p, rlayer_stream(5, 2))
  expect_identical(fit2$starts$partition[[2]], rlayer_canonical(ref2$codes))
  # Starts as a matrix, one per row.
  fit3 <- fit_blockmodel(fit_net, 3, starts = rbind(p, p), seed = 5, keep_starts = TRUE,
                         diag = "plain")
  expect_identical(fit3$starts, fit2$starts)
})

test_that("results are identical for any number of workers", {
  skip_on_cran()  # three workers; checks on CRAN allow two cores
  args <- list(fit_net, 3, n_starts = 7, seed = 99, keep_starts = TRUE)
  serial <- without_call(do.call(fit_blockmodel, args))
  several <- without_call(do.call(fit_blockmodel, c(args, method = "several")))
  for (workers in 1:3) {
    cl <- parallel::makePSOCKcluster(workers)
    on.exit(parallel::stopCluster(cl), add = TRUE)
    expect_identical(without_call(do.call(fit_blockmodel, c(args, list(cluster = cl)))),
                     serial)
    expect_identical(without_call(do.call(fit_blockmodel,
                                          c(args, list(cluster = cl, method = "several")))),
                     several)
    parallel::stopCluster(cl)
    on.exit()
  }
  if (.Platform$OS.type != "windows") {
    expect_identical(without_call(do.call(fit_blockmodel, c(args, cores = 2))), serial)
    expect_identical(without_call(do.call(fit_blockmodel, c(args, cores = 3))), serial)
  }
})

test_that("workers load the installed package themselves, whatever the directory", {
  old_libs <- Sys.getenv("R_LIBS")
  Sys.setenv(R_LIBS = "")
  cl <- parallel::makePSOCKcluster(2)
  Sys.setenv(R_LIBS = old_libs)
  on.exit(parallel::stopCluster(cl))
  missing <- parallel::clusterEvalQ(cl, requireNamespace("quorvane", quietly = TRUE))
  old_dir <- setwd(tempdir())
  on.exit(setwd(old_dir), add = TRUE)
  expect_identical(without_call(fit_blockmodel(fit_net, 3, n_starts = 4, seed = 8,
                                               cluster = cl)),
                   without_call(fit_blockmodel(fit_net, 3, n_starts = 4, seed = 8)))
  skip_if(any(unlist(missing)), "the workers found the package on their own")
  expect_true(all(unlist(parallel::clusterEvalQ(cl, "quorvane" %in% loadedNamespaces()))))
})

test_that("the caller's random-number state and kind are restored", {
  old_kind <- RNGkind()
  on.exit(RNGkind(old_kind[1], old_kind[2], old_kind[3]))
  RNGkind("Mersenne-Twister", "Box-Muller", "Rejection")
  set.seed(42)
  before <- .Random.seed
  fit_blockmodel(fit_net, 2, n_starts = 2, seed = 1)
  expect_identical(.Random.seed, before)
  expect_identical(RNGkind(), c("Mersenne-Twister", "Box-Muller", "Rejection"))
  # Without a seed the fit draws one number from the caller's stream.
  set.seed(42)
  sample.int(.Machine$integer.max, 1L)
  after_draw <- .Random.seed
  set.seed(42)
  fit_blockmodel(fit_net, 2, n_starts = 2)
  expect_identical(.Random.seed, after_draw)
})

test_that("nothing is printed without progress, a bar or lines with it", {
  expect_identical(rlayer_output(fit_blockmodel(fit_net, 3, n_starts = 3, seed = 1)),
                   character(0))
  expect_identical(rlayer_output(fit_blockmodel(fit_net, 3, n_starts = 3, seed = 1,
                                                progress = FALSE, method = "several")),
                   character(0))
  if (.Platform$OS.type != "windows") {
    expect_identical(rlayer_output(fit_blockmodel(fit_net, 3, n_starts = 4, seed = 1,
                                                  cores = 2)), character(0))
    lines <- rlayer_output(fit_blockmodel(fit_net, 3, n_starts = 4, seed = 1, cores = 2,
                                          structured = FALSE,
                                          progress = TRUE))
    expect_match(lines[length(lines)], "4 of 4 starts done, best criterion")
  }
  bar <- rlayer_output(fit_blockmodel(fit_net, 3, n_starts = 3, seed = 1, progress = TRUE))
  expect_match(paste(bar, collapse = ""), "100%")
})

test_that("an interrupt between starts stops the loop and closes the bar", {
  interrupt <- structure(class = c("interrupt", "condition"), list(message = "", call = NULL))
  seen <- integer(0)
  fun <- function(task, problem) {
    if (task == 3) stop(interrupt)
    seen <<- c(seen, task)
    list(crit = task)
  }
  file <- tempfile()
  con <- file(file, "w")
  sink(con)
  caught <- tryCatch(quorvane:::run_starts(as.list(1:5), NULL, quorvane:::start_backend(),
                                           TRUE, fun = fun),
                     interrupt = function(c) "interrupted")
  sink()
  close(con)
  expect_identical(caught, "interrupted")
  expect_identical(seen, 1:2)
  # The bar was closed: its line is ended.
  bytes <- readBin(file, "raw", 1e5)
  expect_identical(bytes[length(bytes)], as.raw(10))
})

test_that("several best partitions are kept, distinct and all best", {
  empty <- matrix(0, 6, 6)
  fit <- fit_blockmodel(empty, 2, method = "several", max_best = 3, n_starts = 4, seed = 3,
                        structured = FALSE)
  expect_identical(fit$crit, 0)
  expect_length(fit$best_partitions, 3)
  expect_identical(length(unique(fit$best_partitions)), 3L)
  expect_identical(fit$n_reached, 4L)
  for (p in fit$best_partitions) expect_identical(evaluate_blockmodel(empty, p)$crit, 0)
  first <- fit_blockmodel(empty, 2, max_best = 2, n_starts = 5, seed = 3)
  expect_lte(length(first$best_partitions), 2)
})

test_that("every best partition of \"several\" is a local optimum", {
  # On a tie "several" moves to a tied partition and may stop there,
  # although one move or exchange improves it.
  improvable <- function(M, p, k, crit) {
    for (u in seq_along(p)) for (c in setdiff(seq_len(k), p[u])) {
      moved <- if (sum(p == p[u]) > 1) list(replace(p, u, c))
      swapped <- lapply(which(p == c), function(v) replace(p, c(u, v), p[c(v, u)]))
      for (q in c(moved, swapped)) if (evaluate_blockmodel(M, q)$crit < crit) return(TRUE)
    }
    FALSE
  }
  set.seed(20); n <- sample(6:10, 1); k <- sample(2:3, 1); M <- matrix(rbinom(n * n, 1, 0.4), n)
  f <- fit_blockmodel(M, 3, method = "several", n_starts = 1, structured = FALSE, seed = 20)
  q <- f$partition; q[4] <- 2
  expect_lte(f$crit, evaluate_blockmodel(M, q)$crit)
  for (seed in 1:40) {
    set.seed(seed)
    n <- sample(6:10, 1)
    M <- matrix(rbinom(n * n, 1, 0.4), n)
    f <- suppressWarnings(fit_blockmodel(M, 3, method = "several", n_starts = 1,
                                         structured = FALSE, seed = seed))
    for (p in f$best_partitions) expect_false(improvable(M, p, 3, f$crit))
  }
})

test_that("max_best is limited only where partitions are stored", {
  M <- diag(4)
  big <- .Machine$integer.max
  expect_identical(fit_blockmodel(M, 2, n_starts = 1, seed = 1, max_best = big)$crit,
                   fit_blockmodel(M, 2, n_starts = 1, seed = 1)$crit)
  expect_error(fit_blockmodel(M, 2, n_starts = 1, seed = 1, max_best = big, method = "several"),
               "`max_best` is too large for 4 units")
})

test_that("cluster sizes stay within min_units and max_units", {
  fit <- fit_blockmodel(fit_net, 3, min_units = 4, max_units = 6, n_starts = 5, seed = 2,
                        keep_starts = TRUE)
  for (p in fit$starts$partition) {
    size <- tabulate(p, 3)
    expect_true(all(size >= 4 & size <= 6))
  }
  one <- fit_blockmodel(fit_net, 1, n_starts = 2, seed = 1)
  expect_identical(unname(one$partition), rep(1L, 15))
  all_own <- fit_blockmodel(fit_net, 15, n_starts = 1, seed = 1)
  expect_identical(sort(unname(all_own$partition)), 1:15)
  zero <- fit_blockmodel(fit_net, 3, min_units = 0, n_starts = 3, seed = 4,
                         blocks = c("nul", "com", "reg"))
  expect_identical(zero$crit, evaluate_blockmodel(fit_net, zero$partition,
                                                  blocks = c("nul", "com", "reg"))$crit)
  # A range with a k the limits cannot meet fails before fitting any k
  # (no progress of the fits before it).
  shown <- capture_output(expect_error(
    fit_blockmodel(fit_net, 2:4, min_units = 4, n_starts = 2, seed = 1, progress = TRUE),
    "`min_units` = 4 is too large: 4 clusters of at least 4 units"))
  expect_identical(shown, "")
})

test_that("incremental evaluation changes nothing but the time", {
  M <- valued_network(c(10, 10, 2), 61)
  strip <- function(f) {
    f$settings$fit$incremental <- NULL
    f$arguments$incremental <- NULL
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

test_that("the fit finds a planted structure under every approach", {
  truth <- rep(1:3, each = 4)
  ideal <- outer(truth, truth, function(a, b) (a == b) | (b == a %% 3 + 1)) * 1
  for (approach in c("bin", "val", "hom")) {
    fit <- fit_blockmodel(ideal, 3, approach = approach, n_starts = 10, seed = 1,
                          method = if (approach == "val") "several" else "first")
    expect_identical(fit$crit, 0)
    expect_identical(unname(fit$partition), truth)
  }
})

# The two-mode search runs on an embedding; its criterion must be the one
# of the two-mode partition, bit for bit, for any order of the units.
test_that("the embedded two-mode criterion equals the direct one bit for bit", {
  set.seed(21)
  nr <- 6; nc <- 8
  A <- array(round(runif(nr * nc * 2, 0, 4), 3) * (runif(nr * nc * 2) < 0.6), c(nr, nc, 2))
  embedded <- array(0, c(nr + nc, nr + nc, 2))
  embedded[1:nr, nr + 1:nc, ] <- A
  settings <- list(
    list("bin", c("nul", "com", "reg", "rfn")),
    list("val", c("nul", "com", "reg", "cre", "avg")),
    list("hom", c("nul", "com", "rre", "cfn")))
  for (s in settings) {
    model <- quorvane:::blockmodel_model(2, 2, 3, TRUE, s[[2]], s[[1]], "plain",
                                         c(com = 1.25), 1.5, "mean", "ss", "own", FALSE)
    direct <- quorvane:::blockmodel_arrays(model)
    emb <- quorvane:::blockmodel_arrays(quorvane:::embedded_model(model))
    for (trial in 1:6) {
      rows <- sample(c(1:2, sample(1:2, nr - 2, TRUE)))
      cols <- sample(c(1:3, sample(1:3, nc - 3, TRUE)))
      ro <- sample(nr); co <- sample(nc)
      rp <- rlayer_par_arr(rows, 2, ro); cp <- rlayer_par_arr(cols, 3, co)
      ep <- rlayer_par_arr(c(rows, 2 + cols), 5, c(ro, nr + co))
      call <- function(M, a, kr, kc, r, c) {
        p <- c(native_network(M), a[setdiff(names(a), "nRel")],
               list(isTwoMode = 0L, nColClu = kc, nRowClu = kr, rowCluSize = r$size,
                    colCluSize = c$size, rowParArr = r$arr, colParArr = c$arr))
        rlayer_evaluate(p)$crit
      }
      expect_identical(call(embedded, emb, 5L, 5L, ep, ep), call(A, direct, 2L, 3L, rp, cp))
    }
  }
})

test_that("the two-mode embedding splits and joins codes, and random codes keep to each kind", {
  net <- quorvane:::as_network(matrix(0, 5, 7), two_mode = TRUE)
  k <- c(rows = 2L, cols = 3L)
  model <- quorvane:::build_model(net, 2L, 3L, list(blocks = c("nul", "com"), approach = "bin",
                                                    threshold = 0, diag = "plain",
                                                    weights = NULL, prespec = 1,
                                                    summary = "max", deviation = "ss",
                                                    centre = "own", joint = FALSE))
  opts <- list(method = "first", incremental = TRUE, min_units = 2L, max_units = 3L,
               max_best = 1L)
  problem <- quorvane:::search_problem(net, k, model, net$M, opts)
  expect_identical(problem[c("two_mode", "n", "k")], list(two_mode = TRUE, n = 12L, k = 5L))
  rows <- c(2L, 1L, 1L, 2L, 2L); cols <- c(3L, 1L, 2L, 2L, 1L, 3L, 3L)
  codes <- quorvane:::join_codes(rows, cols, problem)
  expect_identical(codes, c(rows, 2L + cols))
  expect_identical(quorvane:::split_codes(codes, problem), list(rows = rows, cols = cols))
  expect_identical(quorvane:::cluster_kinds(problem), c(1L, 1L, 2L, 2L, 2L))
  for (i in 1:20) {
    p <- quorvane:::split_codes(quorvane:::random_codes(problem), problem)
    expect_true(all(tabulate(p$rows, 2) %in% 2:3) && all(tabulate(p$cols, 3) %in% 2:3))
  }
  # A one-mode partition is its own row and column partition.
  one <- list(two_mode = FALSE, n = 5L, k = 2L, nr = 5L, kr = 2L)
  expect_identical(quorvane:::split_codes(rows, one), list(rows = rows, cols = rows))
  expect_identical(quorvane:::join_codes(rows, NULL, one), rows)
})

test_that("two-mode fits return row and column partitions with the direct criterion", {
  set.seed(8)
  rows <- rep(1:2, c(4, 3)); cols <- rep(1:3, c(3, 3, 2))
  A <- outer(rows, cols, function(r, c) (r + c) %% 2) * 1
  A[cbind(c(1, 5), c(2, 7))] <- 1 - A[cbind(c(1, 5), c(2, 7))]
  dimnames(A) <- list(paste0("r", 1:7), paste0("c", 1:8))
  fit <- fit_blockmodel(A, c(2, 3), n_starts = 8, seed = 4, keep_starts = TRUE)
  expect_true(fit$two_mode)
  expect_identical(names(fit$partition), c("rows", "cols"))
  expect_identical(names(fit$partition$cols), colnames(A))
  expect_identical(fit$crit, 2)
  expect_identical(fit$crit, rlayer_crit(array(A, c(7, 8, 1)), fit$partition$rows,
                                         fit$partition$cols)$crit)
  for (p in fit$starts$partition) {
    expect_true(all(p$rows %in% 1:2) && all(p$cols %in% 1:3))
  }
  val <- A * round(runif(56, 1, 3), 2)
  # Every block regular: a trivial blockmodel, warned about.
  vfit <- suppressWarnings(fit_blockmodel(val, c(2, 3), blocks = c("nul", "com", "reg"),
                                          approach = "val", prespec = 1.5, n_starts = 5,
                                          seed = 2, method = "several"))
  expect_identical(vfit$crit, evaluate_blockmodel(val, vfit$partition, c("nul", "com", "reg"),
                                                  "val", prespec = 1.5)$crit)
  pre <- matrix(list("nul", "com", "com", "nul", "nul", "com"), 2)
  pfit <- fit_blockmodel(A, c(2, 3), blocks = pre, n_starts = 5, seed = 1,
                         starts = list(list(rows = rows, cols = cols)))
  expect_identical(pfit$crit, evaluate_blockmodel(A, pfit$partition, pre)$crit)
})

test_that("row and column codes that coincide keep their own numbers of clusters", {
  # With min_units = 0 every row may join one row cluster, so that the row
  # codes equal the codes of the one column cluster. critFun must still get
  # the arrays of 2 row clusters and 1 column cluster: taking the row
  # partition for the columns gave it 2 column clusters, and it read past
  # the end of nCand (an error naming a random count, or a wrong criterion).
  m1 <- matrix(c(rep(0, 12), 2, 0, 0, 1), 4)
  m2 <- matrix(c(0, 2, 0, 3, 2, 0, 0, 2, 3, 1, 2, 0, 0, 0, 2, 2), 4)
  # Every critFun call, seen before it is made: are its arrays as long as
  # its numbers of clusters say?
  calls <- logical(0)
  record <- function(args) {
    calls <<- c(calls, length(args$colCluSize) == args$nColClu &&
                  length(args$rowCluSize) == args$nRowClu &&
                  length(args$nCand) == args$nRowClu * args$nColClu * args$nRel)
  }
  untraced <- function() {
    suppressMessages(untrace("native_call", where = asNamespace("quorvane")))
  }
  suppressMessages(trace("native_call", where = asNamespace("quorvane"), print = FALSE,
                         tracer = bquote(if (entry == "critFun") .(record)(args))))
  on.exit(untraced())
  fit <- fit_blockmodel(list(m1, m2), k = c(rows = 2, cols = 1), approach = "hom",
                        centre = c("prespec", "larger"), prespec = c(0, 0.5),
                        blocks = c("rfn", "reg"), n_starts = 5, structured = FALSE,
                        min_units = 0, seed = 9, method = "several")
  untraced()
  on.exit()
  expect_true(length(calls) > 0 && all(calls))
  one <- unname(rep(1L, 4))
  expect_identical(unname(fit$partition$rows), one)
  expect_identical(unname(fit$partition$cols), one)
  p <- native_problem(array(c(m1, m2), c(4, 4, 2)), list(rows = list(1:4, integer(0)),
                                                         cols = list(1:4)),
                      approach = "hom", types = c("rfn", "reg"),
                      usePreSpec = function(row, col, rel) c(1L, 3L)[rel],
                      preSpec = function(row, col, rel) c(0, 0.5)[rel], isTwoMode = 0L)
  expect_identical(fit$crit, native_critFun(p)$crit)
})

test_that("fit_blockmodel refuses bad arguments, naming the argument or element", {
  p <- rep(1:3, 5)
  # Fits of fit_net (15 units), of the 6 units of refusal_net, of its first
  # four rows (two-mode) and of ranges of k.
  on <- function(net) function(...) fit_blockmodel(net, ...)
  expect_refusals(on(fit_net), list(
    list(list(k = 0), "`k` must be a whole number between 1 and 15"),
    list(list(k = 16), "`k` must be a whole number"),
    list(list(k = 1.5), "`k` must be a whole number"),
    list(list(k = NA), "`k` must be a number of clusters"),
    list(list(k = "2"), "`k` must be a number of clusters"),
    list(list(k = c(2, 2)), "`k` names the number of clusters 2 twice"),
    list(list(k = matrix(1:6, 2)), "`k` as a matrix or data frame must have two columns"),
    list(list(k = 3, n_starts = 0), "`n_starts` must be a whole number"),
    list(list(k = 3, method = "best"), "`method` must be \"first\" or \"several\""),
    list(list(k = 3, incremental = NA), "`incremental` must be TRUE or FALSE"),
    list(list(k = 3, min_units = -1), "`min_units` must be a whole number"),
    list(list(k = 3, min_units = 6), "`min_units` = 6 is too large"),
    list(list(k = 3, max_units = 4), "`max_units` = 4 is too small"),
    list(list(k = 3, min_units = 5, max_units = 4), "`max_units` = 4 is too small"),
    list(list(k = 3, max_best = 0), "`max_best` must be a whole number"),
    list(list(k = 3, seed = "a"), "`seed` must be a whole number"),
    list(list(k = 3, cores = 0), "`cores` must be a whole number"),
    list(list(k = 3, cluster = "localhost"), "`cluster` must be a cluster"),
    list(list(k = 3, cluster = structure(list(1, 2), class = "cluster")),
         "`cluster` must be a cluster from parallel::makeCluster, \"future\""),
    list(list(k = 3, progress = NA), "`progress` must be TRUE or FALSE"),
    list(list(k = 3, keep_starts = "yes"), "`keep_starts` must be TRUE or FALSE"),
    list(list(k = 3, foo = 1), "unknown argument `foo`"),
    list(list(k = 3, "nul", "bin", 1), "must be named"),
    list(list(k = 3, blocks = "xyz"), "`blocks` has unknown block type"),
    list(list(k = 3, blocks = matrix("nul", 2, 2)), "`blocks` must be a structure of block types for 3 x 3"),
    list(list(k = 3, weights = -2), "`weights` must not be negative"),
    list(list(k = 3, approach = "bin2"), "`approach` has unknown value"),
    list(list(k = 3, starts = list(rep(1:2, length.out = 15))),
         "`starts\\[\\[1\\]\\]` has 2 distinct labels; it cannot form k = 3 clusters"),
    list(list(k = 2, starts = list(rep(1, 15))),
         "`starts\\[\\[1\\]\\]` has 1 distinct label; it cannot form k = 2 clusters"),
    list(list(k = 1, max_units = 14), "`max_units` = 14 is too small: 1 cluster of at most 14 units cannot hold 15 units"),
    list(list(k = 3, starts = list(p, 1:14)), "`starts\\[\\[2\\]\\]` must have one label per unit"),
    list(list(k = 3, starts = list(c(rep(1, 11), 2, 2, 3, 3)), min_units = 3),
         "`starts\\[\\[1\\]\\]` has cluster sizes 11, 2, 2 outside"),
    list(list(k = 3, starts = "x"), "`starts` must be a non-empty list"),
    list(list(k = 3, starts = list()), "`starts` must be a non-empty list")))
  expect_refusals(on(fit_net[1:5, ]), list(
    list(list(c(2, 16)), "`k\\[2\\]` must be a whole number between 1 and 15"),
    list(list(c(2, 2), starts = list(list(rows = 1:5, cols = rep(1:2, 7)))),
         "`starts\\[\\[1\\]\\]\\$cols` must have one label per unit")))
  M <- refusal_net
  p <- refusal_p
  named <- M
  dimnames(named) <- rep(list(paste0("u", 1:6)), 2)
  expect_refusals(on(M), list(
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
    list(list(k = 2, seed = Inf), "`seed` must be a whole number between -2147483647 and 2147483647"),
    list(list(k = 2, seed = -Inf), "`seed` must be a whole number"),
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
    list(list(k = 2, diag = character(0)), "`diag` must be a character vector"),
    list(list(k = 2, threshold = NA_real_), "`threshold` must not contain NA"),
    list(list(k = 2, approach = "val", threshold = 2), "`threshold` is used only by the binary")))
  expect_refusals(on(named), list(
    list(list(2, starts = list(setNames(p, c(paste0("u", 1:5), "u9")))),
         "`starts\\[\\[1\\]\\]` is named, but \"u9\"")))
  expect_refusals(on(refusal_two), list(
    list(list(k = 2), "`k` must be c\\(rows, cols\\)"),
    list(list(k = c(5, 2)), "`k\\[1\\]` must be a whole number between 1 and 4"),
    list(list(k = c(2, 2), min_units = 3),
         "`min_units` = 3 is too large: 2 clusters of at least 3 units would need 6 units for the rows, and there are 4"),
    list(list(k = c(2, 2), starts = list(rows = 1:4, cols = p)), "`starts\\[\\[1\\]\\]` must be list"),
    list(list(k = c(2, 2), starts = list(list(rows = c(1, 1, 2, 2), cols = rep(1:3, 2)))),
         "`starts\\[\\[1\\]\\]\\$cols` has 3 distinct labels"),
    list(list(k = c(2, 2), starts = matrix(1, 2, 2)), "`starts` must be a non-empty list of partitions$")))
  # Ranges of k name the element.
  range_net <- planted_network(24, 3, p = 0.05, seed = 3)
  a <- range_net[1:10, ]
  expect_refusals(function(net, k) fit_blockmodel(net, k, n_starts = 1), list(
    list(list(range_net, c(2, 30)), "`k\\[2\\]` must be a whole number between 1 and 24"),
    list(list(range_net, c(3, 2, 3)), "`k` names the number of clusters 3 twice"),
    list(list(range_net, numeric(0)), "`k` must be a number of clusters"),
    list(list(a, c(2, 3, 4)), "`k` must be c\\(rows, cols\\) for a two-mode network"),
    list(list(a, rbind(c(2, 2), c(2, 30))), "`k\\[2, 2\\]` must be a whole number between 1 and 24"),
    list(list(a, matrix(2, 0, 2)), "`k` as a matrix or data frame must have two columns")))
  expect_refusals(on(matrix(c(0, -3, 1, 0.4), 2)), list(
    list(list(2, approach = "val", n_starts = 1, seed = 1),
         "`network` has negative values.*approach = \"hom\" \\(homogeneity\\)")))
})
