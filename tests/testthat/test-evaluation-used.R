# Which evaluation the searches use: trials from maintained summaries for
# every family of blocks whose summaries give the bits of the cell-by-cell
# functions, cell by cell where they would not. Both give the same results,
# so only this shows that the fast path is taken (cell by cell, a search
# runs 100 to 500 times slower).

# The search problem of a fit on the network's own values, as
# fit_blockmodel builds it (a fit searches values off the summaries' grid
# on a grid first), asked which relations its search evaluates from
# summaries.
from_summaries <- function(M, k, blocks, approach, ..., two_mode = FALSE) {
  net <- quorvane:::as_network(M, two_mode = two_mode)
  settings <- utils::modifyList(
    quorvane:::model_arguments(blocks, approach, 0, quorvane:::default_diag(net), NULL, 1,
                               "max", "ss", "own", FALSE),
    list(...))
  model <- quorvane:::build_model(net, k, k, settings)
  opts <- list(method = "first", incremental = TRUE, min_units = 1L, max_units = NULL,
               max_best = 1L)
  problem <- quorvane:::search_problem(net, c(rows = k, cols = k), model,
                                       quorvane:::model_network(net$M, model), opts)
  if (!is.null(problem$exact)) problem <- problem$exact
  codes <- quorvane:::join_codes(rep_len(seq_len(k), net$nr), rep_len(seq_len(k), net$nc),
                                 problem)
  quorvane:::search_from_summaries(codes, problem)
}

all_types <- names(native_codes$type)
counts <- quorvane:::with_seed(26, matrix(sample(0:3, 144, TRUE), 12))
two_relations <- array(c(counts, t(counts)), c(12, 12, 2))

test_that("every family of blocks whose summaries are exact is searched from them", {
  fast <- list(
    binary = list(all_types, "bin"),
    binary_plain = list(all_types, "bin", diag = "plain"),
    binary_ignore = list(all_types, "bin", diag = "ignore"),
    valued_max = list(all_types, "val", prespec = 2),
    valued_sum = list(all_types, "val", prespec = 2, summary = "sum"),
    valued_mean = list(all_types, "val", prespec = 2, summary = "mean"),
    squares_own = list(all_types, "hom"),
    squares_prespec = list(all_types, "hom", centre = "prespec", summary = "sum"),
    squares_zero = list(all_types, "hom", centre = "zero", summary = "mean"),
    # The larger of the own centre and p is p where p is at least every value.
    squares_larger = list(all_types, "hom", centre = "larger", prespec = 3),
    absolute_own = list(all_types, "hom", deviation = "ad"),
    absolute_larger = list(all_types, "hom", deviation = "ad", centre = "larger",
                           summary = "sum"),
    absolute_ignore = list(all_types, "hom", deviation = "ad", diag = "ignore"))
  for (name in names(fast)) {
    args <- fast[[name]]
    expect_identical(do.call(from_summaries, c(list(counts, 3L), args)), TRUE, info = name)
    expect_identical(do.call(from_summaries, c(list(counts / 4, 3L), args)), TRUE,
                     info = paste(name, "in quarters"))
  }
  expect_identical(from_summaries(two_relations, 3L, all_types, c("val", "hom")),
                   c(TRUE, TRUE))
  for (approach in c("bin", "val", "hom")) {
    expect_identical(from_summaries(counts[1:8, ], 2L, c("nul", "com", "reg"), approach,
                                    two_mode = TRUE), TRUE, info = approach)
  }
})

test_that("families whose summaries would not be exact are searched cell by cell", {
  slow <- list(
    # Values off every grid of powers of two.
    thirds = list(counts / 3, c("nul", "com"), "val"),
    squares_thirds = list(counts / 3, c("nul", "com"), "hom"),
    # Block totals beyond 2^52 units.
    magnitude = list(counts * 2^50, c("nul", "com"), "val"),
    # Squares beyond 2^52.
    squares = list(counts * 2^26, c("nul", "com"), "hom"),
    # The larger of the own centre and a p below the largest value.
    larger = list(counts, c("nul", "com"), "hom", centre = "larger", prespec = 1),
    # Maxima of lines among more than 64 distinct values.
    maxima = list(matrix(1:144, 12), c("nul", "reg"), "val"),
    absolute = list(matrix(1:144, 12), c("nul", "com"), "hom", deviation = "ad"))
  for (name in names(slow)) {
    args <- slow[[name]]
    expect_identical(do.call(from_summaries, c(args[1], list(3L), args[-1])), FALSE,
                     info = name)
  }
  # One relation that cannot be summarised exactly takes the other with it.
  mixed <- array(c(counts, counts / 3), c(12, 12, 2))
  expect_identical(from_summaries(mixed, 3L, c("nul", "com"), "val"), c(FALSE, FALSE))
})

test_that("complete blocks of the valued approach are summarised for up to four p", {
  # Every distinct p of a complete block keeps a copy of the relation's
  # shortfalls from it.
  for (distinct in 1:5) {
    p <- native_problem(counts, rep_len(1:3, 12), approach = "val", types = "com",
                        preSpec = function(j, i, r) (j + 3 * i) %% distinct + 1)
    args <- c(native_optPar_args(p), list(fromSummaries = -1L))
    expect_identical(native_call("evaluatedFromSummaries", args)$fromSummaries,
                     as.integer(distinct <= 4), info = distinct)
  }
})
