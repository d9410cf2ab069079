\name{regular_similarity}
\alias{regular_similarity}
\alias{regular_distance}
\title{Regular-equivalence similarities and distances}
\description{
  \code{regular_similarity} computes how far every two units are tied in
  the same way to units that are themselves alike (larger is more alike,
  between 0 and 1); \code{regular_distance} computes the corresponding
  distances (0 for regularly equivalent units). Both refine a matrix of
  pair values by \code{iter} sweeps.
}
\usage{
regular_similarity(network, one_way = FALSE, normalise = FALSE,
                   separate_loops = FALSE, incoming = NULL, iter = 3,
                   start = NULL, attr = NULL, directed = TRUE)
regular_distance(network, one_way = FALSE, normalise = FALSE, iter = 3,
                 start = NULL, attr = NULL, directed = TRUE)
}
\arguments{
  \item{network}{a one-mode network in any form that
    \code{\link{evaluate_blockmodel}} takes (a square matrix, an
    \eqn{n \times n \times r}{n x n x r} array, an edge list, an
    \code{igraph} or \code{network} object, or a list of these). With \code{incoming} it holds
    the values of the ties in their outgoing role and must have one
    relation. Tie values must be at least 0 (shift or take absolute values
    of a network with negative values).}
  \item{one_way}{match the outgoing and the incoming tie of a unit with
    possibly different partners, instead of both with one.}
  \item{normalise}{normalise the matrix by its row and column sums after
    every sweep.}
  \item{separate_loops}{match a unit's loop (its tie to itself) only with
    the other unit's loop. Needs one relation; cannot be combined with
    \code{normalise}.}
  \item{incoming}{an \eqn{n \times n}{n x n} matrix of the values of the
    same ties in their incoming role (row sends, column receives), for the
    two-matrix variants; values of at least 0.}
  \item{iter}{the number of sweeps, 0 to 10000 (the one-way similarity
    without \code{incoming} or \code{normalise} stops earlier once a sweep
    changes nothing).}
  \item{attr, directed}{the edge attribute that holds tie values, and
    whether edge lists are directed, as in \code{\link{evaluate_blockmodel}}.}
  \item{start}{start values: one number or an \eqn{n \times n}{n x n}
    matrix (its lower triangle and diagonal are read). By default 1 for
    similarities and 0 for distances.}
}
\value{
  A symmetric \eqn{n \times n}{n x n} matrix labelled by the units; use
  \code{as.dist(1 - s)} or \code{as.dist(d)} with \code{\link{hclust}}.
}
\section{Range of values}{
  The routines work partly in single precision. Similarities sum tie
  values and weighted matches there, so the largest tie value they hold is
  about \eqn{3.4 \times 10^{38} / (8 n r w)}{3.4e38 / (8 n r w)} for
  \eqn{n} units, \eqn{r} relations (2 with \code{incoming} or
  \code{separate_loops}) and \eqn{w} the larger of 1 and the largest
  absolute start value. Distances look for the smallest of squared
  differences that must stay below \eqn{10^{10}}{1e10}, so their largest
  tie value is \eqn{\sqrt{10^{10} / (r \max(8, 2w))}}{sqrt(1e10 / (r max(8, 2 w)))},
  about 35000 for one relation. Larger values are divided by a power of
  two, and networks whose smallest non-zero values are so small that they
  would vanish in single precision (below about \eqn{2 \times 10^{-31}}{2e-31}
  for similarities, \eqn{4 \times 10^{-16}}{4e-16} for distances, whose
  squares must stay representable) are multiplied by one, with a message:
  this scaling is exact and leaves every similarity and distance unchanged.
  A network whose largest value is so many times its smallest non-zero
  value that no power of two brings both into that range is refused.
}
\references{
  White, D. R. and Reitz, K. P. (1983). Graph and semigroup homomorphisms
  on networks of relations. \emph{Social Networks}, 5, 193--234.

  Borgatti, S. P. and Everett, M. G. (1993). Two algorithms for computing
  regular equivalence. \emph{Social Networks}, 15, 361--376.

  Wasserman, S. and Faust, K. (1994). \emph{Social Network Analysis:
  Methods and Applications}. Cambridge University Press, chapter 12.
}
\examples{
m <- matrix(c(0, 1, 1, 0, 0, 0,
              0, 0, 0, 1, 0, 0,
              0, 0, 0, 0, 1, 1,
              0, 0, 0, 0, 0, 0,
              0, 0, 0, 0, 0, 0,
              0, 0, 0, 0, 0, 0), 6, byrow = TRUE,
            dimnames = list(LETTERS[1:6], LETTERS[1:6]))
s <- regular_similarity(m)
round(s, 2)
plot(hclust(as.dist(1 - s)))
round(regular_distance(m, one_way = TRUE), 2)
regular_similarity(m, incoming = 2 * m, normalise = TRUE, iter = 2)
}
\keyword{cluster}
