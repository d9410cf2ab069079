# Signed networks as the balance models see them: two relations of
# non-negative values, the positive ties and the magnitudes of the negative
# ties. A signed network comes as one relation of signed values (a matrix,
# an igraph graph or network object with a signed edge attribute, an edge
# list with a column of signs) or as the pair of its relations, positive
# first; network.R reads every form.

signed_relations <- c("positive", "negative")

# The signed values of a source whose edges carry an attribute (or column)
# `sign`: the signs, times the weights where there are weights too. NA
# signs are refused here, where they can still be named.
signed_values <- function(sign, weight, source, arg) {
  sign <- tie_values(sign, source, arg)
  if (anyNA(sign)) {
    stop_arg(arg, sprintf("has missing signs (%s is NA for %s)", source,
                          counted(sum(is.na(sign)), "tie")))
  }
  if (is.null(weight)) sign else sign * abs(tie_values(weight, "\"weight\"", arg))
}

# A source whose signs are an edge attribute or a column `sign` becomes one
# whose attribute (column) "quorvane_sign" holds its signed values, so that
# network.R reads it as it reads any valued source. `attr` naming another
# attribute, or a source without signs, is left as it is.
with_signs <- function(x, attr, arg) {
  if (!is.null(attr) && attr != "sign") return(list(x = x, attr = attr))
  if (inherits(x, "igraph") && requireNamespace("igraph", quietly = TRUE)) {
    check_igraph(x, arg)
    have <- igraph::edge_attr_names(x)
    if (!("sign" %in% have)) return(list(x = x, attr = attr))
    weight <- if ("weight" %in% have && is.null(attr)) igraph::edge_attr(x, "weight")
    v <- signed_values(igraph::edge_attr(x, "sign"), weight, "edge attribute \"sign\"", arg)
    return(list(x = igraph::set_edge_attr(x, "quorvane_sign", value = v),
                attr = "quorvane_sign"))
  }
  if (inherits(x, "network") && requireNamespace("network", quietly = TRUE) &&
      is.list(x$mel)) {
    have <- network::list.edge.attributes(x)
    if (!("sign" %in% have)) return(list(x = x, attr = attr))
    # Edges in the order of the edge list; deleted edges are NULL there.
    live <- which(!vapply(x$mel, is.null, logical(1)))
    get <- function(a) unlist(lapply(x$mel[live], function(e) {
      v <- e$atl[[a]]
      if (is.null(v)) NA else v
    }))
    weight <- if ("weight" %in% have && is.null(attr)) get("weight")
    v <- signed_values(get("sign"), weight, "edge attribute \"sign\"", arg)
    for (i in seq_along(live)) x$mel[[live[i]]]$atl$quorvane_sign <- v[i]
    return(list(x = x, attr = "quorvane_sign"))
  }
  if (is.data.frame(x) && "sign" %in% names(x)[-(1:2)]) {
    weight <- if ("weight" %in% names(x) && is.null(attr)) x$weight
    v <- signed_values(x$sign, weight, "column \"sign\"", arg)
    return(list(x = data.frame(x[1:2], quorvane_sign = v), attr = "quorvane_sign"))
  }
  list(x = x, attr = attr)
}

# Reads a signed network (see the top of this file) into the form of
# as_network with the two relations "positive" and "negative". Refuses a
# network without negative ties: it is not signed.
signed_network <- function(network, arg = "network", two_mode = FALSE, attr = NULL,
                           directed = TRUE) {
  if (inherits(network, "quorvane_network")) network <- as.array(network)
  n_rel <- if (is.array(network) && length(dim(network)) == 3) dim(network)[3]
           else if (is_relation_list(network)) length(network) else 1L
  if (n_rel > 2) {
    stop_arg(arg, sprintf(paste0(
      "has %d relations; a signed network is one relation of signed values or two ",
      "relations, list(positive = , negative = )"), n_rel))
  }
  if (n_rel == 2 && is_relation_list(network) && setequal(names(network), signed_relations)) {
    network <- network[signed_relations]
  }
  if (n_rel == 1 && is_relation_list(network)) network <- network[[1]]
  if (n_rel == 1) {
    signs <- with_signs(network, attr, arg)
    network <- signs$x
    attr <- signs$attr
  }
  net <- as_network(network, arg, two_mode = two_mode, attr = attr, directed = directed)
  M <- net$M
  d <- dim(M)
  if (n_rel == 1) {
    x <- M[, , 1]
    M <- array(c(pmax(x, 0), pmax(-x, 0)), c(d[1:2], 2L))
  } else {
    if (any(M[, , 1] < 0)) {
      stop_arg(arg, "has negative values in its first relation, the positive ties; ",
               "give the pair as list(positive = , negative = ), both of non-negative values ",
               "(or a negative relation of negative values), or one relation of signed values")
    }
    M[, , 2] <- abs(M[, , 2])
  }
  if (!any(M[, , 2] > 0)) {
    stop_arg(arg, "is not signed: it has no negative ties; fit a network without negative ",
             "ties with fit_blockmodel()")
  }
  dimnames(M) <- list(net$rows, net$cols, signed_relations)
  net$M <- M
  net$nRel <- 2L
  net$relations <- signed_relations
  net
}
