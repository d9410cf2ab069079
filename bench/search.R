# One search per row: optPar from a random partition, every trial evaluated
# cell by cell (optParCellwise, "old") and from maintained summaries
# (optPar, "new"), in one run on one core. Prints seconds, the ratio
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
suppressPackageStartupMessages(library(quorvane))
# The native calls are built as the tests build them.
script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(script), "..", "tests", "testthat", "helper-native.R"))

args <- commandArgs(trailingOnly = TRUE)
max_old_n <- if (length(args)) as.numeric(args[1]) else 300
old_n <- if (length(args) > 1) as.numeric(args[2]) else NA
keep <- if (length(args) > 2) args[3] else ""

# The network of a row: binary with density 0.3 or mean degree 5, or
# valued with integer ties 0 to 5 at density 0.3.
network <- function(n, kind) {
  set.seed(n)
  density <- if (kind == "sparse") 5 / (n - 1) else 0.3
  ties <- matrix(runif(n * n) < density, n)
  diag(ties) <- FALSE
  if (kind == "valued") ties[] <- ties * sample.int(5, n * n, replace = TRUE)
  ties + 0
}

# optPar (or optParCellwise) from a random partition of n units into k
# clusters, the candidates `blocks` in every block, incremental evaluation.
search <- function(entry, M, k, blocks, approach, prespec, regFun, homFun) {
  n <- nrow(M)
  set.seed(1)
  start <- sample(rep_len(seq_len(k), n))
  p <- native_problem(M, lapply(seq_len(k), function(c) which(start == c)),
                      approach = approach, types = blocks, preSpec = prespec,
                      regFun = regFun, homFun = homFun, fill = 0L)
  args <- native_optPar_args(p, incremental = 1L, trialClu = c(0L, 0L),
                             changedColClu = c(0L, 0L), minUnits = 1L, maxUnits = n)
  seconds <- system.time(r <- native_call(entry, args))[["elapsed"]]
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
homogeneity <- data.frame(blocks = c("nul/com", "nul/com", "nul/com", "nul/reg"),
                          kind = "dense", k = 4L, n = c(100L, 300L, 300L, 300L),
                          approach = "hom", summary = c("ss", "ss", "ad", "ss/max"))
rows <- rbind(rows, valued, valued_mean, homogeneity)
rows <- rows[grepl(keep, paste(rows$approach, rows$summary, rows$blocks)), ]

cpu <- grep("^model name", readLines("/proc/cpuinfo", warn = FALSE), value = TRUE)
cat(sprintf("optPar, one search per row (incremental, random start), one core\n%s; %s; %s\n\n",
            sub("^model name\\s*:\\s*", "", cpu[1]), R.version.string,
            format(Sys.time(), "%Y-%m-%d")))
cat(sprintf("%5s %-6s %-20s %-8s %-7s %2s %6s %9s %9s %9s %10s %9s\n", "n", "data",
            "blocks", "approach", "summary", "k", "passes", "old_s", "new_s",
            "new/old", "new_s/pass", "identical"))
out <- list()
for (i in seq_len(nrow(rows))) {
  row <- rows[i, ]
  M <- network(row$n, row$kind)
  blocks <- strsplit(row$blocks, "/")[[1]]
  approach <- c(hom = 0L, bin = 1L, val = 2L)[[row$approach]]
  prespec <- if (row$approach == "val") 2 else 0.3
  regFun <- if (grepl("mean", row$summary)) "mean" else "max"
  homFun <- if (row$summary == "ad") "ad" else "ss"
  run <- function(entry) search(entry, M, row$k, blocks, approach, prespec, regFun, homFun)
  new <- run("optPar")
  run_old <- row$n <= max_old_n || (row$n %in% old_n && row$kind == "dense" &&
                                    row$blocks == "nul/com" && row$k == 4)
  old <- if (run_old) run("optParCellwise")
  passes <- new$out$nPasses
  same <- if (is.null(old)) "-" else
    as.character(identical(new$out, old$out) && identical(new$seed, old$seed))
  old_s <- if (is.null(old)) "-" else sprintf("%.3f", old$seconds)
  ratio <- if (is.null(old)) "-" else sprintf("%.4f", new$seconds / old$seconds)
  cat(sprintf("%5d %-6s %-20s %-8s %-7s %2d %6d %9s %9.3f %9s %10.4f %9s\n", row$n,
              row$kind, row$blocks, row$approach, row$summary, row$k, passes,
              old_s, new$seconds, ratio, new$seconds / passes, same))
  out[[i]] <- cbind(row, per_pass = new$seconds / passes)
}
table <- do.call(rbind, out)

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
