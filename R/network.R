# Networks: every accepted input becomes one numeric array of
# rows x columns x relations with unit labels and relation names.

# Labels from one dimnames component, or "1".."n" when there are none.
unit_labels <- function(labels, n) {
  if (is.null(labels)) as.character(seq_len(n)) else as.character(labels)
}

# A matrix from an igraph object, through igraph's own exporters; tie values
# from the "weight" edge attribute when there is one.
igraph_matrix <- function(g, arg) {
  if (!requireNamespace("igraph", quietly = TRUE)) {
    stop_arg(arg, "is an igraph object but the igraph package is not installed")
  }
  attr <- if ("weight" %in% igraph::edge_attr_names(g)) "weight" else NULL
  m <- if (igraph::is_bipartite(g)) {
    igraph::as_incidence_matrix(g, attr = attr, names = TRUE, sparse = FALSE)
  } else {
    igraph::as_adjacency_matrix(g, attr = attr, names = TRUE, sparse = FALSE)
  }
  m
}

# A matrix from a network object, through network's own exporter.
network_matrix <- function(x, arg) {
  if (!requireNamespace("network", quietly = TRUE)) {
    stop_arg(arg, "is a network object but the network package is not installed")
  }
  attrname <- if ("weight" %in% network::list.edge.attributes(x)) "weight" else NULL
  network::as.matrix.network(x, matrix.type = "adjacency", attrname = attrname)
}

# One relation as a numeric matrix, checked.
relation_matrix <- function(m, arg) {
  if (is.data.frame(m) || inherits(m, "Matrix")) m <- as.matrix(m)
  if (!is.matrix(m)) {
    stop_arg(arg, "must be a numeric matrix, array, list of matrices, ",
             "igraph or network object, not ", class(m)[1])
  }
  if (!(is.numeric(m) || is.logical(m))) {
    stop_arg(arg, "must hold numbers, not ", typeof(m), " values")
  }
  m
}

# Names of relations given without names.
default_relations <- function(n) paste0("R", seq_len(n))

# Normalises any accepted network input. Returns a list with `M` (double array
# nr x nc x nRel with dimnames), `nr`, `nc`, `nRel`, `rows`, `cols`,
# `relations` and `two_mode` (rectangular, or forced by the caller).
as_network <- function(network, arg = "network", two_mode = FALSE) {
  if (inherits(network, "igraph")) network <- igraph_matrix(network, arg)
  else if (inherits(network, "network")) network <- network_matrix(network, arg)

  if (is.array(network) && length(dim(network)) == 3) {
    if (!(is.numeric(network) || is.logical(network))) {
      stop_arg(arg, "must hold numbers, not ", typeof(network), " values")
    }
    M <- network
    dn <- dimnames(M)
    rel_names <- dn[[3]]
  } else if (is.list(network) && !is.data.frame(network)) {
    if (length(network) == 0) stop_arg(arg, "is an empty list; give at least one relation")
    mats <- lapply(seq_along(network), function(r) {
      relation_matrix(network[[r]], sprintf("%s[[%d]]", arg, r))
    })
    d <- dim(mats[[1]])
    same <- vapply(mats, function(m) identical(dim(m), d), logical(1))
    if (!all(same)) {
      r <- which(!same)[1]
      stop_arg(arg, sprintf("must hold matrices of one size: [[1]] is %d x %d, [[%d]] is %d x %d",
                            d[1], d[2], r, nrow(mats[[r]]), ncol(mats[[r]])))
    }
    M <- array(unlist(lapply(mats, as.double)), c(d, length(mats)))
    dn <- dimnames(mats[[1]])
    rel_names <- names(network)
  } else {
    m <- relation_matrix(network, arg)
    M <- array(as.double(m), c(dim(m), 1L))
    dn <- dimnames(m)
    rel_names <- NULL
  }

  d <- dim(M)
  if (d[1] < 1 || d[2] < 1 || d[3] < 1) {
    stop_arg(arg, sprintf("must have at least one unit and one relation (it is %s)",
                          paste(d, collapse = " x ")))
  }
  if (prod(as.double(d)) > native_limit) stop_arg(arg, "is too large")
  storage.mode(M) <- "double"
  check_values(M, arg)

  two_mode <- two_mode || d[1] != d[2]
  rows <- unit_labels(dn[[1]], d[1])
  cols <- unit_labels(dn[[2]], d[2])
  if (!two_mode) {
    # One set of units: row labels win, column labels stand in for them.
    if (is.null(dn[[1]]) && !is.null(dn[[2]])) rows <- cols
    cols <- rows
  }
  relations <- if (is.null(rel_names) || any(!nzchar(rel_names))) {
    default_relations(d[3])
  } else as.character(rel_names)
  dimnames(M) <- list(rows, cols, relations)
  # Whether the units carry names of their own (not just their numbers).
  labelled <- c(rows = !is.null(dn[[1]]), cols = !is.null(dn[[2]]))
  if (!two_mode) labelled[] <- any(labelled)
  list(M = M, nr = d[1], nc = d[2], nRel = d[3], rows = rows, cols = cols,
       relations = relations, two_mode = two_mode, labelled = labelled)
}

# A one-mode network with one n x n matrix per relation (regular equivalence).
as_square_network <- function(network, arg = "network") {
  net <- as_network(network, arg)
  if (net$two_mode) {
    stop_arg(arg, sprintf("must be square (one-mode), not %d x %d", net$nr, net$nc))
  }
  net
}
