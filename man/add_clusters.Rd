\name{add_clusters}
\alias{add_clusters}
\alias{as_communities}
\alias{unit_table}
\title{Clusters back into graphs, community structures and tables}
\description{
  \code{add_clusters} puts the clusters of a blockmodel into an igraph or
  network object as a vertex attribute; \code{as_communities} turns them into
  an igraph community structure; \code{unit_table} gives one row per unit.
}
\usage{
add_clusters(graph, x, name = "cluster")
as_communities(x, graph = NULL)
unit_table(x)
}
\arguments{
  \item{graph}{an igraph graph or a network object with the units of
    \code{x} as vertices; two-mode for a two-mode blockmodel (an igraph
    vertex attribute \code{type}, a bipartite network object). For
    \code{as_communities}, an igraph graph (or \code{NULL}) whose modularity
    the result holds.}
  \item{x}{a blockmodel from \code{\link{evaluate_blockmodel}} or
    \code{\link{fit_blockmodel}}.}
  \item{name}{the name of the vertex attribute.}
}
\details{
  Vertices are matched to the units by name when the graph's vertex names
  are the units' names, and by position otherwise, so that the graph a fit
  was made from takes its clusters back even after its vertices were
  reordered. A graph whose vertices are named after other units than those
  of a blockmodel of named units is refused rather than matched by
  position. The attribute holds the cluster labels as they were given to
  \code{evaluate_blockmodel} (the cluster numbers of a fit).

  \code{as_communities} needs \pkg{igraph}; \code{igraph::membership()},
  \code{igraph::sizes()}, \code{igraph::compare()}, \code{igraph::modularity()}
  and the plotting of igraph take the result, and
  \code{evaluate_blockmodel} accepts it as a partition. Its modularity is
  that of the clusters in \code{graph}, matched to the units like the
  vertices of \code{add_clusters}, or without a graph in the network the
  blockmodel measured (binary relations as ties, values after their
  transform, relations added up; undirected when symmetric, bipartite for
  two-mode), with the tie values as weights; \code{NA} where a tie value
  is negative. \code{\link{agreement}} compares the clusters with known
  labels. Column clusters of
  a two-mode blockmodel are numbered after the row clusters, in the vertex
  order of a bipartite graph (rows, then columns).
}
\value{
  \code{add_clusters}: the graph with the attribute added.
  \code{as_communities}: an object of class \code{"communities"} (algorithm
  \code{"blockmodel"}). \code{unit_table}: a data frame with one row per
  unit: \code{unit}, \code{mode} (\code{"rows"} or \code{"cols"}, two-mode
  only), \code{cluster} (the label), \code{position} (the cluster's number,
  as in \code{x$partition}) and, for fits, \code{share}: the share of the
  best partitions kept by the fit (\code{x$best_partitions}) that put the
  unit in its cluster, clusters being matched by their overlap (see
  \code{\link{stability}}).
}
\seealso{\code{\link{image_graph}}, \code{\link{stability}}.}
\examples{
data(florentine)
fit <- fit_blockmodel(florentine[, , "marriage"], 3, blocks = c("nul", "reg"),
                      seed = 1, progress = FALSE)
head(unit_table(fit))
if (requireNamespace("igraph", quietly = TRUE)) {
  g <- igraph::graph_from_adjacency_matrix(florentine[, , "marriage"],
                                           mode = "undirected")
  g <- add_clusters(g, fit)
  table(igraph::V(g)$cluster)
  igraph::membership(as_communities(fit))
}
}
\keyword{manip}
