# Randomised comparison of this version with an earlier one (its library in
# QUORVANE_OLD_LIB, loaded in this process under another name) on the cases
# of bench/fuzz-search.R: optPar and optParMulti through .C, and the same
# searches on one search problem held for several starts (the cases whose
# column partition is the row partition): from the case's start, from
# another partition, and from the case's start again, the first-improvement
# search also on 2, 3 and 8 threads. Every output and the random stream
# afterwards must be identical bit for bit.
#
#   QUORVANE_OLD_LIB=<earlier library> R_LIBS=<this library> \
#   Rscript bench/fuzz-problem.R [first seed] [cases] [cores]

script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
bench <- dirname(script)
Sys.setenv(QUORVANE_HELPER = file.path(bench, "..", "tests", "testthat", "helper-native.R"))
source(file.path(bench, "fuzz-search.R"))
ns <- asNamespace("quorvane")

old_lib <- Sys.getenv("QUORVANE_OLD_LIB")
if (!nzchar(old_lib)) stop("QUORVANE_OLD_LIB names no library")
copy <- file.path(tempdir(), "quorvaneEarlier.so")
invisible(file.copy(file.path(old_lib, "quorvane", "libs", "quorvaneOld.so"), copy,
                     overwrite = TRUE))
dyn.load(copy)

# An entry point through .C of the library `package` on named args.
call_in <- function(package) {
  function(entry, args) {
    do.call(.C, c(list(entry), native_args(entry, args), NAOK = TRUE, PACKAGE = package))
  }
}

# Both searches of a case by .C, as fuzz_run runs them.
by_entry <- function(case, call) {
  native_call <<- call
  on.exit(native_call <<- function(entry, args) ns$native_call(entry, args, NAOK = TRUE))
  fuzz_run(case, "optPar", "optParMulti")
}

# The searches of a case on held problems, one for each search, from the
# case's start; the outputs named as those of .C.
by_held <- function(case, held, start, threads = 1L) {
  p <- case$p
  s <- case$settings
  run <- function(routine, extra) {
    args <- c(list(rowCluSize = start$size, rowParArr = start$arr,
                   bestType = integer(native_blocks(p)), bestErr = double(native_blocks(p)),
                   candErr = double(native_slots(p)), crit = 0, trialClu = c(-1L, -1L),
                   nBest = 0L, nPasses = 0L, screened = 0L), extra)
    set.seed(case$rng)
    result <- tryCatch({
      out <- .Call("quorvaneProblemSearch", held, routine,
                   native_args(routine, args, ns$native_held_signatures()),
                   PACKAGE = "quorvaneOld")
      out[!names(out) %in% c("maxBest", "screened", "threads")]
    }, error = function(e) conditionMessage(e))
    list(result = result, seed = .Random.seed)
  }
  list(first = run("firstImprovement", list(threads = as.integer(threads))),
       several = run("bestNeighbour", list(
         parVec = native_par_vec(start$size, start$arr, p$nr), maxBest = case$maxBest,
         bestParVecs = rep(-1L, p$nr * case$maxBest))))
}

# The outputs of .C that a held search also gives.
held_outputs <- function(res) {
  keep <- c("rowCluSize", "rowParArr", "bestType", "bestErr", "candErr", "crit", "trialClu",
            "nBest", "nPasses", "parVec", "bestParVecs")
  lapply(res, function(r) {
    if (is.list(r$result)) r$result <- r$result[intersect(keep, names(r$result))]
    r
  })
}

problem_check <- function(seed) {
  case <- fuzz_case(seed)
  p <- case$p
  old <- by_entry(case, call_in("quorvaneEarlier"))
  new <- by_entry(case, call_in("quorvaneOld"))
  diff <- fuzz_diff(new, old)
  rows_are_cols <- identical(p$colParArr, p$rowParArr) && identical(p$colCluSize, p$rowCluSize)
  held_diff <- character(0)
  if (rows_are_cols) {
    fixed <- c(p, case$settings)
    fixed <- fixed[intersect(names(ns$native_held_signatures()$problem), names(fixed))]
    held <- tryCatch(.Call("quorvaneProblem", native_args("problem", fixed, ns$native_held_signatures()),
                           PACKAGE = "quorvaneOld"), error = function(e) conditionMessage(e))
    if (is.character(held)) {
      if (!all(vapply(old, function(r) is.character(r$result), logical(1))))
        held_diff <- paste("held:", held)
    } else {
      case_start <- list(size = p$rowCluSize, arr = p$rowParArr)
      set.seed(seed)
      other_codes <- sample.int(p$nRowClu, p$nr, TRUE)
      other <- native_par_arr(native_clusters(other_codes), p$nr)
      other_case <- case
      other_case$p$rowCluSize <- other_case$p$colCluSize <- other$size
      other_case$p$rowParArr <- other_case$p$colParArr <- other$arr
      if (length(other$size) < p$nRowClu) other_case <- NULL
      for (step in 1:3) {
        from <- if (step == 2) other_case else case
        if (is.null(from)) next
        start <- list(size = from$p$rowCluSize, arr = from$p$rowParArr)
        want <- held_outputs(if (step == 2) by_entry(from, call_in("quorvaneEarlier")) else old)
        got <- by_held(from, held, start)
        # Refusals name the routine: only that both refuse counts.
        refused <- function(res) lapply(res, function(r) {
          if (is.character(r$result)) r$result <- "refused"
          r
        })
        d <- fuzz_diff(refused(got), refused(want))
        if (length(d)) held_diff <- c(held_diff, paste0("held", step, ":", d))
        # The first-improvement search on several threads: the same bits.
        for (threads in c(2L, 3L, 8L)) {
          on_threads <- by_held(from, held, start, threads)["first"]
          if (!identical(refused(on_threads), refused(got["first"]))) {
            held_diff <- c(held_diff, sprintf("held%d:threads %d", step, threads))
          }
        }
      }
    }
  }
  data.frame(seed = seed, wild = case$wild, n = p$nr, k = p$nRowClu, nRel = p$nRel,
             kinds = paste(case$kinds, collapse = "+"), held = rows_are_cols,
             diff = paste(c(diff, held_diff), collapse = " "), stringsAsFactors = FALSE)
}

if (sys.nframe() == 0L) {
  rows <- fuzz_seeds(problem_check, c("wild", "n", "k", "nRel", "kinds", "held"))
  bad <- rows[nzchar(rows$diff), ]
  cat(sprintf("%d cases (%d on held problems), %d with differences\n", nrow(rows),
              sum(rows$held, na.rm = TRUE), nrow(bad)))
  if (nrow(bad)) print(bad, row.names = FALSE)
  quit(status = if (nrow(bad)) 1 else 0)
}
