\name{planted_signed}
\alias{planted_signed}
\title{Random signed network with planted factions}
\description{
  Draws a signed network of \code{k} factions: every pair of units is
  tied with probability \code{p}, positively within a faction and
  negatively between factions, except a share \code{against} of the ties,
  whose signs go against balance. The planted partition is known, for
  examples, tests and benchmarks of \code{\link{fit_balance}}.
}
\usage{
planted_signed(n, k, p = 0.1, against = 0.05, seed = NULL, sizes = NULL,
               directed = FALSE, shuffle = TRUE)
}
\arguments{
  \item{n}{number of units.}
  \item{k}{number of factions.}
  \item{p}{the probability of a tie between two units.}
  \item{against}{the probability that a tie has the sign against balance
    (negative within a faction, positive between factions).}
  \item{seed}{if not \code{NULL}, the network is drawn from this seed and
    the caller's random-number state is left as it was.}
  \item{sizes}{the faction sizes, \code{k} positive numbers adding up to
    \code{n}; as equal as can be by default.}
  \item{directed}{\code{FALSE} draws one tie per pair (a symmetric matrix),
    \code{TRUE} one per ordered pair.}
  \item{shuffle}{whether the units of a faction are spread at random over
    the unit numbers (else faction 1 holds the first units).}
}
\value{
  An \code{n} x \code{n} matrix of 1 (positive tie), -1 (negative tie) and
  0, without loops, with the planted factions as attribute
  \code{"partition"}.
}
\seealso{\code{\link{fit_balance}}, \code{\link{planted_network}}.}
\examples{
s <- planted_signed(100, 4, p = 0.2, against = 0.1, seed = 1)
table(s)
evaluate_balance(s, attr(s, "partition"))
}
