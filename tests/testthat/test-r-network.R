net_of <- function(x, ...) quorvane:::as_network(x, ...)

test_that("matrices, arrays and lists become one labelled array", {
  a <- matrix(c(0, 1, 0, 0, 0, 1, 1, 0, 0), 3, dimnames = list(c("x", "y", "z"), NULL))
  b <- t(a)
  one <- net_of(a)
  expect_identical(dim(one$M), c(3L, 3L, 1L))
  expect_identical(one$rows, c("x", "y", "z"))
  expect_identical(one$cols, one$rows)
  expect_false(one$two_mode)
  expect_identical(one$relations, "R1")

  from_list <- net_of(list(friend = a, advice = b))
  from_array <- net_of(array(c(a, b), c(3, 3, 2), list(NULL, NULL, c("friend", "advice"))))
  expect_identical(from_list$M[, , 2], b, ignore_attr = TRUE)
  expect_identical(from_list$relations, c("friend", "advice"))
  expect_identical(unname(from_array$M), unname(from_list$M))
  expect_identical(from_array$rows, c("1", "2", "3"))

  lg <- net_of(a > 0)
  expect_identical(storage.mode(lg$M), "double")
  expect_identical(as.vector(lg$M), as.vector(a))

  rect <- net_of(matrix(1:6, 2))
  expect_true(rect$two_mode)
  expect_identical(c(rect$nr, rect$nc), c(2L, 3L))
  expect_true(net_of(a, two_mode = TRUE)$two_mode)
})

test_that("every accepted form of a network gives the same matrix", {
  skip_if_not_installed("igraph")
  skip_if_not_installed("network")
  m <- (valued_network(c(6, 6, 1), 47)[, , 1] > 0) * 1
  p <- c(1, 2, 1, 2, 2, 1)
  ref <- evaluate_blockmodel(m, p)$crit
  # An edge list of every pair, with zero values, names the units in order.
  edges <- data.frame(from = rep(1:6, 6), to = rep(1:6, each = 6), value = as.vector(m))
  forms <- list(m > 0, matrix(as.integer(m), 6), edges, list(m), array(m, c(6, 6, 1)),
                network::network(m, directed = TRUE, loops = TRUE),
                igraph::graph_from_adjacency_matrix(m, mode = "directed"))
  if (requireNamespace("Matrix", quietly = TRUE)) {
    forms <- c(forms, list(Matrix::Matrix(m, sparse = TRUE), list(Matrix::Matrix(m, sparse = TRUE)),
                           list(Matrix::Matrix(m > 0))))
  }
  for (x in forms) {
    expect_identical(evaluate_blockmodel(x, p)$crit, ref)
    expect_identical(unname(evaluate_blockmodel(x, p)$network[, , 1]), unname(m))
  }
  # Undirected graphs give symmetric matrices; weights become values.
  s <- pmax(m, t(m)) * (1:36)
  s <- pmax(s, t(s))
  g <- igraph::graph_from_adjacency_matrix(s, mode = "undirected", weighted = TRUE)
  expect_identical(unname(evaluate_blockmodel(g, p, approach = "val")$network[, , 1]), unname(s))
  nw <- network::network(s, directed = FALSE, loops = TRUE, ignore.eval = FALSE,
                         names.eval = "weight")
  expect_identical(unname(evaluate_blockmodel(nw, p, approach = "val")$network[, , 1]), unname(s))
  # Empty graphs: no units is refused, units without ties are fine.
  expect_error(evaluate_blockmodel(igraph::make_empty_graph(0), integer(0)), "at least one unit")
  expect_error(evaluate_blockmodel(network::network.initialize(0), integer(0)), "at least one unit")
  expect_error(regular_similarity(igraph::make_empty_graph(0)), "at least one unit")
  expect_identical(evaluate_blockmodel(igraph::make_empty_graph(3), 1:3)$crit, 0)
  expect_identical(evaluate_blockmodel(network::network.initialize(3), c(1, 1, 2))$crit, 0)
  expect_identical(fit_blockmodel(igraph::make_empty_graph(4, directed = FALSE), 2,
                                  n_starts = 1, seed = 1)$crit, 0)
  # Bipartite graphs are two-mode: rows of one kind, columns of the other.
  b <- m[1:2, ]
  bg <- igraph::graph_from_incidence_matrix(b)
  bn <- network::network(b, bipartite = 2)
  for (x in list(bg, bn)) {
    ev <- evaluate_blockmodel(x, list(rows = 1:2, cols = p))
    expect_true(ev$two_mode)
    expect_identical(unname(ev$network[, , 1]), unname(b))
    expect_identical(ev$crit, evaluate_blockmodel(b, list(rows = 1:2, cols = p))$crit)
    expect_identical(fit_blockmodel(x, c(2, 2), n_starts = 2, seed = 1)$crit,
                     fit_blockmodel(b, c(2, 2), n_starts = 2, seed = 1)$crit)
    expect_error(fit_blockmodel(x, 2), "`k` must be c\\(rows, cols\\)")
    expect_error(regular_similarity(x), "`network` must be square")
  }
})

test_that("igraph objects convert with vertex names and weights", {
  skip_if_not_installed("igraph")
  g <- igraph::graph_from_literal(A -+ B, B -+ C, C -+ A, A -+ C)
  x <- net_of(g)
  expect_identical(x$rows, c("A", "B", "C"))
  expect_identical(unname(x$M[, , 1]),
                   matrix(c(0, 0, 1, 1, 0, 0, 1, 1, 0), 3))
  igraph::E(g)$weight <- c(2, 3, 4, 5)
  w <- net_of(g)$M[, , 1]
  expect_identical(w["A", "B"], 2)
  expect_identical(w["C", "A"], 5)
  bip <- igraph::make_bipartite_graph(c(FALSE, FALSE, TRUE, TRUE, TRUE),
                                      c(1, 3, 2, 4, 2, 5))
  bx <- net_of(bip)
  expect_true(bx$two_mode)
  expect_identical(dim(bx$M), c(2L, 3L, 1L))
  expect_identical(unname(bx$M[, , 1]), matrix(c(1, 0, 0, 1, 0, 1), 2))
})

test_that("network objects convert with vertex names and weights", {
  skip_if_not_installed("network")
  m <- matrix(c(0, 1, 0, 0, 0, 1, 1, 0, 0), 3, dimnames = list(c("p", "q", "r"), c("p", "q", "r")))
  x <- net_of(network::network(m, directed = TRUE))
  expect_identical(x$rows, c("p", "q", "r"))
  expect_identical(unname(x$M[, , 1]), unname(m))
  w <- m * c(2, 3, 4)
  nw <- network::network(w, directed = TRUE, ignore.eval = FALSE, names.eval = "weight")
  expect_identical(unname(net_of(nw)$M[, , 1]), unname(w))
  b <- matrix(c(1, 0, 1, 1, 0, 1), 2, dimnames = list(c("a", "b"), c("x", "y", "z")))
  bx <- net_of(network::network(b, bipartite = 2))
  expect_true(bx$two_mode)
  expect_identical(unname(bx$M[, , 1]), unname(b))
  expect_identical(bx$cols, c("x", "y", "z"))
})

test_that("bad networks are refused with the argument named", {
  bad <- list(
    list("a", "must be a numeric matrix"),
    list(matrix(letters[1:4], 2), "must hold numbers"),
    list(matrix(c(1, NA, 0, 1), 2), "NA or NaN"),
    list(matrix(c(1, NaN, 0, 1), 2), "NA or NaN"),
    list(matrix(c(1, Inf, 0, 1), 2), "infinite"),
    list(matrix(numeric(0), 0, 0), "at least one unit"),
    list(list(), "empty list"),
    list(list(diag(2), diag(3)), "one size"),
    list(list(diag(2), "x"), "network\\[\\[2\\]\\]"),
    list(array("a", c(2, 2, 2)), "must hold numbers"),
    list(function(x) x, "must be a numeric matrix"))
  for (case in bad) {
    expect_error(quorvane::evaluate_blockmodel(case[[1]], 1:2), case[[2]])
    expect_error(quorvane::regular_similarity(case[[1]]), case[[2]])
  }
  M <- refusal_net
  p <- refusal_p
  expect_refusals(evaluate_blockmodel, list(
    list(list(matrix(complex(real = M), 6), p), "`network` must hold numbers, not complex"),
    list(list(data.frame(from = 1:2, to = 2:1, value = c("x", "y")), 1:2),
         "`network` has tie values \\(column \"value\"\\) that are not numbers"),
    list(list(factor(M), p), "`network` must be a numeric matrix"),
    list(list(array(M, c(6, 6, 1, 1)), p), "`network` must be a numeric matrix"),
    list(list(list(list(1, 2)), 1:2), "`network\\[\\[1\\]\\]` must be a numeric matrix"),
    list(list(NULL, p), "`network` must be a numeric matrix"),
    list(list(as.vector(M), p), "`network` must be a numeric matrix.*not a double vector of length 36"),
    list(list(array(M, c(3, 2, 3, 2)), p),
         "`network` must be a numeric matrix.*not a double 4-dimensional array 3 x 2 x 3 x 2"),
    list(list(array(0, c(2, 2, 0)), 1:2), "`network` must have at least one unit"),
    list(list(matrix(0, 0, 3), integer(0)), "`network` must have at least one unit"),
    list(list(replace(M, 3, NaN), p), "`network` must not contain NA or NaN"),
    list(list(replace(M, 3, -Inf), p), "`network` must not contain infinite"),
    list(list(list(M, M[1:5, 1:5]), p), "`network` must hold matrices of one size"),
    list(list(data.frame(x = 1:2), 1:2),
         "`network` has fewer than two columns; a data frame is read as an edge list"),
    list(list(M, p, attr = 1), "`attr` must be the name of an edge attribute")))
  # Finite values whose sum is beyond the range of doubles are finite.
  expect_identical(evaluate_blockmodel(matrix(.Machine$double.xmax, 2, 2), 1:2)$crit,
                   evaluate_blockmodel(matrix(1, 2, 2), 1:2)$crit)
})

test_that("an igraph graph is two-mode only when its type splits every edge", {
  skip_if_not_installed("igraph")
  ring <- igraph::make_ring(6, directed = TRUE)
  split <- igraph::set_vertex_attr(ring, "type", value = rep(c(FALSE, TRUE), 3))
  x <- net_of(split)
  expect_true(x$two_mode)
  expect_identical(dim(x$M), c(3L, 3L, 1L))
  # Square, but two-mode by its own account, in fits as well.
  expect_true(fit_blockmodel(split, c(1, 1), n_starts = 1, seed = 1)$two_mode)
  lumped <- igraph::set_vertex_attr(ring, "type", value = rep(c(FALSE, TRUE), each = 3))
  expect_error(net_of(lumped), "`type` that does not split its edges into two modes: edge 1")
  expect_error(evaluate_blockmodel(lumped, rep(1:2, 3)), "delete_vertex_attr")
  coded <- igraph::set_vertex_attr(ring, "type", value = rep(1:2, 3))
  expect_error(net_of(coded), "`type` is not TRUE or FALSE for every vertex")
  # Without the attribute the ring is one-mode, all its edges kept.
  expect_identical(sum(net_of(ring)$M), 6)
})

test_that("a data frame is an edge list, read as graph_from_data_frame names its units", {
  cases <- list(
    list(data.frame(from = c(3, 1, 1), to = c(1, 2, 2), w = c(0.5, 2, 1)),
         matrix(c(0, 0, 0, 0.5, 0, 0, 0, 3, 0), 3, dimnames = list(c("3", "1", "2"), c("3", "1", "2")))),
    list(data.frame(a = c("x", "y"), b = c("y", "z")),
         matrix(c(0, 0, 0, 1, 0, 0, 0, 1, 0), 3, dimnames = list(c("x", "y", "z"), c("x", "y", "z")))),
    list(data.frame(a = c("x", "y"), b = c("y", "x"), weight = c(4, 5), other = c(7, 8)),
         matrix(c(0, 5, 4, 0), 2, dimnames = list(c("x", "y"), c("x", "y")))))
  for (case in cases) {
    expect_identical(net_of(case[[1]])$M[, , 1], case[[2]])
  }
  # Repeated ties add up as sum() adds them, in the order of the ties.
  tenths <- data.frame(a = c(1, 2, 1, 1), b = c(2, 1, 2, 2), w = c(0.1, 0.7, 0.2, 0.3))
  expect_identical(unname(net_of(tenths)$M[, , 1]), matrix(c(0, 0.7, sum(c(0.1, 0.2, 0.3)), 0), 2))
  frame <- data.frame(a = c("x", "y"), b = c("y", "x"), p = c(1, 2), q = c(3, 4))
  expect_identical(net_of(frame, attr = "q")$M[, , 1], matrix(c(0, 4, 3, 0), 2, dimnames = list(c("x", "y"), c("x", "y"))))
  # Relations given as edge lists share their units.
  two <- net_of(list(a = data.frame(1, 2), b = data.frame(3, 1)))
  expect_identical(two$rows, c("1", "2", "3"))
  expect_identical(unname(two$M[, , "b"]), matrix(c(0, 0, 1, 0, 0, 0, 0, 0, 0), 3))
  bad <- list(
    list(frame, "has 2 columns besides the endpoints; name the column of tie values with `attr`"),
    list(data.frame(a = 1:3), "has fewer than two columns"),
    list(data.frame(a = c(1, NA), b = 1:2), "missing or unusable endpoints in column 1"),
    list(data.frame(a = 1:2, b = 2:1, v = c("x", "y")), "tie values \\(column \"v\"\\) that are not numbers"))
  for (case in bad) expect_error(net_of(case[[1]]), case[[2]])
  expect_error(net_of(frame, attr = "z"), "`attr` names no value column of `network`: \"z\"; it has \"p\", \"q\"")
})

test_that("attr names the edge attribute of the tie values; lists of graphs are relations", {
  skip_if_not_installed("igraph")
  skip_if_not_installed("network")
  g <- igraph::graph_from_literal(A -+ B, B -+ C, C -+ A)
  g <- igraph::set_edge_attr(g, "strength", value = c(2, 3, 4))
  expect_identical(sum(net_of(g)$M), 3)
  expect_identical(net_of(g, attr = "strength")$M["C", "A", 1], 4)
  expect_error(net_of(g, attr = "weight"), "`attr` names no edge attribute of `network`: \"weight\"; it has \"strength\"")
  m <- matrix(c(0, 2, 0, 0, 0, 3, 1, 0, 0), 3, dimnames = list(c("p", "q", "r"), c("p", "q", "r")))
  nw <- network::network(m, directed = TRUE, ignore.eval = FALSE, names.eval = "amount")
  expect_identical(unname(net_of(nw, attr = "amount")$M[, , 1]), unname(m))
  # A list of graphs: one relation each, units matched by name.
  h <- igraph::permute(g, c(3, 1, 2))
  x <- net_of(list(first = g, second = h), attr = "strength")
  expect_identical(x$relations, c("first", "second"))
  expect_identical(x$M[, , "second"], x$M[, , "first"])
  other <- igraph::graph_from_literal(A -+ B, B -+ D)
  expect_error(net_of(list(g, other)), "`network\\[\\[2\\]\\]` names other units than `network\\[\\[1\\]\\]`: \"D\"")
  expect_identical(evaluate_blockmodel(list(g, h), c(A = 1, B = 2, C = 1), attr = "strength")$crit,
                   evaluate_blockmodel(list(g, g), c(A = 1, B = 2, C = 1), attr = "strength")$crit)
})

test_that("every relation is put in the units' order by the names it has on each side", {
  u <- c("a", "b", "c", "d")
  m <- matrix(c(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0), 4, dimnames = list(u, u))
  p <- c(a = 1, b = 1, c = 2, d = 2)
  crit <- function(x) evaluate_blockmodel(x, p, blocks = c("nul", "com"))$crit
  o <- c(3, 1, 4, 2)
  named <- function(x, rows, cols) {
    dimnames(x) <- list(rows, cols)
    x
  }
  # Each of these is the network m, its cells in another order.
  same <- list(both_sides = list(m, m[o, o]), columns = list(m, m[, o]),
               first_columns = list(m[, o], m), one_relation = m[, o],
               array = array(m[, o], c(4, 4, 1), list(u, u[o], NULL)),
               rows_in_order = list(m, named(m, u, NULL)))
  for (case in names(same)) expect_identical(crit(same[[case]]), 0, info = case)
  # Names on one side only, in another order: the other side's order is
  # unknown.
  refused <- list(
    list(list(m, named(m[o, o], u[o], NULL)),
         "`network\\[\\[2\\]\\]` names its rows in another order than `network\\[\\[1\\]\\]`, but it has no names for its columns"),
    list(list(m, named(m[o, o], NULL, u[o])), "names its columns in another order"),
    list(list(named(m[, 1:3], u, NULL), m[o, 1:3]),
         "names its rows in another order than `network\\[\\[1\\]\\]`, but `network\\[\\[1\\]\\]` has no names for its columns"),
    list(list(named(m, c("a", "a", "c", "d"), u), named(m, c("c", "a", "a", "d"), u)),
         "`network\\[\\[2\\]\\]` names other units than `network\\[\\[1\\]\\]`: \"a\" is named more than once \\(in its rows\\)"))
  for (case in refused) expect_error(net_of(case[[1]]), case[[2]])
})

test_that("an edge list is directed unless `directed = FALSE`; graphs keep their own direction", {
  e <- data.frame(from = c("a", "b", "c"), to = c("b", "c", "c"), w = c(2, 3, 5))
  directed <- matrix(c(0, 0, 0, 2, 0, 0, 0, 3, 5), 3, dimnames = list(c("a", "b", "c"), c("a", "b", "c")))
  expect_identical(net_of(e)$M[, , 1], directed)
  # Both ways, a loop once.
  both <- directed + t(directed)
  diag(both) <- diag(directed)
  expect_identical(net_of(e, directed = FALSE)$M[, , 1], both)
  expect_identical(evaluate_blockmodel(e, c(1, 1, 2), approach = "val", directed = FALSE)$network[, , 1], both)
  expect_identical(regular_similarity(e, directed = FALSE), regular_similarity(both))
  skip_if_not_installed("igraph")
  g <- igraph::graph_from_data_frame(e, directed = FALSE)
  expect_identical(net_of(g, attr = "w")$M[, , 1], both)
  expect_identical(net_of(igraph::as_data_frame(g), attr = "w", directed = FALSE)$M[, , 1], both)
  expect_identical(net_of(list(g, e), attr = "w", directed = FALSE)$M[, , 2], both)
  expect_error(net_of(g, directed = FALSE), "`directed` is FALSE, but `network` is an igraph, which is not an edge list")
  expect_error(net_of(both, directed = NA), "`directed` must be TRUE or FALSE")
})

test_that("objects that only have the class of a graph, and missing edges, are refused", {
  skip_if_not_installed("igraph")
  skip_if_not_installed("network")
  # igraph's own functions crash on a fake graph: the child process keeps
  # a regression from ending the test run.
  out <- native_in_child(c(
    "for (g in list(structure(list(), class = 'igraph'), structure(list(1, 2), class = 'igraph')))",
    "  cat(tryCatch(evaluate_blockmodel(g, 1), error = conditionMessage), '\\n')"))
  expect_identical(out, c(rep("`network` has class \"igraph\" but is not a graph made by the igraph package ", 2),
                          "exit status 0"))
  expect_error(net_of(structure(list(), class = "network")),
               "`network` has class \"network\" but is not a network object of the network package")
  hyper <- network::add.edge(network::network.initialize(3, hyper = TRUE), tail = c(1, 2), head = 3)
  expect_error(net_of(hyper), "`network` is a hypergraph \\(edges with more than two ends\\)")
  # A missing edge of a network object is refused, as an NA in a matrix is.
  m <- matrix(c(0, 1, 1, 0, 0, 1, 1, 0, 0), 3)
  nw <- network::network(m, directed = TRUE)
  network::set.edge.attribute(nw, "na", c(TRUE, FALSE, TRUE, FALSE))
  expect_error(net_of(nw), "`network` has 2 missing edges \\(edge attribute \"na\" TRUE\\), whose ties are unknown")
  network::set.edge.attribute(nw, "na", FALSE)
  expect_identical(unname(net_of(nw)$M[, , 1]), m)
})

test_that("the memory check counts what a call takes and honours a limit of the address space", {
  skip_on_os(c("windows", "mac"))
  # Under a limit of about 2 GB each call needs more than is left, though
  # far less than the machine has free.
  out <- native_in_child(c(
    "try_call <- function(expr) cat(tryCatch({ expr; 'done' }, error = conditionMessage), '\\n')",
    "try_call(planted_network(8000, 2))",
    "m <- matrix(0, 4000, 4000); m[cbind(1:3999, 2:4000)] <- 1",
    "try_call(fit_blockmodel(m, 2, n_starts = 1, seed = 1, progress = FALSE))",
    "try_call(evaluate_blockmodel(m, rep(1:2, 2000)))",
    "rm(m); m <- matrix(0, 5000, 5000)",
    "try_call(regular_similarity(m))",
    "rm(m); d <- diag(16)",
    "try_call(fit_blockmodel(d, 2, method = 'several', max_best = 1e7, n_starts = 1, seed = 1))",
    "try_call(fit_blockmodel(d, 2, method = 'several', max_best = 1e7, n_starts = 1, seed = 1,",
    "                        check_memory = FALSE))",
    "options(quorvane.check_memory = FALSE)",
    "try_call(fit_blockmodel(d, 2, method = 'several', max_best = 1e7, n_starts = 1, seed = 1))"),
    limit_kb = 2000000)
  limited <- "this process may take [0-9.]+ [MG]B more \\(its address space is limited to 1.91 GB, ulimit -v\\)"
  expect_match(out[1], paste("`n` asks for a network of 8,000 units, which needs 2.38 GB;", limited))
  # The network's size is the cause here, not the single start.
  expect_match(out[2], paste("`network` asks for a fit of 4,000 units, which needs 2.0[0-9] GB;", limited))
  # An evaluation needs less and goes ahead.
  expect_identical(out[3], "done ")
  expect_match(out[4], paste("`network` asks for regular equivalence of 5,000 units, which needs 1.86 GB;",
                             limited))
  # Vectors of best partitions of "several" are max_best's doing; without
  # the check (by argument or option) the fit goes ahead, and what cannot
  # be allocated is an R error.
  expect_match(out[5], paste("`max_best` asks for up to 10,000,000 best partitions of 16 units in",
                             "every running start \\(1 local worker\\), which needs 1.79 GB;", limited))
  expect_match(out[6:7], "cannot allocate vector of size")
  expect_identical(out[8], "exit status 0")
})

tie_values_read <- function(x) {
  unname(evaluate_blockmodel(x, list(rows = 1:2, cols = 1:2), approach = "val")$network[, , 1])
}

test_that("repeated edges add up in every form of network, as in edge lists", {
  skip_if_not_installed("igraph")
  skip_if_not_installed("network")
  directed <- igraph::make_graph(c(1, 2, 1, 2, 2, 1), directed = TRUE)
  igraph::E(directed)$weight <- c(2, 3, 4)
  undirected <- igraph::make_graph(c(1, 1, 1, 2, 1, 2), directed = FALSE)
  igraph::E(undirected)$weight <- c(5, 7, 1)
  # Two-mode: rows are the units of type FALSE, whatever the edge direction.
  bipartite <- igraph::make_graph(c(3, 1, 1, 4, 3, 1), n = 4, directed = TRUE)
  igraph::V(bipartite)$type <- c(FALSE, FALSE, TRUE, TRUE)
  igraph::E(bipartite)$weight <- c(2, 3, 4)
  multi <- network::network.initialize(2, directed = TRUE, multiple = TRUE)
  multi <- network::add.edges(multi, c(1, 1, 2), c(2, 2, 1))
  network::set.edge.attribute(multi, "weight", c(2, 3, 4))
  cases <- list(
    list(directed, matrix(c(0, 4, 5, 0), 2)),
    list(igraph::as_data_frame(directed), matrix(c(0, 4, 5, 0), 2)),
    list(undirected, matrix(c(5, 8, 8, 0), 2)),
    list(bipartite, matrix(c(6, 0, 3, 0), 2)),
    list(multi, matrix(c(0, 4, 5, 0), 2)))
  for (case in cases) {
    expect_identical(tie_values_read(case[[1]]), case[[2]])
  }
})

test_that("an edge attribute that holds no numbers is refused by name", {
  skip_if_not_installed("igraph")
  skip_if_not_installed("network")
  g <- igraph::make_graph(c(1, 2, 2, 1))
  igraph::E(g)$kind <- c("friend", "foe")
  n <- network::network(matrix(c(0, 1, 1, 0), 2))
  network::set.edge.attribute(n, "kind", c("friend", "foe"))
  for (x in list(g, n)) {
    expect_error(evaluate_blockmodel(x, 1:2, approach = "val", attr = "kind"),
                 "`network` has tie values \\(edge attribute \"kind\"\\) that are not numbers")
  }
})

test_that("attr given with networks that have no edge attributes is refused", {
  m <- matrix(c(0, 2, 1, 0), 2)
  for (x in list(m, array(m, c(2, 2, 2)), list(m, m))) {
    expect_error(evaluate_blockmodel(x, 1:2, attr = "weight"),
                 "`attr` names an edge attribute, but `network` is")
  }
  # An edge list among the relations takes it.
  e <- data.frame(from = 1:2, to = 2:1, weight = c(2, 1))
  expect_no_error(evaluate_blockmodel(list(e, e), 1:2, approach = "val", attr = "weight"))
})

test_that("sizes that cannot be held are refused before anything is allocated", {
  # Every size here is far beyond any machine, so nothing is ever attempted.
  big <- 1e6
  cases <- list(
    list(quote(planted_network(big, 2)), "`n` would be a 1000000 x 1000000 matrix of 1,000,000,000,000 cells"),
    list(quote(fit_blockmodel(diag(20), 2, n_starts = 2e9, seed = 1)),
         "`n_starts` asks for 2,000,000,000 starts on 20 units, which needs .* this machine has"),
    list(quote(fit_blockmodel(diag(20), 2, n_starts = 100, max_best = 1e8, method = "several",
                              seed = 1, cores = 8)),
         paste("`max_best` asks for up to 100,000,000 best partitions of 20 units in every",
               "running start \\(8 local workers\\), which needs [0-9.]+ GB")))
  if (requireNamespace("Matrix", quietly = TRUE)) {
    cases <- c(cases, list(list(quote(evaluate_blockmodel(Matrix::sparseMatrix(1, 2, x = 1, dims = c(1e5, 1e5)), 1)),
                                "`network` would be a 100000 x 100000 matrix")))
  }
  for (case in cases) expect_error(eval(case[[1]]), case[[2]])
  # Under a time limit only the first round of starts is sure to run.
  expect_no_error(fit_blockmodel(diag(20), 2, n_starts = 2e9, time_limit = 0.2, seed = 1))
})

test_that("a data frame that holds a matrix is read as one when its names say so, else refused", {
  adj <- matrix(c(0, 1, 1, 1, 0, 0, 1, 0, 0), 3, dimnames = list(c("x", "y", "z"), c("x", "y", "z")))
  csv <- tempfile(fileext = ".csv")
  write.csv(adj, csv)
  # As read.csv gives it: row names, or a first column of labels; columns
  # in another order than the rows are put in order.
  for (x in list(read.csv(csv, row.names = 1), read.csv(csv), read.csv(csv)[c(1, 3, 2, 4)])) {
    expect_identical(net_of(x)$M[, , 1], adj)
  }
  ambiguous <- "reads as a matrix of ties \\(%s\\) or as an edge list .*as.matrix\\(%s\\).*as.character"
  cases <- list(
    list(data.frame(a = c(0, 1), b = c(1, 0)), "2 x 2"),
    list(as.data.frame(unname(adj)), "3 x 3"),
    list(as.data.frame(adj[, 1:2]), "3 x 2"),                     # two-mode, 0/1
    list(data.frame(a = c(0, 2, 1), b = c(4, 0, 1), c = c(1, 2, 0)), "3 x 3"))  # zero diagonal
  for (case in cases) {
    expect_error(net_of(case[[1]]), sprintf(ambiguous, case[[2]], "network"))
    expect_identical(unname(net_of(as.matrix(case[[1]]))$M[, , 1]), unname(as.matrix(case[[1]])))
  }
  expect_error(net_of(list(adj, cases[[2]][[1]])), sprintf(ambiguous, "3 x 3", "network\\[\\[2\\]\\]"))
  # Not the number of clusters refused for the units of a misread edge list.
  expect_error(fit_blockmodel(cases[[2]][[1]], 2), sprintf(ambiguous, "3 x 3", "network"))
  # Both ways of saying "edge list": endpoints as characters, or `attr`.
  e <- cases[[1]][[1]]
  e[1:2] <- lapply(e[1:2], as.character)
  expect_identical(net_of(e)$M[, , 1], matrix(c(0, 1, 1, 0), 2, dimnames = list(c("0", "1"), c("0", "1"))))
  weighted <- data.frame(from = c(0, 1, 1), to = c(1, 0, 1), w = c(1, 1, 0))
  expect_error(net_of(weighted), sprintf(ambiguous, "3 x 3", "network"))
  expect_identical(unname(net_of(weighted, attr = "w")$M[, , 1]), matrix(c(0, 1, 1, 0), 2))
})

test_that("edge-list ids are told apart as given, and numbers that read alike are refused", {
  alike <- "numeric unit ids that differ but read alike: 0.30000000000000004 and 0.2999.* \"0.3\""
  expect_error(net_of(data.frame(from = c(0.1 + 0.2, 1), to = c(0.3, 2))), alike)
  expect_error(net_of(list(data.frame(from = 0.1 + 0.2, to = 1), data.frame(from = 0.3, to = 1))),
               alike)
  ids <- net_of(data.frame(from = c("0.30000000000000004", "1"), to = c("0.3", "2")))
  expect_identical(ids$rows, c("0.30000000000000004", "1", "0.3", "2"))
  # Integer and double ids of one number are one unit.
  expect_identical(net_of(list(data.frame(from = 1L, to = 2L), data.frame(from = 2, to = 3)))$rows,
                   c("1", "2", "3"))
})
