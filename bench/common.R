# Shared by the benchmarks that run an earlier version beside this one and
# peer packages beside both. Source it with the benchmark's directory:
#   source(file.path(bench_dir, "common.R"))

old_lib <- Sys.getenv("QUORVANE_OLD_LIB")

# Peer packages are installed from CRAN into a library of the benchmarks'
# own (QUORVANE_BENCH_LIB, default a folder in the temporary directory's
# parent), never into the user's; whether each of them loads.
bench_lib <- Sys.getenv("QUORVANE_BENCH_LIB", file.path(dirname(tempdir()), "quorvane-bench-lib"))

# The seconds of expr and its value, without the fit's notes.
seconds <- function(expr) {
  t <- proc.time()[["elapsed"]]
  value <- suppressMessages(suppressWarnings(expr))
  list(value = value, seconds = proc.time()[["elapsed"]] - t)
}

# A fit by the version in old_lib (or `lib`), in a child process: `make`
# builds `net`, `fit` is the call that fits it. Returns the criterion, the
# partition, the number of starts, how many reached the criterion and the
# seconds of the fit alone.
old_fit <- function(make, fit, lib = old_lib) {
  out <- tempfile(fileext = ".rds")
  code <- paste0(
    ".libPaths(c(.libPaths(), '", bench_lib, "'));",
    "suppressPackageStartupMessages(library(quorvane, lib.loc = '", lib, "'));",
    "net <- ", make, "; t <- proc.time()[['elapsed']];",
    "fit <- suppressWarnings(", fit, ");",
    "saveRDS(list(crit = fit$crit, partition = fit$partition, n_starts = fit$n_starts,",
    " n_reached = fit$n_reached, seconds = proc.time()[['elapsed']] - t), '", out, "')")
  system2(file.path(R.home("bin"), "Rscript"), c("-e", shQuote(code)))
  readRDS(out)
}

peer_packages <- function(pkgs) {
  dir.create(bench_lib, showWarnings = FALSE, recursive = TRUE)
  .libPaths(c(.libPaths(), bench_lib))
  missing <- pkgs[!vapply(pkgs, requireNamespace, logical(1), quietly = TRUE)]
  if (length(missing)) {
    utils::install.packages(missing, lib = bench_lib, repos = "https://cloud.r-project.org",
                            quiet = TRUE)
  }
  vapply(pkgs, requireNamespace, logical(1), quietly = TRUE)
}

show <- function(rows) print(do.call(rbind, rows), row.names = FALSE)
