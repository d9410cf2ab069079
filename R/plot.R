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

# Above this many units on a side the matrix is drawn one cell per block.
aggregate_above <- 100L

plot.quorvane_blockmodel <- function(x, relations = NULL, labels = NULL,
                                     types = TRUE, main = NULL,
                                     line_col = "#0072B2", layout = TRUE,
                                     values = c("linear", "log"), cap = NULL,
                                     aggregate = NULL, seen = TRUE, legend = TRUE, ...) {
  check_blockmodel(x, "x", "drawing")
  check_colour(line_col, "line_col")
  pars <- graphical_pars(list(...))
  if (!is.character(values) || !length(values) || !(values[1] %in% c("linear", "log")))
    stop_arg("values", "must be \"linear\" or \"log\"")
  scale <- values[1]
  if (!is.null(cap)) check_positive(cap, "cap")
  check_flag(seen, "seen")
  check_flag(legend, "legend")
  view <- matrix_view(x, seen, aggregate)
  aggregate <- view$aggregate
  d <- dim(view$net)
  n_cells <- view$n_cells
  cuts <- view$cuts
  bin <- view$bin

  rel_names <- dimnames(view$net)[[3L]]
  if (is.null(relations)) relations <- seq_len(d[3L])
  if (is.character(relations)) relations <- match(relations, rel_names)
  if (!is.numeric(relations) || !length(relations) || anyNA(relations) ||
      any(relations != round(relations) | relations < 1L | relations > d[3L]))
    stop_arg("relations", "must name or number relations of the network")
  check_flag(types, "types")
  check_flag(layout, "layout")
  if (is.null(labels)) labels <- max(n_cells) <= aggregate_above
  check_flag(labels, "labels")
  unit_names <- view$unit_names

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
  # unit labels in a size that fits a cell (but no smaller than legible:
  # then every step-th label), the cluster labels right of and below the
  # matrix, and the legend on the right.
  fin <- graphics::par("fin")
  cell <- function(margin) min((fin - margin) / rev(n_cells))
  char_in <- graphics::strheight("M", "inches") / grow
  lab_cex <- 0
  lab_in <- 0.05
  if (labels) {
    lab_cex <- max(legible_cex, min(0.9, 0.8 * cell(c(1.5, 2)) / char_in))
    lab_in <- max(graphics::strwidth(unlist(unit_names), "inches",
                                     cex = lab_cex)) + 0.1
  }
  marks <- !aggregate
  mark_cex <- 0.8
  mark_w <- if (marks) max(graphics::strwidth(unlist(view$marks), "inches", cex = mark_cex)) + 0.15
            else 0
  mark_h <- if (marks) 1.6 * mark_cex * char_in * grow else 0
  # Margins in inches: left, top (labels and title), right, bottom.
  gap <- c(lab_in + 0.1, lab_in + 0.5, mark_w + if (legend) 0.9 else 0.15, 0.45 + mark_h)
  side <- max(cell(c(gap[1L] + gap[3L], gap[2L] + gap[4L])), 0.001)
  step <- 1L
  if (labels) {
    lab_cex <- max(legible_cex, min(lab_cex, 0.8 * side / char_in))
    step <- as.integer(ceiling(1.25 * lab_cex * char_in / side))
  }
  pin <- rev(n_cells) * side
  # The matrix with its margins, centred in the figure.
  spare <- (fin - pin - c(gap[1L] + gap[3L], gap[2L] + gap[4L])) / 2
  left <- spare[1L] + gap[1L]
  bottom <- spare[2L] + gap[4L]
  plt <- c(left, left + pin[1L], bottom, bottom + pin[2L]) / rep(fin, each = 2)

  for (rel in relations) {
    cells <- view$cells_of(rel)
    title <- panel_title(main, rel_names, rel)
    sub <- c(if (!is.null(x$errors) && d[3L] > 1L)
               sprintf("error %s", plain_number(sum(x$errors[, , rel]), 6)),
             if (!is.null(x$crit)) sprintf("criterion %s", plain_number(x$crit, 6)))
    # Ties (and densities) of binary relations on a fixed scale of 0 to 1.
    ties <- bin[rel] && (seen || aggregate)
    rel_scale <- if (ties) "linear" else scale
    top <- if (ties) 1 else cap
    shades <- shade_values(cells, rel_scale, top)
    note <- shades$note
    if (aggregate) note <- sub("NaN in blue", "blocks without cells in blue", note)
    notes <- c(if (aggregate) paste("blocks shaded by", if (bin[rel]) "density" else "mean"),
               if (ties && !aggregate && x$settings$threshold[rel] != 0)
                 sprintf("ties: values > %s", format(x$settings$threshold[rel])),
               if (nzchar(note)) note,
               if (rel_scale == "linear" && is.null(top) && heavy_tailed(cells))
                 "heavy-tailed values: try values = \"log\"")
    sub <- c(paste(sub, collapse = ", "), notes)
    sub <- paste(sub[nzchar(sub)], collapse = "; ")

    graphics::par(plt = plt)
    graphics::plot.new()
    graphics::plot.window(xlim = c(0, n_cells[2L]), ylim = c(n_cells[1L], 0),
                          xaxs = "i", yaxs = "i")
    graphics::rasterImage(shades$raster, 0, n_cells[1L], n_cells[2L], 0,
                          interpolate = FALSE)
    if (!aggregate && max(d[1:2]) <= 60L) {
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
        graphics::segments(inner[[2L]], 0, inner[[2L]], n_cells[1L], col = style[[1L]],
                           lwd = style[[2L]])
      if (length(inner[[1L]]))
        graphics::segments(0, inner[[1L]], n_cells[2L], inner[[1L]], col = style[[1L]],
                           lwd = style[[2L]])
    }
    graphics::rect(0, n_cells[1L], n_cells[2L], 0, border = "black")
    if (types) {
      hidden <- label_blocks(view$block_text(rel), cuts, grow)$hidden
      if (hidden) sub <- paste0(sub, sprintf("; %d small block%s unlabelled", hidden,
                                            if (hidden == 1) "" else "s"))
    }
    per_in <- n_cells[2L] / pin[1L]
    if (labels) {
      offset <- 0.05 * per_in
      at <- lapply(n_cells, function(n) seq(1L, n, by = step))
      graphics::text(-offset, at[[1L]] - 0.5, unit_names[[1L]][at[[1L]]],
                     adj = c(1, 0.5), cex = lab_cex, xpd = NA)
      graphics::text(at[[2L]] - 0.5, -offset, unit_names[[2L]][at[[2L]]],
                     adj = c(0, 0.5), srt = 90, cex = lab_cex, xpd = NA)
    }
    if (marks) {
      # Cluster labels with their sizes: row clusters on the right, column
      # clusters below.
      tall <- function(s) 1.2 * graphics::strheight(s, "inches", cex = mark_cex) * per_in
      wide <- function(s) (graphics::strwidth(s, "inches", cex = mark_cex) + 0.1) * per_in
      rows <- spread_marks(cuts[[1L]], view$marks[[1L]], view$clusters[[1L]], tall)
      cols <- spread_marks(cuts[[2L]], view$marks[[2L]], view$clusters[[2L]], wide)
      graphics::text(n_cells[2L] + 0.1 * per_in, rows$at, rows$text, adj = c(0, 0.5),
                     cex = mark_cex, col = "navy", xpd = NA)
      graphics::text(cols$at, n_cells[1L] + 0.08 * per_in, cols$text, adj = c(0.5, 1),
                     cex = mark_cex, col = "navy", xpd = NA)
    }
    if (legend) shade_legend(cells, rel_scale, top, n_cells, pin, 0.15 + mark_w)
    graphics::title(sub = sub, line = 1 + mark_h / graphics::par("csi"),
                    cex.sub = 0.8 * graphics::par("cex.sub"))
    graphics::title(main = title, line = lab_in / graphics::par("csi") + 0.3)
  }
  invisible(x)
}

# The smallest text size (cex) of unit labels; where cells are smaller,
# labels are thinned instead.
legible_cex <- 0.7

# The matrix a blockmodel plot draws, shared by plot() and autoplot(): the
# network as shaded (binary relations as the fit saw them), the order of
# the units (by cluster, within a cluster by degree) or, aggregated, one
# cell per block; the names of the rows and columns drawn (units, long
# names cut, or clusters), the cluster labels with their sizes, the cluster
# boundaries and what every block says.
matrix_view <- function(x, seen = TRUE, aggregate = NULL) {
  net <- as_cube(x$network)
  d <- dim(net)
  if (is.null(aggregate)) aggregate <- max(d[1:2]) > aggregate_above
  check_flag(aggregate, "aggregate")
  image <- as_cube(x$image)
  k <- dim(image)[1:2]
  parts <- if (isTRUE(x$two_mode)) x$partition
           else list(rows = x$partition, cols = x$partition)
  # Binary relations as the fit saw them: ties above the threshold.
  bin <- if (is.null(x$settings$approach)) rep(FALSE, d[3L]) else x$settings$approach == "bin"
  if ((seen || aggregate) && any(bin)) net <- model_network(net, x$settings)
  dens <- x$densities
  if (is.null(dens)) dens <- block_densities(net, parts$rows, k[1L], parts$cols, k[2L],
                                              rep("plain", d[3L]), FALSE)
  size <- list(tabulate(parts$rows, k[1L]), tabulate(parts$cols, k[2L]))
  clusters <- if (isTRUE(x$two_mode)) x$clusters else list(x$clusters, x$clusters)
  if (is.null(clusters[[1L]])) clusters <- lapply(k, seq_len)
  clusters <- lapply(clusters, as.character)
  marks <- lapply(1:2, function(m) sprintf("%s (%d)", clusters[[m]], size[[m]]))
  # Cluster boundaries, empty clusters included.
  cuts <- lapply(size, function(s) c(0, cumsum(s)))
  if (aggregate) {
    # One cell per block: its density (binary) or mean.
    rows <- seq_len(k[1L])
    cols <- seq_len(k[2L])
    cells_of <- function(rel) matrix(dens[, , rel], k[1L], k[2L])
    unit_names <- marks
    cuts <- lapply(k, function(n) 0:n)
    n_cells <- k
  } else {
    # Units in the order of their clusters, within a cluster by degree.
    deg <- list(rowSums(matrix(abs(net), d[1L]), na.rm = TRUE),
                rowSums(matrix(abs(aperm(net, c(2, 1, 3))), d[2L]), na.rm = TRUE))
    if (!isTRUE(x$two_mode)) deg <- rep(list(deg[[1L]] + deg[[2L]]), 2)
    rows <- order(parts$rows, -deg[[1L]], seq_len(d[1L]))
    cols <- order(parts$cols, -deg[[2L]], seq_len(d[2L]))
    cells_of <- function(rel) matrix(net[rows, cols, rel], d[1L], d[2L])
    unit_names <- dimnames(net)[1:2]
    for (m in 1:2)
      if (is.null(unit_names[[m]])) unit_names[[m]] <- as.character(seq_len(d[m]))
    unit_names <- list(cut_label(unit_names[[1L]][rows]), cut_label(unit_names[[2L]][cols]))
    n_cells <- d[1:2]
  }
  # What a block says: its type under the binary approach; otherwise its
  # mean, below the type where the relation's blocks are not all of one type.
  block_text <- function(rel) {
    types <- matrix(image[, , rel], k[1L], k[2L])
    if (bin[rel]) return(types)
    means <- plain_number(dens[, , rel])
    text <- if (any(several_types(types, rep(1L, length(types)))))
      paste(types, means, sep = "\n") else means
    matrix(ifelse(is.na(types), NA_character_, text), k[1L], k[2L])
  }
  list(net = net, aggregate = aggregate, bin = bin, rows = rows, cols = cols,
       cells_of = cells_of, unit_names = unit_names, clusters = clusters, marks = marks,
       cuts = cuts, n_cells = n_cells, block_text = block_text)
}

# Numbers as written in plots: a few significant digits, never in
# scientific notation ("120", "0.0006", "12300").
plain_number <- function(v, digits = 3) {
  trimws(formatC(signif(v, digits), format = "fg", digits = digits))
}

# Unit labels longer than `width` characters, cut.
cut_label <- function(s, width = 14L) {
  long <- nchar(s) > width
  s[long] <- paste0(substr(s[long], 1L, width - 2L), "..")
  s
}

# Cluster labels along one side of the matrix, centred on their clusters:
# larger clusters first, each as its long label, else its short one, else
# left out, so that no label covers another. `extent` is a label's length
# along the side, in cells. Returns the labels written and their centres.
spread_marks <- function(cuts, long, short, extent) {
  centre <- (cuts[-1L] + cuts[-length(cuts)]) / 2
  size <- diff(cuts)
  taken <- matrix(numeric(0), 0, 2)
  text <- rep(NA_character_, length(size))
  for (i in order(-size)) {
    if (size[i] == 0) next
    for (s in c(long[i], short[i])) {
      span <- centre[i] + c(-1, 1) * extent(s) / 2
      if (!any(taken[, 1L] < span[2L] & span[1L] < taken[, 2L])) {
        text[i] <- s
        taken <- rbind(taken, span)
        break
      }
    }
  }
  list(text = text[!is.na(text)], at = centre[!is.na(text)])
}

# Values whose typical non-zero size is a small share of the largest: on a
# linear scale all but a few cells look white.
heavy_tailed <- function(values) {
  size <- abs(values[is.finite(values) & values != 0])
  length(size) >= 10L && stats::median(size) < max(size) / 20
}

# A network (or image) as an array of relations: a matrix as one relation,
# a compact network as its array.
as_cube <- function(a) {
  a <- as.array(a)
  if (length(dim(a)) == 3L) return(a)
  array(a, c(dim(a), 1L), c(dimnames(a), list(NULL)))
}

# A grey-scale key right of the matrix, `start` inches from it: five
# shades from 0 to the largest absolute value (or `top`), spaced as
# shade_values spaces them; two (0 and 1) where every value is 0 or 1.
# Returns the values of the key.
shade_legend <- function(values, scale, top, n_cells, pin, start = 0.15) {
  finite <- values[is.finite(values)]
  size <- abs(finite)
  hi <- if (!is.null(top)) top else if (length(size)) max(size) else 1
  if (hi == 0) hi <- 1
  lo <- if (scale == "log" && any(size > 0)) min(size[size > 0], hi) else 0
  at <- if (hi == 1 && length(finite) && all(finite %in% c(0, 1))) c(0, 1)
        else if (scale == "log" && lo > 0) c(0, exp(seq(log(lo), log(hi), length.out = 4)))
        else seq(0, hi, length.out = 5)
  key <- shade_values(matrix(at, 1), scale, hi)$raster
  # Placed in user units: a strip of 0.2 inch, half an inch a level.
  per_in <- n_cells[2L] / pin[1L]
  x0 <- n_cells[2L] + start * per_in
  x1 <- x0 + 0.2 * per_in
  h <- min(n_cells[1L], 0.5 * length(at) * n_cells[1L] / pin[2L])
  y <- seq(h, 0, length.out = length(at) + 1L)
  graphics::rect(x0, y[-1L], x1, y[-length(y)], col = as.vector(key), border = "grey50",
                 xpd = NA)
  graphics::text(x1 + 0.05 * per_in, (y[-1L] + y[-length(y)]) / 2, plain_number(at, 2),
                 adj = c(0, 0.5), cex = 0.7, xpd = NA)
  invisible(at)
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

# Whether the box (x0, x1, y0, y1) overlaps any row of `boxes`; boxes that
# only touch do not.
covers_any <- function(boxes, box) {
  any(boxes[, 1L] < box[2L] & box[1L] < boxes[, 2L] &
        boxes[, 3L] < box[4L] & box[3L] < boxes[, 4L])
}

# Writes what every block says (its type or mean, a matrix of strings, NA
# for none) in the middle of the block, on a light box so that it stays
# readable over dark cells: in a size that fits the block, upright in tall
# narrow blocks, and never smaller than a legible size. A label that would
# cover a label already written, or that its block could hold only at a size
# far below legible, is left out; larger blocks are labelled first. `grow`
# is the caller's cex, by which every size grows. Returns the labels written
# (type, cex and box) and how many were left out.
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
    if (covers_any(boxes, box)) {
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

# Values against the number of clusters, from a table with a column k (and
# rows, cols for two-mode fits): `ys` names the columns to draw, each a line.
# A two-mode range draws one line per number of row clusters against the
# number of column clusters. `band` optionally names two columns between
# which a grey band is shaded. Returns the lines drawn: rows (NA for
# one-mode), x and the column drawn.
k_lines <- function(tab, ys, band = NULL, xlab = NULL, ylab = "criterion", main = NULL,
                    col = NULL, pch = NULL, lty = NULL, ...) {
  two_mode <- !is.null(tab$rows)
  if (is.null(xlab))
    xlab <- if (two_mode) "number of column clusters" else "number of clusters"
  x <- if (two_mode) tab$cols else tab$k
  group <- if (two_mode) tab$rows else rep(NA_integer_, nrow(tab))
  groups <- unique(group)
  if (is.null(col)) col <- if (length(groups) > 1L) grDevices::hcl.colors(length(groups), "Dark 3")
                           else "black"
  col <- rep_len(col, length(groups))
  values <- unlist(c(tab[unlist(ys)], if (!is.null(band)) tab[unlist(band)]))
  graphics::plot(range(x), range(values[is.finite(values)]), type = "n", xaxt = "n",
                 xlab = xlab, ylab = ylab, main = main, ...)
  graphics::axis(1, at = sort(unique(x)))
  drawn <- NULL
  for (g in seq_along(groups)) {
    at <- which(if (is.na(groups[g])) is.na(group) else group %in% groups[g])
    at <- at[order(x[at])]
    if (!is.null(band))
      graphics::polygon(c(x[at], rev(x[at])), c(tab[[band[[1]]]][at], rev(tab[[band[[2]]]][at])),
                        col = grDevices::adjustcolor(col[g], 0.2), border = NA)
    for (i in seq_along(ys)) {
      graphics::lines(x[at], tab[[ys[[i]]]][at], type = "b", col = col[g],
                      pch = if (is.null(pch)) c(1, 16)[(i - 1) %% 2 + 1] else pch,
                      lty = if (is.null(lty)) i else lty)
      drawn <- rbind(drawn, data.frame(rows = groups[g], x = x[at], y = names(ys)[i]))
    }
  }
  if (two_mode && length(groups) > 1L)
    graphics::legend("topright", legend = paste(groups, "row clusters"), col = col,
                     lty = 1, pch = 1, bty = "n", cex = 0.8)
  invisible(drawn)
}
