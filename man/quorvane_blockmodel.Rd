\name{print.quorvane_blockmodel}
\alias{print.quorvane_blockmodel}
\alias{summary.quorvane_blockmodel}
\alias{print.summary.quorvane_blockmodel}
\alias{as.data.frame.quorvane_blockmodel}
\alias{update.quorvane_blockmodel}
\alias{update.quorvane_fit_range}
\title{Print, summarise and tabulate a blockmodel}
\description{
  Methods for the objects returned by \code{\link{evaluate_blockmodel}} and
  \code{\link{fit_blockmodel}}. \code{print} shows the criterion, the
  threshold of binary ties when it is not 0, and the image, the chosen
  block type of every block, as a labelled table per relation. \code{summary} adds the members of every cluster, the block
  errors and the block densities (binary approach) or mean values (valued
  and homogeneity approaches). \code{as.data.frame} gives all of this as a
  table with one row per block and relation. The summary of a fit with
  several best partitions says, in brief, which units do not keep their
  cluster in all of them (see \code{\link{stability}}).

  These methods, and every other function that takes a blockmodel or a
  fit (\code{plot}, \code{stability}, \code{unit_table},
  \code{compare_random}, \code{image_graph} and the others), first check
  that the object holds what \code{evaluate_blockmodel} or
  \code{fit_blockmodel} gave it (its partition, image, network, settings
  and, for a fit, its best partitions and counts of starts, of matching
  sizes) and refuse one that does not by name, saying what is wrong.
}
\usage{
\method{print}{quorvane_blockmodel}(x, ...)
\method{summary}{quorvane_blockmodel}(object, ...)
\method{print}{summary.quorvane_blockmodel}(x, lines = 3, width = getOption("width"), ...)
\method{as.data.frame}{quorvane_blockmodel}(x, row.names = NULL, optional = FALSE, ...)
\method{update}{quorvane_blockmodel}(object, ..., evaluate = TRUE)
\method{update}{quorvane_fit_range}(object, ..., evaluate = TRUE)
}
\arguments{
  \item{x}{a \code{"quorvane_blockmodel"} object, or its summary.}
  \item{object}{a \code{"quorvane_blockmodel"} object (for \code{update},
    also a range of fits).}
  \item{evaluate}{whether \code{update} makes the result, or gives its call.}
  \item{row.names}{\code{NULL} or row names for the table.}
  \item{optional}{ignored (the column names are always set).}
  \item{lines}{the number of lines of members shown per cluster; the rest
    are counted (\code{... and 523 more}).}
  \item{width}{the width to which member lists are wrapped.}
  \item{...}{for \code{update}, the arguments of
    \code{\link{evaluate_blockmodel}} or \code{\link{fit_blockmodel}} to
    change, by name; ignored otherwise.}
}
\value{
  \code{print} methods return their argument invisibly. \code{summary}
  returns an object of class \code{"summary.quorvane_blockmodel"} with the
  criterion, the cluster sizes, the partition, the image, the block
  errors and densities.

  \code{update} makes the blockmodel, the fit or the range again with the
  arguments it keeps (\code{x$arguments}) and the network it keeps, with
  the changes given: never with the variables of the original call, which
  may have changed or be gone. Changes are evaluated where \code{update}
  is called; a new \code{network} is read with the kept \code{attr} and
  \code{directed}. The workers (\code{cores}, \code{cluster}) are not kept.

  \code{as.data.frame} returns a data frame with one row per block and
  relation, relation after relation and within a relation block row by
  block row: \code{row_cluster} and \code{col_cluster} (the cluster labels
  as given, or numbers for a fit), \code{relation}, \code{type} (the chosen
  block type), \code{error} (its weighted error), \code{density} (the
  density or mean value, see \code{\link{evaluate_blockmodel}}), and
  \code{rows} and \code{cols}, the numbers of units of the row and the
  column cluster. The errors add up to the criterion.
}
\examples{
m <- matrix(c(0, 1, 1, 0,
              1, 0, 0, 0,
              1, 1, 0, 1,
              0, 0, 1, 0), 4, byrow = TRUE)
x <- evaluate_blockmodel(m, c(1, 1, 2, 2))
print(x)
summary(x)
as.data.frame(x)
}
\seealso{\code{\link{unit_table}} for one row per unit, \code{\link{stability}}.}
\keyword{print}
