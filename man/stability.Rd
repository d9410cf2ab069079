\name{stability}
\alias{stability}
\alias{print.quorvane_stability}
\alias{plot.quorvane_stability}
\title{How firmly units hold their clusters}
\description{
  Over the best partitions a fit kept and, optionally, the local optima of
  its starts within a tolerance of the best criterion: how often every two
  units share a cluster (the co-assignment matrix), and how often every unit
  is in its cluster of the fit.
}
\usage{
stability(x, tolerance = 0)
\method{print}{quorvane_stability}(x, ...)
\method{plot}{quorvane_stability}(x, mode = c("rows", "cols"), main = "co-assignment", ...)
}
\arguments{
  \item{x}{a fit from \code{\link{fit_blockmodel}}; for \code{print} and
    \code{plot}, the result of \code{stability}.}
  \item{tolerance}{how far above the best criterion a local optimum may lie
    to count. 0 takes the best partitions only; more needs a fit with
    \code{keep_starts = TRUE}, which keeps the final partition of every
    start.}
  \item{mode}{the units whose co-assignment is drawn, for two-mode fits.}
  \item{main}{the title.}
  \item{\dots}{passed to \code{\link{plot.quorvane_blockmodel}} by
    \code{plot} (\code{labels}, \code{aggregate}, \code{cex}, ...); not used
    by \code{print}.}
}
\details{
  Every distinct partition counts once, whatever its cluster numbers. The
  co-assignment of two units is the share of the partitions that put them
  in one cluster: 1 for units that are never apart, 0 for units that are
  never together; with a single best partition it is 1 within the clusters
  and 0 between them. The stability of a unit is the share of the
  partitions that put it in its cluster of the fit, after the clusters of
  each partition are matched to those of the fit by their overlap (largest
  first). Units of low stability sit between clusters: several
  near-best blockmodels disagree on them, and their cluster should not be
  read as firm. Clusters whose units all have a stability near 1 are found
  alike by every near-best partition.

  The plot draws the co-assignment matrix as a blockmodel matrix: units in
  the order of their clusters in the fit, white (0) to black (1), one cell
  per pair of clusters (their mean co-assignment) above 100 units.
}
\value{
  An object of class \code{"quorvane_stability"}: \code{coassignment} (a
  units x units matrix, or a list of one per mode, \code{rows} and
  \code{cols}), \code{units} (the table of \code{\link{unit_table}} with a
  column \code{stability}), \code{partitions} (how many distinct partitions
  were used), \code{capped} (whether the fit kept as many best partitions
  as \code{max_best} allows, so that there may be more), \code{tolerance}
  and \code{crit}. \code{print} shows the least stable units, and says
  when it worked from such a capped sample (fit again with a larger
  \code{max_best} to see more of them); \code{summary} of a fit with
  several best partitions prints the same line.
}
\seealso{\code{\link{fit_blockmodel}}, \code{\link{unit_table}}.}
\examples{
data(florentine)
fit <- fit_blockmodel(florentine[, , "marriage"], 3, blocks = c("nul", "reg"),
                      seed = 1, progress = FALSE, keep_starts = TRUE)
s <- stability(fit)
s
s$units[order(s$units$stability), ][1:5, ]
plot(stability(fit, tolerance = 2))
}
\keyword{cluster}
