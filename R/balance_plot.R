# Plot of a balance blockmodel: the signed network with units in the order
# of their clusters, positive and negative ties in two colours, the
# clusters framed and, for relaxed balance, the sign of every block.

plot.quorvane_balance <- function(x, main = NULL, positive_col = "#0072B2",
                                  negative_col = "#D55E00", line_col = "grey30",
                                  signs = TRUE, ...) {
  check_balance(x, "drawing")
  check_colour(positive_col, "positive_col")
  check_colour(negative_col, "negative_col")
  check_colour(line_col, "line_col")
  check_flag(signs, "signs")
  pars <- graphical_pars(list(...))
  values <- model_network(as.array(x$network), x$settings)
  signed <- values[, , 1] - values[, , 2]
  parts <- if (x$two_mode) x$partition else list(rows = x$partition, cols = x$partition)
  rows <- order(parts$rows, seq_along(parts$rows))
  cols <- order(parts$cols, seq_along(parts$cols))
  m <- sign(signed[rows, cols, drop = FALSE])
  nr <- nrow(m)
  nc <- ncol(m)
  if (is.null(main)) {
    main <- sprintf("%s balance: criterion %s", if (x$balance$relaxed) "Relaxed" else "Structural",
                    format(signif(x$crit, 6)))
  }
  op <- graphics::par(c(list(mar = c(1, 1, 3, 1)), pars))
  on.exit(graphics::par(op))
  # Rows from the top; image() draws columns of its matrix as rows.
  graphics::image(seq_len(nc), seq_len(nr), t(m[nr:1, , drop = FALSE]), zlim = c(-1, 1),
                  col = c(negative_col, "white", positive_col), breaks = c(-1.5, -0.5, 0.5, 1.5),
                  axes = FALSE, xlab = "", ylab = "", main = main, useRaster = TRUE)
  cut_r <- cumsum(tabulate(parts$rows, dim(x$image)[1]))
  cut_c <- cumsum(tabulate(parts$cols, dim(x$image)[2]))
  graphics::abline(h = nr - cut_r + 0.5, v = cut_c + 0.5, col = line_col)
  graphics::box(col = line_col)
  if (signs && x$balance$relaxed) {
    mid <- function(cuts) (c(0, cuts[-length(cuts)]) + cuts) / 2 + 0.5
    at <- expand.grid(r = seq_along(cut_r), c = seq_along(cut_c))
    graphics::text(mid(cut_c)[at$c], nr + 1 - mid(cut_r)[at$r], x$balance$sign[cbind(at$r, at$c)],
                   cex = 2, col = line_col)
  }
  graphics::legend("topright", inset = c(0, -0.06), xpd = TRUE, horiz = TRUE, bty = "n",
                   fill = c(positive_col, negative_col), legend = c("positive", "negative"),
                   cex = 0.8)
  invisible(x)
}

# The blocks of a balance blockmodel as signed edges of its image graph:
# every block with its sign, the density (or mean) of its ties of that sign
# and its error, in the layout of image_blocks.
signed_blocks <- function(x) {
  check_balance(x)
  b <- x$balance
  at <- block_index(c(dim(b$sign), 1L))
  cells <- cbind(at$row, at$col)
  positive <- b$sign[cells] == "+"
  density <- ifelse(positive, x$densities[cbind(cells, 1L)], x$densities[cbind(cells, 2L)])
  data.frame(relation = "signed", from = at$row, to = at$col,
             type = ifelse(positive, "+", "-"), sign = ifelse(positive, 1L, -1L),
             density = density, error = b$alpha * b$N[cells] + (1 - b$alpha) * b$P[cells],
             undirected = all(image_undirected(x)), several = TRUE, stringsAsFactors = FALSE)
}
