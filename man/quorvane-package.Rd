\name{quorvane-package}
\alias{quorvane-package}
\alias{quorvane}
\docType{package}
\title{Generalized blockmodeling and regular equivalence}
\description{
  quorvane partitions the units of a network (people, firms, countries)
  into clusters so that the ties between and within clusters follow a few
  ideal patterns, the block types: no ties (\code{"nul"}), all ties
  (\code{"com"}), a tie in every row and every column (\code{"reg"}),
  exactly one tie in every row or column (\code{"rfn"}, \code{"cfn"}), and a
  few more. A partition together with the block type of every block is a
  blockmodel; its criterion adds up how far every block lies from its type.
  Networks may have one or several relations, be one-mode (square) or
  two-mode (rectangular), and hold binary or valued ties.
}
\section{Workflow}{
  \describe{
    \item{Indirect clustering}{\code{\link{regular_similarity}} and
      \code{\link{regular_distance}} measure how alike every two units are
      in their pattern of ties to alike units; a hierarchical clustering of
      \code{1 - similarity} (\code{\link[stats]{hclust}},
      \code{\link[stats]{cutree}}) gives a partition.}
    \item{Evaluation}{\code{\link{evaluate_blockmodel}} computes the
      criterion, the image (chosen block types), block errors and block
      densities of a given partition under the binary, valued or homogeneity
      approach.}
    \item{Direct fitting}{\code{\link{fit_blockmodel}} searches for the
      partition with the smallest criterion by local search from many
      starting partitions, on one core or several, with results that do not
      depend on the number of workers.}
    \item{Results}{\code{print}, \code{summary}, \code{as.data.frame} and
      \code{update} work on blockmodels
      (\code{\link{print.quorvane_blockmodel}}); \code{plot} draws the
      reordered matrix, one cell per block on large networks
      (\code{\link{plot.quorvane_blockmodel}}), \code{\link{plot_image_graph}}
      the image graph.}
    \item{Reuse and trust}{\code{\link{add_clusters}}, \code{\link{image_graph}},
      \code{\link{as_communities}}, \code{\link{agreement}} and \code{\link{unit_table}} carry the
      clusters back into igraph, network and data-frame work;
      \code{\link{stability}} shows how firmly units hold their clusters
      among near-best partitions; \code{\link{compare_random}} compares the
      criterion of every k with fits of randomised networks.}
    \item{Data}{\code{\link{florentine}}, marriage and business ties among
      Florentine families; \code{\link{planted_network}}, random networks
      with a known blockmodel; \code{\link{quorvane_demo}}, a short
      demonstration.}
  }
  The vignette (\code{vignette("quorvane", package = "quorvane")}) walks
  through one analysis from start to end.
}
\details{
  The numerical work (block errors, criterion, local search and the
  regular-equivalence sweeps) is done by the package's native library,
  \code{quorvaneOld}, written in C++; the R functions check and prepare the
  arguments and shape the results.
}
\references{
  Lorrain, F. and White, H. C. (1971). Structural equivalence of
  individuals in social networks. \emph{Journal of Mathematical Sociology},
  1, 49--80.

  White, D. R. and Reitz, K. P. (1983). Graph and semigroup homomorphisms
  on networks of relations. \emph{Social Networks}, 5, 193--234.

  Batagelj, V., Ferligoj, A. and Doreian, P. (1992). Direct and indirect
  methods for structural equivalence. \emph{Social Networks}, 14, 63--90.

  Batagelj, V., Doreian, P. and Ferligoj, A. (1992). An optimizational
  approach to regular equivalence. \emph{Social Networks}, 14, 121--135.

  Borgatti, S. P. and Everett, M. G. (1993). Two algorithms for computing
  regular equivalence. \emph{Social Networks}, 15, 361--376.

  Wasserman, S. and Faust, K. (1994). \emph{Social Network Analysis:
  Methods and Applications}. Cambridge University Press, chapters 9, 10 and 12.

  Doreian, P., Batagelj, V. and Ferligoj, A. (2004). Generalized
  blockmodeling of two-mode network data. \emph{Social Networks}, 26,
  29--53.

  Doreian, P., Batagelj, V. and Ferligoj, A. (2005). \emph{Generalized
  Blockmodeling}. Cambridge University Press.
}
\seealso{
  \code{\link{evaluate_blockmodel}}, \code{\link{fit_blockmodel}},
  \code{\link{regular_similarity}}, \code{\link{plot.quorvane_blockmodel}}
}
\examples{
data(florentine)
sim <- regular_similarity(florentine)
groups <- cutree(hclust(as.dist(1 - sim), "average"), k = 3)
evaluate_blockmodel(florentine, groups, blocks = c("nul", "reg"))

fit <- fit_blockmodel(florentine, 3, blocks = c("nul", "reg"), seed = 1,
                      progress = FALSE)
summary(fit)
plot(fit)
}
\keyword{package}
