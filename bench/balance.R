# Structural balance of planted signed networks: fit_balance beside the
# CRAN package for structural-balance blockmodels (signnet, installed here
# into a library of its own) and beside an earlier version of quorvane, and
# the search from summaries beside the same search evaluating every trial
# cell by cell.
#
#   R_LIBS=/tmp/qvlib [QUORVANE_OLD_LIB=/tmp/old-lib] [QUORVANE_PEER_LIB=/tmp/peer-lib] \
#     [QUORVANE_PEER_SECONDS=600] Rscript bench/balance.R [sizes] [ks]
#
# `sizes` and `ks` are comma-separated lists of numbers of units (default
# 100,1000,5000) and of factions (default 2,3,4,5); the comparison with the
# cell-by-cell search runs only without them. signnet runs in a child
# process stopped after QUORVANE_PEER_SECONDS (its time is then given as
# that limit, its criterion as NA; QUORVANE_PEER_SECONDS=0 leaves it out).
# For every size, k factions, tie probability 0.1 and 0.5 and 5% or 15% of
# the ties against balance (planted_signed, seed 1, undirected), alpha =
# 0.5, one core. quorvane runs its default search (see ?fit_balance), and so
# does the version in QUORVANE_OLD_LIB, if given, in a child process;
# signnet runs signed_blockmodel() (its relocation search). All partitions
# are measured by evaluate_balance. Printed per case: the adjusted Rand
# index with the planted factions, the criterion of the fit and of the
# planted partition, the seconds of each and the ratio of the criteria
# (quorvane / signnet, at most 1 is as good) and of the times (also new /
# old).
suppressPackageStartupMessages(library(quorvane))
bench_dir <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(bench_dir, "common.R"))

args <- commandArgs(trailingOnly = TRUE)
numbers <- function(i, default) {
  if (length(args) >= i) as.integer(strsplit(args[i], ",")[[1]]) else default
}
sizes <- numbers(1, c(100L, 1000L, 5000L))
ks <- numbers(2, 2:5)
peer_seconds <- as.numeric(Sys.getenv("QUORVANE_PEER_SECONDS", "600"))

peer_lib <- Sys.getenv("QUORVANE_PEER_LIB", file.path(tempdir(), "peer-lib"))
dir.create(peer_lib, recursive = TRUE, showWarnings = FALSE)
if (peer_seconds > 0 && !requireNamespace("signnet", lib.loc = peer_lib, quietly = TRUE)) {
  utils::install.packages("signnet", lib = peer_lib, repos = "https://cloud.r-project.org",
                          quiet = TRUE)
}
# signnet's partition (NULL after the time limit) and its seconds.
peer <- function(s, k) {
  if (peer_seconds <= 0) return(list(value = NULL, seconds = NA))
  g <- igraph::graph_from_adjacency_matrix(s, mode = "undirected", weighted = "sign")
  started <- proc.time()[["elapsed"]]
  job <- parallel::mcparallel({
    .libPaths(c(peer_lib, .libPaths()))
    signnet::signed_blockmodel(g, k, alpha = 0.5)$membership
  })
  out <- parallel::mccollect(job, wait = FALSE, timeout = peer_seconds)
  seconds <- proc.time()[["elapsed"]] - started
  if (is.null(out)) {
    tools::pskill(job$pid)
    parallel::mccollect(job)
    return(list(value = NULL, seconds = peer_seconds))
  }
  list(value = out[[1]], seconds = seconds)
}

ari <- function(a, b) {
  t <- table(a, b)
  pairs <- function(x) sum(x * (x - 1) / 2)
  expected <- pairs(rowSums(t)) * pairs(colSums(t)) / pairs(sum(t))
  (pairs(t) - expected) / ((pairs(rowSums(t)) + pairs(colSums(t))) / 2 - expected)
}
cat("Structural balance, alpha = 0.5, one core\n")
rows <- list()
for (n in sizes) for (p in c(0.1, 0.5)) for (against in c(0.05, 0.15)) for (k in ks) {
  s <- planted_signed(n, k, p = p, against = against, seed = 1)
  planted <- attr(s, "partition")
  # The memory check reads the memory free at the time, which other
  # processes change; this benchmark needs about 2.5 GB at 5000 units.
  ours <- seconds(fit_balance(s, k, seed = 1, progress = FALSE, check_memory = FALSE))
  old <- if (nzchar(old_lib)) {
    old_fit(sprintf("planted_signed(%d, %d, p = %s, against = %s, seed = 1)", n, k, p, against),
            sprintf("fit_balance(net, %d, seed = 1, progress = FALSE, check_memory = FALSE)", k))
  }
  theirs <- peer(s, k)
  crit_theirs <- if (is.null(theirs$value)) NA else evaluate_balance(s, theirs$value)$crit
  row <- data.frame(n = n, p = p, against = against, k = k,
                    planted = evaluate_balance(s, planted)$crit,
                    crit = ours$value$crit, ari = round(ari(ours$value$partition, planted), 3),
                    seconds = round(ours$seconds, 2),
                    old_crit = if (is.null(old)) NA else old$crit,
                    old_seconds = if (is.null(old)) NA else round(old$seconds, 2),
                    old_ratio = if (is.null(old)) NA else round(ours$seconds / old$seconds, 3),
                    peer_crit = crit_theirs,
                    peer_ari = if (is.null(theirs$value)) NA else round(ari(theirs$value, planted), 3),
                    peer_seconds = round(theirs$seconds, 2),
                    crit_ratio = round(ours$value$crit / crit_theirs, 3),
                    time_ratio = round(ours$seconds / theirs$seconds, 3))
  print(row, row.names = FALSE)
  rows[[length(rows) + 1]] <- row
}
tab <- do.call(rbind, rows)
cat("\nAll cases:\n")
print(tab, row.names = FALSE)
cat(sprintf(paste0("\nCriterion at least as good as signnet's in %d of the %d cases it finished ",
                   "(of %d); time at most a tenth of its time in %d; ARI >= 0.95 in %d of ",
                   "the %d cases where the planted partition is not beaten\n"),
            sum(tab$crit <= tab$peer_crit, na.rm = TRUE), sum(!is.na(tab$peer_crit)), nrow(tab),
            sum(tab$time_ratio <= 0.1, na.rm = TRUE),
            sum(tab$ari >= 0.95 & tab$crit >= tab$planted), sum(tab$crit >= tab$planted)))
for (n in unique(tab$n)) {
  at <- tab$n == n
  cat(sprintf("n = %d: at most %.2f s, median %.2f s", n, max(tab$seconds[at]),
              stats::median(tab$seconds[at])))
  if (nzchar(old_lib)) {
    cat(sprintf("; old at most %.2f s, median %.2f s; new / old median %.3f, criterion %s",
                max(tab$old_seconds[at]), stats::median(tab$old_seconds[at]),
                stats::median(tab$old_ratio[at]),
                if (all(tab$crit[at] <= tab$old_crit[at])) "as good in every case"
                else sprintf("worse in %d cases", sum(tab$crit[at] > tab$old_crit[at]))))
  }
  cat("\n")
}

if (length(args)) quit(save = "no")

# The search from summaries against the same search cell by cell: the fit
# with the optimiser that measures every trial's blocks from their cells
# must give the same result, far more slowly.
cat("\nSummaries against cell by cell (300 units, 3 factions, 6 random starts)\n")
ns <- asNamespace("quorvane")
summaries <- get("native_search", ns)
cellwise <- summaries
body(cellwise) <- parse(text = gsub("\"optPar\"", "\"optParCellwise\"",
                                    paste(deparse(body(summaries)), collapse = "\n"),
                                    fixed = TRUE))[[1]]
use <- function(f) {
  unlockBinding("native_search", ns)
  assign("native_search", f, ns)
  lockBinding("native_search", ns)
}
s <- planted_signed(300, 3, p = 0.2, against = 0.1, seed = 2)
w <- s * (1 + (seq_along(s) %% 4))
for (relaxed in c(FALSE, TRUE)) for (weighted in c(FALSE, TRUE)) {
  x <- if (weighted) w else s
  fit <- function() fit_balance(x, 3, relaxed = relaxed, weighted = weighted, n_starts = 6,
                                seed = 3, structured = FALSE, progress = FALSE)
  a <- seconds(fit())
  use(cellwise)
  b <- seconds(fit())
  use(summaries)
  cat(sprintf("relaxed %-5s weighted %-5s: summaries %.2f s, cell by cell %.2f s (ratio %.3f), same result %s\n",
              relaxed, weighted, a$seconds, b$seconds, a$seconds / b$seconds,
              identical(a$value$partition, b$value$partition) && a$value$crit == b$value$crit))
}
