\name{plot.quorvane_blockmodel}
\alias{plot.quorvane_blockmodel}
\title{Plot a blockmodel}
\description{
  Draws the matrix of the network with its units reordered by cluster, lines
  between the clusters, tie values shaded and the chosen block type written
  in every block. A network of several relations gets one panel per
  relation; in a two-mode network rows and columns are ordered by their own
  partitions.
}
\usage{
\method{plot}{quorvane_blockmodel}(x, relations = NULL, labels = NULL, types = TRUE,
     main = NULL, line_col = "red", layout = TRUE, ...)
}
\arguments{
  \item{x}{a blockmodel, as returned by \code{\link{evaluate_blockmodel}} or
    \code{\link{fit_blockmodel}}.}
  \item{relations}{the relations to draw, by number or name; all by
    default.}
  \item{labels}{whether to write unit labels beside the rows and above the
    columns; by default when there are at most 40 units on each side.}
  \item{types}{whether to write the chosen block type in every block. A
    block too small for its label is left unlabelled.}
  \item{main}{a title put before the relation name of every panel.}
  \item{line_col}{colour of the lines between clusters.}
  \item{layout}{if \code{TRUE}, the panels of several relations are laid out
    on one page; if \code{FALSE}, every panel takes the next figure of the
    layout the caller set (for example with \code{par(mfrow = )}), so that
    several blockmodels can share a page.}
  \item{\dots}{ignored.}
}
\details{
  Cells are shaded in grey from white (0) to black (the largest absolute
  finite tie value); cells with negative values are shaded in red of the
  same depth, and cells whose value is not a number (\code{NA}, \code{NaN})
  are blue. Infinite values take the darkest shade. Below every panel stand
  the criterion of the blockmodel and, with several relations, the part of
  it that the relation contributes.

  The graphical parameters that the method changes are restored on exit.
}
\value{\code{x}, invisibly.}
\seealso{\code{\link{evaluate_blockmodel}}, \code{\link{fit_blockmodel}}}
\examples{
net <- planted_network(30, 3, seed = 1)
bm <- evaluate_blockmodel(net, attr(net, "partition"))
plot(bm)

data(florentine)
fit <- fit_blockmodel(florentine, 3, blocks = c("nul", "reg"), n_starts = 5,
                      seed = 1)
plot(fit)
}
\keyword{hplot}
