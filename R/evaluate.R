# Evaluation of a given partition: its labels as cluster numbers, and
# evaluate_blockmodel (the blockmodel itself is built in result.R).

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

# Clusters without units: whole-number labels within 1..K, where `blocks`
# or `weights` give one entry per block of K clusters on a side (as a fit
# with min_units = 0 returns them), number clusters 1..K, so that those
# without units are empty clusters instead of none. A one-mode partition
# is both sides, so its structures must be square.
empty_clusters <- function(part, settings, two_mode) {
  sized <- lapply(1:2, function(side) {
    unlist(lapply(settings[c("blocks", "weights")], function(x) {
      d <- dim(x)
      if (length(d) >= 2) d[side]
    }))
  })
  if (!length(sized[[1]]) || (!two_mode && !identical(sized[[1]], sized[[2]]))) return(part)
  for (side in if (two_mode) 1:2 else 1) {
    p <- part[[side]]
    K <- max(sized[[side]])
    labels <- p$clusters
    if (K <= p$k || !is.numeric(labels) || any(labels != round(labels) | labels < 1 | labels > K)) {
      next
    }
    arg <- if (two_mode) paste0("partition$", names(part)[side]) else "partition"
    empty <- setdiff(seq_len(K), labels)
    message(sprintf("quorvane: `%s` puts no unit in cluster%s %s of the %d that `%s` sets out; %s empty",
                    arg, if (length(empty) > 1) "s" else "", paste(empty, collapse = ", "), K,
                    names(sized[[side]])[which.max(sized[[side]])],
                    if (length(empty) > 1) "they are" else "it is"))
    part[[side]] <- list(codes = as.integer(labels[p$codes]), k = as.integer(K),
                         clusters = seq_len(K), unused = p$unused)
  }
  if (!two_mode) part$cols <- part$rows
  part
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

evaluate_blockmodel <- function(network, partition, blocks = c("nul", "com"),
                                approach = "bin", threshold = 0, diag = NULL,
                                weights = NULL, prespec = 1, summary = "max",
                                deviation = "ss", centre = "own", joint = FALSE,
                                attr = NULL, directed = TRUE, transform = "none") {
  net <- as_network(network, two_mode = is_two_mode_partition(partition), attr = attr,
                    directed = directed)
  check_network_memory(as.double(net$nr) * net$nc * net$nRel, "evaluate", "network",
                       sprintf("an evaluation of %d x %d units", net$nr, net$nc))
  part <- parse_partition(partition, net)
  # The arguments as given, which update() evaluates again with.
  arguments <- mget(setdiff(names(formals(evaluate_blockmodel)), "network"), environment())
  if (is.null(diag)) diag <- default_diag(net)
  settings <- model_arguments(blocks, approach, threshold, diag, weights, prespec,
                              summary, deviation, centre, joint, transform)
  check_unused_levels(part, settings)
  part <- empty_clusters(part, settings, net$two_mode)
  bm <- blockmodel_result(net, build_model(net, part$rows$k, part$cols$k, settings), part)
  bm$arguments <- arguments
  bm$call <- match.call()
  bm
}
