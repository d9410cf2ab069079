# ggplot2 versions of the blockmodel and k-range plots, for analysts who
# compose their figures with ggplot2 (base graphics stay the default).

utils::globalVariables(".data")

autoplot.quorvane_blockmodel <- function(object, aggregate = NULL, seen = TRUE, ...) {
  check_blockmodel(object, "object")
  need_package("ggplot2", "autoplot()")
  x <- object
  net <- as_cube(x$network)
  d <- dim(net)
  if (is.null(aggregate)) aggregate <- max(d[1:2]) > aggregate_above
  check_flag(aggregate, "aggregate")
  check_flag(seen, "seen")
  bin <- if (is.null(x$settings$approach)) rep(FALSE, d[3]) else x$settings$approach == "bin"
  if ((seen || aggregate) && any(bin)) net <- model_network(net, x$settings)
  parts <- if (isTRUE(x$two_mode)) x$partition else list(rows = x$partition, cols = x$partition)
  if (aggregate) {
    blocks <- as.data.frame(x)
    at <- block_index(dim(x$image))
    cells <- data.frame(row = at$row, col = at$col, relation = blocks$relation,
                        value = blocks$density, type = blocks$type)
    fill <- "density"
  } else {
    rows <- order(parts$rows)
    cols <- order(parts$cols)
    at <- expand.grid(row = seq_len(d[1]), col = seq_len(d[2]), rel = seq_len(d[3]))
    cells <- data.frame(row = at$row, col = at$col, relation = dimnames(net)[[3]][at$rel],
                        value = net[cbind(rows[at$row], cols[at$col], at$rel)])
    fill <- "value"
  }
  plot <- ggplot2::ggplot(cells, ggplot2::aes(x = .data$col, y = .data$row)) +
    ggplot2::geom_raster(ggplot2::aes(fill = .data$value)) +
    ggplot2::scale_fill_gradient(fill, low = "white", high = "black", na.value = "#6FA8DC") +
    ggplot2::scale_y_reverse() +
    ggplot2::coord_equal() +
    ggplot2::labs(x = NULL, y = NULL,
                  subtitle = if (!is.null(x$crit))
                    sprintf("criterion %s", format(signif(x$crit, 6))))
  if (aggregate) {
    plot <- plot + ggplot2::geom_label(ggplot2::aes(label = .data$type), size = 3,
                                       na.rm = TRUE)
  } else {
    cuts <- lapply(list(parts$rows, parts$cols), function(p) {
      b <- cumsum(tabulate(p))
      b[-length(b)] + 0.5
    })
    plot <- plot +
      ggplot2::geom_hline(yintercept = cuts[[1]], colour = "#0072B2") +
      ggplot2::geom_vline(xintercept = cuts[[2]], colour = "#0072B2")
  }
  if (d[3] > 1) plot <- plot + ggplot2::facet_wrap(ggplot2::vars(.data$relation))
  plot
}

autoplot.quorvane_fit_range <- function(object, ...) {
  check_blockmodel(object, "object", "range")
  need_package("ggplot2", "autoplot()")
  tab <- as.data.frame(object)
  plot <- if (is.null(tab$rows)) {
    ggplot2::ggplot(tab, ggplot2::aes(x = .data$k, y = .data$crit)) +
      ggplot2::labs(x = "number of clusters")
  } else {
    tab$rows <- factor(tab$rows)
    ggplot2::ggplot(tab, ggplot2::aes(x = .data$cols, y = .data$crit, colour = .data$rows,
                                      group = .data$rows)) +
      ggplot2::labs(x = "number of column clusters", colour = "row clusters")
  }
  plot + ggplot2::geom_line() + ggplot2::geom_point() + ggplot2::labs(y = "criterion")
}
