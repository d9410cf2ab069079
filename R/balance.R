# Structural and relaxed balance of signed networks as generalized
# blockmodels of the two relations of signed.R. A block whose ties should be
# positive (within a cluster under structural balance) is "dnc" in the
# positive relation and "nul" in the negative one, whose ties are its
# errors (weight alpha); a block whose ties should be negative is "nul" in
# the positive relation (weight 1 - alpha) and "dnc" in the negative one.
# Relaxed balance lets every block choose between the two jointly. Counts of
# ties are the binary approach, their weights the valued one; both are
# searched from summaries like any such blockmodel.

# The model settings of a balance model; blocks and weights are functions
# of the numbers of clusters (see build_model).
balance_settings <- function(alpha, relaxed, weighted, two_mode) {
  signed_blocks <- function(kr, kc) {
    if (relaxed) {
      blocks <- list(array(list(c("dnc", "nul")), c(kr, kc)),
                     array(list(c("nul", "dnc")), c(kr, kc)))
    } else {
      if (kr != kc) {
        stop_arg("k", "must give as many row as column clusters for structural balance of ",
                 "a two-mode network (row cluster i and column cluster i form its positive ",
                 "blocks); relaxed = TRUE lets every block be positive or negative")
      }
      positive <- matrix("nul", kr, kc)
      diag(positive) <- "dnc"
      negative <- matrix("dnc", kr, kc)
      diag(negative) <- "nul"
      blocks <- list(positive, negative)
    }
    # Renumbering the clusters (of both modes alike) keeps the model.
    structure(blocks, exchangeable = relaxed || !two_mode, starts = "signed")
  }
  signed_weights <- function(kr, kc) array(rep(c(1 - alpha, alpha), each = kr * kc), c(kr, kc, 2))
  list(blocks = signed_blocks, weights = signed_weights, joint = relaxed,
       approach = if (weighted) "val" else "bin", diag = if (two_mode) "plain" else "ignore")
}

# Distances between the units of a signed network (the two relations of
# the criterion) for structured starts: in the space of the k leading
# eigenvectors of the symmetrised signed matrix, where the factions of a
# balanced network stand apart (their indicators span it: the contrasts
# between factions have eigenvalue about 2 p n / k, the rest of the
# network about 2 sqrt(p n)). Ten steps of subspace iteration from a fixed
# basis, so that the starts do not draw random numbers; about a second at
# 5000 units, where distances between the signed rows would take minutes.
signed_distances <- function(M, k) {
  x <- M[, , 1] - M[, , 2]
  x <- x + t(x)
  q <- sin(outer(seq_len(nrow(x)), seq_len(k)))
  for (i in 1:10) q <- qr.Q(qr(x %*% q))
  stats::dist(q)
}

# The sequence of starts of a balance fit (search.R): beyond 400 units its
# structured start from the signed embedding mostly is the best partition
# already (its search takes 1 to 30 passes), while a random start costs
# hundreds of passes (3 s at 1000 units). So the chains before any random
# start try steps of 2 and 4 units only, and a default fit ends after them
# when its structured start took at most 50 passes and the chains settle
# (chains_settled); otherwise its random starts run as in any fit. A
# structured start of a weak signal takes hundreds of passes to a
# partition that random starts often beat.
balance_plan <- function(plan, n, budget) {
  if (n <= 400) return(plan)
  plan$first_levels <- 2L
  if (is.finite(budget$adaptive)) plan$settle <- 50L
  plan
}

# The linkages of the structured starts of a balance fit. Ward's cuts find
# the factions best, even of two; beyond 400 units they alone, since the
# other cuts put most units into one cluster there, and their searches take
# most of a fit (35 of 43 s at 5000 units in two factions) to reach Ward's
# partition.
signed_linkages <- function(n) {
  if (n > 400) "ward.D2" else c("ward.D2", "average", "complete")
}

check_balance_args <- function(alpha, relaxed, weighted) {
  if (!is.numeric(alpha) || length(alpha) != 1 || is.na(alpha) || alpha < 0 || alpha > 1) {
    stop_arg("alpha", "must be a number between 0 and 1 (the weight of the negative ties ",
             "within clusters; 1 - alpha weighs the positive ties between them)")
  }
  check_flag(relaxed, "relaxed")
  check_flag(weighted, "weighted")
}

evaluate_balance <- function(network, partition, alpha = 0.5, relaxed = FALSE,
                             weighted = FALSE, attr = NULL, directed = TRUE) {
  check_balance_args(alpha, relaxed, weighted)
  net <- signed_network(network, two_mode = is_two_mode_partition(partition), attr = attr,
                        directed = directed)
  part <- parse_partition(partition, net)
  settings <- balance_settings(alpha, relaxed, weighted, net$two_mode)
  settings <- utils::modifyList(
    model_arguments(NULL, NULL, 0, NULL, NULL, 1, "max", "ss", "own", FALSE), settings)
  bm <- blockmodel_result(net, build_model(net, part$rows$k, part$cols$k, settings), part)
  # The arguments as given, which update() evaluates again with.
  bm$arguments <- mget(setdiff(names(formals(evaluate_balance)), "network"), environment())
  bm$call <- match.call()
  balance_result(bm, alpha, relaxed, weighted)
}

# Settings of fit_blockmodel that the balance model fixes.
balance_fixed <- c("blocks", "approach", "threshold", "transform", "diag", "weights",
                   "prespec", "summary", "deviation", "centre", "joint")

fit_balance <- function(network, k, alpha = 0.5, relaxed = FALSE, weighted = FALSE, ...,
                        attr = NULL, directed = TRUE) {
  check_balance_args(alpha, relaxed, weighted)
  dots <- list(...)
  fixed <- intersect(names(dots), balance_fixed)
  if (length(fixed)) {
    stop_arg(fixed[1], "is set by the balance model; fit other blockmodels with fit_blockmodel()")
  }
  pairs <- is.matrix(k) || is.data.frame(k)
  named_pair <- !pairs && length(k) == 2 && setequal(names(k), c("rows", "cols"))
  net <- signed_network(network, two_mode = pairs || named_pair, attr = attr,
                        directed = directed)
  # A square two-mode source (a bipartite graph) stays two-mode as an array.
  if (net$two_mode && net$nr == net$nc && !pairs && length(k) == 2) {
    k <- c(rows = k[[1]], cols = k[[2]])
  }
  call <- match.call()
  fit <- do.call(fit_blockmodel, c(list(net$M, k),
                                   balance_settings(alpha, relaxed, weighted, net$two_mode),
                                   dots))
  # Each fit keeps the arguments of fit_balance (those of its search as
  # fit_blockmodel evaluated them), which update() and compare_random()
  # refit with.
  own <- list(alpha = alpha, relaxed = relaxed, weighted = weighted, attr = attr,
              directed = directed)
  mark <- function(f, call) {
    f <- balance_result(f, alpha, relaxed, weighted)
    f$arguments <- c(f$arguments[setdiff(names(f$arguments), c(balance_fixed, names(own)))], own)
    f$call <- call
    f
  }
  if (!inherits(fit, "quorvane_fit_range")) return(mark(fit, call))
  fits <- unclass(fit)
  for (i in seq_along(fits)) {
    one <- call
    one$k <- fits[[i]]$call$k
    fits[[i]] <- mark(fits[[i]], one)
  }
  structure(fits, call = call, class = "quorvane_fit_range")
}

# A blockmodel of the balance model with what it says in its own terms: N,
# the ties (or weights) of negative ties in positive blocks, P+ those of
# positive ties in negative blocks, and the sign of every block.
balance_result <- function(bm, alpha, relaxed, weighted) {
  s <- bm$settings
  values <- model_network(as.array(bm$network), s)
  parts <- if (bm$two_mode) bm$partition else list(rows = bm$partition, cols = bm$partition)
  k <- dim(bm$image)[1:2]
  totals <- block_sums(values, parts$rows, k[1], parts$cols, k[2], s$diag, !bm$two_mode)$sums
  positive <- bm$image[, , 1] == "dnc"
  N <- ifelse(positive, totals[, , 2], 0)
  P <- ifelse(positive, 0, totals[, , 1])
  dim(N) <- dim(P) <- k
  dimnames(N) <- dimnames(P) <- dimnames(bm$image)[1:2]
  bm$balance <- list(alpha = alpha, relaxed = relaxed, weighted = weighted,
                     sign = ifelse(positive, "+", "-"), N = N, P = P,
                     positive = totals[, , 1], negative = totals[, , 2])
  class(bm) <- c("quorvane_balance", class(bm))
  bm
}

# A balance result handed back to its methods: a blockmodel (see
# check_blockmodel) with what balance_result adds.
check_balance <- function(x, kind = "blockmodel") {
  check_blockmodel(x, "x", kind)
  b <- x$balance
  k <- dim(x$image)[1:2]
  if (!is.list(b) || !all(c("alpha", "relaxed", "weighted", "sign", "N", "P") %in% names(b)) ||
      !identical(dim(b$sign), k)) {
    stop_arg("x", "is not a balance blockmodel made by evaluate_balance or fit_balance: ",
             "its `balance` is missing or does not fit its image")
  }
  invisible(x)
}

print.quorvane_balance <- function(x, ...) {
  check_balance(x)
  b <- x$balance
  d <- dim(x$network)
  k <- dim(x$image)
  units <- if (x$two_mode) sprintf("%d x %d units in %d x %d clusters", d[1], d[2], k[1], k[2])
           else sprintf("%s in %s", counted(d[1], "unit"), counted(k[1], "cluster"))
  cat(sprintf("%s balance of a signed %snetwork: %s\n",
              if (b$relaxed) "Relaxed" else "Structural", if (x$two_mode) "two-mode " else "",
              units))
  what <- if (b$weighted) "weight" else "number"
  cat(sprintf("Criterion: %s = %s N + %s P+\n", format(x$crit), format(b$alpha),
              format(1 - b$alpha)))
  cat(sprintf("N = %s (%s of negative ties in %s), P+ = %s (%s of positive ties %s)\n",
              format(sum(b$N)), what,
              if (b$relaxed) "positive blocks" else "clusters", format(sum(b$P)), what,
              if (b$relaxed) "in negative blocks" else "between clusters"))
  if (inherits(x, "quorvane_fit")) cat(fit_lines(x), sep = "\n")
  if (b$relaxed) {
    cat("\nSigns of the blocks:\n")
    print(b$sign, quote = FALSE)
  }
  invisible(x)
}

# One row per block: its clusters, its sign, its positive and negative
# ties (or weights), and its errors N and P+.
as.data.frame.quorvane_balance <- function(x, row.names = NULL, optional = FALSE, ...) {
  check_balance(x)
  b <- x$balance
  k <- dim(b$sign)
  cl <- dimnames(x$image)
  at <- expand.grid(col = seq_len(k[2]), row = seq_len(k[1]))
  cells <- cbind(at$row, at$col)
  data.frame(row = cl[[1]][at$row], col = cl[[2]][at$col], sign = b$sign[cells],
             positive = b$positive[cells], negative = b$negative[cells],
             N = b$N[cells], P = b$P[cells],
             error = b$alpha * b$N[cells] + (1 - b$alpha) * b$P[cells],
             row.names = row.names, stringsAsFactors = FALSE)
}

# A randomised copy of the two relations of a signed network that keeps
# every unit's positive and negative degrees: each sign's ties are swapped
# on their own (baseline.R), never into a cell of the other sign.
randomise_signed <- function(M, two_mode) {
  sides <- dim(M)[1:2]
  kind <- if (two_mode) "two-mode"
          else if (isSymmetric(unname(M[, , 1])) && isSymmetric(unname(M[, , 2]))) "undirected"
          else "directed"
  swapped <- numeric(2)
  for (r in 1:2) {
    out <- swap_ties(matrix(M[, , r], sides[1]), kind, occupied = matrix(M[, , 3 - r], sides[1]) != 0)
    M[, , r] <- out$m
    swapped[r] <- out$swapped
  }
  list(M = M, swapped = swapped)
}
