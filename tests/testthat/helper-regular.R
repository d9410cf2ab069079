# Small networks and start values for the regular-equivalence tests; the
# routines are called with native_regular, their R versions are in
# helper-independent-regular.R.

# Network with ties i -> j given as a two-column matrix, n units, one relation.
regular_net <- function(n, ties, values = 1) {
  M <- matrix(0, n, n)
  M[ties] <- values
  M
}

# Random network of n units and nRel relations: ties of the given density
# with integer or non-integer values (some negative), optionally some NaN.
regular_random_net <- function(n, nRel, density = 0.4, integer = TRUE,
                               nan = FALSE) {
  values <- if (integer) sample(c(-1, 1, 2, 3), n * n * nRel, TRUE,
                                prob = c(0.1, 0.5, 0.25, 0.15)) else
    round(runif(n * n * nRel, -0.3, 2.5), 3) + 1e-9
  M <- array(ifelse(runif(n * n * nRel) < density, values, 0), c(n, n, nRel))
  if (nan) M[sample(length(M), 2)] <- NaN
  M
}

# Random start values; the upper triangle is noise that must not matter
# where every pair is written.
regular_random_start <- function(n, special = FALSE) {
  E <- matrix(round(runif(n * n), 2), n, n)
  diag(E) <- round(runif(n, 0.5, 1), 2)
  if (special) E[sample(n * n, 3)] <- c(-0.5, NaN, Inf)
  E
}
