# Times rege_, regeow_, regd_ and regdow_ on a sparse and a dense random
# network. Run from the package root after installing the package:
#   R_LIBS=<library> Rscript bench/regular_equivalence.R [n] [iter] [reps]
# (defaults: 300 units, 3 sweeps, 3 repetitions; the median is reported).
args <- as.integer(commandArgs(trailingOnly = TRUE))
n <- if (length(args) >= 1) args[1] else 300L
iter <- if (length(args) >= 2) args[2] else 3L
reps <- if (length(args) >= 3) args[3] else 3L
invisible(loadNamespace("quorvane"))
# The native calls are built as the tests build them.
script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(script), "..", "tests", "testthat", "helper-native.R"))

network <- function(n, density, seed) {
  set.seed(seed)
  M <- matrix(0, n, n)
  ties <- runif(n * n) < density
  M[ties] <- sample(1:3, sum(ties), replace = TRUE)
  diag(M) <- 0
  M
}
networks <- list(
  sparse = network(n, 4 / n, 1),   # about 4 outgoing ties per unit
  dense = network(n, 0.3, 2)
)
routines <- c("rege_", "regeow_", "regd_", "regdow_")

time_one <- function(routine, M) {
  E <- if (startsWith(routine, "rege")) matrix(1, n, n) else matrix(0, n, n)
  times <- replicate(reps, system.time(
    native_call(routine, list(M = M, E = E, n = n, nRel = 1L, iter = iter))
  )[["elapsed"]])
  median(times)
}

cat(sprintf("n = %d units, %d sweeps, median of %d runs (seconds)\n",
            n, iter, reps))
cat(sprintf("%-10s %10s %10s\n", "routine", names(networks)[1],
            names(networks)[2]))
for (routine in routines) {
  t <- vapply(networks, function(M) time_one(routine, M), numeric(1))
  cat(sprintf("%-10s %10.3f %10.3f\n", routine, t[1], t[2]))
}
