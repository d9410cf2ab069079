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

# Largest and smallest normal single-precision numbers.
single_max <- 3.4028234663852886e38
single_min <- 1.1754943508222875e-38

# Largest tie value that a routine holds: similarities sum values and
# weighted matches in single precision, which must stay finite; distances
# take the smallest of squared differences and weighted squared ties, which
# must stay below the 1e10 that each minimum starts from. Weights are pair
# values, at most the largest start value or 1.
value_limit <- function(distance, n, nRel, start) {
  w <- max(1, abs(start))
  if (distance) sqrt(1e10 / (nRel * max(8, 2 * w))) else single_max / (8 * n * nRel * w)
}

# Tie values at or above the limit are divided by a power of two, and
# networks whose smallest non-zero values would underflow in single
# precision are multiplied by one. Every quantity of the routines then
# scales exactly (a power of two is exact in double and single precision
# while values stay normal), and both similarities and distances are ratios
# of such quantities, so the results are those of the network at any scale
# within the range.
within_single_range <- function(M, limit, distance, arg = "network") {
  top <- max(abs(M))
  if (top == 0) return(M)
  low <- if (distance) sqrt(single_min) * 2^12 else single_min * 2^24
  smallest <- min(abs(M[M != 0]))
  if (top < limit && smallest >= low) return(M)
  s <- if (top >= limit) ceiling(log2(top / limit)) else floor(log2(smallest / low))
  while (top * 2^-s >= limit) s <- s + 1
  while (smallest * 2^-s < low && top * 2^-(s - 1) < limit) s <- s - 1
  if (smallest * 2^-s < low) {
    # Of a class of its own: fits fall back to other starts (starts.R).
    stop(errorCondition(sprintf(paste0(
      "`%s` has tie values from %s to %s, more than single precision holds: values ",
      "must stay below %s, and the largest may be at most %s times the smallest ",
      "non-zero value"), arg, format(smallest), format(top), format(limit, digits = 3),
      format(limit / low, digits = 3)), class = "quorvane_single_range", call = NULL))
  }
  message(sprintf(paste0(
    "quorvane: tie values %s 2^%d to stay %s, where single precision holds them; ",
    "the %s do not change under this scaling"),
    if (s > 0) "divided by" else "multiplied by", abs(s),
    if (s > 0) paste("below", format(limit, digits = 3)) else paste("above", format(low, digits = 3)),
    if (distance) "distances" else "similarities"))
  M * 2^-s
}

# Regular equivalence compares tie values of at least 0: similarities lie
# between 0 and 1 and distances are measured from such values.
check_not_negative <- function(M, arg) {
  low <- min(M)
  if (low < 0) {
    stop_arg(arg, sprintf(paste0(
      "has negative tie values (the smallest is %s); regular equivalence needs ",
      "values of at least 0: shift them (%s - min(%s)) or take absolute values ",
      "(abs(%s))"), format(low), arg, arg, arg))
  }
}

# Most sweeps asked for: far more than the refinement needs to settle (the
# one-way similarity stops once a sweep changes nothing), and few enough
# that a mistyped number does not run for days.
max_sweeps <- 10000

# Calls one routine of the family on M (n x n x nRel values) and labels E.
run_regular <- function(routine, M, nRel, labels, iter, start, distance) {
  n <- length(labels)
  check_network_memory(as.double(n) * n * nRel, "regular", "network",
                       paste("regular equivalence of", counted(n, "unit")))
  M <- within_single_range(M, value_limit(distance, n, nRel, start), distance)
  E <- native_regular(routine, M, start, n, nRel, iter)
  matrix(E, n, n, dimnames = list(labels, labels))
}

regular_similarity <- function(network, one_way = FALSE, normalise = FALSE,
                               separate_loops = FALSE, incoming = NULL, iter = 3,
                               start = NULL, attr = NULL, directed = TRUE) {
  net <- as_square_network(network, attr = attr, directed = directed)
  one_way <- check_flag(one_way, "one_way")
  normalise <- check_flag(normalise, "normalise")
  separate_loops <- check_flag(separate_loops, "separate_loops")
  iter <- check_count(iter, "iter", 0, max_sweeps)
  two <- !is.null(incoming) || separate_loops
  if (separate_loops && normalise) {
    stop("`separate_loops` and `normalise` cannot be combined", call. = FALSE)
  }
  check_not_negative(net$M, "network")
  M <- net$M
  if (two) {
    # Outgoing values from `network`, incoming values from `incoming`
    # (the same matrix when only the loops are to be treated apart).
    if (net$nRel != 1) {
      stop_arg("network", "must have one relation when `incoming` is given ",
               "or `separate_loops` is TRUE, not ", net$nRel)
    }
    # `directed` is about the edge lists among the two.
    inc <- if (is.null(incoming)) net else {
      as_square_network(incoming, "incoming", attr, directed || !is.data.frame(incoming))
    }
    if (inc$nRel != 1 || inc$nr != net$nr) {
      stop_arg("incoming", sprintf("must be one %d x %d matrix, like `network`",
                                   net$nr, net$nr))
    }
    check_not_negative(inc$M, "incoming")
    if (2 * as.double(net$nr)^2 > native_limit) stop_arg("network", "is too large")
    M <- c(net$M, inc$M)
  }
  routine <- paste0("rege", if (one_way) "ow", if (two) "nm",
                    if (separate_loops) "diag", if (normalise) "ne", "_")
  run_regular(routine, M, if (two) 2L else net$nRel, net$rows, iter,
              start_matrix(start, net$nr, 1), distance = FALSE)
}

regular_distance <- function(network, one_way = FALSE, normalise = FALSE, iter = 3,
                             start = NULL, attr = NULL, directed = TRUE) {
  net <- as_square_network(network, attr = attr, directed = directed)
  one_way <- check_flag(one_way, "one_way")
  normalise <- check_flag(normalise, "normalise")
  iter <- check_count(iter, "iter", 0, max_sweeps)
  check_not_negative(net$M, "network")
  routine <- paste0("regd", if (one_way) "ow", if (normalise) "ne", "_")
  run_regular(routine, net$M, net$nRel, net$rows, iter, start_matrix(start, net$nr, 0),
              distance = TRUE)
}
