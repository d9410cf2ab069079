# Shared fixtures of the tests, and the random-number state they are drawn
# with: every helper that draws or sets a stream puts back the caller's
# state and generator kind.

# Evaluates expr, then restores the caller's state (none if there was none)
# and kind.
keeping_rng <- function(expr) {
  old <- get0(".Random.seed", envir = globalenv(), inherits = FALSE)
  kind <- RNGkind()
  on.exit({
    suppressWarnings(RNGkind(kind[1], kind[2], kind[3]))
    if (!is.null(old)) {
      assign(".Random.seed", old, envir = globalenv())
    } else if (exists(".Random.seed", envir = globalenv(), inherits = FALSE)) {
      rm(".Random.seed", envir = globalenv())
    }
  })
  expr
}

# Evaluates expr with `stream` as the random-number state.
with_rng_stream <- function(stream, expr) {
  keeping_rng({
    assign(".Random.seed", stream, envir = globalenv())
    expr
  })
}

# Evaluates expr with the generator seeded by `seed` (of the given kind, with
# inversion normals and rejection sampling).
with_rng_seed <- function(seed, expr, kind = "Mersenne-Twister") {
  keeping_rng({
    set.seed(seed, kind = kind, normal.kind = "Inversion", sample.kind = "Rejection")
    expr
  })
}

# A 3 x 3 valued block whose errors under every block type are worked out
# by hand in the tests of the criterion and of valued blocks.
valued_example <- matrix(c(0, 3, 1,
                           2, 0, 0,
                           1, 4, 2), 3, byrow = TRUE)

# A dims[1] x dims[2] x dims[3] network of values 0 to 5 in steps of 0.01,
# each cell a tie with probability p, drawn from `seed`.
valued_network <- function(dims, seed, p = 0.55) {
  with_rng_seed(seed, kind = RNGkind()[1], {
    array(round(runif(prod(dims), 0, 5), 2) * (runif(prod(dims)) < p), dims)
  })
}

# The small networks of the tables of refusals: a binary 6 x 6 network and
# its first four rows (two-mode), with a partition of its six units.
refusal_net <- (valued_network(c(6, 6, 1), 29)[, , 1] > 0) * 1
refusal_two <- refusal_net[1:4, ]
refusal_p <- rep(1:2, 3)
