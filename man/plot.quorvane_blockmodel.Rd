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
     main = NULL, line_col = "#0072B2", layout = TRUE,
     values = c("linear", "log"), cap = NULL, ...)
}
\arguments{
  \item{x}{a blockmodel, as returned by \code{\link{evaluate_blockmodel}} or
    \code{\link{fit_blockmodel}}.}
  \item{relations}{the relations to draw, by number or name; all by
    default.}
  \item{labels}{whether to write unit labels beside the rows and above the
    columns; by default when there are at most 40 units on each side.}
  \item{types}{whether to write the chosen block type in every block. The
    label fits its block, but is never smaller than a legible size. Blocks
    far too small for a legible label, and small blocks whose labels would
    cover those of larger ones, stay unlabelled; the note below the panel
    says how many (\code{print} shows the whole image).}
  \item{main}{a title put before the relation name of every panel. A single
    relation given without a name adds nothing to it.}
  \item{line_col}{colour of the lines between clusters, drawn on a white
    edge. The default blue cannot be taken for the red of negative cells.}
  \item{layout}{if \code{TRUE}, the panels of several relations are laid out
    on one page; if \code{FALSE}, every panel takes the next figure of the
    layout the caller set (for example with \code{par(mfrow = )}), so that
    several blockmodels can share a page.}
  \item{values}{how tie values are shaded: \code{"linear"} (the default),
    or \code{"log"}, where every order of magnitude is one step darker, for
    heavy-tailed values such as counts or amounts.}
  \item{cap}{\code{NULL}, or a positive number: absolute values above it
    all take the darkest shade, so that a few large values do not wash out
    the rest.}
  \item{\dots}{graphical parameters (see \code{\link[graphics]{par}}) used
    while drawing, such as \code{cex}, \code{family}, \code{cex.main},
    \code{col.main} or \code{font.main}. As for \code{plot}, \code{cex}
    multiplies the sizes of all text the method chooses. Parameters of the
    layout (\code{mar}, \code{mfrow}, \code{plt} and the like) are the
    method's own and are refused.}
}
\details{
  Cells are shaded in grey from white (0) to black (the largest absolute
  finite tie value); cells with negative values are shaded in red of the
  same depth, and cells whose value is not a number (\code{NA}, \code{NaN})
  are blue. Infinite values take the darkest shade. On the log scale zero is
  white, the smallest non-zero absolute value a light grey and the largest
  (or \code{cap}) black. Below every panel stand
  the criterion of the blockmodel and, with several relations, the part of
  it that the relation contributes, and notes on the shading.

  Reading the plot: rows and columns are the units in the order of their
  clusters, the lines mark the clusters, and every block carries the type
  chosen for it. A good blockmodel shows blocks that look like their types:
  \code{com} blocks nearly black, \code{nul} blocks nearly white,
  \code{reg} blocks with a tie in every row and every column. Tie values
  that stand out from their block are the errors that the criterion counts.

  The graphical parameters that the method changes are restored on exit.
}
\value{\code{x}, invisibly.}
\seealso{\code{\link{evaluate_blockmodel}}, \code{\link{fit_blockmodel}}}
\examples{
net <- planted_network(30, 3, seed = 1)
bm <- evaluate_blockmodel(net, attr(net, "partition"))
plot(bm)
plot(bm, cex = 0.8, main = "planted")

# Heavy-tailed values: shades by order of magnitude, or capped.
valued <- net * rexp(length(net))^3
bv <- evaluate_blockmodel(valued, attr(net, "partition"), approach = "val")
plot(bv, values = "log")
plot(bv, cap = 2)

data(florentine)
fit <- fit_blockmodel(florentine, 3, blocks = c("nul", "reg"), n_starts = 5,
                      seed = 1)
plot(fit)
}
\keyword{hplot}
