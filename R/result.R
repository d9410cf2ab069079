# The results: the blockmodel of a partition (evaluate_blockmodel), the fit
# built from what the starts found, and what the starts say about the fit.

# The blockmodel object of a network, a model and a parsed partition.
blockmodel_result <- function(net, model, part) {
  kr <- part$rows$k; kc <- part$cols$k
  arrays <- blockmodel_arrays(model)
  values <- model_network(net$M, model)
  res <- native_crit(values, arrays, part$rows$codes, kr, part$cols$codes, kc)
  dims <- c(kr, kc, net$nRel)
  q_order <- c(2L, 3L, 1L)  # from relation x row cluster x column cluster
  type <- aperm(array(names(block_types)[res$bestType + 1L], dims[c(3, 1, 2)]), q_order)
  err <- aperm(array(res$bestErr, dims[c(3, 1, 2)]), q_order)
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
  structure(list(crit = res$crit, partition = partition, clusters = clusters,
                 image = type, errors = err, densities = dens, network = net$M,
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
  fit <- blockmodel_result(net, model, parsed_codes(found[[1]], problem))
  fit$best_partitions <- lapply(found, fit_partition, problem = problem, units = units)
  fit$n_reached <- sum(reached)
  fit$n_starts <- length(tasks)
  origin <- vapply(tasks, `[[`, character(1), "origin")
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
                           seed = opts$seed)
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

# A blockmodel is trivial when all its blocks have one type (all null, say)
# although it does not fit perfectly: it says nothing about the structure.
is_trivial <- function(fit) {
  types <- unique(as.vector(fit$image[!is.na(fit$image)]))
  length(fit$image) > dim(fit$image)[3] && length(types) == 1 && fit$crit > 0
}

warn_trivial <- function(fits, labels, range, structured) {
  types <- vapply(fits, function(f) unique(as.vector(f$image[!is.na(f$image)])), character(1))
  where <- if (range) sprintf(" for k = %s", paste(labels, collapse = ", ")) else ""
  warning(sprintf(paste0(
    "the best blockmodel found%s is trivial: every block is \"%s\". Try more starts ",
    "(`n_starts`), %sother block types (`blocks`) or another number of clusters (`k`)"),
    where, paste(unique(types), collapse = "\", \""),
    if (structured) "" else "starts from the structure (`structured = TRUE`), "),
    call. = FALSE)
}
