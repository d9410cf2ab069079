# Ctrl-C stops a long native computation with an R error; R goes on.
interrupted_in_child <- function(code) {
  dir <- tempfile("interrupt")
  dir.create(dir)
  pid_file <- file.path(dir, "pid")
  out_file <- file.path(dir, "out")
  script <- file.path(dir, "child.R")
  writeLines(c(
    "suppressPackageStartupMessages(library(quorvane))",
    sprintf("writeLines(as.character(Sys.getpid()), %s)", deparse(pid_file)),
    sprintf("r <- tryCatch({ %s; 'finished' }, error = conditionMessage)", code),
    sprintf("writeLines(c(r, 'alive'), %s)", deparse(out_file))), script)
  system2(file.path(R.home("bin"), "Rscript"), shQuote(script), wait = FALSE,
          stdout = FALSE, stderr = FALSE)
  deadline <- Sys.time() + 60
  while (!file.exists(pid_file) && Sys.time() < deadline) Sys.sleep(0.1)
  Sys.sleep(1.5)  # well inside the computation
  tools::pskill(as.integer(readLines(pid_file)), tools::SIGINT)
  while (!file.exists(out_file) && Sys.time() < deadline) Sys.sleep(0.1)
  if (file.exists(out_file)) readLines(out_file) else "no answer"
}

test_that("an interrupt ends the sweeps and the search with an R error", {
  skip_on_os("windows")
  skip_on_cran()
  long_similarity <- paste(
    "set.seed(1); m <- matrix(rbinom(300 * 300, 1, 0.3), 300);",
    "regular_similarity(m, iter = 1000)")
  expect_identical(interrupted_in_child(long_similarity),
                   c("rege_: interrupted by the user", "alive"))
  long_fit <- paste(
    "set.seed(1); m <- matrix(rbinom(400 * 400, 1, 0.3), 400);",
    "fit_blockmodel(m, 3, n_starts = 1, seed = 1, progress = FALSE)")
  expect_identical(interrupted_in_child(long_fit),
                   c("optPar: interrupted by the user", "alive"))
})
