\name{plot_image_graph}
\alias{plot_image_graph}
\alias{image_graph}
\title{The image graph of a blockmodel}
\description{
  The image (reduced) graph of a blockmodel has one node per cluster and
  one edge per block that carries ties, from its row cluster to its column
  cluster, labelled with the block's density (or mean value). Undirected
  networks give undirected graphs: one line per pair of clusters. \code{plot_image_graph}
  draws it with base graphics; \code{image_graph} returns it as an igraph
  graph.
}
\usage{
plot_image_graph(x, relation = 1, null = FALSE, threshold = NULL, main = NULL,
                 node_col = "grey90", line_col = "#0072B2", ...,
                 negative_col = "#D55E00")
image_graph(x, relations = NULL, null = FALSE, threshold = NULL)
}
\arguments{
  \item{x}{a blockmodel from \code{\link{evaluate_blockmodel}} or
    \code{\link{fit_blockmodel}}, or a balance blockmodel from
    \code{\link{evaluate_balance}} or \code{\link{fit_balance}}.}
  \item{relation}{the relation to draw, by number or name.}
  \item{relations}{the relations whose blocks become edges, by number or
    name; all by default.}
  \item{null}{whether every block (do-not-care blocks aside) becomes an
    edge, whatever its type and density.}
  \item{threshold}{\code{NULL}, or a number: the blocks whose density (or
    mean) is above it become edges. By default, in relations of the
    homogeneity approach (where every block is homogeneous at some level)
    the blocks denser than the whole network (of a larger mean, the
    diagonal left out as the fit leaves it out), and in other relations the
    blocks of a type other than \code{"nul"}. Do-not-care blocks never
    become edges.}
  \item{main}{the title; by default \code{"image graph"}, with the relation
    when there are several.}
  \item{node_col, line_col}{colours of the nodes and the arrows (of the
    positive edges of a balance blockmodel).}
  \item{negative_col}{colour of the negative edges of a balance
    blockmodel, drawn dashed.}
  \item{\dots}{graphical parameters for the title.}
}
\details{
  Nodes are drawn with an area that grows with the number of units of the
  cluster and are named with their number of units (\code{"2 (14)"}):
  one-mode clusters on a circle, two-mode row clusters on the left and
  column clusters on the right, under the headings \code{"row clusters"}
  and \code{"column clusters"}. A relation is undirected when the network is one-mode and
  its matrix symmetric: a pair of clusters then has one line without
  arrowheads, kept when either of its two blocks is, and labelled with both
  types where they differ (\code{"rfn/cfn"}). Two-mode edges are lines
  from the row side to the column side. In directed relations, arrows both
  ways between two clusters run side by side.

  Every edge is labelled with its block's density or mean, written plainly
  with three significant digits, after its type where the relation's
  blocks are of several types; it is the wider the denser the block (on a
  scale of 0 to 1 for binary relations, relative to the largest mean
  otherwise). Text grows with the device (some 14 pixels high on an
  800-pixel PNG). Labels are placed beside their lines, densest blocks
  first, on the first place where they cover no node and no other label;
  a block of a cluster with itself is written inside its node, or below
  it where the node is too small. Labels without room are left out, and a
  note below the graph says how many; it also says above which density or
  mean blocks became edges, where a level decided.

  \code{image_graph} needs the \pkg{igraph} package. Its vertices are the
  clusters, named by their labels (\code{"rows 1"}, \code{"cols 2"} for
  two-mode blockmodels, whose vertices also carry the logical \code{type}
  of a bipartite graph), with attributes \code{cluster} and \code{size}
  (the number of units). Its edges are the blocks chosen as for the plot,
  with attributes \code{relation}, \code{type}, \code{weight} (the
  density or mean) and \code{error} (of both blocks, for a pair of clusters
  of an undirected relation); a block of a cluster with itself is a loop,
  and several relations give parallel edges. The graph is undirected when
  every relation asked for is undirected.

  A balance blockmodel gives one signed graph of both its relations: an
  edge per block whose ties of the block's sign (positive inside the
  clusters under structural balance; the block's own sign under relaxed
  balance) are denser than \code{threshold} (by default: any), labelled
  with the sign and that density (\code{"- 0.315"}), positive edges in
  \code{line_col} and negative ones dashed in \code{negative_col}. Its
  igraph edges carry \code{sign}, 1 or -1, as signed-network packages
  expect; \code{relations} does not apply.
}
\value{
  \code{plot_image_graph} returns, invisibly, the arrows it drew: a data
  frame with \code{from}, \code{to}, \code{type}, \code{density}, the line
  width \code{lwd}, \code{loop} (a block of a cluster with itself) and
  \code{label}, the label written (\code{NA} where it was left out). \code{image_graph} returns an igraph graph.
}
\seealso{\code{\link{plot.quorvane_blockmodel}}, \code{\link{add_clusters}}.}
\examples{
net <- planted_network(60, 3, image = matrix(c("com", "nul", "com",
                                               "com", "nul", "nul",
                                               "nul", "com", "com"), 3),
                       p = 0.02, seed = 2)
fit <- fit_blockmodel(net, 3, n_starts = 10, seed = 1, progress = FALSE)
plot_image_graph(fit)

# Homogeneity fits: blocks denser than the network, or than a threshold.
counts <- net * rpois(length(net), 20)
fh <- fit_blockmodel(counts, 3, approach = "hom", n_starts = 5, seed = 1,
                     progress = FALSE)
plot_image_graph(fh)
plot_image_graph(fh, threshold = 10)
if (requireNamespace("igraph", quietly = TRUE)) {
  g <- image_graph(fit)
  igraph::E(g)$type
  igraph::E(g)$weight
}
}
\keyword{hplot}
