\name{print.quorvane_fit_range}
\alias{print.quorvane_fit_range}
\alias{plot.quorvane_fit_range}
\alias{as.data.frame.quorvane_fit_range}
\alias{getCall.quorvane_fit_range}
\alias{autoplot.quorvane_fit_range}
\title{Fits of a range of numbers of clusters}
\description{
  \code{fit_blockmodel(network, k = 2:6)} fits every number of clusters of
  the range and returns a list of fits named by \code{k}. These methods
  compare them: a table, a plot of the criterion against \code{k}, and the
  table as a data frame.
}
\usage{
\method{print}{quorvane_fit_range}(x, ...)
\method{plot}{quorvane_fit_range}(x, xlab = NULL, ylab = "criterion",
     main = "Criterion by number of clusters", ...)
\method{autoplot}{quorvane_fit_range}(object, ...)
\method{as.data.frame}{quorvane_fit_range}(x, row.names = NULL, optional = FALSE, ...)
\method{getCall}{quorvane_fit_range}(x, ...)
}
\arguments{
  \item{x, object}{fits of a range, from \code{\link{fit_blockmodel}}.}
  \item{xlab, ylab, main}{axis labels and title; \code{xlab} by default
    says what the axis counts.}
  \item{row.names, optional}{as in \code{\link{as.data.frame}}.}
  \item{...}{passed on to \code{\link[graphics]{plot.default}} by
    \code{plot} (\code{col}, \code{pch}, \code{log} and the like); not used
    otherwise.}
}
\details{
  With null and complete blocks the best criterion can only fall or stay
  as \code{k} grows (splitting a cluster splits its blocks' cells): a rise
  there says that a fit stopped short, and more starts are worth trying.
  Where the criterion stops falling markedly is the usual choice of
  \code{k}; \code{\link{compare_random}} adds a baseline of randomised
  networks to judge it by.

  The plot of a two-mode range draws one line per number of row clusters
  against the number of column clusters. \code{autoplot} (with the
  \pkg{ggplot2} package) gives the same plot as a ggplot object.

  Select the fit of one number of clusters by name, \code{fits[["3"]]}
  (\code{fits[["2x3"]]} for two-mode); an index by number,
  \code{fits[[1]]}, counts positions in the range. Several of them,
  \code{fits[2:3]} or \code{fits[c("2", "4")]}, are the range of those
  numbers, for the table, the plot and \code{\link{compare_random}}.
  \code{update(fits,
  k = 3:8)} fits another range with the other arguments kept, and
  \code{update(fits[["3"]])} fits that one number again.
}
\value{
  \code{print} and \code{plot} return \code{x} invisibly. \code{print}
  shows \code{k}, the criterion, how many of the starts reached it, and
  the number of distinct local optima; trivial fits are marked.
  \code{as.data.frame} gives one row per fit: \code{k} (an integer, or
  \code{"2x3"} with columns \code{rows} and \code{cols} for two-mode),
  \code{crit}, \code{n_reached}, \code{n_starts}, \code{optima} and
  \code{trivial} (every block of one type although the fit is not
  perfect). \code{getCall} gives the call of the range.
}
\seealso{\code{\link{fit_blockmodel}}, \code{\link{compare_random}}.}
\examples{
net <- planted_network(40, 3, p = 0.05, seed = 2)
fits <- fit_blockmodel(net, 1:5, seed = 1)
fits
as.data.frame(fits)
plot(fits)
fits[["3"]]
}
\keyword{models}
