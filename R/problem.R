# The search problem of a fit: the network, model and limits as the native
# search sees them. The partition of a two-mode network of nr row and nc
# column units is that of nr + nc units (rows first) in kr + kc clusters
# (row clusters first), where units move only among the clusters of their
# own kind. The two-mode search runs on the nr x nc values where it
# evaluates every trial from sums (native_problem): on values of a grid,
# for every block type and measure but those measured from maxima counted
# by level (counts_maxima); otherwise (and in the final search on values
# off every grid) the network is embedded in a one-mode network of nr + nc
# units. Everything that knows these codes and the embedding lives here.

# k: c(rows =, cols =) clusters (the same count twice for one-mode);
# values: the network as the criterion sees it (model_network).
search_problem <- function(net, k, model, values, opts) {
  two_mode <- net$two_mode
  n <- if (two_mode) net$nr + net$nc else net$nr
  K <- if (two_mode) k[["rows"]] + k[["cols"]] else k[["rows"]]
  # The embedding of a two-mode network is checked where it is made.
  if (as.double(n) * K > native_limit || as.double(net$nr) * net$nc * net$nRel > native_limit) {
    stop_arg("network", "is too large")
  }
  # "several" stores its best partitions in one vector of n x max_best.
  if (opts$method == "several" && as.double(n) * opts$max_best > native_limit) {
    stop_arg("max_best", sprintf("is too large for %s", counted(n, "unit")))
  }
  problem <- list(two_mode = two_mode, n = n, k = K, nr = net$nr, kr = k[["rows"]],
                  method = opts$method, incremental = as.integer(opts$incremental),
                  min_units = opts$min_units, max_best = opts$max_best,
                  max_units = if (is.null(opts$max_units)) as.integer(n) else opts$max_units,
                  exchangeable = model$exchangeable,
                  eval = list(M = values, arrays = blockmodel_arrays(model)))
  # Values off the summaries' grid are searched on one (grid.R).
  grid_problem(problem, values, model)
}

# The network, candidate arrays and allowed moves the native search sees.
# A two-mode problem whose trials the two-mode search evaluates from sums
# is searched on its own values (two_mode_native); any other is embedded.
# The library holds the problem across the searches of a fit (with_held).
native_problem <- function(problem, values, model) {
  if (!problem$two_mode) {
    return(with_held(problem, list(M = values, arrays = blockmodel_arrays(model),
                                   move_allowed = rep(1L, problem$k^2))))
  }
  arrays <- blockmodel_arrays(model)
  if (!counts_maxima(arrays) && native_two_mode_summarised(values, arrays, model$kr, model$kc)) {
    # Off a grid the search runs on other values than the criterion's; the
    # valued and homogeneity line types sum some terms in the order of the
    # units, which the search's partition need not keep.
    own_crit <- identical(values, problem$eval$M) && identical(arrays, problem$eval$arrays) &&
      order_free(arrays)
    # Binary errors of whole weights are whole numbers, whose sum is the
    # same in any order of the blocks.
    whole <- all(arrays$relApproach == approach_codes[["bin"]]) &&
      !any(arrays$candType == block_types[["avg"]]) &&
      all(arrays$candWeight == round(arrays$candWeight))
    return(with_held(problem, list(M = values, arrays = arrays,
                                   move_allowed = side_moves(problem), two_mode_native = TRUE,
                                   own_crit = own_crit, whole_crit = own_crit && whole)))
  }
  with_held(problem, embedded_problem(problem, values, model))
}

# Whether a candidate is measured from the lines of its block counted by
# the level of their maximum (valued regular blocks of maxima, homogeneity
# functional blocks and line types of maxima). The one-mode search of the
# embedding follows only the lines whose maximum a trial can change, the
# two-mode search every line with a cell above the lowest level in a moved
# unit: as fast up to a few hundred units a side, slower beyond (0.6 times
# at 1000 x 3000), so such models stay embedded.
counts_maxima <- function(arrays) {
  approach <- arrays$relApproach[slot_relations(arrays)]
  type <- arrays$candType
  of_maxima <- arrays$candRegFun == summary_codes[["max"]]
  lines <- type %in% block_types[c("cfn", "rfn", "reg", "cre", "rre")]
  functional <- type %in% block_types[c("cfn", "rfn")]
  any(approach == approach_codes[["val"]] & type == block_types[["reg"]] & of_maxima) ||
    any(approach == approach_codes[["hom"]] & lines & (of_maxima | functional))
}

# Whether every error of the candidates is formed from exact sums or counts,
# the same in any order of the units: those of null, complete, average and
# do-not-care blocks, and the binary line types.
order_free <- function(arrays) {
  summed <- arrays$candType %in% block_types[c("nul", "com", "avg", "dnc")]
  all(summed | arrays$relApproach[slot_relations(arrays)] == approach_codes[["bin"]])
}

# The relation (1..nRel) of every candidate slot of the arrays.
slot_relations <- function(arrays) {
  (seq_along(arrays$candType) - 1L) %/% arrays$maxCand %% arrays$nRel + 1L
}

# The native problem `out` with the environment that keeps the library's
# search problem of it, made here, so that forked workers inherit it
# (native_held).
with_held <- function(problem, out) {
  out$held <- new.env(parent = emptyenv())
  native_held(c(problem, out))
  out
}

# The embedded network, candidate arrays and allowed moves of a two-mode
# problem, which the one-mode search searches.
embedded_problem <- function(problem, values, model) {
  if (as.double(problem$n) * problem$n * model$nRel > native_limit) {
    stop_arg("network", "is too large")
  }
  M <- array(0, c(problem$n, problem$n, model$nRel))
  M[seq_len(problem$nr), problem$nr + seq_len(problem$n - problem$nr), ] <- values
  list(M = M, arrays = blockmodel_arrays(embedded_model(model)),
       move_allowed = side_moves(problem))
}

# The moves a two-mode search allows: between clusters of one kind.
side_moves <- function(problem) {
  kind <- cluster_kinds(problem)
  as.integer(outer(kind, kind, "=="))
}

# The one-mode model of a two-mode model embedded in a network of row units
# followed by column units: row clusters 1..kr, then column clusters. Blocks
# of a row cluster and a column cluster are those of the two-mode model;
# every other block does not exist and is a do-not-care block.
embedded_model <- function(model) {
  kr <- model$kr; kc <- model$kc; nRel <- model$nRel; K <- kr + kc
  blocks <- array(list("dnc"), c(K, K, nRel))
  weights <- array(1, c(K, K, nRel))
  blocks[seq_len(kr), kr + seq_len(kc), ] <- model$blocks
  weights[seq_len(kr), kr + seq_len(kc), ] <- model$weights$block
  model$blocks <- blocks
  model$weights$block <- weights
  model$kr <- model$kc <- K
  model
}

# The numbers of row and column clusters (the same for one-mode).
cluster_counts <- function(problem) {
  kc <- if (problem$two_mode) problem$k - problem$kr else problem$k
  list(rows = problem$kr, cols = kc)
}

# The kind of every cluster of the embedding: 1 for row, 2 for column clusters.
cluster_kinds <- function(problem) {
  if (!problem$two_mode) return(rep(1L, problem$k))
  rep(1:2, c(problem$kr, problem$k - problem$kr))
}

# Row and column cluster numbers (each 1..k of its mode) of embedded codes;
# a one-mode partition is both.
split_codes <- function(codes, problem) {
  if (!problem$two_mode) return(list(rows = codes, cols = codes))
  rows <- seq_len(problem$nr)
  list(rows = codes[rows], cols = codes[-rows] - problem$kr)
}

# Embedded codes of row and column cluster numbers (cols is ignored for a
# one-mode problem).
join_codes <- function(rows, cols, problem) {
  if (!problem$two_mode) return(rows)
  c(rows, problem$kr + cols)
}

# A random partition of the problem: every cluster of either mode with at
# least max(1, min_units) and at most max_units units.
random_codes <- function(problem) {
  random <- function(n, k) random_clusters(n, k, problem$min_units, problem$max_units)
  if (!problem$two_mode) return(random(problem$n, problem$k))
  k <- cluster_counts(problem)
  rows <- random(problem$nr, k$rows)
  join_codes(rows, random(problem$n - problem$nr, k$cols), problem)
}

# Renumbers clusters by first appearance (separately for row and column
# units of a two-mode problem) when cluster numbers carry no meaning.
canonical_codes <- function(codes, problem) {
  if (!problem$exchangeable) return(codes)
  first <- function(x) match(x, unique(x))
  p <- split_codes(codes, problem)
  join_codes(first(p$rows), first(p$cols), problem)
}

# The criterion as evaluate_blockmodel computes it: on the network itself
# (not the embedding), units of a cluster in ascending order.
canonical_crit <- function(codes, problem) {
  e <- problem$eval
  if (!problem$two_mode) return(native_crit(e$M, e$arrays, codes, problem$k)$crit)
  p <- split_codes(codes, problem)
  k <- cluster_counts(problem)
  native_crit(e$M, e$arrays, p$rows, k$rows, p$cols, k$cols)$crit
}

# The criterion of every partition a start found (canonical codes, see
# fit_one_start): the two-mode search's own for its final partition where
# that kept its cluster numbers and the search ran on the criterion's
# values, since it forms the criterion from exact sums as
# evaluate_blockmodel does cell by cell, in the same order of the blocks;
# in any order where the errors are whole numbers (whole_crit), and then
# also for the partitions tied with it. Otherwise canonical_crit.
found_crits <- function(found, out, problem) {
  vapply(found, function(codes) {
    if (isTRUE(problem$whole_crit) ||
        (isTRUE(problem$own_crit) && identical(codes, out$found[[1]]))) return(out$crit)
    canonical_crit(codes, problem)
  }, double(1))
}
