# Faults found by trying the package as a new user would: each case shows
# the input that went wrong.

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

test_that("an interrupt that cuts a message to a worker leaves a refused cluster, not a hang", {
  skip_on_os("windows")
  skip_on_cran()
  # The worker sleeps, so the large second message fills the connection and
  # the interrupt arrives while it is being written.
  setup <- paste("cl <- parallel::makePSOCKcluster(1);",
                 "big <- runif(5e6); small <- planted_network(12, 2, seed = 1)")
  cut <- paste("quorvane:::cluster_send(cl[[1]], Sys.sleep, list(3), tag = 1);",
               "quorvane:::cluster_send(cl[[1]], identity, list(big), tag = 2)")
  then <- paste("tryCatch(fit_blockmodel(small, 2, n_starts = 2, seed = 1, cluster = cl,",
                "progress = FALSE), error = conditionMessage)")
  out <- interrupted_in_child(cut, setup, then, after = 1)
  expect_identical(out[c(1, 3)], c("interrupted", "alive"))
  expect_match(out[2], paste("`cluster` cannot run the starts: an interrupt cut a message",
                             "to or from worker 1 halfway.*parallel::stopCluster"))
})

test_that("tiny tie values give the similarities and distances of the network at any scale", {
  set.seed(3)
  m <- matrix(rbinom(64, 1, 0.4) * runif(64, 1, 3), 8)
  diag(m) <- 0
  variants <- list(
    distance = regular_distance,
    distance_normalised = function(x) regular_distance(x, normalise = TRUE),
    similarity = regular_similarity,
    similarity_one_way = function(x) regular_similarity(x, one_way = TRUE))
  for (name in names(variants)) {
    f <- variants[[name]]
    ref <- f(m)
    # Powers of two: exactly the same; other scales: the same up to rounding.
    for (scale in c(2^-100, 2^-160)) {
      expect_identical(suppressMessages(f(m * scale)), ref, label = paste(name, scale))
    }
    for (scale in c(1e-25, 1e-45)) {
      expect_equal(suppressMessages(f(m * scale)), ref, tolerance = 1e-6,
                   label = paste(name, scale))
    }
  }
  expect_message(regular_distance(m * 1e-30), "multiplied by 2\\^[0-9]+ to stay above 4.44e-16")
  # Values too far apart for any scaling are refused, also below the limit.
  expect_error(regular_distance(replace(m, 2, 1e-27) * 1e3),
               "`network` has tie values from 1e-24 to .*more than single precision holds")
})

test_that("print counts units, clusters and relations in good English", {
  cases <- list(
    list(evaluate_blockmodel(matrix(1, 1, 1), 1), "Blockmodel: 1 unit in 1 cluster, 1 relation"),
    list(evaluate_blockmodel(matrix(1, 3, 3), c(1, 1, 1)), "Blockmodel: 3 units in 1 cluster, 1 relation"),
    list(evaluate_blockmodel(array(1, c(2, 2, 2)), 1:2), "Blockmodel: 2 units in 2 clusters, 2 relations"))
  for (case in cases) expect_identical(capture.output(print(case[[1]]))[1], case[[2]])
})

test_that("the fit of a k that a range does not hold is an error that lists the fitted k", {
  fits <- fit_blockmodel(planted_network(20, 2, seed = 1), 2:4, n_starts = 2, seed = 1)
  expect_identical(fits[["3"]], fits[[2]])
  held <- "the range holds the fits of k = 2, 3, 4: x\\[\\[\"2\"\\]\\] to x\\[\\[\"4\"\\]\\], or x\\[\\[1\\]\\] to x\\[\\[3\\]\\]"
  cases <- list(list("9", "no fit of k = 9"), list(9, "no fit at position 9"),
                list(0, "no fit at position 0"), list(NA, "select one fit"),
                list(c("2", "3"), "select one fit"))
  for (case in cases) expect_error(fits[[case[[1]]]], paste0("^", case[[2]], "; ", held, "$"))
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
