# Starts run on workers: every result belongs to its task, and a worker
# that fails or a fit that is interrupted never leaves results behind that a
# later fit would read.

# A task function that runs on the workers without this file's environment.
on_worker <- function(f) {
  environment(f) <- globalenv()
  f
}

# Runs tasks without a problem on the workers of `cores` or `cluster`.
run_on <- function(tasks, fun, ...) {
  quorvane:::run_starts(tasks, NULL, quorvane:::start_backend(...), FALSE, fun = fun)
}

test_that("results are matched to their tasks when workers finish out of order", {
  skip_on_cran()  # starts worker processes
  cl <- parallel::makePSOCKcluster(2)
  on.exit(parallel::stopCluster(cl))
  slow_first <- on_worker(function(task, problem) {
    Sys.sleep(0.05 * (6 - task))
    list(crit = task, pid = Sys.getpid())
  })
  out <- run_on(as.list(1:6), slow_first, cluster = cl)
  expect_identical(vapply(out, `[[`, integer(1), "crit"), 1:6)
  expect_length(unique(vapply(out, `[[`, integer(1), "pid")), 2)
})

test_that("a fit interrupted on a cluster leaves it usable: the next fit is the serial one", {
  skip_on_os("windows")
  skip_on_cran()
  setup <- paste("cl <- parallel::makePSOCKcluster(2);",
                 "parallel::clusterEvalQ(cl, library(quorvane));",
                 "big <- planted_network(150, 4, seed = 1);",
                 "small <- planted_network(30, 3, seed = 2)")
  # A homogeneity fit of 20000 starts runs well past the interrupt.
  long_fit <- paste("fit_blockmodel(big, 4, approach = 'hom', n_starts = 20000, seed = 1,",
                    "cluster = cl)")
  same <- paste("{a <- fit_blockmodel(small, 3, n_starts = 6, seed = 3, cluster = cl,",
                "keep_starts = TRUE); b <- fit_blockmodel(small, 3, n_starts = 6, seed = 3,",
                "keep_starts = TRUE); a$call <- b$call <- NULL; identical(a, b)}")
  expect_identical(interrupted_in_child(long_fit, setup, same, after = 2),
                   c("interrupted", "TRUE", "alive"))
})

test_that("an interrupt that cuts a message to a worker leaves a refused cluster, not a hang", {
  skip_on_os("windows")
  skip_on_cran()
  # The worker sleeps, so the large second message fills the connection and
  # the interrupt arrives while it is being written.
  setup <- paste("cl <- parallel::makePSOCKcluster(1);",
                 "big <- runif(5e6); small <- planted_network(12, 2, seed = 1)")
  cut <- paste("quorvane:::cluster_send(cl[[1]], Sys.sleep, list(3), tag = 1);",
               "quorvane:::cluster_send(cl[[1]], identity, list(big), tag = 2)")
  then <- paste("tryCatch(fit_blockmodel(small, 2, n_starts = 2, seed = 1, cluster = cl,",
                "progress = FALSE), error = conditionMessage)")
  out <- interrupted_in_child(cut, setup, then, after = 1)
  expect_identical(out[c(1, 3)], c("interrupted", "alive"))
  expect_match(out[2], paste("`cluster` cannot run the starts: an interrupt cut a message",
                             "to or from worker 1 halfway.*parallel::stopCluster"))
})

test_that("a start that fails on a worker is reported, and the cluster stays usable", {
  skip_on_cran()
  cl <- parallel::makePSOCKcluster(2)
  on.exit(parallel::stopCluster(cl))
  failing <- on_worker(function(task, problem) {
    if (task == 2) stop("no such start")
    Sys.sleep(0.3)
    list(crit = task)
  })
  expect_error(run_on(as.list(1:5), failing, cluster = cl),
               "a start failed on a worker of `cluster`: .*no such start")
  net <- rlayer_network()
  expect_identical(without_call(fit_blockmodel(net, 3, n_starts = 5, seed = 2, cluster = cl,
                                               keep_starts = TRUE)),
                   without_call(fit_blockmodel(net, 3, n_starts = 5, seed = 2, keep_starts = TRUE)))
})

test_that("a worker that dies gives an error that says so and how to go on", {
  skip_on_os("windows")
  skip_on_cran()
  dies <- on_worker(function(task, problem) {
    if (task == 2) tools::pskill(Sys.getpid(), tools::SIGKILL)
    Sys.sleep(0.2)
    list(crit = task)
  })
  # Forked workers.
  expect_error(run_on(as.list(1:4), dies, cores = 2),
               "a worker process failed .*fewer `cores` or with cores = 1")
  # A PSOCK cluster: refused from then on, with the same advice.
  cl <- parallel::makePSOCKcluster(2)
  on.exit({
    try(parallel::stopCluster(cl), silent = TRUE)
    # The dead worker's connection is left open by stopCluster.
    for (node in cl) try(close(node$con), silent = TRUE)
  })
  advice <- "`cluster` cannot run the starts: a worker failed .*parallel::stopCluster"
  expect_error(run_on(as.list(1:4), dies, cluster = cl), advice)
  expect_error(fit_blockmodel(rlayer_network(), 3, n_starts = 2, seed = 1, cluster = cl), advice)
})

test_that("a cluster worker gets the problem once per fit, then small messages of several starts", {
  skip_on_cran()
  cl <- parallel::makePSOCKcluster(2)
  on.exit(parallel::stopCluster(cl))
  net <- planted_network(60, 3, seed = 5)
  seen <- new.env()
  seen$bytes <- integer(0)
  seen$problems <- 0
  q <- asNamespace("quorvane")
  trace("write_message", where = q, print = FALSE,
        tracer = bquote(assign("bytes", c(get("bytes", .(seen)), length(bytes)), envir = .(seen))))
  trace("send_problem", where = q, print = FALSE,
        tracer = bquote(assign("problems", get("problems", .(seen)) + length(nodes),
                               envir = .(seen))))
  on.exit(untrace("write_message", where = q), add = TRUE)
  on.exit(untrace("send_problem", where = q), add = TRUE)
  serial <- without_call(fit_blockmodel(net, 3, n_starts = 60, seed = 1))
  # Random, structured and perturbed starts: several calls of one fit.
  fit <- fit_blockmodel(net, 3, n_starts = 60, seed = 1, cluster = cl)
  expect_identical(without_call(fit), serial)
  expect_identical(seen$problems, 2)
  # Local workers read the problem (some 60 KB) from a file: every message
  # is small, and a call of many starts sends far fewer messages than
  # starts (random starts alone go out in one call).
  expect_lt(max(seen$bytes), 4096)
  seen$bytes <- integer(0)
  random <- fit_blockmodel(net, 3, n_starts = 60, seed = 1, structured = FALSE, cluster = cl)
  expect_identical(without_call(random),
                   without_call(fit_blockmodel(net, 3, n_starts = 60, seed = 1,
                                               structured = FALSE)))
  expect_lt(max(seen$bytes), 4096)
  expect_lt(length(seen$bytes), random$n_starts / 2)
  expect_identical(seen$problems, 4)
  # A worker that cannot see the file gets the problem over its connection.
  parallel::clusterCall(cl[1], function() {
    utils::assignInNamespace("worker_read", function(token, file) FALSE, "quorvane")
  })
  seen$bytes <- integer(0)
  expect_identical(without_call(fit_blockmodel(net, 3, n_starts = 60, seed = 1, cluster = cl)),
                   serial)
  expect_identical(seen$problems, 6)
  expect_identical(sum(seen$bytes > 4096), 1L)
})

test_that("a terminal's Ctrl-C amid PSOCK fits leaves the cluster usable, or refused by name", {
  skip_on_os("windows")
  skip_on_cran()
  # The interrupt reaches the session and its workers (one process group),
  # here amid fits of many short starts, each fit sending its problem anew.
  setup <- paste("cl <- parallel::makePSOCKcluster(2);",
                 "pids <- unlist(parallel::clusterCall(cl, Sys.getpid));",
                 "small <- planted_network(30, 3, seed = 2)")
  fits <- paste("for (i in 1:1000) fit_blockmodel(small, 3, n_starts = 200, seed = i,",
                "cluster = cl, progress = FALSE)")
  # Now and then the interrupt finds a message halfway (R lets it cut a
  # write) or reaches a worker as it writes; the next fit on that cluster
  # then refuses it by name. Never a hang or another result.
  then <- paste("tryCatch({alive <- all(vapply(pids, tools::pskill, logical(1), 0L));",
                "a <- fit_blockmodel(small, 3, n_starts = 6, seed = 3, cluster = cl,",
                "keep_starts = TRUE); b <- fit_blockmodel(small, 3, n_starts = 6, seed = 3,",
                "keep_starts = TRUE); a$call <- b$call <- NULL; alive && identical(a, b)},",
                "error = conditionMessage)")
  for (after in c(2, 2.5)) {
    out <- interrupted_in_child(fits, setup, then, after = after, group = TRUE)
    expect_identical(out[c(1, 3)], c("interrupted", "alive"))
    expect_match(out[2], "^TRUE$|^`cluster` cannot run the starts: .*parallel::stopCluster")
  }
})

test_that("a cluster that was stopped is refused by name", {
  skip_on_cran()  # starts a worker process
  cl <- parallel::makePSOCKcluster(1)
  parallel::stopCluster(cl)
  expect_error(fit_blockmodel(diag(4), 2, n_starts = 1, seed = 1, cluster = cl),
               "`cluster` cannot run the starts")
})
