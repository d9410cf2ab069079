# Fixed search problems for the tests of what the optimisers guarantee; the
# draw-by-draw model of the searches is helper-independent-search.R.

# A one-mode problem (see native_problem): network M (n x n x nRel, one
# relation per approach), the start with 0-based clusters parVec, the same
# candidate types in every block-relation. weight and regFun are per
# candidate slot, recycled over all block-relations.
opt_problem <- function(M, parVec, k = max(parVec) + 1L, cand = c(0L, 1L),
                        approach = 1L, diag = 0L, weight = 1, regFun = 0L,
                        homFun = 0L, jointTypes = 0L, preSpec = 0) {
  nRel <- length(approach)
  n <- as.integer(round(sqrt(length(M) / nRel)))
  slots <- k * k * nRel * length(cand)
  per_slot <- function(x) split(rep_len(x, slots), rep(seq_len(k * k * nRel), each = length(cand)))
  native_problem(array(as.double(M), c(n, n, nRel)),
                 lapply(seq_len(k) - 1L, function(c) which(parVec == c)),
                 approach = approach, types = cand, weights = per_slot(weight),
                 regFun = per_slot(regFun), homFun = homFun, diag = diag,
                 jointTypes = jointTypes, preSpec = preSpec, fill = 0L)
}

opt_random_network <- function(n, density = 0.4, nRel = 1L)
  array(as.double(runif(n * n * nRel) < density), c(n, n, nRel))

# The evaluation critFun gives a partition of problem p (array form), from
# outputs that start at 0 as the optimisers' do.
opt_crit <- function(p, size = p$rowCluSize, arr = p$rowParArr) {
  r <- native_critFun(p, rowCluSize = size, colCluSize = size, rowParArr = arr,
                      colParArr = arr, bestType = integer(native_blocks(p)), fill = 0)
  r[c("bestType", "bestErr", "candErr", "crit")]
}

opt_allowed <- function(k) rep(1L, k * k)

# Searches on small random networks: n units, k clusters, restrictions.
opt_cases <- list(
  list(n = 6, k = 2, seed = 1),
  list(n = 7, k = 3, seed = 2),
  list(n = 8, k = 3, seed = 3, density = 0.6),
  list(n = 8, k = 4, seed = 4, minUnits = 2L),
  list(n = 7, k = 3, seed = 5, maxUnits = 3L),
  list(n = 7, k = 3, seed = 6, forbid = c(2L, 5L, 6L)),
  list(n = 6, k = 3, seed = 7, empty = TRUE),
  list(n = 6, k = 2, seed = 8, nRel = 2L),
  list(n = 9, k = 3, seed = 9, cand = c(0L, 1L, 4L)),
  list(n = 7, k = 3, seed = 10, cand = c(0L, 1L, 4L), diag = 1L),
  list(n = 7, k = 3, seed = 11, cand = c(0L, 1L, 2L, 3L), diag = 2L),
  list(n = 6, k = 2, seed = 12, nRel = 2L, jointTypes = 1L),
  list(n = 8, k = 3, seed = 13, randomWeights = TRUE),
  list(n = 7, k = 3, seed = 21, density = 0.5, approach = 2L,
       cand = c(0L, 1L, 4L), regFun = 0L, preSpec = 0.5),
  list(n = 7, k = 2, seed = 18, density = 0.5, approach = 2L,
       cand = c(0L, 1L, 7L), diag = 1L, preSpec = 0.3),
  list(n = 7, k = 3, seed = 16, approach = 0L, cand = c(0L, 1L, 4L),
       regFun = 2L, homFun = 1L),
  list(n = 6, k = 2, seed = 17, approach = c(0L, 2L), nRel = 2L,
       cand = c(0L, 4L), regFun = 1L, preSpec = 1)
)

# The problem, restrictions and seed of one case.
opt_setup <- function(case) {
  set.seed(case$seed)
  nRel <- if (is.null(case$nRel)) 1L else case$nRel
  density <- if (is.null(case$density)) 0.4 else case$density
  M <- opt_random_network(case$n, density, nRel)
  approach <- if (is.null(case$approach)) rep(1L, nRel) else case$approach
  if (any(approach != 1L)) M[] <- M * runif(length(M))
  start <- sample(0:(case$k - 1L), case$n, TRUE)
  if (isTRUE(case$empty)) start[start == 1L] <- 0L
  cand <- if (is.null(case$cand)) c(0L, 1L) else case$cand
  weight <- if (isTRUE(case$randomWeights))
    runif(case$k^2 * nRel * length(cand), 0.5, 2) else 1
  p <- opt_problem(M, start, case$k, cand = cand, approach = approach,
                   diag = if (is.null(case$diag)) 0L else case$diag,
                   weight = weight,
                   regFun = if (is.null(case$regFun)) 0L else case$regFun,
                   homFun = if (is.null(case$homFun)) 0L else case$homFun,
                   preSpec = if (is.null(case$preSpec)) 0 else case$preSpec,
                   jointTypes = if (is.null(case$jointTypes)) 0L else case$jointTypes)
  allowed <- opt_allowed(case$k)
  allowed[case$forbid] <- 0L
  list(p = p, allowed = allowed,
       minUnits = if (is.null(case$minUnits)) 0L else case$minUnits,
       maxUnits = if (is.null(case$maxUnits)) case$n else case$maxUnits)
}

opt_with_seed <- function(seed, f) {
  set.seed(seed)
  result <- f()
  list(result = result, seed = .Random.seed)
}


# Runs R code in a child process whose address space is limited to about
# 4 GB and returns what it printed, errors included.
opt_run_limited <- function(code) {
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script))
  writeLines(code, script)
  rscript <- file.path(R.home("bin"), "Rscript")
  system2("sh", c("-c", shQuote(paste("ulimit -v 4000000;", shQuote(rscript),
                                      shQuote(script), "2>&1"))),
          stdout = TRUE, env = child_libs())
}

# A network with planted blocks of random densities.
opt_planted_network <- function(n, k) {
  group <- sample(seq_len(k), n, TRUE)
  density <- matrix(runif(k * k), k)
  cells <- density[cbind(rep(group, n), rep(group, each = n))]
  array(as.double(runif(n * n) < cells), c(n, n, 1))
}
