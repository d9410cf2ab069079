# Starts that see the structure of valued networks: an alternation of block
# means and assignments, as k-means alternates centres and assignments.
# Given a partition, every block gets the mean of its cells; every unit then
# joins the cluster whose blocks its row and column are nearest to, in sums
# of squares over all relations. A fixed point groups units of like ties to
# and from every cluster, which is what homogeneity and valued blocks
# measure, and the exact search starts from there in a few passes instead of
# thousands. Deterministic: no random draws.

# Codes after at most `iter` alternations from `codes` (one-mode units
# 1..k), brought within the size limits; the codes themselves when the
# alternation cannot keep them there.
block_means_codes <- function(codes, M, k, min_units, max_units, iter = 30L) {
  block_means_fit(codes, means_cells(M), k, min_units, max_units, iter)$codes
}

# The cells of every relation without the diagonal, which the alternation
# leaves out, scaled by power_scaled: the assignments stay as they are.
means_cells <- function(M) {
  n <- dim(M)[1]
  M <- power_scaled(M)
  lapply(seq_len(dim(M)[3]), function(r) {
    m <- matrix(M[, , r], n, n)
    diag(m) <- 0
    m
  })
}

# The alternation on the cells `x` (means_cells): list(codes, loss), the
# loss being the sum of squares about the block means less that of the
# cells themselves.
block_means_fit <- function(codes, x, k, min_units, max_units, iter = 30L) {
  n <- length(codes)
  sums <- function(codes) {
    Z <- matrix(0, n, k)
    Z[cbind(seq_len(n), codes)] <- 1
    size <- colSums(Z)
    cells <- pmax(outer(size, size) - diag(size, k), 1)
    list(Z = Z, size = size, cells = cells,
         out = lapply(x, function(m) m %*% Z))  # unit i's sums to cluster h
  }
  current <- codes
  for (i in seq_len(iter)) {
    s <- sums(current)
    cost <- matrix(0, n, k)
    for (r in seq_along(x)) {
      into <- crossprod(x[[r]], s$Z)  # sums from cluster h to unit i
      B <- crossprod(s$Z, s$out[[r]]) / s$cells
      # Sums of squares of unit i's cells about the means of cluster c's
      # blocks, without the terms that do not depend on c.
      cost <- cost + rep(B^2 %*% s$size + crossprod(B^2, s$size), each = n) -
        2 * (s$out[[r]] %*% t(B) + into %*% B)
    }
    if (!all(is.finite(cost))) break
    new <- max.col(-cost, ties.method = "first")
    if (identical(new, current)) break
    current <- new
  }
  fitted <- fit_sizes(as.integer(current), k, min_units, max_units)
  if (is.null(fitted)) fitted <- codes
  s <- sums(fitted)
  loss <- -sum(vapply(s$out, function(o) sum(crossprod(s$Z, o)^2 / s$cells), double(1)))
  list(codes = fitted, loss = if (is.finite(loss)) loss else Inf)
}

# A random start refined by block means: the best (by loss) of `tries`
# random partitions of the problem, each refined. A random partition can
# end at a fixed point that merges two groups and splits another, from
# which the exact search needs hundreds of passes; the best of three
# rarely does.
block_means_random <- function(problem, tries = 3L) {
  x <- means_cells(problem$M)
  fits <- lapply(seq_len(tries), function(i) {
    block_means_fit(random_codes(problem), x, problem$k, problem$min_units, problem$max_units)
  })
  fits[[which.min(vapply(fits, `[[`, double(1), "loss"))]]$codes
}

# Whether a problem's starts are refined by block means: one-mode, and no
# relation of the binary approach (whose blocks are judged by ties, not by
# values near a mean).
refines_by_means <- function(problem, model) {
  !problem$two_mode && all(model$approach != "bin")
}

# Whether block means can mislead the fit: valued regular and functional
# blocks judge the largest (or summed) values of rows and columns, not
# values near a mean, so a refinement can leave the fit's best partition for
# a poorer one (the weighted UK faculty at k = 3: about 65 from the refined
# cuts, 18 from the cuts themselves). Such fits keep each structured cut or
# its refinement, whichever the fit's criterion prefers, and their random
# starts are not refined.
means_can_mislead <- function(model) {
  any(model$approach == "val") && any(unlist(model$blocks) %in% regular_types)
}

# The structured cuts of a problem refined by block means, named by origin.
# In general only the refined cut of the least loss: cuts that put most
# units into one cluster (average linkage of a sparse network, say) end at
# fixed points that the search needs hundreds of passes to leave. Where
# block means can mislead the fit (means_can_mislead), every cut or its
# refinement, by the fit's criterion.
refined_cuts <- function(cuts, problem, model) {
  if (!length(cuts)) return(cuts)
  x <- means_cells(problem$eval$M)
  means <- lapply(cuts, block_means_fit, x = x, k = problem$k, min_units = problem$min_units,
                  max_units = problem$max_units)
  refined <- lapply(means, `[[`, "codes")
  names(refined) <- paste(names(cuts), "+ means")
  if (!means_can_mislead(model)) {
    best <- which.min(vapply(means, `[[`, double(1), "loss"))
    return(refined[best])
  }
  n <- length(cuts)
  pick <- vapply(seq_len(n), function(i) {
    if (canonical_crit(refined[[i]], problem) < canonical_crit(cuts[[i]], problem)) i + n else i
  }, double(1))
  c(cuts, refined)[pick]
}
