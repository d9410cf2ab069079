# Calling critFun from tests.
#
# crit_args() builds the 30 arguments of critFun; crit_call() builds them and
# calls the native criterion, returning its outputs.
#
# M          a matrix (one relation), an nr x nc x nRel array or a list of
#            matrices of the same size.
# parts      the partition of a one-mode network, or list(rows =, cols =)
#            for separate row and column partitions. Each is either a
#            vector of 1-based cluster numbers, one per unit (the units of a
#            cluster listed in ascending order), or a list of integer
#            vectors of 1-based units, one per cluster, in the order they
#            are to be listed (integer(0) for an empty cluster).
# approach   per relation: "hom", "bin", "val" or 0..2 (recycled).
# types      the candidate block types ("nul", "com", ..., or 0..8): one
#            vector for every block-relation, a list with one vector per
#            block-relation in critFun's order (column cluster outer, row
#            cluster, then relation fastest), or a function(row, col, rel)
#            of 1-based cluster and relation numbers returning the vector.
# weights, preSpec, regFun, usePreSpec
#            per-candidate parameters, in any of the forms of `types`;
#            a vector is recycled to the number of candidates of each
#            block-relation. regFun: "max", "sum", "mean" or 0..2.
# homFun     per relation: "ss", "ad" or 0/1. diag: per relation, "plain",
#            "diag", "ignoreDiag" or 0..2.
# maxCand    slots per block-relation (default: the most candidates).
# nCand      overrides the candidate counts (a number, or one per q).
# incremental, changedRow, changedCol, jointTypes
#            as critFun takes them (clusters 0-based as in critFun).
# from       a previous result whose bestType, bestErr and candErr seed the
#            output arrays (incremental mode); otherwise they start as
#            -1, NaN and NaN (or `fill`).
crit_type_codes <- c(nul = 0L, com = 1L, cfn = 2L, rfn = 3L, reg = 4L,
                     cre = 5L, rre = 6L, avg = 7L, dnc = 8L)
crit_approach_codes <- c(hom = 0L, bin = 1L, val = 2L)
crit_diag_codes <- c(plain = 0L, diag = 1L, ignoreDiag = 2L)
crit_reg_codes <- c(max = 0L, sum = 1L, mean = 2L)
crit_hom_codes <- c(ss = 0L, ad = 1L)

crit_code <- function(x, codes) {
  if (is.character(x)) {
    out <- codes[x]
    if (anyNA(out)) stop("unknown code: ", paste(x[is.na(out)], collapse = ", "))
    unname(out)
  } else {
    as.integer(x)
  }
}

# Units of each cluster (0-based) from either form of a clustering.
crit_clusters <- function(p) {
  if (is.list(p)) return(lapply(p, function(u) as.integer(u) - 1L))
  lapply(seq_len(max(c(0L, p))), function(k) which(p == k) - 1L)
}

crit_par_arr <- function(clusters, n) {
  arr <- matrix(-1L, n, max(1L, length(clusters)))
  for (k in seq_along(clusters)) {
    units <- clusters[[k]]
    if (length(units)) arr[seq_along(units), k] <- units
  }
  list(size = as.integer(lengths(clusters)), arr = as.integer(arr))
}

crit_network <- function(M) {
  if (is.list(M)) M <- simplify2array(M, higher = TRUE)
  d <- dim(M)
  if (length(d) == 2) d <- c(d, 1L)
  list(values = as.double(M), nr = d[1], nc = d[2], nRel = d[3])
}

# The per-block-relation values of one parameter: a list of Q vectors.
crit_per_q <- function(setting, nRowClu, nColClu, nRel, lengths_q = NULL) {
  Q <- nRowClu * nColClu * nRel
  out <- vector("list", Q)
  q <- 0L
  for (i in seq_len(nColClu)) for (j in seq_len(nRowClu)) for (r in seq_len(nRel)) {
    q <- q + 1L
    v <- if (is.function(setting)) setting(j, i, r)
         else if (is.list(setting)) setting[[q]]
         else setting
    if (!is.null(lengths_q)) v <- rep_len(v, lengths_q[q])
    out[q] <- list(v)
  }
  out
}

crit_args <- function(M, parts, approach = "bin", types = c("nul", "com"),
                      weights = 1, preSpec = 1, regFun = "max",
                      usePreSpec = 0L, homFun = "ss", diag = "plain",
                      maxCand = NULL, nCand = NULL, incremental = FALSE,
                      changedRow = c(-1L, -1L), changedCol = changedRow,
                      jointTypes = FALSE, from = NULL, fill = NaN,
                      isTwoMode = NULL) {
  net <- crit_network(M)
  if (is.list(parts) && !is.null(parts$rows)) {
    rows <- crit_clusters(parts$rows)
    cols <- crit_clusters(parts$cols)
  } else {
    rows <- cols <- crit_clusters(parts)
  }
  nRel <- net$nRel
  nRowClu <- length(rows)
  nColClu <- length(cols)
  Q <- nRowClu * nColClu * nRel

  typ <- lapply(crit_per_q(types, nRowClu, nColClu, nRel),
                crit_code, crit_type_codes)
  nc_q <- lengths(typ)
  if (is.null(maxCand)) maxCand <- max(c(1L, nc_q))
  per_slot <- function(setting, codes = NULL, default = 0) {
    v <- crit_per_q(setting, nRowClu, nColClu, nRel, nc_q)
    if (!is.null(codes)) v <- lapply(v, crit_code, codes)
    slots <- rep(default, Q * maxCand)
    for (q in seq_len(Q)) {
      if (nc_q[q]) slots[(q - 1L) * maxCand + seq_len(nc_q[q])] <- v[[q]]
    }
    slots
  }
  rowPar <- crit_par_arr(rows, net$nr)
  colPar <- crit_par_arr(cols, net$nc)
  if (is.null(nCand)) nCand <- nc_q
  if (is.null(isTwoMode)) isTwoMode <- !identical(rows, cols)

  list(
    M = net$values, nr = as.integer(net$nr), nc = as.integer(net$nc),
    nRel = as.integer(nRel), isTwoMode = as.integer(isTwoMode),
    unused6 = 0L,
    relDiag = rep_len(crit_code(diag, crit_diag_codes), nRel),
    nColClu = as.integer(nColClu), nRowClu = as.integer(nRowClu),
    rowCluSize = rowPar$size, colCluSize = colPar$size,
    rowParArr = rowPar$arr, colParArr = colPar$arr,
    relApproach = rep_len(crit_code(approach, crit_approach_codes), nRel),
    maxCand = as.integer(maxCand),
    nCand = rep_len(as.integer(nCand), Q),
    candType = as.integer(per_slot(types, crit_type_codes, 0L)),
    bestType = if (is.null(from)) rep(-1L, Q) else from$bestType,
    bestErr = if (is.null(from)) rep(fill, Q) else from$bestErr,
    candErr = if (is.null(from)) rep(fill, Q * maxCand) else from$candErr,
    crit = fill,
    incremental = as.integer(incremental),
    changedRowClu = as.integer(changedRow),
    changedColClu = as.integer(changedCol),
    jointTypes = as.integer(jointTypes),
    candRegFun = as.integer(per_slot(regFun, crit_reg_codes, 0L)),
    relHomFun = rep_len(crit_code(homFun, crit_hom_codes), nRel),
    candUsePreSpecVal = as.integer(per_slot(usePreSpec, NULL, 0L)),
    candPreSpecVal = as.double(per_slot(preSpec, NULL, 0)),
    candWeight = as.double(per_slot(weights, NULL, 1)))
}

# Calls critFun with the arguments of crit_args() (or a ready list `args`)
# and returns them with the outputs filled in.
crit_call <- function(..., args = crit_args(...)) {
  do.call(.C, c(list("critFun"), args,
                list(NAOK = TRUE, PACKAGE = "quorvaneOld")))
}

# The error of a single block type on a single block: the whole network as
# one cluster of rows and one of columns (or the given partition), with that
# one candidate at weight 1, so the candidate's error is the block error.
crit_block_error <- function(M, type, approach = "bin", parts = NULL, ...) {
  if (is.null(parts)) {
    d <- dim(as.array(M))
    parts <- if (d[1] == d[2]) list(seq_len(d[1]))
             else list(rows = list(seq_len(d[1])), cols = list(seq_len(d[2])))
  }
  crit_call(M, parts, approach = approach, types = type, ...)$candErr[1]
}
