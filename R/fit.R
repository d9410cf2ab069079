# Fitting: local optimisation from many starting partitions, each start on
# its own random-number stream so that the result does not depend on how
# the starts are spread over workers. A fit of one k runs in named steps:
# the size limits, the search problem (problem.R), the starts (starts.R),
# the search and its rounds (search.R), and the result (result.R).

model_dots <- c("diag", "weights", "prespec", "summary", "deviation", "centre", "joint")

fit_blockmodel <- function(network, k, blocks = c("nul", "com"), approach = "bin", ...,
                           threshold = 0, attr = NULL, transform = "none", directed = TRUE,
                           n_starts = NULL,
                           starts = NULL,
                           structured = is.null(starts), method = c("first", "several"),
                           incremental = TRUE, min_units = 1, max_units = NULL,
                           max_best = 10, seed = NULL, cores = 1, cluster = NULL,
                           time_limit = NULL, progress = interactive(),
                           keep_starts = FALSE,
                           check_memory = getOption("quorvane.check_memory", TRUE)) {
  dots <- check_model_dots(list(...))
  ks <- parse_k(k, network, attr, directed)
  net <- ks$net
  settings <- utils::modifyList(
    model_arguments(blocks, approach, threshold, NULL, NULL, 1, "max", "ss", "own", FALSE,
                    transform),
    dots, keep.null = TRUE)
  if (is.null(settings$diag)) settings$diag <- default_diag(net)
  opts <- fit_options(net, n_starts, starts, structured, method, incremental, min_units,
                      max_units, max_best, seed, cores, cluster, time_limit, progress,
                      keep_starts, check_memory)
  # Size limits that some k of a range cannot meet fail before any fit runs.
  for (kk in ks$k) check_limits(net, mode_k(kk), opts)
  # The arguments as evaluated, which update() and compare_random() refit
  # with; the workers change no result and are given anew.
  arguments <- c(mget(setdiff(names(formals(fit_blockmodel)),
                              c("network", "...", "cores", "cluster", "progress")),
                      environment()), dots)
  # The seed drawn, and no time limit as NULL (time_limit = Inf).
  arguments[c("seed", "time_limit")] <- list(opts$seed, opts$time_limit)
  fits <- lapply(ks$k, function(kk) {
    fit <- fit_k(net, kk, settings, opts)
    fit$arguments <- arguments
    fit$arguments$k <- k_value(kk, net$two_mode)
    fit
  })
  # Each fit keeps the network; the dense copy read from `network` can go.
  ks$net <- net <- NULL
  call <- match.call()
  fits <- with_calls(fits, call)
  warn_notes(fits, ks$labels)
  message_sparse(fits, ks$labels)
  message_cellwise(fits)
  trivial <- vapply(fits, is_trivial, logical(1))
  if (any(trivial)) {
    warn_trivial(fits[trivial], ks$labels[trivial], length(fits) > 1, opts$structured)
  }
  if (length(fits) == 1) return(fits[[1]])
  fit_range(fits, ks, call)
}

# kk clusters as the `k` of a fit: a number, or c(rows =, cols =) for a
# two-mode network.
k_value <- function(kk, two_mode) if (two_mode) c(rows = kk[1], cols = kk[2]) else kk

# Each fit of a range keeps the call of its own k, for update().
with_calls <- function(fits, call) {
  lapply(fits, function(fit) {
    fit$call <- call
    if (length(fits) > 1) fit$call$k <- fit$arguments$k
    fit
  })
}

# kk clusters as c(rows =, cols =): the same count twice for one-mode.
mode_k <- function(kk) c(rows = kk[1], cols = kk[length(kk)])

# One fit of kk clusters (c(rows, cols) for a two-mode network).
fit_k <- function(net, kk, settings, opts) {
  started <- proc.time()[["elapsed"]]
  k <- mode_k(kk)
  limits <- check_limits(net, k, opts)
  model <- build_model(net, k[["rows"]], k[["cols"]], settings)
  values <- model_network(net$M, model)
  problem <- search_problem(net, k, model, values, opts)
  on.exit(native_release(problem))
  tasks <- start_tasks(net, problem, model, limits, opts)
  searched <- search_then_polish(tasks, problem, model, opts, started)
  fit_result(net, model, problem, searched, opts)
}

# ---- the arguments of a fit -------------------------------------------------

# Model settings in `...`: named, and only those of evaluate_blockmodel.
check_model_dots <- function(dots) {
  if (length(dots) && (is.null(names(dots)) || any(!nzchar(names(dots))))) {
    stop("model settings in `...` must be named (", paste(model_dots, collapse = ", "),
         ")", call. = FALSE)
  }
  bad <- setdiff(names(dots), model_dots)
  if (length(bad)) {
    stop(sprintf("unknown argument `%s`; `...` takes the model settings %s", bad[1],
                 paste(model_dots, collapse = ", ")), call. = FALSE)
  }
  dots
}

# The settings of the search, checked; without a seed one is drawn from the
# caller's stream.
fit_options <- function(net, n_starts, starts, structured, method, incremental,
                        min_units, max_units, max_best, seed, cores, cluster, time_limit,
                        progress, keep_starts, check_memory = TRUE) {
  if (!is.character(method) || !(method[1] %in% c("first", "several"))) {
    stop_arg("method", "must be \"first\" or \"several\"")
  }
  opts <- list(
    method = method[1], incremental = check_flag(incremental, "incremental"),
    structured = check_flag(structured, "structured"),
    progress = check_flag(progress, "progress"),
    keep_starts = check_flag(keep_starts, "keep_starts"),
    check_memory = check_flag(check_memory, "check_memory"),
    max_best = check_count(max_best, "max_best"),
    backend = start_backend(cores, cluster),
    n_starts = if (is.null(starts) && !is.null(n_starts)) check_count(n_starts, "n_starts"),
    starts = starts,
    time_limit = check_time_limit(time_limit))
  opts$seed <- check_seed(seed)
  if (is.null(opts$seed)) opts$seed <- sample.int(native_limit, 1L)
  opts$min_units <- check_count(min_units, "min_units", 0, max(net$nr, net$nc))
  if (!is.null(max_units)) opts$max_units <- check_count(max_units, "max_units", 1, native_limit)
  opts
}

# A time limit in seconds; NULL, or Inf, for none.
check_time_limit <- function(x) {
  if (is.null(x) || identical(x, Inf)) return(NULL)
  check_positive(x, "time_limit")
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

# The size limits of the clusters of each mode, list(min =, max = c(rows =,
# cols =)), checked against k = c(rows =, cols =) clusters.
check_limits <- function(net, k, opts) {
  n_mode <- c(rows = net$nr, cols = net$nc)
  min_units <- opts$min_units
  limits <- list(min = min_units, max = n_mode)
  if (!is.null(opts$max_units)) limits$max[] <- opts$max_units
  for (mode in if (net$two_mode) names(n_mode) else "rows") {
    what <- if (net$two_mode) sprintf(" for the %s", mode) else ""
    if (k[[mode]] * min_units > n_mode[[mode]]) {
      stop_arg("min_units", sprintf("= %d is too large: %s of at least %s would need %s%s, and there are %d",
                                    min_units, counted(k[[mode]], "cluster"),
                                    counted(min_units, "unit"),
                                    counted(k[[mode]] * min_units, "unit"),
                                    what, n_mode[[mode]]))
    }
    if (k[[mode]] * as.double(limits$max[[mode]]) < n_mode[[mode]]) {
      stop_arg("max_units", sprintf("= %d is too small: %s of at most %s cannot hold %s%s",
                                    limits$max[[mode]], counted(k[[mode]], "cluster"),
                                    counted(limits$max[[mode]], "unit"),
                                    counted(n_mode[[mode]], "unit"), what))
    }
    if (min_units > limits$max[[mode]]) stop_arg("min_units", "must not exceed max_units")
  }
  limits
}
