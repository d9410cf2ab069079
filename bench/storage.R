# Memory of fits: a range of k on a sparse network, with the network kept
# compactly (new) and as a dense array in every fit (old), side by side.
# Usage: R_LIBS=<lib> Rscript bench/storage.R [units]
library(quorvane)
args <- commandArgs(trailingOnly = TRUE)
n <- if (length(args)) as.integer(args[1]) else 1461L
image <- matrix("nul", 4, 4)
diag(image) <- "reg"
net <- planted_network(n, 4, image = image, density = 0.02, p = 0.002, seed = 1)
# One random start per k: the quality of the fits does not matter here.
fits <- suppressWarnings(fit_blockmodel(net, 2:6, n_starts = 1, structured = FALSE,
                                        seed = 1, progress = FALSE))
dense <- fits
dense[] <- lapply(unclass(fits), function(f) {
  f$network <- as.array(f$network)
  f
})
size <- function(x) c(memory = as.numeric(utils::object.size(x)),
                      saved = length(serialize(x, NULL)))
old <- size(dense)
new <- size(fits)
cat(sprintf("units %d, ties %d (density %.4f), 5 fits (k = 2:6)\n", n, sum(net != 0),
            mean(net != 0)))
cat(sprintf("%-8s %12s %12s %9s\n", "measure", "old (MB)", "new (MB)", "new / old"))
for (m in names(old)) {
  cat(sprintf("%-8s %12.2f %12.2f %9.4f\n", m, old[[m]] / 2^20, new[[m]] / 2^20,
              new[[m]] / old[[m]]))
}
# The same results either way.
same <- all(vapply(seq_along(fits), function(i) {
  identical(as.array(fits[[i]]$network), dense[[i]]$network) &&
    identical(summary(fits[[i]]), summary(dense[[i]]))
}, logical(1)))
cat("identical networks and summaries:", same, "\n")
