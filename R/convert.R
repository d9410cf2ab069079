# Round trips: the clusters of a blockmodel into the graph objects they came
# from, as an igraph community structure, and as a table of units.

# The partition and the cluster labels of every mode of a blockmodel, as
# lists (one-mode: rows only).
mode_partitions <- function(x) if (x$two_mode) x$partition else list(rows = x$partition)
mode_clusters <- function(x) if (x$two_mode) x$clusters else list(rows = x$clusters)

# The cluster label of every unit, per mode.
unit_clusters <- function(x) {
  parts <- mode_partitions(x)
  clusters <- mode_clusters(x)
  Map(function(p, cl) stats::setNames(cl[p], names(p)), parts, clusters)
}

# Positions of the fit's units among n vertices named `names` (NULL when
# they have none): by name when the vertices are named after the units,
# else by position, unless both are named and by other names.
vertex_order <- function(units, names, n, kind) {
  if (!is.null(names) && !anyDuplicated(names) && setequal(names, units))
    return(match(names, units))
  if (n != length(units))
    stop_arg("graph", sprintf("has %d %s, the blockmodel %d units", n, kind, length(units)))
  if (!is.null(names) && !identical(units, as.character(seq_along(units)))) {
    bad <- setdiff(names, units)
    stop_arg("graph", sprintf(paste0("has %s named other than the units of the blockmodel (%s); ",
                                     "name them after the units, or remove their names to ",
                                     "match them by position"), kind,
                              if (length(bad)) sprintf("\"%s\" is not one", bad[1])
                              else "some names repeat"))
  }
  seq_along(units)
}

add_clusters <- function(graph, x, name = "cluster") {
  check_blockmodel(x)
  if (!is.character(name) || length(name) != 1 || is.na(name) || !nzchar(name))
    stop_arg("name", "must be the name of a vertex attribute")
  labels <- unit_clusters(x)
  if (inherits(graph, "igraph")) {
    need_package("igraph", "add_clusters() on an igraph graph")
    names <- igraph::vertex_attr(graph, "name")
    modes <- if (x$two_mode) {
      if (!igraph_two_mode(graph, "graph"))
        stop_arg("graph", "must be two-mode (vertex attribute `type`) for a two-mode blockmodel")
      list(rows = which(!igraph::vertex_attr(graph, "type")),
           cols = which(igraph::vertex_attr(graph, "type")))
    } else list(rows = seq_len(igraph::vcount(graph)))
  } else if (inherits(graph, "network")) {
    need_package("network", "add_clusters() on a network object")
    names <- as.character(network::network.vertex.names(graph))
    n <- network::network.size(graph)
    modes <- if (x$two_mode) {
      if (!network_two_mode(graph))
        stop_arg("graph", "must be bipartite for a two-mode blockmodel")
      first <- network::get.network.attribute(graph, "bipartite")
      list(rows = seq_len(first), cols = seq_len(n)[-seq_len(first)])
    } else list(rows = seq_len(n))
  } else {
    stop_arg("graph", "must be an igraph or network object, not ", describe_object(graph))
  }
  value <- rep(NA, sum(lengths(modes)))
  for (m in names(modes)) {
    v <- modes[[m]]
    at <- vertex_order(names(labels[[m]]), names[v], length(v),
                       if (x$two_mode) paste("vertices of", m) else "vertices")
    value[v] <- labels[[m]][at]
  }
  if (inherits(graph, "igraph")) {
    igraph::set_vertex_attr(graph, name, value = value)
  } else {
    network::set.vertex.attribute(graph, name, value)
    graph
  }
}

# The network a blockmodel measured as an igraph graph of its units, tie
# values summed over its relations: one-mode (undirected when symmetric)
# or bipartite, rows first.
measured_graph <- function(x) {
  M <- model_network(as.array(x$network), x$settings)
  A <- rowSums(M, dims = 2)
  if (x$two_mode) {
    # igraph 2 renamed the function.
    name <- intersect(c("graph_from_biadjacency_matrix", "graph_from_incidence_matrix"),
                      getNamespaceExports("igraph"))[1]
    return(getExportedValue("igraph", name)(A, weighted = TRUE))
  }
  igraph::graph_from_adjacency_matrix(A, mode = if (isSymmetric(unname(A))) "undirected" else "directed",
                                      weighted = TRUE, diag = FALSE)
}

as_communities <- function(x, graph = NULL) {
  check_blockmodel(x)
  need_package("igraph", "as_communities()")
  parts <- mode_partitions(x)
  # Column clusters of a two-mode blockmodel follow the row clusters.
  offset <- c(0L, cumsum(lengths(mode_clusters(x))))
  membership <- unlist(Map(`+`, lapply(parts, unname), offset[seq_along(parts)]),
                       use.names = FALSE)
  names <- unlist(lapply(parts, names), use.names = FALSE)
  if (is.null(graph)) {
    graph <- measured_graph(x)
  } else {
    if (!inherits(graph, "igraph")) stop_arg("graph", "must be an igraph graph, not ",
                                             describe_object(graph))
    at <- vertex_order(names, igraph::vertex_attr(graph, "name"), igraph::vcount(graph),
                       "vertices")
    membership <- membership[at]
    names <- names[at]
  }
  # Modularity needs ties of no negative value.
  weights <- igraph::edge_attr(graph, "weight")
  modularity <- if (is.null(weights) || all(weights >= 0)) {
    igraph::modularity(graph, membership, weights = weights)
  } else NA_real_
  comm <- igraph::make_clusters(NULL, membership, algorithm = "blockmodel",
                                modularity = modularity)
  comm$names <- names
  comm
}

unit_table <- function(x) {
  check_blockmodel(x)
  labels <- unit_clusters(x)
  parts <- mode_partitions(x)
  share <- if (inherits(x, "quorvane_fit")) unit_shares(x, best_or_near(x, 0))
  out <- do.call(rbind, lapply(names(labels), function(m) {
    tab <- data.frame(unit = names(labels[[m]]), stringsAsFactors = FALSE)
    if (x$two_mode) tab$mode <- m
    tab$cluster <- unname(labels[[m]])
    tab$position <- unname(parts[[m]])
    if (!is.null(share)) tab$share <- share[[m]]
    tab
  }))
  rownames(out) <- NULL
  out
}
