# Random-number state: the caller's state is always put back, fits draw
# from L'Ecuyer-CMRG streams of their seed, generated networks from a fixed
# generator.

save_rng <- function() {
  list(seed = get0(".Random.seed", envir = globalenv(), inherits = FALSE),
       kind = RNGkind())
}

restore_rng <- function(saved) {
  if (is.null(saved$seed)) {
    suppressWarnings(RNGkind(saved$kind[1], saved$kind[2], saved$kind[3]))
    if (exists(".Random.seed", envir = globalenv(), inherits = FALSE)) {
      rm(".Random.seed", envir = globalenv())
    }
  } else {
    assign(".Random.seed", saved$seed, envir = globalenv())
  }
}

# Evaluates expr with the generator seeded by `seed` (of the given kind,
# inversion normals and rejection sampling, so that a seed means the same
# whatever the caller's generator), then puts the caller's state back.
# Without a seed expr draws from the caller's stream.
with_seed <- function(seed, expr, kind = "Mersenne-Twister") {
  if (is.null(seed)) return(expr)
  saved <- save_rng()
  on.exit(restore_rng(saved))
  set.seed(seed, kind = kind, normal.kind = "Inversion", sample.kind = "Rejection")
  expr
}

# Evaluates expr with `stream` as the random-number state, then puts the
# caller's state back.
with_stream <- function(stream, expr) {
  saved <- save_rng()
  on.exit(restore_rng(saved))
  assign(".Random.seed", stream, envir = globalenv())
  expr
}

# L'Ecuyer-CMRG streams 1..n from a seed: stream i + 1 is the next stream
# of stream i.
start_streams <- function(seed, n) {
  with_seed(seed, kind = "L'Ecuyer-CMRG", {
    streams <- vector("list", n)
    s <- get(".Random.seed", envir = globalenv())
    for (i in seq_len(n)) {
      streams[[i]] <- s
      s <- parallel::nextRNGStream(s)
    }
    streams
  })
}

# Streams of a seed on demand: a function of the stream numbers i that
# returns streams i, generating each stream once.
stream_source <- function(seed) {
  made <- start_streams(seed, 1L)
  function(i) {
    n <- length(made)
    if (max(i) > n) {
      s <- made[[n]]
      more <- vector("list", max(i) - n)
      for (j in seq_along(more)) more[[j]] <- s <- parallel::nextRNGStream(s)
      made <<- c(made, more)
    }
    made[i]
  }
}
