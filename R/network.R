# Networks: every accepted input becomes one numeric array of
# rows x columns x relations with unit labels and relation names.

# Labels from one dimnames component, or "1".."n" when there are none.
unit_labels <- function(labels, n) {
  if (is.null(labels)) as.character(seq_len(n)) else as.character(labels)
}

# The edge attribute that holds tie values: the one `attr` names, else
# "weight" when there is one; NULL for ties of value 1, as attr = NA asks.
value_attribute <- function(attr, available, arg, what = "edge attribute") {
  if (is.null(attr)) return(if ("weight" %in% available) "weight")
  if (is.na(attr)) return(NULL)
  if (!(attr %in% available)) {
    stop_arg("attr", sprintf("names no %s of `%s`: \"%s\"; it has %s", what, arg, attr,
                             if (length(available)) quoted(available) else "none"))
  }
  attr
}

# A relation read from an edge attribute or a value column (`used`, NULL
# for ties of value 1), marked with where its values came from; as_network
# keeps the marks for print().
values_read <- function(m, used, attr, what = "edge attribute") {
  structure(m, values = if (!is.null(used)) sprintf("%s \"%s\"", what, used)
                        else if (identical(is.na(attr), TRUE)) "1 for every tie (attr = NA)"
                        else "1 for every tie")
}

# Where the values of a relation came from (NA for a matrix's own values).
values_source <- function(m) {
  read <- attr(m, "values")
  if (is.null(read)) NA_character_ else read
}

# igraph's own functions crash on an object that has the class but not the
# make of an igraph graph (a list whose last element is an environment), so
# that is checked before any of them is called.
check_igraph <- function(g, arg) {
  x <- unclass(g)  # length() of a graph counts its vertices
  if (!is.list(x) || !length(x) || !is.environment(x[[length(x)]])) {
    stop_arg(arg, "has class \"igraph\" but is not a graph made by the igraph package")
  }
}

# Whether an igraph graph is two-mode: its vertex attribute "type" must be
# TRUE or FALSE for every vertex and put the two ends of every edge in
# different modes.
igraph_two_mode <- function(g, arg) {
  check_igraph(g, arg)
  if (!("type" %in% igraph::vertex_attr_names(g))) return(FALSE)
  type <- igraph::vertex_attr(g, "type")
  remedy <- paste0("; delete it (igraph::delete_vertex_attr(g, \"type\")) to read ",
                   "a one-mode graph")
  if (!is.logical(type) || anyNA(type)) {
    stop_arg(arg, "is an igraph graph whose vertex attribute `type` is not TRUE or ",
             "FALSE for every vertex, as a two-mode graph needs", remedy)
  }
  ends <- igraph::as_edgelist(g, names = FALSE)
  same <- which(type[ends[, 1]] == type[ends[, 2]])
  if (length(same)) {
    stop_arg(arg, sprintf(paste0(
      "is an igraph graph with a vertex attribute `type` that does not split its edges ",
      "into two modes: edge %d joins two vertices of type %s%s"),
      same[1], type[ends[same[1], 1]], remedy))
  }
  TRUE
}

# Values of the ties an edge attribute (or an edge-list column) holds.
tie_values <- function(values, source, arg, expected = "") {
  if (!(is.numeric(values) || is.logical(values))) {
    stop_arg(arg, sprintf("has tie values (%s) that are not numbers", source), expected)
  }
  as.double(values)
}

# A matrix of tie values from the row and column indices of the ties;
# repeated ties add up. Ties of undirected edges count both ways, loops once.
# Time linear in the number of ties: a cell of one tie takes its value, and
# only the cells of repeated ties are summed, each with sum() in the order
# of its ties (+ 0 turns a value of -0 into the 0 such a sum gives).
tie_matrix <- function(from, to, values, nr, nc, dimnames = NULL, undirected = FALSE) {
  if (undirected) {
    back <- from != to
    ends <- list(c(from, to[back]), c(to, from[back]))
    from <- ends[[1]]
    to <- ends[[2]]
    values <- c(values, values[back])
  }
  m <- matrix(0, nr, nc, dimnames = dimnames)
  cell <- from + as.double(nr) * (to - 1)
  repeated <- cell %in% cell[duplicated(cell)]
  m[cell[!repeated]] <- values[!repeated] + 0
  if (any(repeated)) {
    sums <- vapply(split(values[repeated], cell[repeated]), sum, double(1))
    m[as.numeric(names(sums))] <- sums
  }
  m
}

# A matrix from an igraph object, values of repeated edges added up. A
# one-mode undirected edge is a tie both ways (a loop once); a two-mode
# edge runs from its unit of type FALSE to its unit of type TRUE.
igraph_matrix <- function(g, arg, attr) {
  if (!requireNamespace("igraph", quietly = TRUE)) {
    stop_arg(arg, "is an igraph object but the igraph package is not installed")
  }
  check_igraph(g, arg)
  used <- value_attribute(attr, igraph::edge_attr_names(g), arg)
  values <- if (is.null(used)) rep(1, igraph::ecount(g)) else {
    tie_values(igraph::edge_attr(g, used), sprintf("edge attribute \"%s\"", used), arg)
  }
  ends <- igraph::as_edgelist(g, names = FALSE)
  names <- igraph::vertex_attr(g, "name")
  n <- igraph::vcount(g)
  if (igraph_two_mode(g, arg)) {
    type <- igraph::vertex_attr(g, "type")
    rows <- which(!type)
    cols <- which(type)
    check_cells(c(length(rows), length(cols)), arg)
    index <- integer(n)
    index[rows] <- seq_along(rows)
    index[cols] <- seq_along(cols)
    flip <- type[ends[, 1]]
    from <- ifelse(flip, ends[, 2], ends[, 1])
    to <- ifelse(flip, ends[, 1], ends[, 2])
    # Units without names are known by their vertex numbers.
    if (is.null(names)) names <- as.character(seq_len(n))
    return(values_read(tie_matrix(index[from], index[to], values, length(rows),
                                  length(cols), list(names[rows], names[cols])), used, attr))
  }
  check_cells(c(n, n), arg)
  values_read(tie_matrix(ends[, 1], ends[, 2], values, n, n,
                         if (!is.null(names)) list(names, names),
                         undirected = !igraph::is_directed(g)), used, attr)
}

# Whether a network object is two-mode.
network_two_mode <- function(x) {
  isTRUE(network::is.bipartite(x))
}

# A matrix from a network object, from its edge list: values of repeated
# edges add up, an undirected edge is a tie both ways (a loop once), and a
# two-mode edge runs from its unit of the first mode to the second.
network_matrix <- function(x, arg, attr) {
  if (!requireNamespace("network", quietly = TRUE)) {
    stop_arg(arg, "is a network object but the network package is not installed")
  }
  if (!is.list(x$gal) || !is.list(x$mel)) {
    stop_arg(arg, "has class \"network\" but is not a network object of the network ",
             "package (it has no network attributes or edge list)")
  }
  missing <- network::network.naedgecount(x)
  if (missing > 0) {
    stop_arg(arg, sprintf(paste0(
      "has %d missing edge%s (edge attribute \"na\" TRUE), whose ties are unknown; ",
      "delete them (network::delete.edges) to read them as no tie, or set \"na\" to ",
      "FALSE to read them as ties"), missing, if (missing == 1) "" else "s"))
  }
  attrname <- value_attribute(attr, network::list.edge.attributes(x), arg)
  n <- network::network.size(x)
  names <- as.character(network::network.vertex.names(x))
  if (network::is.hyper(x)) {
    stop_arg(arg, "is a hypergraph (edges with more than two ends), which no matrix of ties holds")
  }
  e <- network::as.matrix.network(x, matrix.type = "edgelist", attrname = attrname)
  values <- if (is.null(attrname)) rep(1, nrow(e)) else {
    tie_values(e[, 3], sprintf("edge attribute \"%s\"", attrname), arg)
  }
  if (network_two_mode(x)) {
    first <- network::get.network.attribute(x, "bipartite")
    check_cells(c(first, n - first), arg)
    return(values_read(tie_matrix(pmin(e[, 1], e[, 2]), pmax(e[, 1], e[, 2]) - first,
                                  values, first, n - first,
                                  list(names[seq_len(first)], names[-seq_len(first)])),
                       attrname, attr))
  }
  check_cells(c(n, n), arg)
  values_read(tie_matrix(e[, 1], e[, 2], values, n, n, list(names, names),
                         undirected = !network::is.directed(x)), attrname, attr)
}

# The units of edge lists: every endpoint, in order of first appearance,
# senders before receivers (as igraph's graph_from_data_frame names them).
# Units are told apart by their ids as given, as characters; numbers that
# differ but print alike (0.1 + 0.2 and 0.3) are refused, not merged.
edge_list_units <- function(frames, arg) {
  ends <- unlist(lapply(frames, function(e) list(e[[1]], e[[2]])), recursive = FALSE)
  numbers <- unique(unlist(Filter(is.numeric, ends), use.names = FALSE))
  printed <- as.character(numbers)
  alike <- which(duplicated(printed) | duplicated(printed, fromLast = TRUE))
  if (length(alike)) {
    stop_arg(arg, sprintf(paste0(
      "has numeric unit ids that differ but read alike: %s and %s are both \"%s\"; ",
      "give the ids as characters, formatted as they should be told apart"),
      sprintf("%.17g", numbers[alike[1]]), sprintf("%.17g", numbers[alike[2]]), printed[alike[1]]))
  }
  unique(unlist(lapply(ends, as.character), use.names = FALSE))
}

# A data frame can hold a matrix (as read.csv gives one) instead of an edge
# list: "matrix" when its row names name its columns, "labelled" when a
# first column of labels names the others, "ambiguous" when it is numeric
# and looks like a matrix (every value 0 or 1, or square with zeros on the
# diagonal) without such names, else "edges". An edge list whose value
# column `attr` names, or whose endpoints are not numbers, is never taken
# for a matrix.
frame_kind <- function(e, attr = NULL) {
  numeric <- function(cols) {
    length(cols) > 0 && all(vapply(cols, function(x) is.numeric(x) || is.logical(x), logical(1)))
  }
  if (!is.null(attr) || ncol(e) < 2) return("edges")
  labels <- e[[1]]
  if ((is.character(labels) || is.factor(labels)) && numeric(e[-1]) &&
      nrow(e) == ncol(e) - 1 && same_units(as.character(labels), names(e)[-1])) {
    return("labelled")
  }
  if (!numeric(e)) return("edges")
  square <- nrow(e) == ncol(e)
  if (square && .row_names_info(e) > 0 && same_units(rownames(e), names(e))) return("matrix")
  # Column by column: an edge list can be long.
  zero_one <- all(vapply(e, function(x) all(x %in% c(0, 1)), logical(1)))
  zero_diagonal <- square && isTRUE(all(vapply(seq_along(e), function(j) e[[j]][j] == 0,
                                               logical(1))))
  if (zero_one || zero_diagonal) "ambiguous" else "edges"
}

# A data frame as one relation: the matrix it holds, or the ties of its
# edge list.
frame_matrix <- function(e, arg, attr, units, directed) {
  switch(frame_kind(e, attr),
    matrix = as.matrix(e),
    labelled = `rownames<-`(as.matrix(e[-1]), as.character(e[[1]])),
    ambiguous = stop_arg(arg, sprintf(paste0(
      "is a data frame of numbers that reads as a matrix of ties (%d x %d) or as an edge ",
      "list (of numeric unit ids); pass as.matrix(%s) for the matrix (or give it row names ",
      "that name its columns), or give the endpoints as characters for the edge list ",
      "(%s[1:2] <- lapply(%s[1:2], as.character))"), nrow(e), ncol(e), arg, arg, arg)),
    edges = edge_list_matrix(e, arg, attr, units, directed))
}

# A matrix from an edge list: a data frame whose first two columns are the
# sending and the receiving unit, with the value of each tie in the column
# `attr` names, else in "weight", else in a single third column (1 without
# one). Values of repeated edges add up; an undirected edge is a tie both
# ways (a loop once).
edge_list_matrix <- function(e, arg, attr, units = NULL, directed = TRUE) {
  expected <- paste0("; a data frame is read as an edge list: two columns of ",
                     "endpoints and at most one numeric column of tie values")
  if (ncol(e) < 2) stop_arg(arg, "has fewer than two columns", expected)
  extra <- names(e)[-(1:2)]
  value <- if (!is.null(attr) || "weight" %in% extra) {
    value_attribute(attr, extra, arg, "value column")
  } else if (length(extra) == 1) {
    extra
  } else if (length(extra) > 1) {
    stop_arg(arg, sprintf("has %d columns besides the endpoints; name the column of tie values with `attr`",
                          length(extra)), expected)
  }
  for (j in 1:2) {
    if (!is.atomic(e[[j]]) || anyNA(e[[j]])) {
      stop_arg(arg, sprintf("has missing or unusable endpoints in column %d", j), expected)
    }
  }
  if (is.null(units)) units <- edge_list_units(list(e), arg)
  x <- if (is.null(value)) rep(1, nrow(e)) else {
    tie_values(e[[value]], sprintf("column \"%s\"", value), arg, expected)
  }
  n <- length(units)
  check_cells(c(n, n), arg)
  values_read(tie_matrix(match(as.character(e[[1]]), units), match(as.character(e[[2]]), units),
                         x, n, n, list(units, units), undirected = !directed),
              value, attr, "column")
}

# One relation as a numeric matrix, checked.
relation_matrix <- function(m, arg, attr = NULL, units = NULL, directed = TRUE) {
  if (inherits(m, "igraph")) return(igraph_matrix(m, arg, attr))
  if (inherits(m, "network")) return(network_matrix(m, arg, attr))
  if (is.data.frame(m)) return(frame_matrix(m, arg, attr, units, directed))
  if (inherits(m, "Matrix")) {
    check_cells(dim(m), arg)
    m <- as.matrix(m)
  }
  if (!is.matrix(m)) {
    stop_arg(arg, "must be a numeric matrix, an n x n x r array, a list of matrices, ",
             "an edge list (data frame), or an igraph or network object, not ",
             describe_object(m))
  }
  if (!(is.numeric(m) || is.logical(m))) {
    stop_arg(arg, "must hold numbers, not ", typeof(m), " values")
  }
  m
}

# Whether a relation has edge attributes or value columns for `attr`.
has_attributes <- function(x) inherits(x, c("igraph", "network")) || is.data.frame(x)

# A plain list of relations (igraph and network objects are lists too).
is_relation_list <- function(x) {
  is.list(x) && !is.data.frame(x) && !inherits(x, c("igraph", "network"))
}

# Whether an igraph or network object is two-mode by its own account, also
# when it is square.
is_two_mode_source <- function(x) {
  if (is_relation_list(x)) {
    return(any(vapply(x, is_two_mode_source, logical(1))))
  }
  (inherits(x, "igraph") && requireNamespace("igraph", quietly = TRUE) &&
     igraph_two_mode(x, "network")) ||
    (inherits(x, "network") && requireNamespace("network", quietly = TRUE) &&
       network_two_mode(x))
}

# The unit names of the two sides of a relation (NULL for a side without).
# In a one-mode network a side without names takes those of the other, and
# columns that name the row units in another order are read in row order.
side_names <- function(m, one_mode = FALSE) {
  dn <- dimnames(m)
  if (is.null(dn)) dn <- list(NULL, NULL)
  if (one_mode) {
    if (is.null(dn[[1]])) dn[1] <- list(dn[[2]])
    if (is.null(dn[[2]]) || same_units(dn[[2]], dn[[1]])) dn[2] <- list(dn[[1]])
  }
  dn
}

# Whether two name vectors list the same units, each once.
same_units <- function(a, b) {
  length(a) == length(b) && !anyDuplicated(a) && setequal(a, b)
}

# Every relation, the first included, is put in the order of the first
# relation's units (side_names), side by side, by the names it has there;
# it must name the same units, each once. A relation whose named side is in
# another order is refused when the other side has no names (in it or in
# the first relation), since that side cannot be put in order.
align_units <- function(mats, arg, one_mode) {
  ref <- side_names(mats[[1]], one_mode)
  sides <- c("rows", "columns")
  lapply(seq_along(mats), function(r) {
    m <- mats[[r]]
    dn <- side_names(m)
    what <- sprintf("%s[[%d]]", arg, r)
    moved <- c(FALSE, FALSE)
    for (side in 1:2) {
      have <- dn[[side]]
      want <- ref[[side]]
      if (is.null(have) || is.null(want) || identical(have, want)) next
      if (!same_units(have, want)) {
        other <- setdiff(have, want)
        twice <- c(have[duplicated(have)], want[duplicated(want)])
        stop_arg(what, sprintf("names other units than `%s[[1]]`%s (in its %s)", arg,
          if (length(other)) sprintf(": \"%s\" is not one of them", other[1])
          else if (length(twice)) sprintf(": \"%s\" is named more than once", twice[1])
          else "", sides[side]))
      }
      moved[side] <- TRUE
    }
    for (side in which(moved)) {
      other <- 3 - side
      if (is.null(dn[[other]]) || is.null(ref[[other]])) {
        stop_arg(what, sprintf(paste0(
          "names its %s in another order than `%s[[1]]`, but %s has no names for its %s, ",
          "so they cannot be put in order; name the %s of every relation, or give them ",
          "in one order"), sides[side], arg,
          if (is.null(dn[[other]])) "it" else sprintf("`%s[[1]]`", arg),
          sides[other], sides[other]))
      }
    }
    if (moved[1]) m <- m[match(ref[[1]], dn[[1]]), , drop = FALSE]
    if (moved[2]) m <- m[, match(ref[[2]], dn[[2]]), drop = FALSE]
    m
  })
}

# Names of relations given without names.
default_relations <- function(n) paste0("R", seq_len(n))

# Normalises any accepted network input. Returns a list with `M` (double array
# nr x nc x nRel with dimnames), `nr`, `nc`, `nRel`, `rows`, `cols`,
# `relations` and `two_mode` (rectangular, or forced by the caller).
as_network <- function(network, arg = "network", two_mode = FALSE, attr = NULL,
                       directed = TRUE) {
  # The network a result keeps, given back to a fit or an evaluation.
  if (inherits(network, "quorvane_network")) network <- as.array(network)
  if (!is.null(attr) && (length(attr) != 1 || !(is.character(attr) || identical(is.na(attr), TRUE)))) {
    stop_arg("attr", "must be the name of an edge attribute (or value column), NA to give ",
             "every tie the value 1, or NULL")
  }
  if (!is.null(attr) && !any(vapply(if (is_relation_list(network)) network else list(network),
                                    has_attributes, logical(1)))) {
    stop_arg("attr", sprintf(paste0("%s, but `%s` is %s, which has none; ",
                                    "`attr` applies to igraph and network objects and edge lists%s"),
                             if (is.na(attr)) "is NA, which sets aside edge attributes"
                             else "names an edge attribute",
                             arg, describe_object(network),
                             if (is.na(attr)) "; transform = \"binary\" gives every tie the value 1"
                             else ""))
  }
  directed <- check_flag(directed, "directed")
  relations <- if (is_relation_list(network)) network else list(network)
  if (!directed && !any(vapply(relations, is.data.frame, logical(1)))) {
    stop_arg("directed", sprintf(paste0(
      "is FALSE, but `%s` is %s, which is not an edge list; `directed` applies to ",
      "edge lists (data frames), the other forms carry their own direction"),
      arg, describe_object(network)))
  }
  two_mode <- two_mode || is_two_mode_source(network)
  if (is.array(network) && length(dim(network)) == 3) {
    if (!(is.numeric(network) || is.logical(network))) {
      stop_arg(arg, "must hold numbers, not ", typeof(network), " values")
    }
    M <- network
    dn <- dimnames(M)
    rel_names <- dn[[3]]
    read <- rep(NA_character_, dim(M)[3])
  } else if (is_relation_list(network)) {
    if (length(network) == 0) stop_arg(arg, "is an empty list; give at least one relation")
    # Edge lists of several relations share one set of units.
    frames <- vapply(network, function(e) {
      is.data.frame(e) && ncol(e) >= 2 && frame_kind(e, attr) == "edges"
    }, logical(1))
    units <- if (all(frames)) edge_list_units(network, arg)
    mats <- lapply(seq_along(network), function(r) {
      relation_matrix(network[[r]], sprintf("%s[[%d]]", arg, r), attr, units, directed)
    })
    square <- all(vapply(mats, function(m) nrow(m) == ncol(m), logical(1)))
    mats <- align_units(mats, arg, one_mode = !two_mode && square)
    d <- dim(mats[[1]])
    same <- vapply(mats, function(m) identical(dim(m), d), logical(1))
    if (!all(same)) {
      r <- which(!same)[1]
      stop_arg(arg, sprintf("must hold matrices of one size: [[1]] is %d x %d, [[%d]] is %d x %d",
                            d[1], d[2], r, nrow(mats[[r]]), ncol(mats[[r]])))
    }
    read <- vapply(mats, values_source, character(1))
    M <- array(unlist(lapply(mats, as.double)), c(d, length(mats)))
    dn <- dimnames(mats[[1]])
    rel_names <- names(network)
  } else {
    # One relation: the matrix becomes the array in place when it is the
    # package's own (converted) copy.
    M <- relation_matrix(network, arg, attr, directed = directed)
    read <- values_source(M)
    if (!is.na(read)) attr(M, "values") <- NULL
    dn <- dimnames(M)
    # Integers and logicals become doubles in one new vector (storage.mode<-
    # would first copy them as they are); dimnames are set again below.
    d <- c(dim(M), 1L)
    if (!is.double(M)) M <- as.double(M)
    dim(M) <- d
    rel_names <- NULL
  }

  d <- dim(M)
  if (d[1] < 1 || d[2] < 1 || d[3] < 1) {
    stop_arg(arg, sprintf("must have at least one unit and one relation (it is %s)",
                          paste(d, collapse = " x ")))
  }
  check_cells(d[1:2], arg, d[3])
  storage.mode(M) <- "double"
  check_values(M, arg)

  two_mode <- two_mode || d[1] != d[2]
  if (!two_mode && !is.null(dn[[1]]) && !is.null(dn[[2]]) &&
      !identical(dn[[1]], dn[[2]]) && same_units(dn[[2]], dn[[1]])) {
    # Columns that name the units in another order than the rows (a single
    # relation or an array; align_units has put those of a list in order).
    M <- M[, match(dn[[1]], dn[[2]]), , drop = FALSE]
    dn[[2]] <- dn[[1]]
  }
  rows <- unit_labels(dn[[1]], d[1])
  cols <- unit_labels(dn[[2]], d[2])
  if (!two_mode) {
    # One set of units: row labels win, column labels stand in for them.
    if (is.null(dn[[1]]) && !is.null(dn[[2]])) rows <- cols
    cols <- rows
  }
  relations <- if (is.null(rel_names) || any(!nzchar(rel_names))) {
    default_relations(d[3])
  } else as.character(rel_names)
  dimnames(M) <- list(rows, cols, relations)
  # Whether the units carry names of their own (not just their numbers).
  labelled <- c(rows = !is.null(dn[[1]]), cols = !is.null(dn[[2]]))
  if (!two_mode) labelled[] <- any(labelled)
  list(M = M, nr = d[1], nc = d[2], nRel = d[3], rows = rows, cols = cols,
       relations = relations, two_mode = two_mode, labelled = labelled,
       values = read)
}

# A one-mode network with one n x n matrix per relation (regular equivalence).
as_square_network <- function(network, arg = "network", attr = NULL, directed = TRUE) {
  net <- as_network(network, arg, attr = attr, directed = directed)
  if (net$two_mode) {
    stop_arg(arg, sprintf("must be square (one-mode), not %d x %d", net$nr, net$nc))
  }
  net
}
