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
  # A homogeneity fit of 2000 starts runs well past the interrupt.
  long_fit <- paste("fit_blockmodel(big, 4, approach = 'hom', n_starts = 2000, seed = 1,",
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
  # Forked workers, given tasks two at a time or each to the next free one
  # (starts of 500 units and more).
  expect_error(run_on(as.list(1:4), dies, cores = 2),
               "a worker process failed .*fewer `cores` or with cores = 1")
  expect_error(quorvane:::run_starts(as.list(1:4), list(n = 500), quorvane:::start_backend(2),
                                     FALSE, fun = dies),
               "a worker process failed .*fewer `cores` or with cores = 1")
  # A PSOCK cluster: refused from then on, with the same advice.
  cl <- parallel::makePSOCKcluster(2)
  on.exit({
    try(parallel::stopCluster(cl), silent = TRUE)
    # The dead worker's connection is left open by stopCluster.
    for (node in cl) try(close(node$con), silent = TRUE)
  })
  advice <- "parallel::stopCluster\\(\\) and make a new cluster"
  expect_error(run_on(as.list(1:4), dies, cluster = cl),
               paste0("`cluster` cannot run the starts: worker 2 \\(process [0-9]+\\) did not ",
                      "answer: its connection failed .*", advice))
  expect_error(fit_blockmodel(rlayer_network(), 3, n_starts = 2, seed = 1, cluster = cl),
               paste0("`cluster` cannot run the starts: worker 2 failed earlier .*", advice))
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

# Runs `code` in a child R session and returns the lines it writes to `out`
# (a file), or "no answer" if it has not finished within `limit` seconds.
child_lines <- function(code, limit = 120) {
  dir <- tempfile("child")
  dir.create(dir)
  out <- file.path(dir, "out")
  script <- file.path(dir, "child.R")
  writeLines(c("suppressPackageStartupMessages(library(quorvane))",
               sprintf("out <- %s", deparse(out)), code), script)
  child <- file.path(dir, "pid")
  system2("sh", c("-c", shQuote(sprintf("echo $$ > %s; exec %s %s >/dev/null 2>&1", child,
                                        file.path(R.home("bin"), "Rscript"), script))),
          wait = FALSE)
  deadline <- Sys.time() + limit
  while (!file.exists(out) && Sys.time() < deadline) Sys.sleep(0.2)
  if (file.exists(out)) return(readLines(out))
  if (file.exists(child)) tools::pskill(as.integer(readLines(child)), tools::SIGKILL)
  "no answer"
}

test_that("a PSOCK worker interrupted, stopped or killed amid a fit is named within seconds", {
  skip_on_os("windows")
  skip_on_cran()
  skip_if_not(file.exists("/proc/self/stat"), "processes cannot be looked at here")
  # The signal reaches worker 2 only, two seconds into a fit of two starts
  # of several seconds each (complete blocks about the larger of the own
  # centre and a prespec below the largest value are measured cell by cell); then
  # the next fit on the same cluster shows whether
  # it is usable. An interrupt that came before the start (on a busy
  # machine) leaves the worker idle instead.
  setup <- c("options(quorvane.worker_patience = 2)",
             "cl <- parallel::makePSOCKcluster(2)",
             "pid <- unlist(parallel::clusterCall(cl, Sys.getpid))[2]",
             "set.seed(1); big <- matrix(rbinom(300^2, 1, 0.3) / 10, 300)",
             "small <- planted_network(30, 3, seed = 2)",
             "fit <- function(...) tryCatch(fit_blockmodel(..., progress = FALSE),",
             "                              error = conditionMessage)",
             "strip <- function(x) { if (is.list(x)) x$call <- NULL; x }",
             "same <- function() {",
             "  identical(strip(fit(small, 3, n_starts = 6, seed = 3)),",
             "            strip(fit(small, 3, n_starts = 6, seed = 3, cluster = cl)))",
             "}")
  signal <- function(name) {
    sprintf("system(sprintf('(sleep 2; kill -%s %%d) >/dev/null 2>&1 &', pid))", name)
  }
  long_fit <- paste("first <- fit(big, 3, approach = 'hom', blocks = 'com', centre = 'larger',",
                    "prespec = 0, n_starts = 2, structured = FALSE, seed = 7, cluster = cl)")
  named <- "^`cluster` cannot run the starts: worker 2 \\(process [0-9]+\\)"
  cases <- list(
    list(signal = "INT", then = "as.character(same())",
         first = paste(named, "(was interrupted .*the cluster can be used again$|has been idle)"),
         then_is = "^TRUE$"),
    list(signal = "STOP",
         then = c("second <- fit(small, 3, n_starts = 6, seed = 3, cluster = cl)",
                  "tools::pskill(pid, tools::SIGCONT)", "c(second, same())"),
         first = paste(named, "has been stopped for 2 s .*parallel::stopCluster"),
         then_is = c(paste(named, "has been stopped"), "^TRUE$")),
    list(signal = "KILL", then = "fit(small, 3, n_starts = 6, seed = 3, cluster = cl)",
         first = paste(named, "did not answer: its connection failed"),
         then_is = "^`cluster` cannot run the starts: worker 2 failed earlier .*stopCluster"))
  for (case in cases) {
    n <- length(case$then)
    code <- c(setup, signal(case$signal), "t <- Sys.time()", long_fit,
              "waited <- as.double(difftime(Sys.time(), t, units = 'secs'))",
              case$then[-n], sprintf("then <- %s", case$then[n]),
              "writeLines(c(first, then, waited < 30), out)")
    lines <- child_lines(code)
    expect_length(lines, length(case$then_is) + 2)
    expect_match(lines[1], case$first)
    for (j in seq_along(case$then_is)) expect_match(lines[1 + j], case$then_is[j])
    expect_identical(lines[length(lines)], "TRUE")
  }
})

test_that("a local worker that drops its message is named instead of waited for", {
  skip_on_os("windows")
  skip_on_cran()
  skip_if_not(file.exists("/proc/self/stat"), "processes cannot be looked at here")
  old <- options(quorvane.worker_patience = 1)
  on.exit(options(old))
  cl <- parallel::makePSOCKcluster(1)
  on.exit(parallel::stopCluster(cl), add = TRUE)
  quorvane:::drain_cluster(cl)
  # A socket worker takes an interrupt amid a message for the end of it.
  drop <- on_worker(function() {
    signalCondition(structure(list(), class = c("interrupt", "condition")))
  })
  quorvane:::cluster_send(cl[[1]], drop, list(), tag = 1)
  expect_error(quorvane:::cluster_receive(cl, 1),
               "worker 1 \\(process [0-9]+\\) has been idle for 1 s without answering")
  net <- rlayer_network()
  expect_identical(without_call(fit_blockmodel(net, 3, n_starts = 4, seed = 2, cluster = cl)),
                   without_call(fit_blockmodel(net, 3, n_starts = 4, seed = 2)))
})

test_that("clusters other than socket clusters run the starts through parallel's exported API", {
  skip_on_cran()
  cl <- parallel::makePSOCKcluster(2)
  on.exit(parallel::stopCluster(cl))
  parallel::clusterEvalQ(cl, library(quorvane))
  square <- on_worker(function(task, problem) list(crit = task^2 + problem))
  for (size in c(1, 2, 5)) {
    out <- quorvane:::exported_cluster_apply(as.list(1:5), square, 10, cl, size,
                                             function(results, done) NULL, "token")
    expect_identical(vapply(out, `[[`, double(1), "crit"), (1:5)^2 + 10)
  }
  # A whole fit, every call of starts through the exported functions (the
  # cluster taken for one of sockets without connections).
  q <- asNamespace("quorvane")
  seen <- new.env()
  seen$calls <- 0
  trace("socket_nodes", where = q, print = FALSE, tracer = quote(nodes <- list(list(con = NULL))))
  trace("exported_cluster_apply", where = q, print = FALSE,
        tracer = bquote(assign("calls", get("calls", .(seen)) + 1, envir = .(seen))))
  on.exit(untrace("socket_nodes", where = q), add = TRUE)
  on.exit(untrace("exported_cluster_apply", where = q), add = TRUE)
  net <- rlayer_network()
  # With progress, in chunks of a start per worker.
  chunked <- suppressMessages(fit_blockmodel(net, 3, n_starts = 8, seed = 4, cluster = cl,
                                             keep_starts = TRUE, progress = TRUE))
  expect_identical(without_call(chunked),
                   without_call(fit_blockmodel(net, 3, n_starts = 8, seed = 4, keep_starts = TRUE)))
  expect_gte(seen$calls, 2)
  failing <- on_worker(function(task, problem) if (task == 3) stop("no such start") else list())
  expect_error(quorvane:::exported_cluster_apply(as.list(1:4), failing, NULL, cl, 2,
                                                 function(results, done) NULL, "token"),
               "a start failed on a worker of `cluster`: .*no such start")
})
