# The sequence of starts: chains of perturbed copies, rounds run ahead on
# idle workers, and starts refined by block means.

# A stand-in for the search: the criterion of a task is drawn from its own
# stream, lower for copies of a better partition, so that some rounds
# improve and others do not.
fake_run <- function(calls) {
  function(tasks, label, progress) {
    calls$n <- calls$n + 1L
    lapply(tasks, function(t) {
      u <- quorvane:::with_stream(t$stream, runif(1))
      base <- if (is.null(t$perturb)) 10 else sum(t$perturb) / 10
      crit <- round(base * (0.8 + 0.3 * u), 2)
      list(found = list(as.integer(c(crit * 100, seq_len(3)))), crit = crit, passes = 1L, ties = 1L)
    })
  }
}

test_that("rounds run ahead for idle workers leave the sequence as on one worker", {
  first <- list(list(start = 1:3, origin = "SE average"))
  plan <- list(chains = 3L, partitions = 2L, levels = 3L, rounds = 30L, batch = 2L)
  cases <- list(
    list(starts = Inf, random = 12, adaptive = 4),
    list(starts = 17, random = Inf, adaptive = Inf),
    list(starts = Inf, random = 0, adaptive = Inf))
  for (case in cases) {
    budget <- c(case, list(deadline = Inf, chunk = Inf))
    runs <- lapply(c(1, 2, 5, 16), function(width) {
      calls <- new.env()
      calls$n <- 0L
      out <- quorvane:::search_sequence(first, fake_run(calls), quorvane:::stream_source(3),
                                        plan, budget, width = width)
      list(out = out, calls = calls$n)
    })
    for (r in runs[-1]) expect_identical(r$out, runs[[1]]$out)
    # Running ahead takes fewer calls, and copies and random starts both ran.
    if (case$random > 0) expect_lt(runs[[4]]$calls, runs[[1]]$calls)
    origin <- vapply(runs[[1]]$out$tasks, `[[`, "", "origin")
    expect_true("perturbed" %in% origin)
    if (is.finite(case$starts)) expect_length(origin, case$starts)
  }
})

test_that("a settling sequence ends after chains that found nothing better", {
  # The first start ends at 10; copies come back to their partition, or to
  # a better one; random starts end worse.
  run <- function(better) {
    function(tasks, label, progress) {
      lapply(tasks, function(t) {
        codes <- if (!is.null(t$perturb)) t$perturb - better * c(100L, 0L, 0L, 0L)
                 else if (is.null(t$start)) c(2000L, 1L, 2L, 3L) else t$start
        list(found = list(codes), crit = codes[1] / 100, passes = 1L, ties = 1L)
      })
    }
  }
  first <- list(list(start = c(1000L, 1L, 2L, 3L), origin = "signed ward.D2"))
  plan <- list(chains = 1L, partitions = 1L, levels = 2L, rounds = 30L, batch = 2L,
               settle = 1L)
  budget <- list(starts = Inf, random = 12, adaptive = 4, deadline = Inf, chunk = Inf)
  origins <- function(out) vapply(out$tasks, `[[`, "", "origin")
  seq_of <- function(better, plan, budget, width = 1L) {
    quorvane:::search_sequence(first, run(better), quorvane:::stream_source(1), plan, budget,
                               width = width)
  }
  settled <- seq_of(FALSE, plan, budget)
  # (A partition of 4 units gets one step, of 2 units.)
  expect_identical(origins(settled), c("signed ward.D2", "perturbed"))
  expect_identical(seq_of(FALSE, plan, budget, width = 5L), settled)
  # The sequence of n_starts = 2 (which does not settle) is the same.
  given <- utils::modifyList(budget, list(starts = 2, random = Inf, adaptive = Inf))
  expect_identical(seq_of(FALSE, plan[1:5], given), settled)
  # Chains that improve, or no settling, go on to random starts.
  expect_true("random" %in% origins(seq_of(TRUE, plan, budget)))
  expect_true("random" %in% origins(seq_of(FALSE, plan[1:5], budget)))
  # A first start of more passes than plan$settle goes on too (this one takes 1).
  expect_true("random" %in% origins(seq_of(FALSE, utils::modifyList(plan, list(settle = 0L)),
                                           budget)))
  # Balance fits settle by default beyond 400 units, not given n_starts or a time limit.
  bp <- quorvane:::balance_plan
  expect_false(is.null(bp(plan[1:5], 1000, budget)$settle))
  expect_null(bp(plan[1:5], 1000, given)$settle)
  expect_null(bp(plan[1:5], 100, budget)$settle)
})

test_that("a chain moves 2, 4, 8, ... units while its copies fail", {
  expect_identical(quorvane:::perturb_steps(rep(1:4, 25), 8L), c(2L, 4L, 8L, 16L, 30L))
  expect_identical(quorvane:::perturb_steps(rep(1:2, 3), 3L), 2L)
  # Fewer chains and step sizes as a copy's passes grow with n.
  plans <- lapply(c(100, 1000, 5000), quorvane:::perturb_plan)
  expect_identical(vapply(plans, `[[`, 1L, "chains"), c(4L, 1L, 1L))
  expect_identical(vapply(plans, `[[`, 1L, "levels"), c(8L, 3L, 1L))
  # Several copies of each size with regular blocks on small networks only
  # (not on tiny ones, which the random starts cover).
  tries <- function(n, regular) quorvane:::perturb_plan(n, regular)$tries
  expect_identical(vapply(c(20, 100, 1000), tries, 1L, regular = TRUE), c(1L, 4L, 1L))
  expect_identical(tries(100, FALSE), 1L)
})

test_that("a chain tries each step size plan$tries times, walking on over equal partitions", {
  # Every copy ends at a partition of its own with the criterion of the
  # first start; the first start's partition is 1:8.
  seen <- new.env()
  run <- function(tasks, label, progress) {
    lapply(tasks, function(t) {
      seen$from <- c(seen$from, list(t$perturb))
      codes <- if (is.null(t$perturb)) t$start else quorvane:::with_stream(t$stream, sample(8L))
      list(found = list(codes), crit = 1, passes = 1L, ties = 1L)
    })
  }
  first <- list(list(start = 1:8, origin = "SE average"))
  budget <- list(starts = Inf, random = 0, adaptive = Inf, deadline = Inf, chunk = Inf)
  for (tries in 1:2) {
    seen$from <- list()
    plan <- list(chains = 1L, partitions = 1L, levels = 2L, rounds = 30L, batch = 2L,
                 tries = tries)
    out <- quorvane:::search_sequence(first, run, quorvane:::stream_source(1), plan, budget)
    # Steps of 2 and 3 units (30 per cent of 8), each tried `tries` times.
    expect_length(out$tasks, 1 + 2 * tries)
    copies <- seen$from[-1]
    if (tries == 1) {
      expect_identical(copies, list(1:8, 1:8))
    } else {
      # Each copy starts from the partition the one before ended at.
      ends <- lapply(out$results[-1], function(r) r$found[[1]])
      expect_identical(copies[-1], ends[-length(ends)])
    }
  }
})

test_that("refined random starts run up to plan$floor only where later starts paid", {
  # Criteria by origin: the first start's, the perturbed copies', the
  # random starts'; every start ends at a partition of its own.
  sequence <- function(first, perturbed, random) {
    run <- function(tasks, label, progress) {
      lapply(tasks, function(t) {
        crit <- switch(t$origin, perturbed = perturbed, random = random, first)
        list(found = list(quorvane:::with_stream(t$stream, sample(8L))), crit = crit,
             passes = 1L, ties = 1L)
      })
    }
    plan <- list(chains = 1L, partitions = 1L, levels = 2L, rounds = 30L, batch = 2L,
                 tries = 1L, refine = TRUE, floor = 6)
    budget <- list(starts = Inf, random = Inf, adaptive = 2, deadline = Inf, chunk = Inf)
    out <- quorvane:::search_sequence(list(list(start = 1:8, origin = "SE average")), run,
                                      quorvane:::stream_source(1), plan, budget)
    sum(vapply(out$tasks, `[[`, "", "origin") == "random")
  }
  expect_identical(sequence(2, 1, 3), 6L)  # chains beat the first start
  expect_identical(sequence(2, 2, 3), 2L)  # nothing beat it
  expect_identical(sequence(2, 1, 1), 2L)  # random starts find the best again
})

test_that("the default finds the perfect regular blockmodel of the karate club, on any workers", {
  edges <- paste(
    "1-2 1-3 1-4 1-5 1-6 1-7 1-8 1-9 1-11 1-12 1-13 1-14 1-18 1-20 1-22 1-32 2-3 2-4 2-8 2-14",
    "2-18 2-20 2-22 2-31 3-4 3-8 3-28 3-29 3-33 3-10 3-9 3-14 4-8 4-13 4-14 5-7 5-11 6-7 6-11",
    "6-17 7-17 9-31 9-33 9-34 10-34 14-34 15-33 15-34 16-33 16-34 19-33 19-34 20-34 21-33 21-34",
    "23-33 23-34 24-26 24-28 24-33 24-34 24-30 25-26 25-28 25-32 26-32 27-30 27-34 28-34 29-32",
    "29-34 30-33 30-34 31-33 31-34 32-33 32-34 33-34")
  ends <- matrix(as.integer(unlist(strsplit(strsplit(edges, " ")[[1]], "-"))), ncol = 2,
                 byrow = TRUE)
  karate <- matrix(0, 34, 34)
  karate[rbind(ends, ends[, 2:1])] <- 1
  # One copy of each step size and random starts alone end at 2 errors.
  args <- list(karate, 3, blocks = c("nul", "reg"), seed = 1)
  fit <- suppressWarnings(do.call(fit_blockmodel, args))
  expect_identical(fit$crit, 0)
  skip_on_cran()  # two workers
  suppressWarnings(expect_same_fit_on_workers(args, fit, workers = 2))
})

test_that("the default finds the best regular blockmodel of a planted cycle", {
  # Three groups tied regularly in a cycle, with noise: one copy of each
  # step size ends at 3 errors, as do 12000 random starts.
  cycle <- matrix("nul", 3, 3)
  cycle[cbind(1:3, c(2, 3, 1))] <- "reg"
  net <- planted_network(60, 3, cycle, p = 0.1, density = 0.15, seed = 3)
  fit <- suppressWarnings(fit_blockmodel(net, 3, blocks = c("nul", "reg"), seed = 1))
  expect_identical(fit$crit, 2)
})

test_that("valued regular fits reach the best that starts refined by block means miss", {
  # Three groups tied regularly within, values 1 to 5: starts refined by
  # block means end at 23 to 26 for seeds 1 to 3; the best, also of 10 s
  # of random starts, is 17. Every structured start is a cut or its
  # refinement, whichever is better.
  img <- matrix("nul", 3, 3)
  diag(img) <- "reg"
  net <- planted_network(30, 3, img, p = 0.1, density = 0.2, seed = 1)
  set.seed(1)
  net <- net * sample(5, 900, TRUE)
  args <- list(net, 3, approach = "val", blocks = c("nul", "reg"), keep_starts = TRUE)
  for (seed in 1:3) {
    fit <- suppressWarnings(do.call(fit_blockmodel, c(args, seed = seed)))
    expect_identical(fit$crit, 17)
    origin <- fit$starts$origin
    expect_true(any(grepl("^(SE|RE) ", origin) & !grepl("\\+ means$", origin)))
  }
  again <- suppressWarnings(do.call(fit_blockmodel, c(args, seed = 3, n_starts = fit$n_starts)))
  keep <- c("partition", "n_reached", "starts")
  expect_identical(again[keep], fit[keep])
  skip_on_cran()  # two workers
  suppressWarnings(expect_same_fit_on_workers(c(args, seed = 3), fit, workers = 2))
})

test_that("block means bring a valued start to the planted groups, within the size limits", {
  dense <- matrix("nul", 4, 4)
  diag(dense) <- "avg"
  net <- planted_network(120, 4, dense, p = 0.05, density = 0.5, seed = 2)
  truth <- attr(net, "partition")
  M <- array(net, c(120, 120, 1))
  near <- truth
  near[1:30] <- near[1:30] %% 4 + 1
  codes <- quorvane:::block_means_codes(near, M, 4L, 1, 120)
  expect_identical(quorvane:::adjusted_rand(codes, truth), 1)
  # Limits that the fixed point breaks are repaired, or the start is kept.
  # (Without ties every unit is nearest to the first cluster.)
  limited <- quorvane:::block_means_codes(rep(1:2, 3), array(0, c(6, 6, 1)), 2L, 3, 6)
  expect_identical(tabulate(limited, 2), c(3L, 3L))
  expect_identical(quorvane:::block_means_codes(rep(1L, 3), array(0, c(3, 3, 1)), 1L, 1, 3),
                   rep(1L, 3))
  # A homogeneity fit finds the groups with a few starts, all refined.
  fit <- fit_blockmodel(net, 4, approach = "hom", seed = 1, keep_starts = TRUE)
  expect_identical(quorvane:::adjusted_rand(fit$partition, truth), 1)
  expect_true(all(grepl("random|perturbed|\\+ means$", fit$starts$origin)))
  expect_lt(fit$n_starts, 30)
})

test_that("a best that only perturbed copies reached is said to come from one basin", {
  net <- planted_network(60, 3, p = 0.1, seed = 3)
  fit <- fit_blockmodel(net, 3, seed = 1, n_starts = 8, keep_starts = TRUE)
  s <- fit$starts
  expect_identical(fit$one_basin, all(s$origin[s$best] == "perturbed"))
  fake <- fit
  fake$one_basin <- TRUE
  fake$n_reached <- 2L
  expect_true(any(grepl("seen from one basin", capture.output(print(fake)))))
  fake$one_basin <- FALSE
  expect_false(any(grepl("one basin", capture.output(print(fake)))))
})

test_that("default fits of every approach run ahead on workers and end at local optima", {
  skip_on_cran()  # three workers
  dense <- matrix("nul", 3, 3)
  diag(dense) <- "avg"
  net <- planted_network(45, 3, dense, p = 0.1, density = 0.6, seed = 4)
  for (approach in c("bin", "hom")) {
    args <- list(net, 3, approach = approach, seed = 2, keep_starts = TRUE)
    serial <- do.call(fit_blockmodel, args)
    expect_true("perturbed" %in% serial$starts$origin)
    expect_same_fit_on_workers(args, serial, workers = 3)
    # No move or exchange improves the best partition.
    again <- fit_blockmodel(net, 3, approach = approach, starts = list(serial$partition),
                            seed = 1, keep_starts = TRUE)
    expect_identical(again$crit, serial$crit)
    expect_identical(again$starts$passes, 1L)
  }
})

test_that("the default's random starts end when none moved a unit, or after their passes", {
  # Every random start takes `passes` passes (1: it ended where it began)
  # and ends at a partition of its own with a criterion no better than the
  # first start's.
  sequence <- function(passes, plan = list(), budget = list()) {
    run <- function(tasks, label, progress) {
      lapply(tasks, function(t) {
        list(found = list(quorvane:::with_stream(t$stream, sample(8L))), crit = 2,
             passes = if (t$origin == "random") passes else 5L, ties = 1L)
      })
    }
    plan <- utils::modifyList(list(chains = 1L, partitions = 1L, levels = 1L, rounds = 30L,
                                   batch = 3L, tries = 1L, random_passes = Inf), plan)
    budget <- utils::modifyList(list(starts = 20, random = 12, adaptive = 9, deadline = Inf,
                                     chunk = Inf), budget)
    out <- quorvane:::search_sequence(list(list(start = 1:8, origin = "SE average")), run,
                                      quorvane:::stream_source(1), plan, budget, width = 2L)
    sum(vapply(out$tasks, `[[`, "", "origin") == "random")
  }
  cases <- list(
    list(passes = 1L, random = 3L),                                # one batch, then stop
    list(passes = 5L, random = 9L),                                # the adaptive stop
    list(passes = 5L, plan = list(random_passes = 20), random = 6L),  # 30 passes
    list(passes = 1L, budget = list(adaptive = Inf), random = 12L),   # n_starts or a limit
    list(passes = 5L, plan = list(random_passes = 20), budget = list(adaptive = Inf),
         random = 12L),
    list(passes = 1L, plan = list(refine = TRUE), random = 9L))       # refined starts
  for (case in cases) {
    got <- sequence(case$passes, if (is.null(case$plan)) list() else case$plan,
                    if (is.null(case$budget)) list() else case$budget)
    expect_identical(got, case$random)
  }
})

test_that("steepest descents from the structured starts find a food web's best structural blockmodel", {
  # A niche-model food web of 40 species: first improvement from the cuts,
  # the chains and the random starts end at 146 or worse (so does the
  # default without steepest descents for seeds 1 to 3, and 5 s of random
  # starts: 162); the descent from Ward's cut ends at 139.
  set.seed(1)
  v <- runif(40)
  r <- v * rbeta(40, 1, 1 / (2 * 0.12) - 1)
  centre <- runif(40, r / 2, v)
  web <- outer(1:40, 1:40, function(i, j) abs(v[j] - centre[i]) <= r[i] / 2) * 1
  diag(web) <- 0
  for (seed in 1:3) {
    fit <- suppressWarnings(fit_blockmodel(web, 4, blocks = c("nul", "com"), seed = seed,
                                           keep_starts = TRUE))
    expect_identical(fit$crit, 139)
    steepest <- grepl(" steepest$", fit$starts$origin)
    expect_identical(sum(steepest), 3L)
    expect_identical(fit$starts$origin[steepest],
                     paste(fit$starts$origin[1:3], "steepest"))
  }
  # Each is a local optimum of first improvement, and the fit reproduces.
  s <- fit$starts
  again <- fit_blockmodel(web, 4, blocks = c("nul", "com"), starts = s$partition[steepest],
                          seed = 1, keep_starts = TRUE)
  expect_identical(again$starts$crit, s$crit[steepest])
  expect_identical(again$starts$passes, rep(1L, 3))
  expect_identical(fit_blockmodel(web, 4, blocks = c("nul", "com"), seed = 3,
                                  n_starts = fit$n_starts)$crit, 139)
  # Regular blocks, and homogeneity fits, have none.
  for (args in list(list(blocks = c("nul", "reg")), list(approach = "hom"))) {
    other <- suppressWarnings(do.call(fit_blockmodel, c(list(web, 3, seed = 1, n_starts = 8,
                                                            keep_starts = TRUE), args)))
    expect_false(any(grepl("steepest", other$starts$origin)))
  }
})
