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
  switch(backend$kind,
         forked = forked_apply(tasks, fun, problem, backend$workers, every, report),
         cluster = cluster_apply(tasks, fun, problem, backend$cluster, report, token),
         future = future_apply(tasks, fun, problem, report, token))
}

# ---- forked local cores ---------------------------------------------------

# mclapply in chunks of `size` tasks. A worker that dies (killed, out of
# memory) delivers nothing; that is reported as such, not as a missing value.
forked_apply <- function(tasks, fun, problem, cores, size, report) {
  n <- length(tasks)
  results <- vector("list", n)
  for (chunk in split(seq_len(n), ceiling(seq_len(n) / size))) {
    out <- withCallingHandlers(
      parallel::mclapply(tasks[chunk], fun, problem = problem, mc.cores = cores,
                         mc.set.seed = FALSE),
      warning = function(w) {
        if (grepl("values of the job will be affected", conditionMessage(w))) {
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
  labelled <- Map(function(task, i) list(task = task, token = token, i = i),
                  tasks, seq_along(tasks))
  out <- tryCatch(
    future.apply::future_lapply(labelled, future_task, problem = problem, fun = fun,
                                future.seed = FALSE, future.packages = "quorvane"),
    FutureError = function(e) plan_failed(paste0("the future plan failed (",
                                                 conditionMessage(e), ")")))
  mine <- vapply(seq_along(out), function(i) {
    is.list(out[[i]]) && identical(out[[i]]$token, token) && identical(out[[i]]$i, i)
  }, logical(1))
  if (length(out) != length(tasks) || !all(mine)) {
    plan_failed("a worker of the plan answered for another call")
  }
  results <- lapply(out, `[[`, "value")
  report(results, length(tasks))
  results
}

future_task <- function(x, problem, fun) {
  list(token = x$token, i = x$i, value = fun(x$task, problem))
}

# ---- clusters -------------------------------------------------------------

# No exported function of parallel can send a call without waiting for its
# answer, tag it, or read what an interrupted call left behind (nor can a
# future plan on a cluster, which then fails), so the conversation with the
# workers is written here. Socket workers (PSOCK and fork clusters) get
# their messages as parallel would send them, but each written at once:
# serializing into the connection writes 4 KB pieces, and every piece after
# the first then waits about 40 ms for the worker to acknowledge it (Nagle's
# algorithm against delayed acknowledgements) -- which also leaves an
# interrupt time to cut the message. Other clusters (MPI, say) use
# parallel's own unexported sending and receiving.
parallel_internal <- function(name) utils::getFromNamespace(name, "parallel")

# Connections on which an interrupt cut a message halfway. The worker then
# waits for the rest of it, or the next read starts in its middle, so any
# later conversation would hang or misread; such clusters are refused.
cut_connections <- new.env(parent = emptyenv())
cut_connections$ids <- list()

connection_id <- function(node) attr(node$con, "conn_id")

is_cut <- function(node) {
  id <- connection_id(node)
  !is.null(id) && any(vapply(cut_connections$ids, identical, logical(1), id))
}

# Runs one send or receive on `node`; an interrupt before it is complete
# marks the connection as cut, and goes on as usual.
on_wire <- function(node, expr) {
  withCallingHandlers(expr, interrupt = function(i) {
    id <- connection_id(node)
    if (!is.null(id)) cut_connections$ids <- c(cut_connections$ids, list(id))
  })
}

socket_nodes <- function(nodes) {
  all(vapply(nodes, function(node) inherits(node$con, "sockconn"), logical(1)))
}

cluster_send <- function(node, fun, args, tag) {
  if (!socket_nodes(list(node))) {
    return(on_wire(node, parallel_internal("sendCall")(node, fun, args, tag = tag)))
  }
  message <- list(type = "EXEC", tag = NULL,
                  data = list(fun = fun, args = args, return = TRUE, tag = tag))
  write_message(node, serialize(message, NULL, xdr = !inherits(node, "SOCK0node")))
}

# R waits for a socket before it writes or reads, and an interrupt that
# came in the meantime (while R code ran) is raised in that wait. A wait of
# a microsecond just before lets it arrive there, before the message,
# instead of in the write's own wait, where the connection would have to be
# taken for cut.
write_message <- function(node, bytes) {
  socketSelect(list(node$con), write = TRUE, timeout = 1e-6)
  on_wire(node, writeBin(bytes, node$con))
}

# The next result from one of the nodes: list(value, node, tag). Waiting for
# a message to begin can be interrupted without harm; reading it is on the
# wire.
cluster_receive_any <- function(cluster) {
  if (!socket_nodes(cluster)) return(parallel_internal("recvOneResult")(cluster))
  cons <- lapply(cluster, function(node) node$con)
  repeat {
    ready <- socketSelect(cons)
    if (any(ready)) break
  }
  i <- which(ready)[1]
  d <- on_wire(cluster[[i]], unserialize(cons[[i]]))
  list(value = d$value, node = i, tag = d$tag)
}

cluster_receive <- function(node) {
  if (!socket_nodes(list(node))) return(parallel_internal("recvResult")(node))
  cluster_receive_any(list(node))$value
}

# Calls on clusters are numbered, so that each carries a token of its own.
cluster_calls <- new.env(parent = emptyenv())
cluster_calls$count <- 0

new_token <- function() {
  cluster_calls$count <- cluster_calls$count + 1
  sprintf("quorvane %d.%.0f", Sys.getpid(), cluster_calls$count)
}

worker_failed <- function(what) {
  stop_arg("cluster", "cannot run the starts: ", what, "; stop it with ",
           "parallel::stopCluster() and make a new cluster, or fit without `cluster`")
}

# Guards a conversation with the workers: a lost connection or an error
# while sending or receiving means that a worker failed.
talk <- function(expr) {
  tryCatch(expr, error = function(e) {
    worker_failed(paste0("a worker failed (", conditionMessage(e), ")"))
  })
}

# Each worker answers a call sent now after every call sent to it before,
# so reading up to that answer leaves its connection empty.
drain_cluster <- function(cluster) {
  cut <- which(vapply(cluster, is_cut, logical(1)))
  if (length(cut)) {
    worker_failed(sprintf(paste("an interrupt cut a message to or from worker %d halfway,",
                                "so its connection can no longer be read"), cut[1]))
  }
  token <- new_token()
  talk({
    for (node in cluster) cluster_send(node, base::identity, list(token), tag = token)
    for (node in cluster) repeat if (identical(cluster_receive(node), token)) break
  })
}

# Makes sure that every worker of a cluster has this package loaded, from
# the library this session loaded it from when the worker lacks it.
prepare_cluster <- function(cluster) {
  lib <- dirname(getNamespaceInfo("quorvane", "path"))
  load <- function(lib) {
    if (!requireNamespace("quorvane", quietly = TRUE) && dir.exists(lib)) {
      .libPaths(c(lib, .libPaths()))
    }
    loadNamespace("quorvane")
    invisible(NULL)
  }
  environment(load) <- globalenv()
  tryCatch(parallel::clusterCall(cluster, load, lib), error = function(e) {
    stop_arg("cluster", "cannot run the starts: ", conditionMessage(e))
  })
  invisible(NULL)
}

# The token whose problem each worker holds, by connection.
held_problems <- new.env(parent = emptyenv())
held_problems$ids <- list()
held_problems$tokens <- character(0)

holds <- function(node, token) {
  id <- connection_id(node)
  at <- which(vapply(held_problems$ids, identical, logical(1), id))
  !is.null(id) && length(at) > 0 && identical(held_problems$tokens[at[1]], token)
}

set_held <- function(node, token) {
  id <- connection_id(node)
  if (is.null(id)) return(invisible())
  at <- which(vapply(held_problems$ids, identical, logical(1), id))
  if (!length(at)) {
    at <- length(held_problems$ids) + 1L
    held_problems$ids[[at]] <- id
  }
  held_problems$tokens[at[1]] <- token
}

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
    talk(for (node in nodes) cluster_send(cluster[[node]], package_call(name), args,
                                          tag = token))
    lapply(nodes, function(node) {
      reply <- talk(cluster_receive(cluster[[node]]))
      if (inherits(reply, "try-error")) {
        worker_failed(paste("a worker could not keep the problem:", reply))
      }
      reply
    })
  }
  from_file <- unlist(ask(nodes, "worker_read", list(token, file)))
  if (!all(from_file)) ask(nodes[!from_file], "worker_keep", list(token, fun, problem))
  for (node in nodes) set_held(cluster[[node]], token)
}

# Sends every worker the problem and `fun` of `token` unless it holds them,
# then hands out the tasks, several to a message once the size of a result
# is known; a worker gets the next ones when it returns its results. Each
# message is tagged with the token of this call and its tasks.
cluster_apply <- function(tasks, fun, problem, cluster, report, token) {
  n <- length(tasks)
  results <- vector("list", n)
  drain_cluster(cluster)
  fresh <- which(!vapply(cluster, holds, logical(1), token))
  if (length(fresh)) {
    prepare_cluster(cluster[fresh])
    send_problem(cluster, fresh, token, fun, problem)
  }
  run <- package_call("worker_run")
  size <- 1L
  most <- max(1L, n %/% (4L * length(cluster)))
  largest <- 0
  sent <- 0L
  submit <- function(node) {
    if (sent == n) return(invisible())
    which <- sent + seq_len(min(size, n - sent))
    talk(cluster_send(cluster[[node]], run, list(token, tasks[which]),
                      tag = list(token = token, tasks = which)))
    sent <<- max(which)
  }
  for (node in seq_along(cluster)) submit(node)
  done <- 0L
  while (done < n) {
    d <- talk(cluster_receive_any(cluster))
    if (!is.list(d$tag) || !identical(d$tag$token, token)) {
      worker_failed("a worker answered a call it was not given")
    }
    if (inherits(d$value, "try-error")) {
      stop("a start failed on a worker of `cluster`: ", d$value, call. = FALSE)
    }
    largest <- max(largest, length(d$value) / length(d$tag$tasks))
    size <- as.integer(max(1, min(most, result_bytes %/% largest)))
    results[d$tag$tasks] <- unserialize(memDecompress(d$value, "gzip"))
    done <- done + length(d$tag$tasks)
    submit(d$node)
    report(results, done)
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

worker_run <- function(token, tasks) {
  if (!identical(worker_state$token, token)) {
    stop("the worker no longer holds the problem of this call; fit again", call. = FALSE)
  }
  # Compressed, results stay below the 4 KB that a worker writes at once
  # also for large networks (partitions of thousands of units).
  memCompress(serialize(lapply(tasks, worker_state$fun, worker_state$problem), NULL), "gzip")
}
