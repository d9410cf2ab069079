\name{quorvane_demo}
\alias{quorvane_demo}
\title{Demonstration on the Florentine families}
\description{
  Runs a short analysis of the shipped \code{\link{florentine}} network:
  regular-equivalence similarities with a hierarchical clustering of them,
  then a structural blockmodel (null and complete blocks) and a regular
  blockmodel (null and regular blocks), each fitted from random starts with
  a fixed seed. Prints the similarities, the clusters, the images and the
  criteria, and writes a plot of both blockmodels to a PNG file.
}
\usage{
quorvane_demo(png_file = file.path(tempdir(), "quorvane-demo.png"), k = 3,
              n_starts = 100, seed = 1, cores = 1,
              relations = c("marriage", "business"))
}
\arguments{
  \item{png_file}{the PNG file to write the plot to.}
  \item{k}{number of clusters.}
  \item{n_starts}{number of random starting partitions of every fit.}
  \item{seed}{seed of the random starts; the results do not depend on
    \code{cores}.}
  \item{cores}{number of local cores to fit on.}
  \item{relations}{the relations of \code{\link{florentine}} to analyse.}
}
\value{
  Invisibly, a list with the similarity matrix (\code{similarity}), the
  clusters of the hierarchical clustering (\code{groups}), the two fitted
  blockmodels (\code{structural}, \code{regular}) and the path of the PNG
  file (\code{png_file}).
}
\seealso{\code{\link{regular_similarity}}, \code{\link{fit_blockmodel}},
  \code{\link{plot.quorvane_blockmodel}}}
\examples{
res <- quorvane_demo(n_starts = 10)
res$regular$image
}
\keyword{cluster}
