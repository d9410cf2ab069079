\name{florentine}
\alias{florentine}
\docType{data}
\title{Marriage and business ties among Florentine families}
\description{
  Two undirected relations among sixteen leading families of Florence
  around 1430: ties of marriage and ties of business (loans, credits and
  joint partnerships). The families were the core of the struggle that
  ended with the rise of the Medici.
}
\usage{data(florentine)}
\format{
  A numeric array of dimension 16 x 16 x 2 with entries 0 or 1. The first
  two dimensions are the families (named, in alphabetical order), the third
  is the relation, \code{"marriage"} and \code{"business"}. Both slices are
  symmetric with a zero diagonal.

  The marriage relation has 20 ties; the Medici have the largest degree (6)
  and the Pucci are isolated. The business relation has 15 ties; the
  Acciaiuoli, Albizzi, Pucci, Ridolfi and Strozzi have none, and the Medici
  have the largest degree (5).
}
\source{
  Breiger, R. L. and Pattison, P. E. (1986). Cumulated social roles: the
  duality of persons and their algebras. \emph{Social Networks}, 8,
  215--256.

  Padgett, J. F. and Ansell, C. K. (1993). Robust action and the rise of
  the Medici, 1400--1434. \emph{American Journal of Sociology}, 98(6),
  1259--1319.

  The ties were entered from the published edge lists.
}
\examples{
data(florentine)
dim(florentine)
apply(florentine, 3, sum) / 2           # 20 marriage and 15 business ties
sort(rowSums(florentine[, , "marriage"]), decreasing = TRUE)[1:3]
}
\keyword{datasets}
