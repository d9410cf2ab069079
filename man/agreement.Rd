\name{agreement}
\alias{agreement}
\alias{print.quorvane_agreement}
\title{Agreement of the clusters with known labels or another partition}
\description{
  Compares the clusters of a blockmodel with a known attribute of its units
  (groups, grades, factions) or with another partition: the cross-table,
  the adjusted Rand index and the normalised mutual information.
}
\usage{
agreement(x, y, mode = c("rows", "cols"))
\method{print}{quorvane_agreement}(x, ...)
}
\arguments{
  \item{x}{a blockmodel from \code{\link{evaluate_blockmodel}} or
    \code{\link{fit_blockmodel}}; for \code{print}, the result of
    \code{agreement}.}
  \item{y}{the labels of the units: a vector (named after the units to be
    matched by name, else in the order of the units; \code{NA} for a unit
    of unknown label), another blockmodel, or a community structure of
    igraph.}
  \item{mode}{the mode of a two-mode blockmodel whose clusters are compared.}
  \item{...}{ignored.}
}
\details{
  Units whose label is \code{NA} are left out. The adjusted Rand index
  (Hubert and Arabie 1985) is 1 for the same partition, whatever the
  labels, and about 0 for partitions that agree no more than chance would;
  the normalised mutual information, \eqn{2 I(a, b) / (H(a) + H(b))}{2 I(a,
  b) / (H(a) + H(b))} as in igraph's \code{compare(method = "nmi")}, is 1
  for the same partition and 0 for independent ones.
}
\value{
  An object of class \code{"quorvane_agreement"}: \code{table} (clusters by
  labels), \code{adjusted_rand}, \code{nmi}, \code{units} (the units
  compared) and \code{unknown} (those left out).
}
\references{
  Hubert, L. and Arabie, P. (1985). Comparing partitions. \emph{Journal of
  Classification}, 2, 193--218.

  Danon, L., Diaz-Guilera, A., Duch, J. and Arenas, A. (2005). Comparing
  community structure identification. \emph{Journal of Statistical
  Mechanics}, P09008.
}
\seealso{\code{\link{as_communities}}, \code{\link{stability}}.}
\examples{
net <- planted_network(30, 3, p = 0.1, seed = 1)
fit <- fit_blockmodel(net, 3, n_starts = 5, seed = 1, progress = FALSE)
agreement(fit, attr(net, "partition"))
}
\keyword{cluster}
