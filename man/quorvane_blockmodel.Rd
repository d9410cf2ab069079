\name{print.quorvane_blockmodel}
\alias{print.quorvane_blockmodel}
\alias{summary.quorvane_blockmodel}
\alias{print.summary.quorvane_blockmodel}
\title{Print and summarise a blockmodel}
\description{
  Methods for the objects returned by \code{\link{evaluate_blockmodel}} and
  \code{\link{fit_blockmodel}}. \code{print} shows the criterion and the
  image, the chosen block type of every block, as a labelled table per
  relation. \code{summary} adds the members of every cluster and the block
  errors.
}
\usage{
\method{print}{quorvane_blockmodel}(x, ...)
\method{summary}{quorvane_blockmodel}(object, ...)
\method{print}{summary.quorvane_blockmodel}(x, ...)
}
\arguments{
  \item{x}{a \code{"quorvane_blockmodel"} object, or its summary.}
  \item{object}{a \code{"quorvane_blockmodel"} object.}
  \item{...}{ignored.}
}
\value{
  \code{print} methods return their argument invisibly. \code{summary}
  returns an object of class \code{"summary.quorvane_blockmodel"} with the
  criterion, the cluster sizes, the partition, the image and the block
  errors.
}
\examples{
m <- matrix(c(0, 1, 1, 0,
              1, 0, 0, 0,
              1, 1, 0, 1,
              0, 0, 1, 0), 4, byrow = TRUE)
x <- evaluate_blockmodel(m, c(1, 1, 2, 2))
print(x)
summary(x)
}
\keyword{print}
