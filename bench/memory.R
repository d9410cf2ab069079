# Peak memory of the entry points, measured in child processes: each child
# makes its input, clears its peak resident size (/proc/self/clear_refs),
# runs one call and reads the peak (VmHWM) again. The peak above the
# resident size before the call, divided by one dense copy of the network
# (8 n^2 bytes per relation), is the factor the memory check of the R layer
# counts (R/checks.R, memory_copies; for fits by kind); the table compares
# it with what the check counts now and what it counted before.
#
#   Rscript bench/memory.R [lib] [sizes] [calls]
#   e.g. Rscript bench/memory.R /tmp/lib 500,1000,2000 '^fit'   (calls: a regex of their names)
args <- commandArgs(trailingOnly = TRUE)
lib <- if (length(args) >= 1) args[1] else ""
sizes <- if (length(args) >= 2) as.integer(strsplit(args[2], ",")[[1]]) else c(500L, 1000L, 2000L)
only <- if (length(args) >= 3) args[3] else ""
if (!file.exists("/proc/self/clear_refs")) stop("needs Linux (/proc/self/clear_refs)")

# Inputs: a planted dense network, the same as a sparse Matrix, as an edge
# list, and a partition of it.
setup <- "
  x <- planted_network(n, 3, seed = 1); attr(x, 'partition') -> p
  s <- if (requireNamespace('Matrix', quietly = TRUE)) Matrix::Matrix(x, sparse = TRUE)
  ij <- which(x != 0, arr.ind = TRUE)
  e <- data.frame(from = ij[, 1], to = ij[, 2])
  v <- x * (1 + seq_along(x) %% 5)
"
calls <- c(
  evaluate_matrix = "evaluate_blockmodel(x, p)",
  evaluate_sparse = "evaluate_blockmodel(s, p)",
  evaluate_edges = "evaluate_blockmodel(e, p)",
  evaluate_hom = "evaluate_blockmodel(v, p, approach = 'hom')",
  fit = "fit_blockmodel(x, 3, n_starts = 1, seed = 1, progress = FALSE)",
  fit_sparse = "fit_blockmodel(s, 3, n_starts = 1, seed = 1, progress = FALSE)",
  fit_default = "fit_blockmodel(x, 3, seed = 1, progress = FALSE)",
  fit_regular = "fit_blockmodel(x, 3, c('nul', 'reg'), n_starts = 1, seed = 1, progress = FALSE)",
  fit_two_mode = "fit_blockmodel(x, c(2, 3), n_starts = 1, seed = 1, progress = FALSE)",
  fit_two_mode_plain = "fit_blockmodel(x, c(2, 3), n_starts = 1, structured = FALSE, seed = 1, progress = FALSE)",
  fit_plain = "fit_blockmodel(x, 3, n_starts = 1, structured = FALSE, seed = 1, progress = FALSE)",
  fit_several = "fit_blockmodel(x, 3, n_starts = 1, structured = FALSE, method = 'several', seed = 1, progress = FALSE)",
  regular_similarity = "regular_similarity(x, iter = 1)",
  regular_distance = "regular_distance(x, iter = 1)",
  planted_network = "planted_network(n, 3, seed = 2)")
if (nzchar(only)) calls <- calls[grepl(only, names(calls))]

measure <- function(name, n) {
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script))
  writeLines(c(
    if (nzchar(lib)) sprintf(".libPaths(c(%s, .libPaths()))", deparse(lib)),
    "suppressPackageStartupMessages(library(quorvane))",
    sprintf("n <- %dL", n), setup,
    "kb <- function(field) { l <- readLines('/proc/self/status'); as.numeric(gsub('[^0-9]', '', grep(field, l, value = TRUE))) }",
    "invisible(gc()); writeLines('5', '/proc/self/clear_refs'); before <- kb('^VmRSS')",
    sprintf("t <- system.time(r <- suppressWarnings(suppressMessages(%s)))[['elapsed']]", calls[[name]]),
    "cat(before, kb('^VmHWM'), t, '\\n')"), script)
  out <- system2(file.path(R.home("bin"), "Rscript"), shQuote(script), stdout = TRUE, stderr = FALSE)
  v <- as.numeric(strsplit(trimws(tail(out, 1)), " +")[[1]])
  peak <- (v[2] - v[1]) * 1024
  data.frame(call = name, n = n, dense_MB = round(8 * n^2 / 2^20, 1),
             peak_MB = round(peak / 2^20, 1), copies = round(peak / (8 * n^2), 2),
             seconds = round(v[3], 2))
}

# Children run side by side (their peaks are their own).
jobs <- expand.grid(n = sizes, call = names(calls), stringsAsFactors = FALSE)
# What the memory check counts for each call now, and what it counted
# before (18 copies for every fit, of the network searched), in copies of
# the network: a fit of a two-mode network of n x n units searches an
# embedding of 2n units, four times as many cells.
entry <- c(evaluate_matrix = "evaluate", evaluate_sparse = "evaluate", evaluate_edges = "evaluate",
           evaluate_hom = "evaluate", fit = "fit", fit_sparse = "fit", fit_default = "fit",
           fit_regular = "fit_regular", fit_two_mode = "fit_two_mode",
           fit_two_mode_plain = "fit_two_mode_plain", fit_plain = "fit_plain",
           fit_several = "fit_several",
           regular_similarity = "regular", regular_distance = "regular",
           planted_network = "planted")
if (nzchar(lib)) .libPaths(c(lib, .libPaths()))
embedding <- ifelse(grepl("two_mode", names(calls)), 4, 1)
counted <- quorvane:::memory_copies[entry[names(calls)]] * embedding
names(counted) <- names(calls)
# Two-mode fits of null and complete blocks search the n x n values
# themselves: copies of them, and with structured starts the distances of
# the n rows and of the n columns.
copies <- quorvane:::memory_copies
if (!is.null(copies["fit_two_mode_native"]) && !is.na(copies["fit_two_mode_native"])) {
  counted[["fit_two_mode"]] <- copies[["fit_two_mode_native"]] + 2 * copies[["two_mode_distances"]]
  counted[["fit_two_mode_plain"]] <- copies[["fit_two_mode_native"]]
}
before <- c(network = 4, evaluate = 8, regular = 10, planted = 5)
previously <- ifelse(grepl("^fit", names(calls)), 18, before[sub("_.*", "", entry[names(calls)])]) *
  embedding
names(previously) <- names(calls)

rows <- do.call(rbind, parallel::mclapply(seq_len(nrow(jobs)), function(j) {
  measure(jobs$call[j], jobs$n[j])
}, mc.cores = min(4L, parallel::detectCores())))
rows$counted <- counted[rows$call]
rows$previously <- previously[rows$call]
print(rows, row.names = FALSE)
cat("\nPeak of the largest network over what the check counts, now and before:\n")
top <- rows[rows$n == max(rows$n), ]
print(data.frame(call = top$call, copies = top$copies,
                 peak_over_counted = round(top$copies / top$counted, 2),
                 peak_over_previously = round(top$copies / top$previously, 2)), row.names = FALSE)
