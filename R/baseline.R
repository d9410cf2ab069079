# A baseline for the number of clusters: the same fit on networks that keep
# the degrees (and the tie values) of the network but are otherwise random.
# Criteria always fall as clusters are added; how far the fit of each k
# stays below the fits of the randomised networks says whether the
# clusters find structure beyond what the degrees alone produce.

# Ties of a matrix moved by degree-preserving swaps: two ties a->b and c->d
# become a->d and c->b (with their values: a keeps its values, b and d their
# numbers of ties) unless that makes a loop or a tie that exists. `kind` is
# "directed", "undirected" (a symmetric matrix, kept symmetric) or
# "two-mode". Loops stay where they are. Returns the matrix and the share of
# the attempted swaps that were made.
swap_ties <- function(m, kind, per_tie = 10) {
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
  own <- c("network", "k", "seed", "attr", "progress")
  if (length(dots) && (is.null(names(dots)) || any(!nzchar(names(dots))) ||
                       !all(names(dots) %in% setdiff(names(formals(fit_blockmodel)), own)))) {
    bad <- setdiff(names(dots), setdiff(names(formals(fit_blockmodel)), own))
    stop_arg("...", "takes named arguments of fit_blockmodel() other than ",
             paste0("`", own, "`", collapse = ", "),
             if (length(bad) && nzchar(bad[1])) sprintf("; `%s` is not one", bad[1]))
  }
  fits <- if (inherits(fit, "quorvane_fit_range")) unclass(fit) else list(fit)
  first <- fits[[1]]
  call <- if (inherits(fit, "quorvane_fit_range")) attr(fit, "call") else first$call
  if (is.null(call)) stop_arg("fit", "keeps no call to fit again")
  tab <- fit_table(fit)

  # The randomised networks are those the fit measured: binary relations as
  # ties (1 above the threshold, so the threshold becomes 0).
  settings <- first$settings
  seen <- model_network(as.array(first$network), settings)
  call[[1]] <- fit_blockmodel
  call$k <- if (!first$two_mode) tab$k
            else if (nrow(tab) == 1) c(rows = tab$rows, cols = tab$cols)
            else cbind(rows = tab$rows, cols = tab$cols)
  call$attr <- NULL
  if (any(settings$approach == "bin")) call$threshold <- 0
  call$progress <- FALSE
  for (a in names(dots)) call[a] <- list(dots[[a]])
  # The other arguments are evaluated where the caller would evaluate them.
  env <- new.env(parent = parent.frame())
  call$network <- quote(.quorvane_random_network)

  streams <- start_streams(seed, n)
  random <- matrix(NA_real_, n, nrow(tab), dimnames = list(NULL, as.character(tab$k)))
  swapped <- matrix(NA_real_, n, dim(seen)[3])
  slow <- matrix(FALSE, n, nrow(tab))
  for (i in seq_len(n)) {
    drawn <- with_stream(streams[[i]], {
      c(randomise_network(seen, first$two_mode), list(seed = sample.int(native_limit, 1L)))
    })
    env$.quorvane_random_network <- drawn$M
    call$seed <- drawn$seed
    # Advice on the fits of randomised networks (trivial, unconverged,
    # sparse) concerns networks the user never made; unconverged fits are
    # told once, below.
    fitted <- withCallingHandlers(eval(call, env), quorvane_fit_note = function(w) {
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
  structure(list(table = out, random = random, swapped = colMeans(swapped), n = n,
                 seed = seed, relations = dimnames(seen)[[3]]),
            class = "quorvane_random_baseline")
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
