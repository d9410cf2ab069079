# A baseline for the number of clusters: the same fit on networks that keep
# the degrees (and the tie values) of the network but are otherwise random.
# Criteria always fall as clusters are added; how far the fit of each k
# stays below the fits of the randomised networks says whether the
# clusters find structure beyond what the degrees alone produce.

# Ties of a matrix moved by degree-preserving swaps: two ties a->b and c->d
# become a->d and c->b (with their values: a keeps its values, b and d their
# numbers of ties) unless that makes a loop or a tie that exists. `kind` is
# "directed", "undirected" (a symmetric matrix, kept symmetric) or
# "two-mode". Loops stay where they are. No tie moves into a cell that
# `occupied` marks (the ties of the other sign of a signed network). Returns
# the matrix and the share of the attempted swaps that were made.
swap_ties <- function(m, kind, per_tie = 10, occupied = NULL) {
  nr <- nrow(m)
  off <- switch(kind, "two-mode" = matrix(TRUE, nr, ncol(m)), directed = row(m) != col(m),
                undirected = row(m) < col(m))
  at <- which(m != 0 & off)
  n_ties <- length(at)
  if (n_ties < 2) return(list(m = m, swapped = 0))
  from <- (at - 1L) %% nr + 1L
  to <- (at - 1L) %/% nr + 1L
  value <- m[at]
  tie <- matrix(FALSE, nr, ncol(m))
  tie[at] <- TRUE
  one_mode <- kind != "two-mode"
  both <- kind == "undirected"
  if (both) tie <- tie | t(tie)
  if (!is.null(occupied)) tie <- tie | occupied
  tries <- per_tie * n_ties
  first <- sample.int(n_ties, tries, replace = TRUE)
  second <- sample.int(n_ties, tries, replace = TRUE)
  # An undirected tie may be joined at either end.
  turn <- if (both) sample.int(2L, tries, replace = TRUE) == 2L else logical(tries)
  made <- 0L
  for (s in seq_len(tries)) {
    i <- first[s]
    j <- second[s]
    if (i == j) next
    a <- from[i]; b <- to[i]
    c <- from[j]; d <- to[j]
    if (turn[s]) { c <- to[j]; d <- from[j] }
    if (one_mode && (a == d || c == b)) next
    if (tie[a, d] || tie[c, b]) next
    tie[a, b] <- tie[c, d] <- FALSE
    tie[a, d] <- tie[c, b] <- TRUE
    if (both) {
      tie[b, a] <- tie[d, c] <- FALSE
      tie[d, a] <- tie[b, c] <- TRUE
    }
    to[i] <- d
    from[j] <- c
    to[j] <- b
    made <- made + 1L
  }
  m[off] <- 0
  if (both) m[t(off)] <- 0
  m[cbind(from, to)] <- value
  if (both) m[cbind(to, from)] <- value
  list(m = m, swapped = made / tries)
}

# A randomised copy of a network array: every relation swapped on its own.
randomise_network <- function(M, two_mode) {
  swapped <- numeric(dim(M)[3])
  for (r in seq_len(dim(M)[3])) {
    m <- M[, , r]
    dim(m) <- dim(M)[1:2]
    kind <- if (two_mode) "two-mode" else if (isSymmetric(unname(m))) "undirected" else "directed"
    out <- swap_ties(m, kind)
    M[, , r] <- out$m
    swapped[r] <- out$swapped
  }
  list(M = M, swapped = swapped)
}

# The table of fits (k, rows, cols, crit) of a fit or a range.
fit_table <- function(x) {
  if (inherits(x, "quorvane_fit_range")) return(as.data.frame(x))
  k <- dim(x$image)[1:2]
  label <- if (x$two_mode) paste(k, collapse = "x") else as.character(k[1])
  as.data.frame(structure(stats::setNames(list(x), label), class = "quorvane_fit_range"))
}

compare_random <- function(fit, n = 100, seed = NULL, ..., progress = interactive()) {
  check_blockmodel(fit, "fit", "fits")
  n <- check_count(n, "n", 2)
  seed <- check_seed(seed)
  if (is.null(seed)) seed <- sample.int(native_limit, 1L)
  check_flag(progress, "progress")
  dots <- list(...)
  own <- c("network", "k", "seed", "attr", "directed", "transform", "progress")
  if (length(dots) && (is.null(names(dots)) || any(!nzchar(names(dots))) ||
                       !all(names(dots) %in% setdiff(names(formals(fit_blockmodel)), own)))) {
    bad <- setdiff(names(dots), setdiff(names(formals(fit_blockmodel)), own))
    stop_arg("...", "takes named arguments of fit_blockmodel() other than ",
             paste0("`", own, "`", collapse = ", "),
             if (length(bad) && nzchar(bad[1])) sprintf("; `%s` is not one", bad[1]))
  }
  fits <- if (inherits(fit, "quorvane_fit_range")) unclass(fit) else list(fit)
  first <- fits[[1]]
  tab <- fit_table(fit)

  # The randomised networks are those the fit measured: values after their
  # transform, binary relations as ties (1 above the threshold, so the
  # threshold becomes 0). Everything else is the fit's own.
  settings <- first$settings
  seen <- model_network(as.array(first$network), settings)
  signed <- inherits(first, "quorvane_balance")
  changes <- list(attr = NULL, directed = TRUE, transform = "none", progress = FALSE)
  # A balance model fixes its own values and ties.
  if (signed) changes$transform <- NULL
  else if (any(settings$approach == "bin")) changes$threshold <- 0
  changes[names(dots)] <- dots

  streams <- start_streams(seed, n)
  random <- matrix(NA_real_, n, nrow(tab), dimnames = list(NULL, as.character(tab$k)))
  swapped <- matrix(NA_real_, n, dim(seen)[3])
  slow <- matrix(FALSE, n, nrow(tab))
  for (i in seq_len(n)) {
    drawn <- with_stream(streams[[i]], {
      randomise <- if (signed) randomise_signed else randomise_network
      c(randomise(seen, first$two_mode), list(seed = sample.int(native_limit, 1L)))
    })
    changes[c("network", "seed")] <- list(drawn$M, drawn$seed)
    # Advice on the fits of randomised networks (trivial, unconverged,
    # sparse) concerns networks the user never made; unconverged fits are
    # told once, below.
    fitted <- withCallingHandlers(refit(fit, changes, arg = "fit"), quorvane_fit_note = function(w) {
      invokeRestart(if (inherits(w, "warning")) "muffleWarning" else "muffleMessage")
    })
    fitted <- if (inherits(fitted, "quorvane_fit_range")) unclass(fitted) else list(fitted)
    random[i, ] <- vapply(fitted, `[[`, double(1), "crit")
    slow[i, ] <- vapply(fitted, unconverged, logical(1))
    swapped[i, ] <- drawn$swapped
    if (progress) message(sprintf("quorvane: %d of %d randomised networks fitted", i, n))
  }

  slow <- colSums(slow)
  if (any(slow > 0)) {
    fit_note(sprintf(paste0(
      "the search has probably not converged on some randomised networks (%s): their ",
      "criteria may lie too high, which widens the gap; give more starts (`n_starts`)"),
      paste(sprintf("k = %s: %d of %d", tab$k[slow > 0], slow[slow > 0], n), collapse = ", ")))
  }
  observed <- tab$crit
  mean <- colMeans(random)
  sd <- apply(random, 2, stats::sd)
  gap <- ifelse(sd > 0, (mean - observed) / sd,
                ifelse(mean == observed, 0, sign(mean - observed) * Inf))
  out <- data.frame(k = tab$k)
  if (first$two_mode) {
    out$rows <- tab$rows
    out$cols <- tab$cols
  }
  out$observed <- observed
  out$mean <- unname(mean)
  out$sd <- unname(sd)
  out$difference <- unname(mean) - observed
  out$gap <- unname(gap)
  out$p <- (1 + colSums(random <= rep(observed, each = n))) / (n + 1)
  choice <- suggest_k(out, n)
  structure(list(table = out, random = random, swapped = colMeans(swapped), n = n,
                 seed = seed, relations = dimnames(seen)[[3]],
                 suggested_k = choice$k, reason = choice$reason),
            class = "quorvane_random_baseline")
}

# A gap of 3 standard deviations or more: k clusters find more in the
# network than in the randomised ones (or, at -3 or less, less).
gap_stands_out <- 3

# The suggested k of a baseline table, with its reason: the smallest k
# that finds more than the randomised networks (gap of 3 or more) and
# after which the next k of the range adds little to the difference: less
# than a tenth of it, or no more than the spread of its own randomised
# criteria, sd * sqrt(1 + 1/n) (the one-standard-error rule of the gap
# statistic). Beyond the number of groups a network has, further clusters
# fit it little better than they fit random networks, so the difference
# levels off. NA when no k finds more than the randomised networks, when
# the difference still grows at the end of the range, or when the k of a
# two-mode range do not form one sequence.
suggest_k <- function(tab, n) {
  size <- if (is.null(tab$rows)) cbind(tab$k, tab$k) else cbind(tab$rows, tab$cols)
  at <- order(size[, 1], size[, 2])
  size <- size[at, , drop = FALSE]
  tab <- tab[at, , drop = FALSE]
  none <- function(reason) list(k = if (is.null(tab$rows)) NA_integer_ else NA_character_,
                                reason = reason)
  if (nrow(tab) < 2) return(none("a single k is no choice; give a range of k"))
  if (any(diff(size[, 2]) < 0))
    return(none("the k of the two-mode range do not grow in both modes together"))
  standing <- tab$gap >= gap_stands_out
  if (!any(standing))
    return(none(sprintf("no k stands out: none fits the network better than its randomised networks by %d sd or more",
                        gap_stands_out)))
  last <- nrow(tab)
  d <- tab$difference
  little <- pmax(tab$sd[-1] * sqrt(1 + 1 / n), 0.1 * d[-last])
  levels_off <- c(d[-1] - d[-last] <= little, FALSE)
  chosen <- which(standing & levels_off)
  if (!length(chosen))
    return(none(sprintf("the difference still grows at the end of the range (k = %s); fit larger k",
                        tab$k[last])))
  i <- chosen[1]
  list(k = tab$k[i], reason = sprintf(paste0(
    "the smallest k that fits better than the randomised networks by %d sd or more ",
    "(gap %s) and after which k = %s adds little to the difference (less than a tenth, ",
    "or no more than its randomised sd)"),
    gap_stands_out, format(round(tab$gap[i], 1)), tab$k[i + 1]))
}

as.data.frame.quorvane_random_baseline <- function(x, row.names = NULL, optional = FALSE, ...) {
  out <- x$table
  if (!is.null(row.names)) rownames(out) <- row.names
  out
}

print.quorvane_random_baseline <- function(x, ...) {
  cat(sprintf("Criterion against %d randomised networks with the same degrees, seed %s\n",
              x$n, format(x$seed)))
  tab <- x$table
  shown <- data.frame(k = tab$k, observed = tab$observed,
                      random = sprintf("%s (sd %s)", format(round(tab$mean, 1), nsmall = 1),
                                       format(round(tab$sd, 2), nsmall = 2)),
                      difference = round(tab$difference, 1), gap = round(tab$gap, 2),
                      p = signif(tab$p, 2))
  print(shown, row.names = FALSE, right = TRUE)
  cat("difference: how far the criterion lies below the randomised mean;",
      "gap: in standard deviations\n")
  range <- sprintf("k = %s", if (nrow(tab) > 2) paste(tab$k[1], "to", tab$k[nrow(tab)])
                            else paste(tab$k, collapse = ", "))
  text <- if (is.na(x$suggested_k)) sprintf("No suggested k among %s: %s", range, x$reason)
          else sprintf("Suggested k = %s among %s: %s", x$suggested_k, range, x$reason)
  writeLines(strwrap(text, exdent = 2))
  worse <- tab$gap <= -gap_stands_out
  if (any(worse))
    writeLines(strwrap(sprintf(paste0(
      "Negative gap at k = %s: the network fits these blocks worse than random networks with ",
      "its degrees do: its ties are arranged against them (other block types or another ",
      "approach may suit it), or the search has not converged on it (more starts, ",
      "`n_starts`)"), paste(tab$k[worse], collapse = ", ")), exdent = 2))
  low <- x$swapped < 0.05
  if (any(low))
    cat(sprintf(paste("Few ties could move (%s of the swaps) in %s: the randomised networks",
                      "are close to the network\n"),
                paste(sprintf("%.0f%%", 100 * x$swapped[low]), collapse = ", "),
                paste(x$relations[low], collapse = ", ")))
  invisible(x)
}

plot.quorvane_random_baseline <- function(x, main = c("Criterion by number of clusters",
                                                      "Gap to randomised networks"), ...) {
  tab <- x$table
  tab$low <- tab$mean - 2 * tab$sd
  tab$high <- tab$mean + 2 * tab$sd
  main <- rep_len(main, 2)
  op <- graphics::par(mfrow = c(1, 2))
  on.exit(graphics::par(op))
  k_lines(tab, list(observed = "observed", random = "mean"), band = c("low", "high"),
          main = main[1], ...)
  graphics::legend("bottomleft", legend = c("observed", "randomised: mean, 2 sd"),
                   lty = 1:2, pch = c(1, 16), bty = "n", cex = 0.8)
  k_lines(tab, list(gap = "gap"), ylab = "standardised gap", main = main[2], ...)
  graphics::abline(h = 0, col = "grey50")
  invisible(x)
}
