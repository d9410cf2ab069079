# Networks with a planted blockmodel, for examples, tests and benchmarks.

planted_types <- c("nul", "com", "rfn", "cfn", "reg", "rre", "cre", "avg",
                   "dnc")

planted_network <- function(n, k, image = NULL, p = 0.05, seed = NULL,
                            sizes = NULL, density = 0.3, loops = FALSE,
                            shuffle = TRUE) {
  n <- check_count(n, "n", 1)
  k <- check_count(k, "k", 1, n)
  seed <- check_seed(seed)
  check_flag(loops, "loops")
  check_flag(shuffle, "shuffle")
  if (is.null(image)) {
    image <- matrix("nul", k, k)
    diag(image) <- "com"
  }
  # A data frame is a table of one type per block, as `blocks` takes it.
  if (is.data.frame(image)) image <- as.matrix(image)
  if (!is.character(image) || !length(dim(image)) %in% 2:3 || any(dim(image)[1:2] != k))
    stop_arg("image", sprintf("must be a %d x %d matrix (or %d x %d x r array) of block ",
                              k, k, k, k), "type names, not ", describe_object(image))
  if (length(dim(image)) == 2L) dim(image) <- c(dim(image), 1L)
  if (dim(image)[3] == 0L) {
    stop_arg("image", sprintf("is a %s array of no relations; give at least one %d x %d image",
                              dims_text(dim(image)), k, k))
  }
  bad <- setdiff(image, planted_types)
  if (length(bad))
    stop_arg("image", "has unknown block type(s) ", quoted(bad), "; expected some of ",
             quoted(planted_types))
  check_probability(p, "p")
  check_probability(density, "density")
  sizes <- planted_sizes(sizes, n, k)

  r <- dim(image)[3L]
  check_cells(c(n, n), "n", r, "planted", paste("a network of", counted(n, "unit")))
  with_seed(seed, {
    partition <- rep(seq_len(k), sizes)
    if (shuffle) partition <- sample(partition)
    units <- lapply(seq_len(k), function(i) which(partition == i))

    net <- array(0, c(n, n, r))
    for (rel in seq_len(r)) {
      m <- matrix(0, n, n)
      for (j in seq_len(k)) for (i in seq_len(k))
        m[units[[i]], units[[j]]] <-
          ideal_block(image[i, j, rel], sizes[i], sizes[j], density,
                      avoid_diag = !loops && i == j)
      m <- abs(m - stats::rbinom(n * n, 1L, p))   # noise: flip each cell
      if (!loops) diag(m) <- 0
      net[, , rel] <- m
    }
  })
  labels <- as.character(seq_len(n))
  names(partition) <- labels
  img_names <- dimnames(image)
  if (is.null(img_names)) img_names <- vector("list", 3L)
  rel_names <- img_names[[3L]]
  if (r == 1L) {
    net <- matrix(net, n, n, dimnames = list(labels, labels))
  } else {
    dimnames(net) <- list(labels, labels, rel_names)
  }
  attr(net, "partition") <- partition
  attr(net, "image") <- if (r == 1L) image[, , 1L] else image
  net
}

# Cluster sizes: as equal as can be by default, else k positive sizes
# adding up to n.
planted_sizes <- function(sizes, n, k) {
  if (is.null(sizes)) return(rep(n %/% k, k) + (seq_len(k) <= n %% k))
  if (!is.numeric(sizes) || length(sizes) != k || anyNA(sizes) ||
      any(sizes != round(sizes)) || any(sizes < 1) || sum(sizes) != n)
    stop_arg("sizes", "must be k positive cluster sizes adding up to `n`")
  as.integer(sizes)
}

# The ideal block of a type, with ties placed at random where the type
# leaves them free; avoid_diag keeps ties off the diagonal of a block on the
# diagonal of a network without loops.
ideal_block <- function(type, nr, nc, density, avoid_diag) {
  b <- matrix(0, nr, nc)
  if (type == "com") {
    b[] <- 1
    if (avoid_diag) diag(b) <- 0
    return(b)
  }
  if (type == "nul") return(b)
  if (type %in% c("rfn", "cfn")) {
    # One tie in every row (rfn) or column (cfn).
    rows <- type == "rfn"
    m <- if (rows) nr else nc
    other <- if (rows) nc else nr
    if (other - avoid_diag < 1L) return(b)
    at <- sample.int(other - avoid_diag, m, replace = TRUE)
    if (avoid_diag) at <- at + (at >= seq_len(m))
    b[if (rows) cbind(seq_len(m), at) else cbind(at, seq_len(m))] <- 1
    return(b)
  }
  b[] <- stats::rbinom(nr * nc, 1L, density)
  if (avoid_diag) diag(b) <- 0
  # Regular types need at least one tie in every row and/or column.
  if (type %in% c("reg", "rre") && nc - avoid_diag >= 1L)
    for (i in which(rowSums(b) == 0)) {
      at <- sample.int(nc - avoid_diag, 1L)
      b[i, at + (avoid_diag && at >= i)] <- 1
    }
  if (type %in% c("reg", "cre") && nr - avoid_diag >= 1L)
    for (j in which(colSums(b) == 0)) {
      at <- sample.int(nr - avoid_diag, 1L)
      b[at + (avoid_diag && at >= j), j] <- 1
    }
  b
}

# A signed network of k factions: every pair of units is tied with
# probability p, positively within a faction and negatively between
# factions, except a share `against` of the ties, whose signs go against
# balance. Undirected unless `directed`; no loops.
planted_signed <- function(n, k, p = 0.1, against = 0.05, seed = NULL, sizes = NULL,
                           directed = FALSE, shuffle = TRUE) {
  n <- check_count(n, "n", 1)
  k <- check_count(k, "k", 1, n)
  check_probability(p, "p")
  check_probability(against, "against")
  seed <- check_seed(seed)
  check_flag(directed, "directed")
  check_flag(shuffle, "shuffle")
  sizes <- planted_sizes(sizes, n, k)
  check_cells(c(n, n), "n", 1, "planted", paste("a network of", counted(n, "unit")))
  with_seed(seed, {
    partition <- rep(seq_len(k), sizes)
    if (shuffle) partition <- sample(partition)
    tie <- stats::runif(n * n) < p
    flip <- stats::runif(n * n) < against
  })
  same <- outer(partition, partition, "==")
  m <- matrix(ifelse(same != flip, 1, -1) * tie, n, n)
  if (!directed) m[lower.tri(m)] <- t(m)[lower.tri(m)]
  diag(m) <- 0
  labels <- as.character(seq_len(n))
  dimnames(m) <- list(labels, labels)
  attr(m, "partition") <- stats::setNames(partition, labels)
  m
}
