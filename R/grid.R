# The values a fit's search runs on. The native search forms the errors of
# its trials from maintained summaries wherever these give the bits of the
# cell-by-cell evaluation: tie values on one binary grid whose sums (of
# absolute values, of squares) stay within 2^52 of its units, and at most
# 64 distinct values where line maxima or absolute deviations are
# summarised. Values off such a grid are mapped onto the finest one that
# keeps within those bounds, for the search only: every start's criterion
# is that of its partition on the original values, and the best partition
# is finally searched from cell by cell on the original values (see
# polish_best), so that the fit's partition is a local optimum of the
# original problem and its criterion the one evaluate_blockmodel gives.

# The summaries' bound. The checks below take the sums of the values already
# rounded, and combine them at least as strictly as the native check does, so
# that values they accept are summarised.
grid_budget <- 2^52
grid_levels <- 64
grid_finest <- 32    # the finest grid the summaries take is 2^-32

# Whether relation r's measures summarise line maxima or value counts,
# which the summaries hold for at most 64 distinct values.
grid_needs_levels <- function(model, r) {
  types <- unique(unlist(model$blocks[, , r]))
  line <- c("cfn", "rfn", "reg", "cre", "rre")
  switch(model$approach[r],
         bin = FALSE,
         val = any(c("cfn", "rfn") %in% types) ||
           (model$summary[r] == "max" && any(line %in% types)),
         hom = any(c("cfn", "rfn") %in% types) ||
           (model$summary[r] == "max" && any(line %in% types)) ||
           (model$deviation[r] == "ad" && any(c("nul", "com", "avg") %in% types)))
}

# Whether relation r has valued regular blocks of maxima or sums.
grid_charges_cells <- function(model, r) {
  model$approach[r] == "val" && model$summary[r] != "mean" &&
    any(c("reg", "cre", "rre") %in% unlist(model$blocks[, , r]))
}

# Whether the values X (units of the grid) of relation r, with the
# pre-specified values P (units, largest absolute), stay within the bounds
# of the summaries.
grid_within <- function(X, P, model, r) {
  nn <- length(X)
  U <- sum(abs(X))
  A <- max(abs(X), 0)
  # A two-mode network's embedding adds zeros.
  if (grid_needs_levels(model, r) && length(unique(c(0, X))) > grid_levels) return(FALSE)
  ok <- U + nn * P <= grid_budget
  # Valued regular blocks of maxima or sums charge every cell its line's
  # shortfall: n^2 times the values and p within the bound.
  if (grid_charges_cells(model, r)) ok <- ok && nn * (U + P) <= grid_budget
  if (model$approach[r] == "hom") {
    ok <- ok && if (model$deviation[r] == "ss") {
      S <- sum(X * X)
      U * U <= grid_budget && S + 2 * P * U + nn * P * P <= grid_budget
    } else {
      2 * U + 2 * nn * (A + P) <= grid_budget
    }
  }
  ok
}

# The exponent e of the finest grid 2^-e on which relation r's values x
# (with the pre-specified values p) stay within the bounds: a first guess
# from the sums of the values, lowered until the rounded values fit.
grid_exponent <- function(x, p, model, r) {
  nn <- length(x)
  top <- max(abs(x), abs(p), .Machine$double.xmin)
  scale <- (sum(abs(x)) + nn * max(abs(p))) *
    if (model$approach[r] == "hom") 2 * max(sum(abs(x)), 1) else 1
  if (grid_charges_cells(model, r)) scale <- nn * (sum(abs(x)) + max(abs(p)))
  e <- floor(log2(grid_budget / max(scale, .Machine$double.xmin)) /
               if (model$approach[r] == "hom") 2 else 1)
  e <- min(e, 1000 - ceiling(log2(top)))
  for (i in 1:200) {
    X <- round(ldexp(x, e))
    if (grid_within(X, max(abs(round(ldexp(p, e)))), model, r)) return(e)
    e <- e - 1
  }
  NA
}

ldexp <- function(x, e) x * 2^e

# Values of a relation whose measures count value levels, with more
# distinct values than the summaries count, each replaced by the nearest of
# 63 of them spread evenly over their order (quantiles, so that many small
# values and a few large ones, as of flows, stay apart), leaving room for
# the zeros that a two-mode network's embedding adds.
grid_merge_levels <- function(x) {
  distinct <- sort(unique(c(0, x)))
  if (length(distinct) <= grid_levels) return(x)
  keep <- distinct[unique(round(seq(1, length(distinct), length.out = grid_levels - 1)))]
  x[] <- keep[findInterval(x, (keep[-1] + keep[-length(keep)]) / 2) + 1L]
  x
}

# The pre-specified values of relation r that its measures read.
grid_prespec <- function(model, r) {
  types <- unique(unlist(model$blocks[, , r]))
  model$prespec[types, r]
}

# The search's values and model: list(values, model, exponent) when the
# values are mapped to a grid (none when they already lie on one the
# summaries take, or on none), and `evaluation`: "summaries", "summaries on
# a grid" or "cell by cell", with its reason in `why` where the model has a
# measure the summaries do not cover.
search_grid <- function(values, model) {
  if (!is.finite(sum(values)) && any(!is.finite(values))) return(list(evaluation = "cell by cell"))
  measured <- which(model$approach != "bin")
  if (!length(measured)) return(list(evaluation = "summaries"))
  for (r in measured) {
    # Squares about the larger of p and the own mean are summarised only
    # where that is always p.
    larger <- model$approach[r] == "hom" && model$deviation[r] == "ss" &&
      model$centre[r] == "larger"
    centred <- intersect(c("com", "avg"), unique(unlist(model$blocks[, , r])))
    if (larger && any(model$prespec[centred, r] < max(values[, , r]))) {
      return(list(evaluation = "cell by cell", why = paste0(
        "centre = \"larger\" takes a block's own centre where it exceeds `prespec`, which ",
        "the summaries do not cover while `prespec` is below the largest tie value; a ",
        "`prespec` at least the largest value, or centre = \"own\" or \"prespec\", would ",
        "make it fast")))
    }
  }
  original <- values
  for (r in measured) {
    if (grid_needs_levels(model, r)) values[, , r] <- grid_merge_levels(values[, , r])
  }
  e <- min(vapply(measured, function(r) {
    grid_exponent(values[, , r], grid_prespec(model, r), model, r)
  }, double(1)))
  if (is.na(e)) return(list(evaluation = "cell by cell"))
  on_grid <- identical(values, original) && all(vapply(measured, function(r) {
    x <- ldexp(values[, , r], e)
    all(x == round(x))
  }, logical(1)))
  if (on_grid && e >= 0) return(list(evaluation = "summaries"))
  # Scaling every value by 2^e scales every error by 2^e (squares: 4^e),
  # which leaves the comparisons of the search unchanged when all relations
  # scale alike; otherwise the values keep their scale, on a grid of 2^-e
  # for e from 0 to 32.
  degree <- ifelse(model$approach[measured] == "hom" & model$deviation[measured] == "ss", 2, 1)
  scaled <- length(measured) == model$nRel && length(unique(degree)) == 1
  if (!scaled) e <- min(max(e, 0), grid_finest)
  unit <- if (scaled) 1 else 2^-e
  for (r in measured) {
    values[, , r] <- round(ldexp(values[, , r], e)) * unit
    model$prespec[, r] <- round(ldexp(model$prespec[, r], e)) * unit
  }
  list(values = values, model = model, exponent = e, evaluation = "summaries on a grid")
}

# The search problem on the values the search runs on: the original values
# where the summaries take them, else the grid's where the summaries take
# those, keeping the problem on the original values for the final search
# (problem$exact); problem$evaluation says which, and why not.
grid_problem <- function(problem, values, model) {
  # Its trials are evaluated cell by cell where bounds from floating sums of
  # the values do not decide them, which gives the same results.
  exact <- c(problem, native_problem(problem, values, model), list(screened = TRUE))
  grid <- search_grid(values, model)
  if (!is.null(grid$values)) {
    gridded <- c(problem, native_problem(problem, grid$values, grid$model))
    if (summarised(gridded)) {
      gridded$exact <- exact
      gridded$evaluation <- list(evaluation = grid$evaluation, exponent = grid$exponent)
      return(gridded)
    }
  }
  if (is.null(grid$why) && !summarised(exact)) {
    grid$why <- paste0("no grid within the bounds of the summaries holds the tie values or ",
                       "`prespec`; values that are integers (or halves, quarters, ...) of ",
                       "moderate size, or fewer distinct values, would make it fast")
  }
  exact$evaluation <- if (is.null(grid$why)) list(evaluation = "summaries") else {
    list(evaluation = "cell by cell", why = grid$why, screened = screens(exact, values, model))
  }
  exact
}

# Whether the native search rejects trials by bounds before it reads their
# cells: one-mode searches of finite values whose blocks all weigh more
# than 0.
screens <- function(problem, values, model) {
  !isTRUE(problem$two_mode_native) && all(is.finite(values)) &&
    all(unlist(model$weights) > 0)
}

# Whether the native search evaluates every relation of a problem from
# summaries (asked for a partition of the units in turn, of either mode).
summarised <- function(problem) {
  rows <- rep_len(seq_len(problem$kr), problem$nr)
  cols <- rep_len(seq_len(problem$k - problem$kr), problem$n - problem$nr)
  all(search_from_summaries(join_codes(rows, cols, problem), problem))
}

# The starts of a fit (search_starts) on the search's values; workers get
# the problem without its original values, which only the final search
# reads.
search_then_polish <- function(tasks, problem, model, opts, started) {
  searched <- search_starts(tasks, problem[names(problem) != "exact"], model, opts, started)
  polish_best(searched, problem, opts)
}

# The best partition of a gridded search (the first start's that reached the
# best criterion) searched from once more cell by cell on the original values
# (problem$exact); the starts that reached it get the result. That search
# draws from stream n_starts + 1 of the seed, so the result does not depend
# on the workers.
polish_best <- function(searched, problem, opts) {
  exact <- problem$exact
  if (is.null(exact)) return(searched)
  results <- searched$results
  crit <- vapply(results, function(r) r$crit[1], double(1))
  best <- suppressWarnings(min(crit, na.rm = TRUE))
  at <- which(!is.na(crit) & crit == best)
  if (!length(at)) return(searched)
  final <- results[[at[1]]]$found[[1]]
  stream <- stream_source(opts$seed)(length(searched$tasks) + 1L)[[1]]
  polished <- fit_one_start(list(start = final, stream = stream), exact)
  for (i in at) {
    if (!identical(results[[i]]$found[[1]], final)) next
    searched$results[[i]] <- polished
    searched$results[[i]]$passes <- results[[i]]$passes + polished$passes
  }
  searched
}

# A fit whose trials are evaluated cell by cell says so once, with how
# (all, or those that bounds do not reject) and why.
message_cellwise <- function(fits) {
  notes <- unique(unlist(lapply(fits, function(f) {
    why <- f$settings$fit$evaluation_why
    how <- if (isTRUE(f$settings$fit$evaluation_screened)) {
      paste("cell by cell every trial that bounds from floating sums do not reject,",
            "which is slow where they reject few")
    } else "every trial cell by cell, which is slow"
    if (!is.null(why)) paste0("quorvane: the search evaluates ", how, ": ", why)
  })))
  for (note in notes) fit_note(note, message)
}

# The values of a regular-equivalence start. Its matching of a tie stops at
# a perfect match, which whole values give often and real values almost
# never (three times the cost at 200 units). So where the values lie on no
# grid the summaries take (the search runs on a grid they were mapped to,
# or cell by cell) and are not all whole, each relation's values are
# rounded to whole steps of 1/re_levels of its largest absolute value,
# ties staying ties (at least one step): a start needs only a rough
# clustering. Other values are handed on unchanged.
re_levels <- 16

re_values <- function(M, problem) {
  off_grid <- !is.null(problem$exact) || identical(problem$evaluation$evaluation, "cell by cell")
  if (!off_grid || !isFALSE(all(M == round(M)))) return(M)
  for (r in seq_len(dim(M)[3])) {
    x <- M[, , r]
    top <- max(abs(x))
    if (!is.finite(top) || top == 0) next
    q <- round(x / top * re_levels)
    small <- q == 0 & x != 0
    q[small] <- sign(x[small])
    M[, , r] <- q
  }
  M
}
