# Fits of a range of numbers of clusters: a list of fits named by k ("3",
# or "2x3" for two-mode), with a table, a plot of the criterion against k,
# and the fit of one k by name: fits[["3"]].

fit_range <- function(fits, ks, call) {
  structure(stats::setNames(fits, ks$labels), call = call, class = "quorvane_fit_range")
}

getCall.quorvane_fit_range <- function(x, ...) attr(x, "call")

# The fit of one k by name ("3", "2x3") or by position; a k that was not
# fitted is named in the error, with the ones that were.
`[[.quorvane_fit_range` <- function(x, i, ...) {
  fits <- unclass(x)
  one <- length(i) == 1 && !is.na(i)
  found <- one && (if (is.character(i)) i %in% names(fits) else i >= 1 && i <= length(fits))
  if (!found) {
    asked <- if (!one) "select one fit" else if (is.character(i)) {
      sprintf("no fit of k = %s", i)
    } else sprintf("no fit at position %s", format(i))
    last <- length(fits)
    stop(sprintf("%s; the range holds the fits of k = %s: x[[\"%s\"]] to x[[\"%s\"]], or x[[1]] to x[[%d]]",
                 asked, paste(names(fits), collapse = ", "), names(fits)[1], names(fits)[last], last),
         call. = FALSE)
  }
  fits[[i]]
}

# Some fits of a range, x[2:3] or x[c("2", "4")]: the range of those k, with
# the call of those k for update() and compare_random().
`[.quorvane_fit_range` <- function(x, i, ...) {
  fits <- unclass(x)[i]
  if (!length(fits) || anyNA(names(fits))) {
    stop(sprintf("select fits of the range, of k = %s", paste(names(x), collapse = ", ")),
         call. = FALSE)
  }
  out <- structure(fits, call = attr(x, "call"), class = "quorvane_fit_range")
  tab <- as.data.frame(out)
  attr(out, "call")$k <- if (fits[[1]]$two_mode) cbind(rows = tab$rows, cols = tab$cols)
                         else tab$k
  out
}

as.data.frame.quorvane_fit_range <- function(x, row.names = NULL, optional = FALSE, ...) {
  check_blockmodel(x, "x", "range")
  fits <- unclass(x)
  count <- function(what) vapply(fits, function(f) as.integer(f[[what]]), integer(1))
  two_mode <- fits[[1]]$two_mode
  k <- if (two_mode) names(fits) else as.integer(names(fits))
  out <- data.frame(k = k, row.names = row.names)
  if (two_mode) {
    out$rows <- vapply(fits, function(f) dim(f$image)[1], integer(1))
    out$cols <- vapply(fits, function(f) dim(f$image)[2], integer(1))
  }
  out$crit <- vapply(fits, `[[`, double(1), "crit")
  out$n_reached <- count("n_reached")
  out$n_starts <- count("n_starts")
  out$optima <- vapply(fits, function(f) as.integer(f$spread$optima), integer(1))
  out$trivial <- vapply(fits, is_trivial, logical(1))
  rownames(out) <- row.names
  out
}

print.quorvane_fit_range <- function(x, ...) {
  check_blockmodel(x, "x", "range")
  fits <- unclass(x)
  cat(sprintf("Blockmodels for %d number%s of clusters, seed %s\n", length(fits),
              if (length(fits) == 1) "" else "s", format(fits[[1]]$settings$fit$seed)))
  tab <- as.data.frame(x)
  shown <- data.frame(k = tab$k, criterion = tab$crit,
                      reached = sprintf("%d of %d", tab$n_reached, tab$n_starts),
                      optima = tab$optima, check.names = FALSE)
  # What the print of each fit notes, in a word.
  words <- c(time = "time limit", unconverged = "not converged", degenerate = "degenerate",
             unidentified = "not identified")
  shown$note <- vapply(seq_along(fits), function(i) {
    notes <- words[intersect(names(words), names(fit_notes(fits[[i]])))]
    paste(c(if (tab$trivial[i]) "trivial", notes), collapse = ", ")
  }, character(1))
  if (all(shown$note == "")) shown$note <- NULL
  print(shown, row.names = FALSE, right = TRUE)
  cat(sprintf("The fit of one k: x[[\"%s\"]]\n", names(fits)[1]))
  invisible(x)
}

plot.quorvane_fit_range <- function(x, xlab = NULL, ylab = "criterion",
                                    main = "Criterion by number of clusters", ...) {
  check_blockmodel(x, "x", "range")
  k_lines(as.data.frame(x), list(crit = "crit"), xlab = xlab, ylab = ylab, main = main, ...)
  invisible(x)
}
