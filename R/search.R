# The search of a fit: every start is one local optimisation on its own
# random-number stream, and rounds of perturbed copies of the best
# partitions follow the first starts for as long as they improve.

# Runs the tasks of a fit and its perturbation rounds (none without
# structured starts). Start i of the fit draws from stream i of the seed.
search_starts <- function(tasks, problem, opts) {
  plan <- perturb_plan(problem$n)
  if (!opts$structured) plan$rounds <- 0L
  run <- function(tasks, label) {
    run_starts(tasks, problem, opts$cores, opts$cluster, opts$progress, label = label)
  }
  streams <- function(i) start_streams(opts$seed, max(i))[i]
  search_with_rounds(tasks, run, streams, plan)
}

# One start: its partition (given, a perturbed copy of a found one, or
# random), the search, and the criterion of every partition found.
fit_one_start <- function(task, problem) {
  with_stream(task$stream, {
    codes <- task$start
    if (!is.null(task$perturb)) codes <- perturb_codes(task$perturb, task$units, problem)
    if (is.null(codes)) codes <- random_codes(problem)
    out <- native_search(codes, problem)
  })
  found <- unique(lapply(out$found, canonical_codes, problem = problem))
  list(found = found, crit = vapply(found, canonical_crit, double(1), problem = problem),
       passes = out$passes, ties = out$ties)
}

# Runs the starts in `tasks`, then rounds of perturbed copies of the best
# partitions for as long as a round improves the best criterion (at most
# plan$rounds). Start i of the fit draws from streams(i); run(tasks, label)
# runs tasks, naming them `label` in progress lines. Returns the tasks and
# their results in the order they were run.
search_with_rounds <- function(tasks, run, streams, plan) {
  add_streams <- function(new, before) {
    if (!length(new)) return(new)
    Map(function(t, s) c(t, list(stream = s)), new, streams(before + seq_along(new)))
  }
  best_crit <- function(res) {
    suppressWarnings(min(vapply(res, function(r) r$crit[1], double(1)), na.rm = TRUE))
  }
  tasks <- add_streams(tasks, 0L)
  results <- run(tasks, "starts")
  idle <- 0L
  for (round in seq_len(plan$rounds)) {
    new <- add_streams(perturb_tasks(results, plan), length(tasks))
    if (!length(new)) break
    new_results <- run(new, sprintf("perturbed starts of round %d", round))
    improved <- best_crit(new_results) < best_crit(results)
    tasks <- c(tasks, new)
    results <- c(results, new_results)
    idle <- if (improved) 0L else idle + 1L
    if (idle >= plan$patience) break
  }
  list(tasks = tasks, results = results)
}
