# Networks kept by their non-zero cells. A sparse network of a thousand
# units is a few hundred kilobytes of ties but eight megabytes as a dense
# array per relation, and every fit of a range kept its own copy. The
# compact form holds the positions and values of the cells that are not
# plain zeros (NaN and -0 included, so the array comes back bit for bit);
# as.array() gives the array back, and [, dim and dimnames treat it as one.

# The positions of n cells in consecutive chunks of at most `size`: a pass
# over a large network a chunk at a time holds only a chunk's temporaries.
cell_chunks <- function(n, size = 2^18) {
  lapply(seq_len(ceiling(n / size)), function(c) seq.int((c - 1) * size + 1, min(n, c * size)))
}

compact_network <- function(M) {
  # A kept cell costs its position and its value, 12 bytes or more against
  # 8 for a dense cell: compact only where that saves at least half. The
  # cells are read in chunks, so that a dense network is never copied whole.
  n <- length(M)
  at <- list()
  kept <- 0
  for (i in cell_chunks(n)) {
    x <- M[i]
    keep <- which(is.na(x) | x != 0 | 1 / x < 0)
    kept <- kept + length(keep)
    if (kept * 12 > n * 4) return(M)
    at[[length(at) + 1L]] <- i[keep]
  }
  at <- if (length(at)) unlist(at) else integer(0)
  structure(list(at = at, value = M[at], dim = dim(M), dimnames = dimnames(M)),
            class = "quorvane_network")
}

as.array.quorvane_network <- function(x, ...) {
  M <- array(0, x$dim, x$dimnames)
  M[x$at] <- x$value
  M
}

dim.quorvane_network <- function(x) x$dim

dimnames.quorvane_network <- function(x) x$dimnames

`[.quorvane_network` <- function(x, ...) as.array(x)[...]

print.quorvane_network <- function(x, ...) {
  cat(sprintf(paste("Network of %s, %s; %s of %s cells not 0, kept compactly",
                    "(as.array() gives the array)\n"),
              paste(x$dim[1:2], collapse = " x "), counted(x$dim[3], "relation"),
              format(length(x$at), big.mark = ","), format(prod(x$dim), big.mark = ",")))
  invisible(x)
}
