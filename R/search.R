# The search of a fit: every start is one local optimisation on its own
# random-number stream; the starts form one sequence (search_sequence) of
# structured starts, rounds of perturbed copies of the best partitions and
# random starts, ended by n_starts, a time limit or an adaptive stop.

# Runs the starts of a fit (search_sequence), from the given and structured
# starts `tasks`; no perturbation rounds without structured starts. Start i
# of the fit draws from stream i of the seed.
search_starts <- function(tasks, problem, opts, started) {
  plan <- perturb_plan(problem$n)
  if (!opts$structured) plan$rounds <- 0L
  # The rounds of a fit share its token: workers get the problem once.
  token <- new_token()
  run <- function(tasks, label, progress) {
    run_starts(tasks, problem, opts$backend, opts$progress && progress, label = label,
               token = token)
  }
  budget <- start_budget(problem$n, opts, started)
  report <- if (opts$progress) time_report(budget)
  search_sequence(tasks, run, stream_source(opts$seed), plan, budget, report)
}

# What ends the sequence of starts of a fit (see search_sequence): by
# default the random starts stop adaptively; given n_starts, after that many
# starts of every origin; given a time limit, when it is reached (random
# starts go on until then), checked before every start on one core and
# before every round of starts on the workers.
start_budget <- function(N, opts, started) {
  limit <- opts$time_limit
  given <- !is.null(opts$starts)
  default <- !given && is.null(opts$n_starts) && is.null(limit)
  workers <- opts$backend$workers
  list(starts = if (is.null(opts$n_starts)) Inf else opts$n_starts,
       random = if (given) 0 else if (default) default_starts(N) else Inf,
       adaptive = if (default) adaptive_starts(N) else Inf,
       deadline = if (is.null(limit)) Inf else started + limit,
       chunk = if (is.null(limit)) Inf else workers)
}

# A line of progress at most every second while a time limit runs.
time_report <- function(budget) {
  if (!is.finite(budget$deadline)) return(NULL)
  last <- -Inf
  function(tasks, results) {
    now <- proc.time()[["elapsed"]]
    if (now - last < 1) return(invisible())
    last <<- now
    best <- suppressWarnings(min(vapply(results, function(r) r$crit[1], double(1)),
                                 na.rm = TRUE))
    message(sprintf("quorvane: %d starts done, best criterion %s, %.0f s left",
                    length(tasks), format(best), max(0, budget$deadline - now)))
  }
}

# One start: its partition (given, a perturbed copy of a found one, or
# random), the search, and the criterion of every partition found.
fit_one_start <- function(task, problem) {
  with_stream(task$stream, {
    codes <- task$start
    if (!is.null(task$perturb)) codes <- perturb_codes(task$perturb, task$units, problem)
    if (is.null(codes)) codes <- random_codes(problem)
    out <- native_search(check_start(codes, task$origin, problem), problem)
    if (problem$method == "several") out <- settle_ties(out, problem)
  })
  found <- unique(lapply(out$found, canonical_codes, problem = problem))
  list(found = found, crit = vapply(found, canonical_crit, double(1), problem = problem),
       passes = out$passes, ties = out$ties)
}

# "several" moves on a tie to a tied partition, and its last pass ends
# without trying the neighbours of that partition or of the other ties it
# keeps. So each partition it returns is searched once more by first
# improvement, which leaves a local optimum as it is; one that has a
# strictly better neighbour starts "several" again from there, until every
# partition returned is a local optimum (the criterion falls every time).
settle_ties <- function(out, problem) {
  first <- problem
  first$method <- "first"
  passes <- out$passes
  repeat {
    better <- NULL
    for (codes in unique(out$found)) {
      settled <- native_search(codes, first)
      passes <- passes + settled$passes
      if (!identical(settled$found[[1]], codes)) {
        better <- settled$found[[1]]
        break
      }
    }
    if (is.null(better)) break
    out <- native_search(better, problem)
    passes <- passes + out$passes
  }
  out$passes <- passes
  out
}

# The starts of a fit form one sequence: the given and structured starts
# (`first`), rounds of perturbed copies of the best partitions for as long
# as a round improves the best criterion (at most plan$rounds), then random
# starts in batches of plan$batch, each batch that improves the fit followed
# by rounds again. Start i of the sequence draws from streams(i), so the
# sequence does not depend on how its starts are spread over workers.
#
# `budget` ends it: after budget$starts starts of every origin, after
# budget$random random starts, after a batch of random starts that did not
# improve the fit once budget$adaptive random starts ran, and when the clock
# passes budget$deadline (checked before every chunk of budget$chunk starts;
# the first chunk always runs). A fit ended by the clock after n starts is
# therefore the fit of n_starts = n. run(tasks, label, progress) runs tasks;
# report(tasks, results) says how far the fit is. Returns the tasks (their
# origins) and their results in the order they were run, and what ended the
# sequence ("time", or NULL).
search_sequence <- function(first, run, streams, plan, budget, report = NULL) {
  tasks <- list()
  results <- list()
  ended <- NULL
  best <- function() {
    if (!length(results)) return(Inf)
    suppressWarnings(min(vapply(results, function(r) r$crit[1], double(1)), na.rm = TRUE))
  }
  # Launches new tasks as far as the budget allows; FALSE once it is spent.
  launch <- function(new, label) {
    room <- budget$starts - length(tasks)
    if (length(new) > room) new <- new[seq_len(room)]
    if (length(new)) {
      at <- length(tasks) + seq_along(new)
      new <- Map(function(t, s) c(t, list(stream = s)), new, streams(at))
      chunked <- is.finite(budget$chunk) && length(new) > budget$chunk
      for (chunk in split(seq_along(new), ceiling(seq_along(new) / budget$chunk))) {
        if (length(tasks) && proc.time()[["elapsed"]] >= budget$deadline) {
          ended <<- "time"
          return(FALSE)
        }
        results <<- c(results, run(new[chunk], label, !chunked))
        # Only the origin of a task is needed once it ran.
        tasks <<- c(tasks, lapply(new[chunk], `[`, "origin"))
        if (chunked && !is.null(report)) report(tasks, results)
      }
    }
    length(tasks) < budget$starts
  }
  round <- 0L
  rounds <- function() {
    idle <- 0L
    for (i in seq_len(plan$rounds)) {
      new <- perturb_tasks(results, plan)
      if (!length(new)) break
      round <<- round + 1L
      before <- best()
      if (!launch(new, sprintf("perturbed starts of round %d", round))) return(FALSE)
      idle <- if (best() < before) 0L else idle + 1L
      if (idle >= plan$patience) break
    }
    TRUE
  }
  go <- (!length(first) || launch(first, "starts")) && rounds()
  random <- 0
  # Without rounds and an adaptive stop, batches change nothing but the
  # number of calls: the random starts up to n_starts go out at once.
  whole <- plan$rounds == 0L && !is.finite(budget$adaptive) && is.finite(budget$starts)
  while (go && random < budget$random) {
    size <- min(if (whole) budget$starts - length(tasks) else plan$batch,
                budget$random - random)
    before <- best()
    go <- launch(rep(list(list(start = NULL, origin = "random")), size), "starts")
    random <- random + size
    if (!go) break
    if (best() < before) {
      go <- rounds()
    } else if (random >= budget$adaptive) break
  }
  list(tasks = tasks, results = results, ended = ended)
}
