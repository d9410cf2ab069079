# The results: the blockmodel of a partition (evaluate_blockmodel), the fit
# built from what the starts found, and what the starts say about the fit.

# The blockmodel object of a network, a model and a parsed partition;
# values: the network as the criterion sees it, if at hand.
blockmodel_result <- function(net, model, part, values = model_network(net$M, model)) {
  kr <- part$rows$k; kc <- part$cols$k
  arrays <- blockmodel_arrays(model)
  res <- native_crit(values, arrays, part$rows$codes, kr, part$cols$codes, kc)
  dims <- c(kr, kc, net$nRel)
  q_order <- c(2L, 3L, 1L)  # from relation x row cluster x column cluster
  type <- aperm(array(names(block_types)[res$bestType + 1L], dims[c(3, 1, 2)]), q_order)
  err <- aperm(array(res$bestErr, dims[c(3, 1, 2)]), q_order)
  # A block none of whose types has an error that is a number (a block of
  # an empty cluster under homogeneity, say) has the error Inf when types
  # are chosen block by block, and NaN under a joint choice; both mean that
  # no type fits it.
  if (model$joint && is.nan(res$crit)) {
    res$crit <- Inf
    err[is.nan(err)] <- Inf
  }
  type[!is.finite(err)] <- NA_character_
  dn <- list(as.character(part$rows$clusters), as.character(part$cols$clusters),
             net$relations)
  dimnames(type) <- dimnames(err) <- dn
  named <- function(p, units) stats::setNames(p$codes, units)
  partition <- if (net$two_mode) {
    list(rows = named(part$rows, net$rows), cols = named(part$cols, net$cols))
  } else named(part$rows, net$rows)
  clusters <- if (net$two_mode) {
    list(rows = part$rows$clusters, cols = part$cols$clusters)
  } else part$rows$clusters
  dens <- block_densities(values, part$rows$codes, kr, part$cols$codes, kc,
                          model$diag, !net$two_mode)
  dimnames(dens) <- dn
  model$exchangeable <- NULL
  model$values <- net$values
  model$labelled <- net$labelled
  structure(list(crit = res$crit, partition = partition, clusters = clusters,
                 image = type, errors = err, densities = dens,
                 network = compact_network(net$M),
                 two_mode = net$two_mode, settings = model),
            class = "quorvane_blockmodel")
}

# The fit of one k from the tasks of the search and their results: the best
# partition found as a blockmodel, the distinct partitions with its
# criterion, how many starts reached it and how the starts spread.
fit_result <- function(net, model, problem, searched, opts) {
  tasks <- searched$tasks
  results <- searched$results
  crit <- vapply(results, function(r) r$crit[1], double(1))
  best <- suppressWarnings(min(crit, na.rm = TRUE))
  reached <- !is.na(crit) & crit == best
  if (!any(reached)) reached[1] <- TRUE
  # Distinct partitions with the best criterion, in the order of the starts.
  found <- unlist(lapply(results, function(r) r$found[!is.na(r$crit) & r$crit == best]),
                  recursive = FALSE)
  found <- utils::head(unique(found), opts$max_best)
  if (!length(found)) found <- list(results[[1]]$found[[1]])
  units <- list(rows = net$rows, cols = net$cols)
  fit <- blockmodel_result(net, model, parsed_codes(found[[1]], problem), problem$eval$M)
  # The criterion's copy of the values and the densities' are garbage now.
  collect_large(as.double(net$nr) * net$nc * net$nRel)
  fit$best_partitions <- lapply(found, fit_partition, problem = problem, units = units)
  fit$n_reached <- sum(reached)
  fit$n_starts <- length(tasks)
  fit$time_limited <- identical(searched$ended, "time")
  fit$first_best <- which(reached)[1]
  origin <- vapply(tasks, `[[`, character(1), "origin")
  # Copies search near the partitions they came from: a best that only
  # copies reached was seen from one basin.
  fit$one_basin <- all(origin[reached] == "perturbed")
  finals <- lapply(results, function(r) r$found[[1]])
  fit$spread <- start_spread(origin, crit, finals)
  if (opts$keep_starts) {
    fit$starts <- data.frame(
      start = seq_along(tasks), crit = crit,
      passes = vapply(results, `[[`, integer(1), "passes"),
      ties = vapply(results, `[[`, integer(1), "ties"), best = reached, origin = origin)
    fit$starts$partition <- lapply(finals, fit_partition, problem = problem)
  }
  fit$settings$fit <- list(method = opts$method, incremental = opts$incremental,
                           structured = opts$structured, min_units = opts$min_units,
                           max_units = opts$max_units, max_best = opts$max_best,
                           seed = opts$seed, time_limit = opts$time_limit,
                           evaluation = problem$evaluation$evaluation,
                           evaluation_why = problem$evaluation$why,
                           evaluation_screened = problem$evaluation$screened,
                           grid = problem$evaluation$exponent)
  class(fit) <- c("quorvane_fit", class(fit))
  fit
}

# Search codes as a parsed partition (see parse_partition).
parsed_codes <- function(codes, problem) {
  Map(function(x, k) list(codes = x, k = k, clusters = seq_len(k)),
      split_codes(codes, problem), cluster_counts(problem))
}

# Search codes in the form of a fit's partitions: cluster numbers of the
# units (a list of rows and cols for two-mode), named by `units` if given.
fit_partition <- function(codes, problem, units = NULL) {
  p <- split_codes(codes, problem)
  if (!is.null(units)) p <- Map(stats::setNames, p, units[names(p)])
  if (problem$two_mode) p else p$rows
}

# ---- what the starts found --------------------------------------------------

# How the starts spread: how many came from where, how many distinct local
# optima they ended at, and the median of their criteria.
start_spread <- function(origin, crit, finals) {
  kind <- ifelse(origin %in% c("random", "given", "perturbed"), origin, "structured")
  kinds <- c("random", "given", "structured", "perturbed")
  counts <- stats::setNames(tabulate(match(kind, kinds), length(kinds)), kinds)
  list(starts = counts[counts > 0], optima = sum(!duplicated(finals)),
       median = stats::median(crit, na.rm = TRUE))
}

spread_text <- function(spread) {
  sprintf("Starts: %s; %d distinct local optim%s, median criterion %s",
          paste(spread$starts, names(spread$starts), collapse = ", "), spread$optima,
          if (spread$optima == 1) "um" else "a", format(spread$median))
}

# Whether every block of a blockmodel is alike: all of one type, and in
# homogeneity relations all of one mean too (blocks of one type whose
# means differ are a structure).
one_kind <- function(fit) {
  types <- unique(as.vector(fit$image[!is.na(fit$image)]))
  if (length(types) > 1) return(FALSE)
  means_differ <- vapply(which(fit$settings$approach == "hom"), function(r) {
    m <- fit$densities[, , r]
    m <- m[is.finite(m)]
    length(m) > 1 && diff(range(m)) > 1e-9 * max(1, abs(m))
  }, logical(1))
  !any(means_differ)
}

# A blockmodel is trivial when all its blocks are alike although it does
# not fit perfectly: it says nothing about the structure.
is_trivial <- function(fit) {
  length(fit$image) > dim(fit$image)[3] && fit$crit > 0 && one_kind(fit)
}

# A fit is degenerate when it owes its fit to the sizes of its clusters:
# at least half of them are single units (all but one, say), or one
# cluster holds nearly all units (90 per cent). Fits whose blocks are all
# alike are left to is_trivial. Returns the cluster sizes of the
# degenerate mode, or NULL; as many clusters as units are no choice.
degenerate_sizes <- function(fit) {
  if (one_kind(fit)) return(NULL)
  parts <- if (fit$two_mode) fit$partition else list(fit$partition)
  ks <- if (fit$two_mode) dim(fit$image)[1:2] else dim(fit$image)[1]
  for (i in seq_along(parts)) {
    size <- tabulate(parts[[i]], ks[i])
    if (ks[i] >= 2 && ks[i] < sum(size) && (sum(size == 1) >= ks[i] / 2 || max(size) >= 0.9 * sum(size))) {
      return(size)
    }
  }
  NULL
}

# Whether the best partitions kept reached the cap of max_best: there may
# be more.
capped <- function(fit) {
  !is.null(fit$settings$fit$max_best) && length(fit$best_partitions) >= fit$settings$fit$max_best
}

# A best fit is not identified when at least three distinct partitions
# reach it and they put a quarter of the units or more in other clusters
# than the fit's. Fits whose blocks are all alike are left to is_trivial.
# The number of units that move, or NULL.
unidentified_units <- function(fit) {
  if (length(fit$best_partitions) < 3 || one_kind(fit)) return(NULL)
  shares <- unlist(unit_shares(fit, best_or_near(fit, 0)), use.names = FALSE)
  moved <- sum(shares < 1)
  if (moved >= length(shares) / 4) c(moved = moved, of = length(shares))
}

# The search has probably not converged when one start alone reached the
# best criterion and it came late: starts were still improving the fit.
unconverged <- function(fit) {
  !is.null(fit$first_best) && fit$n_reached == 1 && fit$n_starts >= 4 &&
    fit$first_best > fit$n_starts / 2
}

# Notes on a fit for print() and warnings, by kind, each one sentence.
fit_notes <- function(fit) {
  notes <- list()
  if (isTRUE(fit$time_limited)) {
    notes$time <- sprintf(paste0(
      "The time limit of %s s ended the fit after %d start%s; n_starts = %d and seed = %s ",
      "give the same result"), format(fit$settings$fit$time_limit), fit$n_starts,
      if (fit$n_starts == 1) "" else "s",
      fit$n_starts, format(fit$settings$fit$seed))
  }
  if (unconverged(fit)) {
    notes$unconverged <- sprintf(paste0(
      "The search has probably not converged: only start %d of %d reached the best ",
      "criterion, after more than half of the starts; try more starts (`n_starts`) or a ",
      "time budget (`time_limit`)"), fit$first_best, fit$n_starts)
  }
  if (isTRUE(fit$one_basin) && !unconverged(fit)) {
    notes$one_basin <- paste0(
      "Only perturbed copies of earlier partitions reached the best criterion, no ",
      "independent start: it was seen from one basin; more starts (`n_starts`) or a time ",
      "budget (`time_limit`) may find a better one")
  }
  size <- degenerate_sizes(fit)
  if (!is.null(size)) {
    # Heavy-tailed values make single units of their largest ones; sparse
    # binary networks have groups that are merely denser than the rest.
    s <- fit$settings
    valued <- any(s$approach != "bin" & s$transform == "none")
    sparse <- all(s$approach == "bin") && isTRUE(max(tie_density(fit)) < 0.1)
    notes$degenerate <- sprintf(paste0(
      "The %sfit is degenerate: clusters of %s units. Try %sa smallest cluster size ",
      "(`min_units`), other block types (`blocks`)%s or another number of clusters (`k`)"),
      if (identical(fit$crit, 0)) "perfect " else "", paste(size, collapse = ", "),
      if (valued) "tie values on a smaller scale (`transform = \"log1p\"` or \"rank\"), " else "",
      if (sparse) ", the homogeneity approach for a sparse network (`approach = \"hom\"`)" else "")
  }
  moved <- unidentified_units(fit)
  if (!is.null(moved)) {
    notes$unidentified <- sprintf(paste0(
      "The %s fit is not identified: %s%d distinct partitions%s reach it, and %d of %d units ",
      "are not in the same cluster in all of them; see stability(), and try other block ",
      "types (`blocks`) or another number of clusters (`k`)"),
      if (identical(fit$crit, 0)) "perfect" else "best",
      if (capped(fit)) "at least " else "", length(fit$best_partitions),
      if (capped(fit)) sprintf(" (max_best = %d kept)", length(fit$best_partitions)) else "",
      moved[["moved"]], moved[["of"]])
  }
  notes
}

# How many best partitions a fit kept, and whether there may be more.
best_text <- function(fit) {
  n <- length(fit$best_partitions)
  if (capped(fit)) sprintf("at least %d distinct best partitions (max_best = %d kept)", n, n)
  else sprintf("%d distinct best partition%s kept", n, if (n == 1) "" else "s")
}

# The advice a fit gives about its result (trivial, unconverged, degenerate,
# sparse) is a warning or message of class "quorvane_fit_note", so that
# callers fitting many networks (compare_random) can leave it out.
fit_note <- function(text, signal = warning) {
  type <- if (identical(signal, warning)) "warning" else "message"
  if (type == "message") text <- paste0(text, "\n")
  signal(structure(class = c("quorvane_fit_note", type, "condition"),
                   list(message = text, call = NULL)))
}

warn_trivial <- function(fits, labels, range, structured) {
  types <- vapply(fits, function(f) unique(as.vector(f$image[!is.na(f$image)])), character(1))
  where <- if (range) sprintf(" for k = %s", paste(labels, collapse = ", ")) else ""
  fit_note(sprintf(paste0(
    "the best blockmodel found%s is trivial: every block is \"%s\". Try more starts ",
    "(`n_starts`), %sother block types (`blocks`) or another number of clusters (`k`)"),
    where, paste(unique(types), collapse = "\", \""),
    if (structured) "" else "starts from the structure (`structured = TRUE`), "))
}

# Warns of the unconverged and degenerate fits among `fits` (labelled by k
# within a range).
warn_notes <- function(fits, labels) {
  for (i in seq_along(fits)) {
    notes <- fit_notes(fits[[i]])
    for (note in notes[intersect(c("unconverged", "degenerate", "unidentified"), names(notes))]) {
      note <- paste0(tolower(substr(note, 1, 1)), substring(note, 2))
      fit_note(if (length(fits) > 1) sprintf("k = %s: %s", labels[i], note) else note)
    }
  }
}

# A binary nul/com fit of a sparse network (density below 0.1) whose
# blocks are all sparse too (none denser than 0.5, leaving aside clusters
# of less than 5 per cent of the units, such as a clique of two) has found
# no group that a complete block describes. The homogeneity approach tells
# blocks apart by their density, so it is suggested only where the fit
# has blocks that much denser than the network (twice its density or
# more). The densities of the network and of its densest block if so,
# else NULL (also for a network without ties).
sparse_density <- function(fit) {
  s <- fit$settings
  if (any(s$approach != "bin") || !all(unlist(s$blocks) %in% c("nul", "com"))) return(NULL)
  ties <- tie_density(fit)
  big <- function(p, k) tabulate(p, k) >= 0.05 * length(p)
  rows <- big(if (fit$two_mode) fit$partition$rows else fit$partition, dim(fit$image)[1])
  cols <- if (fit$two_mode) big(fit$partition$cols, dim(fit$image)[2]) else rows
  blocks <- fit$densities[rows, cols, , drop = FALSE]
  # A network without ties (or of one unit) has no groups to point to.
  if (!any(ties > 0, na.rm = TRUE) || any(ties >= 0.1, na.rm = TRUE) ||
      any(blocks > 0.5, na.rm = TRUE)) return(NULL)
  density <- max(ties, na.rm = TRUE)
  densest <- suppressWarnings(max(blocks, na.rm = TRUE))
  if (!(densest >= 2 * density)) return(NULL)
  c(network = density, block = densest)
}

# The density of the ties of every relation as the fit sees them (loops
# left out); NaN for a network of one unit.
tie_density <- function(fit) {
  M <- model_network(as.array(fit$network), fit$settings)
  d <- dim(M)
  vapply(seq_len(d[3]), function(r) {
    x <- (if (d[3] == 1) M else M[, , r, drop = FALSE]) != 0
    dim(x) <- d[1:2]
    if (fit$two_mode) mean(x) else (sum(x) - sum(diag(x))) / (d[1] * (d[1] - 1))
  }, double(1))
}

message_sparse <- function(fits, labels) {
  density <- lapply(fits, sparse_density)
  sparse <- !vapply(density, is.null, logical(1))
  if (!any(sparse)) return(invisible())
  where <- if (length(fits) > 1) sprintf(" for k = %s", paste(labels[sparse], collapse = ", ")) else ""
  found <- do.call(rbind, density)
  fit_note(sprintf(paste0(
    "quorvane: the network is sparse (density %s) and no block of the fit%s is denser ",
    "than 0.5 (between clusters of 5%% of the units or more), so complete blocks ",
    "describe none of its groups; but it has blocks of density %s, and approach = \"hom\", ",
    "which tells blocks apart by their density, may describe them (see the vignette, ",
    "\"Sparse networks\")"), format(signif(max(found[, "network"]), 2)), where,
    format(signif(max(found[, "block"]), 2))), message)
}
