\name{planted_network}
\alias{planted_network}
\title{Random network with a planted blockmodel}
\description{
  Draws a binary one-mode network whose units fall into \code{k} clusters
  and whose blocks follow a given image of ideal block types, with random
  noise on top. Useful for examples, tests and benchmarks, since the
  partition that generated the network is known.
}
\usage{
planted_network(n, k, image = NULL, p = 0.05, seed = NULL, sizes = NULL,
                density = 0.3, loops = FALSE, shuffle = TRUE)
}
\arguments{
  \item{n}{number of units.}
  \item{k}{number of clusters.}
  \item{image}{a \code{k} x \code{k} character matrix of block types (row
    cluster by column cluster), or a \code{k} x \code{k} x \code{r} array for
    \code{r} relations (at least one). Admitted types: \code{"nul"} (no ties), \code{"com"}
    (all ties), \code{"rfn"} and \code{"cfn"} (exactly one tie in every row or
    column), \code{"reg"} (at least one tie in every row and every column),
    \code{"rre"} and \code{"cre"} (at least one tie in every row or column),
    \code{"avg"} and \code{"dnc"} (ties at random with probability
    \code{density}). The default has complete blocks on the diagonal and
    null blocks elsewhere.}
  \item{p}{noise: the probability with which every cell of the ideal
    network is flipped (0 to 1 or 1 to 0).}
  \item{seed}{if not \code{NULL}, the network is drawn from this seed (with
    R's default generator) and the caller's random-number state is left as
    it was.}
  \item{sizes}{cluster sizes, \code{k} positive numbers adding up to
    \code{n}; by default as equal as possible.}
  \item{density}{probability of a tie in the free cells of the regular and
    the random block types, before the ties that a regular type requires are
    added.}
  \item{loops}{if \code{FALSE} (default), the diagonal is kept empty, also in
    complete blocks.}
  \item{shuffle}{if \code{TRUE} (default), units are assigned to clusters in
    random order; if \code{FALSE}, cluster 1 holds the first units, and so
    on.}
}
\value{
  An \code{n} x \code{n} matrix of 0 and 1 (an \code{n} x \code{n} x
  \code{r} array for several relations) with unit labels \code{"1"} to
  \code{n} and the attributes \code{"partition"} (the planted cluster of every
  unit, an integer vector named by unit) and \code{"image"} (the block types
  used).
}
\references{
  Holland, P. W., Laskey, K. B. and Leinhardt, S. (1983). Stochastic
  blockmodels: first steps. \emph{Social Networks}, 5, 109--137.
}
\seealso{\code{\link{fit_blockmodel}}, \code{\link{evaluate_blockmodel}}}
\examples{
net <- planted_network(12, 3, p = 0, seed = 1)
net
attr(net, "partition")

# A core, a semi-periphery tied regularly to it, and an isolated periphery.
img <- matrix(c("com", "reg", "nul",
                "reg", "nul", "nul",
                "nul", "nul", "nul"), 3, byrow = TRUE)
x <- planted_network(40, 3, img, p = 0.02, sizes = c(8, 12, 20), seed = 7)
table(attr(x, "partition"))
}
\keyword{datagen}
