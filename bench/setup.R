# The setup of a start: what a search costs before its first trial, against
# a whole start that makes one pass, at n units (default 2000). "old" is
# optPar through .C of the version in QUORVANE_OLD_LIB, which builds the
# problem anew for every start; "new" is a search on the problem held for
# the fit (native_search). Setup is a search that tries no neighbour (no
# move allowed); the one-pass start searches from the planted groups,
# a local optimum, so its one pass tries every neighbour. Both versions
# run in this process (the old library loaded under another name), each
# timing the best of `reps` calls; the outputs of old and new must be
# identical bit for bit.
#
#   QUORVANE_OLD_LIB=<library with the earlier version> \
#   R_LIBS=<library with this version> Rscript bench/setup.R [n [reps]]
#
# SETUP_CASES, a regular expression, keeps the cases whose label matches.

suppressPackageStartupMessages(library(quorvane))
script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(script), "common.R"))
args <- commandArgs(trailingOnly = TRUE)
n <- if (length(args)) as.integer(args[1]) else 2000L
reps <- if (length(args) > 1) as.integer(args[2]) else 3L
ns <- asNamespace("quorvane")

# The earlier library under a name of its own, so that both load at once.
old_dll <- NULL
if (nzchar(old_lib)) {
  copy <- file.path(tempdir(), "quorvaneEarlier.so")
  file.copy(file.path(old_lib, "quorvane", "libs", "quorvaneOld.so"), copy, overwrite = TRUE)
  old_dll <- dyn.load(copy)
}

# Four planted groups: ties within each group and to the next, of density
# 0.8 (binary) or 0.5 (valued 1 to 5), and of density 0.05 elsewhere.
planted_groups <- function(n) {
  set.seed(n)
  sample(rep_len(1:4, n))
}
planted <- function(n, valued) {
  group <- planted_groups(n)
  tied <- outer(group, group, function(a, b) b == a | b == a %% 4 + 1)
  ties <- matrix(runif(n * n) < ifelse(tied, if (valued) 0.5 else 0.8, 0.05), n)
  diag(ties) <- FALSE
  if (valued) ties[] <- ties * sample.int(5, n * n, replace = TRUE)
  ties + 0
}

# The search problem of a fit of M, as fit_blockmodel makes it.
fit_problem <- function(M, k, blocks, approach) {
  ks <- ns$parse_k(k, M, NULL, TRUE)
  net <- ks$net
  settings <- ns$model_arguments(blocks, approach, 0, NULL, NULL, 1, "max", "ss", "own",
                                 FALSE, "none")
  settings$diag <- ns$default_diag(net)
  opts <- ns$fit_options(net, 1, NULL, FALSE, "first", TRUE, 1, NULL, 10, 1, 1, NULL, NULL,
                         FALSE, FALSE, FALSE)
  kk <- ns$mode_k(ks$k[[1]])
  model <- ns$build_model(net, kk[["rows"]], kk[["cols"]], settings)
  ns$search_problem(net, kk, model, ns$model_network(net$M, model), opts)
}

# The same problem with no move allowed: a search that makes no trial.
no_trial <- function(problem) {
  problem$move_allowed[] <- 0L
  problem$held <- new.env(parent = emptyenv())
  ns$native_held(problem)
  problem
}

# optPar of the earlier library on a problem from cluster numbers codes.
old_search <- function(codes, problem) {
  args <- ns$native_args("optPar", ns$search_args(codes, problem))
  res <- do.call(.C, c(list("optPar"), args, PACKAGE = "quorvaneEarlier"))
  list(found = list(ns$codes_from_arrays(res$rowCluSize, res$rowParArr, problem$n)),
       passes = res$nPasses, ties = res$nBest, crit = res$crit)
}

# The best of reps timings of f(), each from the same random state, and
# its value.
best_of <- function(f) {
  times <- numeric(reps)
  for (i in seq_len(reps)) {
    set.seed(1)
    t <- proc.time()[["elapsed"]]
    value <- f()
    times[i] <- proc.time()[["elapsed"]] - t
  }
  list(value = value, seconds = min(times))
}

cases <- list(
  list(label = "bin nul/com", blocks = c("nul", "com"), approach = "bin", valued = FALSE),
  list(label = "bin nul/reg", blocks = c("nul", "reg"), approach = "bin", valued = FALSE),
  list(label = "hom nul/com", blocks = c("nul", "com"), approach = "hom", valued = TRUE),
  # Line maxima counted per level.
  list(label = "val nul/reg", blocks = c("nul", "reg"), approach = "val", valued = TRUE),
  list(label = "hom nul/rfn", blocks = c("nul", "rfn"), approach = "hom", valued = TRUE))
keep <- Sys.getenv("SETUP_CASES")
if (nzchar(keep)) cases <- Filter(function(case) grepl(keep, case$label), cases)

rows <- lapply(cases, function(case) {
  M <- planted(n, case$valued)
  start <- planted_groups(n)
  problem <- fit_problem(M, 4, case$blocks, case$approach)
  idle <- no_trial(problem)
  new_setup <- best_of(function() ns$native_search(start, idle))
  one_pass <- best_of(function() ns$native_search(start, problem))
  old <- if (!is.null(old_dll)) {
    list(setup = best_of(function() old_search(start, idle)),
         pass = best_of(function() old_search(start, problem)))
  }
  same <- if (is.null(old)) NA else {
    identical(old$setup$value, new_setup$value) && identical(old$pass$value, one_pass$value)
  }
  data.frame(case = case$label, n = n, passes = one_pass$value$passes,
             start_s = round(one_pass$seconds, 3),
             old_setup_s = if (is.null(old)) NA else round(old$setup$seconds, 4),
             new_setup_s = round(new_setup$seconds, 4),
             old_share = if (is.null(old)) NA else round(old$setup$seconds / one_pass$seconds, 3),
             new_share = round(new_setup$seconds / one_pass$seconds, 4),
             new_over_old = if (is.null(old)) NA else
               round(new_setup$seconds / old$setup$seconds, 3),
             identical = same, stringsAsFactors = FALSE)
})
cat(sprintf("Setup of a start at n = %d (best of %d); share = setup / one-pass start\n", n, reps))
show(rows)
