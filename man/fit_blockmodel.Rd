\name{fit_blockmodel}
\alias{fit_blockmodel}
\title{Fit a generalized blockmodel by local optimisation}
\description{
  Searches for the partition into \code{k} clusters with the smallest
  criterion (see \code{\link{evaluate_blockmodel}}) by local optimisation
  from many starting partitions. Each start moves single units between
  clusters and exchanges pairs of units until no neighbour is better.
  Besides random starts, it starts from partitions that already see the
  structure and from perturbed copies of the best partitions found.
  \code{k} may be a range, to compare numbers of clusters.
  Starts can run in parallel; each has its own random-number stream, so
  the result for a given seed is the same for any number of workers.
}
\usage{
fit_blockmodel(network, k, blocks = c("nul", "com"), approach = "bin", ...,
               threshold = 0, attr = NULL, transform = "none", directed = TRUE,
               n_starts = NULL, starts = NULL, structured = is.null(starts), method = c("first", "several"),
               incremental = TRUE, min_units = 1, max_units = NULL,
               max_best = 10, seed = NULL, cores = 1, cluster = NULL,
               time_limit = NULL, progress = interactive(), keep_starts = FALSE,
               check_memory = getOption("quorvane.check_memory", TRUE))
}
\arguments{
  \item{network}{a network as \code{\link{evaluate_blockmodel}} takes it.
    A rectangular matrix is a two-mode network.}
  \item{k}{the number of clusters, or several numbers to fit each of
    them (a range such as \code{2:6}; see Value). For a two-mode network
    \code{c(rows, cols)}, or several such pairs as the rows of a
    two-column matrix or data frame (\code{expand.grid(rows = 2:3,
    cols = 2:4)}; columns named \code{rows} and \code{cols} are taken by
    name, others in order). A bipartite igraph or network object is
    two-mode. A named pair \code{c(rows = 2, cols = 3)} makes a square
    network two-mode; an unnamed \code{c(2, 3)} on a square network is a
    range of two one-mode fits.}
  \item{blocks, approach}{the admitted block types and the approach, as in
    \code{\link{evaluate_blockmodel}}; a pre-specified structure must be
    \eqn{k \times k}{k x k}.}
  \item{...}{further model settings of \code{\link{evaluate_blockmodel}}:
    \code{diag}, \code{weights}, \code{prespec}, \code{summary},
    \code{deviation}, \code{centre}, \code{joint}. As there, \code{diag}
    is \code{"diag"} for one-mode and \code{"plain"} for two-mode networks
    unless given.}
  \item{threshold, attr, transform, directed}{ties of the binary approach
    are values greater than \code{threshold}; \code{attr} names the edge
    attribute that holds tie values (\code{NA}: every tie has value 1);
    \code{transform} maps the values before fitting (\code{"log1p"},
    \code{"binary"}, \code{"rank"}); \code{directed} says whether edge lists
    are directed; all as in \code{\link{evaluate_blockmodel}}.}
  \item{n_starts}{the number of starts, of every origin: the fit runs
    the first \code{n_starts} starts of its sequence (see Details), so
    structured and perturbed starts count as well and random starts make
    up the rest. By default the random starts stop when a batch of them
    no longer improves the fit, after at most \eqn{10^6 / n^2}{10^6 / n^2}
    random starts for \eqn{n}{n} units (rows and columns of a two-mode
    network together), but at least 50 and at most 1000: a start costs
    about \eqn{n^2}{n^2} trials, and small networks can hide their best
    partition in a narrow basin. Up to about 450 units all of these run;
    beyond, the random starts may stop after \eqn{5 \cdot 10^6 / n^2}{5e6 / n^2}
    of them (at least 1), and beyond about 3200 units there are none:
    there each start is long and the structured starts have usually found
    the best partition. Valued and homogeneity fits stop their random
    starts earlier (see Details).}
  \item{starts}{given starting partitions instead: a list of partitions
    (each with exactly \code{k} distinct labels; \code{list(rows =, cols =)}
    for a two-mode network) or, for a one-mode network, a matrix with one
    partition per row. \code{n_starts} is then their number.}
  \item{structured}{also start from the structure (see Details): cuts of
    hierarchical clusterings and perturbed copies of the best partitions.
    On by default unless \code{starts} are given.}
  \item{method}{\code{"first"}: accept the first improvement found in a
    random order of trials; \code{"several"}: in every pass try all
    neighbours, continue from the best, and keep a random sample of up to
    \code{max_best} equally good partitions. Since a pass may end on a tied
    partition whose own neighbours it did not try, every partition it
    keeps is then searched by first improvement, and the search goes on
    from any that improves: every partition a start returns is a local
    optimum (no move or exchange is strictly better).}
  \item{incremental}{re-measure only the blocks of the two clusters a trial
    changes (faster, same result).}
  \item{min_units, max_units}{a unit may leave a cluster only if it has
    more than \code{min_units} units, and join one only if it has fewer than
    \code{max_units} (default: no limit). Random starts respect both
    limits and have no empty cluster.}
  \item{max_best}{the most best partitions kept, per start with
    \code{"several"} and in \code{best_partitions}.}
  \item{seed}{a whole number. Start \code{i} uses the \code{i}-th
    L'Ecuyer-CMRG stream derived from it. \code{NULL} draws a seed from the
    session's random numbers; the seed used is in
    \code{settings$fit$seed}. The session's random-number kind and state are
    restored afterwards.}
  \item{cores}{the number of local cores to run starts on (forked
    processes; on Windows, which cannot fork, pass a \code{cluster}). From
    1000 units the hierarchical clusterings of the structured starts and
    the sweeps of their regular-equivalence similarities run on them too.
    From 250 units, a round of fewer starts than cores gives each start
    threads on the idle cores (see Parallel starts), and the structural
    distances of 0/1 networks are counted on them.}
  \item{cluster}{where to run the starts instead: a cluster from
    \code{parallel::makeCluster}, or \code{"future"} to run them on the
    current \pkg{future} plan (\code{future::plan()}) through
    \pkg{future.apply}. A cluster's workers load the installed package
    themselves, get the problem once per fit and then several starts at a
    time. A fit first waits for the workers to finish what an earlier,
    interrupted fit gave them and discards those results, so the cluster can
    be used again after an interrupt or a failed start. A worker that died,
    or an interrupt that cut a message to or from a worker halfway, makes the
    cluster unusable: the error says so, and a new cluster is needed. A
    worker that stops answering is named in an error within seconds (see
    \sQuote{Parallel starts}).}
  \item{time_limit}{a time budget in seconds for the fit (of each number
    of clusters of a range), or \code{NULL} (or \code{Inf}) for none. No start is launched once it
    is reached (checked before every start on one core, before every round
    of one start per worker in parallel); the first start always runs, and
    starts that run when it is reached finish, so the fit can take longer
    by about one start.
    Random starts go on until then, beyond their default number, unless
    \code{n_starts} ends the fit first. The print says when the limit
    ended the fit and after how many starts: \code{n_starts} equal to the
    \code{n_starts} of the result and the same seed give the same result
    again, without the limit.}
  \item{progress}{show a progress bar (serial) or a line per chunk of
    starts (parallel). On by default only in interactive sessions.}
  \item{keep_starts}{return the result of every start.}
  \item{check_memory}{refuse, before anything is allocated, a fit that
    needs more memory than this process can take (what the machine has
    free, or what a limit of the address space, \code{ulimit -v}, leaves).
    A fit counts the peak measured for its kind, in dense copies of the
    network it searches (8 bytes per cell and relation; for a two-mode
    network its embedding of \eqn{n_r + n_c}{nr + nc} units): 17 with
    structured starts, 19 when they include regular equivalence, 8 without
    them (10 for \code{"several"}), 4.5 and 2.5 for a two-mode network with
    and without them; a two-mode network searched on its own values (see
    Details) counts 10 copies of them, and with structured starts 3 copies
    of \eqn{n_r^2 + n_c^2}{nr^2 + nc^2} cells; a partition for every start
    (under a time limit only for the first round of starts); and for \code{"several"} three
    vectors of \code{max_best} partitions for every local worker. The
    refusal names the argument behind the largest part (the network,
    \code{n_starts} or \code{max_best}). \code{FALSE} (or
    \code{options(quorvane.check_memory = FALSE)}) skips the check: a fit
    that then runs out of memory stops with R's error.}
}
\details{
  A two-mode network of \eqn{n_r}{nr} rows and \eqn{n_c}{nc} columns is
  searched as a partition of its \eqn{n_r + n_c}{nr + nc} units into row
  clusters and column clusters: moves and exchanges are allowed only
  between clusters of the same kind. Where the tie values lie on a grid
  that the search's sums hold exactly (and, for the maxima of lines and for
  absolute deviations, take at most 63 distinct values besides 0), the
  search evaluates its trials on the \eqn{n_r \times n_c}{nr x nc} values
  alone, for every block type and measure but valued regular blocks of
  maxima and homogeneity functional blocks and line types of maxima; a
  start's criterion is the search's own where every error is formed from
  sums in any order (null, complete, average and do-not-care blocks, and
  the binary line types). Otherwise (those models, and values off every
  grid in the final search on them) the network is embedded in a one-mode network of \eqn{n_r + n_c}{nr + nc}
  units whose blocks between two row or two column clusters are
  do-not-care blocks, which the one-mode search searches. Both searches try
  the same neighbours in the same order and give the same result for a
  seed; the embedding gives exactly the criterion of the two-mode
  partition.

  Criterion values are compared after evaluating every final partition as
  \code{\link{evaluate_blockmodel}} does (units of a cluster in ascending
  order). When every block admits the same types with the same weights,
  clusters are renumbered by first appearance, so that equal partitions
  with permuted cluster numbers count as one.

  \emph{Starts that see the structure.} From a random partition of a
  sparse network every block is best as null, and often no single move or
  exchange improves that: random starts then stay where they began. With
  \code{structured = TRUE} the fit also starts from the \code{k}-cluster
  cuts of hierarchical clusterings (\code{\link[stats]{hclust}} with
  average, complete and Ward (\code{"ward.D2"}) linkage) of
  structural-equivalence distances: Euclidean distances between the rows
  and columns of two units over all relations, where the two units' own
  cells are compared with each other (their loops, and the tie from one to
  the other with the tie back) instead of with a third unit (Burt and
  Minor 1983). When the model admits regular or functional blocks and the
  network has no negative values, it also cuts clusterings of
  \eqn{1 - s}{1 - s} for the regular-equivalence similarities \eqn{s} of
  \code{\link{regular_similarity}} (three iterations; one beyond 1000
  units); tie values whose range single precision does not hold give no
  such cuts, and a message says so. Tie values other than 0 and 1 give
  these cuts only up to 200 units (option
  \code{quorvane.re_valued_units}): their matching seldom ends early, so
  the similarities of dense valued networks cost about \eqn{n^{3.6}}{n^3.6}
  (an hour at 1000 units), while these cuts seldom give the best fit.
  Where the tie values are not all whole and lie on no grid the summaries take (see \emph{Real-valued networks}),
  those similarities are computed on each relation's values rounded to
  whole sixteenths of its largest absolute value (a tie at least one
  sixteenth): their matching of a tie stops at a perfect match, which
  such values give as often as whole values do, and a start needs only a
  rough clustering. Beyond 2000 units the
  structural-equivalence distances are those of profiles summed over about
  1000 groups of consecutive units (300 where 5 per cent of the cells or
  more are nonzero; the products of the whole profiles would cost more
  than the search). Cuts are moved within
  \code{min_units} and \code{max_units} when needed; equal cuts are
  searched once. A two-mode network is cut by rows and by columns apart
  (structural equivalence only).

  \emph{The sequence of starts.} The starts of a fit form one sequence:
  the given starts, the structured starts, then (in binary one-mode fits
  of \code{method = "first"} without regular or functional blocks, up to
  150 units) a steepest descent from each structured start, which moves
  to the best neighbour of every partition (the search of
  \code{method = "several"}) where first improvement takes the first
  better one it meets and can end in a poorer local optimum, then a
  phase of chains of
  perturbed copies, then random starts in batches of 10 (fewer beyond 700
  units: \eqn{5 \cdot 10^6 / n^2}{5e6 / n^2}, at least 1); a batch that
  improves the best criterion is followed by a phase of chains again. A
  phase starts 4 chains from the three best distinct partitions found so
  far (fewer beyond 400 units: \eqn{4 (400/n)^2}{4 (400/n)^2}, at least
  one). In every round each chain moves randomly chosen units of its
  partition to other clusters and searches the copy again: 2 units, then
  4, 8, \dots (at most 30 per cent of the units) as long as the copies are
  no better; a better copy becomes the chain's partition and its steps
  start again from 2 units. Small networks hide their best regular
  blockmodels in narrow basins, so with regular or functional blocks, in
  the chains before the first random start, each step size gets
  \eqn{4 (120/n)^2}{4 (120/n)^2} copies (at most 4, at least one: 4 from
  about 32 up to about 130 units, one beyond about 190 and below 32,
  where the thousand random starts of the default cover the partitions)
  before the step grows, and where it gets more than one, a copy as good
  as the chain's partition becomes it too (a walk over partitions of
  equal criterion). A chain ends when its largest step
  failed: 8 step sizes up to 600 units, \eqn{3 (1000/n)^2}{3 (1000/n)^2}
  beyond, at least one. A copy of a few units comes back in a few passes,
  where one of many units costs hundreds. A phase has at most 30 rounds
  (60 in fits whose step sizes get several copies). By default random
  starts (not refined, see below) also end once a whole batch of them
  moved no unit (from a random partition of a sparse network no move or
  exchange may improve the fit, and such starts end where they began),
  and after a batch that does not improve the fit once they took
  \eqn{5 \cdot 10^7 / n^2}{5e7 / n^2} passes in all: a pass costs about
  \eqn{n^2}{n^2} trials, and random starts of regular blocks on 80 to 130
  units take 100 to 200 passes each (up to about 50 units this ends none
  of them).

  For the valued and homogeneity approaches (one-mode networks), the
  structured start is the one of the cuts above that an alternation of
  block means and assignments brings to the least loss (as k-means
  alternates centres and assignments: every block gets the mean of its
  cells, then every unit joins the cluster whose blocks its row and column
  are nearest to, in sums of squares, until nothing changes or after 30
  alternations; the loss is the sum of squares about the block means).
  Every random start is the best by loss of three random partitions so
  refined. These starts already see the structure, so a phase has half of
  the chains (at least one) with at most 4 step sizes, random starts run
  in batches of a fifth as many (at least 1), and by default they stop
  after the first batch that does not improve the fit (once at least
  \eqn{10^5 / n^2}{10^5 / n^2} of them ran, at most 8, where starts after
  the structured ones found a better partition and fewer than two random
  starts reached the best: such networks hide better partitions in basins
  that the structured starts miss), after at most
  \eqn{10^6 / n^2}{10^6 / n^2} of them (none beyond about 1400 units,
  where a refined random start that merged two groups costs hundreds of
  passes).

  Valued fits with regular or functional blocks (\code{approach = "val"})
  differ, since these blocks judge the largest or summed values of rows
  and columns rather than values near a mean, and a refinement can lead
  away from the best partition: every cut is a structured start, refined
  where the refinement has the lower criterion of the fit, and the random
  starts are plain random partitions, at most \eqn{10^6 / n^2}{10^6 / n^2}
  of them, which by default end as random starts that are not refined do,
  but after a tenth of the passes (\eqn{5 \cdot 10^6 / n^2}{5e6 / n^2}).
  Where step sizes get several copies (up to about 190 units) the chains
  are those of the other approaches, in full.

  Each start, also each perturbed one, draws from its own stream: start
  \eqn{i} of the sequence from the \eqn{i}-th stream, and what comes next
  depends only on the results of the starts before it, so results stay
  the same for any number of workers, and a fit of \code{n_starts = m}
  runs the first \code{m} starts of the fit of more. With several
  workers, rounds beyond the next one run ahead, as if the starts before
  them improved nothing; a round run ahead is kept only if the sequence
  proposes it, so that the result is the same as on one core.

  \emph{Reports.} Printing a fit shows how many starts reached the best
  criterion, how many came from where, how many distinct local optima they
  ended at and the median criterion of the starts. When the best
  blockmodel is trivial (every block of one type, and the fit not perfect;
  homogeneity blocks whose means differ are not trivial) the fit warns and
  suggests what to try. It also warns, and the print says, when the
  search has probably not converged (one start alone reached the best
  criterion, and it came after more than half of the starts; else, when
  only perturbed copies reached it, the print says that the best was seen
  from one basin), when a fit,
  perfect or not, is degenerate (at least half of the clusters are single
  units, or one cluster holds 90 per cent of the units; the advice names
  \code{transform} for valued and homogeneity fits of untransformed
  values, whose largest values tend to become clusters of their own, and
  the homogeneity approach for binary fits of sparse networks), and when
  the best fit is not identified (at least three distinct partitions reach
  it and a quarter of the units or more are not in the same cluster in
  all of them; see \code{\link{stability}}). When the fit kept as many best
  partitions as \code{max_best} allows the print says "at least" that many.
  A binary nul/com fit of a sparse network (density below 0.1) with no
  block denser than 0.5 gets a message suggesting \code{approach = "hom"}
  only where the fit has blocks of at least twice the density of the
  network, which the homogeneity approach would tell apart. These warnings,
  and the message about sparse networks, are conditions of class
  \code{"quorvane_fit_note"}: \code{suppressWarnings(expr, classes =
  "quorvane_fit_note")} leaves the warnings out and keeps all others.

  \emph{Real-valued networks.} The search measures a trial from
  summaries of the current partition (sums of the values, of their
  squares, counts of their levels) wherever these give exactly the bits of
  the cell-by-cell evaluation: when every relation's tie values lie on one
  binary grid (integers, halves, quarters, ...) whose sums stay below
  \eqn{2^{52}}{2^52} of its units, with at most 64 distinct values where
  line maxima (regular and functional blocks of \code{summary = "max"})
  or absolute deviations are measured. Other values (rates, weights divided
  by totals, flows over many orders of magnitude) are mapped for the
  search onto the finest such grid: each value is scaled by one power of
  two (the same for all relations, so that every error scales alike; when
  the relations would not scale alike, as beside a binary relation, the
  values keep their scale on a grid of at most \eqn{2^{-32}}{2^-32}) and
  rounded to the grid, and so are the \code{prespec} values; where value
  levels are counted and there are more than 64 distinct values, each is
  first replaced by the nearest of 64 of them spread evenly over their
  order. The grid is finer the fewer the units: the sums of squares of
  the homogeneity approach keep about 11 bits of the values for 100 units,
  4 for 1000. Every start's
  criterion is still that of its partition on the original values, and the
  best partition of the search is finally searched from once more on the
  original values, with the results of evaluating every trial cell by cell:
  a trial is first measured from floating sums of the original values
  (block totals, sums of squares and of shortfalls, kept afresh for every
  pass) and exact line maxima, as a lower bound of its cell-by-cell
  criterion with the rounding errors of both counted in; a trial whose
  bound exceeds the criterion of the partition it changes is rejected, and
  only the others are read cell by cell. The fit's
  partition is therefore a local optimum of the original problem (no move
  or exchange improves its criterion as \code{\link{evaluate_blockmodel}}
  computes it), and its \code{crit} is the one
  \code{\link{evaluate_blockmodel}} gives for it, bit for bit. That final
  search costs about one pass of the search on the grid where the bounds
  decide its trials (at 1000 units a few per cent of a default fit); it
  runs also when \code{time_limit} has ended the starts. Fits that have to
  evaluate every trial cell by cell search the same way. It draws from stream
  \code{n_starts + 1} of the seed, so the result does not depend on the
  workers either. \code{settings$fit$evaluation} of
  the result says which evaluation the search used (\code{"summaries"},
  \code{"summaries on a grid"}, with the grid's exponent \eqn{e}{e} in
  \code{settings$fit$grid}, or \code{"cell by cell"}). A fit that has to
  search cell by cell, since its model has a measure that
  the summaries do not cover (\code{centre = "larger"} with a
  \code{prespec} below the largest tie value under sums of squares) or
  values that no grid within their bounds holds, says
  so once in a message of class \code{"quorvane_fit_note"}, with what would
  make it fast; the message says whether bounds from floating sums reject
  trials before their cells are read (one-mode networks of finite values
  whose blocks all weigh more than 0) or every trial is read.

  An interrupt stops the search, between starts or inside a start, and
  restores the state of the session. It is R's interrupt condition (class
  \code{"interrupt"}), not an error, so \code{try()} and
  \code{tryCatch(error = )} do not catch it.
}
\section{Parallel starts}{
  Every start draws from its own L'Ecuyer-CMRG stream of \code{seed}, so
  the result is identical serially, on \code{cores}, on any cluster and on
  any future plan, whatever the number of workers.

  On \code{cores}, from 250 units, a round of the sequence with fewer
  starts than cores (the first structured start runs alone, perturbed
  copies and random starts run a few at a time) shares the cores among its
  starts as threads. Large networks get fewer threads, since every thread keeps
  summaries of its own (up to a few copies of the network). A round of one
  start runs in the session itself. The first-improvement search of
  such a start draws its trials in the order of its random stream and
  evaluates them on the threads at once; it accepts the first better one in
  that order and leaves the stream where one thread would, so the result is
  the same bit for bit. A socket cluster (PSOCK or fork) whose workers all
  run on this machine shares its workers' cores the same way. Trials
  evaluated cell by cell (values off a common grid), best-neighbour
  searches (\code{method = "several"}), a user-supplied random-number
  generator, other clusters and future plans keep one thread per start.

  With \code{cluster = "future"} the starts of each round (the first
  starts, then each round of perturbed copies) go to
  \code{future.apply::future_lapply} in one chunk per worker of the plan,
  each chunk with the problem: \code{multisession}, \code{cluster}, or a
  scheduler through \pkg{future.batchtools} (a job per chunk). On Slurm,
  for instance, with a template \file{slurm.tmpl} such as
  \preformatted{#!/bin/bash
#SBATCH --job-name=<\%= job.name \%>
#SBATCH --output=<\%= log.file \%>
#SBATCH --error=<\%= log.file \%>
#SBATCH --time=<\%= ceiling(resources$walltime / 60) \%>
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --mem-per-cpu=<\%= resources$memory \%>
Rscript -e 'batchtools::doJobCollection("<\%= uri \%>")'}
  the plan is \code{future::plan(future.batchtools::batchtools_slurm,
  template = "slurm.tmpl", workers = 50, resources = list(walltime = 3600,
  memory = 2048))}; quorvane and \pkg{future.apply} must be installed where
  the jobs run, and the jobs' registry (\file{.future} in the working
  directory) visible from the compute nodes. Progress is reported after each round.
  Failed workers and interrupts are then dealt with by the plan's backend;
  an error of the plan, or a result that does not belong to its start (a
  plan's workers can answer for an interrupted call), ends the fit with the
  advice to set the plan again.

  A terminal's Ctrl-C interrupts every process of the terminal's process
  group: the R session and the forked and PSOCK workers it started on this
  machine. The fit stops; forked workers are stopped; PSOCK workers abandon
  their starts and wait for the next call, so the next fit on the cluster
  gives the result it would have given without the interrupt, unless the
  interrupt came while a message to or from a worker was halfway through,
  which the next fit reports (a new cluster is needed then). Workers started
  in a session of their own, as by
  \code{parallelly::makeClusterPSOCK(n, rscript = c("setsid", "*"))}, are
  not reached by a terminal's Ctrl-C. The workers of a \code{multisession}
  or \code{cluster} future plan can be unusable after an interrupted fit.

  While a fit waits for the workers of a PSOCK or fork cluster, it looks at
  the processes of those on this machine every second. A worker whose
  process ended (killed, say), or that stays stopped (by a SIGSTOP, say) or
  idle without having answered for
  \code{getOption("quorvane.worker_patience", 10)} seconds, ends the fit
  with an error that names it and its process; so does a worker that was
  interrupted (by a SIGINT that reached it and not the session), after
  which the cluster can be used again. A stopped worker is named again by
  the next fit until it is continued; after a worker died, the cluster is
  refused. A worker on another machine is waited for at most
  \code{getOption("quorvane.worker_timeout")} seconds per message (no
  limit by default), and at most a minute before its first answer; a
  message begun on a connection that stalls for a minute ends the fit.
  Clusters other than socket clusters (MPI, say) get the problem with
  every call and the starts through \code{parallel::clusterApplyLB}, in
  chunks; an interrupted fit can leave such a cluster unusable, which the
  next fit reports.
}
\value{
  An object of class \code{c("quorvane_fit", "quorvane_blockmodel")}: all
  elements of \code{\link{evaluate_blockmodel}}'s result for the best
  partition (the first found; its \code{arguments} are those of
  \code{fit_blockmodel} as evaluated, with its own \code{k} and the seed
  used, so that \code{update(fit, n_starts = 100)} fits the network the
  fit keeps again with more starts, whatever became of the variables of
  the call; the workers, \code{cores} and \code{cluster}, change no
  result and are not kept), and
  \item{best_partitions}{a list of the distinct partitions with the best
    criterion (at most \code{max_best}).}
  \item{n_reached}{how many starts reached the best criterion.}
  \item{n_starts}{the number of starts, of every origin.}
  \item{time_limited}{whether \code{time_limit} ended the fit.}
  \item{one_basin}{whether only perturbed copies, no structured, given or
    random start, reached the best criterion; the print then says that
    the best was seen from one basin.}
  \item{first_best}{the first start that reached the best criterion.}
  \item{spread}{how the starts spread: \code{starts}, the number of
    random, given, structured and perturbed starts; \code{optima}, the
    number of distinct partitions they ended at; \code{median}, the median
    of their criteria.}
  \item{starts}{with \code{keep_starts = TRUE}, a data frame with one row
    per start: \code{start}, \code{crit}, \code{passes} (passes of the
    search), \code{ties} (trials tied with the final criterion, counted as
    the optimiser reports them), \code{best} (reached the best criterion),
    \code{origin} (\code{"random"}, \code{"given"}, \code{"SE average"},
    \code{"SE complete"}, \code{"SE ward.D2"}, the same with \code{"RE"}
    for regular equivalence, these followed by \code{" steepest"} for the
    steepest descents from them, or \code{"perturbed"}) and \code{partition}
    (a list column).}

  With several numbers of clusters in \code{k}, an object of class
  \code{"quorvane_fit_range"}: a list of such fits named by \code{k}
  (\code{"3"}, or \code{"2x3"} for two-mode), so that \code{fits[["3"]]}
  is the fit of three clusters (\code{fits[[1]]} the first of the
  range). Each is the fit that \code{fit_blockmodel} gives for that
  \code{k} alone with the same seed. See
  \code{\link{print.quorvane_fit_range}} for its table and plot.
}
\references{
  Burt, R. S. and Minor, M. J. (1983). \emph{Applied Network Analysis: A
  Methodological Introduction}. Sage.

  Doreian, P., Batagelj, V. and Ferligoj, A. (2004). Generalized
  blockmodeling of two-mode network data. \emph{Social Networks}, 26,
  29--53.

  Doreian, P., Batagelj, V. and Ferligoj, A. (2005). \emph{Generalized
  Blockmodeling}. Cambridge University Press.
}
\seealso{\code{\link{evaluate_blockmodel}}, \code{\link{print.quorvane_blockmodel}},
  \code{\link{print.quorvane_fit_range}}.}
\examples{
# Two groups with ties inside, and ties from the second to the first.
g <- rep(1:2, each = 5)
m <- outer(g, g, function(a, b) a == b | (a == 2 & b == 1)) * 1
diag(m) <- 0
fit <- fit_blockmodel(m, 2, seed = 1, n_starts = 5)
fit
fit$partition

# Regular blocks, several best partitions kept.
fit2 <- fit_blockmodel(m, 2, blocks = c("nul", "reg"), method = "several",
                       seed = 1, n_starts = 4, cores = 1)
fit2$n_reached

# A two-mode network: 4 rows, 6 columns.
a <- matrix(c(1, 1, 1, 0, 0, 0,
              1, 1, 1, 0, 0, 0,
              0, 0, 0, 1, 1, 1,
              0, 0, 1, 1, 1, 1), 4, byrow = TRUE)
fit_blockmodel(a, c(2, 2), seed = 2, n_starts = 5)$partition

# A sparse planted structure, and a range of numbers of clusters.
net <- planted_network(60, 3, p = 0.05, seed = 1)
fits <- fit_blockmodel(net, 2:5, seed = 1)
fits
plot(fits)
table(fits[["3"]]$partition, attr(net, "partition"))

\donttest{
# The same fit on a future plan: two background R sessions.
if (requireNamespace("future.apply", quietly = TRUE)) {
  old_plan <- future::plan(future::multisession, workers = 2)
  on_plan <- fit_blockmodel(net, 3, seed = 1, cluster = "future")
  future::plan(old_plan)
  identical(on_plan$partition, fits[["3"]]$partition)   # TRUE
}
}
}
\keyword{models}
\keyword{optimize}
