# The image graph of a blockmodel: clusters as nodes, blocks that carry ties
# as edges from the row cluster to the column cluster, with their density
# (or mean) and, where the relation's blocks are of several types, the type.
# An undirected relation gives one edge per pair of clusters.

# The blocks of the image graph: the block table (as.data.frame) with the
# positions of the clusters, `from` and `to`, and whether the relation is
# undirected (one-mode and symmetric). Which blocks are kept: see
# tie_blocks.
image_blocks <- function(x, relations = NULL, null = FALSE, threshold = NULL,
                         arg = "relations") {
  check_blockmodel(x)
  check_flag(null, "null")
  if (!is.null(threshold) && (!is.numeric(threshold) || length(threshold) != 1L ||
                              is.na(threshold)))
    stop_arg("threshold", "must be NULL or one number, the density (or mean) above ",
             "which a block becomes an edge")
  if (inherits(x, "quorvane_balance")) {
    # One signed edge per block whose ties of its own sign are denser than
    # the threshold (by default: that has any).
    tab <- signed_blocks(x)
    limit <- if (is.null(threshold)) 0 else threshold
    keep <- null | (!is.na(tab$density) & tab$density > limit)
  } else {
    tab <- as.data.frame(x)
    at <- block_index(dim(x$image))
    tab$from <- at$row
    tab$to <- at$col
    rel_names <- dimnames(x$image)[[3]]
    tab$undirected <- image_undirected(x)[tab$relation]
    tab$several <- several_types(tab$type, tab$relation)
    keep <- tie_blocks(x, tab, null, threshold)
    if (!is.null(relations)) {
      if (is.numeric(relations)) relations <- rel_names[relations]
      if (!is.character(relations) || !length(relations) || anyNA(relations) ||
          !all(relations %in% rel_names))
        stop_arg(arg, "must name or number relations of the network")
      keep <- keep & tab$relation %in% relations
    }
  }
  if (any(tab$undirected)) {
    # A pair of clusters of an undirected relation is one edge, kept when
    # either of its blocks is, with both types where they differ.
    mirror <- match(paste(tab$relation, tab$to, tab$from), paste(tab$relation, tab$from, tab$to))
    upper <- which(tab$undirected & tab$from < tab$to)
    low <- mirror[upper]
    keep[upper] <- keep[upper] | keep[low]
    same <- tab$type[upper] == tab$type[low]
    tab$type[upper] <- ifelse(!is.na(same) & same, tab$type[upper],
                              paste(tab$type[upper], tab$type[low], sep = "/"))
    tab$error[upper] <- tab$error[upper] + tab$error[low]
    keep[tab$undirected & tab$from > tab$to] <- FALSE
  }
  tab <- tab[keep, , drop = FALSE]
  rownames(tab) <- NULL
  tab
}

# Whether every relation is undirected: one-mode with a symmetric matrix.
image_undirected <- function(x) {
  net <- as_cube(x$network)
  one <- vapply(seq_len(dim(net)[3L]), function(r) isSymmetric(unname(net[, , r])), logical(1))
  stats::setNames(!isTRUE(x$two_mode) & one, dimnames(x$image)[[3L]])
}

# The blocks that carry ties. By default, in relations of the homogeneity
# approach (whose blocks are all homogeneous at some level) those denser (of
# a larger mean) than the whole network, and elsewhere those of a type other
# than nul. With a threshold, the blocks denser than it; with `null`, every
# block. Do-not-care blocks and blocks without a type never.
tie_blocks <- function(x, tab, null, threshold) {
  typed <- !is.na(tab$type) & tab$type != "dnc"
  if (null) return(typed)
  dense <- function(limit) !is.na(tab$density) & tab$density > limit
  if (!is.null(threshold)) return(typed & dense(threshold))
  rel_names <- dimnames(x$image)[[3L]]
  approach <- x$settings$approach
  hom <- if (is.null(approach)) rep(FALSE, nrow(tab))
         else approach[match(tab$relation, rel_names)] == "hom"
  typed & ifelse(hom, dense(network_means(x)[tab$relation]), tab$type != "nul")
}

# For every block, whether the blocks of its relation are of more than one
# type (do-not-care blocks aside).
several_types <- function(type, relation) {
  typed <- !is.na(type) & type != "dnc"
  kinds <- tapply(type[typed], factor(relation[typed], unique(relation)),
                  function(t) length(unique(t)))
  kinds <- kinds[relation]
  !is.na(kinds) & kinds > 1L
}

# The density (binary relations) or mean of every relation as a whole, as
# the fit sees it: one block of all units, named by relation.
network_means <- function(x) {
  net <- as_cube(x$network)
  d <- dim(net)
  if (!is.null(x$settings)) net <- model_network(net, x$settings)
  diag <- if (is.null(x$settings$diag)) rep("plain", d[3L]) else x$settings$diag
  one <- block_densities(net, rep(1L, d[1L]), 1L, rep(1L, d[2L]), 1L, diag,
                         !isTRUE(x$two_mode))
  stats::setNames(one[1L, 1L, ], dimnames(x$image)[[3L]])
}

# The clusters of a blockmodel as nodes: label, mode and number of units.
image_nodes <- function(x) {
  parts <- mode_partitions(x)
  clusters <- mode_clusters(x)
  nodes <- do.call(rbind, lapply(names(parts), function(m) {
    data.frame(cluster = as.character(clusters[[m]]), mode = m,
               units = tabulate(parts[[m]], length(clusters[[m]])), stringsAsFactors = FALSE)
  }))
  nodes$name <- make.unique(if (x$two_mode) paste(nodes$mode, nodes$cluster) else nodes$cluster)
  nodes
}

image_graph <- function(x, relations = NULL, null = FALSE, threshold = NULL) {
  need_package("igraph", "image_graph()")
  blocks <- image_blocks(x, relations, null, threshold)
  nodes <- image_nodes(x)
  kr <- dim(x$image)[1]
  to <- if (x$two_mode) kr + blocks$to else blocks$to
  edges <- data.frame(from = nodes$name[blocks$from], to = nodes$name[to],
                      relation = blocks$relation, type = blocks$type,
                      weight = blocks$density, error = blocks$error,
                      stringsAsFactors = FALSE)
  if (!is.null(blocks$sign)) edges$sign <- blocks$sign
  vertices <- data.frame(name = nodes$name, cluster = nodes$cluster, size = nodes$units,
                         stringsAsFactors = FALSE)
  if (x$two_mode) vertices$type <- nodes$mode == "cols"
  # Undirected when every relation asked for is.
  rel_names <- dimnames(x$image)[[3]]
  asked <- if (is.null(relations)) rel_names
           else if (is.numeric(relations)) rel_names[relations] else relations
  undirected <- all(image_undirected(x)[asked])
  igraph::graph_from_data_frame(edges, directed = !undirected, vertices = vertices)
}

need_package <- function(pkg, what) {
  if (!requireNamespace(pkg, quietly = TRUE))
    stop(sprintf("%s needs the %s package, which is not installed", what, pkg), call. = FALSE)
}

plot_image_graph <- function(x, relation = 1, null = FALSE, threshold = NULL, main = NULL,
                             node_col = "grey90", line_col = "#0072B2", ...,
                             negative_col = "#D55E00") {
  check_blockmodel(x)
  check_colour(node_col, "node_col")
  check_colour(line_col, "line_col")
  check_colour(negative_col, "negative_col")
  rel_names <- dimnames(x$image)[[3]]
  if (length(relation) != 1) stop_arg("relation", "must name or number one relation")
  blocks <- image_blocks(x, relation, null, threshold, "relation")
  # A balance blockmodel draws both relations as one signed graph.
  signed <- !is.null(blocks$sign)
  rel <- if (signed) "signed" else if (is.numeric(relation)) rel_names[relation] else relation
  directed <- !x$two_mode && !all(image_undirected(x)[if (signed) rel_names else rel])
  col <- if (signed) ifelse(blocks$sign > 0, line_col, negative_col)
         else rep(line_col, nrow(blocks))
  lty <- if (signed) ifelse(blocks$sign > 0, 1, 2) else rep(1, nrow(blocks))
  nodes <- image_nodes(x)
  n <- nrow(nodes)
  kr <- dim(x$image)[1]
  # One-mode clusters on a circle; two-mode row clusters on the left and
  # column clusters on the right.
  if (x$two_mode) {
    side <- nodes$mode == "cols"
    at_y <- function(m) if (m == 1) 0 else seq(1, -1, length.out = m)
    pos <- cbind(ifelse(side, 1, -1), 0)
    pos[!side, 2] <- at_y(sum(!side))
    pos[side, 2] <- at_y(sum(side))
    spacing <- 2 / max(1, max(sum(side), sum(!side)) - 1)
  } else {
    angle <- pi / 2 - 2 * pi * (seq_len(n) - 1) / n
    pos <- cbind(cos(angle), sin(angle))
    if (n == 1) pos[] <- 0
    spacing <- if (n > 1) 2 * sin(pi / n) else 2
  }
  share <- sqrt(nodes$units / max(1, nodes$units))
  radius <- pmin(0.4, 0.4 * spacing) * (0.35 + 0.65 * share)
  to <- if (x$two_mode) kr + blocks$to else blocks$to
  loop <- blocks$from == to
  # Line widths by density, on 0..1 for binary relations and relative to
  # the largest mean otherwise.
  approach <- x$settings$approach[if (signed) 1L else match(rel, rel_names)]
  size <- abs(blocks$density)
  top <- if (identical(approach, "bin")) 1 else max(c(size[is.finite(size)], 0))
  if (top == 0) top <- 1
  lwd <- 0.5 + 5 * ifelse(is.finite(size), pmin(size / top, 1), 0)
  # Labels: the density or mean, after the type where the relation's blocks
  # are of several types.
  label <- ifelse(blocks$several, paste(blocks$type, plain_number(blocks$density)),
                  plain_number(blocks$density))

  # Text grows with the device, from the size of plot() text on a 7-inch
  # page; at 800 pixels it is some 14 pixels high.
  cex <- min(1.6, max(0.8, min(graphics::par("din")) / 9))
  op <- graphics::par(mar = c(1, 1, 3, 1))
  on.exit(graphics::par(op))
  graphics::plot.new()
  graphics::plot.window(c(-1.5, 1.5), c(-1.5, 1.5), asp = 1)
  # Room taken so far, as boxes (x0, x1, y0, y1): the nodes and their names.
  name <- sprintf("%s (%d)", nodes$cluster, nodes$units)
  taken <- rbind(cbind(pos[, 1] - radius, pos[, 1] + radius, pos[, 2] - radius,
                       pos[, 2] + radius),
                 text_boxes(pos, name, cex))
  arrows <- which(!loop)
  ends <- matrix(NA_real_, length(loop), 4)
  for (e in arrows) {
    a <- pos[blocks$from[e], ]
    b <- pos[to[e], ]
    v <- (b - a) / sqrt(sum((b - a)^2))
    # Arrows of a pair of clusters both ways run side by side.
    shift <- if (directed && any(blocks$from[arrows] == to[e] & to[arrows] == blocks$from[e]))
      0.04 * c(v[2], -v[1]) else 0
    p0 <- a + v * radius[blocks$from[e]] + shift
    p1 <- b - v * radius[to[e]] + shift
    ends[e, ] <- c(p0, p1)
    if (directed) {
      graphics::arrows(p0[1], p0[2], p1[1], p1[2], length = 0.1 * cex, lwd = lwd[e],
                       col = col[e], lty = lty[e])
    } else {
      graphics::segments(p0[1], p0[2], p1[1], p1[2], lwd = lwd[e], col = col[e], lty = lty[e])
    }
  }
  graphics::symbols(pos[, 1], pos[, 2], circles = radius, inches = FALSE, add = TRUE,
                    bg = node_col, fg = "grey40")
  graphics::text(pos[, 1], pos[, 2], name, cex = cex)
  # Edge labels beside their lines (arrows: nearer the sending cluster),
  # and labels of blocks of a cluster with itself in or beside its node, on
  # the first free place; densest blocks first, and none covering another
  # label or a node.
  shown <- rep(FALSE, length(loop))
  h <- graphics::strheight("M", cex = cex)
  for (e in order(-lwd)) {
    if (loop[e]) {
      c0 <- pos[blocks$from[e], ]
      r <- radius[blocks$from[e]]
      inside <- c0 - c(0, 1.6 * h)
      # In its node below the name where it fits, else below (or above) it.
      if (r > 2.2 * h &&
          graphics::strwidth(label[e], cex = 0.85 * cex) / 2 < 0.8 * sqrt(r^2 - (2.2 * h)^2)) {
        graphics::text(inside[1], inside[2], label[e], cex = 0.85 * cex, col = "navy")
        shown[e] <- TRUE
        next
      }
      places <- rbind(c0 - c(0, r + h), c0 + c(0, r + h))
    } else {
      p0 <- ends[e, 1:2]
      p1 <- ends[e, 3:4]
      v <- p1 - p0
      normal <- c(v[2], -v[1]) / sqrt(sum(v^2))
      # Off the line by half the label's extent across it.
      off <- abs(normal) * c(graphics::strwidth(label[e], cex = 0.85 * cex),
                             graphics::strheight(label[e], cex = 0.85 * cex)) / 2
      off <- normal * (sum(off) + 0.03)
      along <- if (directed) c(0.35, 0.5, 0.2, 0.65) else c(0.5, 0.35, 0.65, 0.2, 0.8)
      places <- do.call(rbind, lapply(along, function(t) rbind(p0 + v * t + off, p0 + v * t - off)))
    }
    boxes <- text_boxes(places, rep(label[e], nrow(places)), 0.85 * cex)
    free <- which(vapply(seq_len(nrow(boxes)), function(p) !covers_any(taken, boxes[p, ]),
                         logical(1)))
    if (!length(free)) next
    box <- boxes[free[1], ]
    taken <- rbind(taken, box)
    graphics::rect(box[1], box[3], box[2], box[4], col = grDevices::adjustcolor("white", 0.8),
                   border = NA, xpd = NA)
    graphics::text(places[free[1], 1], places[free[1], 2], label[e], cex = 0.85 * cex,
                   col = "navy", xpd = NA)
    shown[e] <- TRUE
  }
  if (x$two_mode)
    graphics::text(c(-1, 1), 1 + max(radius) + 2 * h, c("row clusters", "column clusters"),
                   cex = cex, font = 2, xpd = NA)
  if (is.null(main))
    main <- if (length(rel_names) > 1) paste("image graph:", rel) else "image graph"
  graphics::title(main = main, ...)
  # Below: which blocks became edges where a level decides, and how many
  # labels found no room.
  measure <- if (identical(approach, "bin")) "density" else "mean"
  limit <- if (!null && !is.null(threshold)) plain_number(threshold)
           else if (!null && identical(approach, "hom"))
             sprintf("the network's, %s", plain_number(network_means(x)[[rel]]))
  hidden <- sum(!shown)
  note <- c(if (!is.null(limit)) sprintf("edges: blocks of %s above %s", measure, limit),
            if (hidden) sprintf("%d label%s left out for want of room", hidden,
                                if (hidden == 1) "" else "s"))
  if (length(note))
    graphics::mtext(paste(note, collapse = "; "), side = 1, line = -0.5, cex = 0.7 * cex)
  invisible(data.frame(from = nodes$name[blocks$from], to = nodes$name[to],
                       type = blocks$type, density = blocks$density, lwd = lwd,
                       loop = loop, label = ifelse(shown, label, NA_character_),
                       stringsAsFactors = FALSE))
}

# Boxes (x0, x1, y0, y1) around strings centred at the rows of `at`, with a
# little room around them, in user units.
text_boxes <- function(at, s, cex) {
  w <- graphics::strwidth(s, cex = cex) / 2 + 0.02
  h <- graphics::strheight(s, cex = cex) / 2 + 0.02
  cbind(at[, 1] - w, at[, 1] + w, at[, 2] - h, at[, 2] + h)
}
