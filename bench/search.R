# One search per row: optPar from a random partition, every trial evaluated
# cell by cell (optParCellwise, "old") and from maintained summaries
# (optPar, "new"), in one run on one core. Prints CPU seconds, the ratio
# new / old, passes, seconds per pass and whether every output and the
# random-number state afterwards are identical.
#
#   R_LIBS=<library with quorvane> Rscript bench/search.R [max_old_n [old_n [rows]]]
#
# The old evaluation runs only up to max_old_n units (default 300; it takes
# minutes per pass at 1000), and for the dense nul/com row with k = 4 also
# at old_n units when given; skipped cells print "-". rows, a regular
# expression, keeps the rows whose "approach summary blocks" matches it (all
# by default). The growth exponent is fitted to the new seconds per pass
# over n.
#
# With QUORVANE_OLD_LIB, "old" is optPar of the version installed there
# instead, on every row, each version's search in a child process of its
# own; QUORVANE_BENCH_REPS runs each search that many times, old and new in
# turn, and keeps the fastest.
suppressPackageStartupMessages(library(quorvane))
# The native calls are built as the tests build them.
script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(script), "..", "tests", "testthat", "helper-native.R"))

args <- commandArgs(trailingOnly = TRUE)
max_old_n <- if (length(args)) as.numeric(args[1]) else 300
old_n <- if (length(args) > 1) as.numeric(args[2]) else NA
keep <- if (length(args) > 2) args[3] else ""
old_lib <- Sys.getenv("QUORVANE_OLD_LIB")
reps <- as.integer(Sys.getenv("QUORVANE_BENCH_REPS", "1"))
# A child run for the earlier version searches one row and saves the result.
worker_row <- as.integer(Sys.getenv("QUORVANE_SEARCH_ROW", "0"))

# The network of a row: binary with density 0.3 or mean degree 5, or
# valued with integer ties 0 to 5 at density 0.3; or planted: valued ties
# at density 0.5 from each of four groups to itself and to the next group,
# 0.05 elsewhere, with the groups (planted_groups) as the start.
planted_groups <- function(n) {
  set.seed(n)
  sample(rep_len(1:4, n))
}
network <- function(n, kind) {
  if (kind == "planted") {
    group <- planted_groups(n)
    tied <- outer(group, group, function(a, b) b == a | b == a %% 4 + 1)
    ties <- matrix(runif(n * n) < ifelse(tied, 0.5, 0.05), n)
  } else {
    set.seed(n)
    density <- if (kind == "sparse") 5 / (n - 1) else 0.3
    ties <- matrix(runif(n * n) < density, n)
  }
  diag(ties) <- FALSE
  if (kind %in% c("valued", "planted"))
    ties[] <- ties * sample.int(5, n * n, replace = TRUE)
  ties + 0
}

# optPar (or optParCellwise) from a random partition of n units into k
# clusters (or from the planted groups), the candidates `blocks` in every
# block, incremental evaluation.
search <- function(entry, M, k, blocks, approach, prespec, regFun, homFun, planted) {
  n <- nrow(M)
  start <- if (planted) planted_groups(n)
  set.seed(1)
  if (!planted) start <- sample(rep_len(seq_len(k), n))
  p <- native_problem(M, lapply(seq_len(k), function(c) which(start == c)),
                      approach = approach, types = blocks, preSpec = prespec,
                      regFun = regFun, homFun = homFun, fill = 0L)
  args <- native_optPar_args(p, incremental = 1L, trialClu = c(0L, 0L),
                             changedColClu = c(0L, 0L), minUnits = 1L, maxUnits = n)
  # CPU seconds of the call: on a busy machine, less noisy than the time
  # that passes.
  time <- system.time(r <- native_call(entry, args))
  seconds <- time[["user.self"]] + time[["sys.self"]]
  list(seconds = seconds, out = r[c("rowCluSize", "rowParArr", "bestType", "bestErr",
                                    "candErr", "crit", "trialClu", "nBest", "nPasses")],
       seed = .Random.seed)
}

rows <- expand.grid(blocks = c("nul/com", "nul/reg", "nul/com/reg/rfn/cfn"),
                    kind = c("dense", "sparse"), k = c(4L, 8L),
                    n = c(100L, 300L, 1000L, 2000L), stringsAsFactors = FALSE)
rows$approach <- "bin"
rows$summary <- "-"
# Valued regular blocks with the maximum and with the mean of the lines;
# homogeneity with sums of squares (ss) and absolute deviations (ad), the
# regular block with the maximum.
valued <- expand.grid(blocks = "nul/com/avg/reg", kind = "valued", k = 4L,
                      n = c(100L, 300L, 1000L, 2000L), stringsAsFactors = FALSE)
valued$approach <- "val"
valued$summary <- "max"
valued_mean <- data.frame(blocks = "nul/com/avg/reg", kind = "valued", k = 4L,
                          n = c(100L, 300L, 1000L, 2000L), approach = "val",
                          summary = "mean")
# Valued regular blocks with the mean that the search keeps: from the
# planted groups (a local optimum, so one pass tries every neighbour).
planted <- data.frame(blocks = "nul/reg", kind = "planted", k = 4L,
                      n = c(300L, 1000L, 2000L), approach = "val", summary = "mean")
homogeneity <- data.frame(blocks = c("nul/com", "nul/com", "nul/com", "nul/reg"),
                          kind = "dense", k = 4L, n = c(100L, 300L, 300L, 300L),
                          approach = "hom", summary = c("ss", "ss", "ad", "ss/max"))
rows <- rbind(rows, valued, valued_mean, planted, homogeneity)
rows <- rows[grepl(keep, paste(rows$approach, rows$summary, rows$blocks)), ]

# The search of a row by optPar (or entry).
run_row <- function(row, entry = "optPar") {
  M <- network(row$n, row$kind)
  blocks <- strsplit(row$blocks, "/")[[1]]
  approach <- c(hom = 0L, bin = 1L, val = 2L)[[row$approach]]
  prespec <- if (row$kind == "planted") 1 else if (row$approach == "val") 2 else 0.3
  regFun <- if (grepl("mean", row$summary)) "mean" else "max"
  homFun <- if (row$summary == "ad") "ad" else "ss"
  search(entry, M, row$k, blocks, approach, prespec, regFun, homFun, row$kind == "planted")
}
if (worker_row > 0) {
  saveRDS(run_row(rows[worker_row, ]), Sys.getenv("QUORVANE_SEARCH_OUT"))
  quit(save = "no")
}
# The search of row i by optPar of the version in library lib, in a child
# process.
run_child <- function(i, lib) {
  out <- tempfile(fileext = ".rds")
  status <- system2(file.path(R.home("bin"), "Rscript"), shQuote(c(script, args)),
                    env = c(paste0("R_LIBS=", lib), paste0("QUORVANE_SEARCH_ROW=", i),
                            paste0("QUORVANE_SEARCH_OUT=", out)))
  if (status != 0) stop("the version in ", lib, " failed on row ", i)
  readRDS(out)
}
new_lib <- dirname(find.package("quorvane"))
# The fastest of reps runs, old and new in turn.
fastest <- function(runs) runs[[which.min(vapply(runs, `[[`, 0, "seconds"))]]

cpu <- grep("^model name", readLines("/proc/cpuinfo", warn = FALSE), value = TRUE)
cat(sprintf("optPar, one search per row (incremental, random start), one core\n%s; %s; %s\n",
            sub("^model name\\s*:\\s*", "", cpu[1]), R.version.string,
            format(Sys.time(), "%Y-%m-%d")))
cat(if (nzchar(old_lib)) sprintf("old: optPar of the version in %s", old_lib)
    else "old: optParCellwise", sprintf("; fastest of %d run(s)\n\n", reps))
cat(sprintf("%5s %-6s %-20s %-8s %-7s %2s %6s %9s %9s %9s %10s %9s\n", "n", "data",
            "blocks", "approach", "summary", "k", "passes", "old_s", "new_s",
            "new/old", "new_s/pass", "identical"))
out <- list()
for (i in seq_len(nrow(rows))) {
  row <- rows[i, ]
  run_old <- nzchar(old_lib) || row$n <= max_old_n ||
    (row$n %in% old_n && row$kind == "dense" && row$blocks == "nul/com" && row$k == 4)
  news <- olds <- list()
  for (r in seq_len(reps)) {
    if (nzchar(old_lib)) {
      news[[r]] <- run_child(i, new_lib)
      olds[[r]] <- run_child(i, old_lib)
      next
    }
    news[[r]] <- run_row(row)
    if (run_old) olds[[r]] <- run_row(row, "optParCellwise")
  }
  new <- fastest(news)
  old <- if (run_old) fastest(olds)
  passes <- new$out$nPasses
  same <- if (is.null(old)) "-" else
    as.character(identical(new$out, old$out) && identical(new$seed, old$seed))
  old_s <- if (is.null(old)) "-" else sprintf("%.3f", old$seconds)
  ratio <- if (is.null(old)) "-" else sprintf("%.4f", new$seconds / old$seconds)
  cat(sprintf("%5d %-6s %-20s %-8s %-7s %2d %6d %9s %9.3f %9s %10.4f %9s\n", row$n,
              row$kind, row$blocks, row$approach, row$summary, row$k, passes,
              old_s, new$seconds, ratio, new$seconds / passes, same))
  out[[i]] <- cbind(row, per_pass = new$seconds / passes, new_s = new$seconds,
                    old_s = if (is.null(old)) NA else old$seconds)
}
table <- do.call(rbind, out)
timed <- table[!is.na(table$old_s), ]
if (nrow(timed))
  cat(sprintf("\nAll rows with both: new/old of the summed seconds %.4f, geometric mean of the ratios %.4f\n",
              sum(timed$new_s) / sum(timed$old_s), exp(mean(log(timed$new_s / timed$old_s)))))

# Growth of the new seconds per pass: slope of log time on log n, per
# configuration, over the sizes from 300 on.
cat("\nGrowth exponent of the new seconds per pass (n = 300 to 2000):\n")
big <- table[table$n >= 300, ]
keys <- paste(big$blocks, big$kind, big$approach, big$summary, big$k)
for (key in unique(keys)) {
  part <- big[keys == key, ]
  if (nrow(part) < 2) next
  slope <- unname(coef(lm(log(per_pass) ~ log(n), data = part))[2])
  cat(sprintf("  %-32s %.2f\n", key, slope))
}
