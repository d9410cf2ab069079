# Helpers of the R-layer tests: direct native calls (through
# helper-native.R), small networks, capture of everything a call prints,
# interrupts in a child process and tables of refusals.

# The units of each cluster (cluster numbers p in 1..k), 1-based, in the
# order they come in `order` (ascending by default).
rlayer_clusters <- function(p, k, order = NULL) {
  if (is.null(order)) order <- seq_along(p)
  lapply(seq_len(k), function(c) order[p[order] == c])
}

# Array form of cluster numbers 1..k (units ascending within a cluster).
rlayer_par_arr <- function(p, k, order = NULL) {
  native_par_arr(lapply(rlayer_clusters(p, k, order), `-`, 1L), length(p), fill = 0L)
}

# critFun with the same candidate types, approach and parameters in every
# block and relation. M: nr x nc x nRel array; rows, cols: cluster numbers.
rlayer_crit <- function(M, rows, cols = rows, types = c("nul", "com"), approach = 1L,
                        diag = 0L, regFun = 0L, homFun = 0L, usePre = 0L, pre = 1,
                        weight = 1, row_order = NULL, col_order = NULL) {
  parts <- list(rows = rlayer_clusters(rows, max(rows), row_order),
                cols = rlayer_clusters(cols, max(cols), col_order))
  p <- native_problem(M, parts, approach = approach, types = types, weights = weight,
                      preSpec = pre, regFun = regFun, usePreSpec = usePre,
                      homFun = homFun, diag = diag, isTwoMode = 0L, fill = 0L)
  rlayer_evaluate(p)
}

# critFun on problem p with outputs that start at 0, as the package's own
# calls start them.
rlayer_evaluate <- function(p) native_critFun(p, bestType = integer(native_blocks(p)), fill = 0)

# The native problem of a model given block by block: cand(j, i, r) the
# candidate types of row cluster j, column cluster i and relation r;
# w(t, j, i, r) the weight of type t there; pre(t, r) its pre-specified
# value; approach, diag, regFun, homFun and usePre one native code or one
# per relation. rows, cols: cluster numbers 1..kr and 1..kc (units
# ascending within a cluster).
rlayer_problem <- function(M, rows, cols, kr, kc, cand, approach, diag = 0L, regFun = 0L,
                           homFun = 0L, usePre = 0L, pre = function(t, r) 1,
                           w = function(t, j, i, r) 1, joint = FALSE) {
  nRel <- dim(M)[3]
  per_rel <- function(x) function(j, i, r) rep_len(x, nRel)[r]
  native_problem(
    M, list(rows = rlayer_clusters(rows, kr), cols = rlayer_clusters(cols, kc)),
    approach = approach, types = cand, diag = diag, homFun = homFun,
    weights = function(j, i, r) vapply(cand(j, i, r), w, double(1), j = j, i = i, r = r),
    preSpec = function(j, i, r) vapply(cand(j, i, r), pre, double(1), r = r),
    regFun = per_rel(regFun), usePreSpec = per_rel(usePre), jointTypes = joint,
    isTwoMode = 0L, fill = 0L)
}

# critFun on the problem of rlayer_problem (same arguments).
rlayer_crit_by_block <- function(...) rlayer_evaluate(rlayer_problem(...))

# Image and errors of a direct call as arrays [row cluster, column cluster,
# relation], block-relations being ordered relation fastest, then row cluster.
rlayer_image <- function(res, kr, kc, nRel) {
  by_q <- function(x) aperm(array(x, c(nRel, kr, kc)), c(2, 3, 1))
  list(type = by_q(names(native_codes$type)[res$bestType + 1L]), err = by_q(res$bestErr))
}

# optPar on a one-mode network from cluster numbers `p`, with `stream` as
# the random-number state; returns the final cluster numbers and criterion.
rlayer_optpar <- function(M, p, stream, types = c("nul", "com"), approach = 1L,
                          min_units = 1L, max_units = length(p), incremental = 1L) {
  problem <- native_problem(M, rlayer_clusters(p, max(p)), approach = approach,
                            types = types, fill = 0L)
  res <- with_rng_stream(stream, native_optPar(
    problem, minUnits = min_units, maxUnits = max_units, incremental = incremental,
    trialClu = integer(2), changedColClu = integer(2)))
  list(codes = native_par_vec(res$rowCluSize, res$rowParArr, length(p)) + 1L,
       crit = res$crit)
}

# The first random-number stream of a seed, as fit_blockmodel derives it.
rlayer_stream <- function(seed, i = 1) {
  s <- with_rng_seed(seed, .Random.seed, kind = "L'Ecuyer-CMRG")
  for (j in seq_len(i - 1)) s <- parallel::nextRNGStream(s)
  s
}

# Renumbers clusters by first appearance.
rlayer_canonical <- function(p) match(p, unique(p))

# A reproducible network with a planted structure of k clusters: ties
# inside the diagonal blocks and from cluster c to cluster c + 1, with noise.
rlayer_network <- function(n = 12, k = 3, nRel = 1, valued = FALSE, seed = 1, noise = 0.1) {
  keeping_rng({
    set.seed(seed)
    cl <- rep_len(seq_len(k), n)
    ideal <- outer(cl, cl, function(a, b) (a == b) | (b == a %% k + 1))
    out <- array(0, c(n, n, nRel))
    for (r in seq_len(nRel)) {
      flip <- matrix(runif(n * n) < noise, n)
      tie <- xor(ideal, flip)
      out[, , r] <- if (valued) tie * round(runif(n * n, 1, 5), 2) else tie
    }
  })
  dimnames(out) <- list(paste0("u", seq_len(n)), paste0("u", seq_len(n)), NULL)
  if (nRel == 1) out[, , 1] else out
}

# Everything that evaluating expr prints or signals as a message or warning.
rlayer_output <- function(expr) {
  msgs <- character()
  out <- utils::capture.output({
    withCallingHandlers(expr,
      message = function(m) { msgs <<- c(msgs, conditionMessage(m)); invokeRestart("muffleMessage") },
      warning = function(w) { msgs <<- c(msgs, conditionMessage(w)); invokeRestart("muffleWarning") })
    invisible(NULL)
  })
  c(out, msgs)
}

# Runs `code` in a child R process and interrupts it (SIGINT) `after`
# seconds into it; `setup` runs before the clock starts and `then` after the
# interrupted code. With `group` the child leads a process group of its own,
# with the processes it starts, and the whole group is interrupted, as a
# terminal's Ctrl-C does. Returns the outcome of `code` (its error message,
# "interrupted" or "finished"), then the value of `then` and "alive".
interrupted_in_child <- function(code, setup = "", then = "NULL", after = 1.5,
                                 group = FALSE) {
  dir <- tempfile("interrupt")
  dir.create(dir)
  pid_file <- file.path(dir, "pid")
  out_file <- file.path(dir, "out")
  script <- file.path(dir, "child.R")
  writeLines(c(
    "suppressPackageStartupMessages(library(quorvane))",
    setup,
    sprintf("writeLines(as.character(Sys.getpid()), %s)", deparse(pid_file)),
    sprintf(paste("r <- tryCatch({ %s; 'finished' }, error = conditionMessage,",
                  "interrupt = function(i) 'interrupted')"), code),
    sprintf("writeLines(c(r, as.character(%s), 'alive'), %s)", then, deparse(out_file))),
    script)
  rscript <- file.path(R.home("bin"), "Rscript")
  system2(if (group) "setsid" else rscript, c(if (group) rscript, shQuote(script)),
          wait = FALSE, stdout = FALSE, stderr = FALSE, env = child_libs())
  deadline <- Sys.time() + 180  # generous: CI machines may be loaded
  while (!file.exists(pid_file) && Sys.time() < deadline) Sys.sleep(0.1)
  pid <- as.integer(readLines(pid_file))
  Sys.sleep(after)  # well inside the computation
  if (group) system2("kill", c("-s", "INT", "--", paste0("-", pid)))
  else tools::pskill(pid, tools::SIGINT)
  while (!file.exists(out_file) && Sys.time() < deadline) Sys.sleep(0.1)
  if (file.exists(out_file)) readLines(out_file) else "no answer"
}

# A blockmodel without the call that made it: what two calls that differ
# only in how they ran (workers, a seed spelt differently) must share.
without_call <- function(x) {
  x$call <- NULL
  x
}

# A table of refusals: every case is list(arguments of f, the message that
# f called with them must stop with, as a regular expression).
expect_refusals <- function(f, cases) {
  for (case in cases) expect_error(do.call(f, case[[1]]), case[[2]])
}
