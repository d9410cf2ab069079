reg_call <- function(routine, M, E, nRel, iter = 3L) {
  native_call(routine, list(M = M, E = E, n = nrow(E), nRel = nRel, iter = iter))$E
}

reg_net <- rlayer_network(8, 2, valued = TRUE, seed = 6, noise = 0.3)

test_that("every variant calls its routine, as a direct call does", {
  skip_if_not(is.loaded("rege_", PACKAGE = "quorvaneOld"))
  M <- reg_net
  inc <- t(M) * 0.5
  n <- nrow(M)
  one <- matrix(1, n, n); zero <- matrix(0, n, n)
  cases <- list(
    list(list(), "rege_", M, one, 1),
    list(list(one_way = TRUE), "regeow_", M, one, 1),
    list(list(normalise = TRUE), "regene_", M, one, 1),
    list(list(one_way = TRUE, normalise = TRUE), "regeowne_", M, one, 1),
    list(list(incoming = inc), "regenm_", c(M, inc), one, 2),
    list(list(incoming = inc, one_way = TRUE), "regeownm_", c(M, inc), one, 2),
    list(list(incoming = inc, separate_loops = TRUE), "regenmdiag_", c(M, inc), one, 2),
    list(list(incoming = inc, separate_loops = TRUE, one_way = TRUE), "regeownmdiag_",
         c(M, inc), one, 2),
    list(list(separate_loops = TRUE), "regenmdiag_", c(M, M), one, 2),
    list(list(incoming = inc, normalise = TRUE), "regenmne_", c(M, inc), one, 2),
    list(list(incoming = inc, normalise = TRUE, one_way = TRUE), "regeownmne_", c(M, inc), one, 2))
  for (case in cases) {
    skip_if_not(is.loaded(case[[2]], PACKAGE = "quorvaneOld"), case[[2]])
    got <- do.call(regular_similarity, c(list(M), case[[1]]))
    expect_identical(unname(got), matrix(reg_call(case[[2]], case[[3]], case[[4]], case[[5]]), n))
    expect_identical(dimnames(got), list(rownames(M), rownames(M)))
  }
  dcases <- list(list(list(), "regd_"), list(list(one_way = TRUE), "regdow_"),
                 list(list(normalise = TRUE), "regdne_"),
                 list(list(one_way = TRUE, normalise = TRUE), "regdowne_"))
  for (case in dcases) {
    skip_if_not(is.loaded(case[[2]], PACKAGE = "quorvaneOld"), case[[2]])
    got <- do.call(regular_distance, c(list(M), case[[1]]))
    expect_identical(unname(got), matrix(reg_call(case[[2]], M, zero, 1), n))
  }
})

test_that("relations, iterations and start values reach the routine", {
  skip_if_not(is.loaded("rege_", PACKAGE = "quorvaneOld"))
  two <- rlayer_network(7, 2, nRel = 2, seed = 3)
  start <- matrix(0.5, 7, 7)
  got <- regular_similarity(two, iter = 5, start = start)
  expect_identical(unname(got), matrix(reg_call("rege_", two, start, 2, 5), 7))
  expect_identical(unname(regular_similarity(two, iter = 0, start = 0.25)), matrix(0.25, 7, 7))
  lst <- regular_similarity(list(two[, , 1], two[, , 2]), iter = 5, start = start)
  expect_identical(unname(lst), unname(got))
  # Usable for clustering.
  h <- stats::hclust(stats::as.dist(1 - regular_similarity(reg_net)))
  expect_identical(h$labels, rownames(reg_net))
  skip_if_not(is.loaded("regd_", PACKAGE = "quorvaneOld"))
  d <- regular_distance(two, iter = 2, start = start)
  expect_identical(unname(d), matrix(reg_call("regd_", two, start, 2, 2), 7))
})

test_that("a network without labels gets unit numbers", {
  skip_if_not(is.loaded("rege_", PACKAGE = "quorvaneOld"))
  got <- regular_similarity(unname(reg_net))
  expect_identical(rownames(got), as.character(1:8))
})

test_that("bad arguments are refused before any native call", {
  M <- reg_net
  on <- function(net) function(...) regular_similarity(net, ...)
  expect_refusals(on(M), list(
    list(list(normalise = "yes"), "`normalise` must be TRUE or FALSE"),
    list(list(separate_loops = 1), "`separate_loops` must be TRUE or FALSE"),
    list(list(iter = 2.5), "`iter` must be a whole number"),
    list(list(iter = NA), "`iter` must be a whole number"),
    list(list(iter = 10001), "`iter` must be a whole number between 0 and 10000"),
    list(list(start = matrix(1, 3, 3)), "`start` must be one number or a 8 x 8 matrix"),
    list(list(start = NA_real_), "`start` must not contain NA"),
    list(list(start = "a"), "`start` must be numeric"),
    list(list(incoming = matrix(1, 3, 3)), "`incoming` must be one 8 x 8 matrix"),
    list(list(incoming = matrix(1, 3, 4)), "`incoming` must be square"),
    list(list(incoming = M, separate_loops = TRUE, normalise = TRUE), "cannot be combined")))
  expect_refusals(on(array(M, c(8, 8, 2))), list(
    list(list(incoming = M), "must have one relation"),
    list(list(separate_loops = TRUE), "must have one relation")))
  expect_refusals(function(...) regular_distance(M, ...), list(
    list(list(iter = -2), "`iter` must be a whole number"),
    list(list(start = matrix(0, 2, 2)), "`start` must be one number")))
  # Both functions, on refusal_net (6 units) and its first four rows.
  M <- refusal_net
  A <- refusal_two
  both <- list(
    list(list(M, iter = -1), "`iter` must be a whole number between 0"),
    list(list(M, iter = "3"), "`iter` must be a whole number"),
    list(list(M, start = NA), "`start` must be numeric"),
    list(list(M, start = Inf), "`start` must be finite"),
    list(list(M, start = M > 0), "`start` must be numeric"),
    list(list(M, start = matrix(1, 5, 5)), "`start` must be one number or a 6 x 6 matrix"),
    list(list(M, start = array(1, c(6, 6, 1))), "`start` must be one number or a 6 x 6 matrix"),
    list(list(M, start = 1:36), "`start` must be one number or a 6 x 6 matrix"),
    list(list(A), "`network` must be square"),
    list(list(matrix(0, 2, 3)), "must be square"),
    list(list(M, one_way = NA), "`one_way` must be TRUE or FALSE"),
    list(list(M, normalise = 1), "`normalise` must be TRUE or FALSE"))
  expect_refusals(regular_similarity, both)
  expect_refusals(regular_distance, both)
  expect_refusals(on(M), list(
    list(list(incoming = M[1:5, 1:5]), "`incoming` must be one 6 x 6 matrix"),
    list(list(incoming = A), "`incoming` must be square"),
    list(list(incoming = list(M, M)), "`incoming` must be one 6 x 6 matrix"),
    list(list(separate_loops = NA), "`separate_loops` must be TRUE or FALSE"),
    list(list(separate_loops = TRUE, normalise = TRUE), "cannot be combined")))
  expect_error(regular_similarity(array(M, c(6, 6, 2)), incoming = M), "`network` must have one relation")
  wide <- replace(M, 1, 1e-30) * 1e10
  expect_error(regular_distance(wide), "`network` has tie values from 1e-20 to 1e\\+10, more than single precision holds")
  # Negative tie values would give "similarities" outside 0 to 1.
  negative <- reg_net - 0.5
  shift <- "has negative tie values \\(the smallest is -0.5\\); .*shift them \\(%s - min\\(%s\\)\\) or take absolute values"
  expect_error(regular_similarity(negative), sprintf(shift, "network", "network"))
  expect_error(regular_similarity(negative, one_way = TRUE, normalise = TRUE), "`network` has negative tie values")
  expect_error(regular_distance(negative), sprintf(shift, "network", "network"))
  expect_error(regular_similarity(reg_net, incoming = negative), sprintf(shift, "incoming", "incoming"))
})

test_that("large tie values give the results of any smaller scale, with a message", {
  set.seed(1)
  m <- matrix(round(runif(36, 0, 5)) * (runif(36) < 0.5), 6)
  variants <- list(
    distance = regular_distance,
    distance_one_way_normalised = function(x) regular_distance(x, one_way = TRUE, normalise = TRUE),
    similarity = regular_similarity,
    similarity_one_way = function(x) regular_similarity(x, one_way = TRUE),
    similarity_normalised = function(x) regular_similarity(x, normalise = TRUE),
    similarity_two_matrix = function(x) regular_similarity(x, incoming = t(x)))
  for (name in names(variants)) {
    f <- variants[[name]]
    ref <- expect_silent(f(m))
    # Powers of two: exactly the same; other scales: the same up to rounding.
    for (scale in c(2^20, 2^60, 2^120)) {
      expect_identical(suppressMessages(f(m * scale)), ref, label = paste(name, scale))
    }
    for (scale in c(1e4, 1e5, 1e6, 1e30)) {
      expect_equal(suppressMessages(f(m * scale)), ref, tolerance = 1e-6,
                   label = paste(name, scale))
    }
  }
  expect_message(regular_distance(m * 1e5), "divided by 2\\^[0-9]+ to stay below 35355")
  expect_identical(suppressMessages(regular_similarity(matrix(c(0, 1, 1, 0), 2) * 1e38)),
                   matrix(1, 2, 2, dimnames = list(c("1", "2"), c("1", "2"))))
  # A range wider than single precision holds is refused, naming the limit.
  wide <- m
  wide[1, 2] <- 1e-30
  expect_error(regular_distance(wide * 1e8),
               "`network` has tie values from 1e-22 to 5e\\+08.*below 35355")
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
