# The default fit on real networks against the best criterion that longer
# searches find: `search_s` seconds (default 150) of random starts only and
# as many of method = "several", each with seed 1, per case. Networks that
# ship with packages on CRAN: the karate club (igraph), the UK faculty, a
# food web of 128 species and the macaque cortex (igraphdata, installed by
# the benchmark into its own library if missing), Sampson's monastery (the
# cumulative liking ties of ergm's "samplike"; ergm is installed likewise,
# and needs a C++17 compiler; the case is left out without it) and the
# Florentine families (this package). Blocks: regular (nul/reg), structural
# (nul/com) and homogeneity (nul/com, approach = "hom"), ties as binary;
# and valued regular blocks (nul/reg, approach = "val") of the tie weights
# of the UK faculty and of the karate club (igraphdata).
#
#   R_LIBS=/tmp/qvlib [QUORVANE_OLD_LIB=/tmp/qvlib-old] Rscript bench/strength.R [search_s] [cases]
#
# `cases` is a regular expression on the case names. The old default runs in
# a child process (bench/common.R). `reached` says whether the new default
# is at least as good as the best of everything run for the case.

bench_dir <- local({
  f <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
  dirname(normalizePath(f))
})
source(file.path(bench_dir, "common.R"))
suppressPackageStartupMessages(library(quorvane))
args <- commandArgs(trailingOnly = TRUE)
search_s <- if (length(args)) as.numeric(args[1]) else 150
pick <- if (length(args) > 1) args[2] else "."
stopifnot(all(peer_packages(c("igraph", "igraphdata"))))
# Sampson's monastery needs only ergm's data files (loading ergm itself can
# need newer packages than the system has).
ergm_data <- function() nzchar(system.file("data", package = "ergm"))
if (!ergm_data()) suppressWarnings(peer_packages("ergm"))
has_ergm <- ergm_data()

adjacency <- function(g) {
  m <- as.matrix(igraph::as_adjacency_matrix(igraph::simplify(g), sparse = FALSE))
  (m > 0) * 1
}
# Expressions (for the old version's child process) that make each network.
nets <- c(
  karate = "(as.matrix(igraph::as_adjacency_matrix(igraph::make_graph('Zachary'), sparse = FALSE)) > 0) * 1",
  ukfaculty = "local({ e <- new.env(); utils::data('UKfaculty', package = 'igraphdata', envir = e); (as.matrix(igraph::as_adjacency_matrix(igraph::simplify(igraph::upgrade_graph(e$UKfaculty)), sparse = FALSE)) > 0) * 1 })",
  foodweb = "local({ e <- new.env(); utils::data('foodwebs', package = 'igraphdata', envir = e); w <- lapply(e$foodwebs, igraph::upgrade_graph); g <- w[[which(vapply(w, igraph::vcount, 1) == 128)[1]]]; (as.matrix(igraph::as_adjacency_matrix(igraph::simplify(g), sparse = FALSE)) > 0) * 1 })",
  ukfaculty_weights = "local({ e <- new.env(); utils::data('UKfaculty', package = 'igraphdata', envir = e); g <- igraph::simplify(igraph::upgrade_graph(e$UKfaculty), edge.attr.comb = 'max'); as.matrix(igraph::as_adjacency_matrix(g, attr = 'weight', sparse = FALSE)) })",
  karate_weights = "local({ e <- new.env(); utils::data('karate', package = 'igraphdata', envir = e); as.matrix(igraph::as_adjacency_matrix(igraph::upgrade_graph(e$karate), attr = 'weight', sparse = FALSE)) })",
  sampson = "local({ e <- new.env(); utils::data('sampson', package = 'ergm', envir = e); network::as.matrix.network(e$samplike) })",
  macaque = "local({ e <- new.env(); utils::data('macaque', package = 'igraphdata', envir = e); (as.matrix(igraph::as_adjacency_matrix(igraph::simplify(igraph::upgrade_graph(e$macaque)), sparse = FALSE)) > 0) * 1 })",
  florentine = "local({ e <- new.env(); utils::data('florentine', package = 'quorvane', envir = e); e$florentine })")
models <- list(
  regular = "blocks = c('nul', 'reg')",
  structural = "blocks = c('nul', 'com')",
  homogeneity = "blocks = c('nul', 'com'), approach = 'hom'",
  valued_regular = "blocks = c('nul', 'reg'), approach = 'val'")
binary <- c("regular", "structural", "homogeneity")
cases <- list(
  list("karate", 3), list("karate", 5), list("ukfaculty", 5), list("foodweb", 4),
  list("macaque", 3), list("macaque", 4), list("florentine", 3), list("sampson", 3),
  list("ukfaculty_weights", 3, "valued_regular"), list("ukfaculty_weights", 5, "valued_regular"),
  list("karate_weights", 3, "valued_regular"), list("karate_weights", 5, "valued_regular"))

rows <- list()
for (case in cases) for (model in if (length(case) > 2) case[[3]] else binary) {
  name <- sprintf("%s k = %d %s", case[[1]], case[[2]], model)
  if (!grepl(pick, name)) next
  make <- nets[[case[[1]]]]
  if (!requireNamespace("igraphdata", quietly = TRUE) && grepl("igraphdata", make)) next
  if (!has_ergm && grepl("ergm", make)) next
  net <- eval(parse(text = make))
  call <- sprintf("fit_blockmodel(net, %d, %s, seed = 1, progress = FALSE%%s)", case[[2]],
                  models[[model]])
  fit <- function(extra = "") eval(parse(text = sprintf(call, extra)))
  old <- if (nzchar(old_lib)) old_fit(make, sprintf(call, ""))
  new <- seconds(fit())
  random <- seconds(fit(sprintf(", structured = FALSE, time_limit = %g", search_s)))
  several <- seconds(fit(sprintf(", method = 'several', time_limit = %g", search_s)))
  best <- min(random$value$crit, several$value$crit, new$value$crit,
              if (!is.null(old)) old$crit)
  rows[[length(rows) + 1]] <- data.frame(
    case = name, n = nrow(net), best = best,
    random = random$value$crit, several = several$value$crit,
    old = if (is.null(old)) NA else old$crit,
    old_s = if (is.null(old)) NA else round(old$seconds, 2),
    new = new$value$crit, new_s = round(new$seconds, 2),
    new_reached = new$value$n_reached, new_starts = new$value$n_starts,
    reached = new$value$crit <= best)
  show(rows[length(rows)])
}
cat(sprintf("\nThe default fit against searches of %g s (random starts; method = \"several\")\n",
            search_s))
show(rows)
