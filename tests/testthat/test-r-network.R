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
  expect_error(quorvane::regular_similarity(matrix(0, 2, 3)), "must be square")
  expect_error(quorvane::regular_distance(matrix(0, 2, 3)), "must be square")
})
