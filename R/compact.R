# Networks kept by their non-zero cells. A sparse network of a thousand
# units is a few hundred kilobytes of ties but eight megabytes as a dense
# array per relation, and every fit of a range kept its own copy. The
# compact form holds the positions and values of the cells that are not
# plain zeros (NaN and -0 included, so the array comes back bit for bit);
# as.array() gives the array back, and [, dim and dimnames treat it as one.

compact_network <- function(M) {
  keep <- is.na(M) | M != 0 | 1 / M < 0
  # A kept cell costs its position and its value, 12 bytes or more against
  # 8 for a dense cell: compact only where that saves at least half.
  if (sum(keep) * 12 > length(M) * 4) return(M)
  at <- which(keep)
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
