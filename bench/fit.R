# Default fits of 1000 and 2000 units on 1, 2, 4 and 8 forked cores and a
# PSOCK cluster of 8 (the speed-up over one core, whether every result is
# identical, and the same for the earlier version in QUORVANE_OLD_LIB); then
# starts per second of fit_blockmodel on planted networks of 50, 100 and
# 200 units, on one core and on all cores; then the same fits serially and
# on workers of several kinds (below).
#
#   R_LIBS=<library with quorvane> [QUORVANE_OLD_LIB=<library of the earlier
#   version>] Rscript bench/fit.R [seconds] [tables]
#
# `tables` is "1" for the first table alone (default: all three). In table 2 each
# measurement runs enough random starts to take about `seconds` (default 5)
# on one core; the parallel run does as many starts per core. Its starts
# run the default first-improvement search from random partitions only (no
# structured starts).
suppressPackageStartupMessages(library(quorvane))
options(width = 200)

args <- commandArgs(trailingOnly = TRUE)
bench_dir <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
target <- if (length(args)) as.numeric(args[1]) else 5
tables <- if (length(args) > 1) as.integer(strsplit(args[2], ",")[[1]]) else 1:3
all_cores <- parallel::detectCores()
k <- 3
# A core, a semi-periphery tied to the core only, and a periphery.
image <- matrix(c("com", "com", "nul",
                  "com", "nul", "nul",
                  "nul", "nul", "nul"), 3, byrow = TRUE)

fit_time <- function(net, n_starts, cores) {
  system.time(fit_blockmodel(net, k, blocks = c("nul", "com"),
                             n_starts = n_starts, structured = FALSE, seed = 1,
                             cores = cores, progress = FALSE))[["elapsed"]]
}

if (1 %in% tables) {
  # The planted networks of bench/recovery.R: binary nul/com with p = 0.05,
  # and homogeneity groups of density 0.5 inside, 0.05 outside. Each fit on
  # forked cores runs in a child process of its own (old_fit), and with
  # QUORVANE_OLD_LIB set so does the earlier version's; a PSOCK cluster of 8
  # workers and a future plan of 8 (with future.apply) check, in this
  # process, that they give the same result too.
  source(file.path(bench_dir, "common.R"))
  # A regular model (nul/reg) of the binary network adds starts from
  # regular equivalence, at 1000 units.
  binary <- "planted_network(%d, 4, p = 0.05, seed = 1)"
  cases <- list(
    list(name = "bin p = 0.05", approach = "bin", blocks = "nul', 'com", make = binary),
    list(name = "hom 0.5/0.05", approach = "hom", blocks = "nul', 'com",
         make = paste("planted_network(%d, 4, local({img <- matrix('nul', 4, 4); diag(img) <-",
                      "'avg'; img}), p = 0.05, density = 0.5, seed = 1)")),
    list(name = "nul/reg p = 0.05", approach = "bin", blocks = "nul', 'reg", make = binary,
         units = 1000))
  fit_call <- paste("fit_blockmodel(net, 4, blocks = c('%s'), approach = '%s', seed = 1,",
                    "cores = %d, cluster = %s, progress = FALSE)")
  kept <- c("crit", "partition", "n_starts", "n_reached")
  new_lib <- dirname(getNamespaceInfo("quorvane", "path"))
  cl <- parallel::makePSOCKcluster(8)
  ways <- c(1, 2, 4, 8, "PSOCK 8")
  if (requireNamespace("future.apply", quietly = TRUE)) {
    future::plan(future::multisession, workers = 8)
    ways <- c(ways, "future 8")
  }
  rows <- list()
  for (case in cases) for (n in if (is.null(case$units)) c(1000, 2000) else case$units) {
    make <- sprintf(case$make, n)
    net <- eval(parse(text = make))
    serial <- NULL
    for (cores in ways) {
      cluster <- switch(cores, `PSOCK 8` = "cl", `future 8` = "'future'", "NULL")
      forked <- cluster == "NULL"
      call <- sprintf(fit_call, case$blocks, case$approach, if (forked) as.integer(cores) else 1L,
                      cluster)
      # Forked fits of both versions run in fresh child processes alike: a
      # process that fitted much before forks more slowly.
      new <- if (forked) {
        child <- old_fit(make, call, lib = new_lib)
        list(value = child[kept], seconds = child$seconds)
      } else seconds(eval(parse(text = call)))
      if (is.null(serial)) serial <- new$value
      old <- if (nzchar(old_lib) && forked) old_fit(make, call)
      rows[[length(rows) + 1]] <- data.frame(
        network = case$name, units = n, cores = cores, starts = new$value$n_starts,
        old_seconds = if (is.null(old)) NA else round(old$seconds, 2),
        seconds = round(new$seconds, 2),
        identical = identical(new$value[kept], serial[kept]),
        same_as_old = if (is.null(old)) NA
                      else identical(old[kept[1:3]], new$value[kept[1:3]]))
    }
  }
  parallel::stopCluster(cl)
  if ("future 8" %in% ways) future::plan(future::sequential)
  table <- do.call(rbind, rows)
  first <- function(x) ave(x, table$network, table$units, FUN = function(v) v[1])
  table$old_speed_up <- round(first(table$old_seconds) / table$old_seconds, 2)
  table$speed_up <- round(first(table$seconds) / table$seconds, 2)
  table$over_old_one_core <- round(first(table$old_seconds) / table$seconds, 2)
  cat("Default fits (seed 1) on forked cores, a PSOCK cluster and a future plan: seconds",
      "of the earlier version (old)\nand of this one, speed-ups over one core of the same",
      "version and over the old one core, identical results\n\n")
  print(table, row.names = FALSE)
  cat("\n")
}
if (!any(2:3 %in% tables)) quit(save = "no")

rows <- list()
for (n in c(50, 100, 200)) {
  net <- planted_network(n, k, image, p = 0.1, seed = n)
  # Starts differ in length, so the time of one start is taken from enough
  # of them to last half a second.
  calib <- 2
  while ((secs <- fit_time(net, calib, 1)) < 0.5 && calib < 1024)
    calib <- 2 * calib
  starts <- max(2, round(target * calib / secs))
  for (cores in unique(c(1, all_cores))) {
    n_starts <- starts * cores
    secs <- fit_time(net, n_starts, cores)
    rows[[length(rows) + 1]] <- data.frame(
      units = n, ties = sum(net), cores = cores, starts = n_starts,
      seconds = round(secs, 2), starts_per_second = signif(n_starts / secs, 3))
  }
}
table <- do.call(rbind, rows)
serial <- table$starts_per_second[match(table$units, table$units)]
table$speed_up <- round(table$starts_per_second / serial, 1)
cat(sprintf(paste("fit_blockmodel: binary nul/com blocks, k = %d, planted",
                  "core-periphery networks with noise 0.1; %d cores\n\n"),
            k, all_cores))
print(table, row.names = FALSE)

# ---- workers: serial, forked, PSOCK before and after ------------------------
#
# The same fits (random starts only, and the default with structured and
# perturbed starts) serially, on 2 forked cores, on a PSOCK cluster of 2
# workers and on a future multisession plan of 2 workers (if future.apply
# is installed). The cluster's starts go out as before ("PSOCK old": one
# start per message, each carrying the problem and the task function) and
# as now ("PSOCK": the problem once per fit, then several starts to a
# message); the old protocol is put in place of the package's own for its
# rows only.
old_cluster_apply <- function(tasks, fun, problem, cluster, report, token) {
  q <- asNamespace("quorvane")
  n <- length(tasks)
  results <- vector("list", n)
  q$drain_cluster(cluster)
  q$prepare_cluster(cluster)
  token <- q$new_token()
  send <- utils::getFromNamespace("sendCall", "parallel")
  submit <- function(node, i) {
    send(cluster[[node]], fun, list(tasks[[i]], problem), tag = list(token = token, task = i))
  }
  for (i in seq_len(min(n, length(cluster)))) submit(i, i)
  sent <- min(n, length(cluster))
  for (done in seq_len(n)) {
    d <- utils::getFromNamespace("recvOneResult", "parallel")(cluster)
    results[[d$tag$task]] <- d$value
    if (sent < n) {
      sent <- sent + 1L
      submit(d$node, sent)
    }
  }
  results
}

with_protocol <- function(old, expr) {
  if (!old) return(expr)
  new <- utils::getFromNamespace("cluster_apply", "quorvane")
  utils::assignInNamespace("cluster_apply", old_cluster_apply, "quorvane")
  on.exit(utils::assignInNamespace("cluster_apply", new, "quorvane"))
  expr
}

cl <- parallel::makePSOCKcluster(2)
invisible(parallel::clusterEvalQ(cl, suppressPackageStartupMessages(library(quorvane))))
ways <- list(serial = list(), `forked (2)` = list(cores = 2),
             `PSOCK old (2)` = list(cluster = cl, old = TRUE), `PSOCK (2)` = list(cluster = cl))
if (requireNamespace("future.apply", quietly = TRUE)) {
  future::plan(future::multisession, workers = 2)
  ways$`future multisession (2)` <- list(cluster = "future")
}
rows <- list()
for (case in list(c(30, 500), c(200, 100))) {
  net <- planted_network(case[1], k, image, p = 0.1, seed = case[1])
  for (structured in c(FALSE, TRUE)) {
    seconds <- vapply(ways, function(way) {
      args <- list(net, k, n_starts = case[2], structured = structured, seed = 1,
                   progress = FALSE, cores = if (is.null(way$cores)) 1 else way$cores,
                   cluster = way$cluster)
      # The best of three runs.
      min(replicate(3, system.time(with_protocol(isTRUE(way$old),
                                                 do.call(fit_blockmodel, args)))[["elapsed"]]))
    }, double(1))
    rows[[length(rows) + 1]] <- data.frame(
      units = case[1], random_starts = case[2], structured = structured, way = names(ways),
      seconds = round(seconds, 3), speed_up = round(seconds[1] / seconds, 2))
  }
}
parallel::stopCluster(cl)
if (requireNamespace("future.apply", quietly = TRUE)) future::plan(future::sequential)
cat("\nfit_blockmodel on workers: the same fits serially, on 2 forked cores, on a",
    "PSOCK cluster of 2 workers\nas before (old) and as now, and on a future plan of",
    "2 workers; speed_up = serial seconds / seconds (best of 3 runs)\n\n")
print(do.call(rbind, rows), row.names = FALSE)
