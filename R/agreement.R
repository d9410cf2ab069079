# Agreement of two partitions of the same units: of a blockmodel's
# clusters with a known attribute of the units or another partition.

# Adjusted Rand index: 1 for the same partition (whatever the labels),
# about 0 for partitions that agree no more than chance would.
adjusted_rand <- function(a, b) {
  pairs <- function(x) sum(x * (x - 1) / 2)
  tab <- table(a, b)
  both <- pairs(tab)
  in_a <- pairs(rowSums(tab))
  in_b <- pairs(colSums(tab))
  expected <- in_a * in_b / pairs(sum(tab))
  top <- (in_a + in_b) / 2
  if (top == expected) return(1)  # both one cluster, or both all singletons
  (both - expected) / (top - expected)
}

# Normalised mutual information, 2 I(a, b) / (H(a) + H(b)): 1 for the same
# partition, 0 for independent ones; two partitions of one cluster each
# agree fully.
normalised_mutual_information <- function(a, b) {
  tab <- table(a, b) / length(a)
  entropy <- function(p) -sum(p[p > 0] * log(p[p > 0]))
  h <- entropy(rowSums(tab)) + entropy(colSums(tab))
  if (h == 0) return(1)
  2 * (h - entropy(tab)) / h
}

agreement <- function(x, y, mode = c("rows", "cols")) {
  check_blockmodel(x)
  mode <- match.arg(mode)
  of_mode <- function(b) if (b$two_mode) b$partition[[mode]] else b$partition
  p <- of_mode(x)
  units <- names(p)
  clusters_of <- function(b) if (b$two_mode) b$clusters[[mode]] else b$clusters
  if (inherits(y, "quorvane_blockmodel")) {
    q <- of_mode(y)
    y <- stats::setNames(clusters_of(y)[q], names(q))
  }
  if (inherits(y, "communities")) {
    need_package("igraph", "agreement() with a community structure")
    y <- igraph::membership(y)
  }
  y <- unclass(y)
  if (is.factor(y)) y <- as.character(y)
  if (!is.atomic(y) || !is.null(dim(y)))
    stop_arg("y", "must be a vector of labels of the units, a blockmodel or a community ",
             "structure, not ", describe_object(y))
  # Labels named after the units are matched by name, others go by position.
  if (!is.null(names(y)) && !anyDuplicated(names(y)) && all(units %in% names(y))) {
    y <- y[units]
  } else if (length(y) != length(p)) {
    stop_arg("y", sprintf("must have one label per unit (%d), not %d", length(p), length(y)))
  }
  # Units of unknown label (NA) are left out.
  known <- !is.na(y)
  if (!any(known)) stop_arg("y", "has no label that is not NA")
  a <- factor(clusters_of(x)[p[known]], levels = clusters_of(x))
  b <- y[known]
  structure(list(table = table(cluster = a, y = b),
                 adjusted_rand = adjusted_rand(a, b),
                 nmi = normalised_mutual_information(a, b),
                 units = sum(known), unknown = sum(!known)),
            class = "quorvane_agreement")
}

print.quorvane_agreement <- function(x, ...) {
  cat(sprintf("Agreement of the clusters with `y` over %s%s\n", counted(x$units, "unit"),
              if (x$unknown) sprintf(" (%d of unknown label left out)", x$unknown) else ""))
  cat(sprintf("Adjusted Rand index %s, normalised mutual information %s\n",
              format(round(x$adjusted_rand, 3)), format(round(x$nmi, 3))))
  print(x$table)
  invisible(x)
}
