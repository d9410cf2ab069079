# Randomised comparison of the evaluations of the search: optPar and
# optParMulti (trials from maintained summaries where that is exact), and
# optParScreened and optParMultiScreened (trials rejected by bounds from
# floating sums, the others cell by cell), against optParCellwise and
# optParMultiCellwise (every trial cell by cell). Every output and the
# random stream must be identical bit for bit.
#
#   Rscript bench/fuzz-search.R [first seed] [cases] [cores]
#
# Each case is built from its own seed (fuzz_case(seed)), so a failing seed
# reproduces alone: source this file and call fuzz_check(seed). Needs the
# package installed in QUORVANE_TEST_LIB (or the default library).

lib <- Sys.getenv("QUORVANE_TEST_LIB")
if (nzchar(lib)) .libPaths(c(lib, .libPaths()))
library(quorvane)
helper <- Sys.getenv("QUORVANE_HELPER", "tests/testthat/helper-native.R")
source(helper)

fuzz_pick <- function(x, size = 1) x[sample.int(length(x), size, replace = TRUE)]

# The values of one relation of n x n cells, of a drawn kind.
fuzz_values <- function(n, kind) {
  cells <- n * n
  thin <- function(v, density = fuzz_pick(c(0.1, 0.3, 0.6, 1))) v * (runif(cells) < density)
  ints <- function(values) fuzz_pick(values, cells)
  # Integers whose squares (or absolute values, or their sum squared) add
  # up to about `limit` over all cells, by a factor near 1.
  near <- function(limit, power) {
    f <- fuzz_pick(c(0.5, 0.9, 0.99, 1, 1.01, 1.1, 2))
    scale <- (limit * f / max(1, cells))^(1 / power)
    v <- round(scale * runif(cells, 0.5, 1.5) * sqrt(if (power == 2) 12 / 13 else 1))
    v * fuzz_pick(c(1, 1, -1), cells)
  }
  switch(kind,
    binary = thin(rep(1, cells)),
    int = thin(ints(0:5)),
    negative = ints(c(-3, -2, -1, 0, 0, 1, 2, 3)),
    signedZero = ints(c(-0, -0, 0, 1, -1, 2)),
    half = thin(ints(0:6)) / 2,
    quarter = thin(ints(c(-4:9))) / 4,
    eighth = ints(0:9) / 8,
    fine = thin(ints(0:2048)) / 1024,
    grid32 = ints(0:3) * 2^-32,
    grid33 = ints(0:3) * 2^-33,
    mixedGrid = ifelse(runif(cells) < 0.8, ints(0:3), ints(0:3) / 4),
    squares52 = near(2^52, 2),
    magnitude52 = near(2^52, 1),
    ownCentre26 = near(2^26, 1),
    big = ints(c(0, 2^26, 2^26 + 1, -2^26, 2^30)),
    huge = ints(c(0, 1, 2^53, 2^53 + 2)),
    distinct = {
      D <- fuzz_pick(c(60, 62, 63, 64, 65, 66, 70, 128))
      thin(ints(seq_len(D)), 0.8)
    },
    distinctHalves = ints(seq_len(fuzz_pick(c(63, 64, 65)))) / 2,
    tenth = {
      v <- thin(ints(0:3))
      v[sample.int(cells, 1)] <- 0.1
      v
    },
    third = thin(ints(0:3)) / 3,
    nonFinite = {
      v <- ints(0:3)
      v[sample.int(cells, fuzz_pick(1:3), TRUE)] <- fuzz_pick(c(Inf, -Inf, NaN, NA))
      v
    },
    weighted = thin(ints(1:5), 0.3),
    stop("unknown kind ", kind))
}

fuzz_kinds <- c(
  binary = 6, int = 6, negative = 3, signedZero = 3, half = 4, quarter = 4,
  eighth = 2, fine = 2, grid32 = 1, grid33 = 1, mixedGrid = 3, squares52 = 3,
  magnitude52 = 2, ownCentre26 = 3, big = 1, huge = 1, distinct = 3,
  distinctHalves = 2, tenth = 2, third = 1, nonFinite = 1, weighted = 3)

# Tie values: integers, halves, quarters, values off every grid, and values
# tied to the data (its largest value, one above it, its scale).
fuzz_preSpec <- function(M, size) {
  finite <- M[is.finite(M)]
  top <- if (length(finite)) max(finite) else 0
  scale <- if (length(finite)) max(abs(finite)) else 1
  pool <- c(0, 0, 1, 1, 2, 3, -1, 0.5, 0.25, 1.25, 1.75, 2.5, 0.1, 1 / 3,
            7, top, top, top + 1, top + 0.5, top - 1, scale / 2, round(scale / 3),
            2^-33, 2^26, -0)
  if (runif(1) < 0.02) pool <- c(pool, Inf, NaN)
  fuzz_pick(pool, size)
}

# A random search problem with its search settings, from its own seed.
# Half the cases are "wild" (any setting, degenerate ones included); the
# others are searches that make progress: a few clusters, none empty,
# planted blocks, no zero weights, every move allowed.
#
# focus = "regular" draws only searches that make progress on valued
# relations with regular blocks whose charges are not exact (the mean, tie
# values off the grid); focus = "ties" the same on networks of twin units;
# focus = "homogeneity" only homogeneity relations.
fuzz_case <- function(seed, focus = Sys.getenv("FUZZ_FOCUS")) {
  set.seed(seed)
  wild <- !nzchar(focus) && runif(1) < 0.5
  n <- fuzz_pick(c(1:12, 1:12, 13:25, 26:40))
  k <- min(n, fuzz_pick(c(1L, 2L, 2L, 3L, 3L, 4L, 5L)))
  if (wild && runif(1) < 0.2) k <- fuzz_pick(1:5)  # more clusters than units
  if (!wild) {
    n <- fuzz_pick(c(6:40))
    k <- fuzz_pick(2:min(5L, n %/% 2L))
  }
  # FUZZ_SCALE stretches the networks beyond 40 units.
  n <- as.integer(round(n * as.numeric(Sys.getenv("FUZZ_SCALE", "1"))))
  nRel <- fuzz_pick(c(1L, 1L, 2L, 3L))
  kinds <- sample(names(fuzz_kinds), nRel, TRUE, prob = fuzz_kinds)
  M <- array(0, c(n, n, nRel))
  planted <- sample.int(k, n, TRUE)
  for (r in seq_len(nRel)) {
    M[, , r] <- fuzz_values(n, kinds[r])
    if (!wild) {  # blocks of the planted partition thinned to their own density
      density <- matrix(fuzz_pick(c(0, 0.1, 0.5, 0.9, 1), k * k), k)
      keep <- runif(n * n) < density[cbind(rep(planted, n), rep(planted, each = n))]
      M[, , r] <- M[, , r] * keep
    }
  }
  approach <- switch(focus, regular = , ties = rep(2L, nRel), homogeneity = rep(0L, nRel),
                     fuzz_pick(0:2, nRel))
  homFun <- fuzz_pick(0:1, nRel)
  diag <- fuzz_pick(0:2, nRel)
  maxCand <- fuzz_pick(1:5)
  Q <- k * k * nRel
  # Types: all nine, or a family the summaries cover.
  typePool <- fuzz_pick(list(0:8, 0:8, c(0, 1, 7), c(0, 1), c(2:6), c(0, 4, 5, 6),
                             c(0, 1, 7, 8)))[[1]]
  usePool <- fuzz_pick(list(0:3, 0L, 1L, 2L, 3L, c(0L, 3L)))[[1]]
  slots <- Q * maxCand
  # Units of each cluster, in a random listing order; in wild cases some
  # units may be listed nowhere.
  parVec <- sample.int(k, n, TRUE) - 1L
  if (!wild) parVec <- c(seq_len(k) - 1L, sample.int(k, n - k, TRUE) - 1L)[sample.int(n)]
  if (wild && k > 1 && runif(1) < 0.2) parVec[parVec == k - 1L] <- 0L  # an empty cluster
  if (wild && runif(1) < 0.1) parVec[sample.int(n, fuzz_pick(1:2), TRUE)] <- -1L
  clusters <- lapply(seq_len(k) - 1L, function(c) {
    u <- which(parVec == c)
    if (length(u) > 1 && runif(1) < 0.5) u <- sample(u)
    u
  })
  nCand <- if (wild) fuzz_pick(c(maxCand, maxCand, maxCand, 0:maxCand), Q) else rep(maxCand, Q)
  p <- native_problem(M, clusters, approach = approach, homFun = homFun,
                      diag = diag, types = 0L, maxCand = maxCand,
                      nCand = nCand, fill = fuzz_pick(c(0L, -1L)))
  p$candType <- as.integer(fuzz_pick(typePool, slots))
  p$candRegFun <- fuzz_pick(0:2, slots)
  p$candUsePreSpecVal <- fuzz_pick(usePool, slots)
  p$candPreSpecVal <- fuzz_preSpec(M, slots)
  if (focus == "ties") {
    # Twin units (equal rows and columns) tie exactly when they change
    # places; regular blocks by the mean, weighted up, lose to null,
    # complete and average blocks whose errors are exact.
    half <- (n + 1L) %/% 2L
    twin <- rep_len(seq_len(half), n)
    for (r in seq_len(nRel)) M[, , r] <- M[twin, twin, r]
    p$M <- as.double(M)
    p$candType <- as.integer(fuzz_pick(c(4, 4, 0, 1, 7, 5, 6), slots))
    p$candRegFun <- fuzz_pick(c(2L, 2L, 1L), slots)
    p$candWeight <- ifelse(p$candType %in% 4:6, fuzz_pick(c(1, 3, 10), slots), 1)
    p$candPreSpecVal <- fuzz_pick(c(0.1, 1 / 3, 0.7, 1, 2), slots)
  }
  if (focus == "regular") {
    p$candType <- as.integer(fuzz_pick(c(4, 4, 4, 0, 1, 5, 6, 7), slots))
    p$candRegFun <- fuzz_pick(c(2L, 2L, 0L, 1L), slots)
    top <- max(1, abs(M[is.finite(M)]))
    p$candPreSpecVal <- fuzz_pick(c(0.1, 1 / 3, 0.7, 1, 2, top * 0.3, top / 7,
                                    top * 0.9), slots)
  }
  weights <- if (wild) c(1, 1, 1, 0.5, 2, 1 / 3, 0) else c(1, 1, 1, 0.5, 2, 1 / 3)
  p$candWeight <- fuzz_pick(weights, slots)
  if (wild && runif(1) < 0.02) p$candWeight[sample.int(slots, 1)] <- fuzz_pick(c(NaN, Inf))
  p$jointTypes <- fuzz_pick(c(0L, 0L, 1L))
  # The column partition in another listing order than the rows (read by
  # the first evaluation only).
  if (wild && runif(1) < 0.1) {
    shuffled <- lapply(native_clusters(clusters), function(u) u[sample.int(length(u))])
    p$colParArr <- native_par_arr(shuffled, n)$arr
  } else if (wild && runif(1) < 0.05) {  # or another partition altogether
    other <- native_par_arr(native_clusters(sample.int(k, n, TRUE)), n)
    p$colParArr <- c(other$arr, rep(-1L, n * k))[seq_len(n * k)]
    p$colCluSize <- c(other$size, integer(k))[seq_len(k)]
  }
  allowed <- rep(1L, k * k)
  if (wild && k > 1 && runif(1) < 0.3) allowed[fuzz_pick(seq_len(k * k), fuzz_pick(1:3))] <- 0L
  settings <- if (wild) {
    list(incremental = fuzz_pick(0:1),
         minUnits = fuzz_pick(c(0L, 0L, 1L, 2L, 3L)),
         maxUnits = fuzz_pick(c(n, n, n, 3L, max(1L, n %/% 2L), 0L)),
         moveAllowed = allowed)
  } else {
    list(incremental = fuzz_pick(0:1), minUnits = fuzz_pick(c(0L, 1L, 1L)),
         maxUnits = n, moveAllowed = allowed)
  }
  list(p = p, kinds = kinds, approach = approach, homFun = homFun, wild = wild,
       settings = settings, maxBest = fuzz_pick(1:4), rng = seed %% 7L + 1L)
}

# Both searches of a case with one evaluation, as a list of every output
# and the random state afterwards (or the error).
fuzz_run <- function(case, par, multi) {
  run <- function(f) {
    set.seed(case$rng)
    result <- tryCatch(f(), error = function(e) conditionMessage(e))
    list(result = result, seed = .Random.seed)
  }
  list(
    first = run(function() do.call(native_optPar, c(list(case$p), case$settings,
                                                    list(entry = par)))),
    several = run(function() do.call(native_optParMulti, c(list(case$p), case$settings,
                                                           list(maxBest = case$maxBest, entry = multi)))))
}

# The names of the outputs that differ (empty: none).
fuzz_diff <- function(got, want) {
  out <- character(0)
  for (search in names(got)) {
    g <- got[[search]]; w <- want[[search]]
    if (!identical(g$seed, w$seed, num.eq = FALSE)) out <- c(out, paste0(search, ":seed"))
    if (is.character(g$result) || is.character(w$result)) {
      if (!identical(g$result, w$result)) out <- c(out, paste0(search, ":error"))
      next
    }
    for (name in names(g$result))
      if (!identical(g$result[[name]], w$result[[name]], num.eq = FALSE))
        out <- c(out, paste0(search, ":", name))
  }
  out
}

fuzz_check <- function(seed) {
  case <- fuzz_case(seed)
  start <- proc.time()[["elapsed"]]
  got <- fuzz_run(case, "optPar", "optParMulti")
  mid <- proc.time()[["elapsed"]]
  want <- fuzz_run(case, "optParCellwise", "optParMultiCellwise")
  end <- proc.time()[["elapsed"]]
  screened <- fuzz_run(case, "optParScreened", "optParMultiScreened")
  screened_s <- proc.time()[["elapsed"]] - end
  diff <- c(fuzz_diff(got, want), paste0("screened-", fuzz_diff(screened, want), recycle0 = TRUE))
  passes <- if (is.list(got$first$result)) got$first$result$nPasses else NA
  data.frame(seed = seed, wild = case$wild, n = case$p$nr, k = case$p$nRowClu, nRel = case$p$nRel,
             kinds = paste(case$kinds, collapse = "+"),
             approach = paste(case$approach, collapse = ""),
             homFun = paste(case$homFun, collapse = ""),
             passes = passes, summary_s = mid - start, cellwise_s = end - mid,
             screened_s = screened_s, diff = paste(diff, collapse = " "), stringsAsFactors = FALSE)
}

# Runs check(seed) on forked workers for the seeds the command line names
# (first seed, count, cores); a case that fails in the harness gets a row
# of the NA `fields` with its message, and a case that ends its worker is
# named and left out. Returns the rows bound together.
fuzz_seeds <- function(check, fields) {
  args <- as.integer(commandArgs(TRUE))
  first <- if (length(args) >= 1) args[1] else 1L
  count <- if (length(args) >= 2) args[2] else 200L
  cores <- if (length(args) >= 3) args[3] else 1L
  seeds <- first + seq_len(count) - 1L
  rows <- parallel::mclapply(seeds, function(s) {
    tryCatch(check(s), error = function(e)
      data.frame(seed = s, as.list(stats::setNames(rep(NA, length(fields)), fields)),
                 diff = paste("harness:", conditionMessage(e))))
  }, mc.cores = cores, mc.preschedule = FALSE)
  failed <- vapply(rows, function(r) !is.data.frame(r), TRUE)
  if (any(failed)) {
    cat("cases that ended their worker:", seeds[failed], "\n")
    rows <- rows[!failed]
  }
  do.call(rbind, rows)
}

if (sys.nframe() == 0L) {
  res <- fuzz_seeds(fuzz_check, c("wild", "n", "k", "nRel", "kinds", "approach", "homFun",
                                  "passes", "summary_s", "cellwise_s", "screened_s"))
  out <- Sys.getenv("FUZZ_OUT")
  if (nzchar(out)) saveRDS(res, out)
  bad <- res[nzchar(res$diff), ]
  cat(nrow(res), "cases,", nrow(bad), "mismatches; summary", round(sum(res$summary_s), 1),
      "s, cell by cell", round(sum(res$cellwise_s), 1), "s, screened",
      round(sum(res$screened_s), 1), "s\n")
  if (nrow(bad)) print(utils::head(bad, 40)[, c("seed", "n", "k", "kinds", "approach", "homFun", "diff")])
}
