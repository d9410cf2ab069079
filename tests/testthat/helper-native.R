# Every native call of the tests is built here, from named lists.
#
# native_call(entry, args) calls an entry point through .C. `args` is a list
# named by the parameters of the entry point in the package's table
# (native_signatures of R/native.R, checked against the declarations in the
# installed headers include/optimisation.h, regular_equivalence.h, starts.h
# by test-exports.R), in any order; parameters named unused* may be left
# out (they get 0). Each value is coerced to the parameter's type. A missing
# or unknown name is an error, so no argument can slip into the wrong
# position. Returns what .C returns: the list of all arguments, named,
# outputs filled in.
#
# The criterion and the optimisers share one description of a problem:
#   p <- native_problem(M, c(1, 1, 2, 2), types = c("nul", "com"),
#                       approach = "bin", diag = "diag")
#   native_critFun(p)$crit
#   native_optPar(p, minUnits = 1L)$rowParArr   # draws from R's stream
#   native_optParMulti(p, maxBest = 3L)$bestParVecs
#   native_optPar_args(p)                       # the arguments themselves
#   native_block_error(B, "reg", "val", preSpec = 2)  # one block, one type
# Any argument of the entry point can be given in `...` of these three to
# replace the default (e.g. bestErr = rep(-1, Q) to see what is written).
#
# Also here: the codes of block types, approaches, diagonal modes and the
# regular and homogeneity functions, read from the installed header
# include/codes.h (native_codes, native_code, header_codes); both forms
# of a partition (native_par_arr, native_par_vec); the regular-equivalence
# routines (native_regular); rounding to single precision (native_f32);
# native calls in a child R process (native_in_child), which like every
# child R process of the tests gets this process's library paths
# (child_libs).

# The codes as the installed header include/codes.h, their one source,
# writes them: one named integer vector per enumeration, by its name.
header_codes <- function() {
  text <- readLines(system.file("include", "codes.h", package = "quorvane"))
  text <- paste(sub("//.*$", "", text), collapse = " ")
  enums <- regmatches(text, gregexpr("enum class \\w+ : int \\{[^}]*\\}", text))[[1]]
  codes <- lapply(enums, function(e) {
    pairs <- strsplit(trimws(strsplit(sub("^[^{]*\\{([^}]*)\\}$", "\\1", e), ",")[[1]]),
                      "\\s*=\\s*")
    stats::setNames(as.integer(vapply(pairs, `[`, "", 2)), vapply(pairs, `[`, "", 1))
  })
  stats::setNames(codes, sub("^enum class (\\w+) .*$", "\\1", enums))
}

native_codes <- local({
  codes <- header_codes()
  list(type = codes$BlockType, approach = codes$Approach, diag = codes$DiagMode,
       regFun = codes$Summary, homFun = codes$Deviation, centre = codes$Centre)
})

# Codes of x, given by name (looked up in native_codes[[table]]) or number.
native_code <- function(x, table) {
  if (!is.character(x)) return(as.integer(x))
  out <- native_codes[[table]][x]
  if (anyNA(out)) stop("unknown ", table, ": ", paste(x[is.na(out)], collapse = ", "))
  unname(out)
}

# The parameter table of the package (R/native.R, read from the library's
# own tables), which builds the calls of the package itself; test-exports.R
# checks it against the headers.
native_signatures <- quorvane:::native_signatures()
native_args <- quorvane:::native_args

# Parameter types of every void entry point, by name, as the installed
# headers declare them once the C preprocessor has expanded their parameter
# tables (include/interface.h). NULL without a C compiler.
header_signatures <- function() {
  cc <- tryCatch(system2(file.path(R.home("bin"), "R"), c("CMD", "config", "CC"),
                         stdout = TRUE, stderr = FALSE), error = function(e) "")
  if (!length(cc) || !nzchar(cc[1])) return(NULL)
  include <- system.file("include", package = "quorvane")
  types_of <- function(params) {
    params <- trimws(strsplit(params, ",")[[1]])
    stats::setNames(ifelse(grepl("double", params), "double", "integer"),
                    sub("^.*[ *]", "", params))
  }
  out <- list()
  for (header in c("optimisation.h", "regular_equivalence.h", "starts.h")) {
    command <- paste(cc[1], "-E -P -x c", shQuote(paste0("-I", include)),
                     shQuote(file.path(include, header)))
    text <- suppressWarnings(system(command, intern = TRUE, ignore.stderr = TRUE))
    if (!is.null(attr(text, "status"))) return(NULL)
    text <- gsub("\\s+", " ", paste(text, collapse = " "))
    decl <- regmatches(text, gregexpr("void (\\w+) ?\\(([^)]*)\\) ?;", text))[[1]]
    for (d in decl) {
      out[[sub("^void (\\w+) ?\\(.*$", "\\1", d)]] <-
        types_of(sub("^[^(]*\\((.*)\\) ?;$", "\\1", d))
    }
  }
  out
}

native_call <- function(entry, args) quorvane:::native_call(entry, args, NAOK = TRUE)

# The units (0-based) of each cluster, from 1-based cluster numbers (units
# of a cluster in ascending order) or from a list of 1-based unit vectors
# in the order the clusters list them (integer(0) for an empty cluster).
native_clusters <- function(p) {
  if (is.list(p)) return(lapply(p, function(u) as.integer(u) - 1L))
  lapply(seq_len(max(c(0L, p))), function(k) which(p == k) - 1L)
}

# The array form of a partition of n units: cluster sizes and, cluster
# after cluster, n places holding its units then `fill`.
native_par_arr <- function(clusters, n, fill = -1L) {
  arr <- matrix(as.integer(fill), n, max(1L, length(clusters)))
  for (k in seq_along(clusters)) arr[seq_along(clusters[[k]]), k] <- clusters[[k]]
  list(size = as.integer(lengths(clusters)), arr = as.vector(arr))
}

# The vector form (0-based cluster of each unit) of an array form; a unit
# listed nowhere is NA.
native_par_vec <- function(size, arr, n) {
  vec <- rep(NA_integer_, n)
  for (c in seq_along(size)) vec[arr[(c - 1L) * n + seq_len(size[c])] + 1L] <- c - 1L
  vec
}

# The network as the native code reads it: nr x nc cells of each relation.
native_network <- function(M) {
  if (is.list(M)) M <- simplify2array(M, higher = TRUE)
  d <- dim(M)
  if (length(d) == 2) d <- c(d, 1L)
  list(M = as.double(M), nr = d[1], nc = d[2], nRel = d[3])
}

# The per-block-relation values of a setting, in critFun's order (column
# cluster outer, then row cluster, relation fastest): one vector for all,
# a list of vectors, or a function(row, col, rel) of 1-based numbers.
native_per_block <- function(setting, nRowClu, nColClu, nRel) {
  out <- list()
  for (i in seq_len(nColClu)) for (j in seq_len(nRowClu)) for (r in seq_len(nRel)) {
    out[[length(out) + 1L]] <-
      if (is.function(setting)) setting(j, i, r)
      else if (is.list(setting)) setting[[length(out) + 1L]]
      else setting
  }
  out
}

# The inputs shared by critFun, optPar and optParMulti.
#
# M          a matrix (one relation), an nr x nc x nRel array or a list of
#            matrices of one size.
# parts      the partition of a one-mode network (cluster numbers or unit
#            lists, see native_clusters), or list(rows =, cols =) for a row
#            and a column partition of their own.
# approach, homFun, diag
#            per relation, by name or code (recycled).
# types      the candidate block types of each block-relation, by name or
#            code, in any form of native_per_block.
# weights, preSpec, regFun, usePreSpec
#            per candidate, in any form of native_per_block; recycled to the
#            candidates of each block-relation.
# maxCand    slots per block-relation (default: the most candidates); nCand
#            overrides the candidate counts; fill is the filler of the
#            partition arrays.
native_problem <- function(M, parts, approach = "bin", types = c("nul", "com"),
                           weights = 1, preSpec = 1, regFun = "max",
                           usePreSpec = 0L, homFun = "ss", diag = "plain",
                           maxCand = NULL, nCand = NULL, jointTypes = FALSE,
                           isTwoMode = NULL, fill = -1L) {
  net <- native_network(M)
  twoParts <- is.list(parts) && !is.null(parts$rows)
  rows <- native_clusters(if (twoParts) parts$rows else parts)
  cols <- if (twoParts) native_clusters(parts$cols) else rows
  nRel <- net$nRel
  per_block <- function(setting) native_per_block(setting, length(rows), length(cols), nRel)
  typ <- lapply(per_block(types), native_code, "type")
  counts <- lengths(typ)
  if (is.null(maxCand)) maxCand <- max(c(1L, counts))
  slots <- function(setting, table = NULL, default = 0) {
    v <- per_block(setting)
    out <- rep(default, length(v) * maxCand)
    for (q in seq_along(v)) {
      if (!counts[q]) next
      x <- rep_len(v[[q]], counts[q])
      if (!is.null(table)) x <- native_code(x, table)
      out[(q - 1L) * maxCand + seq_len(counts[q])] <- x
    }
    out
  }
  rowPar <- native_par_arr(rows, net$nr, fill)
  colPar <- native_par_arr(cols, net$nc, fill)
  if (is.null(isTwoMode)) isTwoMode <- !identical(rows, cols)
  c(net, list(
    isTwoMode = isTwoMode,
    relDiag = rep_len(native_code(diag, "diag"), nRel),
    nColClu = length(cols), nRowClu = length(rows),
    rowCluSize = rowPar$size, colCluSize = colPar$size,
    rowParArr = rowPar$arr, colParArr = colPar$arr,
    relApproach = rep_len(native_code(approach, "approach"), nRel),
    maxCand = maxCand,
    nCand = rep_len(if (is.null(nCand)) counts else nCand, length(counts)),
    candType = slots(types, "type"),
    jointTypes = jointTypes,
    candRegFun = slots(regFun, "regFun"),
    relHomFun = rep_len(native_code(homFun, "homFun"), nRel),
    candUsePreSpecVal = slots(usePreSpec),
    candPreSpecVal = slots(preSpec),
    candWeight = slots(weights, default = 1)))
}

# The search problem held by the library for native_problem()'s p with the
# settings of a search (through .Call).
held_problem <- function(p, settings) {
  signatures <- quorvane:::native_held_signatures()
  fixed <- c(p, settings)
  fixed <- fixed[intersect(names(signatures$problem), names(fixed))]
  .Call("quorvaneProblem", native_args("problem", fixed, signatures), PACKAGE = "quorvaneOld")
}

# Number of block-relations and of candidate slots of a problem.
native_blocks <- function(p) p$nRowClu * p$nColClu * p$nRel
native_slots <- function(p) native_blocks(p) * p$maxCand

# The problem with `...` replacing or adding arguments by name.
native_with <- function(args, ...) utils::modifyList(args, list(...))

# critFun; the outputs start as -1 (types) and `fill` (errors, criterion),
# or as a previous result `from` leaves them (incremental evaluation).
native_critFun <- function(p, ..., from = NULL, fill = NaN) {
  Q <- native_blocks(p)
  start <- if (is.null(from)) {
    list(bestType = rep(-1L, Q), bestErr = rep(fill, Q),
         candErr = rep(fill, native_slots(p)))
  } else {
    from[c("bestType", "bestErr", "candErr")]
  }
  args <- c(p, start, list(crit = fill, incremental = 0L,
                           changedRowClu = c(-1L, -1L), changedColClu = c(-1L, -1L)))
  native_call("critFun", native_with(args, ...))
}

# The error of one candidate type on one block, as critFun measures it:
# rows and cols are the block's units (1-based, in the order the block
# lists them; by default every unit, and on a square network cols is the
# list rows). `...` goes to native_problem (diag, regFun, preSpec, ...).
native_block_error <- function(M, type, approach = "bin", rows = NULL,
                               cols = NULL, ...) {
  net <- native_network(M)
  if (is.null(rows)) rows <- seq_len(net$nr)
  if (is.null(cols)) cols <- if (net$nr == net$nc) rows else seq_len(net$nc)
  p <- native_problem(M, list(rows = list(rows), cols = list(cols)),
                      approach = approach, types = type, ...)
  native_critFun(p)$candErr[1]
}

# The arguments both optimisers take beyond the problem.
native_search_args <- function(p) {
  Q <- native_blocks(p)
  list(bestType = integer(Q), bestErr = double(Q),
       candErr = double(native_slots(p)), crit = 0, incremental = 0L,
       trialClu = c(-1L, -1L), changedColClu = c(-1L, -1L),
       minUnits = 0L, maxUnits = p$nr, nBest = 0L, nPasses = 0L,
       moveAllowed = rep(1L, p$nRowClu * p$nColClu))
}

# The arguments of optPar and optParMulti for problem p, `...` replacing
# any of them by name.
native_optPar_args <- function(p, ...) native_with(c(p, native_search_args(p)), ...)

native_optParMulti_args <- function(p, ..., maxBest = 1L) {
  args <- c(p, native_search_args(p), list(
    parVec = native_par_vec(p$rowCluSize, p$rowParArr, p$nr),
    maxBest = maxBest, bestParVecs = rep(-1L, p$nr * maxBest)))
  native_with(args, ...)
}

# The optimisers; `entry` may name another entry point of the same
# signature (optParCellwise, optParMultiCellwise).
native_optPar <- function(p, ..., entry = "optPar") {
  native_call(entry, native_optPar_args(p, ...))
}

native_optParMulti <- function(p, ..., entry = "optParMulti") {
  native_call(entry, native_optParMulti_args(p, ...))
}

# A regular-equivalence routine on network M (matrix, array or list of
# matrices; empty for no relations) from start values E; returns the
# n x n result.
native_regular <- function(routine, M, E, iter = 1L, n = nrow(E), nRel = NULL) {
  net <- if (length(M)) native_network(M) else list(M = double(0), nRel = 0L)
  if (is.null(nRel)) nRel <- net$nRel
  out <- native_call(routine, list(M = net$M, E = E, n = n, nRel = nRel, iter = iter))$E
  matrix(out, nrow(E), ncol(E))
}

# The nearest single-precision value (ties to even); NaN and infinities
# stay what they are.
native_f32 <- function(x) {
  readBin(writeBin(as.double(x), raw(), size = 4L), "double", size = 4L,
          n = length(x))
}

# Runs `code` (lines of R) in a child R process that has the package and
# these helpers loaded, so that a call which crashes cannot take the test
# run down; `limit_kb` limits its address space (ulimit -v) and `timeout`
# its time in seconds (0: none; a child stopped by it ends with status 124).
# Returns what the child printed, errors included, and then "exit status <s>".
native_in_child <- function(code, limit_kb = NULL, timeout = 0) {
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script))
  writeLines(c("suppressPackageStartupMessages(library(quorvane))",
               sprintf("source(%s)", deparse(normalizePath(testthat::test_path("helper-native.R")))),
               code), script)
  command <- paste(shQuote(file.path(R.home("bin"), "Rscript")), shQuote(script), "2>&1")
  if (!is.null(limit_kb)) command <- paste("ulimit -v", as.integer(limit_kb), ";", command)
  out <- suppressWarnings(system2("sh", c("-c", shQuote(command)), stdout = TRUE,
                                  env = child_libs(), timeout = timeout))
  c(out, paste("exit status", if (is.null(attr(out, "status"))) 0L else attr(out, "status")))
}

# The environment setting (for system2's `env`) that gives a child R process
# the library paths of this one, so that it loads the package under test
# also when only .libPaths() names the library it was installed into.
child_libs <- function() {
  paste0("R_LIBS=", shQuote(paste(.libPaths(), collapse = .Platform$path.sep)))
}
