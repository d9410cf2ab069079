\name{evaluate_blockmodel}
\alias{evaluate_blockmodel}
\title{Evaluate a partition as a generalized blockmodel}
\description{
  Measures how well a partition of the units of a network fits a
  blockmodel: every block (a row cluster and a column cluster, in every
  relation) is compared with each block type admitted there, the smallest
  weighted block error is chosen with its type, and the criterion is the
  sum of the chosen errors.
}
\usage{
evaluate_blockmodel(network, partition, blocks = c("nul", "com"),
                    approach = "bin", threshold = 0, diag = NULL,
                    weights = NULL, prespec = 1, summary = "max",
                    deviation = "ss", centre = "own", joint = FALSE,
                    attr = NULL, directed = TRUE, transform = "none")
}
\arguments{
  \item{network}{a numeric matrix (one relation; square for a one-mode,
    rectangular for a two-mode network), a sparse matrix of the Matrix
    package, an \eqn{n \times n \times r}{n x n x r} array, an edge list, an
    \code{igraph} or \code{network} object, or a list of these (one relation
    each). An edge list is a data frame whose first two columns name the
    sending and the receiving unit of every tie, with the tie values in the
    column \code{attr} names, else in a column \code{"weight"}, else in a
    single third column (1 without one); the units are the endpoints in
    order of first appearance, senders first, told apart by their ids as
    given (as characters; numeric ids that differ but read alike, as
    \code{0.1 + 0.2} and \code{0.3}, are refused). A data frame that holds
    a matrix, as \code{read.csv} gives one, is read as the matrix when its
    row names, or a first column of labels, name its columns; a data frame
    of numbers that looks like a matrix without such names (every value 0
    or 1, or square with zeros on the diagonal) is refused as ambiguous,
    unless \code{attr} names its value column: pass
    \code{as.matrix(x)} for the matrix, or give the endpoints as characters
    for the edge list. In edge lists, \code{igraph}
    and \code{network} objects the values of repeated edges add up, and an
    undirected edge is a tie both ways. An \code{igraph} graph is two-mode when its vertex attribute
    \code{type} puts the two ends of every edge in different modes; a
    \code{type} that does not is refused. Dimnames (vertex names) are the
    unit labels, the names of the list or of the third dimension the
    relation names. Every relation of a list is put in the order of the
    first relation's units by the labels it has, rows by row labels and
    columns by column labels, and must name the same units, each once; a
    relation labelled on one side only, in another order than the first
    relation, is refused, since its other side cannot be put in order. In a
    one-mode network, columns that label the units in another order than
    the rows are read in the order of the rows. Values must be finite. Networks that would
    need more cells than the native library indexes (\eqn{2^{31} - 1}{2^31 - 1})
    or more memory than this process can take are refused before they are
    made: a call counts the peak it was measured to reach (about 8 copies of
    the network for an evaluation, 8 to 19 for a fit by its kind (see
    \code{check_memory} of \code{\link{fit_blockmodel}}), 10 for regular
    equivalence, 5 for \code{planted_network}) against the memory the
    machine has free and, where the address space of the process is
    limited (\code{ulimit -v}), against what the limit leaves.}
  \item{partition}{cluster labels of the units, of any type (numbers,
    strings, a factor): clusters are the sorted distinct labels, or the
    levels of a factor. When both the network and the partition carry
    names, the names must be exactly the unit labels, and units are matched
    by name (an unknown or repeated name is an error, and so are unit
    labels that repeat, unless the names are the unit labels in their own
    order); otherwise labels go by position. An igraph \code{communities} object or a membership vector
    is a partition as well. Unused factor levels form no cluster. For a
    two-mode network, \code{list(rows = , cols = )}; such a list makes a
    square network two-mode as well. Where \code{blocks} or \code{weights}
    give one entry per block of K clusters and the labels are whole numbers
    from 1 to K, they are the clusters 1 to K, and those without units are
    empty clusters (as a fit with \code{min_units = 0} may return them);
    a message names them.}
  \item{blocks}{the admitted block types: one set for every block, out of
    \code{"nul"} (null), \code{"com"} (complete), \code{"cfn"},
    \code{"rfn"} (column- and row-functional), \code{"reg"} (regular),
    \code{"cre"}, \code{"rre"} (column- and row-regular), \code{"avg"}
    (average) and \code{"dnc"} (do not care); or a pre-specified
    \eqn{k \times k}{k x k} (\eqn{\times r}{x r}) structure, a character
    matrix or array with one type per block, or a list-matrix (list-array)
    with a set of types per block; or a list with one of these per
    relation.}
  \item{approach}{\code{"bin"} (binary), \code{"val"} (valued) or
    \code{"hom"} (homogeneity); one value or one per relation. The valued
    approach needs values of at least 0; the homogeneity approach takes
    values of any sign. Under both, tie values must stay below
    \eqn{\sqrt{m / (16 N)}}{sqrt(m / (16 N))} for \eqn{N} cells of all
    relations and \eqn{m} the largest double (about \eqn{3 \times 10^{150}}{3e150}
    for one relation of 1000 units), so that sums of their squares stay
    finite; larger values are refused.}
  \item{attr}{the edge attribute of \code{igraph} and \code{network}
    objects (or the column of an edge list) that holds the tie values; by
    default \code{"weight"} when there is one, else every tie has value 1.
    \code{NA} sets the edge attributes (or value columns) aside: every tie
    has value 1. Matrices and arrays have no edge attributes: \code{attr}
    with them is an error (\code{transform = "binary"} gives their ties the
    value 1). \code{print} says where the values came from.}
  \item{transform}{a map of the tie values before anything is measured,
    one for all relations or one per relation: \code{"none"};
    \code{"log1p"}, \eqn{\log(1 + x)}{log(1 + x)}, for heavy-tailed counts
    (e-mails, contacts, flows) whose few large values would otherwise
    dominate homogeneity and valued blocks; \code{"binary"}, 1 for every
    value that is not 0; \code{"rank"}, the rank of every value that is not
    0 among those of its relation (1 for the smallest, equal values share
    their mean rank). Every transform keeps a 0 a 0 and the sign of a
    value (a negative \eqn{x}{x} becomes \eqn{-\log(1 - x)}{-log(1 - x)},
    or minus its rank by size). The threshold of the binary approach
    applies to the transformed values. The result keeps the values as
    given in \code{network} and the transform in \code{settings}.}
  \item{directed}{whether the edges of an edge list are directed (the
    default, as in igraph's \code{graph_from_data_frame}); with
    \code{FALSE} every edge of an edge list is a tie both ways (a loop
    once). \code{igraph} and \code{network} objects carry their own
    direction; \code{FALSE} without any edge list is an error.}
  \item{threshold}{under the binary approach a value is a tie when it is
    greater than \code{threshold}, and no tie otherwise; one number or one
    per relation. The criterion is computed on these ties (1 and 0), while
    the returned \code{network} keeps the values. Print and summary show
    the threshold when it is not 0.}
  \item{diag}{how the diagonal cells of the diagonal blocks are treated:
    \code{"plain"} like other cells, \code{"diag"} judged apart,
    \code{"ignore"} left out; one value or one per relation. The default
    \code{NULL} is \code{"diag"} for a one-mode network, so that a clique
    without loops is a complete block without error and a group without
    ties a null block without error, whatever the loops; two-mode networks
    have no diagonal and take only \code{"plain"}.}
  \item{weights}{\code{NULL} (all 1), one number, non-negative weights
    named by block type, or an array with one weight per block
    (\eqn{k \times k}{k x k} or \eqn{k \times k \times r}{k x k x r}). Each
    block error is multiplied by its weight before the smallest is chosen.}
  \item{prespec}{the pre-specified value that a tie should reach (valued
    approach and average blocks) or the centre of a homogeneity block
    (see \code{centre}): one number, one per relation, or numbers named by
    block type.}
  \item{summary}{the summary of rows and columns of the regular-type blocks
    under the valued and homogeneity approaches: \code{"max"}, \code{"sum"}
    or \code{"mean"}; one value or one per relation.}
  \item{deviation}{the deviation measure of the homogeneity approach:
    \code{"ss"} (sum of squares) or \code{"ad"} (absolute deviations); one
    value or one per relation.}
  \item{centre}{the centre of the homogeneity deviations: \code{"own"}
    (mean or median of the values), \code{"prespec"}, \code{"zero"} or
    \code{"larger"} (the larger of the own centre and \code{prespec}).}
  \item{joint}{if \code{TRUE}, every block takes one block type position
    for all relations together (the one with the smallest sum of errors);
    every block must then admit the same number of types in every
    relation. A block none of whose types has an error that is a number
    (one of an empty cluster under homogeneity, say) has the error
    \code{Inf}, as without a joint choice.}
}
\details{
  Every block is read cell by cell on the network's own values, whatever
  they are: the criterion is the reference against which
  \code{\link{fit_blockmodel}} reports its fits, also of real-valued
  networks whose search runs on values mapped to a grid (see its
  Details).
}
\value{
  An object of class \code{"quorvane_blockmodel"}, a list with
  \item{crit}{the criterion value.}
  \item{partition}{cluster numbers \code{1..k} named by unit label;
    \code{list(rows = , cols = )} for a two-mode network.}
  \item{clusters}{the original labels of clusters \code{1..k} (a list of
    row and column labels for a two-mode network).}
  \item{image}{a character array [row cluster, column cluster, relation] of
    the chosen block types (\code{NA} where no candidate had a finite
    error).}
  \item{errors}{a numeric array of the same shape: the chosen weighted
    error of every block.}
  \item{densities}{a numeric array of the same shape: under the binary
    approach the density of every block (the share of its cells that hold
    a tie), under the valued and homogeneity approaches its mean value. In
    a one-mode network the blocks of a cluster with itself leave out the
    diagonal unless \code{diag = "plain"}; a block without cells is
    \code{NA}.}
  \item{network}{the network as a numeric array rows x columns x
    relations with dimnames. A sparse network (at most a third of its cells
    not 0) is kept by its non-zero cells instead, an object of class
    \code{"quorvane_network"}: \code{as.array()} gives the array back bit
    for bit, and \code{[}, \code{dim} and \code{dimnames} treat it as the
    array.}
  \item{two_mode}{whether the network is two-mode.}
  \item{settings}{the normalised settings, among them \code{transform}
    and \code{values}, where the values of every relation came from.}
  \item{arguments}{the arguments as they were given, evaluated.
    \code{update(x, partition = p)} evaluates the variant with these and
    the network the result keeps, never with the caller's variables, which
    may have changed since; the arguments given to \code{update} are
    evaluated where it is called. A new \code{network} is read with the
    kept \code{attr} and \code{directed}.}
  \item{call}{the matched call, with the changes of \code{update}.}
  See \code{\link{print.quorvane_blockmodel}} for its methods, among them
  \code{as.data.frame} for a table of the blocks.
}
\references{
  Batagelj, V., Ferligoj, A. and Doreian, P. (1992). Direct and indirect
  methods for structural equivalence. \emph{Social Networks}, 14, 63--90.

  Batagelj, V., Doreian, P. and Ferligoj, A. (1992). An optimizational
  approach to regular equivalence. \emph{Social Networks}, 14, 121--135.

  Doreian, P., Batagelj, V. and Ferligoj, A. (2005). \emph{Generalized
  Blockmodeling}. Cambridge University Press.
}
\seealso{\code{\link{fit_blockmodel}} to search for the best partition.}
\examples{
m <- matrix(c(0, 1, 1, 0, 0,
              1, 0, 1, 0, 0,
              1, 1, 0, 0, 0,
              1, 1, 0, 0, 1,
              0, 1, 1, 1, 0), 5, byrow = TRUE,
            dimnames = list(letters[1:5], letters[1:5]))
x <- evaluate_blockmodel(m, c("core", "core", "core", "rest", "rest"))
x
summary(x)
as.data.frame(x)
update(x, approach = "val")$crit

# Regular blocks, valued ties that should reach 2, two relations.
evaluate_blockmodel(list(m, 2 * t(m)), c(1, 1, 1, 2, 2),
                    blocks = c("nul", "reg"), approach = "val", prespec = 2)

# A pre-specified image: cluster 1 complete, everything else null.
pre <- matrix(list("com", "nul", "nul", "nul"), 2)
evaluate_blockmodel(m, c(1, 1, 1, 2, 2), blocks = pre)$crit
}
\keyword{models}
