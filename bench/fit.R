# Starts per second of fit_blockmodel on planted networks of 50, 100 and 200
# units, on one core and on all cores.
#
#   R_LIBS=<library with quorvane> Rscript bench/fit.R [seconds]
#
# Each measurement runs enough random starts to take about `seconds`
# (default 5) on one core; the parallel run does as many starts per core.
# Starts run the default first-improvement search from random partitions
# only (no structured starts).
suppressPackageStartupMessages(library(quorvane))

args <- commandArgs(trailingOnly = TRUE)
target <- if (length(args)) as.numeric(args[1]) else 5
all_cores <- parallel::detectCores()
k <- 3
# A core, a semi-periphery tied to the core only, and a periphery.
image <- matrix(c("com", "com", "nul",
                  "com", "nul", "nul",
                  "nul", "nul", "nul"), 3, byrow = TRUE)

fit_time <- function(net, n_starts, cores) {
  system.time(fit_blockmodel(net, k, blocks = c("nul", "com"),
                             n_starts = n_starts, structured = FALSE, seed = 1,
                             cores = cores, progress = FALSE))[["elapsed"]]
}

rows <- list()
for (n in c(50, 100, 200)) {
  net <- planted_network(n, k, image, p = 0.1, seed = n)
  # Starts differ in length, so the time of one start is taken from enough
  # of them to last half a second.
  calib <- 2
  while ((secs <- fit_time(net, calib, 1)) < 0.5 && calib < 1024)
    calib <- 2 * calib
  starts <- max(2, round(target * calib / secs))
  for (cores in unique(c(1, all_cores))) {
    n_starts <- starts * cores
    secs <- fit_time(net, n_starts, cores)
    rows[[length(rows) + 1]] <- data.frame(
      units = n, ties = sum(net), cores = cores, starts = n_starts,
      seconds = round(secs, 2), starts_per_second = signif(n_starts / secs, 3))
  }
}
table <- do.call(rbind, rows)
serial <- table$starts_per_second[match(table$units, table$units)]
table$speed_up <- round(table$starts_per_second / serial, 1)
cat(sprintf(paste("fit_blockmodel: binary nul/com blocks, k = %d, planted",
                  "core-periphery networks with noise 0.1; %d cores\n\n"),
            k, all_cores))
print(table, row.names = FALSE)
