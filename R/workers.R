# Running the starts of a fit: serially, on forked local cores, on a
# cluster of R processes, or on a future plan. Every start carries its own
# random-number stream, so results never depend on where it ran. On a
# cluster, a worker gets the problem once per fit (from a file, when it
# sees this session's files) and then only the starts, several to a
# message when they are small; every result is matched to its
# starts, and a cluster is first drained of results still queued from an
# earlier call (an interrupted fit, say), so that no result is ever read as
# the answer to another call.

# ---- where the starts run -------------------------------------------------

# The backend of `cores` and `cluster`: list(kind, workers, cluster), kind
# one of "serial", "forked", "cluster" and "future".
start_backend <- function(cores = 1, cluster = NULL) {
  cores <- check_count(cores, "cores", 1, 1024)
  if (identical(cluster, "future")) {
    if (!requireNamespace("future.apply", quietly = TRUE)) {
      stop_arg("cluster", "= \"future\" needs the package future.apply; install it, ",
               "or pass a cluster from parallel::makeCluster")
    }
    return(list(kind = "future", workers = future::nbrOfWorkers()))
  }
  if (!is.null(cluster)) {
    if (!inherits(cluster, "cluster") || length(cluster) == 0 ||
        !all(vapply(cluster, is.list, logical(1)))) {
      stop_arg("cluster", "must be a cluster from parallel::makeCluster, \"future\" ",
               "(the current future plan), or NULL")
    }
    return(list(kind = "cluster", workers = length(cluster), cluster = cluster))
  }
  if (cores == 1L) return(list(kind = "serial", workers = 1L))
  if (.Platform$OS.type == "windows") {
    stop_arg("cores", "> 1 needs forked workers, which Windows does not have; ",
             "pass a cluster from parallel::makePSOCKcluster() as `cluster` instead")
  }
  list(kind = "forked", workers = cores)
}

# Applies `fun(task, problem)` to every task on `backend`, serially with a
# progress bar, or in parallel with a line of progress about twenty times.
# Calls that share a `token` share their problem and `fun` (the rounds of
# one fit, say): a cluster worker gets them only once.
run_starts <- function(tasks, problem, backend, progress, fun = fit_one_start,
                       label = "starts", token = new_token()) {
  n <- length(tasks)
  threads <- start_threads(n, problem, backend_threads(backend))
  tasks <- with_threads(tasks, threads)
  if (backend$kind == "serial") {
    results <- vector("list", n)
    if (progress) {
      bar <- utils::txtProgressBar(min = 0, max = n, style = 3)
      on.exit(close(bar))
    }
    for (i in seq_len(n)) {
      results[[i]] <- fun(tasks[[i]], problem)
      if (progress) utils::setTxtProgressBar(bar, i)
    }
    return(results)
  }
  # About twenty reports, each after a multiple of the number of workers.
  every <- if (progress) backend$workers * max(1L, ceiling(n / (backend$workers * 20))) else n
  last <- 0
  report <- function(results, done) {
    if (!progress || (done < last + every && done != n)) return(invisible())
    last <<- done
    best <- min(vapply(results[!vapply(results, is.null, logical(1))],
                       function(r) min(r$crit), double(1)))
    message(sprintf("quorvane: %d of %d %s done, best criterion %s",
                    done, n, label, format(best)))
  }
  # A single start runs here, on the threads of all cores: a forked worker
  # would take with it what the search problem keeps for them.
  if (backend$kind == "forked" && n == 1L) {
    results <- list(fun(tasks[[1]], problem))
    report(results, 1L)
    return(results)
  }
  switch(backend$kind,
         forked = forked_apply(tasks, fun, problem, forked_workers(threads, backend), every,
                               report, dynamic = isTRUE(problem$n >= 500)),
         cluster = cluster_apply(tasks, fun, problem, backend$cluster, every, report, token),
         future = future_apply(tasks, fun, problem, report, token))
}

# The threads of each start of a round of `n` starts on `cores` cores of
# one machine: in a round of fewer starts than cores, the cores shared
# among them, the first ones getting one more where they do not divide;
# one on networks too small for threads to pay. Results do not depend on
# them.
start_threads <- function(n, problem, cores) {
  if (n < 1L || n >= cores || !isTRUE(problem$n >= threaded_units)) return(rep(1L, n))
  shares <- cores %/% n + (seq_len(n) <= cores %% n)
  # Each thread keeps summaries of its own, up to a few copies of the network.
  copies <- threaded_bytes / (16 * as.double(problem$n)^2 * max(1, problem$eval$arrays$nRel))
  as.integer(pmax(1L, pmin(shares, floor(copies))))
}

# How many starts with these threads run at once on the forked cores: all
# of them where their threads fit, otherwise as many of the most threads.
forked_workers <- function(threads, backend) {
  if (sum(threads) <= backend$workers) return(length(threads))
  as.integer(max(1L, backend$workers %/% max(threads)))
}

# The cores of one machine that a backend's starts share: the forked cores
# (one on other backends, whose workers may be on other machines; a socket
# cluster's own are counted in cluster_apply).
backend_threads <- function(backend) {
  if (identical(backend$kind, "forked")) as.integer(backend$workers) else 1L
}

# The tasks, each with its number of threads where that is more than one.
with_threads <- function(tasks, threads) {
  if (!any(threads > 1L)) return(tasks)
  Map(function(task, t) c(task, list(threads = t)), tasks, threads)
}

# Networks of fewer units search each start on one thread; the summaries of
# the threads of a start take at most about this many bytes.
threaded_units <- 250
threaded_bytes <- 2e9

# ---- forked local cores ---------------------------------------------------

# mclapply in chunks of `size` tasks. A worker that dies (killed, out of
# memory) delivers nothing; that is reported as such, not as a missing value.
# Tasks go out `cores` at a time, or, if `dynamic`, each to the next free
# worker (a fork each: for tasks of a tenth of a second and more, whose
# lengths differ, such as starts of 500 units and more).
forked_apply <- function(tasks, fun, problem, cores, size, report, dynamic = FALSE) {
  n <- length(tasks)
  results <- vector("list", n)
  for (chunk in split(seq_len(n), ceiling(seq_len(n) / size))) {
    out <- withCallingHandlers(
      parallel::mclapply(tasks[chunk], fun, problem = problem, mc.cores = cores,
                         mc.set.seed = FALSE, mc.preschedule = !dynamic),
      warning = function(w) {
        # mclapply's own words for a failed worker: the error below says it.
        if (grepl("will be affected|did not deliver|resulted in an error", conditionMessage(w))) {
          invokeRestart("muffleWarning")
        }
      })
    if (length(out) != length(chunk) || any(vapply(out, is.null, logical(1)))) {
      stop_arg("cores", "> 1: a worker process failed (it was killed or ran out of memory) ",
               "and delivered no result; fit again, with fewer `cores` or with cores = 1")
    }
    failed <- vapply(out, inherits, logical(1), "try-error")
    if (any(failed)) stop(attr(out[[which(failed)[1]]], "condition"))
    results[chunk] <- out
    report(results, chunk[length(chunk)])
  }
  results
}

# fun(x, data) for every element x of X: at once on the forked workers of
# `backend` if `parallel` (work of a fit that its starts wait for, large
# enough to pay for the forks), serially otherwise.
backend_lapply <- function(X, fun, data, backend, parallel) {
  if (backend$kind != "forked" || !parallel) return(lapply(X, fun, data))
  forked_apply(X, function(x, problem) fun(x, problem), data, backend$workers, length(X),
               function(...) NULL, dynamic = TRUE)
}

# ---- future plans -----------------------------------------------------------

# future.apply hands the tasks out in one chunk per worker of the current
# plan, each with the problem; the plan's backend deals with interrupts and
# failed workers. After an interrupt a plan's workers can answer with what
# an earlier call left behind, so every result comes back with the token
# and index of its task and is checked. Progress is reported once, when all
# are done.
future_apply <- function(tasks, fun, problem, report, token) {
  plan_failed <- function(what) {
    stop_arg("cluster", "= \"future\" cannot run the starts: ", what,
             "; set the plan again with future::plan(), or fit without `cluster`")
  }
  labelled <- label_tasks(tasks, token)
  out <- tryCatch(
    future.apply::future_lapply(labelled, future_task, problem = problem, fun = fun,
                                future.seed = FALSE, future.packages = "quorvane"),
    FutureError = function(e) plan_failed(paste0("the future plan failed (",
                                                 conditionMessage(e), ")")))
  results <- answers_of(out, labelled, function(what) {
    plan_failed(paste("a worker of the plan", what))
  })
  report(results, length(tasks))
  results
}

# Tasks labelled with the token of their call and their number, so that an
# answer that an earlier call left behind is never taken for theirs.
label_tasks <- function(tasks, token) {
  Map(function(task, i) list(task = task, token = token, i = i), tasks, seq_along(tasks))
}

# The values of the answers `out` to the `labelled` tasks; `refuse("answered
# for another call")` if any answer is not that of its task.
answers_of <- function(out, labelled, refuse) {
  theirs <- function(a, x) is.list(a) && identical(a$token, x$token) && identical(a$i, x$i)
  if (length(out) != length(labelled) || !all(mapply(theirs, out, labelled))) {
    refuse("answered for another call")
  }
  lapply(out, `[[`, "value")
}

future_task <- function(x, problem, fun) {
  list(token = x$token, i = x$i, value = fun(x$task, problem))
}

# ---- clusters -------------------------------------------------------------

# No exported function of parallel can send a call without waiting for its
# answer, tag it, or read what an interrupted call left behind (nor can a
# future plan on a cluster, which then fails), so on socket clusters (PSOCK
# and fork clusters) the conversation with the workers is written here,
# with serialize and unserialize on their connections: a socket worker runs
# every list(type = "EXEC", data = list(fun, args, return, tag)) it reads
# and answers with a list of the value and the tag. Each message is written
# at once: serializing into the connection writes 4 KB pieces, and every
# piece after the first then waits about 40 ms for the worker to
# acknowledge it (Nagle's algorithm against delayed acknowledgements) --
# which also leaves an interrupt time to cut the message. While it waits for
# an answer, the session looks at the processes of local workers, so that a
# worker that was killed, stopped or interrupted is reported by name instead
# of waited for. Other clusters (MPI, say) run the starts through parallel's
# exported functions.

# What is known about the connection of every worker met so far: the
# worker's process (pid, host, local), the token of the problem it holds,
# and why the connection can no longer be read (`broken`, a format of the
# worker's number), if it cannot.
connections <- new.env(parent = emptyenv())
connections$known <- list()

connection_id <- function(node) attr(node$con, "conn_id")

record_at <- function(node) {
  id <- connection_id(node)
  which(vapply(connections$known, function(r) identical(r$id, id), logical(1)))
}

record_of <- function(node) {
  at <- record_at(node)
  if (length(at)) connections$known[[at[1]]] else list()
}

remember <- function(node, ...) {
  id <- connection_id(node)
  if (is.null(id)) return(invisible())
  at <- record_at(node)
  if (!length(at)) {
    at <- length(connections$known) + 1L
    connections$known[[at]] <- list(id = id)
  }
  connections$known[[at[1]]] <- utils::modifyList(connections$known[[at[1]]], list(...))
  invisible()
}

# Runs one send or receive on `node`; an interrupt or error before it is
# complete leaves the other side waiting for the rest of the message, or the
# next read starting in its middle, so any later conversation would hang or
# misread: the connection is marked as such, and the condition goes on.
on_wire <- function(node, expr) {
  withCallingHandlers(expr,
    interrupt = function(i) {
      remember(node, broken = "an interrupt cut a message to or from worker %d halfway")
    },
    error = function(e) {
      remember(node, broken = paste0("worker %d failed earlier (",
                                     gsub("%", "%%", conditionMessage(e), fixed = TRUE), ")"))
    })
}

socket_nodes <- function(nodes) {
  all(vapply(nodes, function(node) inherits(node$con, "sockconn"), logical(1)))
}

cluster_send <- function(node, fun, args, tag) {
  message <- list(type = "EXEC", tag = NULL,
                  data = list(fun = fun, args = args, return = TRUE, tag = tag))
  write_message(node, serialize(message, NULL, xdr = !inherits(node, "SOCK0node")))
}

# A read or write on a connection waits at most this long (seconds) for the
# other side to go on with a message it has begun.
stall_limit <- 60

with_stall_limit <- function(node, expr) {
  old <- socketTimeout(node$con, stall_limit)
  on.exit(socketTimeout(node$con, old))
  on_wire(node, expr)
}

# R waits for a socket before it writes or reads, and an interrupt that
# came in the meantime (while R code ran) is raised in that wait. A wait of
# a microsecond just before lets it arrive there, before the message,
# instead of in the write's own wait, where the connection would have to be
# taken for cut.
write_message <- function(node, bytes) {
  socketSelect(list(node$con), write = TRUE, timeout = 1e-6)
  with_stall_limit(node, writeBin(bytes, node$con))
}

# How long (seconds) a local worker may stay stopped, or idle without
# having answered, before a fit gives up on it; and how long any worker may
# take to answer one message.
worker_patience <- function() getOption("quorvane.worker_patience", 10)
worker_timeout <- function() getOption("quorvane.worker_timeout", Inf)

# Worker `i` of `cluster` as messages name it.
worker_name <- function(cluster, i) {
  r <- record_of(cluster[[i]])
  if (is.null(r$pid)) return(sprintf("worker %d", i))
  sprintf("worker %d (process %d%s)", i, r$pid, if (isTRUE(r$local)) "" else paste(" on", r$host))
}

worker_failed <- function(what, advice = paste("stop it with parallel::stopCluster() and make",
                                                "a new cluster, or fit without `cluster`")) {
  stop_arg("cluster", "cannot run the starts: ", what, "; ", advice)
}

# Guards sending to worker `i`: an error means that it failed.
talk <- function(expr, cluster, i) {
  tryCatch(expr, error = function(e) {
    worker_failed(sprintf("%s failed (%s)", worker_name(cluster, i), conditionMessage(e)))
  })
}

# The state of a local process: "gone", "stopped", "sleeping" (waiting for
# an event, such as a message) or "running" (or waiting for the disk), and
# its processor time so far (in clock ticks, where the system tells it).
process_state <- function(pid) {
  stat <- suppressWarnings(tryCatch(readLines(sprintf("/proc/%d/stat", pid)),
                                    error = function(e) NULL))
  if (is.null(stat)) {
    alive <- !dir.exists("/proc") && isTRUE(tools::pskill(pid, 0L))
    return(list(state = if (alive) "running" else "gone", cpu = NA))
  }
  # The fields after the command's name, which is in parentheses.
  fields <- strsplit(sub("^.*\\) ", "", stat[1]), " ", fixed = TRUE)[[1]]
  state <- switch(fields[1], T = , t = "stopped", Z = , X = "gone", S = "sleeping", "running")
  list(state = state, cpu = sum(as.numeric(fields[12:13])))
}

# Looks at busy worker `i`, sent its message at `since`; `seen` is what it
# found last time (state, processor time, and when they last changed), and
# the result what it finds now. A worker that takes longer than
# worker_timeout(), or whose process ended, or stays stopped or idle
# (sleeping without using the processor) for worker_patience() seconds, is
# given up on. A worker whose process is not known yet (before its first
# answer) gets a minute.
check_worker <- function(cluster, i, since, seen) {
  r <- record_of(cluster[[i]])
  now <- Sys.time()
  waited <- function(t) as.double(difftime(now, t, units = "secs"))
  who <- worker_name(cluster, i)
  limit <- if (is.null(r$pid)) min(60, worker_timeout()) else worker_timeout()
  if (waited(since) > limit) {
    worker_failed(sprintf("%s has not answered for %.0f s (see the option quorvane.worker_timeout)",
                          who, waited(since)))
  }
  if (!isTRUE(r$local)) return(seen)
  p <- process_state(r$pid)
  if (p$state == "gone") {
    worker_failed(sprintf("%s ended without answering (it was killed, say)", who))
  }
  if (!identical(p$state, seen$state) || !identical(p$cpu, seen$cpu)) {
    return(list(state = p$state, cpu = p$cpu, at = now))
  }
  patience <- worker_patience()
  if (waited(seen$at) > patience) {
    if (p$state == "stopped") {
      worker_failed(sprintf("%s has been stopped for %g s (by a SIGSTOP, say) without answering",
                            who, patience))
    }
    if (p$state == "sleeping" && !is.na(p$cpu)) {
      worker_failed(sprintf(paste("%s has been idle for %g s without answering its message",
                                  "(an interrupt that reached it, say)"), who, patience))
    }
  }
  seen
}

# Waits until one of the workers `busy` (numbers in `cluster`, sent their
# messages at `since`) begins an answer and returns its number, looking at
# the workers every second meanwhile. Waiting can be interrupted without
# harm.
await <- function(cluster, busy, since) {
  cons <- lapply(cluster[busy], `[[`, "con")
  seen <- rep(list(list()), length(busy))
  repeat {
    ready <- socketSelect(cons, timeout = 1)
    if (any(ready)) return(busy[which(ready)[1]])
    for (j in seq_along(busy)) seen[[j]] <- check_worker(cluster, busy[j], since[j], seen[[j]])
  }
}

# Reads the answer that worker `i` has begun: list(value, tag).
read_answer <- function(cluster, i) {
  node <- cluster[[i]]
  tryCatch(with_stall_limit(node, unserialize(node$con)), error = function(e) {
    worker_failed(sprintf("%s did not answer: its connection failed (%s; it was killed, say)",
                          worker_name(cluster, i), conditionMessage(e)))
  })
}

# The next answer of worker `i`, sent its message at `since`.
cluster_receive <- function(cluster, i, since = Sys.time()) {
  read_answer(cluster, await(cluster, i, since))$value
}

# Calls on clusters are numbered, so that each carries a token of its own.
cluster_calls <- new.env(parent = emptyenv())
cluster_calls$count <- 0

new_token <- function() {
  cluster_calls$count <- cluster_calls$count + 1
  sprintf("quorvane %d.%.0f", Sys.getpid(), cluster_calls$count)
}

# Each worker answers a call sent now after every call sent to it before,
# so reading up to that answer leaves its connection empty. The answer
# tells the worker's process.
drain_cluster <- function(cluster) {
  for (i in seq_along(cluster)) {
    broken <- record_of(cluster[[i]])$broken
    if (!is.null(broken)) {
      worker_failed(paste0(sprintf(broken, i), ", so its connection can no longer be read"))
    }
  }
  token <- new_token()
  hello <- function(token) list(token = token, pid = Sys.getpid(), host = Sys.info()[["nodename"]])
  environment(hello) <- globalenv()
  since <- Sys.time()
  for (i in seq_along(cluster)) talk(cluster_send(cluster[[i]], hello, list(token), tag = token),
                                     cluster, i)
  here <- Sys.info()[["nodename"]]
  for (i in seq_along(cluster)) repeat {
    answer <- cluster_receive(cluster, i, since)
    if (is.list(answer) && identical(answer$token, token)) {
      remember(cluster[[i]], pid = answer$pid, host = answer$host,
               local = identical(answer$host, here))
      break
    }
  }
}

# Sends `fun(args)` to the workers `nodes` of a socket cluster and returns
# their answers; an answer that is an error stops with `failed` and it.
ask_workers <- function(cluster, nodes, fun, args, tag, failed) {
  since <- Sys.time()
  for (node in nodes) talk(cluster_send(cluster[[node]], fun, args, tag = tag), cluster, node)
  lapply(nodes, function(node) {
    reply <- cluster_receive(cluster, node, since)
    if (inherits(reply, "try-error")) {
      worker_failed(paste(worker_name(cluster, node), failed, reply))
    }
    reply
  })
}

# Makes sure that the workers `nodes` of a cluster have this package loaded,
# from the library this session loaded it from when a worker lacks it.
prepare_cluster <- function(cluster, nodes = seq_along(cluster)) {
  lib <- dirname(getNamespaceInfo("quorvane", "path"))
  load <- function(lib) {
    if (!requireNamespace("quorvane", quietly = TRUE) && dir.exists(lib)) {
      .libPaths(c(lib, .libPaths()))
    }
    loadNamespace("quorvane")
    invisible(NULL)
  }
  environment(load) <- globalenv()
  if (socket_nodes(cluster)) {
    ask_workers(cluster, nodes, load, list(lib), NULL, "could not load quorvane:")
  } else {
    tryCatch(parallel::clusterCall(cluster[nodes], load, lib), error = function(e) {
      stop_arg("cluster", "cannot run the starts: ", conditionMessage(e))
    })
  }
  invisible(NULL)
}

holds <- function(node, token) identical(record_of(node)$token, token)

# A function that calls the function `name` of this package on a worker; it
# serializes to a few hundred bytes, the package's own compiled functions
# to several kilobytes.
package_call <- function(name) {
  body <- as.call(c(call(":::", quote(quorvane), as.name(name)), quote(...)))
  eval(call("function", as.pairlist(alist(... = )), body), globalenv())
}

# The (compressed) results of a message stay below about 2 KB, by the
# largest result per task so far, so that a worker writes them at once (see
# above); every worker still gets at least four messages.
result_bytes <- 2000

# Gives the workers `nodes` of a cluster the task function and problem of
# `token`, and waits until each has them. Workers that see this session's
# files read them from a file; the others get them over their connection.
# A large message on the connection takes a while, and an interrupt (a
# terminal's Ctrl-C reaches local workers too) that catches either side in
# the middle of it leaves the cluster unusable; reading a file it cannot
# cut.
send_problem <- function(cluster, nodes, token, fun, problem) {
  file <- tempfile("problem", fileext = ".rds")
  on.exit(unlink(file))
  saveRDS(list(token = token, fun = fun, problem = problem), file, compress = FALSE)
  ask <- function(nodes, name, args) {
    ask_workers(cluster, nodes, package_call(name), args, token, "could not keep the problem:")
  }
  from_file <- unlist(ask(nodes, "worker_read", list(token, file)))
  if (!all(from_file)) ask(nodes[!from_file], "worker_keep", list(token, fun, problem))
  for (node in nodes) remember(cluster[[node]], token = token)
}

# Sends every worker the problem and `fun` of `token` unless it holds them,
# then hands out the tasks, several to a message once the size of a result
# is known; a worker gets the next ones when it returns its results. Each
# message is tagged with the token of this call and its tasks. Clusters
# other than socket clusters get the tasks in chunks of `size`.
cluster_apply <- function(tasks, fun, problem, cluster, size, report, token) {
  if (!socket_nodes(cluster)) {
    return(exported_cluster_apply(tasks, fun, problem, cluster, size, report, token))
  }
  n <- length(tasks)
  results <- vector("list", n)
  drain_cluster(cluster)
  # Workers all on this machine are its cores: those a round leaves idle
  # give its starts threads.
  here <- vapply(cluster, function(node) isTRUE(record_of(node)$local), logical(1))
  if (all(here)) tasks <- with_threads(tasks, start_threads(n, problem, length(cluster)))
  fresh <- which(!vapply(cluster, holds, logical(1), token))
  if (length(fresh)) {
    prepare_cluster(cluster, fresh)
    send_problem(cluster, fresh, token, fun, problem)
  }
  run <- package_call("worker_run")
  size <- 1L
  most <- max(1L, n %/% (4L * length(cluster)))
  largest <- 0
  sent <- 0L
  busy <- logical(length(cluster))
  since <- rep(Sys.time(), length(cluster))
  submit <- function(node) {
    if (sent == n) return(invisible())
    which <- sent + seq_len(min(size, n - sent))
    talk(cluster_send(cluster[[node]], run, list(token, tasks[which]),
                      tag = list(token = token, tasks = which)), cluster, node)
    sent <<- max(which)
    busy[node] <<- TRUE
    since[node] <<- Sys.time()
  }
  for (node in seq_along(cluster)) submit(node)
  done <- 0L
  while (done < n) {
    node <- await(cluster, which(busy), since[busy])
    d <- read_answer(cluster, node)
    busy[node] <- FALSE
    if (!is.list(d$tag) || !identical(d$tag$token, token)) {
      worker_failed(sprintf("%s answered a call it was not given", worker_name(cluster, node)))
    }
    if (inherits(d$value, "try-error")) {
      stop("a start failed on a worker of `cluster`: ", d$value, call. = FALSE)
    }
    if (identical(d$value, worker_interrupted)) {
      worker_failed(sprintf("%s was interrupted (by a SIGINT that did not reach this session, say)",
                            worker_name(cluster, node)),
                    advice = "the cluster can be used again")
    }
    largest <- max(largest, length(d$value) / length(d$tag$tasks))
    size <- as.integer(max(1, min(most, result_bytes %/% largest)))
    results[d$tag$tasks] <- unserialize(memDecompress(d$value, "gzip"))
    done <- done + length(d$tag$tasks)
    submit(node)
    report(results, done)
  }
  results
}

# Other clusters: the problem goes to every worker with each call, and the
# tasks in chunks of `size` through clusterApplyLB.
exported_cluster_apply <- function(tasks, fun, problem, cluster, size, report, token) {
  failed <- function(e) {
    stop("a start failed on a worker of `cluster`: ", conditionMessage(e), call. = FALSE)
  }
  prepare_cluster(cluster)
  tryCatch(parallel::clusterCall(cluster, package_call("worker_keep"), token, fun, problem),
           error = function(e) worker_failed(paste("a worker could not keep the problem:",
                                                   conditionMessage(e))))
  labelled <- label_tasks(tasks, token)
  results <- vector("list", length(tasks))
  for (chunk in split(seq_along(tasks), ceiling(seq_along(tasks) / size))) {
    out <- tryCatch(parallel::clusterApplyLB(cluster, labelled[chunk], package_call("worker_task")),
                    error = failed)
    results[chunk] <- answers_of(out, labelled[chunk], function(what) {
      worker_failed(paste("a worker", what))
    })
    report(results, chunk[length(chunk)])
  }
  results
}

# ---- on the workers -------------------------------------------------------

# What a worker keeps between the messages of one call: its token, task
# function and problem (those of the latest call only).
worker_state <- new.env(parent = emptyenv())

worker_keep <- function(token, fun, problem) {
  worker_state$token <- token
  worker_state$fun <- fun
  worker_state$problem <- problem
  TRUE
}

# Keeps what `file` holds for `token`; FALSE if the worker cannot see it
# (a worker on another machine, say).
worker_read <- function(token, file) {
  kept <- if (file.exists(file)) readRDS(file)
  if (!identical(kept$token, token)) return(FALSE)
  worker_keep(token, kept$fun, kept$problem)
}

check_held <- function(token) {
  if (!identical(worker_state$token, token)) {
    stop("the worker no longer holds the problem of this call; fit again", call. = FALSE)
  }
}

# An interrupt that reaches a worker while it runs a message (and not this
# session) is answered as such, instead of leaving the session waiting for
# an answer that never comes.
worker_interrupted <- "quorvane: the worker was interrupted"

worker_run <- function(token, tasks) {
  check_held(token)
  # Compressed, results stay below the 4 KB that a worker writes at once
  # also for large networks (partitions of thousands of units).
  tryCatch(memCompress(serialize(lapply(tasks, worker_state$fun, worker_state$problem), NULL),
                       "gzip"),
           interrupt = function(i) worker_interrupted)
}

# A labelled task of a cluster other than a socket cluster.
worker_task <- function(x) {
  check_held(x$token)
  future_task(x, worker_state$problem, worker_state$fun)
}
