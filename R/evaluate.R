# Evaluation of a given partition with the native criterion.

# Cluster numbers 1..k from any labels (factor levels in their order, other
# labels sorted). When both the labels and the units are named, the names
# must be the units, each named once, and put them in order; otherwise
# labels go by position.
parse_labels <- function(x, units, arg, labelled = TRUE) {
  n <- length(units)
  # A community structure found by igraph gives its membership vector.
  if (inherits(x, "communities")) x <- igraph::membership(x)
  if (inherits(x, "membership")) x <- unclass(x)
  unused <- character(0)
  if (is.factor(x)) {
    unused <- setdiff(levels(x), as.character(x))
    x <- droplevels(x)
  } else if (!(is.numeric(x) || is.character(x) || is.logical(x)) ||
             (!is.null(dim(x)) && length(dim(x)) > 1)) {
    stop_arg(arg, "must be a vector of cluster labels")
  }
  if (length(x) != n) {
    stop_arg(arg, sprintf("must have one label per unit (%d), not %d", n, length(x)))
  }
  if (anyNA(x)) stop_arg(arg, "must not contain NA")
  nm <- names(x)
  # Names in the order of the units match them whatever they are.
  if (!is.null(nm) && labelled && !identical(as.character(nm), units)) {
    twice <- anyDuplicated(units)
    if (twice) {
      stop_arg(arg, sprintf(paste0(
        "is named, but the unit names of `network` are not unique (\"%s\" names more ",
        "than one unit), so they cannot match labels to units; make them unique, or give ",
        "the labels without names, in the order of the units"), units[twice]))
    }
    unknown <- setdiff(nm, units)
    if (length(unknown)) {
      stop_arg(arg, sprintf("is named, but \"%s\" is not the name of a unit of `network`",
                            unknown[1]))
    }
    twice <- anyDuplicated(nm)
    if (twice) stop_arg(arg, sprintf("names unit \"%s\" more than once", nm[twice]))
    x <- x[units]
  }
  clusters <- if (is.factor(x)) levels(x) else sort(unique(as.vector(x)))
  codes <- if (is.factor(x)) as.integer(x) else match(as.vector(x), clusters)
  list(codes = codes, k = length(clusters), clusters = clusters, unused = unused)
}

is_two_mode_partition <- function(partition) {
  is.list(partition) && !is.data.frame(partition) && !inherits(partition, "communities")
}

# Unused factor levels form no cluster. A per-block structure sized by the
# levels would only fail on its dimensions; say why instead.
check_unused_levels <- function(part, settings, arg = "partition") {
  for (side in 1:2) {
    p <- part[[side]]
    if (!length(p$unused)) next
    for (a in c("blocks", "weights")) {
      d <- dim(settings[[a]])
      if (length(d) >= 2 && d[side] == p$k + length(p$unused)) {
        stop_arg(arg, sprintf(paste0(
          "is a factor with unused levels %s, which form no cluster, so there are %d ",
          "clusters; `%s` is %s, one per level: drop the unused levels from both"),
          quoted(p$unused), p$k, a, dims_text(d)))
      }
    }
  }
}

# Row and column partitions of a network; one-mode uses one for both.
parse_partition <- function(partition, net, arg = "partition") {
  if (!net$two_mode) {
    rows <- parse_labels(partition, net$rows, arg, net$labelled[["rows"]])
    return(list(rows = rows, cols = rows))
  }
  if (!is_two_mode_partition(partition)) {
    stop_arg(arg, "must be list(rows = , cols = ) for a two-mode network")
  }
  if (length(partition) != 2 ||
      (!is.null(names(partition)) && !setequal(names(partition), c("rows", "cols")))) {
    stop_arg(arg, "must be a list of two partitions, `rows` and `cols`")
  }
  if (!is.null(names(partition))) partition <- partition[c("rows", "cols")]
  list(rows = parse_labels(partition[[1]], net$rows, paste0(arg, "$rows"),
                          net$labelled[["rows"]]),
       cols = parse_labels(partition[[2]], net$cols, paste0(arg, "$cols"),
                          net$labelled[["cols"]]))
}

model_arguments <- function(blocks, approach, threshold, diag, weights, prespec,
                            summary, deviation, centre, joint) {
  list(blocks = blocks, approach = approach, threshold = threshold, diag = diag,
       weights = weights, prespec = prespec, summary = summary, deviation = deviation,
       centre = centre, joint = joint)
}

# Loops of a one-mode network are judged apart from the ties to others, so
# that a clique without loops is a perfect complete block; a two-mode
# network has no diagonal.
default_diag <- function(net) if (net$two_mode) "plain" else "diag"

build_model <- function(net, kr, kc, settings) {
  do.call(blockmodel_model, c(list(nRel = net$nRel, kr = kr, kc = kc,
                                   two_mode = net$two_mode), settings))
}

# The blockmodel object of a network, a model and a parsed partition.
blockmodel_result <- function(net, model, part) {
  kr <- part$rows$k; kc <- part$cols$k
  arrays <- blockmodel_arrays(model)
  values <- model_network(net$M, model)
  res <- native_crit(values, arrays, part$rows$codes, kr, part$cols$codes, kc)
  dims <- c(kr, kc, net$nRel)
  q_order <- c(2L, 3L, 1L)  # from relation x row cluster x column cluster
  type <- aperm(array(names(block_types)[res$bestType + 1L], dims[c(3, 1, 2)]), q_order)
  err <- aperm(array(res$bestErr, dims[c(3, 1, 2)]), q_order)
  type[!is.finite(err)] <- NA_character_
  dn <- list(as.character(part$rows$clusters), as.character(part$cols$clusters),
             net$relations)
  dimnames(type) <- dimnames(err) <- dn
  named <- function(p, units) stats::setNames(p$codes, units)
  partition <- if (net$two_mode) {
    list(rows = named(part$rows, net$rows), cols = named(part$cols, net$cols))
  } else named(part$rows, net$rows)
  clusters <- if (net$two_mode) {
    list(rows = part$rows$clusters, cols = part$cols$clusters)
  } else part$rows$clusters
  dens <- block_densities(values, part$rows$codes, kr, part$cols$codes, kc,
                          model$diag, !net$two_mode)
  dimnames(dens) <- dn
  model$exchangeable <- NULL
  structure(list(crit = res$crit, partition = partition, clusters = clusters,
                 image = type, errors = err, densities = dens, network = net$M,
                 two_mode = net$two_mode, settings = model),
            class = "quorvane_blockmodel")
}

evaluate_blockmodel <- function(network, partition, blocks = c("nul", "com"),
                                approach = "bin", threshold = 0, diag = NULL,
                                weights = NULL, prespec = 1, summary = "max",
                                deviation = "ss", centre = "own", joint = FALSE,
                                attr = NULL, directed = TRUE) {
  net <- as_network(network, two_mode = is_two_mode_partition(partition), attr = attr,
                    directed = directed)
  check_network_memory(as.double(net$nr) * net$nc * net$nRel, "evaluate", "network",
                       sprintf("an evaluation of %d x %d units", net$nr, net$nc))
  part <- parse_partition(partition, net)
  if (is.null(diag)) diag <- default_diag(net)
  settings <- model_arguments(blocks, approach, threshold, diag, weights, prespec,
                              summary, deviation, centre, joint)
  check_unused_levels(part, settings)
  bm <- blockmodel_result(net, build_model(net, part$rows$k, part$cols$k, settings), part)
  bm$call <- match.call()
  bm
}
