# The search of a fit: every start is one local optimisation on its own
# random-number stream; the starts form one sequence (search_sequence) of
# structured starts, chains of perturbed copies of the best partitions and
# random starts, ended by n_starts, a time limit or an adaptive stop.

# Runs the starts of a fit (search_sequence), from the given and structured
# starts `tasks` (and steepest descents from the structured ones where they
# pay, steepest_pays); no perturbation chains without structured starts. Start i
# of the fit draws from stream i of the seed. Structured starts of valued
# and homogeneity models are refined by block means (block_means.R), and so
# are their random starts where block means cannot mislead the fit.
search_starts <- function(tasks, problem, model, opts, started) {
  plan <- perturb_plan(problem$n, regular = any(unlist(model$blocks) %in% regular_types))
  if (!opts$structured) plan$rounds <- 0L
  refined <- refines_by_means(problem, model)
  plan$refine <- refined && !means_can_mislead(model)  # random starts refined
  # A random start costs its passes of about n^2 trials each: by default
  # they end after a batch that improves nothing once they took 5e7 / n^2
  # passes. Up to about 50 units that is all of them; on regular blocks of
  # 80 to 130 units, whose random starts take 100 to 200 passes and never
  # paid in trials, a half to a quarter of them.
  # Plain random starts beside refined structured ones (valued regular
  # blocks): a tenth, within which the weighted karate club and UK faculty
  # reach their best (random_stop does not count passes of refined ones).
  plan$random_passes <- (if (refined) 5e6 else 5e7) / as.double(problem$n)^2
  # Refined random starts mostly end where the structured ones did: fewer
  # at a time (by default they stop after the first batch that does not
  # improve the fit), and fewer chains, with fewer step sizes. Not so with
  # valued regular blocks where basins are narrow (plan$tries > 1): the UK
  # faculty's best at k = 3 is 10, the halved chains end at 18.
  if (refined && (plan$refine || plan$tries == 1L)) {
    plan$batch <- as.integer(max(1, ceiling(plan$batch / 5)))
    plan$chains <- plan$partitions <- as.integer(max(1, plan$chains %/% 2))
    plan$levels <- min(plan$levels, 4L)
  }
  # The rounds of a fit share its token: workers get the problem once.
  token <- new_token()
  run <- function(tasks, label, progress) {
    run_starts(tasks, problem, opts$backend, opts$progress && progress, label = label,
               token = token)
  }
  if (opts$structured && steepest_pays(problem, model)) tasks <- c(tasks, steepest_tasks(tasks))
  budget <- start_budget(problem$n, opts, started)
  if (identical(model$starts, "signed")) plan <- balance_plan(plan, problem$n, budget)
  # Beyond about 1400 units none by default: a random start that merged
  # two groups costs hundreds of passes there. Below about 350 units
  # up to plan$floor = 10^5 / n^2 of them (at most 8) where they pay (see
  # random_stop).
  if (refined && is.finite(budget$adaptive)) {
    budget$random <- min(budget$random, round(1e6 / problem$n^2))
    if (plan$refine) {
      budget$adaptive <- plan$batch
      plan$floor <- min(8, ceiling(1e5 / problem$n^2))
    }
  }
  report <- if (opts$progress) time_report(budget)
  search_sequence(tasks, run, stream_source(opts$seed), plan, budget, report,
                  width = opts$backend$workers)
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
  # Beyond about 3200 units a default fit runs no random starts: each costs
  # a pass of several seconds, and they rarely pay there.
  list(starts = if (is.null(opts$n_starts)) Inf else opts$n_starts,
       random = if (given) 0 else if (default) (if (N^2 > 1e7) 0 else default_starts(N))
                else Inf,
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
# random, refined by block means if the task says so), the search, and the
# criterion of every partition found.
fit_one_start <- function(task, problem) {
  if (!is.null(task$threads)) problem$threads <- task$threads
  with_stream(task$stream, {
    codes <- task$start
    if (!is.null(task$perturb)) codes <- perturb_codes(task$perturb, task$units, problem)
    if (is.null(codes)) {
      codes <- if (isTRUE(task$refine)) block_means_random(problem) else random_codes(problem)
    }
    search <- if (isTRUE(task$steepest)) steepest_problem(problem) else problem
    out <- native_search(check_start(codes, task$origin, problem), search)
    if (search$method == "several") out <- settle_ties(out, search)
    # A descent by best neighbours stands for one partition, as a start of
    # first improvement does.
    if (!identical(search$method, problem$method)) out$found <- out$found[1]
  })
  found <- unique(lapply(out$found, canonical_codes, problem = problem))
  list(found = found, crit = found_crits(found, out, problem),
       passes = out$passes, ties = out$ties)
}

# "several" moves on a tie to a tied partition, and its last pass ends
# without trying the neighbours of that partition or of the other ties it
# keeps. So each partition it returns is searched once more by first
# improvement, which leaves a local optimum as it is; one that has a
# strictly better neighbour starts "several" again from there, until every
# partition returned is a local optimum (the criterion falls every time;
# where it does not, the restarts end).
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
    restarted <- native_search(better, problem)
    passes <- passes + restarted$passes
    # Errors that round differently in another order of the units can make
    # a neighbour look better that the restart does not confirm: stop there
    # rather than go round in circles.
    if (!(restarted$crit < out$crit)) break
    out <- restarted
  }
  out$passes <- passes
  out
}

# Descents by best neighbours (steepest descents) from the structured
# starts, as starts of their own after them. First improvement takes the
# first better neighbour that its random order meets; from a cut near the
# structure that can lead into a poorer basin than taking the best
# neighbour of every step does (a food web's structural blockmodel, say).
steepest_tasks <- function(tasks) {
  tasks <- Filter(function(t) !identical(t$origin, "given"), tasks)
  lapply(tasks, function(t) {
    c(t[names(t) != "origin"], list(steepest = TRUE, origin = paste(t$origin, "steepest")))
  })
}

# Whether the structured starts of a fit get steepest descents: in binary
# one-mode fits of structural blocks, by first improvement, up to
# steepest_units() units (a pass of a steepest descent tries every
# neighbour, about n^2 / 2 exchanges). Fits with regular or functional
# blocks have chains that walk over plateaus instead, and starts refined by
# block means are near their local optimum already.
steepest_pays <- function(problem, model) {
  problem$method == "first" && !problem$two_mode && problem$n <= steepest_units() &&
    !refines_by_means(problem, model) && !identical(model$starts, "signed") &&
    !any(unlist(model$blocks) %in% regular_types)
}

# The most units of such fits (an option, for benchmarks): on food webs of
# the niche model of 160 to 300 units the descents cost a fifth to a third
# more time and found nothing better.
steepest_units <- function() getOption("quorvane.steepest_units", 150)

# The problem of a steepest descent: "several" with one best partition kept
# (ties settled, see settle_ties).
steepest_problem <- function(problem) {
  problem$method <- "several"
  problem$max_best <- 1L
  problem
}

# The starts of a fit form one sequence: the given and structured starts
# (`first`), then phases of perturbation chains (at most plan$rounds rounds
# each; see perturb_plan), then random starts in batches of plan$batch, each
# batch that improves the best criterion followed by a phase of chains
# again. A chain starts from one of the best distinct partitions so far; in
# every round it searches a copy of its partition with the units of its
# current step moved; a better copy becomes its partition and makes its
# steps start small again (with plan$tries > 1 so does one as good); a step
# grows after plan$tries copies that were not better (one copy in the
# phases after random starts); a chain whose largest step failed ends.
#
# The sequence is a chain of pure steps on a state (sequence_next proposes
# the next round of starts, sequence_advance takes in their results), and
# start i of the sequence draws from streams(i): it does not depend on how
# its starts are spread over workers. To keep `width` workers busy (four
# starts each), rounds beyond the next one are run ahead, as if no start
# before them improved anything (the usual case); a round run ahead is kept
# only if it is the round that the results before it propose, so that the
# result is the same for any width.
#
# `budget` ends it: after budget$starts starts of every origin, after
# budget$random random starts, after a batch of random starts that did not
# improve the fit once budget$adaptive random starts ran (or sooner, see
# random_stop), after the first phase of chains when those settle
# (chains_settled), and when the clock
# passes budget$deadline (checked before every chunk of budget$chunk starts;
# the first chunk always runs). A fit ended by the clock after n starts is
# therefore the fit of n_starts = n. run(tasks, label, progress) runs tasks;
# report(tasks, results) says how far the fit is. Returns the tasks (their
# origins) and their results in the order of the sequence, and what ended
# it ("time", or NULL).
search_sequence <- function(first, run, streams, plan, budget, report = NULL, width = 1L) {
  state <- sequence_start(first, plan, budget)
  tasks <- list()
  results <- list()
  ended <- NULL
  while (is.null(ended) && length(tasks) < budget$starts) {
    round <- sequence_next(state, plan, budget)
    if (!length(round$tasks)) break
    queue <- list(round)
    ahead <- state
    # The chains after the first starts depend on where those ended. Four
    # starts a worker at a time keep the messages to workers few.
    while (ahead$phase != "first" &&
           sum(lengths(lapply(queue, `[[`, "tasks"))) < if (width > 1) 4 * width else 1) {
      ahead <- sequence_advance(ahead, queue[[length(queue)]]$tasks, NULL, plan, budget)
      more <- sequence_next(ahead, plan, budget)
      if (!length(more$tasks)) break
      queue <- c(queue, list(more))
    }
    new <- unlist(lapply(queue, `[[`, "tasks"), recursive = FALSE)
    new <- utils::head(new, budget$starts - length(tasks))
    at <- length(tasks) + seq_along(new)
    new <- Map(function(t, s) c(t, list(stream = s)), new, streams(at))
    label <- round_label(queue)
    chunked <- is.finite(budget$chunk) && length(new) > budget$chunk
    out <- list()
    for (chunk in split(seq_along(new), ceiling(seq_along(new) / budget$chunk))) {
      if ((length(tasks) || length(out)) && proc.time()[["elapsed"]] >= budget$deadline) {
        ended <- "time"
        break
      }
      out <- c(out, run(new[chunk], label, !chunked))
      if (chunked && !is.null(report)) {
        report(c(tasks, new[seq_along(out)]), c(results, out))
      }
    }
    # Keep the rounds that the sequence proposes, in order.
    used <- 0L
    for (r in seq_along(queue)) {
      if (r > 1 && !identical(sequence_next(state, plan, budget), queue[[r]])) break
      m <- length(queue[[r]]$tasks)
      got <- min(m, length(out) - used)
      if (got <= 0) break
      kept <- used + seq_len(got)
      tasks <- c(tasks, lapply(new[kept], `[`, "origin"))
      results <- c(results, out[kept])
      if (got < m) break
      state <- sequence_advance(state, queue[[r]]$tasks, out[kept], plan, budget)
      used <- used + m
    }
  }
  list(tasks = tasks, results = results, ended = ended)
}

# The progress label of rounds run at once: the round's own, that of
# several rounds of chains, or "starts".
round_label <- function(queue) {
  if (length(queue) == 1) return(queue[[1]]$label)
  rounds <- vapply(queue, function(q) if (is.null(q$round)) NA_integer_ else q$round,
                   integer(1))
  if (anyNA(rounds)) return("starts")
  sprintf("perturbed starts of rounds %d to %d", rounds[1], rounds[length(rounds)])
}

# The state of a sequence: its phase ("first", "chains", "random" or
# "done"), the best criterion so far, the criteria and final partitions of
# all starts so far, the chains of the current phase, the rounds of that
# phase and the number of random starts.
sequence_start <- function(first, plan, budget) {
  list(phase = if (length(first)) "first" else "random", first = first, best = Inf,
       crit = double(0), finals = list(), chains = list(), rounds = 0L, random = 0)
}

# The next round of starts of a state: list(tasks, label); no tasks at the
# end of the sequence.
sequence_next <- function(state, plan, budget) {
  switch(state$phase,
         first = list(tasks = state$first, label = "starts"),
         chains = list(
           tasks = lapply(state$chains, function(ch) {
             list(perturb = ch$codes, units = ch$steps[ch$level], origin = "perturbed")
           }),
           label = sprintf("perturbed starts of round %d", state$rounds + 1L),
           round = state$rounds + 1L),
         random = {
           # Without chains and an adaptive stop, batches change nothing but
           # the number of calls: the random starts up to n_starts go out at once.
           whole <- plan$rounds == 0L && !is.finite(budget$adaptive) && is.finite(budget$starts)
           size <- min(if (whole) budget$starts - length(state$crit) else plan$batch,
                       budget$random - state$random)
           task <- list(start = NULL, origin = "random")
           if (isTRUE(plan$refine)) task$refine <- TRUE
           list(tasks = rep(list(task), max(0, size)), label = "starts")
         },
         done = list(tasks = list(), label = ""))
}

# The state after a round of `tasks` with `results`; results = NULL stands
# for starts that improve nothing (a round run ahead).
sequence_advance <- function(state, tasks, results, plan, budget) {
  crit <- vapply(results, function(r) r$crit[1], double(1))
  before <- state$best
  if (length(results)) {
    state$crit <- c(state$crit, crit)
    state$finals <- c(state$finals, lapply(results, function(r) r$found[[1]]))
    state$best <- suppressWarnings(min(state$best, crit, na.rm = TRUE))
  } else {
    state$crit <- c(state$crit, rep(NA_real_, length(tasks)))
    state$finals <- c(state$finals, vector("list", length(tasks)))
  }
  improved <- state$best < before
  switch(state$phase,
         first = {
           state$first <- NULL
           # The passes of the best first start (see chains_settled).
           passes <- vapply(results, `[[`, 1L, "passes")
           state$first_passes <- min(passes[which(crit == state$best)], Inf)
           state$first_best <- state$best
           state <- begin_chains(state, plan)
         },
         chains = {
           for (i in seq_along(state$chains)) {
             ch <- state$chains[[i]]
             # With several copies a size, a copy as good as the chain's
             # partition becomes it (a walk over a plateau of equal
             # criteria); only a better one makes the steps small again.
             ran <- length(results) && !is.na(crit[i])
             better <- ran && crit[i] < ch$crit
             if (better || (ran && ch$tries > 1 && crit[i] == ch$crit)) {
               ch$codes <- results[[i]]$found[[1]]
             }
             if (better) {
               ch$crit <- crit[i]
               ch$level <- 1L
               ch$fails <- 0L
             } else {
               ch$fails <- ch$fails + 1L
               if (ch$fails >= ch$tries) {
                 ch$level <- ch$level + 1L
                 ch$fails <- 0L
               }
             }
             state$chains[[i]] <- ch
           }
           alive <- vapply(state$chains, function(ch) ch$level <= length(ch$steps), logical(1))
           state$chains <- state$chains[alive]
           state$rounds <- state$rounds + 1L
           if (!length(state$chains) || state$rounds >= plan$rounds) {
             state$chains <- list()
             state$phase <- if (chains_settled(state, plan)) "done" else "random"
           }
         },
         random = {
           state$random <- state$random + length(tasks)
           state$random_crit <- c(state$random_crit, if (length(results)) crit
                                  else rep(NA_real_, length(tasks)))
           state$random_passes <- c(state$random_passes, if (length(results))
             vapply(results, `[[`, 1L, "passes") else rep(NA_integer_, length(tasks)))
           if (improved) {
             state <- begin_chains(state, plan)
           } else if (state$random >= random_stop(state, plan, budget)) state$phase <- "done"
         })
  if (state$phase == "random" && state$random >= budget$random) state$phase <- "done"
  state
}

# How many random starts run before a batch that improves nothing ends
# them: budget$adaptive, or plan$floor where starts after the first ones
# found a better partition (small networks that hide their best partitions
# in basins the structured starts miss) and fewer than two random starts
# reached the best (a best that random starts find again has a wide basin).
# Where the adaptive stop applies to random starts that are not refined,
# none more once no random start moved a unit (random_stuck), or once they
# took plan$random_passes passes (see search_starts).
random_stop <- function(state, plan, budget) {
  if (random_stuck(state, plan, budget)) return(0)
  if (is.finite(budget$adaptive) && !isTRUE(plan$refine) &&
      isTRUE(sum(state$random_passes, na.rm = TRUE) >= plan$random_passes)) return(0)
  pays <- isTRUE(state$best < state$first_best) &&
    sum(state$random_crit == state$best, na.rm = TRUE) < 2
  if (pays) max(budget$adaptive, plan$floor) else budget$adaptive
}

# Whether no random start (not refined) of a default fit moved a unit: from
# a random partition of a sparse network no move or exchange improves the
# fit, so such starts end where they began and more of them cannot pay.
random_stuck <- function(state, plan, budget) {
  is.finite(budget$adaptive) && !isTRUE(plan$refine) && length(state$random_passes) > 0 &&
    !anyNA(state$random_passes) && all(state$random_passes == 1L)
}

# A phase of plan$chains chains from the plan$partitions best distinct final
# partitions so far (by criterion, then by order of the starts), in turn;
# before any random start with at most plan$first_levels step sizes and
# plan$tries copies of each, after random starts with one copy of each.
begin_chains <- function(state, plan) {
  state$rounds <- 0L
  state$phase <- "random"
  state$chained_from <- state$best
  if (plan$rounds == 0L) return(state)
  order_ <- order(state$crit, seq_along(state$crit), na.last = NA)
  order_ <- order_[!duplicated(state$finals[order_])]
  chosen <- utils::head(order_, plan$partitions)
  if (!length(chosen)) return(state)
  from <- chosen[(seq_len(plan$chains) - 1L) %% length(chosen) + 1L]
  levels <- if (state$random == 0) min(plan$levels, plan$first_levels) else plan$levels
  tries <- if (state$random == 0 && !is.null(plan$tries)) plan$tries else 1L
  state$chains <- lapply(from, function(i) {
    list(codes = state$finals[[i]], crit = state$crit[i], level = 1L, fails = 0L,
         tries = tries, steps = perturb_steps(state$finals[[i]], levels))
  })
  state$phase <- "chains"
  state
}

# Whether a sequence ends after its first phase of chains, which a plan
# allows with plan$settle, the most passes of the best first start: a start
# that took few passes began next to its local optimum, one that took
# hundreds rebuilt its partition and may have ended in a poor basin. It
# ends when no random start ran yet, the chains found nothing better than
# the best they started from, and at least two starts ended at that best.
chains_settled <- function(state, plan) {
  isTRUE(state$first_passes <= plan$settle) && state$random == 0 &&
    state$best == state$chained_from && sum(state$crit == state$best, na.rm = TRUE) >= 2
}
