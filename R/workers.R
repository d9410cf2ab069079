# Running the starts of a fit: serially, on forked local cores, or on a
# cluster whose workers are handed one start at a time as they become free.
# Every result is matched to its task, and a cluster is first drained of
# results still queued from an earlier call (an interrupted fit, say), so
# that no result is ever read as the answer to another call.

# Applies `fun` to every task, serially with a progress bar, or in parallel
# with a line of progress about twenty times.
run_starts <- function(tasks, problem, cores, cluster, progress, fun = fit_one_start,
                       label = "starts") {
  n <- length(tasks)
  if (is.null(cluster) && cores == 1L) {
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
  workers <- if (is.null(cluster)) cores else length(cluster)
  # About twenty reports, each after a multiple of the number of workers.
  every <- if (progress) workers * max(1L, ceiling(n / (workers * 20))) else n
  report <- function(results, done) {
    if (!progress || (done %% every != 0 && done != n)) return(invisible())
    best <- min(vapply(results[!vapply(results, is.null, logical(1))],
                       function(r) min(r$crit), double(1)))
    message(sprintf("quorvane: %d of %d %s done, best criterion %s",
                    done, n, label, format(best)))
  }
  if (is.null(cluster)) {
    forked_apply(tasks, fun, problem, cores, every, report)
  } else {
    cluster_apply(tasks, fun, problem, cluster, report)
  }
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

# ---- clusters -------------------------------------------------------------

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

# parallel's own sending and receiving of calls on cluster connections.
cluster_send <- function(node, fun, args, tag) {
  on_wire(node, parallel_internal("sendCall")(node, fun, args, tag = tag))
}

# The next result from one of the nodes: list(value, node, tag). Waiting for
# a message to begin can be interrupted without harm; reading it is on the
# wire. Nodes without sockets are left to parallel's own receiving.
cluster_receive_any <- function(cluster) {
  if (!socket_nodes(cluster)) return(parallel_internal("recvOneResult")(cluster))
  cons <- lapply(cluster, function(node) node$con)
  repeat {
    ready <- socketSelect(cons)
    if (any(ready)) break
  }
  i <- which(ready)[1]
  d <- on_wire(cluster[[i]], parallel_internal("recvData")(cluster[[i]]))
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

# Hands the tasks out one at a time, each tagged with the token of this call
# and its index; a worker gets the next task when it returns a result.
cluster_apply <- function(tasks, fun, problem, cluster, report) {
  n <- length(tasks)
  results <- vector("list", n)
  drain_cluster(cluster)
  prepare_cluster(cluster)
  token <- new_token()
  submit <- function(node, i) {
    cluster_send(cluster[[node]], fun, list(tasks[[i]], problem),
                 tag = list(token = token, task = i))
  }
  talk(for (i in seq_len(min(n, length(cluster)))) submit(i, i))
  sent <- min(n, length(cluster))
  for (done in seq_len(n)) {
    d <- talk(cluster_receive_any(cluster))
    if (!is.list(d$tag) || !identical(d$tag$token, token)) worker_failed("a worker answered a call it was not given")
    if (inherits(d$value, "try-error")) {
      stop("a start failed on a worker of `cluster`: ", d$value, call. = FALSE)
    }
    results[[d$tag$task]] <- d$value
    if (sent < n) {
      sent <- sent + 1L
      talk(submit(d$node, sent))
    }
    report(results, done)
  }
  results
}
