# Does compare_random() suggest the planted number of groups, and no k on
# random networks? One table of cases, each fitted for k = 1 to 7 and
# compared with `n_random` randomised networks (10 unless given as the
# first argument), on up to four cores (one case per core; a fit does not
# depend on the workers):
#
# - binary, dense: planted_network(n, K, p = 0.1): complete groups, 10% of
#   the cells flipped; nul/com.
# - binary, sparser: groups with tie probability 0.6 inside, 0.03 between
#   (undirected); nul/com.
# - homogeneity, dense: 0.5 inside, 0.1 between; approach = "hom",
#   blocks nul/com.
# - homogeneity, sparse: about 10 ties per unit inside its group and 2
#   outside (tie probability 10 / (n / K - 1) inside); approach = "hom".
# - random networks of densities 0.05 and 0.2, under both approaches: with
#   equal expected degrees (Erdos-Renyi), or with heavy-tailed degrees,
#   drawn like the randomised networks of the baseline (expected degrees
#   from a Pareto distribution, then 20 degree-preserving swaps per tie).
# - networks of heavy-tailed expected degrees without the swaps: their
#   tie probabilities are capped at 1, so their hubs are all tied to each
#   other, a structure beyond the degrees that the baseline may find
#   (shown apart, not counted among the random networks).
#
# For every case: the planted K (0 for random, -1 for capped), n, the density, the
# suggested k and whether it is right (the planted K, or NA on a random
# network); then the share right per kind and overall.
#
#   R_LIBS=/tmp/qvlib Rscript bench/choose_k.R [n_random] [cores]

suppressPackageStartupMessages(library(quorvane))
args <- commandArgs(trailingOnly = TRUE)
n_random <- if (length(args) >= 1) as.integer(args[1]) else 10L
cores <- if (length(args) >= 2) as.integer(args[2]) else 4L
ks <- 1:7

undirected <- function(p, seed) {
  set.seed(seed)
  n <- nrow(p)
  m <- matrix(stats::rbinom(n * n, 1, p), n)
  m[lower.tri(m)] <- t(m)[lower.tri(m)]
  diag(m) <- 0
  m
}
groups <- function(n, K, inside, between, seed) {
  set.seed(seed)
  g <- sample(rep_len(seq_len(K), n))
  undirected(ifelse(outer(g, g, "=="), inside, between), seed + 1)
}
random_net <- function(n, density, heavy, seed, swapped = TRUE) {
  set.seed(seed)
  w <- if (heavy) (1 - stats::runif(n))^(-1 / 2.5) else rep(1, n)
  p <- outer(w, w)
  p[] <- pmin(1, p * density * n * (n - 1) / (sum(p) - sum(diag(p))))
  m <- undirected(p, seed + 1)
  if (!heavy || !swapped) return(m)
  set.seed(seed + 2)
  quorvane:::swap_ties(m, "undirected", per_tie = 20)$m
}

case <- function(kind, K, n, seed) list(kind = kind, K = K, n = n, seed = seed)
cases <- c(
  lapply(seq_len(15), function(i) case("binary dense", 2 + (i - 1) %% 5, c(60, 200, 500)[(i - 1) %/% 5 + 1], i)),
  lapply(seq_len(10), function(i) case("binary sparser", 2 + (i - 1) %% 5, c(150, 400)[(i - 1) %/% 5 + 1], i)),
  lapply(seq_len(10), function(i) case("hom dense", 2 + (i - 1) %% 5, c(60, 200)[(i - 1) %/% 5 + 1], i)),
  lapply(seq_len(10), function(i) case("hom sparse", 2 + (i - 1) %% 5, c(150, 300)[(i - 1) %/% 5 + 1], i)),
  lapply(seq_len(24), function(i) {
    case(c("random binary", "random hom")[(i - 1) %% 2 + 1], 0, c(60, 200, 400)[(i - 1) %/% 8 + 1], i)
  }),
  lapply(seq_len(6), function(i) {
    case(c("capped binary", "capped hom")[(i - 1) %% 2 + 1], -1, c(60, 200, 400)[(i - 1) %/% 2 + 1], i)
  }))

run <- function(cs) {
  started <- proc.time()[["elapsed"]]
  n <- cs$n
  K <- cs$K
  net <- switch(cs$kind,
    "binary dense" = unname(planted_network(n, K, p = 0.1, seed = cs$seed)),
    "binary sparser" = groups(n, K, 0.6, 0.03, cs$seed),
    "hom dense" = groups(n, K, 0.5, 0.1, cs$seed),
    "hom sparse" = groups(n, K, min(1, 10 / (n / K - 1)), 2 / (n - n / K), cs$seed),
    random_net(n, c(0.05, 0.2)[(cs$seed %/% 2) %% 2 + 1], K < 0 || (cs$seed %/% 4) %% 2 == 1,
               cs$seed, swapped = K == 0))
  hom <- grepl("hom", cs$kind)
  fits <- suppressWarnings(suppressMessages(fit_blockmodel(
    net, ks, approach = if (hom) "hom" else "bin", n_starts = 10, seed = cs$seed,
    progress = FALSE)))
  base <- suppressWarnings(compare_random(fits, n = n_random, seed = cs$seed, progress = FALSE))
  tab <- base$table
  data.frame(kind = cs$kind, K = K, n = n,
             density = round(sum(net) / (n * (n - 1)), 3),
             suggested = base$suggested_k,
             right = if (K <= 0) is.na(base$suggested_k) else identical(base$suggested_k, as.integer(K)),
             gap_at_K = if (K <= 0) NA else round(tab$gap[tab$k == K], 1),
             max_gap = round(max(tab$gap), 1),
             seconds = round(proc.time()[["elapsed"]] - started, 1))
}

started <- proc.time()[["elapsed"]]
rows <- parallel::mclapply(cases, run, mc.cores = cores, mc.preschedule = FALSE)
failed <- vapply(rows, inherits, logical(1), "try-error")
if (any(failed)) stop("case failed: ", rows[[which(failed)[1]]])
out <- do.call(rbind, rows)
cat(sprintf("Suggested k of compare_random(): k = 1 to 7, %d randomised networks, 10 starts per fit\n\n",
            n_random))
print(out, row.names = FALSE)
planted <- out$K > 0
out$kind <- factor(out$kind, unique(out$kind))
cat("\nShare right (random and capped: no k suggested), by kind:\n")
print(round(tapply(out$right, out$kind, mean), 2))
cat(sprintf("\nPlanted networks: the planted k in %d of %d (%.0f%%)\n", sum(out$right[planted]),
            sum(planted), 100 * mean(out$right[planted])))
random <- out$K == 0
cat(sprintf("Random networks: no k suggested in %d of %d (%.0f%%)\n", sum(out$right[random]),
            sum(random), 100 * mean(out$right[random])))
cat(sprintf("%.0f s on %d cores\n", proc.time()[["elapsed"]] - started, cores))
