# Reading networks: the time to turn an edge list, an igraph graph and a
# network object into the package's array, against the same network given
# as a matrix, and against the previous conversion (tapply over the cells of
# the ties, kept here as it was) in the same run.
#
#   R_LIBS=/tmp/qvlib Rscript bench/inputs.R        # or: ... bench/inputs.R 5000 250000
args <- as.numeric(commandArgs(trailingOnly = TRUE))
n <- if (length(args) >= 1) args[1] else 5000
ties <- if (length(args) >= 2) args[2] else 250000
suppressPackageStartupMessages(library(quorvane))
as_network <- quorvane:::as_network

set.seed(1)
# Ties without loops, which network objects leave out by default.
cells <- sample(setdiff(seq_len(n * n), seq(1, n * n, by = n + 1)), ties)
from <- (cells - 1) %% n + 1
to <- (cells - 1) %/% n + 1
weight <- round(runif(ties, 1, 5))
m <- matrix(0, n, n, dimnames = list(as.character(1:n), as.character(1:n)))
m[cells] <- weight
edges <- data.frame(from = as.character(from), to = as.character(to), weight = weight)
# Every vertex is named, in order, so that all forms give the same array.
vertices <- data.frame(name = as.character(1:n))

previous_tie_matrix <- function(from, to, values, nr, nc, dimnames = NULL) {
  m <- matrix(0, nr, nc, dimnames = dimnames)
  sums <- tapply(values, from + nr * (to - 1), sum)
  m[as.numeric(names(sums))] <- sums
  m
}

# The median of three runs.
seconds <- function(expr) {
  expr <- substitute(expr)
  env <- parent.frame()
  median(replicate(3, system.time(eval(expr, env))[["elapsed"]]))
}
rows <- list()
add <- function(form, new, old = NA) {
  rows[[length(rows) + 1]] <<- data.frame(form = form, seconds = new, previous = old)
}
t_matrix <- seconds(ref <- as_network(m))
add("matrix", t_matrix)
# The same ties, units perhaps in another order.
same <- function(x) {
  stopifnot(identical(x$M[, , 1], ref$M[, , 1][rownames(x$M), colnames(x$M)]))
}
t_edges <- seconds(x <- as_network(edges))
same(x)
units <- unique(c(edges$from, edges$to))
t_old <- seconds(previous_tie_matrix(match(edges$from, units), match(edges$to, units),
                                     edges$weight, n, n, list(units, units)))
add("edge list", t_edges, t_old)
if (requireNamespace("igraph", quietly = TRUE)) {
  g <- igraph::graph_from_data_frame(edges, vertices = vertices)
  t_graph <- seconds(x <- as_network(g))
  same(x)
  add("igraph graph", t_graph)
}
if (requireNamespace("network", quietly = TRUE)) {
  nw <- network::network(as.matrix(edges[, 1:2]), matrix.type = "edgelist", directed = TRUE)
  network::set.edge.attribute(nw, "weight", edges$weight)
  t_net <- seconds(x <- as_network(nw))
  same(x)
  add("network object", t_net)
}
out <- do.call(rbind, rows)
out$over_matrix <- round(out$seconds / t_matrix, 2)
out$previous_over_new <- round(out$previous / out$seconds, 1)
out$seconds <- round(out$seconds, 2)
out$previous <- round(out$previous, 2)
cat(sprintf("%d units, %d ties\n", n, ties))
print(out, row.names = FALSE)
