# Round trips of the clusters: into igraph and network objects as a vertex
# attribute, as an igraph community structure, the image graph as an igraph
# graph, a table of units, and summaries that stay readable on large networks.

convert_net <- function() {
  net <- planted_network(30, 3, p = 0.05, seed = 4)
  dimnames(net) <- rep(list(paste0("u", 1:30)), 2)
  net
}

test_that("clusters put into igraph and network objects read back the same", {
  skip_if_not_installed("igraph")
  skip_if_not_installed("network")
  net <- convert_net()
  g <- igraph::graph_from_adjacency_matrix(net, mode = "directed")
  fit <- fit_blockmodel(g, 3, n_starts = 5, seed = 1, progress = FALSE)
  # Vertices in another order are matched by name.
  g <- igraph::permute(g, c(30:1))
  back <- add_clusters(g, fit, name = "block")
  p <- stats::setNames(igraph::vertex_attr(back, "block"), igraph::vertex_attr(back, "name"))
  expect_identical(p[names(fit$partition)], fit$partition)
  expect_identical(evaluate_blockmodel(back, p)$partition[names(fit$partition)], fit$partition)
  nw <- network::network(net, directed = TRUE)
  back <- add_clusters(nw, fit)
  expect_identical(stats::setNames(network::get.vertex.attribute(back, "cluster"),
                                   network::network.vertex.names(back)), fit$partition)
  # Labels of an evaluated partition go in as they were given.
  bm <- evaluate_blockmodel(net, rep(c("a", "b", "c"), 10))
  expect_identical(igraph::vertex_attr(add_clusters(igraph::graph_from_adjacency_matrix(net), bm),
                                       "cluster"), rep(c("a", "b", "c"), 10))
  expect_error(add_clusters(igraph::make_ring(5), fit), "has 5 vertices, the blockmodel 30 units")
  # Vertices named after other units are not taken by position; those of a
  # blockmodel of unnamed units are.
  other <- igraph::set_vertex_attr(g, "name", value = paste0("v", 1:30))
  expect_error(add_clusters(other, fit), "`graph` has vertices named other than the units of the blockmodel \\(\"v1\" is not one\\)")
  unnamed <- evaluate_blockmodel(unname(net), fit$partition)
  expect_identical(igraph::vertex_attr(add_clusters(other, unnamed), "cluster"),
                   unname(fit$partition))
  expect_error(add_clusters(net, fit), "`graph` must be an igraph or network object")
  expect_error(add_clusters(g, fit, name = NA), "`name` must be")
})

test_that("two-mode clusters go to the vertices of their mode", {
  skip_if_not_installed("igraph")
  set.seed(4)
  two <- matrix(stats::rbinom(8 * 12, 1, 0.4), 8, 12,
                dimnames = list(paste0("p", 1:8), paste0("e", 1:12)))
  g <- igraph::graph_from_incidence_matrix(two)
  fit <- fit_blockmodel(g, c(2, 3), n_starts = 3, seed = 1, progress = FALSE)
  back <- add_clusters(g, fit)
  cl <- stats::setNames(igraph::vertex_attr(back, "cluster"), igraph::vertex_attr(back, "name"))
  expect_identical(cl[names(fit$partition$rows)], fit$partition$rows)
  expect_identical(cl[names(fit$partition$cols)], fit$partition$cols)
  expect_error(add_clusters(igraph::make_ring(20), fit), "must be two-mode")
  comm <- as_communities(fit)
  expect_identical(unclass(igraph::membership(comm)),
                   stats::setNames(c(fit$partition$rows, 2L + fit$partition$cols),
                                   c(names(fit$partition$rows), names(fit$partition$cols))))
})

test_that("a communities object and the image graph give back the blockmodel", {
  skip_if_not_installed("igraph")
  net <- convert_net()
  fit <- fit_blockmodel(net, 3, blocks = c("nul", "com", "reg"), n_starts = 5, seed = 1,
                        progress = FALSE)
  comm <- as_communities(fit)
  expect_s3_class(comm, "communities")
  expect_identical(unclass(igraph::membership(comm))[names(fit$partition)], fit$partition)
  expect_identical(evaluate_blockmodel(net, comm, blocks = c("nul", "com", "reg"))$partition,
                   fit$partition)
  ig <- image_graph(fit)
  blocks <- as.data.frame(fit)
  kept <- blocks[blocks$type != "nul", ]
  expect_identical(igraph::vcount(ig), 3L)
  expect_identical(igraph::vertex_attr(ig, "size"), tabulate(fit$partition, 3))
  ends <- igraph::ends(ig, igraph::E(ig))
  expect_identical(ends, unname(cbind(as.character(kept$row_cluster),
                                      as.character(kept$col_cluster))))
  expect_identical(igraph::edge_attr(ig, "type"), kept$type)
  expect_identical(igraph::edge_attr(ig, "weight"), kept$density)
  expect_identical(igraph::ecount(image_graph(fit, null = TRUE)), 9)
  expect_error(image_graph(fit, relations = "trust"), "`relations` must name or number")
  # Clusters of the image graph contract the network to the same densities.
  A <- net
  diag(A) <- NA
  sums <- rowsum(t(rowsum(A, fit$partition, na.rm = TRUE)), fit$partition)
  cells <- outer(tabulate(fit$partition), tabulate(fit$partition)) - diag(tabulate(fit$partition))
  expect_equal(unname(t(sums) / cells), unname(fit$densities[, , 1]))
})

test_that("the table of units holds every unit with its cluster", {
  net <- convert_net()
  bm <- evaluate_blockmodel(net, rep(c("a", "b", "c"), 10))
  tab <- unit_table(bm)
  expect_identical(names(tab), c("unit", "cluster", "position"))
  expect_identical(stats::setNames(tab$cluster, tab$unit),
                   stats::setNames(rep(c("a", "b", "c"), 10), rownames(net)))
  fit <- fit_blockmodel(net, 3, n_starts = 5, seed = 1, progress = FALSE)
  tab <- unit_table(fit)
  expect_identical(stats::setNames(tab$position, tab$unit), fit$partition)
  expect_true(all(tab$share >= 0 & tab$share <= 1))
  set.seed(4)
  two <- fit_blockmodel(matrix(stats::rbinom(8 * 12, 1, 0.4), 8, 12), c(2, 3), n_starts = 3,
                        seed = 1, progress = FALSE)
  tab <- unit_table(two)
  expect_identical(tab$mode, rep(c("rows", "cols"), c(8, 12)))
  expect_identical(tab$position, unname(c(two$partition$rows, two$partition$cols)))
})

test_that("summaries wrap long member lists and cut them", {
  net <- planted_network(755, 3, p = 0.01, seed = 1)
  bm <- evaluate_blockmodel(net, attr(net, "partition"))
  for (width in c(40, 80, 120)) {
    out <- utils::capture.output(print(summary(bm), width = width))
    expect_true(all(nchar(out) <= width) || any(grepl("^Image|^Block", out)), info = width)
    members <- out[seq(grep("^Clusters:", out) + 1, grep("^Image:", out) - 2)]
    expect_true(all(nchar(members) <= width), info = width)
    more <- as.integer(sub(".*and ([0-9]+) more$", "\\1", grep("more$", members, value = TRUE)))
    expect_length(more, 3)
    # The shown members and the count left out add up to the cluster.
    heads <- grep("^  [0-9]+ \\(", members)
    shown <- vapply(seq_along(heads), function(i) {
      lines <- members[heads[i]:(c(heads[-1] - 1, length(members))[i])]
      lines <- lines[!grepl("more$", lines)]
      length(strsplit(trimws(sub("^  [0-9]+ \\([0-9]+\\):", "", paste(lines, collapse = " "))),
                      " +")[[1]])
    }, integer(1))
    expect_identical(shown + more, tabulate(bm$partition, 3))
  }
  all_lines <- utils::capture.output(print(summary(bm), lines = 1000))
  expect_false(any(grepl("more$", all_lines)))
  expect_error(print(summary(bm), lines = 0), "`lines` must be")
  # Units without a name are listed as <NA>.
  small <- matrix(c(0, 1, 1, 0), 2, dimnames = list(c("a", NA), c("a", NA)))
  out <- utils::capture.output(print(summary(evaluate_blockmodel(small, 1:2))))
  expect_identical(out[grep("^Clusters:", out) + 1:2], c("  1 (1): a", "  2 (1): <NA>"))
})

test_that("igraph's modularity, compare and sizes work on as_communities()", {
  skip_if_not_installed("igraph")
  net <- planted_network(30, 3, p = 0.05, seed = 2)
  fit <- fit_blockmodel(net, 3, n_starts = 5, seed = 1, progress = FALSE)
  comm <- as_communities(fit)
  g <- igraph::graph_from_adjacency_matrix(net, mode = "directed")
  expect_equal(igraph::modularity(comm), igraph::modularity(g, fit$partition))
  expect_identical(as.vector(igraph::sizes(comm)), tabulate(fit$partition))
  truth <- attr(net, "partition")
  expect_identical(igraph::compare(comm, truth, "adjusted.rand"),
                   agreement(fit, truth)$adjusted_rand)
  # On a graph of its own, matched by vertex name: here one with the
  # vertices reversed and weighted ties.
  h <- igraph::permute(igraph::set_edge_attr(g, "weight", value = 2), 30:1)
  igraph::V(h)$name <- rownames(net)[order(30:1)]
  on_h <- as_communities(fit, graph = h)
  expect_equal(igraph::modularity(on_h), igraph::modularity(g, fit$partition))
  expect_identical(unclass(igraph::membership(on_h)),
                   fit$partition[igraph::V(h)$name])
  # Two-mode: the bipartite graph of the fit, rows first.
  two <- fit_blockmodel(net[1:12, 13:30], c(2, 2), n_starts = 3, seed = 1, progress = FALSE)
  b <- igraph::graph_from_incidence_matrix(net[1:12, 13:30])
  expect_equal(igraph::modularity(as_communities(two)),
               igraph::modularity(b, c(two$partition$rows, two$partition$cols + 2L)))
  # Negative values have no modularity.
  signed <- evaluate_blockmodel(net - 0.5, truth, approach = "hom")
  expect_identical(igraph::modularity(as_communities(signed)), NA_real_)
})

test_that("agreement() compares clusters with known labels or another partition", {
  net <- planted_network(30, 3, p = 0.05, seed = 2)
  truth <- attr(net, "partition")
  fit <- fit_blockmodel(net, 3, n_starts = 5, seed = 1, progress = FALSE)
  a <- agreement(fit, truth)
  expect_identical(a$adjusted_rand, 1)
  expect_identical(a$nmi, 1)
  expect_identical(sum(a$table), 30L)
  expect_identical(sort(as.vector(a$table[a$table > 0])), rep(10L, 3))
  # A coarser partition, given by name in another order, with unknown labels.
  coarse <- stats::setNames(ifelse(truth == 1, "a", "b"), names(truth))
  coarse[1:2] <- NA
  b <- agreement(fit, rev(coarse))
  expect_identical(b$units, 28L)
  expect_identical(b$unknown, 2L)
  known <- !is.na(coarse)
  expect_equal(b$adjusted_rand, quorvane:::adjusted_rand(fit$partition[known], coarse[known]))
  if (requireNamespace("igraph", quietly = TRUE)) {
    expect_equal(b$nmi, igraph::compare(fit$partition[known], as.integer(factor(coarse[known])), "nmi"))
  }
  shown <- capture.output(print(b))
  expect_match(shown[1], "over 28 units \\(2 of unknown label left out\\)")
  expect_match(shown[2], "^Adjusted Rand index [0-9.]+, normalised mutual information [0-9.]+$")
  # Another blockmodel.
  other <- evaluate_blockmodel(net, truth)
  expect_identical(agreement(fit, other)$adjusted_rand, 1)
  expect_error(agreement(fit, 1:3), "`y` must have one label per unit \\(30\\), not 3")
  expect_error(agreement(fit, rep(NA, 30)), "`y` has no label that is not NA")
})
