# Starts run on workers: every result belongs to its task, and a worker
# that fails or a fit that is interrupted never leaves results behind that a
# later fit would read.

# A task function that runs on the workers without this file's environment.
on_worker <- function(f) {
  environment(f) <- globalenv()
  f
}

test_that("results are matched to their tasks when workers finish out of order", {
  skip_on_cran()  # starts worker processes
  cl <- parallel::makePSOCKcluster(2)
  on.exit(parallel::stopCluster(cl))
  slow_first <- on_worker(function(task, problem) {
    Sys.sleep(0.05 * (6 - task))
    list(crit = task, pid = Sys.getpid())
  })
  out <- quorvane:::run_starts(as.list(1:6), NULL, 1L, cl, FALSE, fun = slow_first)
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
  # Homogeneity fits measure every trial cell by cell: long enough here.
  long_fit <- paste("fit_blockmodel(big, 4, approach = 'hom', n_starts = 60, seed = 1,",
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
  expect_error(quorvane:::run_starts(as.list(1:5), NULL, 1L, cl, FALSE, fun = failing),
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
  expect_error(quorvane:::run_starts(as.list(1:4), NULL, 2L, NULL, FALSE, fun = dies),
               "a worker process failed .*fewer `cores` or with cores = 1")
  # A PSOCK cluster: refused from then on, with the same advice.
  cl <- parallel::makePSOCKcluster(2)
  on.exit({
    try(parallel::stopCluster(cl), silent = TRUE)
    # The dead worker's connection is left open by stopCluster.
    for (node in cl) try(close(node$con), silent = TRUE)
  })
  advice <- "`cluster` cannot run the starts: a worker failed .*parallel::stopCluster"
  expect_error(quorvane:::run_starts(as.list(1:4), NULL, 1L, cl, FALSE, fun = dies), advice)
  expect_error(fit_blockmodel(rlayer_network(), 3, n_starts = 2, seed = 1, cluster = cl), advice)
})

test_that("a cluster that was stopped is refused by name", {
  skip_on_cran()  # starts a worker process
  cl <- parallel::makePSOCKcluster(1)
  parallel::stopCluster(cl)
  expect_error(fit_blockmodel(diag(4), 2, n_starts = 1, seed = 1, cluster = cl),
               "`cluster` cannot run the starts")
})
