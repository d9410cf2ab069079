# Structured starts, the diagonal default and honest reports of the starts.

two_cliques <- kronecker(diag(2), matrix(1, 5, 5)) - diag(10)

test_that("the diagonal of a one-mode network is judged apart by default", {
  halves <- rep(1:2, each = 5)
  cases <- list(
    list(diag = NULL, crit = 0), list(diag = "diag", crit = 0), list(diag = "plain", crit = 10))
  for (case in cases) {
    ev <- do.call(evaluate_blockmodel, c(list(two_cliques, halves), list(diag = case$diag)))
    expect_identical(ev$crit, case$crit)
    fit <- do.call(fit_blockmodel, c(list(two_cliques, 2, seed = 1), list(diag = case$diag)))
    expect_identical(fit$crit, case$crit)
    expect_identical(quorvane:::adjusted_rand(fit$partition, halves), 1)
  }
  # Loops count as ties of their own: a loop in a null block is an error.
  loop <- two_cliques
  loop[1, 1] <- 1
  expect_identical(evaluate_blockmodel(loop, halves)$crit, 1)
  # Two-mode networks have no diagonal and keep the plain treatment.
  a <- two_cliques[1:4, ]
  two <- evaluate_blockmodel(a, list(rows = c(1, 1, 2, 2), cols = halves))
  expect_identical(two$settings$diag, "plain")
  expect_identical(fit_blockmodel(a, c(2, 2), seed = 1)$settings$diag, "plain")
})

test_that("a sparse planted structure is found where random starts stay at all null", {
  net <- planted_network(100, 4, p = 0.05, seed = 1)
  truth <- attr(net, "partition")
  planted <- evaluate_blockmodel(net, truth)$crit
  expect_warning(random <- fit_blockmodel(net, 4, n_starts = 10, seed = 1, structured = FALSE),
                 "trivial: every block is \"nul\"")
  expect_identical(random$crit, sum(net))
  fit <- fit_blockmodel(net, 4, seed = 1)
  expect_identical(fit$crit, planted)
  expect_identical(quorvane:::adjusted_rand(fit$partition, truth), 1)
})

test_that("near perturbed copies keep a small dense cluster of a sparse network", {
  # A clique of 6 in a sparse random network of 400 units: the structured
  # starts find it; copies that moved 5% of all units put about 7 random
  # units beside it, and every one of them ended at the all-null fit.
  set.seed(3)
  n <- 400
  M <- matrix(runif(n * n) < 4 / n, n)
  M[1:6, 1:6] <- TRUE
  diag(M) <- FALSE
  M <- M + 0
  fit <- suppressMessages(fit_blockmodel(M, 3, seed = 1, keep_starts = TRUE))
  perturbed <- fit$starts$crit[fit$starts$origin == "perturbed"]
  expect_lt(fit$crit, sum(M))
  expect_true(any(perturbed < sum(M)))
})

test_that("the default fit of the Florentine families is as good as 10000 random starts", {
  env <- new.env()
  utils::data("florentine", package = "quorvane", envir = env)
  # 54: the best of 10000 random starts (seed 7), reached by 46 of them;
  # 100 random starts alone reach 56 at best with seed 1.
  expect_identical(fit_blockmodel(env$florentine, 3, seed = 1)$crit, 54)
  expect_identical(fit_blockmodel(env$florentine, 3, n_starts = 100, seed = 1,
                                  structured = FALSE)$crit, 56)
})

# Squared structural-equivalence distances of M (n x n x nRel), pair by pair.
se_reference <- function(M) {
  n <- dim(M)[1]
  ref <- matrix(0, n, n)
  for (i in seq_len(n)) for (j in seq_len(n)) {
    for (r in seq_len(dim(M)[3])) {
      x <- M[, , r]
      others <- setdiff(seq_len(n), c(i, j))
      ref[i, j] <- ref[i, j] + sum((x[i, others] - x[j, others])^2) +
        sum((x[others, i] - x[others, j])^2) + (x[i, i] - x[j, j])^2 + (x[i, j] - x[j, i])^2
    }
  }
  ref
}

test_that("structural-equivalence distances compare the pair's own cells with each other", {
  set.seed(3)
  M <- array(round(runif(6 * 6 * 2, 0, 3)) * (runif(72) < 0.6), c(6, 6, 2))
  expect_equal(as.matrix(quorvane:::se_distances(M)), sqrt(se_reference(M)), ignore_attr = TRUE)
})

test_that("distances of 0/1 ties are exact, with loops, across words of bits", {
  set.seed(4)
  # Sizes around the 64 bits of a word; dense and sparse, one or two relations.
  for (case in list(c(2, 1, 0.5), c(3, 2, 0.9), c(63, 1, 0.3), c(64, 2, 0.05), c(65, 1, 0.6),
                    c(130, 2, 0.2))) {
    n <- case[1]
    M <- array(as.double(runif(n * n * case[2]) < case[3]), c(n, n, case[2]))
    d <- quorvane:::se_distances(M)
    expect_identical(as.vector(d), sqrt(se_reference(M)[lower.tri(diag(n))]), info = n)
    expect_identical(attr(d, "Size"), as.integer(n))
    expect_identical(quorvane:::se_distances(M, threads = 3L), d, info = n)
  }
})

test_that("cuts are brought within the size limits, or left out when they cannot be", {
  cases <- list(
    list(codes = c(1, 1, 1, 1, 1, 2, 3), min = 2, max = 7, sizes = c(3, 2, 2)),
    list(codes = c(1, 1, 1, 1, 1, 2, 3), min = 1, max = 3, sizes = c(3, 2, 2)),
    list(codes = c(1, 1, 2, 2), min = 0, max = 4, sizes = c(2, 2)),
    list(codes = c(1, 1, 1, 2), min = 3, max = 4, sizes = NULL))
  for (case in cases) {
    k <- max(case$codes)
    out <- quorvane:::fit_sizes(as.integer(case$codes), k, case$min, case$max)
    if (is.null(case$sizes)) expect_null(out) else expect_equal(tabulate(out, k), case$sizes)
  }
})

test_that("every start says where it came from, and all respect the size limits", {
  net <- planted_network(30, 3, p = 0.1, seed = 2)
  origins <- function(...) {
    # Random starts come after the structured and perturbed ones.
    unique(fit_blockmodel(net, 3, n_starts = 40, seed = 1, keep_starts = TRUE, ...)$starts$origin)
  }
  se <- paste("SE", c("average", "complete", "ward.D2"))
  re <- paste("RE", c("average", "complete", "ward.D2"))
  expect_true(all(c("random", "perturbed") %in% origins()))
  expect_true(all(origins() %in% c("random", se, paste(se, "steepest"), "perturbed")))
  expect_true(any(origins(blocks = c("nul", "reg")) %in% re))
  expect_identical(origins(structured = FALSE), "random")
  p <- attr(net, "partition")
  expect_identical(origins(starts = list(p)), "given")
  expect_true(all(c("given", "perturbed") %in% origins(starts = list(p), structured = TRUE)))
  fit <- fit_blockmodel(net, 3, n_starts = 4, seed = 1, keep_starts = TRUE, min_units = 8,
                        max_units = 12)
  expect_gt(sum(fit$starts$origin != "random"), 0)
  for (q in fit$starts$partition) expect_true(all(tabulate(q, 3) >= 8 & tabulate(q, 3) <= 12))
  # Two-mode: rows and columns are cut apart.
  a <- net[1:12, ]
  two <- fit_blockmodel(a, c(2, 3), n_starts = 2, seed = 1, keep_starts = TRUE)
  expect_true(any(two$starts$origin %in% se))
  for (q in two$starts$partition) expect_true(all(q$rows %in% 1:2) && all(q$cols %in% 1:3))
})

test_that("tie values up to the bound give fits whose units all lie in their clusters", {
  # Ward's method squares the distances of the structured starts; near the
  # bound that overflowed in hclust, which crashed or cut too many clusters.
  out <- native_in_child(c(
    "inside <- function(p, k) all(p %in% seq_len(k))",
    "for (seed in 1:4) {",
    "  set.seed(seed)",
    "  lim <- sqrt(.Machine$double.xmax / (16 * 10 * 10))",
    "  M <- matrix(sample(c(0, 0.5, 1), 100, TRUE) * lim * 0.99, 10)",
    "  f <- suppressWarnings(fit_blockmodel(M, 2, approach = 'val', n_starts = 3, seed = 1))",
    "  again <- evaluate_blockmodel(M, f$partition, approach = 'val')$crit",
    "  cat(inside(f$partition, 2) && identical(f$crit, again), '\\n')",
    "  lim <- sqrt(.Machine$double.xmax / (16 * 8 * 9))",
    "  M <- matrix(sample(c(0, 0.5, 1), 72, TRUE) * lim * 0.99, 8)",
    "  f <- suppressWarnings(fit_blockmodel(M, c(2, 3), approach = 'val', n_starts = 3,",
    "                                       seed = seed))",
    "  again <- evaluate_blockmodel(M, f$partition, approach = 'val')$crit",
    "  cat(inside(f$partition$rows, 2) && inside(f$partition$cols, 3) &&",
    "      identical(f$crit, again), '\\n')",
    "}"))
  expect_identical(out, c(rep("TRUE ", 8), "exit status 0"))
})

test_that("every start is checked before it is searched, whatever made it", {
  net <- quorvane:::as_network(two_cliques)
  model <- quorvane:::build_model(net, 2L, 2L, list(
    blocks = c("nul", "com"), approach = "bin", threshold = 0, diag = "plain", weights = NULL,
    prespec = 1, summary = "max", deviation = "ss", centre = "own", joint = FALSE))
  opts <- list(method = "first", incremental = TRUE, min_units = 2L, max_units = 8L,
               max_best = 1L)
  problem <- quorvane:::search_problem(net, c(rows = 2L, cols = 2L), model, net$M, opts)
  good <- rep(1:2, each = 5)
  faults <- list(
    list(good[-1], "has 9 cluster numbers for 10 units"),
    list(replace(good, 3, 3L), "cluster numbers outside 1 to 2"),
    list(replace(good, 3, 0L), "cluster numbers outside 1 to 2"),
    list(replace(good, 3, NA), "missing or fractional"),
    list(replace(good, 3, 1.5), "missing or fractional"),
    list(c(1, rep(2, 9)), "cluster sizes 1, 9 outside min_units = 2 and max_units = 8"))
  for (fault in faults) {
    for (task in list(list(start = fault[[1]], origin = "SE ward.D2"),
                      list(perturb = fault[[1]], units = 0L, origin = "perturbed"))) {
      task$stream <- quorvane:::start_streams(1, 1)[[1]]
      expect_error(quorvane:::fit_one_start(task, problem),
                   paste0("internal error: a start \\(", task$origin, "\\) .*", fault[[2]]))
    }
  }
  searched <- quorvane:::fit_one_start(
    list(start = good, origin = "given", stream = quorvane:::start_streams(1, 1)[[1]]), problem)
  expect_identical(searched$found, list(good))
})

test_that("a range of tie values too wide for regular equivalence leaves out only its starts", {
  set.seed(4)
  M <- matrix(rbinom(100, 1, 0.4) * 10^sample(0:100, 100, TRUE), 10)
  M[1, 2] <- 1
  M[2, 1] <- 1e100
  expect_message(
    fit <- fit_blockmodel(M, 2, c("nul", "reg"), "val", n_starts = 8, seed = 1,
                          keep_starts = TRUE),
    "no regular-equivalence starts, since `network` has tie values from 1 to 1e\\+100")
  expect_false(any(grepl("^RE", fit$starts$origin)))
  expect_true(any(grepl("^SE", fit$starts$origin)))
  expect_identical(fit$crit, evaluate_blockmodel(M, fit$partition, c("nul", "reg"), "val")$crit)
})

test_that("\"several\" ends where errors rounding by the order of units make ties circle", {
  # Means of regular lines about a prespecified value round differently in
  # another order of the units: the restarts of "several" went round in
  # circles on this two-mode network.
  out <- native_in_child(c(
    "set.seed(4)",
    "nr <- sample(6:25, 1); nc <- sample(6:30, 1)  # 16 x 24",
    "m <- matrix(rbinom(nr * nc, 1, 0.35), nr) * sample(0:4, nr * nc, TRUE)",
    "fit <- suppressWarnings(fit_blockmodel(m, c(3, 2), blocks = c('com', 'cre', 'rre'),",
    "  approach = 'hom', summary = 'mean', centre = 'prespec', prespec = 1,",
    "  method = 'several', seed = 4, n_starts = 3, progress = FALSE))",
    "crit <- evaluate_blockmodel(m, fit$partition, c('com', 'cre', 'rre'), 'hom',",
    "  summary = 'mean', centre = 'prespec', prespec = 1)$crit",
    "cat('same criterion', identical(fit$crit, crit), '\\n')"), timeout = 60)
  expect_identical(tail(out, 2), c("same criterion TRUE ", "exit status 0"))
})

test_that("structured and perturbed starts give the same fit for any number of workers", {
  skip_on_cran()  # three workers; checks on CRAN allow two cores
  net <- planted_network(40, 3, p = 0.1, seed = 5)
  cases <- list(list(net, 3, keep_starts = TRUE),
                list(net, 3, blocks = c("nul", "reg"), method = "several", keep_starts = TRUE),
                list(net[1:15, ], c(2, 3), keep_starts = TRUE))
  for (args in cases) {
    args <- c(args, n_starts = 5, seed = 11)
    serial <- do.call(fit_blockmodel, args)
    expect_true("perturbed" %in% serial$starts$origin)
    expect_same_fit_on_workers(args, serial)
  }
})

test_that("linkages of 1000 units and more are cut on forked workers as serially", {
  skip_on_cran()  # two workers
  skip_on_os("windows")
  net <- planted_network(1000, 4, p = 0.05, seed = 1)
  d <- quorvane:::se_distances(array(as.double(net), c(1000, 1000, 1)))
  forked <- list(kind = "forked", workers = 2L)
  # The planted cuts as they are, repaired to at most 240 units, and left
  # out for at least 300.
  for (limits in list(c(1, 1000), c(1, 240), c(300, 1000))) {
    serial <- quorvane:::linkage_cuts(d, 4, limits[1], limits[2])
    expect_identical(quorvane:::linkage_cuts(d, 4, limits[1], limits[2], backend = forked),
                     serial)
  }
  expect_true(all(vapply(serial, is.null, logical(1))))
})

test_that("regular-equivalence sweeps in pieces of rows give the similarities of one call", {
  skip_on_cran()  # two workers
  skip_on_os("windows")
  set.seed(7)
  forked <- list(kind = "forked", workers = 2L)
  # Binary, valued, and values that single precision holds only scaled.
  for (case in list(list(20, 1, 3, 1), list(57, 2, 2, 10), list(40, 1, 3, 1e37))) {
    n <- case[[1]]
    size <- n * n * case[[2]]
    M <- array(round(runif(size) * 3) * case[[4]] * (runif(size) < 0.3), c(n, n, case[[2]]))
    expect_identical(suppressMessages(quorvane:::rege_in_pieces(M, case[[3]], forked)),
                     unname(suppressMessages(regular_similarity(M, iter = case[[3]]))),
                     info = n)
  }
})

test_that("starts of 500 units go to the next free forked worker, with the same fit", {
  skip_on_cran()  # two workers
  skip_on_os("windows")
  net <- planted_network(500, 4, p = 0.05, seed = 1)
  args <- list(net, 4, n_starts = 6, seed = 3, keep_starts = TRUE)
  serial <- do.call(fit_blockmodel, args)
  # Copies of rounds run ahead: more tasks at once than workers.
  expect_gt(sum(serial$starts$origin == "perturbed"), 2)
  expect_identical(without_call(do.call(fit_blockmodel, c(args, cores = 2))),
                   without_call(serial))
})

test_that("print and summary tell how the starts spread", {
  net <- planted_network(30, 3, p = 0.1, seed = 2)
  fit <- fit_blockmodel(net, 3, n_starts = 40, seed = 4, keep_starts = TRUE)
  s <- fit$starts
  kinds <- c(random = sum(s$origin == "random"),
             structured = sum(grepl("^(SE|RE) ", s$origin)),
             perturbed = sum(s$origin == "perturbed"))
  line <- sprintf("Starts: %d random, %d structured, %d perturbed; %d distinct local optima, median criterion %s",
                  kinds[1], kinds[2], kinds[3], length(unique(s$partition)), format(median(s$crit)))
  expect_identical(fit$n_starts, nrow(s))
  expect_identical(fit$n_reached, sum(s$crit == min(s$crit)))
  expect_true(line %in% capture.output(print(fit)))
  expect_true(line %in% capture.output(print(summary(fit))))
})

test_that("progress names the rounds of perturbed starts", {
  net <- planted_network(30, 3, p = 0.1, seed = 2)
  skip_on_os("windows")
  lines <- rlayer_output(fit_blockmodel(net, 3, n_starts = 40, seed = 1, cores = 2,
                                        progress = TRUE))
  expect_match(lines[1], "^quorvane: [0-9]+ of [0-9]+ starts done, best criterion")
  # Round 1 runs the first copy of each of the 4 chains, and, to give two
  # workers four starts each, round 2 beside it.
  expect_true(any(grepl("^quorvane: 8 of 8 perturbed starts of rounds 1 to 2 done", lines)))
})

test_that("a trivial best blockmodel is warned about, a perfect or one-block one is not", {
  sparse <- fitting_sparse
  expect_warning(fit <- fit_blockmodel(sparse, 3, n_starts = 3, seed = 1, structured = FALSE),
                 "trivial: every block is \"nul\". Try more starts")
  expect_true("Trivial: every block has the same type" %in% capture.output(print(fit)))
  quiet <- list(list(matrix(0, 6, 6), 2), list(sparse, 1), list(two_cliques, 2))
  for (case in quiet) {
    expect_no_warning(fit <- fit_blockmodel(case[[1]], case[[2]], n_starts = 3, seed = 1))
    expect_false(any(grepl("Trivial", capture.output(print(fit)))))
  }
})

test_that("the adjusted Rand index ignores labels and is 0 for independent partitions", {
  cases <- list(
    list(c(1, 1, 2, 2), c("b", "b", "a", "a"), 1),
    list(c(1, 1, 1, 1), c(2, 2, 2, 2), 1),
    list(c(1, 1, 2, 2), c(1, 2, 1, 2), -0.5),
    list(c(1, 1, 2, 2, 3, 3), c(1, 1, 2, 2, 2, 2), 4 / 9))
  for (case in cases) expect_equal(quorvane:::adjusted_rand(case[[1]], case[[2]]), case[[3]])
})

test_that("values other than 0 and 1 give regular-equivalence starts only up to a size", {
  img <- matrix("nul", 3, 3)
  diag(img) <- "reg"
  net <- planted_network(30, 3, img, p = 0.1, seed = 2)
  valued <- net * rep_len(1:4, length(net))
  re_origins <- function(M, limit) {
    old <- options(quorvane.re_valued_units = limit)
    on.exit(options(old))
    origins <- fit_blockmodel(M, 3, c("nul", "reg"), "val", prespec = 1, n_starts = 10,
                              seed = 1, keep_starts = TRUE)$starts$origin
    any(grepl("^RE", origins))
  }
  expect_true(re_origins(valued, 30))
  expect_false(re_origins(valued, 29))
  # Binary ties keep their start at any size.
  old <- options(quorvane.re_valued_units = 29)
  on.exit(options(old))
  expect_false(is.null(quorvane:::re_distances(array(net, c(30, 30, 1)))))
})
