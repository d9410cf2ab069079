# Plot of a blockmodel: the network's matrix with units reordered by
# cluster, one panel per relation.

plot.quorvane_blockmodel <- function(x, relations = NULL, labels = NULL,
                                     types = TRUE, main = NULL,
                                     line_col = "red", layout = TRUE, ...) {
  net <- x$network
  if (length(dim(net)) == 2L)
    net <- array(net, c(dim(net), 1L), c(dimnames(net), list(NULL)))
  d <- dim(net)
  image <- x$image
  if (length(dim(image)) == 2L)
    image <- array(image, c(dim(image), 1L), c(dimnames(image), list(NULL)))
  parts <- if (isTRUE(x$two_mode)) x$partition
           else list(rows = x$partition, cols = x$partition)
  k <- dim(image)[1:2]
  rows <- order(parts$rows)
  cols <- order(parts$cols)
  # Cluster boundaries in the reordered matrix, empty clusters included.
  cuts <- list(c(0, cumsum(tabulate(parts$rows, k[1]))),
               c(0, cumsum(tabulate(parts$cols, k[2]))))

  rel_names <- dimnames(net)[[3L]]
  if (is.null(relations)) relations <- seq_len(d[3L])
  if (is.character(relations)) relations <- match(relations, rel_names)
  if (!is.numeric(relations) || !length(relations) || anyNA(relations) ||
      any(relations != round(relations) | relations < 1L | relations > d[3L]))
    stop_arg("relations", "must name or number relations of the network")
  if (is.null(labels)) labels <- max(d[1:2]) <= 40L
  check_flag(labels, "labels")
  check_flag(types, "types")
  check_flag(layout, "layout")
  unit_names <- dimnames(net)[1:2]
  for (m in 1:2)
    if (is.null(unit_names[[m]])) unit_names[[m]] <- as.character(seq_len(d[m]))

  panels <- grDevices::n2mfrow(length(relations))
  din <- graphics::par("din")
  if (din[1L] > din[2L]) panels <- rev(panels)
  # Only what is changed is put back: setting mfrow again would start a new
  # page in the caller's layout.
  op <- graphics::par(c("plt", "mar"))
  if (layout && length(relations) > 1L)
    op <- c(graphics::par(mfrow = panels), op)
  on.exit(graphics::par(op))
  # Square cells as large as the figure allows, with margins that hold the
  # unit labels in a size that fits a cell.
  fin <- graphics::par("fin")
  cell <- function(margin) min((fin - margin) / rev(d[1:2]))
  char_in <- graphics::strheight("M", "inches")
  lab_cex <- 0
  lab_in <- 0.05
  if (labels) {
    lab_cex <- min(0.9, 0.8 * cell(c(1.5, 2)) / char_in)
    lab_in <- max(graphics::strwidth(unlist(unit_names), "inches",
                                     cex = lab_cex)) + 0.1
  }
  # Margins in inches: left, top (labels and title), right, bottom.
  gap <- c(lab_in + 0.1, lab_in + 0.5, 0.15, 0.45)
  side <- max(cell(c(gap[1L] + gap[3L], gap[2L] + gap[4L])), 0.001)
  lab_cex <- min(lab_cex, 0.8 * side / char_in)
  pin <- rev(d[1:2]) * side
  # The matrix with its margins, centred in the figure.
  spare <- (fin - pin - c(gap[1L] + gap[3L], gap[2L] + gap[4L])) / 2
  left <- spare[1L] + gap[1L]
  bottom <- spare[2L] + gap[4L]
  plt <- c(left, left + pin[1L], bottom, bottom + pin[2L]) / rep(fin, each = 2)

  for (rel in relations) {
    values <- net[rows, cols, rel]
    dim(values) <- d[1:2]
    title <- c(main, if (!is.null(rel_names)) rel_names[rel]
                     else if (d[3L] > 1L) paste("relation", rel))
    title <- if (length(title)) paste(title, collapse = ": ") else "blockmodel"
    sub <- sprintf("criterion %s", format(signif(x$crit, 6)))
    if (!is.null(x$errors) && d[3L] > 1L)
      sub <- sprintf("error %s, %s", format(signif(sum(x$errors[, , rel]), 6)),
                     sub)
    shades <- shade_values(values)
    if (nzchar(shades$note)) sub <- paste0(sub, "; ", shades$note)

    graphics::par(plt = plt)
    graphics::plot.new()
    graphics::plot.window(xlim = c(0, d[2L]), ylim = c(d[1L], 0),
                          xaxs = "i", yaxs = "i")
    graphics::rasterImage(shades$raster, 0, d[1L], d[2L], 0,
                          interpolate = FALSE)
    if (max(d[1:2]) <= 60L) {
      # Faint cell borders while cells are large enough to tell apart.
      graphics::segments(0:d[2L], 0, 0:d[2L], d[1L], col = "grey85",
                         lwd = 0.5)
      graphics::segments(0, 0:d[1L], d[2L], 0:d[1L], col = "grey85",
                         lwd = 0.5)
    }
    # Lines between clusters; a single cluster has none.
    inner <- lapply(cuts, function(b) b[-c(1L, length(b))])
    if (length(inner[[2L]]))
      graphics::segments(inner[[2L]], 0, inner[[2L]], d[1L], col = line_col,
                         lwd = 2)
    if (length(inner[[1L]]))
      graphics::segments(0, inner[[1L]], d[2L], inner[[1L]], col = line_col,
                         lwd = 2)
    graphics::rect(0, d[1L], d[2L], 0, border = "black")
    if (types) label_blocks(matrix(image[, , rel], k[1L], k[2L]), cuts)
    if (labels) {
      offset <- 0.05 * diff(graphics::par("usr")[1:2]) / pin[1L]
      graphics::text(-offset, seq_len(d[1L]) - 0.5, unit_names[[1L]][rows],
                     adj = c(1, 0.5), cex = lab_cex, xpd = NA)
      graphics::text(seq_len(d[2L]) - 0.5, -offset, unit_names[[2L]][cols],
                     adj = c(0, 0.5), srt = 90, cex = lab_cex, xpd = NA)
    }
    graphics::title(sub = sub, line = 1, cex.sub = 0.8)
    graphics::mtext(title, side = 3, font = 2,
                    line = lab_in / graphics::par("csi") + 0.3)
  }
  invisible(x)
}

# Colours of the cells: grey from white (0) to black (the largest absolute
# finite value); negative values in red of the same depth; values that are
# not numbers in blue. Infinite values take the darkest shade.
shade_values <- function(values) {
  finite <- values[is.finite(values)]
  top <- if (length(finite)) max(abs(finite)) else 0
  if (top == 0) top <- 1
  level <- 1 - pmin(abs(values) / top, 1)
  col <- grDevices::grey(ifelse(is.na(level), 0, level))
  neg <- !is.na(values) & values < 0
  col[neg] <- grDevices::rgb(1, level[neg], level[neg])
  missing <- is.na(values)
  col[missing] <- "#6FA8DC"
  note <- c(if (any(neg)) "negative values in red",
            if (any(missing)) "NaN in blue")
  list(raster = grDevices::as.raster(matrix(col, nrow(values))),
       note = paste(note, collapse = ", "))
}

# Writes the block type in the middle of every block, on a light box so that
# it stays readable over dark cells: in a size that fits the block, upright
# in tall narrow blocks, and a little larger than the block where it is
# small (cells are square, so x and y user units are alike).
label_blocks <- function(types, cuts) {
  for (j in seq_len(ncol(types))) for (i in seq_len(nrow(types))) {
    h <- cuts[[1L]][i + 1L] - cuts[[1L]][i]
    w <- cuts[[2L]][j + 1L] - cuts[[2L]][j]
    if (h == 0 || w == 0 || is.na(types[i, j])) next
    s <- types[i, j]
    along <- abs(graphics::strwidth(s, font = 2))
    across <- abs(graphics::strheight(s, font = 2))
    flat <- min(1.1, 0.75 * w / along, 0.6 * h / across)
    tall <- min(1.1, 0.75 * h / along, 0.6 * w / across)
    upright <- tall > flat
    cex <- max(flat, tall)
    if (cex < 0.3) next
    cex <- max(cex, 0.55)
    box <- c(along * 0.65, across * 0.9) * cex
    if (upright) box <- rev(box)
    x <- cuts[[2L]][j] + w / 2
    y <- cuts[[1L]][i] + h / 2
    graphics::rect(x - box[1L], y + box[2L], x + box[1L], y - box[2L],
                   border = "grey60", col = grDevices::adjustcolor("white", 0.85))
    graphics::text(x, y, s, cex = cex, col = "navy", font = 2,
                   srt = if (upright) 90 else 0)
  }
}
