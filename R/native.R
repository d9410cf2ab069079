# Every call into the native library (through .C, and through .Call for the
# search problems it holds): the parameters of its entry points, the argument
# lists built from the package's own structures, and the partition forms they
# use. Arguments are always given by name; only native_args knows their
# positions. The tests build their calls from the same tables and check them
# against the installed headers.

# The types ("integer" or "double") of the parameters of every entry point
# through .C, of every routine of a held search problem (native_held) and
# of every other routine through .Call (the two-mode search), by name and
# in order: the library's own tables (include/interface.h), read from it on
# first use, so that loading the package runs nothing in it.
native_tables <- local({
  tables <- NULL
  function() {
    if (is.null(tables)) {
      interface <- .Call("quorvaneInterface", PACKAGE = "quorvaneOld")
      typed <- function(routines) lapply(routines, function(r) stats::setNames(r$types, r$names))
      tables <<- list(entries = typed(interface$entries), held = typed(interface$held),
                      calls = typed(interface$calls))
    }
    tables
  }
})
native_signatures <- function() native_tables()$entries
native_held_signatures <- function() native_tables()$held
native_call_signatures <- function() native_tables()$calls

# The arguments of entry point `entry` from the named list `args`, in any
# order: in the entry point's order and coerced to its types. Parameters
# named unused* may be left out (they get 0); a missing or unknown name is
# an error, so no argument can slip into the wrong position.
native_args <- function(entry, args, table = native_signatures()) {
  types <- table[[entry]]
  if (is.null(types)) stop("no entry point ", entry)
  unused <- startsWith(names(types), "unused") & !names(types) %in% names(args)
  args[names(types)[unused]] <- 0L
  if (length(args) != length(types) || !all(names(types) %in% names(args))) {
    missing <- setdiff(names(types), names(args))
    extra <- setdiff(names(args), names(types))
    stop(entry, ": missing ", paste(missing, collapse = ", "),
         "; unknown ", paste(extra, collapse = ", "))
  }
  args <- args[names(types)]
  for (i in seq_along(args)) {
    if (typeof(args[[i]]) != types[[i]]) storage.mode(args[[i]]) <- types[[i]]
  }
  args
}

# Calls entry point `entry` with the named list `args` (see native_args);
# returns what .C returns, the list of all arguments with outputs filled in.
native_call <- function(entry, args, NAOK = FALSE) {
  if (entry %in% native_through_call) return(native_dot_call(entry, native_args(entry, args)))
  do.call(.C, c(list(entry), native_args(entry, args), NAOK = NAOK, PACKAGE = "quorvaneOld"))
}

# Entry points reached through .Call, which returns their arguments as .C
# does and copies only the outputs (not the network).
native_through_call <- c("optParScreened", "optParMultiScreened", "binaryStructuralDistances")

# Entry point or .Call routine `routine` on the list `args` in its order
# and types (native_args); returns them with the outputs filled in. .Call
# copies only the outputs.
native_dot_call <- function(routine, args) {
  .Call("quorvaneCall", routine, args, PACKAGE = "quorvaneOld")
}

# Array form of a partition given as cluster numbers 1..k: one column of n
# entries per cluster listing its units (0-based) in ascending order.
partition_arrays <- function(codes, k) {
  n <- length(codes)
  size <- tabulate(codes, k)
  arr <- integer(n * k)
  ord <- order(codes, seq_len(n))
  arr[(codes[ord] - 1L) * n + sequence(size)] <- ord - 1L
  list(size = size, arr = arr)
}

# Cluster numbers 1..k of n units from the array form.
codes_from_arrays <- function(size, arr, n) {
  codes <- integer(n)
  for (c in seq_along(size)) {
    units <- arr[(c - 1L) * n + seq_len(size[c])]
    codes[units + 1L] <- c
  }
  codes
}

# The native candidate arrays of a model. Block b = column cluster * kr +
# row cluster, block-relation q = b * nRel + relation, slot s = q * maxCand +
# position; an R array maxCand x nRel x kr x kc has exactly this order.
blockmodel_arrays <- function(model) {
  kr <- model$kr; kc <- model$kc; nRel <- model$nRel
  types <- model$blocks
  maxCand <- max(lengths(types))
  Q <- kr * kc * nRel
  if (as.double(Q) * maxCand > native_limit) {
    stop(sprintf(paste0(
      "`k` and `blocks` make a blockmodel of %s candidate block types (%d x %d blocks, ",
      "%s, up to %d types each); at most %s can be held"),
      format(as.double(Q) * maxCand, big.mark = ",", scientific = FALSE), kr, kc,
      counted(nRel, "relation"), maxCand, format(native_limit, big.mark = ",")), call. = FALSE)
  }
  # Element of the kr x kc x nRel structures for every q.
  q <- seq_len(Q) - 1L
  r <- q %% nRel
  b <- q %/% nRel
  at <- (b %% kr) + kr * (b %/% kr) + kr * kc * r + 1L
  # Unused positions repeat the first candidate: under a joint choice the
  # copies tie with position 0 and lose to it; otherwise they are not read.
  cand <- lapply(types[at], function(t) t[c(seq_along(t), rep(1L, maxCand - length(t)))])
  cand <- unlist(cand, use.names = FALSE)
  rel <- rep(r, each = maxCand) + 1L
  weight <- model$weights$type[cand] * rep(model$weights$block[at], each = maxCand)
  prespec <- model$prespec[cbind(match(cand, names(block_types)), rel)]
  list(
    nRel = as.integer(nRel),
    relApproach = unname(approach_codes[model$approach]),
    relDiag = unname(diag_codes[model$diag]),
    relHomFun = unname(deviation_codes[model$deviation]),
    maxCand = as.integer(maxCand),
    nCand = if (model$joint) rep(as.integer(maxCand), Q) else lengths(types[at]),
    candType = unname(block_types[cand]),
    candRegFun = unname(summary_codes[model$summary][rel]),
    candUsePreSpecVal = unname(centre_codes[model$centre][rel]),
    candPreSpecVal = as.double(prespec),
    candWeight = as.double(weight),
    jointTypes = as.integer(model$joint))
}

# The arguments that critFun and the optimisers share: the network M
# (nr x nc x nRel), the candidate arrays of a model, row and column
# partitions in array form and fresh output arrays.
criterion_args <- function(M, arrays, rows, cols, incremental = 0L) {
  d <- dim(M)
  kr <- length(rows$size); kc <- length(cols$size)
  Q <- kr * kc * arrays$nRel
  list(M = M, nr = d[1], nc = d[2], nRel = arrays$nRel, isTwoMode = 0L,
       relDiag = arrays$relDiag, nColClu = as.integer(kc), nRowClu = as.integer(kr),
       rowCluSize = rows$size, colCluSize = cols$size, rowParArr = rows$arr,
       colParArr = cols$arr, relApproach = arrays$relApproach, maxCand = arrays$maxCand,
       nCand = arrays$nCand, candType = arrays$candType, bestType = integer(Q),
       bestErr = double(Q), candErr = double(Q * arrays$maxCand), crit = double(1),
       incremental = incremental, jointTypes = arrays$jointTypes,
       candRegFun = arrays$candRegFun, relHomFun = arrays$relHomFun,
       candUsePreSpecVal = arrays$candUsePreSpecVal,
       candPreSpecVal = arrays$candPreSpecVal, candWeight = arrays$candWeight)
}

# critFun on a row partition of kr and a column partition of kc clusters
# (cluster numbers 1..k); without column codes, on the one-mode partition
# row_codes.
native_crit <- function(M, arrays, row_codes, kr, col_codes = NULL, kc = kr) {
  rows <- partition_arrays(row_codes, kr)
  cols <- if (is.null(col_codes)) rows else partition_arrays(col_codes, kc)
  args <- criterion_args(M, arrays, rows, cols)
  args$changedRowClu <- args$changedColClu <- c(-1L, -1L)
  native_call("critFun", args)[c("bestType", "bestErr", "candErr", "crit")]
}

# optPar ("first") or optParMulti ("several") from cluster numbers `codes`
# of a one-mode problem, on the problem's held search problem (see
# native_held), or the two-mode search searching as they do. Returns the
# partitions found as cluster numbers (the final one first), the number of
# passes and of ties, and the search's criterion.
native_search <- function(codes, problem) {
  n <- problem$n
  args <- held_start_args(codes, problem)
  if (problem$method == "first") {
    # The threads of the search change none of its results (search_threads).
    res <- native_held_search(problem, "firstImprovement",
                              c(args, list(threads = search_threads(problem))))
    found <- list(codes_from_arrays(res$rowCluSize, res$rowParArr, n))
  } else {
    vecs <- rep(-1L, n * problem$max_best)
    vecs[seq_len(n)] <- codes - 1L  # column 0 holds the start until improved
    several <- args
    several[c("parVec", "maxBest", "bestParVecs")] <- list(codes - 1L, problem$max_best, vecs)
    res <- native_held_search(problem, "bestNeighbour", several)
    stored <- min(res$nBest, problem$max_best)
    vecs <- matrix(res$bestParVecs, n)[, seq_len(stored), drop = FALSE] + 1L
    written <- which(colSums(vecs < 1L) == 0)
    found <- c(list(res$parVec + 1L), lapply(written, function(j) vecs[, j]))
  }
  list(found = found, passes = res$nPasses, ties = res$nBest, crit = res$crit)
}

# The threads of a first-improvement search of `problem`: problem$threads
# (set for the starts of a round, see start_threads), 1 by default.
search_threads <- function(problem) {
  if (is.null(problem$threads)) 1L else as.integer(problem$threads)
}

# The start of a search on a held problem from cluster numbers `codes`,
# with fresh outputs.
held_start_args <- function(codes, problem) {
  start <- partition_arrays(codes, problem$k)
  # The two-mode search writes no evaluation arrays.
  Q <- if (isTRUE(problem$two_mode_native)) 0 else problem$k^2 * problem$arrays$nRel
  # Screened: trials that bounds do not decide are evaluated cell by cell.
  list(rowCluSize = start$size, rowParArr = start$arr, bestType = integer(Q),
       bestErr = double(Q), candErr = double(Q * problem$arrays$maxCand),
       crit = double(1), trialClu = c(0L, 0L), nBest = 0L, nPasses = 0L,
       screened = as.integer(isTRUE(problem$screened)))
}

# The arguments that both optimisers take, from cluster numbers `codes`.
search_args <- function(codes, problem) {
  start <- partition_arrays(codes, problem$k)
  c(criterion_args(problem$M, problem$arrays, start, start, incremental = problem$incremental),
    list(trialClu = c(0L, 0L), changedColClu = c(0L, 0L), minUnits = problem$min_units,
         maxUnits = problem$max_units, nBest = 0L, nPasses = 0L,
         moveAllowed = problem$move_allowed))
}

# A search problem that the library holds for all the searches of a fit:
# the network, candidate arrays and limits, with what it derives from them
# once (the choice of evaluation, the summaries' copies, indices and
# counts); each search resets it to its start. It lives in the
# environment `held`: made with the problem, inherited by forked workers,
# and made once more in a process that got the problem serialised (a
# socket worker), where the pointer holds nothing.
native_held <- function(problem) {
  held <- problem$held
  if (is_held(held$pointer)) return(held$pointer)
  # A process keeps the latest problem it made by its id, for the copies
  # that every round of starts brings to a worker of some backends.
  if (!is.null(held$id) && identical(held_latest$id, held$id) && is_held(held_latest$pointer)) {
    held$pointer <- held_latest$pointer
    return(held$pointer)
  }
  args <- search_args(integer(0), problem)
  if (isTRUE(problem$two_mode_native)) {
    # The nr x nc values of kr x kc blocks, moves among the kr + kc clusters.
    args[c("isTwoMode", "nRowClu", "nColClu")] <-
      list(1L, problem$kr, problem$k - problem$kr)
  }
  args <- args[intersect(names(native_held_signatures()$problem), names(args))]
  held$pointer <- .Call("quorvaneProblem", native_args("problem", args, native_held_signatures()),
                        PACKAGE = "quorvaneOld")
  if (is.null(held$id)) held$id <- new_held_id()
  held_latest$id <- held$id
  held_latest$pointer <- held$pointer
  held$pointer
}

held_latest <- new.env(parent = emptyenv())

is_held <- function(pointer) {
  !is.null(pointer) && .Call("quorvaneProblemHeld", pointer, PACKAGE = "quorvaneOld")
}

# An id no other problem of any process has, drawn without R's random
# numbers, which the searches own.
new_held_id <- local({
  count <- 0
  function() {
    count <<- count + 1
    sprintf("%s-%d-%.0f-%.0f", Sys.info()[["nodename"]], Sys.getpid(),
            as.numeric(Sys.time()) * 1e6, count)
  }
})

# Releases the held problems of a search problem and of the problem on its
# original values: their memory (copies of the network) is the library's,
# which R's collection of garbage does not see.
native_release <- function(problem) {
  for (held in list(problem$held, problem$exact$held)) {
    if (!is.null(held$pointer)) {
      .Call("quorvaneProblemRelease", held$pointer, PACKAGE = "quorvaneOld")
    }
  }
  invisible()
}

# A search ("firstImprovement" or "bestNeighbour") on the held problem of
# `problem` from the named list `args`; returns them with the outputs.
native_held_search <- function(problem, routine, args) {
  .Call("quorvaneProblemSearch", native_held(problem), routine,
        native_args(routine, args, native_held_signatures()), PACKAGE = "quorvaneOld")
}

# Whether the search of a problem from cluster numbers `codes` evaluates the
# trials of each relation from maintained summaries (TRUE) or cell by cell.
# Runs no search; for tests and benchmarks.
search_from_summaries <- function(codes, problem) {
  start <- partition_arrays(codes, problem$k)
  args <- list(rowCluSize = start$size, rowParArr = start$arr,
               fromSummaries = integer(problem$arrays$nRel))
  native_held_search(problem, "fromSummaries", args)$fromSummaries == 1L
}

# Squared structural-equivalence distances between the units of a network
# M of 0/1 values (n x n x nRel), in the order of a "dist" object, counted
# on `threads` threads (the same numbers).
native_binary_distances <- function(M, threads = 1L) {
  d <- dim(M)
  native_call("binaryStructuralDistances",
              list(M = M, n = d[1], nRel = d[3], threads = threads,
                   dist = double(d[1] * (d[1] - 1) / 2)))$dist
}

# The values that one sweep of rege_ from E gives the pairs i < j of the
# rows `rows` (consecutive), row by row.
native_rege_rows <- function(M, E, rows) {
  d <- dim(M)
  out <- native_call("regeSweepRows", list(M = M, E = E, n = d[1], nRel = d[3],
                                           from = rows[1] - 1L, to = rows[length(rows)]))$E
  i <- rep(rows, d[1] - rows)
  out[cbind(i, sequence(d[1] - rows, rows + 1L))]
}

# The arguments of the two-mode search (twoModeSearch) from cluster numbers
# `codes` of a two-mode problem searched natively (problem.R): its values,
# the candidate arrays of its kr x kc blocks and the partition of all its
# units, as for optPar.
two_mode_args <- function(codes, problem) {
  start <- partition_arrays(codes, problem$k)
  c(two_mode_problem_args(problem$M, problem$arrays),
    list(nRowClu = problem$kr, nColClu = problem$k - problem$kr, cluSize = start$size,
         parArr = start$arr, moveAllowed = problem$move_allowed,
         minUnits = problem$min_units, maxUnits = problem$max_units,
         several = as.integer(problem$method == "several"), maxBest = 0L,
         parVec = integer(0), bestParVecs = integer(0), crit = double(1), nBest = 0L,
         nPasses = 0L))
}

# The values and candidate arrays as the two-mode search takes them.
two_mode_problem_args <- function(M, arrays) {
  d <- dim(M)
  c(list(M = M, nr = d[1], nc = d[2]), arrays[names(arrays) != "nRel"], list(nRel = d[3]))
}

# Calls routine `entry` of the two-mode search with the named list `args`
# (see native_args); arguments of their type are not copied.
two_mode_call <- function(entry, args) {
  native_dot_call(entry, native_args(entry, args, native_call_signatures()))
}

# Whether the two-mode search evaluates every trial on the values M
# (nr x nc x nRel) with the candidate arrays of a two-mode model of kr x kc
# blocks from sums.
native_two_mode_summarised <- function(M, arrays, kr, kc) {
  args <- c(two_mode_problem_args(M, arrays), list(nRowClu = kr, nColClu = kc, summarised = 0L))
  two_mode_call("twoModeSummarised", args)$summarised == 1L
}

# The two-mode search (twoModeSearch) on the list `args` (two_mode_args,
# with parVec, maxBest and bestParVecs for "several"); its results under
# the names of optPar's and optParMulti's.
native_two_mode_search <- function(args) {
  res <- two_mode_call("twoModeSearch", args)
  names(res)[match(c("cluSize", "parArr"), names(res))] <- c("rowCluSize", "rowParArr")
  res
}

# A regular-equivalence routine on M (n x n x nRel values, or the two
# matrices of the two-matrix routines) from the start values E.
native_regular <- function(routine, M, E, n, nRel, iter) {
  native_call(routine, list(M = as.double(M), E = E, n = as.integer(n),
                            nRel = as.integer(nRel), iter = as.integer(iter)))$E
}
