\name{plot.quorvane_blockmodel}
\alias{plot.quorvane_blockmodel}
\alias{autoplot.quorvane_blockmodel}
\title{Plot a blockmodel}
\description{
  Draws the matrix of the network with its units reordered by cluster, lines
  between the clusters, the clusters with their sizes on the margins, tie
  values shaded and in every block its type (binary relations) or its mean
  (valued and homogeneity relations); above 100 units on a side, one cell
  per block. A network of several relations gets one panel per
  relation; in a two-mode network rows and columns are ordered by their own
  partitions.
}
\usage{
\method{plot}{quorvane_blockmodel}(x, relations = NULL, labels = NULL, types = TRUE,
     main = NULL, line_col = "#0072B2", layout = TRUE,
     values = c("linear", "log"), cap = NULL, aggregate = NULL, seen = TRUE,
     legend = TRUE, ...)
\method{autoplot}{quorvane_blockmodel}(object, aggregate = NULL, seen = TRUE,
         labels = NULL, types = TRUE, ...)
}
\arguments{
  \item{x, object}{a blockmodel, as returned by \code{\link{evaluate_blockmodel}} or
    \code{\link{fit_blockmodel}}.}
  \item{relations}{the relations to draw, by number or name; all by
    default.}
  \item{labels}{whether to write unit labels (cluster labels with their
    sizes when aggregated) beside the rows and above the columns; by default
    when there are at most 100 on each side. Labels are written in a size
    that fits a row, but never smaller than a legible size: where rows are
    thinner, every second (third, ...) unit is labelled, so that labels
    never overlap. Names longer than 14 characters are cut.}
  \item{types}{whether to label every block: with its type for relations
    of the binary approach, and with its mean for valued and homogeneity
    relations, the type above the mean where the blocks of the relation are
    not all of one type. Numbers are written plainly, with three
    significant digits. The label fits its block, but is never smaller than
    a legible size. Blocks far too small for a legible label, and small
    blocks whose labels would cover those of larger ones, stay unlabelled;
    the note below the panel says how many (\code{print} shows the whole
    image).}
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
    heavy-tailed values such as counts or amounts. When most non-zero
    values are below a twentieth of the largest, so that a linear scale
    leaves nearly all cells white, the note below the panel suggests
    \code{values = "log"}.}
  \item{cap}{\code{NULL}, or a positive number: absolute values above it
    all take the darkest shade, so that a few large values do not wash out
    the rest.}
  \item{aggregate}{\code{TRUE} draws one cell per block, shaded by its
    density (binary relations) or mean value, with the clusters and their
    sizes on the margins; \code{FALSE} draws every unit; \code{NULL} (the
    default) aggregates when a side has more than 100 units, where single
    cells blur and small blocks vanish.}
  \item{seen}{if \code{TRUE} (the default), relations of the binary approach
    are shaded as the fit saw them: a tie (black) where the value is above
    \code{threshold}, white elsewhere. \code{FALSE} shades the values
    themselves (summed multiple edges, say).}
  \item{legend}{whether to draw the grey-scale key right of the matrix: two
    levels (0 and 1) where every cell is 0 or 1, as in binary relations
    shaded as the fit saw them; five otherwise.}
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

  Every cluster is written with its number of units (\code{"2 (14)"}):
  row clusters right of the matrix and column clusters below it. Where
  clusters are too narrow for their labels, the smaller ones are written
  with the label alone or, if that would still cover a neighbour's, left
  out.

  Within a cluster, units are ordered by their degree (the sum of the
  absolute values of their ties, as shaded, over all relations; in and out
  for one-mode networks), so that the dense parts of a block gather in its
  corner.

  Reading the plot: rows and columns are the units in the order of their
  clusters, the lines mark the clusters, and every block carries the type
  chosen for it. A good blockmodel shows blocks that look like their types:
  \code{com} blocks nearly black, \code{nul} blocks nearly white,
  \code{reg} blocks with a tie in every row and every column. Tie values
  that stand out from their block are the errors that the criterion counts.

  The graphical parameters that the method changes are restored on exit.
}
\value{\code{plot}: \code{x}, invisibly. \code{autoplot} (with the
  \pkg{ggplot2} package): a ggplot object of the same matrix, aggregated
  alike, with one facet per relation: units in the same order, the same
  block labels (all of them; \code{types = FALSE} leaves them out), unit
  labels on the top and left axes (cut alike and, above 50 units a side,
  thinned to about 50) and the clusters with their sizes on the bottom and
  right axes.}
\seealso{\code{\link{evaluate_blockmodel}}, \code{\link{fit_blockmodel}},
  \code{\link{plot_image_graph}}, \code{\link{stability}}}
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

# Hundreds of units: one cell per block, or every unit on request.
big <- planted_network(300, 4, p = 0.05, seed = 1)
bb <- evaluate_blockmodel(big, attr(big, "partition"))
plot(bb)
plot(bb, aggregate = FALSE)
}
\keyword{hplot}
