# Block tables: the density or mean value of every block beside its type
# and error, and the blockmodel as one row per block and relation.

# Share of ties (binary approach) or mean value (valued and homogeneity
# approaches) of every block, kr x kc x nRel, from the network as the
# criterion sees it (model_network: binary relations as 0/1 ties). On
# one-mode networks a block of a cluster with itself leaves out its diagonal
# unless the relation's diagonal is judged plainly. Blocks without cells are
# NA.
block_densities <- function(M, row_codes, kr, col_codes, kc, diag, one_mode) {
  b <- block_sums(M, row_codes, kr, col_codes, kc, diag, one_mode)
  ifelse(b$cells > 0, b$sums / b$cells, NA_real_)
}

# The totals of the values of every block and relation, and the numbers of
# their cells (without the diagonal where the model leaves it apart).
block_sums <- function(M, row_codes, kr, col_codes, kc, diag, one_mode) {
  d <- dim(M)
  member <- function(codes, k) outer(codes, seq_len(k), "==") * 1
  R <- member(row_codes, kr)
  C <- member(col_codes, kc)
  size_r <- colSums(R)
  size_c <- colSums(C)
  sums <- cells <- array(NA_real_, c(kr, kc, d[3]))
  for (r in seq_len(d[3])) {
    m <- M[, , r, drop = FALSE]
    dim(m) <- d[1:2]
    s <- crossprod(R, m %*% C)
    n <- outer(size_r, size_c)
    if (one_mode && diag[r] != "plain") {
      own <- cbind(seq_len(kr), seq_len(kr))
      s[own] <- s[own] - as.vector(crossprod(R, diag(m)))
      n[own] <- n[own] - size_r
    }
    sums[, , r] <- s
    cells[, , r] <- n
  }
  list(sums = sums, cells = cells)
}

# What the density of a relation is under its approach.
density_title <- function(approach) {
  ifelse(approach == "bin", "Block densities", "Block means")
}

# Blocks of an image of dimension d, one row per block and relation:
# relations in turn, each read row by row.
block_index <- function(d) {
  expand.grid(col = seq_len(d[2]), row = seq_len(d[1]), rel = seq_len(d[3]))
}

as.data.frame.quorvane_blockmodel <- function(x, row.names = NULL, optional = FALSE, ...) {
  check_blockmodel(x)
  d <- dim(x$image)
  clusters <- if (x$two_mode) x$clusters else list(rows = x$clusters, cols = x$clusters)
  sizes <- if (x$two_mode) {
    list(tabulate(x$partition$rows, d[1]), tabulate(x$partition$cols, d[2]))
  } else rep(list(tabulate(x$partition, d[1])), 2)
  at <- block_index(d)
  cell <- cbind(at$row, at$col, at$rel)
  out <- data.frame(row_cluster = clusters$rows[at$row],
                    col_cluster = clusters$cols[at$col],
                    relation = dimnames(x$image)[[3]][at$rel],
                    type = x$image[cell], error = x$errors[cell],
                    density = x$densities[cell],
                    rows = sizes[[1]][at$row], cols = sizes[[2]][at$col],
                    stringsAsFactors = FALSE)
  if (!is.null(row.names)) row.names(out) <- row.names
  out
}
