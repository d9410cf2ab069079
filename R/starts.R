# Starting partitions: random ones, given ones, structured ones that
# already see the structure (cuts of hierarchical clusterings of structural
# and regular equivalence), and perturbed copies of the best partitions
# found. From a random partition of a sparse network every block is best as
# null and no single move or exchange improves that; structured starts
# begin where the structure is. Codes are those of the search problem
# (problem.R): embedded, for a two-mode network.

# The first tasks of a fit: the given starts, then the structured starts;
# random starts follow in the search (search.R). The memory of the fit is
# checked first.
start_tasks <- function(net, problem, model, limits, opts) {
  given <- if (!is.null(opts$starts)) parse_starts(opts$starts, net, problem, limits)
  n_asked <- if (!is.null(given)) length(given)
             else if (is.null(opts$n_starts)) default_starts(problem$n) else opts$n_starts
  if (opts$check_memory) check_fit_memory(net, problem, model, opts, n_asked, !is.null(given))
  tasks <- lapply(given, function(codes) list(start = codes, origin = "given"))
  if (opts$structured) {
    tasks <- c(tasks, structured_starts(net, problem, model, opts$backend))
    # Their distances are garbage now: collected here, they are not still
    # held while the search and the result allocate theirs.
    collect_large(as.double(net$nr) * net$nc * net$nRel)
  }
  tasks
}

# The memory a fit needs, before anything of it is allocated: the measured
# peak of its kind (memory_copies) in dense copies of the network it
# searches (network_bytes); a partition for every start it keeps (under a
# time limit only for the first round: how many more run is not known);
# and, while a start of "several" runs, three copies of its vector of best
# partitions on every local worker (the argument, the copy .C makes, the
# matrix read from it).
# A refusal names the argument behind the largest of the three.
check_fit_memory <- function(net, problem, model, opts, n_asked, given) {
  n <- problem$n
  several <- problem$method == "several"
  regular <- any(unlist(model$blocks) %in% regular_types)
  kind <- if (net$two_mode) if (opts$structured) "fit_two_mode" else "fit_two_mode_plain"
          else if (opts$structured) if (regular) "fit_regular" else "fit"
          else if (several) "fit_several" else "fit_plain"
  workers <- if (opts$backend$kind %in% c("serial", "forked")) opts$backend$workers else 1
  kept <- if (is.null(opts$time_limit)) n_asked else min(n_asked, opts$backend$workers)
  units <- if (net$two_mode) sprintf("%d x %d units", net$nr, net$nc) else counted(n, "unit")
  parts <- list(
    list(bytes = network_bytes(net, problem, kind, opts$structured), arg = "network",
         what = paste("a fit of", units)),
    list(bytes = (4 * as.double(n) + 2048) * kept, arg = if (given) "starts" else "n_starts",
         what = sprintf("%s on %s", counted(n_asked, "start"), counted(n, "unit"))),
    list(bytes = if (several) 3 * 4 * as.double(n) * problem$max_best * workers else 0,
         arg = "max_best",
         what = sprintf("up to %s of %s in every running start (%s)",
                        counted(problem$max_best, "best partition"), counted(n, "unit"),
                        counted(workers, "local worker"))))
  bytes <- vapply(parts, `[[`, double(1), "bytes")
  top <- parts[[which.max(bytes)]]
  check_memory(sum(bytes), top$arg, top$what)
}

# The peak of a fit of kind `kind` in dense copies of the network it
# searches: a two-mode network searched on its own values (problem.R; its
# final search too, when values off a grid are searched on one) counts
# copies of its nr x nc values, and with structured starts the distances
# between its rows and between its columns.
network_bytes <- function(net, problem, kind, structured) {
  native <- isTRUE(problem$two_mode_native) &&
    (is.null(problem$exact) || isTRUE(problem$exact$two_mode_native))
  if (!native) return(8 * as.double(problem$n) * problem$n * net$nRel * memory_copies[[kind]])
  8 * (as.double(net$nr) * net$nc * net$nRel * memory_copies[["fit_two_mode_native"]] +
         if (structured) (as.double(net$nr)^2 + as.double(net$nc)^2) *
           memory_copies[["two_mode_distances"]] else 0)
}

# Random starts by default: 50, and more where starts are cheap, since a
# small network may hide its best partition in a narrow basin; a start
# costs about n^2 trials, so 10^6 / n^2 keeps the work of a fit alike.
default_starts <- function(n) as.integer(max(50, min(1000, ceiling(1e6 / n^2))))

# By default random starts end after a batch that did not improve the fit
# once this many ran: all of them up to about 450 units, fewer beyond, where
# each costs seconds and the structured starts have usually found the best.
adaptive_starts <- function(n) {
  as.integer(min(default_starts(n), max(random_batch(n), ceiling(5e6 / n^2))))
}

# Random starts run in batches of this many (10 up to about 700 units, 5
# at 1000, 2 from about 1600, 1 from about 2300); a batch that improves the
# fit is followed by chains of perturbed copies of the best partitions.
random_batch <- function(n) as.integer(min(10, max(1, ceiling(5e6 / n^2))))

# ---- random and given starts ------------------------------------------------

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

# Why codes cannot start a search of the problem, or NULL when they can: a
# whole cluster number for every unit, of a cluster of the unit's own kind
# (row or column clusters of a two-mode network), every cluster within the
# size limits. The native search trusts its start: a unit outside the
# clusters would silently drop out of the criterion.
start_fault <- function(codes, problem) {
  if (!is.numeric(codes) || length(codes) != problem$n) {
    return(sprintf("has %d cluster numbers for %s", length(codes), counted(problem$n, "unit")))
  }
  if (anyNA(codes) || any(codes != round(codes))) return("has missing or fractional cluster numbers")
  k <- cluster_counts(problem)
  p <- split_codes(codes, problem)
  for (mode in if (problem$two_mode) c("rows", "cols") else "rows") {
    if (any(p[[mode]] < 1 | p[[mode]] > k[[mode]])) {
      return(sprintf("has cluster numbers%s outside 1 to %d",
                     if (problem$two_mode) paste(" of", mode) else "", k[[mode]]))
    }
  }
  size <- tabulate(codes, problem$k)
  if (any(size < problem$min_units | size > problem$max_units)) {
    return(sprintf("has cluster sizes %s outside min_units = %d and max_units = %d",
                   paste(size, collapse = ", "), problem$min_units, problem$max_units))
  }
  NULL
}

# The codes of a start as the search takes them, checked whatever made them.
check_start <- function(codes, origin, problem) {
  fault <- start_fault(codes, problem)
  if (!is.null(fault)) {
    stop(sprintf("internal error: a start (%s) %s; please report this", origin, fault),
         call. = FALSE)
  }
  as.integer(codes)
}

# Given starting partitions as cluster numbers of the (embedded) units.
parse_starts <- function(starts, net, problem, limits) {
  k <- cluster_counts(problem)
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
    join_codes(part$rows$codes, part$cols$codes, problem)
  })
}

# ---- structured starts -------------------------------------------------------

structured_linkages <- c("average", "complete", "ward.D2")

# Structural-equivalence distances between the units of a one-mode network:
# Euclidean distances between the rows and columns of two units over all
# relations, where the cells of the pair itself are compared with each
# other (own loops, the two ties between them) instead of with a third unit.
# Ties of 0 and 1 are counted natively, 7 times faster than the products
# below at 2000 units; both are exact there, so the distances are the same.
se_distances <- function(M, threads = 1L) {
  n <- dim(M)[1]
  if (n > 2000) return(grouped_se_distances(M))
  if (!anyNA(M) && all(M == 0 | M == 1)) {
    return(structure(sqrt(native_binary_distances(M, threads)), Size = n, class = "dist",
                     Diag = FALSE, Upper = FALSE))
  }
  d2 <- matrix(0, n, n)
  # d2 + |p_i|^2 + |p_j|^2 - 2 p_i.p_j - own_ij - own_ji + (l_i - l_j)^2 +
  # (x_ij - x_ji)^2, added term by term in this order, so that only a few
  # n x n temporaries are alive at once.
  for (r in seq_len(dim(M)[3])) {
    x <- M[, , r]
    loops <- diag(x)
    profiles <- cbind(x, t(x))
    len <- rowSums(profiles^2)
    d2 <- d2 + outer(len, len, "+")
    d2 <- d2 - 2 * tcrossprod(profiles)
    rm(profiles)
    # Terms of the columns i and j of every pair (i, j) in the plain
    # distance; the pair's own comparison replaces them.
    own_terms <- (loops - t(x))^2 + (loops - x)^2
    d2 <- d2 - own_terms
    d2 <- d2 - t(own_terms)
    rm(own_terms)
    d2 <- d2 + outer(loops, loops, "-")^2
    d2 <- d2 + (x - t(x))^2
  }
  d2[d2 < 0] <- 0  # rounding of the expanded square
  stats::as.dist(sqrt(d2))
}

# Beyond 2000 units the products of all profiles cost more than the search
# (35 s at 5000 dense units): the distances are taken between profiles
# whose cells are summed over groups of consecutive units, for each
# direction and relation, which keeps the structure a start needs. The
# products skip zero cells, so a sparse network (under 5 per cent of its
# cells nonzero) gets about 1000 groups, which its weak profiles need, and
# a dense one about 300.
grouped_se_distances <- function(M) {
  n <- dim(M)[1]
  groups <- if (mean(M != 0) < 0.05) 1000 else 300
  group <- ceiling(seq_len(n) / ceiling(n / groups))
  profiles <- do.call(cbind, lapply(seq_len(dim(M)[3]), function(r) {
    x <- M[, , r]
    cbind(t(rowsum(t(x), group)), t(rowsum(x, group)))
  }))
  len <- rowSums(profiles^2)
  d2 <- outer(len, len, "+") - 2 * tcrossprod(profiles)
  d2[d2 < 0] <- 0
  stats::as.dist(sqrt(d2))
}

# Euclidean distances between the rows (or columns) of a two-mode network
# over all relations, from one reshaped copy of it.
profile_distances <- function(M, of = "rows") {
  x <- if (of == "cols") aperm(M, c(2, 1, 3)) else M
  dim(x) <- c(dim(x)[1], length(x) / dim(x)[1])
  stats::dist(x)
}

# Regular-equivalence dissimilarities, for networks of ties without
# negative values whose range single precision holds (NULL otherwise, with
# a message for the range: the fit goes on from its other starts, as
# without regular blocks). A start needs only a rough clustering,
# which the search refines, and the cost of the similarities grows with
# their iterations: beyond 1000 units one iteration instead of three (10 s
# instead of 33 s at 2000 dense units, with the same cuts there). From 1000
# units the sweeps run in pieces on the forked workers of `backend`.
# Values other than 0 and 1 give no start beyond re_valued_units(): their
# matching rarely stops early, so a sweep of dense ones costs about n^3.6
# (three take 6.5 s at 200 units, 28 s at 300, an hour at 1000), and on
# planted valued networks this start never gave the best fit.
re_distances <- function(M, backend = list(kind = "serial", workers = 1L)) {
  if (any(M < 0)) return(NULL)
  n <- dim(M)[1]
  if (n > re_valued_units() && !all(M == 0 | M == 1)) return(NULL)
  iter <- if (n > 1000) 1 else 3
  pieces <- backend$kind == "forked" && n >= 1000
  sim <- tryCatch(suppressMessages(if (pieces) rege_in_pieces(M, iter, backend)
                                   else regular_similarity(M, iter = iter)),
                  quorvane_single_range = function(e) {
                    message("quorvane: no regular-equivalence starts, since ", conditionMessage(e),
                            "; the fit goes on from the other starts")
                    NULL
                  })
  if (is.null(sim) || anyNA(sim)) return(NULL)
  stats::as.dist(1 - sim)
}

# The most units of a network of values other than 0 and 1 that gets a
# regular-equivalence start.
re_valued_units <- function() getOption("quorvane.re_valued_units", 200)

# regular_similarity(M, iter = iter) of a network without negative values,
# each sweep in pieces of rows on the forked workers of `backend`: a sweep
# reads only the values of the sweep before, so the pairs of its rows are
# those of the whole sweep, bit for bit. The pieces have about equally many
# pairs, narrow first.
rege_in_pieces <- function(M, iter, backend) {
  n <- dim(M)[1]
  E <- matrix(1, n, n)
  M <- within_single_range(M, value_limit(FALSE, n, dim(M)[3], E), FALSE)
  rows <- seq_len(n - 1)
  ends <- unique(c(round((n - 1) * (1 - sqrt(1 - seq_len(15) / 16))), n - 1))
  pieces <- split(rows, findInterval(rows - 1, ends))
  upper <- cbind(rep(rows, n - rows), sequence(n - rows, rows + 1L))
  for (s in seq_len(iter)) {
    parts <- backend_lapply(pieces, function(rows, x) native_rege_rows(x$M, x$E, rows),
                            list(M = M, E = E), backend, TRUE)
    E[upper] <- unlist(parts, use.names = FALSE)
    E[upper[, 2:1]] <- E[upper]
  }
  E
}

# Regular equivalence pays for models with regular or functional blocks;
# structural models have their own distances.
regular_types <- c("reg", "cre", "rre", "rfn", "cfn")

# Moves units from clusters above the size limits to clusters below them,
# so that a cut respects min_units and max_units. Deterministic: the last
# units of the largest cluster go to the smallest cluster first.
fit_sizes <- function(codes, k, min_units, max_units) {
  size <- tabulate(codes, k)
  repeat {
    short <- which(size < max(1L, min_units))
    over <- which(size > max_units)
    if (!length(short) && !length(over)) return(codes)
    to <- if (length(short)) short[1] else which.min(size)
    from <- if (length(over)) over[1] else which.max(size)
    if (to == from || size[from] <= max(1L, min_units) || size[to] >= max_units) return(NULL)
    u <- max(which(codes == from))
    codes[u] <- to
    size[from] <- size[from] - 1L
    size[to] <- size[to] + 1L
  }
}

# The k-cluster cuts of every linkage of one dissimilarity, repaired to the
# size limits; NULL for a cut that cannot be repaired. Ward's method squares
# the dissimilarities and its updates multiply them by cluster sizes, so
# large ones are first scaled (power_scaled); dissimilarities that are not
# finite give no cuts. Each linkage of 1000 units or more takes a tenth of a
# second and up: on forked workers of `backend` they are clustered at once.
linkage_cuts <- function(d, k, min_units, max_units, linkages = structured_linkages,
                         backend = list(kind = "serial", workers = 1L)) {
  if (!is.finite(sum(d)) && !all(is.finite(d))) {
    return(stats::setNames(rep(list(NULL), length(linkages)), linkages))
  }
  d <- power_scaled(d)
  # Garbage now: the copy of the network the distances came from, and the
  # unscaled distances where the caller holds them no longer.
  collect_large(length(d))
  cut <- function(method, d) {
    codes <- as.integer(stats::cutree(stats::hclust(d, method), k))
    # Each clustering copies the dissimilarities (Ward's twice).
    collect_large(length(d))
    codes
  }
  cuts <- backend_lapply(as.list(linkages), cut, d, backend, attr(d, "Size") >= 1000)
  stats::setNames(lapply(cuts, fit_sizes, k, min_units, max_units), linkages)
}

# Structured starts of a problem as cluster numbers of the embedded units,
# each with its origin ("SE average", "RE ward.D2", ...); duplicates are
# left out, keeping the first origin. Distances are those of the values
# the criterion sees (binary ties above the threshold, say).
structured_starts <- function(net, problem, model, backend) {
  M <- problem$eval$M
  lim_min <- problem$min_units
  lim_max <- problem$max_units
  if (!net$two_mode) {
    k <- problem$k
    if (k == 1L || k == net$nr) return(list())
    regular <- any(unlist(model$blocks) %in% regular_types)
    signed <- identical(model$starts, "signed")
    sources <- if (signed) list(signed = signed_distances(M, k))
               else list(SE = se_distances(M, backend_threads(backend)),
                         RE = if (regular) re_distances(re_values(M, problem), backend))
    linkages <- if (signed) signed_linkages(net$nr) else structured_linkages
    cuts <- list()
    for (what in names(sources)) {
      if (is.null(sources[[what]])) next
      cut <- linkage_cuts(sources[[what]], k, lim_min, lim_max, linkages, backend)
      names(cut) <- paste(what, names(cut))
      cuts <- c(cuts, cut)
    }
    if (refines_by_means(problem, model)) {
      cuts <- refined_cuts(cuts[!vapply(cuts, is.null, logical(1))], problem, model)
    }
  } else {
    k <- cluster_counts(problem)
    cut_mode <- function(of, k, n) {
      if (k == 1L) return(rep(list(rep(1L, n)), length(structured_linkages)))
      if (k == n) return(rep(list(seq_len(n)), length(structured_linkages)))
      # Scaled here (linkage_cuts then keeps them), so that the call does
      # not hold the unscaled distances while the clusterings copy them.
      linkage_cuts(power_scaled(profile_distances(M, of)), k, lim_min, lim_max)
    }
    rows <- cut_mode("rows", k$rows, net$nr)
    cols <- cut_mode("cols", k$cols, net$nc)
    cuts <- Map(function(r, c) if (!is.null(r) && !is.null(c)) join_codes(r, c, problem),
                rows, cols)
    names(cuts) <- paste("SE", structured_linkages)
  }
  cuts <- cuts[vapply(cuts, function(c) !is.null(c) && is.null(start_fault(c, problem)),
                      logical(1))]
  canon <- lapply(cuts, canonical_codes, problem = problem)
  keep <- !duplicated(canon)
  lapply(unname(which(keep)), function(i) list(start = cuts[[i]], origin = names(cuts)[i]))
}

# ---- perturbed starts --------------------------------------------------------

# A copy of a partition with `units` randomly chosen units moved to other
# clusters of their kind, or exchanged with a unit there where the size
# limits forbid the move; draws from the current random-number stream.
perturb_codes <- function(codes, units, problem) {
  k <- problem$k
  kind <- cluster_kinds(problem)
  size <- tabulate(codes, k)
  for (u in sample.int(problem$n, min(units, problem$n))) {
    from <- codes[u]
    others <- which(kind == kind[from])
    others <- others[others != from]
    if (!length(others)) next
    to <- others[sample.int(length(others), 1L)]
    if (size[from] > max(1L, problem$min_units) && size[to] < problem$max_units) {
      codes[u] <- to
      size[from] <- size[from] - 1L
      size[to] <- size[to] + 1L
    } else if (size[to] > 0) {
      members <- which(codes == to)
      v <- members[sample.int(length(members), 1L)]
      codes[c(u, v)] <- c(to, from)
    }
  }
  codes
}

# Settings of the perturbation chains (search.R): how many chains a phase
# runs side by side, from how many of the best distinct partitions, how many
# sizes of step each tries, how many copies at each size, and the most
# rounds of a phase. A chain moves a few units of its partition and searches
# again: 2 units, then 4, 8, ... as long as the steps fail, back to 2 from a
# better partition, which becomes the chain's. A copy that moved few units
# comes back in a few passes of about n^2 trials each, so beyond 400 units
# fewer chains run, and beyond 600 fewer step sizes (one, of 2 units, from
# about 1700). Small networks have narrow basins that one copy of each size
# rarely finds (a perfect regular blockmodel of the karate club, say): with
# regular blocks, up to about 130 units four copies of each size, fewer up
# to about 190, and chains there walk over partitions as good as theirs
# (search.R; only before the first random start). Structural blocks do not
# pay for them, nor networks below about 32 units, where the default's
# thousand random starts cover the partitions.
perturb_plan <- function(n, regular = FALSE) {
  chains <- as.integer(max(1, min(4, round(4 * (400 / n)^2))))
  tries <- if (regular && default_starts(n) < 1000) {
    as.integer(max(1, min(4, round(4 * (120 / n)^2))))
  } else 1L
  list(chains = chains, partitions = min(3L, chains),
       levels = as.integer(max(1, min(8, round(3 * (1000 / n)^2)))), tries = tries,
       rounds = if (tries > 1) 60L else 30L, batch = random_batch(n))
}

# The units that the steps of a chain move in copies of `codes`: doubling
# from 2, at most 30 per cent of the units (at least 2), each size once.
perturb_steps <- function(codes, levels) {
  cap <- max(2, ceiling(0.3 * length(codes)))
  as.integer(unique(pmin(2^seq_len(levels), cap)))
}
