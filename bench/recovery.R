# Does the default fit find the structure? Two tables, on one core:
#
# 1. Recovery of a planted partition: planted_network(n, 4, p = 0.05,
#    seed = s) for n = 100, 200, 500 and seeds 1 to 5, fitted with the
#    previous default (10 random starts) and with the default (50 random
#    starts, structured and perturbed starts): criterion against the
#    planted partition's, adjusted Rand index with it, seconds, and the
#    ratio of the times.
# 2. The default fit against the best of many random starts (10000 unless
#    given as the first argument) on the Florentine families and on
#    planted networks of 100 and 200 units.
#
#   R_LIBS=/tmp/qvlib Rscript bench/recovery.R [random_starts]

suppressPackageStartupMessages(library(quorvane))
args <- commandArgs(trailingOnly = TRUE)
many <- if (length(args)) as.integer(args[1]) else 10000L
ari <- quorvane:::adjusted_rand

seconds <- function(expr) {
  t <- proc.time()[["elapsed"]]
  value <- suppressWarnings(expr)  # the previous default warns of trivial fits
  list(value = value, seconds = proc.time()[["elapsed"]] - t)
}

cat("Recovery of planted partitions (k = 4, p = 0.05)\n")
rows <- list()
for (n in c(100, 200, 500)) for (s in 1:5) {
  net <- planted_network(n, 4, p = 0.05, seed = s)
  truth <- attr(net, "partition")
  old <- seconds(fit_blockmodel(net, 4, n_starts = 10, structured = FALSE, seed = s))
  new <- seconds(fit_blockmodel(net, 4, seed = s))
  rows[[length(rows) + 1]] <- data.frame(
    n = n, seed = s, ties = sum(net), planted = evaluate_blockmodel(net, truth)$crit,
    old_crit = old$value$crit, old_ari = round(ari(old$value$partition, truth), 3),
    old_s = round(old$seconds, 2),
    new_crit = new$value$crit, new_ari = round(ari(new$value$partition, truth), 3),
    new_s = round(new$seconds, 2), new_starts = new$value$n_starts,
    time_ratio = round(new$seconds / old$seconds, 1))
}
print(do.call(rbind, rows), row.names = FALSE)

cat(sprintf("\nThe default fit against the best of %d random starts\n", many))
env <- new.env()
utils::data("florentine", package = "quorvane", envir = env)
cases <- list()
for (blocks in list(c("nul", "com"), c("nul", "reg"))) for (k in 2:4) {
  cases[[length(cases) + 1]] <- list(name = "florentine", net = env$florentine, k = k,
                                     blocks = blocks)
}
for (n in c(100, 200)) for (s in 1:5) {
  cases[[length(cases) + 1]] <- list(name = sprintf("planted %d, seed %d", n, s),
                                     net = planted_network(n, 4, p = 0.05, seed = s),
                                     k = 4, blocks = c("nul", "com"))
}
rows <- list()
for (case in cases) {
  random <- seconds(fit_blockmodel(case$net, case$k, blocks = case$blocks, n_starts = many,
                                   structured = FALSE, seed = 1))
  new <- seconds(fit_blockmodel(case$net, case$k, blocks = case$blocks, seed = 1))
  rows[[length(rows) + 1]] <- data.frame(
    network = case$name, k = case$k, blocks = paste(case$blocks, collapse = "/"),
    random_best = random$value$crit, random_reached = random$value$n_reached,
    random_s = round(random$seconds, 1), default = new$value$crit,
    default_s = round(new$seconds, 2), reached = new$value$crit <= random$value$crit)
}
print(do.call(rbind, rows), row.names = FALSE)
