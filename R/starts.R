# Starting partitions that already see the structure: cuts of hierarchical
# clusterings of structural and regular equivalence, and perturbed copies of
# the best partitions found. From a random partition of a sparse network
# every block is best as null and no single move or exchange improves that;
# these starts begin where the structure is.

structured_linkages <- c("average", "complete", "ward.D2")

# Structural-equivalence distances between the units of a one-mode network:
# Euclidean distances between the rows and columns of two units over all
# relations, where the cells of the pair itself are compared with each
# other (own loops, the two ties between them) instead of with a third unit.
se_distances <- function(M) {
  n <- dim(M)[1]
  d2 <- matrix(0, n, n)
  for (r in seq_len(dim(M)[3])) {
    x <- M[, , r]
    profiles <- cbind(x, t(x))
    len <- rowSums(profiles^2)
    loops <- diag(x)
    # Terms of the columns i and j of every pair (i, j) in the plain
    # distance; the pair's own comparison replaces them.
    own_terms <- (loops - t(x))^2 + (loops - x)^2
    d2 <- d2 + outer(len, len, "+") - 2 * tcrossprod(profiles) -
      own_terms - t(own_terms) + outer(loops, loops, "-")^2 + (x - t(x))^2
  }
  d2[d2 < 0] <- 0  # rounding of the expanded square
  stats::as.dist(sqrt(d2))
}

# Euclidean distances between the rows of a two-mode network over all
# relations (columns: pass the transposed network).
profile_distances <- function(M) {
  stats::dist(matrix(M, dim(M)[1]))
}

# Regular-equivalence dissimilarities, for networks of ties without
# negative values (NULL otherwise).
re_distances <- function(M) {
  if (any(M < 0)) return(NULL)
  sim <- suppressMessages(regular_similarity(M))
  if (anyNA(sim)) return(NULL)
  stats::as.dist(1 - sim)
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
# size limits; NULL for a cut that cannot be repaired.
linkage_cuts <- function(d, k, min_units, max_units) {
  lapply(structured_linkages, function(method) {
    cut <- stats::cutree(stats::hclust(d, method), k)
    fit_sizes(as.integer(cut), k, min_units, max_units)
  })
}

# Structured starts of a problem as cluster numbers of the embedded units,
# each with its origin ("SE average", "RE ward.D2", ...); duplicates are
# left out, keeping the first origin. Distances are those of the values
# the criterion sees (binary ties above the threshold, say).
structured_starts <- function(net, problem, model) {
  M <- problem$eval$M
  lim_min <- problem$min_units
  lim_max <- problem$max_units
  if (!net$two_mode) {
    k <- problem$k
    if (k == 1L || k == net$nr) return(list())
    regular <- any(unlist(model$blocks) %in% regular_types)
    sources <- list(SE = se_distances(M), RE = if (regular) re_distances(M))
    cuts <- list()
    for (what in names(sources)) {
      if (is.null(sources[[what]])) next
      cut <- linkage_cuts(sources[[what]], k, lim_min, lim_max)
      names(cut) <- paste(what, structured_linkages)
      cuts <- c(cuts, cut)
    }
  } else {
    kr <- problem$kr
    kc <- problem$k - kr
    cut_mode <- function(M, k, n) {
      if (k == 1L) return(rep(list(rep(1L, n)), length(structured_linkages)))
      if (k == n) return(rep(list(seq_len(n)), length(structured_linkages)))
      linkage_cuts(profile_distances(M), k, lim_min, lim_max)
    }
    rows <- cut_mode(M, kr, net$nr)
    cols <- cut_mode(aperm(M, c(2, 1, 3)), kc, net$nc)
    cuts <- Map(function(r, c) if (!is.null(r) && !is.null(c)) c(r, kr + c), rows, cols)
    names(cuts) <- paste("SE", structured_linkages)
  }
  cuts <- cuts[!vapply(cuts, is.null, logical(1))]
  canon <- lapply(cuts, canonical_codes, problem = problem)
  keep <- !duplicated(canon)
  lapply(unname(which(keep)), function(i) list(start = cuts[[i]], origin = names(cuts)[i]))
}

# A copy of a partition with `units` randomly chosen units moved to other
# clusters of their kind, or exchanged with a unit there where the size
# limits forbid the move; draws from the current random-number stream.
perturb_codes <- function(codes, units, problem) {
  k <- problem$k
  kind <- if (is.null(problem$nr)) rep(1L, k) else rep(1:2, c(problem$kr, k - problem$kr))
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

# Random starts run in batches of this many; a batch that improves the fit
# is followed by rounds of perturbed copies of the new best partition.
random_batch <- function(n) as.integer(min(10, max(5, ceiling(5e6 / n^2))))

# Settings of the perturbation rounds: how many rounds at most, after how
# many rounds without improvement they stop, how many best partitions are
# perturbed in a round, and how many units each copy of one moves (small
# and large steps, to leave both near and wide basins). A copy costs a
# search of about n^3 trials, so beyond 300 units fewer copies are made
# (at least two, of the best partition).
perturb_plan <- function(n) {
  copies <- as.integer(max(2, min(24, round(24 * (300 / n)^2))))
  partitions <- min(3L, max(1L, copies %/% 4L))
  per <- min(8L, copies %/% partitions)
  list(rounds = 10L, patience = 1L, partitions = partitions,
       units = pmax(2L, as.integer(ceiling(n * rep(c(0.05, 0.1, 0.2, 0.3), 2)[seq_len(per)]))),
       batch = random_batch(n))
}

# The tasks of one perturbation round: copies of the best distinct final
# partitions so far (by criterion, then by order of the starts).
perturb_tasks <- function(results, plan) {
  finals <- lapply(results, function(r) r$found[[1]])
  crit <- vapply(results, function(r) r$crit[1], double(1))
  order_ <- order(crit, seq_along(crit), na.last = NA)
  order_ <- order_[!duplicated(finals[order_])]
  chosen <- utils::head(order_, plan$partitions)
  unlist(lapply(chosen, function(i) {
    lapply(plan$units, function(units) {
      list(perturb = finals[[i]], units = units, origin = "perturbed")
    })
  }), recursive = FALSE)
}

# The starts of a fit form one sequence: the given and structured starts
# (`first`), rounds of perturbed copies of the best partitions for as long
# as a round improves the best criterion (at most plan$rounds), then random
# starts in batches of plan$batch, each batch that improves the fit followed
# by rounds again. Start i of the sequence draws from streams(i), so the
# sequence does not depend on how its starts are spread over workers.
#
# `budget` ends it: after budget$starts starts of every origin, after
# budget$random random starts, after a batch of random starts that did not
# improve the fit once budget$adaptive random starts ran, and when the clock
# passes budget$deadline (checked before every chunk of budget$chunk starts;
# the first chunk always runs). A fit ended by the clock after n starts is
# therefore the fit of n_starts = n. run(tasks, label, progress) runs tasks;
# report(tasks, results) says how far the fit is. Returns the tasks and
# their results in the order they were run, and what ended the sequence
# ("time", or NULL).
search_sequence <- function(first, run, streams, plan, budget, report = NULL) {
  tasks <- list()
  results <- list()
  ended <- NULL
  best <- function() {
    if (!length(results)) return(Inf)
    suppressWarnings(min(vapply(results, function(r) r$crit[1], double(1)), na.rm = TRUE))
  }
  # Launches new tasks as far as the budget allows; FALSE once it is spent.
  launch <- function(new, label) {
    room <- budget$starts - length(tasks)
    if (length(new) > room) new <- new[seq_len(room)]
    if (length(new)) {
      at <- length(tasks) + seq_along(new)
      new <- Map(function(t, s) c(t, list(stream = s)), new, streams(at))
      chunked <- is.finite(budget$chunk) && length(new) > budget$chunk
      for (chunk in split(seq_along(new), ceiling(seq_along(new) / budget$chunk))) {
        if (length(tasks) && proc.time()[["elapsed"]] >= budget$deadline) {
          ended <<- "time"
          return(FALSE)
        }
        tasks <<- c(tasks, new[chunk])
        results <<- c(results, run(new[chunk], label, !chunked))
        if (chunked && !is.null(report)) report(tasks, results)
      }
    }
    length(tasks) < budget$starts
  }
  round <- 0L
  rounds <- function() {
    idle <- 0L
    for (i in seq_len(plan$rounds)) {
      new <- perturb_tasks(results, plan)
      if (!length(new)) break
      round <<- round + 1L
      before <- best()
      if (!launch(new, sprintf("perturbed starts of round %d", round))) return(FALSE)
      idle <- if (best() < before) 0L else idle + 1L
      if (idle >= plan$patience) break
    }
    TRUE
  }
  go <- (!length(first) || launch(first, "starts")) && rounds()
  random <- 0
  while (go && random < budget$random) {
    size <- min(plan$batch, budget$random - random)
    before <- best()
    go <- launch(rep(list(list(start = NULL, origin = "random")), size), "starts")
    random <- random + size
    if (!go) break
    if (best() < before) {
      go <- rounds()
    } else if (random >= budget$adaptive) break
  }
  list(tasks = tasks, results = results, ended = ended)
}

# ---- what the starts found --------------------------------------------------

# How the starts spread: how many came from where, how many distinct local
# optima they ended at, and the median of their criteria.
start_spread <- function(origin, crit, finals) {
  kind <- ifelse(origin %in% c("random", "given", "perturbed"), origin, "structured")
  kinds <- c("random", "given", "structured", "perturbed")
  counts <- stats::setNames(tabulate(match(kind, kinds), length(kinds)), kinds)
  list(starts = counts[counts > 0], optima = sum(!duplicated(finals)),
       median = stats::median(crit, na.rm = TRUE))
}

spread_text <- function(spread) {
  sprintf("Starts: %s; %d distinct local optim%s, median criterion %s",
          paste(spread$starts, names(spread$starts), collapse = ", "), spread$optima,
          if (spread$optima == 1) "um" else "a", format(spread$median))
}

# A blockmodel is trivial when all its blocks have one type (all null, say)
# although it does not fit perfectly: it says nothing about the structure.
# Homogeneity blocks also differ by their means, so blocks of one type
# whose means differ are a structure.
is_trivial <- function(fit) {
  types <- unique(as.vector(fit$image[!is.na(fit$image)]))
  if (length(fit$image) == dim(fit$image)[3] || length(types) != 1 || !(fit$crit > 0)) {
    return(FALSE)
  }
  means_differ <- vapply(which(fit$settings$approach == "hom"), function(r) {
    m <- fit$densities[, , r]
    m <- m[is.finite(m)]
    length(m) > 1 && diff(range(m)) > 1e-9 * max(1, abs(m))
  }, logical(1))
  !any(means_differ)
}

# A perfect fit is degenerate when it owes its perfection to the sizes of
# its clusters: at least half of them are single units (all but one, say),
# or one cluster holds nearly all units (90 per cent). Fits whose blocks
# all have one type are left to is_trivial. Returns the cluster sizes of
# the degenerate mode, or NULL; as many clusters as units are no choice.
degenerate_sizes <- function(fit) {
  if (!identical(fit$crit, 0) || length(unique(fit$image[!is.na(fit$image)])) < 2) return(NULL)
  parts <- if (fit$two_mode) fit$partition else list(fit$partition)
  ks <- if (fit$two_mode) dim(fit$image)[1:2] else dim(fit$image)[1]
  for (i in seq_along(parts)) {
    size <- tabulate(parts[[i]], ks[i])
    if (ks[i] >= 2 && ks[i] < sum(size) && (sum(size == 1) >= ks[i] / 2 || max(size) >= 0.9 * sum(size))) {
      return(size)
    }
  }
  NULL
}

# The search has probably not converged when one start alone reached the
# best criterion and it came late: starts were still improving the fit.
unconverged <- function(fit) {
  !is.null(fit$first_best) && fit$n_reached == 1 && fit$n_starts >= 4 &&
    fit$first_best > fit$n_starts / 2
}

# Notes on a fit for print() and warnings, by kind, each one sentence.
fit_notes <- function(fit) {
  notes <- list()
  if (isTRUE(fit$time_limited)) {
    notes$time <- sprintf(paste0(
      "The time limit of %s s ended the fit after %d starts; n_starts = %d and seed = %s ",
      "give the same result"), format(fit$settings$fit$time_limit), fit$n_starts,
      fit$n_starts, format(fit$settings$fit$seed))
  }
  if (unconverged(fit)) {
    notes$unconverged <- sprintf(paste0(
      "The search has probably not converged: only start %d of %d reached the best ",
      "criterion, after more than half of the starts; try more starts (`n_starts`) or a ",
      "time budget (`time_limit`)"), fit$first_best, fit$n_starts)
  }
  size <- degenerate_sizes(fit)
  if (!is.null(size)) {
    notes$degenerate <- sprintf(paste0(
      "The perfect fit is degenerate: clusters of %s units. Try a smallest cluster size ",
      "(`min_units`), other block types (`blocks`) or another number of clusters (`k`)"),
      paste(size, collapse = ", "))
  }
  notes
}

warn_trivial <- function(fits, labels, range, structured) {
  types <- vapply(fits, function(f) unique(as.vector(f$image[!is.na(f$image)])), character(1))
  where <- if (range) sprintf(" for k = %s", paste(labels, collapse = ", ")) else ""
  warning(sprintf(paste0(
    "the best blockmodel found%s is trivial: every block is \"%s\". Try more starts ",
    "(`n_starts`), %sother block types (`blocks`) or another number of clusters (`k`)"),
    where, paste(unique(types), collapse = "\", \""),
    if (structured) "" else "starts from the structure (`structured = TRUE`), "),
    call. = FALSE)
}
