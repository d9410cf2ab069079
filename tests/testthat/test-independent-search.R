# The native optimisers against independent R models of their loops, on many
# small random problems with ties, empty clusters and restrictions. Every
# output array, the console output and .Random.seed afterwards must agree.

indep_search_mismatches <- function(seeds, optimiser, modify = identity,
                                    rng_seed = function(s) 1000L + s) {
  runner <- switch(optimiser,
    optPar = list(indep_search_optpar_args, indep_search_optpar_native,
                  indep_search_optpar_model),
    optParMulti = list(indep_search_multi_args, indep_search_multi_native,
                       indep_search_multi_model))
  bad <- character(0)
  for (s in seeds) {
    a <- runner[[1]](modify(indep_search_case(s)))
    cmp <- indep_search_compare(a, runner[[2]], runner[[3]], rng_seed(s))
    d <- indep_search_diff(cmp)
    if (!identical(cmp$seed_native, cmp$seed_model)) d <- c(d, "random state")
    if (!identical(cmp$out_native, cmp$out_model)) d <- c(d, "console")
    if (length(d) > 0L)
      bad <- c(bad, sprintf("case %d: %s", s, paste(d, collapse = ", ")))
  }
  bad
}

test_that("optPar follows its model on random problems", {
  expect_identical(indep_search_mismatches(1:400, "optPar"), character(0))
})

test_that("optParMulti follows its model on random problems", {
  expect_identical(indep_search_mismatches(1:400, "optParMulti"),
                   character(0))
})

test_that("both optimisers draw from R's stream under another generator", {
  for (optimiser in c("optPar", "optParMulti")) {
    bad <- indep_search_with_rng("L'Ecuyer-CMRG", function()
      indep_search_mismatches(401:440, optimiser))
    expect_identical(bad, character(0), info = optimiser)
  }
})

# Restrictions that shape the neighbourhood, each applied to many problems.
indep_search_variants <- list(
  "no pair allowed" = function(p) { p$moveAllowed[] <- 0L; p },
  "only pairs towards a higher cluster" = function(p) {
    p$moveAllowed <- as.integer(outer(seq_len(p$k), seq_len(p$k), "<"))
    p
  },
  "only pairs towards a lower cluster" = function(p) {
    p$moveAllowed <- as.integer(outer(seq_len(p$k), seq_len(p$k), ">"))
    p
  },
  "no moves by minUnits" = function(p) { p$minUnits <- p$n; p },
  "no moves by maxUnits" = function(p) { p$maxUnits <- 0L; p },
  "moves may empty clusters" = function(p) {
    p$minUnits <- 0L; p$maxUnits <- 1000L; p
  },
  "all errors tie" = function(p) { p$candWeight[] <- 0; p },
  "incremental" = function(p) { p$incremental <- 1L; p },
  "full evaluations, joint types" = function(p) {
    p$incremental <- 0L; p$jointTypes <- 1L; p
  },
  "one stored partition" = function(p) {
    p$maxBest <- 1L; p$bestParVecs <- rep(-6L, p$n); p
  },
  "no stored partition" = function(p) {
    p$maxBest <- 0L; p$bestParVecs <- integer(0); p
  }
)

test_that("restricted neighbourhoods follow the models", {
  for (name in names(indep_search_variants)) {
    for (optimiser in c("optPar", "optParMulti")) {
      bad <- indep_search_mismatches(501:540, optimiser,
                                     indep_search_variants[[name]])
      expect_identical(bad, character(0), info = paste(name, optimiser))
    }
  }
})

test_that("without any allowed pair only the orders are drawn", {
  # One draw per cluster, per position and per other cluster.
  p <- indep_search_variants[["no pair allowed"]](indep_search_case(7))
  a <- indep_search_optpar_args(p)
  set.seed(3)
  r <- indep_search_optpar_native(a)
  after <- .Random.seed
  set.seed(3)
  runif(p$k + sum(p$size) * p$k)
  expect_identical(after, .Random.seed)
  expect_identical(r[[35]], 1L)
  expect_identical(r[[34]], 1L)
  expect_identical(r[[12]], p$rowArr)
})

test_that("two-mode requests are refused without reading, writing or drawing", {
  refusals <- list(
    list(indep_search_optpar_args, "optPar",
         "Optimization of two-mode networks is not yet supported"),
    list(indep_search_multi_args, "optParMulti",
         "Optimization of two-mode networks is corrently supported through one-mode networks."))
  for (r in refusals) {
    p <- indep_search_case(11)
    p$isTwoMode <- -1L
    a <- r[[1]](p)
    # Sizes far beyond the arrays: nothing but the switch may be read.
    a[[2]] <- a[[3]] <- 100000L
    a[[9]] <- 1000L
    set.seed(5)
    out <- capture.output(res <- do.call(.C, c(list(r[[2]]), a,
      list(NAOK = TRUE, PACKAGE = "quorvaneOld"))))
    after <- .Random.seed
    set.seed(5)
    expect_identical(after, .Random.seed, info = r[[2]])
    expect_identical(out, r[[3]], info = r[[2]])
    expect_identical(unname(res), a, info = r[[2]])
  }
})

test_that("randomCall draws the integer part of a uniform times m", {
  for (m in c(1L, 2L, 3L, 7L, 1000L, .Machine$integer.max, 0L, -1L, -5L)) {
    set.seed(17)
    got <- replicate(20, .C("randomCall", m, -99L,
                            PACKAGE = "quorvaneOld")[[2]])
    after <- .Random.seed
    set.seed(17)
    expect_identical(got, as.integer(trunc(runif(20) * m)), info = m)
    expect_identical(after, .Random.seed, info = m)
  }
})

test_that("parVec2Arr and parArr2Vec follow their models", {
  set.seed(23)
  for (i in 1:60) {
    n <- sample(0:9, 1)
    k <- sample(1:4, 1)
    parVec <- sample.int(k, n, replace = TRUE) - 1L
    # Sizes on entry leave room for the units still to come.
    room <- n - tabulate(parVec + 1L, k)
    before <- if (i %% 2 == 0) integer(k) else
      as.integer(pmin(sample(0:2, k, replace = TRUE), room))
    a <- list(as.integer(n), -5L, before,
              as.integer(sample(-2:9, n * k, replace = TRUE)), parVec)
    out_n <- capture.output(res <- do.call(.C, c(list("parVec2Arr"), a,
                                                 list(PACKAGE = "quorvaneOld"))))
    out_m <- capture.output(ref <- do.call(indep_search_vec2arr_model, a))
    expect_identical(unname(res), ref, info = i)
    expect_identical(out_n, out_m, info = i)
    if (i %% 2 == 0 && n > 0L) {
      back <- .C("parArr2Vec", as.integer(n), res[[2]], res[[3]], res[[4]],
                 rep(-1L, n), PACKAGE = "quorvaneOld")[[5]]
      expect_identical(back, parVec, info = i)
    }
  }
})

test_that("parArr2Vec leaves unlisted units and takes the later cluster", {
  # Unit 3 is listed nowhere, unit 0 twice; cluster 1 is empty.
  got <- .C("parArr2Vec", 4L, 3L, c(2L, 0L, 2L),
            c(0L, 2L, 9L, 9L, 1L, 1L, 1L, 1L, 1L, 0L, 9L, 9L),
            c(-1L, -2L, -3L, -4L), PACKAGE = "quorvaneOld")[[5]]
  expect_identical(got, c(2L, 2L, 0L, -4L))
})

test_that("updateResults copies every part of an evaluated partition", {
  set.seed(29)
  shapes <- list(c(4, 1, 2, 2, 3), c(5, 2, 3, 3, 1), c(3, 1, 0, 2, 2),
                 c(0, 2, 1, 1, 2), c(6, 3, 1, 1, 4), c(2, 0, 2, 2, 2))
  for (sh in shapes) {
    sh <- as.integer(sh)
    n <- sh[1]; Q <- sh[2] * sh[3] * sh[4]; k <- sh[4]; S <- Q * sh[5]
    a <- c(as.list(sh),
           list(sample(0:9, k, TRUE), sample(0:9, n * k, TRUE),
                sample(0:8, Q, TRUE), runif(Q), runif(S), runif(1)),
           list(rep(-1L, k), rep(-1L, n * k), rep(-1L, Q), rep(-1, Q),
                rep(-1, S), -1))
    got <- unname(do.call(.C, c(list("updateResults"), a,
                                list(PACKAGE = "quorvaneOld"))))
    expect_identical(got, indep_search_update_model(a), info = toString(sh))
  }
})
