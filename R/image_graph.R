# The image graph of a blockmodel: clusters as nodes, blocks as arrows from
# the row cluster to the column cluster, with their type and density (or
# mean). Null and do-not-care blocks carry no tie and are left out unless
# asked for.

# The blocks of the image graph: the block table (as.data.frame) with the
# positions of the clusters, `from` and `to`.
image_blocks <- function(x, relations = NULL, null = FALSE, arg = "relations") {
  check_blockmodel(x)
  check_flag(null, "null")
  tab <- as.data.frame(x)
  at <- block_index(dim(x$image))
  tab$from <- at$row
  tab$to <- at$col
  rel_names <- dimnames(x$image)[[3]]
  if (!is.null(relations)) {
    if (is.numeric(relations)) relations <- rel_names[relations]
    if (!is.character(relations) || !length(relations) || anyNA(relations) ||
        !all(relations %in% rel_names))
      stop_arg(arg, "must name or number relations of the network")
    tab <- tab[tab$relation %in% relations, , drop = FALSE]
  }
  keep <- !is.na(tab$type) & tab$type != "dnc" & (null | tab$type != "nul")
  tab <- tab[keep, , drop = FALSE]
  rownames(tab) <- NULL
  tab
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

image_graph <- function(x, relations = NULL, null = FALSE) {
  need_package("igraph", "image_graph()")
  blocks <- image_blocks(x, relations, null)
  nodes <- image_nodes(x)
  kr <- dim(x$image)[1]
  to <- if (x$two_mode) kr + blocks$to else blocks$to
  edges <- data.frame(from = nodes$name[blocks$from], to = nodes$name[to],
                      relation = blocks$relation, type = blocks$type,
                      weight = blocks$density, error = blocks$error,
                      stringsAsFactors = FALSE)
  vertices <- data.frame(name = nodes$name, cluster = nodes$cluster, size = nodes$units,
                         stringsAsFactors = FALSE)
  if (x$two_mode) vertices$type <- nodes$mode == "cols"
  igraph::graph_from_data_frame(edges, directed = TRUE, vertices = vertices)
}

need_package <- function(pkg, what) {
  if (!requireNamespace(pkg, quietly = TRUE))
    stop(sprintf("%s needs the %s package, which is not installed", what, pkg), call. = FALSE)
}

plot_image_graph <- function(x, relation = 1, null = FALSE, main = NULL,
                             node_col = "grey90", line_col = "#0072B2", ...) {
  check_blockmodel(x)
  check_colour(node_col, "node_col")
  check_colour(line_col, "line_col")
  rel_names <- dimnames(x$image)[[3]]
  if (length(relation) != 1) stop_arg("relation", "must name or number one relation")
  blocks <- image_blocks(x, relation, null, "relation")
  rel <- if (is.numeric(relation)) rel_names[relation] else relation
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
  approach <- x$settings$approach[match(rel, rel_names)]
  size <- abs(blocks$density)
  top <- if (identical(approach, "bin")) 1 else max(c(size[is.finite(size)], 0))
  if (top == 0) top <- 1
  lwd <- 0.5 + 5 * ifelse(is.finite(size), pmin(size / top, 1), 0)

  op <- graphics::par(mar = c(1, 1, 3, 1))
  on.exit(graphics::par(op))
  graphics::plot.new()
  graphics::plot.window(c(-1.5, 1.5), c(-1.5, 1.5), asp = 1)
  arrows <- which(!loop)
  for (e in arrows) {
    a <- pos[blocks$from[e], ]
    b <- pos[to[e], ]
    v <- (b - a) / sqrt(sum((b - a)^2))
    # Arrows of a pair of clusters both ways run side by side.
    shift <- if (any(blocks$from[arrows] == to[e] & to[arrows] == blocks$from[e]))
      0.04 * c(v[2], -v[1]) else 0
    p0 <- a + v * radius[blocks$from[e]] + shift
    p1 <- b - v * radius[to[e]] + shift
    graphics::arrows(p0[1], p0[2], p1[1], p1[2], length = 0.1, lwd = lwd[e], col = line_col)
    # The label beside its arrow, nearer the sending cluster.
    mid <- p0 + (p1 - p0) * 0.35 + (if (length(shift) > 1) 2.5 * shift else 0)
    graphics::text(mid[1], mid[2], sprintf("%s %.2g", blocks$type[e], blocks$density[e]),
                   cex = 0.7, col = "navy")
  }
  graphics::symbols(pos[, 1], pos[, 2], circles = radius, inches = FALSE, add = TRUE,
                    bg = node_col, fg = "grey40")
  # A block of a cluster with itself is written in its node.
  own <- vapply(seq_len(n), function(i) {
    e <- which(loop & blocks$from == i)
    if (length(e)) sprintf("%s %.2g", blocks$type[e[1]], blocks$density[e[1]]) else ""
  }, character(1))
  graphics::text(pos[, 1], pos[, 2], sprintf("%s\n(%d)%s", nodes$cluster, nodes$units,
                                             ifelse(nzchar(own), paste0("\n", own), "")),
                 cex = 0.75)
  if (is.null(main))
    main <- if (length(rel_names) > 1) paste("image graph:", rel) else "image graph"
  graphics::title(main = main, ...)
  invisible(data.frame(from = nodes$name[blocks$from], to = nodes$name[to],
                       type = blocks$type, density = blocks$density, lwd = lwd,
                       loop = loop, stringsAsFactors = FALSE))
}
