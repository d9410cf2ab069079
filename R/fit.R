# Fitting: local optimisation from many starting partitions, each start on
# its own random-number stream so that the result does not depend on how
# the starts are spread over workers.

# ---- starting partitions --------------------------------------------------

# Random cluster numbers 1..k for n units, every cluster with at least
# max(1, min_units) and at most max_units units.
random_clusters <- function(n, k, min_units, max_units) {
  size <- rep(max(1L, min_units), k)
  rest <- n - sum(size)
  if (max_units >= n) {
    size <- size + tabulate(sample.int(k, rest, replace = TRUE), k)
    rest <- 0L
  }
  for (u in seq_len(rest)) {
    room <- which(size < max_units)
    c <- room[sample.int(length(room), 1L)]
    size[c] <- size[c] + 1L
  }
  sample(rep.int(seq_len(k), size))
}

check_sizes <- function(codes, k, min_units, max_units, arg) {
  size <- tabulate(codes, k)
  if (any(size < min_units | size > max_units)) {
    stop_arg(arg, sprintf("has cluster sizes %s outside min_units = %d and max_units = %d",
                          paste(size, collapse = ", "), min_units, max_units))
  }
}

# Given starting partitions as cluster numbers of the (embedded) units.
parse_starts <- function(starts, net, k, limits) {
  if (is.matrix(starts) && !net$two_mode) {
    starts <- lapply(seq_len(nrow(starts)), function(i) starts[i, ])
  }
  if (!is.list(starts) || is.data.frame(starts) || length(starts) == 0) {
    stop_arg("starts", "must be a non-empty list of partitions",
             if (!net$two_mode) " or a matrix with one partition per row")
  }
  lapply(seq_along(starts), function(i) {
    arg <- sprintf("starts[[%d]]", i)
    part <- parse_partition(starts[[i]], net, arg)
    for (mode in if (net$two_mode) c("rows", "cols") else "rows") {
      p <- part[[mode]]
      where <- if (net$two_mode) paste0(arg, "$", mode) else arg
      kk <- k[[mode]]
      if (p$k != kk) {
        stop_arg(where, sprintf("has %s; it cannot form k = %s",
                                counted(p$k, "distinct label"), counted(kk, "cluster")))
      }
      check_sizes(p$codes, kk, limits$min, limits$max[[mode]], where)
    }
    if (net$two_mode) c(part$rows$codes, k$rows + part$cols$codes) else part$rows$codes
  })
}

# ---- one start ------------------------------------------------------------

# Renumbers clusters by first appearance (separately for row and column
# units of a two-mode problem) when cluster numbers carry no meaning.
canonical_codes <- function(codes, problem) {
  if (!problem$exchangeable) return(codes)
  first <- function(x) match(x, unique(x))
  if (is.null(problem$nr)) return(first(codes))
  rows <- seq_len(problem$nr)
  c(first(codes[rows]), problem$kr + first(codes[-rows] - problem$kr))
}

# The criterion as evaluate_blockmodel computes it: on the network itself
# (not the embedding), units of a cluster in ascending order.
canonical_crit <- function(codes, problem) {
  e <- problem$eval
  if (is.null(problem$nr)) {
    return(native_crit(e$M, e$arrays, codes, problem$k, codes, problem$k)$crit)
  }
  rows <- seq_len(problem$nr)
  native_crit(e$M, e$arrays, codes[rows], problem$kr,
              codes[-rows] - problem$kr, problem$k - problem$kr)$crit
}

# One start: its partition (given, a perturbed copy of a found one, or
# random), the search, and the criterion of every partition found.
fit_one_start <- function(task, problem) {
  with_stream(task$stream, {
    codes <- task$start
    if (!is.null(task$perturb)) codes <- perturb_codes(task$perturb, task$units, problem)
    if (is.null(codes)) {
      codes <- if (is.null(problem$nr)) {
        random_clusters(problem$n, problem$k, problem$min_units, problem$max_units)
      } else {
        kc <- problem$k - problem$kr
        c(random_clusters(problem$nr, problem$kr, problem$min_units, problem$max_units),
          problem$kr + random_clusters(problem$n - problem$nr, kc, problem$min_units,
                                       problem$max_units))
      }
    }
    out <- native_search(codes, problem)
  })
  found <- unique(lapply(out$found, canonical_codes, problem = problem))
  list(found = found, crit = vapply(found, canonical_crit, double(1), problem = problem),
       passes = out$passes, ties = out$ties)
}

# ---- the exported function ------------------------------------------------

model_dots <- c("diag", "weights", "prespec", "summary", "deviation", "centre", "joint")

fit_blockmodel <- function(network, k, blocks = c("nul", "com"), approach = "bin", ...,
                           threshold = 0, attr = NULL, directed = TRUE, n_starts = NULL,
                           starts = NULL,
                           structured = is.null(starts), method = c("first", "several"),
                           incremental = TRUE, min_units = 1, max_units = NULL,
                           max_best = 10, seed = NULL, cores = 1, cluster = NULL,
                           progress = interactive(), keep_starts = FALSE) {
  dots <- list(...)
  if (length(dots) && (is.null(names(dots)) || any(!nzchar(names(dots))))) {
    stop("model settings in `...` must be named (", paste(model_dots, collapse = ", "),
         ")", call. = FALSE)
  }
  bad <- setdiff(names(dots), model_dots)
  if (length(bad)) {
    stop(sprintf("unknown argument `%s`; `...` takes the model settings %s", bad[1],
                 paste(model_dots, collapse = ", ")), call. = FALSE)
  }
  ks <- parse_k(k, network, attr, directed)
  net <- ks$net
  settings <- utils::modifyList(
    model_arguments(blocks, approach, threshold, NULL, NULL, 1, "max", "ss", "own", FALSE),
    dots, keep.null = TRUE)
  if (is.null(settings$diag)) settings$diag <- default_diag(net)

  if (!is.character(method) || !(method[1] %in% c("first", "several"))) {
    stop_arg("method", "must be \"first\" or \"several\"")
  }
  opts <- list(
    method = method[1], incremental = check_flag(incremental, "incremental"),
    structured = check_flag(structured, "structured"),
    progress = check_flag(progress, "progress"),
    keep_starts = check_flag(keep_starts, "keep_starts"),
    max_best = check_count(max_best, "max_best"),
    cores = check_count(cores, "cores", 1, 1024), cluster = cluster,
    n_starts = if (is.null(starts) && !is.null(n_starts)) check_count(n_starts, "n_starts"),
    starts = starts)
  if (opts$cores > 1L && is.null(cluster) && .Platform$OS.type == "windows") {
    stop_arg("cores", "> 1 needs forked workers, which Windows does not have; ",
             "pass a cluster from parallel::makePSOCKcluster() as `cluster` instead")
  }
  # A cluster's nodes are lists (a connection each, for socket clusters).
  if (!is.null(cluster) && (!inherits(cluster, "cluster") || length(cluster) == 0 ||
                            !all(vapply(cluster, is.list, logical(1))))) {
    stop_arg("cluster", "must be a cluster from parallel::makeCluster, or NULL")
  }
  opts$seed <- check_seed(seed)
  if (is.null(opts$seed)) opts$seed <- sample.int(native_limit, 1L)
  n_mode <- c(rows = net$nr, cols = net$nc)
  opts$min_units <- check_count(min_units, "min_units", 0, max(n_mode))
  if (!is.null(max_units)) opts$max_units <- check_count(max_units, "max_units", 1, native_limit)

  # Each fit of a range keeps the call of its own k, for update().
  call <- match.call()
  fits <- lapply(ks$k, function(kk) {
    fit <- fit_k(net, kk, settings, opts)
    fit$call <- call
    if (length(ks$k) > 1) {
      fit$call$k <- if (net$two_mode) c(rows = kk[1], cols = kk[2]) else kk
    }
    fit
  })
  trivial <- vapply(fits, is_trivial, logical(1))
  if (any(trivial)) {
    warn_trivial(fits[trivial], ks$labels[trivial], length(fits) > 1, opts$structured)
  }
  if (length(fits) == 1) return(fits[[1]])
  fit_range(fits, ks, call)
}

# The numbers of clusters asked for: one or several counts for a one-mode
# network; c(rows, cols) for a two-mode network (a named c(rows =, cols =)
# also makes a square network two-mode), or several such pairs as the rows
# of a two-column matrix or data frame. Returns the network as well, since
# whether it is two-mode depends on k.
parse_k <- function(k, network, attr = NULL, directed = TRUE) {
  pairs <- is.matrix(k) || is.data.frame(k)
  if (pairs) {
    if (ncol(k) != 2 || nrow(k) == 0) {
      stop_arg("k", "as a matrix or data frame must have two columns, rows and cols")
    }
    if (setequal(colnames(k), c("rows", "cols"))) k <- k[, c("rows", "cols")]
    k <- as.matrix(k)
  }
  if (!is.numeric(k) || length(k) == 0 || anyNA(k)) {
    stop_arg("k", "must be a number of clusters, or c(rows, cols) for a two-mode network")
  }
  named_pair <- !pairs && length(k) == 2 && setequal(names(k), c("rows", "cols"))
  net <- as_network(network, two_mode = pairs || named_pair, attr = attr, directed = directed)
  if (net$two_mode) {
    if (!pairs && length(k) != 2) stop_arg("k", "must be c(rows, cols) for a two-mode network")
    if (named_pair) k <- k[c("rows", "cols")]
    k <- if (pairs) k else matrix(k, 1)
    one <- nrow(k) == 1
    out <- lapply(seq_len(nrow(k)), function(i) {
      at <- function(j) if (one) sprintf("k[%d]", j) else sprintf("k[%d, %d]", i, j)
      c(check_count(k[i, 1], at(1), 1, net$nr), check_count(k[i, 2], at(2), 1, net$nc))
    })
    labels <- vapply(out, paste, character(1), collapse = "x")
  } else {
    out <- lapply(seq_along(k), function(i) {
      check_count(k[i], if (length(k) == 1) "k" else sprintf("k[%d]", i), 1, net$nr)
    })
    labels <- as.character(unlist(out))
  }
  if (anyDuplicated(labels)) {
    stop_arg("k", "names the number of clusters ", labels[anyDuplicated(labels)], " twice")
  }
  list(net = net, k = out, labels = labels)
}

# One fit of kk clusters (c(rows, cols) for a two-mode network).
fit_k <- function(net, kk, settings, opts) {
  kr <- kk[1]
  kc <- if (net$two_mode) kk[2] else kr
  # Size limits of clusters, per mode.
  n_mode <- c(rows = net$nr, cols = net$nc)
  k_mode <- c(rows = kr, cols = kc)
  min_units <- opts$min_units
  max_units <- opts$max_units
  limits <- list(min = min_units, max = n_mode)
  if (!is.null(max_units)) limits$max[] <- max_units
  for (mode in if (net$two_mode) names(n_mode) else "rows") {
    what <- if (net$two_mode) sprintf(" for the %s", mode) else ""
    if (k_mode[[mode]] * min_units > n_mode[[mode]]) {
      stop_arg("min_units", sprintf("= %d is too large: %s of at least %s would need %s%s, and there are %d",
                                    min_units, counted(k_mode[[mode]], "cluster"),
                                    counted(min_units, "unit"),
                                    counted(k_mode[[mode]] * min_units, "unit"),
                                    what, n_mode[[mode]]))
    }
    if (k_mode[[mode]] * as.double(limits$max[[mode]]) < n_mode[[mode]]) {
      stop_arg("max_units", sprintf("= %d is too small: %s of at most %s cannot hold %s%s",
                                    limits$max[[mode]], counted(k_mode[[mode]], "cluster"),
                                    counted(limits$max[[mode]], "unit"),
                                    counted(n_mode[[mode]], "unit"), what))
    }
    if (min_units > limits$max[[mode]]) stop_arg("min_units", "must not exceed max_units")
  }

  model <- build_model(net, kr, kc, settings)
  values <- model_network(net$M, model)
  given <- if (!is.null(opts$starts)) parse_starts(opts$starts, net, as.list(k_mode), limits)

  # The search runs on one-mode networks; a two-mode network is embedded as
  # rows and columns of one network, moves only within either kind.
  K <- if (net$two_mode) kr + kc else kr
  N <- if (net$two_mode) net$nr + net$nc else net$nr
  if (as.double(N) * K > native_limit || as.double(N) * N * net$nRel > native_limit) {
    stop_arg("network", "is too large")
  }
  # "several" stores its best partitions in one vector of N x max_best.
  method <- opts$method
  max_best <- opts$max_best
  if (method == "several" && as.double(N) * max_best > native_limit) {
    stop_arg("max_best", sprintf("is too large for %s", counted(N, "unit")))
  }
  # Every start keeps the partitions it found; while a start of "several"
  # runs, its worker holds three copies of that vector (the argument, the
  # copy .C makes, the matrix read from it).
  kept <- 4 * N * (1 + if (method == "several") max_best else 0) + 2048
  running <- if (method == "several") 3 * 4 * as.double(N) * max_best * opts$cores else 0
  n_asked <- if (!is.null(given)) length(given)
             else if (is.null(opts$n_starts)) default_starts(N) else opts$n_starts
  check_network_memory(as.double(N) * N * net$nRel, "fit",
                       if (is.null(given)) "n_starts" else "starts",
                       sprintf("%s on %s", counted(n_asked, "start"), counted(N, "unit")),
                       extra = kept * n_asked + running)
  problem <- list(n = N, k = K, method = method, incremental = as.integer(opts$incremental),
                  min_units = min_units, max_best = max_best,
                  max_units = if (is.null(max_units)) as.integer(N) else max_units,
                  exchangeable = model$exchangeable,
                  eval = list(M = values, arrays = blockmodel_arrays(model)))
  if (net$two_mode) {
    M <- array(0, c(N, N, net$nRel))
    M[seq_len(net$nr), net$nr + seq_len(net$nc), ] <- values
    kind <- rep(1:2, c(kr, kc))
    problem <- c(problem, list(M = M, arrays = blockmodel_arrays(embedded_model(model)),
                               move_allowed = as.integer(outer(kind, kind, "==")),
                               nr = net$nr, kr = kr))
  } else {
    problem <- c(problem, list(M = values, arrays = problem$eval$arrays,
                               move_allowed = rep(1L, K * K)))
  }

  tasks <- if (is.null(given)) {
    n_random <- if (is.null(opts$n_starts)) default_starts(N) else opts$n_starts
    rep(list(list(start = NULL, origin = "random")), n_random)
  } else lapply(given, function(codes) list(start = codes, origin = "given"))
  if (opts$structured) tasks <- c(tasks, structured_starts(net, problem, model))
  plan <- perturb_plan(N)
  if (!opts$structured) plan$rounds <- 0L
  run <- function(tasks, label) {
    run_starts(tasks, problem, opts$cores, opts$cluster, opts$progress, label = label)
  }
  streams <- function(i) start_streams(opts$seed, max(i))[i]
  searched <- search_with_rounds(tasks, run, streams, plan)
  tasks <- searched$tasks
  results <- searched$results
  n_starts <- length(tasks)

  crit <- vapply(results, function(r) r$crit[1], double(1))
  best <- suppressWarnings(min(crit, na.rm = TRUE))
  reached <- !is.na(crit) & crit == best
  if (!any(reached)) reached[1] <- TRUE
  # Distinct partitions with the best criterion, in the order of the starts.
  found <- unlist(lapply(results, function(r) r$found[!is.na(r$crit) & r$crit == best]),
                  recursive = FALSE)
  found <- utils::head(unique(found), max_best)
  if (!length(found)) found <- list(results[[1]]$found[[1]])

  as_part <- function(codes) {
    label <- function(x, k) list(codes = x, k = k, clusters = seq_len(k))
    if (!net$two_mode) return(list(rows = label(codes, K), cols = label(codes, K)))
    rows <- seq_len(net$nr)
    list(rows = label(codes[rows], kr), cols = label(codes[-rows] - kr, kc))
  }
  fit <- blockmodel_result(net, model, as_part(found[[1]]))
  fit$best_partitions <- lapply(found, function(codes) {
    p <- as_part(codes)
    if (net$two_mode) {
      list(rows = stats::setNames(p$rows$codes, net$rows),
           cols = stats::setNames(p$cols$codes, net$cols))
    } else stats::setNames(p$rows$codes, net$rows)
  })
  fit$n_reached <- sum(reached)
  fit$n_starts <- n_starts
  origin <- vapply(tasks, `[[`, character(1), "origin")
  fit$spread <- start_spread(origin, crit, lapply(results, function(r) r$found[[1]]))
  if (opts$keep_starts) {
    fit$starts <- data.frame(
      start = seq_len(n_starts), crit = crit,
      passes = vapply(results, `[[`, integer(1), "passes"),
      ties = vapply(results, `[[`, integer(1), "ties"), best = reached, origin = origin)
    fit$starts$partition <- lapply(results, function(r) {
      p <- as_part(r$found[[1]])
      if (net$two_mode) list(rows = p$rows$codes, cols = p$cols$codes) else p$rows$codes
    })
  }
  fit$settings$fit <- list(method = method, incremental = opts$incremental,
                           structured = opts$structured, min_units = min_units,
                           max_units = max_units, max_best = max_best, seed = opts$seed)
  class(fit) <- c("quorvane_fit", class(fit))
  fit
}
