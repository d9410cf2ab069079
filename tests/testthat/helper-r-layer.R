# Helpers of the R-layer tests: direct native calls built by hand, small
# networks, and capture of everything a call prints.

rlayer_types <- c(nul = 0L, com = 1L, cfn = 2L, rfn = 3L, reg = 4L, cre = 5L,
                  rre = 6L, avg = 7L, dnc = 8L)

# Array form of cluster numbers 1..k (units ascending within a cluster).
rlayer_par_arr <- function(p, k, order = NULL) {
  n <- length(p)
  arr <- matrix(0L, n, k)
  size <- integer(k)
  for (u in if (is.null(order)) seq_len(n) else order) {
    size[p[u]] <- size[p[u]] + 1L
    arr[size[p[u]], p[u]] <- as.integer(u - 1L)
  }
  storage.mode(arr) <- "integer"
  list(size = size, arr = as.vector(arr))
}

# critFun with the same candidate types, approach and parameters in every
# block and relation. M: nr x nc x nRel array; rows, cols: cluster numbers.
rlayer_crit <- function(M, rows, cols = rows, types = c("nul", "com"), approach = 1L,
                        diag = 0L, regFun = 0L, homFun = 0L, usePre = 0L, pre = 1,
                        weight = 1, row_order = NULL, col_order = NULL) {
  d <- dim(M)
  kr <- max(rows); kc <- max(cols); nRel <- d[3]
  nc <- length(types); Q <- kr * kc * nRel
  rp <- rlayer_par_arr(rows, kr, row_order)
  cp <- rlayer_par_arr(cols, kc, col_order)
  slot <- function(x, type = "integer") {
    x <- rep_len(x, nc)
    if (type == "integer") rep(as.integer(x), Q) else rep(as.double(x), Q)
  }
  .C("critFun", as.double(M), d[1], d[2], nRel, 0L, 0L, rep(as.integer(diag), nRel),
     as.integer(kc), as.integer(kr), rp$size, cp$size, rp$arr, cp$arr,
     rep(as.integer(approach), nRel), as.integer(nc), rep(as.integer(nc), Q),
     slot(rlayer_types[types]), bestType = integer(Q), bestErr = double(Q),
     candErr = double(Q * nc), crit = double(1), 0L, c(-1L, -1L), c(-1L, -1L), 0L,
     slot(regFun), rep(as.integer(homFun), nRel), slot(usePre), slot(pre, "double"),
     slot(weight, "double"), PACKAGE = "quorvaneOld")
}

# optPar on a one-mode network from cluster numbers `p`, with `stream` as
# the random-number state; returns the final cluster numbers and criterion.
rlayer_optpar <- function(M, p, stream, types = c("nul", "com"), approach = 1L,
                          min_units = 1L, max_units = length(p), incremental = 1L) {
  d <- dim(M); n <- d[1]; k <- max(p); nRel <- d[3]
  nc <- length(types); Q <- k * k * nRel
  st <- rlayer_par_arr(p, k)
  old <- get0(".Random.seed", envir = globalenv())
  on.exit(assign(".Random.seed", old, envir = globalenv()))
  assign(".Random.seed", stream, envir = globalenv())
  res <- .C("optPar", as.double(M), n, n, nRel, 0L, 0L, rep(0L, nRel), as.integer(k),
            as.integer(k), size = st$size, st$size, arr = st$arr, st$arr,
            rep(as.integer(approach), nRel), as.integer(nc), rep(as.integer(nc), Q),
            rep(rlayer_types[types], Q), integer(Q), double(Q), double(Q * nc),
            crit = double(1), as.integer(incremental), integer(2), integer(2), 0L,
            rep(0L, Q * nc), rep(0L, nRel), rep(0L, Q * nc), rep(1, Q * nc),
            as.integer(min_units), 0L, as.integer(max_units), 0L, integer(1), integer(1),
            rep(1, Q * nc), rep(1L, k * k), PACKAGE = "quorvaneOld")
  codes <- integer(n)
  for (c in seq_len(k)) codes[res$arr[(c - 1) * n + seq_len(res$size[c])] + 1L] <- c
  list(codes = codes, crit = res$crit)
}

# The first random-number stream of a seed, as fit_blockmodel derives it.
rlayer_stream <- function(seed, i = 1) {
  old <- get0(".Random.seed", envir = globalenv())
  kind <- RNGkind()
  on.exit({
    RNGkind(kind[1], kind[2], kind[3])
    if (is.null(old)) rm(".Random.seed", envir = globalenv())
    else assign(".Random.seed", old, envir = globalenv())
  })
  set.seed(seed, kind = "L'Ecuyer-CMRG", normal.kind = "Inversion",
           sample.kind = "Rejection")
  s <- .Random.seed
  for (j in seq_len(i - 1)) s <- parallel::nextRNGStream(s)
  s
}

# Renumbers clusters by first appearance.
rlayer_canonical <- function(p) match(p, unique(p))

# A reproducible network with a planted structure of k clusters: ties
# inside the diagonal blocks and from cluster c to cluster c + 1, with noise.
rlayer_network <- function(n = 12, k = 3, nRel = 1, valued = FALSE, seed = 1, noise = 0.1) {
  old <- get0(".Random.seed", envir = globalenv())
  on.exit(if (is.null(old)) rm(".Random.seed", envir = globalenv())
          else assign(".Random.seed", old, envir = globalenv()))
  set.seed(seed)
  cl <- rep_len(seq_len(k), n)
  ideal <- outer(cl, cl, function(a, b) (a == b) | (b == a %% k + 1))
  out <- array(0, c(n, n, nRel))
  for (r in seq_len(nRel)) {
    flip <- matrix(runif(n * n) < noise, n)
    tie <- xor(ideal, flip)
    out[, , r] <- if (valued) tie * round(runif(n * n, 1, 5), 2) else tie
  }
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
# interrupted code. Returns the outcome of `code` (its error message,
# "interrupted" or "finished"), then the value of `then` and "alive".
interrupted_in_child <- function(code, setup = "", then = "NULL", after = 1.5) {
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
  system2(file.path(R.home("bin"), "Rscript"), shQuote(script), wait = FALSE,
          stdout = FALSE, stderr = FALSE)
  deadline <- Sys.time() + 90
  while (!file.exists(pid_file) && Sys.time() < deadline) Sys.sleep(0.1)
  Sys.sleep(after)  # well inside the computation
  tools::pskill(as.integer(readLines(pid_file)), tools::SIGINT)
  while (!file.exists(out_file) && Sys.time() < deadline) Sys.sleep(0.1)
  if (file.exists(out_file)) readLines(out_file) else "no answer"
}

# A blockmodel without the call that made it: what two calls that differ
# only in how they ran (workers, a seed spelt differently) must share.
without_call <- function(x) {
  x$call <- NULL
  x
}
