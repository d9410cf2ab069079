# Randomised comparison of two versions of the native library: the random
# problems of bench/fuzz-search.R, each searched by optPar and optParMulti
# and evaluated by critFun. One run saves every output and the random
# state afterwards; a run against another installed version compares its
# outputs with the saved ones bit for bit.
#
#   QUORVANE_TEST_LIB=<old library> Rscript bench/fuzz-versions.R save <file> [first] [cases] [cores]
#   QUORVANE_TEST_LIB=<new library> Rscript bench/fuzz-versions.R compare <file> [first] [cases] [cores]
#
# FUZZ_FOCUS and FUZZ_SCALE draw the problems as in bench/fuzz-search.R; a
# comparison must use the same settings as the run it compares with.

script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(script), "fuzz-search.R"))

# Every output of the two searches and of critFun on one case.
versions_run <- function(seed) {
  case <- fuzz_case(seed)
  out <- fuzz_run(case, "optPar", "optParMulti")
  set.seed(case$rng)
  out$criterion <- list(result = tryCatch(native_critFun(case$p),
                                          error = function(e) conditionMessage(e)),
                        seed = .Random.seed)
  out
}

args <- commandArgs(TRUE)
mode <- match.arg(args[1], c("save", "compare"))
file <- args[2]
numbers <- as.integer(args[-(1:2)])
first <- if (length(numbers) >= 1) numbers[1] else 1L
count <- if (length(numbers) >= 2) numbers[2] else 1000L
cores <- if (length(numbers) >= 3) numbers[3] else 1L
seeds <- first + seq_len(count) - 1L

outputs <- parallel::mclapply(seeds, versions_run, mc.cores = cores, mc.preschedule = TRUE)
names(outputs) <- seeds
if (mode == "save") {
  saveRDS(outputs, file)
  cat(length(outputs), "cases saved to", file, "\n")
} else {
  saved <- readRDS(file)
  differ <- vapply(as.character(seeds), function(s)
    paste(fuzz_diff(outputs[[s]], saved[[s]]), collapse = " "), "")
  bad <- nzchar(differ)
  cat(length(seeds), "cases,", sum(bad), "differ from", file, "\n")
  if (any(bad)) print(utils::head(data.frame(seed = seeds[bad], diff = differ[bad]), 40))
}
