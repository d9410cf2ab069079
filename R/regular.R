# Regular-equivalence similarities (REGE) and distances (REGD).

# Start values: one number for every pair or an n x n matrix.
start_matrix <- function(start, n, default) {
  if (is.null(start)) start <- default
  check_numbers(start, "start")
  if (is.null(dim(start)) && length(start) == 1) return(matrix(as.double(start), n, n))
  if (!is.matrix(start) || any(dim(start) != n)) {
    stop_arg("start", sprintf("must be one number or a %d x %d matrix", n, n))
  }
  matrix(as.double(start), n, n)
}

# Calls one routine of the family on M (n x n x nRel values) and labels E.
run_regular <- function(routine, M, nRel, labels, iter, start) {
  n <- length(labels)
  E <- native_regular(routine, M, start, n, nRel, iter)
  matrix(E, n, n, dimnames = list(labels, labels))
}

regular_similarity <- function(network, one_way = FALSE, normalise = FALSE,
                               separate_loops = FALSE, incoming = NULL, iter = 3,
                               start = NULL) {
  net <- as_square_network(network)
  one_way <- check_flag(one_way, "one_way")
  normalise <- check_flag(normalise, "normalise")
  separate_loops <- check_flag(separate_loops, "separate_loops")
  iter <- check_count(iter, "iter", 0)
  two <- !is.null(incoming) || separate_loops
  if (separate_loops && normalise) {
    stop("`separate_loops` and `normalise` cannot be combined", call. = FALSE)
  }
  M <- net$M
  if (two) {
    # Outgoing values from `network`, incoming values from `incoming`
    # (the same matrix when only the loops are to be treated apart).
    if (net$nRel != 1) {
      stop_arg("network", "must have one relation when `incoming` is given ",
               "or `separate_loops` is TRUE, not ", net$nRel)
    }
    inc <- if (is.null(incoming)) net else as_square_network(incoming, "incoming")
    if (inc$nRel != 1 || inc$nr != net$nr) {
      stop_arg("incoming", sprintf("must be one %d x %d matrix, like `network`",
                                   net$nr, net$nr))
    }
    if (2 * as.double(net$nr)^2 > native_limit) stop_arg("network", "is too large")
    M <- c(net$M, inc$M)
  }
  routine <- paste0("rege", if (one_way) "ow", if (two) "nm",
                    if (separate_loops) "diag", if (normalise) "ne", "_")
  run_regular(routine, M, if (two) 2L else net$nRel, net$rows, iter,
              start_matrix(start, net$nr, 1))
}

regular_distance <- function(network, one_way = FALSE, normalise = FALSE, iter = 3,
                             start = NULL) {
  net <- as_square_network(network)
  one_way <- check_flag(one_way, "one_way")
  normalise <- check_flag(normalise, "normalise")
  iter <- check_count(iter, "iter", 0)
  routine <- paste0("regd", if (one_way) "ow", if (normalise) "ne", "_")
  run_regular(routine, net$M, net$nRel, net$rows, iter, start_matrix(start, net$nr, 0))
}
