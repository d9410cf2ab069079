# The demonstration: regular equivalence and two blockmodels of the
# Florentine families, printed and plotted.

quorvane_demo <- function(png_file = file.path(tempdir(), "quorvane-demo.png"),
                          k = 3, n_starts = 100, seed = 1, cores = 1,
                          relations = c("marriage", "business")) {
  started <- proc.time()[["elapsed"]]
  check_file(png_file, "png_file")
  env <- new.env()
  utils::data("florentine", package = "quorvane", envir = env)
  known <- dimnames(env$florentine)[[3L]]
  if (!is.character(relations) || !length(relations) || !all(relations %in% known))
    stop_arg("relations", "must name relations of `florentine`: ", quoted(known))
  net <- env$florentine[, , relations, drop = FALSE]
  families <- dimnames(net)[[1L]]
  # Checked here as well, since they are printed before the fits run.
  k <- check_count(k, "k", 1, length(families))
  n_starts <- check_count(n_starts, "n_starts")
  seed <- check_seed(seed, optional = FALSE)
  cat(sprintf(paste0("quorvane demonstration: %s ties among %d Florentine",
                     " families\n\n"),
              paste(relations, collapse = " and "), length(families)))

  sim <- regular_similarity(net)
  cat("Regular-equivalence similarities x 100 (3 iterations):\n")
  shown <- round(100 * sim)
  colnames(shown) <- abbreviate(colnames(shown), 3, named = FALSE)
  print(shown)
  groups <- stats::cutree(stats::hclust(stats::as.dist(1 - sim), "average"),
                          k = k)
  cat(sprintf("\nAverage-linkage clustering of the similarities into %d groups:\n",
              k))
  print_clusters(groups, families)

  fits <- list()
  for (model in list(list(name = "structural", blocks = c("nul", "com")),
                     list(name = "regular", blocks = c("nul", "reg")))) {
    cat(sprintf(paste0("\n%s%s blockmodel: blocks %s, %d clusters, %d",
                       " random starts and starts from the structure (seed %d)\n"),
                toupper(substr(model$name, 1, 1)), substring(model$name, 2),
                paste(model$blocks, collapse = "/"), k, n_starts, seed))
    fit <- fit_blockmodel(net, k, blocks = model$blocks, n_starts = n_starts,
                          seed = seed, cores = cores, progress = FALSE)
    print(fit)
    print_clusters(fit$partition, families)
    fits[[model$name]] <- fit
  }

  panels <- length(relations)
  grDevices::png(png_file, width = 560 * panels, height = 1060, res = 110)
  tryCatch({
    graphics::par(mfrow = c(2L, panels))
    for (name in names(fits)) plot(fits[[name]], main = name, layout = FALSE)
  }, finally = grDevices::dev.off())
  cat(sprintf("\nPlot of both blockmodels written to %s\n", png_file))
  if (!interactive() && startsWith(normalizePath(png_file), normalizePath(tempdir())))
    cat("(R removes its temporary directory on exit; pass png_file to keep",
        "the plot.)\n")
  cat(sprintf("Done in %.1f s.\n", proc.time()[["elapsed"]] - started))
  invisible(c(list(similarity = sim, groups = groups), fits,
              list(png_file = png_file)))
}

# One line per cluster: its number and its members.
print_clusters <- function(partition, units) {
  for (i in sort(unique(partition)))
    cat(sprintf("  cluster %d: %s\n", i,
                paste(units[partition == i], collapse = ", ")))
}
