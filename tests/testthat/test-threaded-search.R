# The first-improvement search of a held problem on several threads gives
# the bits of the search on one thread: partition, evaluation, ties,
# passes and the random stream afterwards; fits do not depend on it.

held_signatures <- quorvane:::native_held_signatures()

# The search from p's start on `threads` threads, after set.seed(seed);
# its outputs and the random state it leaves.
threaded_search <- function(held, p, threads, seed) {
  args <- list(rowCluSize = p$rowCluSize, rowParArr = p$rowParArr,
               bestType = integer(native_blocks(p)), bestErr = double(native_blocks(p)),
               candErr = double(native_slots(p)), crit = 0, trialClu = c(-1L, -1L),
               nBest = 0L, nPasses = 0L, screened = 0L, threads = as.integer(threads))
  set.seed(seed)
  out <- .Call("quorvaneProblemSearch", held, "firstImprovement",
               native_args("firstImprovement", args, held_signatures), PACKAGE = "quorvaneOld")
  out$threads <- NULL
  c(out, list(seed = .Random.seed))
}

test_that("a threaded search gives the bits of the search on one thread and of optPar", {
  set.seed(25)
  n <- 40
  binary <- (matrix(runif(n * n), n) < 0.3) + 0
  # Dense and valued networks make many equal trials (ties).
  dense <- (matrix(runif(n * n), n) < 0.8) + 0
  valued <- binary * matrix(sample(1:3, n * n, TRUE), n)
  few <- matrix(as.double(strsplit(paste0(
    "10100000000101000000100100000000000000000000000100100000110000000000010000000",
    "10000010100000011000000000000100000001000100000000000001000000100000000001000",
    "010000001010001000000000111000010000000100"), "")[[1]]), 14)
  few_codes <- as.integer(strsplit("12112222211112", "")[[1]])
  cases <- list(
    list(label = "bin nul/com", M = binary, k = 3, approach = "bin", types = c("nul", "com")),
    list(label = "bin nul/reg, ties", M = dense, k = 4, approach = "bin",
         types = c("nul", "reg")),
    list(label = "bin k = 2", M = binary, k = 2, approach = "bin", types = c("nul", "com")),
    list(label = "hom ss", M = valued, k = 5, approach = "hom", types = c("nul", "com", "avg")),
    list(label = "hom ad rfn", M = valued, k = 3, approach = "hom",
         types = c("nul", "cre", "rfn"), homFun = "ad"),
    list(label = "val reg sum", M = valued, k = 4, approach = "val", types = c("nul", "reg"),
         regFun = "sum"),
    # A cluster of one unit that moves may leave it empty.
    list(label = "tiny cluster, empty allowed", M = binary, k = 6, approach = "bin",
         types = c("nul", "com"), tiny = TRUE, minUnits = 0L),
    # When a move empties a cluster of few units, the last pass tries fewer
    # trials than the threads drew ahead in the pass before: the draws that
    # no pass takes go back to R's stream.
    list(label = "few units, emptied", M = few, k = 2, approach = "bin",
         types = c("nul", "reg"), homFun = "ad", minUnits = 0L, codes = few_codes,
         seeds = 1061),
    # Off any grid: no summaries, so the search stays on one thread.
    list(label = "cell by cell", M = valued / 10, k = 3, approach = "hom",
         types = c("nul", "com"), summaries = FALSE))
  for (case in cases) {
    n <- nrow(case$M)
    codes <- rep_len(seq_len(case$k), n)
    if (isTRUE(case$tiny)) codes[codes == case$k] <- 1L
    codes[n] <- case$k
    set.seed(nchar(case$label))
    codes <- if (is.null(case$codes)) sample(codes) else case$codes
    p <- native_problem(case$M, codes, approach = case$approach, types = case$types,
                        homFun = if (is.null(case$homFun)) "ss" else case$homFun,
                        regFun = if (is.null(case$regFun)) "max" else case$regFun)
    settings <- list(incremental = 1L, maxUnits = n,
                     minUnits = if (is.null(case$minUnits)) 1L else case$minUnits,
                     moveAllowed = rep(1L, case$k^2))
    held <- held_problem(p, settings)
    from <- .Call("quorvaneProblemSearch", held, "fromSummaries",
                  native_args("fromSummaries", list(rowCluSize = p$rowCluSize,
                                                    rowParArr = p$rowParArr,
                                                    fromSummaries = 0L), held_signatures),
                  PACKAGE = "quorvaneOld")$fromSummaries
    expect_identical(from == 1L, !isFALSE(case$summaries), info = case$label)
    for (seed in if (is.null(case$seeds)) 1:3 else case$seeds) {
      serial <- threaded_search(held, p, 1L, seed)
      set.seed(seed)
      direct <- do.call(native_optPar, c(list(p), settings))
      for (name in c("rowCluSize", "rowParArr", "crit", "nBest", "nPasses", "trialClu")) {
        expect_identical(serial[[name]], direct[[name]], info = paste(case$label, name))
      }
      for (threads in c(2L, 3L, 8L)) {
        expect_identical(threaded_search(held, p, threads, seed), serial,
                         info = paste(case$label, "seed", seed, "threads", threads))
      }
    }
  }
})

test_that("a default fit is the same on one core, on threads of four and on local workers", {
  skip_on_os("windows")
  net <- planted_network(300, 3, p = 0.1, seed = 3)
  one <- fit_blockmodel(net, 3, seed = 1, cores = 1, progress = FALSE)
  four <- fit_blockmodel(net, 3, seed = 1, cores = 4, progress = FALSE)
  expect_identical(without_call(four), without_call(one))
  skip_on_cran()  # starts worker processes
  # A socket cluster on this machine gives a round of one start both cores.
  cl <- parallel::makePSOCKcluster(2)
  on.exit(parallel::stopCluster(cl))
  two <- fit_blockmodel(net, 3, seed = 1, cluster = cl, progress = FALSE)
  expect_identical(without_call(two), without_call(one))
})

test_that("an interrupt stops a threaded search as an interrupt, and R goes on", {
  skip_on_os("windows")
  skip_on_cran()
  # One random start of a homogeneity fit runs in this process, on four
  # threads, for several seconds.
  long_fit <- paste(
    "set.seed(1); m <- matrix(rbinom(1500^2, 1, 0.3), 1500);",
    "for (i in 1:2) try(fit_blockmodel(m, 4, approach = 'hom', n_starts = 1,",
    "structured = FALSE, cores = 4, seed = 1, progress = FALSE), silent = TRUE)")
  expect_identical(interrupted_in_child(long_fit, then = "i"), c("interrupted", "1", "alive"))
})
