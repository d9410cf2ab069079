# The blockmodel in plain terms, and its translation into the candidate
# arrays of the native criterion.

# Codes shared with the native library (they index its dispatch tables).
block_types <- c(nul = 0L, com = 1L, cfn = 2L, rfn = 3L, reg = 4L, cre = 5L,
                 rre = 6L, avg = 7L, dnc = 8L)
approach_codes <- c(hom = 0L, bin = 1L, val = 2L)
diag_codes <- c(plain = 0L, diag = 1L, ignore = 2L)
summary_codes <- c(max = 0L, sum = 1L, mean = 2L)
deviation_codes <- c(ss = 0L, ad = 1L)
centre_codes <- c(own = 0L, prespec = 1L, zero = 2L, larger = 3L)

# The settings of a model as evaluate_blockmodel and fit_blockmodel take them.
model_arguments <- function(blocks, approach, threshold, diag, weights, prespec,
                            summary, deviation, centre, joint, transform = "none") {
  list(blocks = blocks, approach = approach, threshold = threshold, diag = diag,
       weights = weights, prespec = prespec, summary = summary, deviation = deviation,
       centre = centre, joint = joint, transform = transform)
}

# Loops of a one-mode network are judged apart from the ties to others, so
# that a clique without loops is a perfect complete block; a two-mode
# network has no diagonal.
default_diag <- function(net) if (net$two_mode) "plain" else "diag"

# The normalised model of kr row and kc column clusters of a network.
build_model <- function(net, kr, kc, settings) {
  # A structure that depends on the numbers of clusters (the diagonal of a
  # balance model, say) is given as a function of them.
  for (a in c("blocks", "weights")) {
    if (is.function(settings[[a]])) settings[[a]] <- settings[[a]](kr, kc)
  }
  do.call(blockmodel_model, c(list(nRel = net$nRel, kr = kr, kc = kc,
                                   two_mode = net$two_mode), settings))
}

# A set of admitted block types.
check_types <- function(x, arg) {
  if (!is.character(x) || length(x) == 0 || anyNA(x)) {
    stop_arg(arg, "must name at least one block type out of ", quoted(names(block_types)))
  }
  bad <- setdiff(x, names(block_types))
  if (length(bad)) {
    stop_arg(arg, sprintf("has unknown block type \"%s\"; expected some of %s",
                          bad[1], quoted(names(block_types))))
  }
  unique(x)
}

# Does a per-block structure of dimension d fit kr x kc blocks (x nRel)?
check_block_dims <- function(d, kr, kc, nRel, arg, what) {
  ok <- (length(d) == 2 && all(d == c(kr, kc))) ||
    (length(d) == 3 && all(d == c(kr, kc, nRel)))
  if (!ok) {
    stop_arg(arg, sprintf("must be %s for %s blocks, or %s for every relation; got %s",
                          what, dims_text(c(kr, kc)), dims_text(c(kr, kc, nRel)),
                          dims_text(d)))
  }
}

# Admitted block types of every block and relation: a list-array
# kr x kc x nRel of character vectors. `blocks` is one set for every block,
# a pre-specified kr x kc (x nRel) structure (character array or list-matrix),
# or a plain list with one of those per relation.
normalise_blocks <- function(blocks, kr, kc, nRel, arg = "blocks") {
  # A data frame is a table of one type per block, not a list of columns.
  if (is.data.frame(blocks)) blocks <- as.matrix(blocks)
  if (is.list(blocks) && is.null(dim(blocks))) {
    if (length(blocks) != nRel) {
      stop_arg(arg, sprintf("as a list per relation must have %d elements, not %d",
                            nRel, length(blocks)))
    }
    out <- array(list(), c(kr, kc, nRel))
    for (r in seq_len(nRel)) {
      out[, , r] <- normalise_blocks(blocks[[r]], kr, kc, 1L, sprintf("%s[[%d]]", arg, r))
    }
    return(out)
  }
  if (is.null(dim(blocks))) {
    return(array(list(check_types(blocks, arg)), c(kr, kc, nRel)))
  }
  if (!(is.character(blocks) || is.list(blocks))) {
    stop_arg(arg, "must hold block type names")
  }
  d <- dim(blocks)
  check_block_dims(d, kr, kc, nRel, arg, "a structure of block types")
  cells <- lapply(seq_along(blocks), function(e) {
    at <- paste(arrayInd(e, d), collapse = ", ")
    check_types(blocks[[e]], sprintf("%s[%s]", arg, at))
  })
  array(rep_len(cells, kr * kc * nRel), c(kr, kc, nRel))
}

# Weights: a factor per block type times a factor per block and relation.
normalise_weights <- function(weights, kr, kc, nRel, arg = "weights") {
  by_type <- stats::setNames(rep(1, length(block_types)), names(block_types))
  by_block <- array(1, c(kr, kc, nRel))
  if (is.null(weights)) return(list(type = by_type, block = by_block))
  check_numbers(weights, arg)
  if (any(weights < 0)) stop_arg(arg, "must not be negative")
  if (!is.null(dim(weights))) {
    check_block_dims(dim(weights), kr, kc, nRel, arg, "an array of weights")
    by_block[] <- weights
  } else if (!is.null(names(weights))) {
    bad <- setdiff(names(weights), names(block_types))
    if (length(bad)) {
      stop_arg(arg, sprintf("is named by block type; \"%s\" is not one of %s",
                            bad[1], quoted(names(block_types))))
    }
    by_type[names(weights)] <- weights
  } else if (length(weights) == 1) {
    by_block[] <- weights
  } else {
    stop_arg(arg, "must be one number, a vector named by block type ",
             "or an array with one weight per block")
  }
  list(type = by_type, block = by_block)
}

# Pre-specified values: a matrix block type x relation.
normalise_prespec <- function(prespec, nRel, arg = "prespec") {
  check_numbers(prespec, arg)
  if (!is.null(dim(prespec))) stop_arg(arg, "must be a vector, not an array")
  out <- matrix(1, length(block_types), nRel, dimnames = list(names(block_types), NULL))
  if (!is.null(names(prespec))) {
    bad <- setdiff(names(prespec), names(block_types))
    if (length(bad)) {
      stop_arg(arg, sprintf("is named by block type; \"%s\" is not one of %s",
                            bad[1], quoted(names(block_types))))
    }
    out[names(prespec), ] <- prespec
  } else if (length(prespec) %in% c(1L, nRel)) {
    out[] <- rep(rep_len(prespec, nRel), each = length(block_types))
  } else {
    stop_arg(arg, sprintf("must have one value, one per relation (%d) or one per named block type",
                          nRel))
  }
  out
}

# Thresholds of the binary relations, one per relation: a value is a tie
# when it is greater than the threshold of its relation.
normalise_threshold <- function(threshold, approach, arg = "threshold") {
  nRel <- length(approach)
  check_numbers(threshold, arg)
  if (!(length(threshold) %in% c(1L, nRel)) || !is.null(dim(threshold))) {
    stop_arg(arg, sprintf("must be one number or one per relation (%d)", nRel))
  }
  threshold <- rep_len(as.double(threshold), nRel)
  if (!any(approach == "bin") && any(threshold != 0)) {
    stop_arg(arg, "is used only by the binary approach, and no relation has ",
             "approach = \"bin\"")
  }
  threshold
}

# The network as the native criterion sees it: its values transformed
# (values.R), in binary relations the ties
# (values greater than the threshold) as 1 and all else as 0; valued
# relations must not hold negative values. Tie values of valued and
# homogeneity relations must be small enough that sums of squares over all
# cells (homogeneity errors, the distances of structured starts) stay finite.
model_network <- function(M, model, arg = "network") {
  limit <- sqrt(.Machine$double.xmax / (16 * prod(as.double(dim(M)))))
  if (!is.null(model$transform)) M <- transform_values(M, model$transform)
  if (model$nRel == 1 && model$approach == "bin") return(binary_ties(M, model$threshold))
  for (r in seq_len(model$nRel)) {
    where <- if (model$nRel > 1) sprintf(" in relation %d", r) else ""
    if (model$approach[r] == "bin") {
      M[, , r] <- M[, , r] > model$threshold[r]
      next
    }
    if (model$approach[r] == "val" && any(M[, , r] < 0)) {
      stop_arg(arg, sprintf(paste0(
        "has negative values%s, which the valued approach cannot measure; ",
        "use approach = \"hom\" (homogeneity), which handles values of any sign"), where))
    }
    top <- max(abs(M[, , r]))
    if (top >= limit) {
      stop_arg(arg, sprintf(paste0(
        "has tie values up to %s%s, too large for approach = \"%s\": sums of their ",
        "squares would overflow; values must stay below %s here, so divide them by a ",
        "power of ten"), format(top, digits = 3), where, model$approach[r],
        format(limit, digits = 3)))
    }
  }
  M
}

# The ties of one binary relation M (values greater than `threshold`) as 1
# and all else as 0, as model_network gives them: M itself where its values
# are those already (0 without a sign, and 1), or else a new array filled a
# chunk of cells at a time, so that no other copy of M is made.
binary_ties <- function(M, threshold) {
  chunks <- cell_chunks(length(M))
  already <- is.double(M)
  for (i in chunks) {
    if (!already) break
    x <- M[i]
    already <- identical(x, (x > threshold) + 0, num.eq = FALSE)
  }
  if (already) return(M)
  ties <- array(0, dim(M), dimnames(M))
  for (i in chunks) ties[i] <- M[i] > threshold
  ties
}

# The normalised blockmodel of kr row clusters and kc column clusters.
blockmodel_model <- function(nRel, kr, kc, two_mode, blocks, approach, diag, weights,
                             prespec, summary, deviation, centre, joint, threshold = 0,
                             transform = "none") {
  approach <- per_relation(approach, approach_codes, "approach", nRel)
  model <- list(
    kr = kr, kc = kc, nRel = nRel, approach = approach,
    threshold = normalise_threshold(threshold, approach),
    transform = per_relation(transform, value_transforms, "transform", nRel),
    diag = per_relation(diag, diag_codes, "diag", nRel),
    summary = per_relation(summary, summary_codes, "summary", nRel),
    deviation = per_relation(deviation, deviation_codes, "deviation", nRel),
    centre = per_relation(centre, centre_codes, "centre", nRel),
    joint = check_flag(joint, "joint"),
    blocks = normalise_blocks(blocks, kr, kc, nRel),
    weights = normalise_weights(weights, kr, kc, nRel),
    prespec = normalise_prespec(prespec, nRel))
  # Two-mode blocks are never square blocks of one cluster with itself.
  if (two_mode && any(model$diag != "plain")) {
    stop_arg("diag", "must be \"plain\" for a two-mode network")
  }
  if (model$joint) {
    n_types <- array(lengths(model$blocks), c(kr * kc, nRel))
    if (any(n_types != n_types[, 1])) {
      stop_arg("blocks", "must admit the same number of block types in every relation ",
               "of a block when joint = TRUE")
    }
  }
  # Cluster numbers carry no meaning when every block is treated alike, or
  # when a structure says it is alike under any renumbering. A structure
  # may also name the dissimilarities its structured starts come from.
  model$starts <- attr(blocks, "starts")
  same <- function(a) all(vapply(a, identical, logical(1), a[[1]]))
  model$exchangeable <- isTRUE(attr(blocks, "exchangeable")) || all(vapply(seq_len(nRel), function(r) {
    same(model$blocks[, , r]) && same(as.list(model$weights$block[, , r]))
  }, logical(1)))
  model
}
