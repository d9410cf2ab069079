# How far to trust a partition: how often units keep their cluster, and how
# often pairs of units share one, over the best partitions of a fit and the
# local optima near the best criterion.

# The distinct partitions of a fit within `tolerance` of its criterion:
# the kept best partitions, then (kept with keep_starts = TRUE) the final
# partitions of the starts, as lists of integer codes per mode.
best_or_near <- function(x, tolerance) {
  as_modes <- function(p) {
    lapply(if (is.list(p)) p else list(rows = p), function(v) as.integer(unname(v)))
  }
  parts <- lapply(x$best_partitions, as_modes)
  if (tolerance > 0) {
    if (is.null(x$starts))
      stop_arg("tolerance", "> 0 needs the local optimum of every start: fit with ",
               "keep_starts = TRUE")
    near <- !is.na(x$starts$crit) & x$starts$crit <= x$crit + tolerance
    parts <- c(parts, lapply(x$starts$partition[near], as_modes))
  }
  # Alike up to the numbering of clusters: one partition.
  first <- function(p) lapply(p, function(v) match(v, unique(v)))
  parts[!duplicated(lapply(parts, first))]
}

# The clusters of partition p renamed after the clusters of `ref` they
# overlap most, largest overlaps first; clusters left over are NA.
match_clusters <- function(p, ref) {
  tab <- table(factor(p, seq_len(max(p))), factor(ref, seq_len(max(ref))))
  tab <- matrix(tab, nrow(tab))
  map <- rep(NA_integer_, nrow(tab))
  for (step in seq_len(min(dim(tab)))) {
    at <- arrayInd(which.max(tab), dim(tab))
    map[at[1]] <- at[2]
    tab[at[1], ] <- -1
    tab[, at[2]] <- -1
  }
  map[p]
}

# The share of `parts` that put each unit in its cluster of the fit, per mode.
unit_shares <- function(x, parts) {
  ref <- mode_partitions(x)
  stats::setNames(lapply(names(ref), function(m) {
    r <- as.integer(unname(ref[[m]]))
    same <- vapply(parts, function(p) {
      matched <- match_clusters(p[[m]], r)
      !is.na(matched) & matched == r
    }, logical(length(r)))
    stats::setNames(rowMeans(matrix(same, length(r))), names(ref[[m]]))
  }), names(ref))
}

# The share of partitions in which two units share a cluster.
coassignment <- function(codes, units) {
  member <- do.call(cbind, lapply(codes, function(v) outer(v, seq_len(max(v)), "==") * 1))
  out <- tcrossprod(member) / length(codes)
  dimnames(out) <- list(units, units)
  out
}

stability <- function(x, tolerance = 0) {
  check_blockmodel(x, "x", "fit")
  if (!is.numeric(tolerance) || length(tolerance) != 1 || !is.finite(tolerance) || tolerance < 0)
    stop_arg("tolerance", "must be a number of 0 or more")
  parts <- best_or_near(x, tolerance)
  ref <- mode_partitions(x)
  shares <- unit_shares(x, parts)
  co <- stats::setNames(lapply(names(ref), function(m) {
    coassignment(lapply(parts, `[[`, m), names(ref[[m]]))
  }), names(ref))
  units <- unit_table(x)
  units$share <- NULL
  units$stability <- unlist(shares, use.names = FALSE)
  structure(list(coassignment = if (x$two_mode) co else co$rows, units = units,
                 partitions = length(parts), capped = capped(x), tolerance = tolerance,
                 crit = x$crit,
                 fit = x[c("partition", "clusters", "two_mode")]),
            class = "quorvane_stability")
}

# What summary() says on stability: the shares of the best partitions of a
# fit that keep every unit in its cluster, when there are several.
brief_stability <- function(x) {
  if (length(x$best_partitions) < 2) return(NULL)
  parts <- best_or_near(x, 0)
  shares <- unit_shares(x, parts)
  list(units = data.frame(unit = unlist(lapply(shares, names), use.names = FALSE),
                          stability = unlist(shares, use.names = FALSE)),
       partitions = length(parts), capped = capped(x))
}

# One line on the units that are not always in their cluster.
# With `capped`, the best partitions are those max_best kept of more.
stability_text <- function(units, partitions, best = TRUE, width = getOption("width"),
                           capped = FALSE) {
  what <- if (isTRUE(capped)) {
    sprintf("Stability over a capped sample, the %s kept (max_best; there may be more): ",
            counted(partitions, "best partition"))
  } else sprintf("Stability over %s%s: ", if (best) "the " else "",
                 counted(partitions, if (best) "best partition" else "partition"))
  unsure <- units[units$stability < 1, , drop = FALSE]
  if (!nrow(unsure))
    return(paste0(what, "every unit always in its cluster"))
  unsure <- unsure[order(unsure$stability), , drop = FALSE]
  shown <- utils::head(unsure, 10)
  text <- paste0(what, sprintf("%d of %d units not always in their cluster: ",
                               nrow(unsure), nrow(units)),
                 paste(sprintf("%s %.2f", shown$unit, shown$stability), collapse = ", "),
                 if (nrow(unsure) > nrow(shown))
                   sprintf(", ... (%d more)", nrow(unsure) - nrow(shown)))
  paste(strwrap(text, width = width, exdent = 2), collapse = "\n")
}

print.quorvane_stability <- function(x, ...) {
  cat(stability_text(x$units, x$partitions, x$tolerance == 0,
                     capped = isTRUE(x$capped) && x$tolerance == 0), "\n", sep = "")
  if (x$tolerance > 0)
    cat(sprintf("Partitions: the best and the local optima within %s of criterion %s\n",
                format(x$tolerance), format(x$crit)))
  invisible(x)
}

# The co-assignment matrix drawn like a blockmodel: units in the order of
# their clusters, one cell per block above the size where cells blur.
plot.quorvane_stability <- function(x, mode = c("rows", "cols"), main = "co-assignment", ...) {
  mode <- match.arg(mode)
  two <- isTRUE(x$fit$two_mode)
  co <- if (two) x$coassignment[[mode]] else x$coassignment
  part <- if (two) x$fit$partition[[mode]] else x$fit$partition
  clusters <- if (two) x$fit$clusters[[mode]] else x$fit$clusters
  k <- length(clusters)
  pseudo <- structure(list(partition = part, clusters = clusters,
                           image = array(NA_character_, c(k, k, 1),
                                         list(NULL, NULL, default_relations(1))),
                           network = array(co, c(dim(co), 1), c(dimnames(co), list(NULL))),
                           two_mode = FALSE),
                      class = "quorvane_blockmodel")
  plot(pseudo, main = main, types = FALSE, cap = 1, ...)
  invisible(x)
}
