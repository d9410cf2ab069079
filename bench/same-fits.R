# Fits of this version against those of an earlier one (QUORVANE_OLD_LIB,
# run in a child process): for every fit the partition and criterion must
# be identical, also on forked and socket workers, and the seconds are
# shown side by side.
#
#   QUORVANE_OLD_LIB=<earlier library> R_LIBS=<this library> Rscript bench/same-fits.R

suppressPackageStartupMessages(library(quorvane))
script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(script), "common.R"))
if (!nzchar(old_lib)) stop("QUORVANE_OLD_LIB names no library")

# Networks by name, built alike in both processes.
make <- c(
  binary = "{set.seed(3); (matrix(runif(150^2), 150) < 0.2) + 0}",
  valued = "{set.seed(4); matrix(sample(0:4, 120^2, TRUE, prob = c(6, 1, 1, 1, 1)), 120)}",
  real = "{set.seed(5); matrix(rexp(80^2) * (runif(80^2) < 0.3), 80)}",
  two_mode = "{set.seed(6); (matrix(runif(60 * 90), 60) < 0.25) + 0}")
fits <- list(
  list(net = "binary", fit = "fit_blockmodel(net, 3, seed = 1, n_starts = 10)"),
  list(net = "binary", fit = "fit_blockmodel(net, 4, blocks = c('nul', 'reg'), seed = 2)"),
  list(net = "binary", fit = "fit_blockmodel(net, 3, seed = 3, n_starts = 6, method = 'several')"),
  list(net = "binary", fit = "fit_blockmodel(net, 3, seed = 7, n_starts = 8, cores = 2)"),
  list(net = "binary",
       fit = "fit_blockmodel(net, 3, seed = 8, n_starts = 8, cluster = parallel::makePSOCKcluster(2))"),
  list(net = "valued", fit = paste("fit_blockmodel(net, 3, approach = 'val',",
                                   "blocks = c('nul', 'com', 'reg'), seed = 4, n_starts = 6)")),
  list(net = "valued", fit = "fit_blockmodel(net, 3, approach = 'hom', seed = 5)"),
  list(net = "real", fit = "fit_blockmodel(net, 3, approach = 'hom', seed = 6, n_starts = 6)"),
  list(net = "two_mode", fit = "fit_blockmodel(net, c(2, 3), seed = 9, n_starts = 6)"),
  # Embedded in a one-mode network.
  list(net = "two_mode", fit = paste("fit_blockmodel(net * 2, c(2, 3), approach = 'val',",
                                     "blocks = c('nul', 'reg'), seed = 10, n_starts = 4)")))

rows <- lapply(fits, function(f) {
  net <- eval(parse(text = make[[f$net]]))
  new <- seconds(eval(parse(text = f$fit)))
  old <- old_fit(make[[f$net]], f$fit)
  data.frame(fit = sub("^fit_blockmodel\\(net, ", "", f$fit), network = f$net,
             old_s = round(old$seconds, 2), new_s = round(new$seconds, 2),
             identical = identical(old$partition, new$value$partition) &&
               identical(old$crit, new$value$crit), stringsAsFactors = FALSE)
})
show(rows)
