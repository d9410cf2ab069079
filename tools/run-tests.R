# Installs the package from this checkout into a private library and runs
# the whole test suite against the installed package. The last line printed
# is "N passed, M failed"; the exit status is non-zero when anything failed.
args <- commandArgs(trailingOnly = FALSE)
script <- sub("^--file=", "", args[grep("^--file=", args)])
root <- normalizePath(file.path(dirname(script), ".."))

lib <- Sys.getenv("QUORVANE_TEST_LIB", file.path(tempdir(), "quorvane-lib"))
dir.create(lib, recursive = TRUE, showWarnings = FALSE)
lib <- normalizePath(lib)
status <- system2(file.path(R.home("bin"), "R"),
                  c("CMD", "INSTALL", "--no-multiarch", "--preclean",
                    paste0("--library=", shQuote(lib)), shQuote(root)))
if (status != 0) {
  cat("0 passed, 1 failed\n")
  quit(status = 1)
}
# Child processes (parallel workers, Rscript calls) find the same library.
Sys.setenv(R_LIBS = paste(c(lib, Sys.getenv("R_LIBS")), collapse = .Platform$path.sep))
.libPaths(c(lib, .libPaths()))

library(testthat)
# The whole suite, including what is skipped on CRAN (several workers).
Sys.setenv(NOT_CRAN = "true")
options(testthat.progress.max_fails = Inf)
library(quorvane, lib.loc = lib)
filter <- Sys.getenv("QUORVANE_TEST_FILTER", "")
results <- testthat::test_dir(
  file.path(root, "tests", "testthat"),
  filter = if (nzchar(filter)) filter else NULL,
  reporter = testthat::ProgressReporter$new(show_praise = FALSE),
  stop_on_failure = FALSE, load_package = "installed", package = "quorvane")
df <- as.data.frame(results)
passed <- sum(df$passed)
failed <- sum(df$failed) + sum(df$error)
cat(sprintf("%d passed, %d failed\n", passed, failed))
quit(status = if (failed > 0 || passed == 0) 1 else 0)
