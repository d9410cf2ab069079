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
  n <- dim(M)[1]
  x <- lapply(seq_len(dim(M)[3]), function(r) {
    m <- matrix(M[, , r], n, n)
    diag(m) <- 0
    m
  })
  current <- codes
  for (i in seq_len(iter)) {
    Z <- matrix(0, n, k)
    Z[cbind(seq_len(n), current)] <- 1
    size <- colSums(Z)
    cells <- pmax(outer(size, size) - diag(size, k), 1)
    cost <- matrix(0, n, k)
    for (m in x) {
      out <- m %*% Z           # unit i's sums to cluster h
      into <- crossprod(m, Z)  # sums from cluster h to unit i
      B <- crossprod(Z, out) / cells
      # Sums of squares of unit i's cells about the means of cluster c's
      # blocks, without the terms that do not depend on c.
      cost <- cost + rep(B^2 %*% size + crossprod(B^2, size), each = n) -
        2 * (out %*% t(B) + into %*% B)
    }
    new <- max.col(-cost, ties.method = "first")
    if (identical(new, current)) break
    current <- new
  }
  fitted <- fit_sizes(as.integer(current), k, min_units, max_units)
  if (is.null(fitted)) codes else fitted
}

# Whether a problem's starts are refined by block means: one-mode, and no
# relation of the binary approach (whose blocks are judged by ties, not by
# values near a mean).
refines_by_means <- function(problem, model) {
  !problem$two_mode && all(model$approach != "bin")
}
