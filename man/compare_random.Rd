\name{compare_random}
\alias{compare_random}
\alias{print.quorvane_random_baseline}
\alias{plot.quorvane_random_baseline}
\alias{as.data.frame.quorvane_random_baseline}
\title{A baseline for the number of clusters: fits of randomised networks}
\description{
  Fits the same blockmodel, for every number of clusters of a fit or a
  range of fits, to \code{n} randomised copies of the network that keep the
  degree of every unit (and the tie values), and compares the criterion
  with theirs.
}
\usage{
compare_random(fit, n = 100, seed = NULL, ..., progress = interactive())
\method{print}{quorvane_random_baseline}(x, ...)
\method{plot}{quorvane_random_baseline}(x, main = c("Criterion by number of clusters",
     "Gap to randomised networks"), ...)
\method{as.data.frame}{quorvane_random_baseline}(x, row.names = NULL, optional = FALSE, ...)
}
\arguments{
  \item{fit}{a fit or a range of fits from \code{\link{fit_blockmodel}}.}
  \item{n}{the number of randomised networks, at least 2.}
  \item{seed}{a seed for the randomisation and the fits; the same seed gives
    the same result.}
  \item{\dots}{arguments of \code{\link{fit_blockmodel}} that change how the
    randomised networks are fitted: the workers (\code{cores},
    \code{cluster} and any other backend argument, passed on as given) or
    the search (\code{n_starts}, say). Everything else is the fit's own.}
  \item{progress}{whether to report after every randomised network.}
  \item{x}{the result of \code{compare_random}.}
  \item{main}{the titles of the two panels.}
  \item{row.names, optional}{as in \code{\link{as.data.frame}}.}
}
\details{
  The criterion of a blockmodel always falls as clusters are added, so its
  size alone does not choose \code{k}. Part of any fit is owed to the
  degrees: units with many ties look alike to a blockmodel whatever the
  network. The baseline takes that part away. Every randomised network is
  the network the fit measured (binary relations as ties above the
  threshold) after ten degree-preserving swaps per tie (Rao, Jana and
  Bandyopadhyay 1996; Maslov and Sneppen 2002): two ties
  \eqn{a \to b}{a -> b} and \eqn{c \to d}{c -> d} become
  \eqn{a \to d}{a -> d} and \eqn{c \to b}{c -> b}, with their values,
  unless that makes a loop or a tie that exists. Every unit keeps its
  numbers of sent and received ties (of both kinds in two-mode networks;
  symmetric networks stay symmetric and keep each unit's degree), directed
  ties keep their values with their sender, and loops stay in place. Each
  relation is randomised on its own. The randomised networks are fitted
  exactly as the fit was, with the arguments it keeps (never with the
  variables of its call, which may have changed or be gone), each with a
  seed of its own drawn from \code{seed}; since a fit does not depend on
  the workers, neither does the baseline. The randomised values are those
  after the fit's \code{transform}.

  Reading it: \code{difference} is how far the criterion of the network
  lies below the mean criterion of the randomised networks, the part of the
  fit that the degrees do not explain; \code{gap} is the difference in
  standard deviations of the randomised criteria,
  \eqn{(\bar{c}_{random} - c)/s_{random}}{(mean of the random criteria -
  criterion) / their standard deviation}, after the gap statistic of
  Tibshirani, Walther and Hastie (2001). A gap near 0 (within about 2) says
  that \code{k} clusters find no more in the network than in a random one
  with its degrees; a large gap says they find structure. The \code{k}
  after which the difference stops growing markedly is a natural choice:
  further clusters fit the network no better than they fit random
  networks. The gap rests on a standard deviation estimated from \code{n}
  networks, so it varies more than the difference from one \code{k} to the
  next; read it as a check that the difference is far beyond chance.
  \code{p} is the share of randomised networks (counting the network
  itself) whose criterion is as small as the network's or smaller:
  \eqn{1/(n+1)} is the smallest it can be. With one cluster every
  randomised network has the criterion of the network and the gap is 0. A
  network with few empty cells leaves the swaps little room; the print says
  so when fewer than 5 percent of them were made.

  \code{suggested_k} is the number of clusters this rule picks: the
  smallest \code{k} of the range that fits the network better than the
  randomised networks by 3 standard deviations or more (\code{gap >= 3})
  and whose \code{difference} the next \code{k} exceeds by no more than the
  spread of its randomised criteria, \eqn{s_{k+1}\sqrt{1 + 1/n}}{sd[k+1] *
  sqrt(1 + 1/n)} (the one-standard-error rule of the gap statistic, applied
  to the difference). Beyond the number of groups a network has, further
  clusters fit it no better than they fit random networks with its
  degrees, so the difference stops growing. It is \code{NA} when no
  \code{k} of the range stands out (no gap of 3 or more: the network shows
  no more structure of these blocks than its randomised copies), when the
  difference still grows at the end of the range (fit larger \code{k}), for
  a single \code{k}, and for two-mode ranges whose pairs do not grow in
  both modes together. The print gives the choice, or why there is none,
  with the range, and comments on a gap of -3 or less: the network then
  fits the blocks worse than random networks with its degrees, so its ties
  are arranged against them, or the search has not converged on it.
  \code{bench/choose_k.R} measures the rule on planted and random networks.

  Each randomised network costs one fit of the whole range: \code{n = 100}
  takes a hundred times as long as the fit (fewer \code{n_starts} in
  \code{...} shorten it).
}
\value{
  An object of class \code{"quorvane_random_baseline"}: \code{table} (the
  data frame of \code{as.data.frame}, one row per \code{k} with columns
  \code{k}, \code{rows} and \code{cols} for two-mode fits,
  \code{observed}, \code{mean}, \code{sd}, \code{difference}, \code{gap} and \code{p}),
  \code{random} (the criteria of the randomised networks, one row each, one
  column per \code{k}), \code{swapped} (the share of the attempted swaps
  that were made, per relation), \code{n}, \code{seed}, \code{suggested_k}
  (see Details; \code{NA} where no \code{k} stands out) and \code{reason}, a
  sentence on the choice. \code{plot}
  draws the criterion against \code{k} beside the band of the randomised
  mean plus and minus two standard deviations, and the gap.
}
\references{
  Rao, A. R., Jana, R. and Bandyopadhyay, S. (1996). A Markov chain Monte
  Carlo method for generating random (0, 1)-matrices with given marginals.
  \emph{Sankhya, Series A}, 58, 225--242.

  Tibshirani, R., Walther, G. and Hastie, T. (2001). Estimating the number
  of clusters in a data set via the gap statistic. \emph{Journal of the
  Royal Statistical Society, Series B}, 63, 411--423.

  Maslov, S. and Sneppen, K. (2002). Specificity and stability in topology
  of protein networks. \emph{Science}, 296, 910--913.

  Doreian, P., Batagelj, V. and Ferligoj, A. (2005). \emph{Generalized
  Blockmodeling}. Cambridge University Press.
}
\seealso{\code{\link{fit_blockmodel}}, \code{\link{plot.quorvane_fit_range}}.}
\examples{
net <- planted_network(30, 3, p = 0.05, seed = 3)
fits <- fit_blockmodel(net, 1:4, n_starts = 10, seed = 1, progress = FALSE)
base <- compare_random(fits, n = 10, seed = 1)
base
plot(base)
}
\keyword{cluster}
