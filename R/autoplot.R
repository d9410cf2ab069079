# ggplot2 versions of the blockmodel and k-range plots, for analysts who
# compose their figures with ggplot2 (base graphics stay the default).

utils::globalVariables(".data")

autoplot.quorvane_blockmodel <- function(object, aggregate = NULL, seen = TRUE,
                                         labels = NULL, types = TRUE, ...) {
  check_blockmodel(object, "object", "drawing")
  need_package("ggplot2", "autoplot()")
  x <- object
  check_flag(seen, "seen")
  check_flag(types, "types")
  # The matrix of plot(): the same order, cluster sizes and block labels.
  view <- matrix_view(x, seen, aggregate)
  n <- view$n_cells
  if (is.null(labels)) labels <- max(n) <= aggregate_above
  check_flag(labels, "labels")
  rel_names <- dimnames(view$net)[[3L]]
  r <- length(rel_names)
  at <- expand.grid(row = seq_len(n[1L]), col = seq_len(n[2L]), rel = seq_len(r))
  value <- unlist(lapply(seq_len(r), function(rel) as.vector(view$cells_of(rel))))
  cells <- data.frame(row = at$row, col = at$col, relation = rel_names[at$rel], value = value)
  fill <- if (view$aggregate) "density" else "value"
  # A key of two levels where every cell is 0 or 1, as in plot().
  finite <- value[is.finite(value)]
  two_levels <- length(finite) > 0L && all(finite %in% c(0, 1))
  # Block labels at the centres of their blocks.
  centre <- lapply(view$cuts, function(b) (b[-1L] + b[-length(b)]) / 2 + 0.5)
  size <- lapply(view$cuts, diff)
  blocks <- do.call(rbind, lapply(seq_len(r), function(rel) {
    text <- view$block_text(rel)
    ij <- which(outer(size[[1L]], size[[2L]]) > 0 & !is.na(text), arr.ind = TRUE)
    data.frame(row = centre[[1L]][ij[, 1L]], col = centre[[2L]][ij[, 2L]],
               relation = rep(rel_names[rel], nrow(ij)), label = text[ij])
  }))
  # Unit labels (cut, thinned to about 50 a side) and, beside every unit,
  # the cluster labels with their sizes on the opposite axes.
  axis_of <- function(m) {
    names <- view$unit_names[[m]]
    keep <- if (labels) seq(1L, n[m], by = ceiling(n[m] / 50)) else integer(0)
    second <- if (view$aggregate) ggplot2::waiver()
              else ggplot2::dup_axis(breaks = centre[[m]], labels = view$marks[[m]], name = NULL)
    list(breaks = keep, labels = names[keep], sec.axis = second)
  }
  xs <- axis_of(2L)
  ys <- axis_of(1L)
  plot <- ggplot2::ggplot(cells, ggplot2::aes(x = .data$col, y = .data$row)) +
    ggplot2::geom_raster(ggplot2::aes(fill = .data$value)) +
    ggplot2::scale_fill_gradient(fill, low = "white", high = "black", na.value = "#6FA8DC",
                                 breaks = if (two_levels) c(0, 1) else ggplot2::waiver()) +
    ggplot2::scale_x_continuous(breaks = xs$breaks, labels = xs$labels, sec.axis = xs$sec.axis,
                                expand = c(0, 0), position = "top") +
    ggplot2::scale_y_reverse(breaks = ys$breaks, labels = ys$labels, sec.axis = ys$sec.axis,
                             expand = c(0, 0)) +
    ggplot2::coord_equal() +
    ggplot2::theme(axis.text.x.top = ggplot2::element_text(angle = 90, hjust = 0, vjust = 0.5)) +
    ggplot2::labs(x = NULL, y = NULL,
                  subtitle = if (!is.null(x$crit))
                    sprintf("criterion %s", plain_number(x$crit, 6)))
  inner <- lapply(view$cuts, function(b) b[-c(1L, length(b))] + 0.5)
  plot <- plot +
    ggplot2::geom_hline(yintercept = inner[[1L]], colour = "#0072B2") +
    ggplot2::geom_vline(xintercept = inner[[2L]], colour = "#0072B2")
  if (types && nrow(blocks))
    plot <- plot + ggplot2::geom_label(data = blocks, ggplot2::aes(label = .data$label),
                                       size = 3, colour = "navy", lineheight = 0.9)
  if (r > 1L) plot <- plot + ggplot2::facet_wrap(ggplot2::vars(.data$relation))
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
