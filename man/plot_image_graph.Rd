\name{plot_image_graph}
\alias{plot_image_graph}
\alias{image_graph}
\title{The image graph of a blockmodel}
\description{
  The image (reduced) graph of a blockmodel has one node per cluster and
  one arrow per block from its row cluster to its column cluster, carrying
  the block's type and density (or mean value). \code{plot_image_graph}
  draws it with base graphics; \code{image_graph} returns it as an igraph
  graph.
}
\usage{
plot_image_graph(x, relation = 1, null = FALSE, main = NULL,
                 node_col = "grey90", line_col = "#0072B2", ...)
image_graph(x, relations = NULL, null = FALSE)
}
\arguments{
  \item{x}{a blockmodel from \code{\link{evaluate_blockmodel}} or
    \code{\link{fit_blockmodel}}.}
  \item{relation}{the relation to draw, by number or name.}
  \item{relations}{the relations whose blocks become edges, by number or
    name; all by default.}
  \item{null}{whether null blocks become arrows too. Null and do-not-care
    blocks carry no ties, so they are left out by default.}
  \item{main}{the title; by default \code{"image graph"}, with the relation
    when there are several.}
  \item{node_col, line_col}{colours of the nodes and the arrows.}
  \item{\dots}{graphical parameters for the title.}
}
\details{
  Nodes are drawn with an area that grows with the number of units of the
  cluster: one-mode clusters on a circle, two-mode row clusters on the left
  and column clusters on the right. Every arrow is labelled with the block
  type and its density, and is the wider the denser the block (on a scale
  of 0 to 1 for binary relations, relative to the largest mean otherwise);
  arrows both ways between two clusters run side by side. A block of a
  cluster with itself is written inside its node.

  \code{image_graph} needs the \pkg{igraph} package. Its vertices are the
  clusters, named by their labels (\code{"rows 1"}, \code{"cols 2"} for
  two-mode blockmodels, whose vertices also carry the logical \code{type}
  of a bipartite graph), with attributes \code{cluster} and \code{size}
  (the number of units). Its edges are the blocks, with attributes
  \code{relation}, \code{type}, \code{weight} (the density or mean) and
  \code{error}; a block of a cluster with itself is a loop, and several
  relations give parallel edges.
}
\value{
  \code{plot_image_graph} returns, invisibly, the arrows it drew: a data
  frame with \code{from}, \code{to}, \code{type}, \code{density}, the line
  width \code{lwd} and \code{loop} (a block of a cluster with itself,
  written in the node). \code{image_graph} returns an igraph graph.
}
\seealso{\code{\link{plot.quorvane_blockmodel}}, \code{\link{add_clusters}}.}
\examples{
net <- planted_network(60, 3, image = matrix(c("com", "nul", "com",
                                               "com", "nul", "nul",
                                               "nul", "com", "com"), 3),
                       p = 0.02, seed = 2)
fit <- fit_blockmodel(net, 3, n_starts = 10, seed = 1, progress = FALSE)
plot_image_graph(fit)
if (requireNamespace("igraph", quietly = TRUE)) {
  g <- image_graph(fit)
  igraph::E(g)$type
  igraph::E(g)$weight
}
}
\keyword{hplot}
