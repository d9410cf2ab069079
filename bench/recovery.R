# Does the default fit find the structure, and how fast? Tables on one core
# unless said otherwise:
#
# 1. Recovery of a planted partition: planted_network(n, 4, p = 0.05,
#    seed = s) for n = 100, 200, 500 and seeds 1 to 5, fitted with the
#    previous default (10 random starts) and with the default: criterion
#    against the planted partition's, adjusted Rand index with it, seconds,
#    and the ratio of the times.
# 2. Scale: the same planted networks (seed 1) of 1000 and 2000 units,
#    fitted with the default of an earlier version (installed in the library
#    QUORVANE_OLD_LIB, run in a child process; skipped without it) and with
#    the default.
# 3. Sparse planted networks: four groups, about 10 ties per unit, 8 of them
#    inside its group (planted_network(n, 4, image, p = 2 / n,
#    density = 8 / (n / 4 - 1), seed = 1) with "reg" on the diagonal of the
#    image) of 200, 1000 and 2000 units, fitted with the binary default and
#    with approach = "hom".
# 4. A sparse network of 2600 units in four groups (mean degree about 18):
#    where the starts of the default nul/com fit end, and the default
#    nul/reg fit on three cores.
# 5. The default fit against the best of many random starts (10000 unless
#    given as the first argument) on the Florentine families and on
#    planted networks of 100 and 200 units.
# 6. Sparse networks with known groups: binary, valued and homogeneity
#    fits (nul/com, default starts) of the sparse planted network of 200
#    units of table 3 and of the karate club (igraph's "Zachary" graph,
#    when igraph is installed; its two factions after the split).
# 7. The binary and homogeneity defaults (old and new) beside the SBM
#    packages and igraph's Leiden on the planted networks of the issue's
#    table (see bench/README.md; QUORVANE_ROWS picks rows).
#
#   R_LIBS=/tmp/qvlib [QUORVANE_OLD_LIB=/tmp/qvlib-old] Rscript bench/recovery.R [random_starts] [tables]
#
# `tables` picks tables, as in "2,3" (default: all).

suppressPackageStartupMessages(library(quorvane))
args <- commandArgs(trailingOnly = TRUE)
many <- if (length(args)) as.integer(args[1]) else 10000L
tables <- if (length(args) > 1) as.integer(strsplit(args[2], ",")[[1]]) else 1:7
bench_dir <- local({
  f <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
  dirname(normalizePath(f))
})
ari <- quorvane:::adjusted_rand

source(file.path(bench_dir, "common.R"))  # seconds, old_fit, peer_packages, show

if (1 %in% tables) {
  cat("1. Recovery of planted partitions (k = 4, p = 0.05)\n")
  rows <- list()
  for (n in c(100, 200, 500)) for (s in 1:5) {
    net <- planted_network(n, 4, p = 0.05, seed = s)
    truth <- attr(net, "partition")
    old <- seconds(fit_blockmodel(net, 4, n_starts = 10, structured = FALSE, seed = s))
    new <- seconds(fit_blockmodel(net, 4, seed = s))
    rows[[length(rows) + 1]] <- data.frame(
      n = n, seed = s, ties = sum(net), planted = evaluate_blockmodel(net, truth)$crit,
      old_crit = old$value$crit, old_ari = round(ari(old$value$partition, truth), 3),
      old_s = round(old$seconds, 2),
      new_crit = new$value$crit, new_ari = round(ari(new$value$partition, truth), 3),
      new_s = round(new$seconds, 2), new_starts = new$value$n_starts,
      time_ratio = round(new$seconds / old$seconds, 1))
  }
  show(rows)
}

if (2 %in% tables) {
  cat("\n2. The default fit at scale: planted_network(n, 4, p = 0.05, seed = 1)\n")
  rows <- list()
  for (n in c(1000, 2000)) {
    make <- sprintf("planted_network(%d, 4, p = 0.05, seed = 1)", n)
    net <- eval(parse(text = make))
    truth <- attr(net, "partition")
    old <- if (nzchar(old_lib)) old_fit(make, "fit_blockmodel(net, 4, seed = 1)")
    new <- seconds(fit_blockmodel(net, 4, seed = 1))
    rows[[length(rows) + 1]] <- data.frame(
      n = n, planted = evaluate_blockmodel(net, truth)$crit,
      old_crit = if (is.null(old)) NA else old$crit,
      old_ari = if (is.null(old)) NA else round(ari(old$partition, truth), 3),
      old_starts = if (is.null(old)) NA else old$n_starts,
      old_s = if (is.null(old)) NA else round(old$seconds, 1),
      new_crit = new$value$crit, new_ari = round(ari(new$value$partition, truth), 3),
      new_starts = new$value$n_starts, new_s = round(new$seconds, 1),
      new_over_old = if (is.null(old)) NA else round(new$seconds / old$seconds, 3))
  }
  show(rows)
}

if (3 %in% tables) {
  cat("\n3. Sparse planted networks: four groups, about 10 ties per unit, 8 inside\n")
  image <- matrix("nul", 4, 4)
  diag(image) <- "reg"
  rows <- list()
  for (n in c(200, 1000, 2000)) {
    net <- planted_network(n, 4, image, p = 2 / n, density = 8 / (n / 4 - 1), seed = 1)
    truth <- attr(net, "partition")
    for (approach in c("bin", "hom")) {
      fit <- seconds(fit_blockmodel(net, 4, approach = approach, seed = 1))
      rows[[length(rows) + 1]] <- data.frame(
        n = n, ties = sum(net), approach = approach,
        crit = fit$value$crit, planted = evaluate_blockmodel(net, truth, approach = approach)$crit,
        ari = round(ari(fit$value$partition, truth), 3), starts = fit$value$n_starts,
        seconds = round(fit$seconds, 1))
    }
  }
  show(rows)
}

if (4 %in% tables) {
  cat("\n4. A sparse network of 2600 units, mean degree about 18\n")
  n <- 2600
  image <- matrix("nul", 4, 4)
  diag(image) <- "reg"
  net <- planted_network(n, 4, image, p = 4 / n, density = 14 / 650, seed = 1)
  truth <- attr(net, "partition")
  rows <- list()
  for (case in list(list(blocks = c("nul", "com"), cores = 1),
                    list(blocks = c("nul", "reg"), cores = 3))) {
    fit <- seconds(fit_blockmodel(net, 4, blocks = case$blocks, seed = 1, cores = case$cores,
                                  keep_starts = TRUE))
    s <- fit$value$starts
    null <- s$crit == sum(net)
    kind <- ifelse(grepl("^(SE|RE) ", s$origin), "structured", s$origin)
    at_null <- tapply(null, kind, function(x) sprintf("%d of %d", sum(x), length(x)))
    rows[[length(rows) + 1]] <- data.frame(
      blocks = paste(case$blocks, collapse = "/"), cores = case$cores,
      mean_degree = round(sum(net) / n, 1), crit = fit$value$crit,
      ari = round(ari(fit$value$partition, truth), 3),
      starts_at_all_null = paste(names(at_null), at_null, collapse = "; "),
      seconds = round(fit$seconds, 1))
  }
  show(rows)
}

if (5 %in% tables) {
  cat(sprintf("\n5. The default fit against the best of %d random starts\n", many))
  env <- new.env()
  utils::data("florentine", package = "quorvane", envir = env)
  cases <- list()
  for (blocks in list(c("nul", "com"), c("nul", "reg"))) for (k in 2:4) {
    cases[[length(cases) + 1]] <- list(name = "florentine", net = env$florentine, k = k,
                                       blocks = blocks)
  }
  for (n in c(100, 200)) for (s in 1:5) {
    cases[[length(cases) + 1]] <- list(name = sprintf("planted %d, seed %d", n, s),
                                       net = planted_network(n, 4, p = 0.05, seed = s),
                                       k = 4, blocks = c("nul", "com"))
  }
  rows <- list()
  for (case in cases) {
    random <- seconds(fit_blockmodel(case$net, case$k, blocks = case$blocks, n_starts = many,
                                     structured = FALSE, seed = 1))
    new <- seconds(fit_blockmodel(case$net, case$k, blocks = case$blocks, seed = 1))
    rows[[length(rows) + 1]] <- data.frame(
      network = case$name, k = case$k, blocks = paste(case$blocks, collapse = "/"),
      random_best = random$value$crit, random_reached = random$value$n_reached,
      random_s = round(random$seconds, 1), default = new$value$crit,
      default_s = round(new$seconds, 2), reached = new$value$crit <= random$value$crit)
  }
  show(rows)
}

if (6 %in% tables) {
  cat("\n6. Sparse networks with known groups: binary, valued and homogeneity fits\n")
  image <- matrix("nul", 4, 4)
  diag(image) <- "reg"
  planted <- planted_network(200, 4, image, p = 2 / 200, density = 8 / 49, seed = 1)
  cases <- list(list(name = "planted sparse, 200 units", net = planted, k = 4,
                     groups = attr(planted, "partition")))
  if (requireNamespace("igraph", quietly = TRUE)) {
    # The factions of the club after its split (Zachary 1977).
    officer <- c(10, 15, 16, 19, 21, 23:34)
    cases[[2]] <- list(name = "karate club", net = igraph::make_graph("Zachary"), k = 2,
                       groups = ifelse(1:34 %in% officer, 2, 1))
  }
  rows <- list()
  for (case in cases) for (approach in c("bin", "val", "hom")) {
    fit <- seconds(fit_blockmodel(case$net, case$k, approach = approach, seed = 1))
    rows[[length(rows) + 1]] <- data.frame(
      network = case$name, k = case$k, approach = approach, crit = fit$value$crit,
      groups_crit = evaluate_blockmodel(case$net, case$groups, approach = approach)$crit,
      ari = round(ari(fit$value$partition, case$groups), 3),
      sizes = paste(sort(tabulate(fit$value$partition), decreasing = TRUE), collapse = ", "),
      seconds = round(fit$seconds, 2))
  }
  show(rows)
}

if (7 %in% tables) {
  # The networks of the issue's table; old (QUORVANE_OLD_LIB) and new defaults,
  # the SBM packages and igraph's Leiden beside them, one core. QUORVANE_ROWS
  # (a regular expression on "kind n approach", say "sparse 200") picks rows.
  cat("\n7. Binary and homogeneity defaults beside the SBM packages and Leiden\n")
  peers <- peer_packages(c("blockmodels", "sbm", "igraph"))
  pick <- Sys.getenv("QUORVANE_ROWS", ".")
  makes <- list(
    sparse = "planted_network(%d, 4, local({i <- matrix('nul', 4, 4); diag(i) <- 'reg'; i}), p = 2 / %d, density = 8 / (%d / 4 - 1), seed = 1)",
    dense = "planted_network(%d, 4, local({i <- matrix('nul', 4, 4); diag(i) <- 'avg'; i}), p = 0.05, density = 0.5, seed = 1 + 0 * %d * %d)",
    dense82 = "planted_network(%d, 4, local({i <- matrix('nul', 4, 4); diag(i) <- 'com'; i}), p = 0.2, seed = 1 + 0 * %d * %d)")
  grid <- list(list("sparse", 200), list("sparse", 1000), list("sparse", 2000),
               list("dense", 1000), list("dense", 2000), list("dense82", 2000),
               list("dense82", 5000))
  peer_time <- function(f) tryCatch(seconds(f()), error = function(e) list(value = NULL, seconds = NA))
  rows <- list()
  for (g in grid) for (approach in c("bin", "hom")) {
    if (!grepl(pick, paste(g[[1]], g[[2]], approach))) next
    make <- sprintf(makes[[g[[1]]]], g[[2]], g[[2]], g[[2]])
    net <- eval(parse(text = make))
    truth <- attr(net, "partition")
    call <- sprintf("fit_blockmodel(net, 4, approach = '%s', seed = 1, progress = FALSE)", approach)
    old <- if (nzchar(old_lib)) old_fit(make, call)
    new <- seconds(eval(parse(text = call)))
    row <- data.frame(
      network = g[[1]], n = g[[2]], approach = approach,
      planted = evaluate_blockmodel(net, truth, approach = approach)$crit,
      old_crit = if (is.null(old)) NA else old$crit,
      old_ari = if (is.null(old)) NA else round(ari(old$partition, truth), 3),
      old_s = if (is.null(old)) NA else round(old$seconds, 2),
      new_crit = new$value$crit, new_ari = round(ari(new$value$partition, truth), 3),
      new_s = round(new$seconds, 2),
      new_over_old = if (is.null(old)) NA else round(new$seconds / old$seconds, 3))
    if (approach == "hom") {
      g_ <- igraph::graph_from_adjacency_matrix(net, mode = "directed")
      bm <- if (peers[["blockmodels"]]) peer_time(function() {
        m <- blockmodels::BM_bernoulli("SBM", net, verbosity = 0, plotting = "")
        m$estimate()
        max.col(m$memberships[[which.max(m$ICL)]]$Z)
      })
      sb <- if (peers[["sbm"]]) peer_time(function() sbm::estimateSimpleSBM(net, "bernoulli", directed = TRUE,
                                                           estimOptions = list(verbosity = 0,
                                                                               plot = FALSE))$memberships)
      ld <- if (peers[["igraph"]]) peer_time(function() igraph::membership(igraph::cluster_leiden(
        igraph::as.undirected(g_), objective_function = "modularity")))
      row$blockmodels_s <- if (is.null(bm)) NA else round(bm$seconds, 2)
      row$blockmodels_ari <- if (is.null(bm$value)) NA else round(ari(bm$value, truth), 3)
      row$sbm_s <- if (is.null(sb)) NA else round(sb$seconds, 2)
      row$leiden_s <- if (is.null(ld)) NA else round(ld$seconds, 3)
      row$new_over_faster_sbm <- round(new$seconds / min(row$blockmodels_s, row$sbm_s,
                                                         na.rm = TRUE), 3)
    }
    rows[[length(rows) + 1]] <- row
    print(row, row.names = FALSE)
  }
}
