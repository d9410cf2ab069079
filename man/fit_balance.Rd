\name{fit_balance}
\alias{fit_balance}
\alias{evaluate_balance}
\alias{print.quorvane_balance}
\alias{as.data.frame.quorvane_balance}
\alias{plot.quorvane_balance}
\title{Structural and relaxed balance of signed networks}
\description{
  Partitions a signed network (ties that are positive or negative: friend
  and foe, trust and distrust, votes for and against) into clusters under
  structural balance, where ties within clusters should be positive and
  ties between clusters negative, or relaxed balance, where every block is
  either positive or negative. \code{evaluate_balance} measures a given
  partition, \code{fit_balance} searches for the best one.
}
\usage{
fit_balance(network, k, alpha = 0.5, relaxed = FALSE, weighted = FALSE, ...,
            attr = NULL, directed = TRUE)
evaluate_balance(network, partition, alpha = 0.5, relaxed = FALSE,
                 weighted = FALSE, attr = NULL, directed = TRUE)

\method{print}{quorvane_balance}(x, ...)
\method{as.data.frame}{quorvane_balance}(x, row.names = NULL, optional = FALSE, ...)
\method{plot}{quorvane_balance}(x, main = NULL, positive_col = "#0072B2",
     negative_col = "#D55E00", line_col = "grey30", signs = TRUE, ...)
}
\arguments{
  \item{network}{a signed network: a matrix (or \code{Matrix}) with
    negative values for negative ties; an igraph graph with an edge
    attribute \code{sign} (its signs, times the edge attribute
    \code{weight} where there is one too) or with signed weights; a
    network object with an edge attribute \code{sign} (likewise) or signed
    weights; an edge list (data frame) with a column \code{sign} (times a
    column \code{weight}) or a single column of signed values; or the pair
    of its relations, \code{list(positive = , negative = )} (the negative
    relation as magnitudes or as negative values), or an array of these two
    relations such as the \code{network} a balance result keeps. A
    rectangular matrix or a bipartite graph is a two-mode network (rows
    and columns in clusters of their own, such as members voting for and
    against bills).}
  \item{k}{the number of clusters, a range of them, or \code{c(rows, cols)}
    for a two-mode network, as in \code{\link{fit_blockmodel}}.}
  \item{partition}{cluster labels of the units, as in
    \code{\link{evaluate_blockmodel}} (\code{list(rows = , cols = )} for a
    two-mode network).}
  \item{alpha}{the weight of the negative ties in positive blocks, from 0
    to 1; the positive ties in negative blocks weigh \code{1 - alpha}.}
  \item{relaxed}{\code{FALSE} for structural balance, \code{TRUE} for
    relaxed balance.}
  \item{weighted}{\code{FALSE} counts ties (any value other than 0 is one
    tie of its sign); \code{TRUE} adds up their magnitudes.}
  \item{...}{for \code{fit_balance}, the settings of the search of
    \code{\link{fit_blockmodel}}: \code{n_starts}, \code{seed},
    \code{cores}, \code{cluster}, \code{time_limit}, \code{starts},
    \code{structured}, \code{method}, \code{min_units}, \code{max_units},
    \code{max_best}, \code{keep_starts}, \code{progress}. The settings of
    the model (\code{blocks}, \code{approach}, \code{threshold},
    \code{weights}, ...) are those of the balance model and refused here.
    For \code{plot}, graphical parameters.}
  \item{attr}{the edge attribute (or edge-list column) holding the signed
    values; by default \code{sign}, else \code{weight}.}
  \item{directed}{whether an edge list is directed, as in
    \code{\link{evaluate_blockmodel}}; an undirected tie counts in both
    directions.}
  \item{x}{a balance blockmodel or fit.}
  \item{row.names, optional}{as in \code{\link{as.data.frame}}.}
  \item{main}{the title of the plot; by default the model and its criterion.}
  \item{positive_col, negative_col, line_col}{the colours of the positive
    ties, the negative ties and the lines between clusters.}
  \item{signs}{whether the plot of a relaxed balance model writes the sign
    of every block into it.}
}
\details{
  The criterion is \eqn{P = \alpha N + (1 - \alpha) P^+}{P = alpha N +
  (1 - alpha) P+}. Under structural balance \eqn{N} is the number (with
  \code{weighted = TRUE}, the total weight) of negative ties within
  clusters and \eqn{P^+}{P+} that of positive ties between clusters. Under
  relaxed balance every block is positive or negative, whichever has the
  smaller weighted error (positive on a tie): \eqn{N} counts the negative
  ties in positive blocks and \eqn{P^+}{P+} the positive ties in negative
  blocks, so that the criterion never exceeds that of structural balance
  on the same partition. Ties of a unit with itself are left out.

  Both are generalized blockmodels of two relations, the positive ties and
  the magnitudes of the negative ties: a positive block is \code{"dnc"} in
  the positive relation and \code{"nul"} in the negative one (weight
  \code{alpha}), a negative block \code{"nul"} in the positive relation
  (weight \code{1 - alpha}) and \code{"dnc"} in the negative one. Under
  structural balance the blocks on the diagonal are positive and all
  others negative; under relaxed balance every block has both candidates,
  chosen jointly for the two relations (\code{joint = TRUE}). Counts are
  the binary approach, weights the valued one, and the search evaluates
  its trials from summaries of the partition, as for any such model.
  Structural balance of a two-mode network needs as many row as column
  clusters (row cluster i with column cluster i form the positive blocks);
  relaxed balance takes any.

  Besides random starts, \code{fit_balance} starts from the factions that
  the leading \code{k} eigenvectors of the (symmetrised) signed matrix
  show: cuts of hierarchical clusterings of the units in their space.
  Random starts of a balance model are slow to converge on large networks
  (hundreds of passes, some 3 seconds each at 1000 units), and the
  structured ones usually hold the best partition. So beyond 400 units a
  fit starts from the Ward cut alone (the other cuts put most units into
  one cluster there), the chains of perturbed copies of the best partitions
  (see \code{\link{fit_blockmodel}}) before any random start move 2 and
  then 4 units, and a default fit (no \code{n_starts}, \code{starts} or
  \code{time_limit}) ends after them when the structured start's search
  took at most 50 passes, the chains found nothing better and at least two
  starts ended at the best: a fit of 1000 units then takes about a second
  instead of 2 to 30. Otherwise (a weak signal, whose structured start
  needs hundreds of passes), and on smaller networks, random starts follow
  as in any fit. Either way \code{n_starts} equal to the fit's number of
  starts gives the same fit; a larger \code{n_starts} or a
  \code{time_limit} adds random starts.
}
\value{
  A blockmodel (\code{evaluate_balance}) or a fit (\code{fit_balance}, a
  range of fits for a range of \code{k}) as \code{\link{evaluate_blockmodel}}
  and \code{\link{fit_blockmodel}} return them, of class
  \code{"quorvane_balance"} in front, with the relations
  \code{"positive"} and \code{"negative"} and an element \code{balance}:
  \code{alpha}, \code{relaxed}, \code{weighted}, \code{sign} (the sign of
  every block, \code{"+"} or \code{"-"}), \code{N} and \code{P} (the block
  errors \eqn{N} and \eqn{P^+}{P+}, a matrix of blocks each) and
  \code{positive} and \code{negative} (the positive and negative ties, or
  weights, of every block). \code{update()}, \code{stability()} and
  \code{compare_random()} work on these fits; \code{compare_random}
  randomises the positive and the negative ties apart, keeping every
  unit's positive and negative degrees and never putting two ties in one
  cell.

  The print gives the criterion with \eqn{N}, \eqn{P^+}{P+} and
  \code{alpha} and, for relaxed balance, the sign of every block;
  \code{as.data.frame} gives one row per block: \code{row}, \code{col},
  \code{sign}, \code{positive}, \code{negative}, \code{N}, \code{P}
  (\eqn{P^+}{P+}) and \code{error} (its weighted part of the criterion).
  The plot draws the network with units in the order of their clusters,
  positive and negative ties in two colours.
}
\seealso{\code{\link{planted_signed}} draws signed networks with planted
  factions; \code{\link{fit_blockmodel}} for networks without signs.}
\examples{
s <- planted_signed(60, 3, p = 0.3, against = 0.05, seed = 1)
fit <- fit_balance(s, 3, seed = 1, n_starts = 5)
fit
table(fit$partition, attr(s, "partition"))
evaluate_balance(s, attr(s, "partition"), relaxed = TRUE, alpha = 0.3)
as.data.frame(fit)
plot(fit)
}
