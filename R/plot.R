# Plot of a blockmodel: the network's matrix with units reordered by
# cluster, one panel per relation.

# Graphical parameters that would fight the layout of the panels.
layout_pars <- c("fig", "fin", "mai", "mar", "mex", "mfcol", "mfg", "mfrow", "new",
                 "oma", "omd", "omi", "pin", "plt", "pty", "usr", "xaxs", "xlog",
                 "yaxs", "ylog")

# The graphical parameters given in `...`, checked.
graphical_pars <- function(pars) {
  if (!length(pars)) return(pars)
  settable <- setdiff(names(graphics::par(no.readonly = TRUE)), layout_pars)
  if (is.null(names(pars)) || !all(names(pars) %in% settable)) {
    bad <- if (is.null(names(pars))) "" else setdiff(names(pars), settable)[1]
    stop_arg("...", sprintf(paste0("takes named graphical parameters (see ?par) other ",
                                   "than the layout; \"%s\" is not one"), bad))
  }
  if (!is.null(pars$cex)) check_positive(pars$cex, "cex")
  pars
}

plot.quorvane_blockmodel <- function(x, relations = NULL, labels = NULL,
                                     types = TRUE, main = NULL,
                                     line_col = "#0072B2", layout = TRUE,
                                     values = c("linear", "log"), cap = NULL, ...) {
  check_colour(line_col, "line_col")
  pars <- graphical_pars(list(...))
  if (!is.character(values) || !length(values) || !(values[1] %in% c("linear", "log")))
    stop_arg("values", "must be \"linear\" or \"log\"")
  scale <- values[1]
  if (!is.null(cap)) check_positive(cap, "cap")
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
  op <- graphics::par(c("plt", "mar", names(pars)))
  if (layout && length(relations) > 1L)
    op <- c(graphics::par(mfrow = panels), op)
  on.exit(graphics::par(op))
  # The caller's cex multiplies the sizes the plot chooses, like cex of
  # plot(); it is set after mfrow, which resets it.
  grow <- if (is.null(pars$cex)) 1 else pars$cex
  if (!is.null(pars$cex)) pars$cex <- graphics::par("cex") * pars$cex
  if (length(pars)) graphics::par(pars)
  # Square cells as large as the figure allows, with margins that hold the
  # unit labels in a size that fits a cell.
  fin <- graphics::par("fin")
  cell <- function(margin) min((fin - margin) / rev(d[1:2]))
  char_in <- graphics::strheight("M", "inches") / grow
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
    cells <- net[rows, cols, rel]
    dim(cells) <- d[1:2]
    title <- panel_title(main, rel_names, rel)
    sub <- sprintf("criterion %s", format(signif(x$crit, 6)))
    if (!is.null(x$errors) && d[3L] > 1L)
      sub <- sprintf("error %s, %s", format(signif(sum(x$errors[, , rel]), 6)),
                     sub)
    shades <- shade_values(cells, scale, cap)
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
    # Lines between clusters, on a white edge that keeps them visible over
    # dark cells; a single cluster has none.
    inner <- lapply(cuts, function(b) b[-c(1L, length(b))])
    for (style in list(list("white", 4), list(line_col, 2))) {
      if (length(inner[[2L]]))
        graphics::segments(inner[[2L]], 0, inner[[2L]], d[1L], col = style[[1L]],
                           lwd = style[[2L]])
      if (length(inner[[1L]]))
        graphics::segments(0, inner[[1L]], d[2L], inner[[1L]], col = style[[1L]],
                           lwd = style[[2L]])
    }
    graphics::rect(0, d[1L], d[2L], 0, border = "black")
    if (types) {
      hidden <- label_blocks(matrix(image[, , rel], k[1L], k[2L]), cuts, grow)$hidden
      if (hidden) sub <- paste0(sub, sprintf("; %d small block%s unlabelled", hidden,
                                            if (hidden == 1) "" else "s"))
    }
    if (labels) {
      offset <- 0.05 * diff(graphics::par("usr")[1:2]) / pin[1L]
      graphics::text(-offset, seq_len(d[1L]) - 0.5, unit_names[[1L]][rows],
                     adj = c(1, 0.5), cex = lab_cex, xpd = NA)
      graphics::text(seq_len(d[2L]) - 0.5, -offset, unit_names[[2L]][cols],
                     adj = c(0, 0.5), srt = 90, cex = lab_cex, xpd = NA)
    }
    graphics::title(sub = sub, line = 1, cex.sub = 0.8 * graphics::par("cex.sub"))
    graphics::title(main = title, line = lab_in / graphics::par("csi") + 0.3)
  }
  invisible(x)
}

# Title of the panel of relation `rel`: `main`, then the relation's name
# unless it is the only relation and was given without one.
panel_title <- function(main, rel_names, rel) {
  n <- length(rel_names)
  named <- n > 1L || (n == 1L && !identical(rel_names, default_relations(1L)))
  title <- c(main, if (named) rel_names[rel])
  if (length(title)) paste(title, collapse = ": ") else "blockmodel"
}

# Colours of the cells: grey from white (0) to black (the largest absolute
# finite value, or `cap`); negative values in red of the same depth; values
# that are not numbers in blue. Infinite values and values beyond the cap
# take the darkest shade. On the log scale the depth grows with the order of
# magnitude, from a light grey for the smallest non-zero value.
shade_values <- function(values, scale = "linear", cap = NULL) {
  size <- abs(values)
  finite <- size[is.finite(size)]
  top <- if (!is.null(cap)) cap else if (length(finite)) max(finite) else 0
  if (top == 0) top <- 1
  depth <- pmin(size / top, 1)
  if (scale == "log") {
    small <- finite[finite > 0]
    low <- if (length(small)) min(min(small), top) else top
    span <- log(top / low)
    depth <- ifelse(size == 0, 0,
                    if (span > 0) 0.15 + 0.85 * pmin(pmax(log(size / low) / span, 0), 1)
                    else 1)
  }
  level <- 1 - depth
  col <- grDevices::grey(ifelse(is.na(level), 0, level))
  neg <- !is.na(values) & values < 0
  col[neg] <- grDevices::rgb(1, level[neg], level[neg])
  missing <- is.na(values)
  col[missing] <- "#6FA8DC"
  note <- c(if (scale == "log") "log shades",
            if (!is.null(cap) && any(finite > cap)) sprintf("shades capped at %s", format(cap)),
            if (any(neg)) "negative values in red",
            if (any(missing)) "NaN in blue")
  list(raster = grDevices::as.raster(matrix(col, nrow(values))),
       note = paste(note, collapse = ", "))
}

# Writes the block type in the middle of every block, on a light box so that
# it stays readable over dark cells: in a size that fits the block, upright
# in tall narrow blocks, and never smaller than a legible size. A label that
# would cover a label already written, or that its block could hold only at
# a size far below legible, is left out; larger blocks are labelled first. `grow` is the caller's cex, by which every size grows.
# Returns the labels written (type, cex and box) and how many were left out.
label_blocks <- function(types, cuts, grow = 1) {
  h <- diff(cuts[[1L]])
  w <- diff(cuts[[2L]])
  blocks <- which(outer(h, w) > 0 & !is.na(types), arr.ind = TRUE)
  blocks <- blocks[order(-h[blocks[, 1L]] * w[blocks[, 2L]]), , drop = FALSE]
  boxes <- matrix(numeric(0), 0, 4, dimnames = list(NULL, c("x0", "x1", "y0", "y1")))
  written <- character(0)
  sizes <- numeric(0)
  hidden <- 0L
  for (b in seq_len(nrow(blocks))) {
    i <- blocks[b, 1L]; j <- blocks[b, 2L]
    s <- types[i, j]
    # Sizes at the plot's own cex, in user units (cells are square).
    along <- abs(graphics::strwidth(s, font = 2)) / grow
    across <- abs(graphics::strheight(s, font = 2)) / grow
    flat <- min(1.1, 0.75 * w[j] / along, 0.6 * h[i] / across)
    tall <- min(1.1, 0.75 * h[i] / along, 0.6 * w[j] / across)
    upright <- tall > flat
    # Too small even for a label that spills over a little: left out.
    if (max(flat, tall) < 0.45) {
      hidden <- hidden + 1L
      next
    }
    cex <- max(flat, tall, 0.7)
    half <- c(along * 0.65, across * 0.9) * cex * grow
    if (upright) half <- rev(half)
    x <- cuts[[2L]][j] + w[j] / 2
    y <- cuts[[1L]][i] + h[i] / 2
    box <- c(x - half[1L], x + half[1L], y - half[2L], y + half[2L])
    covers <- boxes[, 1L] < box[2L] & box[1L] < boxes[, 2L] &
      boxes[, 3L] < box[4L] & box[3L] < boxes[, 4L]
    if (any(covers)) {
      hidden <- hidden + 1L
      next
    }
    boxes <- rbind(boxes, box)
    written <- c(written, s)
    sizes <- c(sizes, cex)
    graphics::rect(box[1L], box[4L], box[2L], box[3L], border = "grey60",
                   col = grDevices::adjustcolor("white", 0.85))
    graphics::text(x, y, s, cex = cex, col = "navy", font = 2,
                   srt = if (upright) 90 else 0)
  }
  list(drawn = data.frame(type = written, cex = sizes, boxes, row.names = NULL),
       hidden = hidden)
}
