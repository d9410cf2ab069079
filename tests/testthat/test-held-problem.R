# A search problem held by the library across the searches of a fit
# (through .Call): every search from a start gives what optPar and
# optParMulti give for it, whatever the problem searched before; faults are
# R errors; a copy read back from a serialisation holds nothing and is made
# again by the package.

held_signatures <- quorvane:::native_held_signatures()

# The search `routine` on a held problem from the start (size, arr); the
# outputs as .C names them.
held_search <- function(held, routine, p, start, extra = list(), screened = 0L,
                        threads = 1L) {
  args <- c(list(rowCluSize = start$size, rowParArr = start$arr,
                 bestType = integer(native_blocks(p)), bestErr = double(native_blocks(p)),
                 candErr = double(native_slots(p)), crit = 0, trialClu = c(-1L, -1L),
                 nBest = 0L, nPasses = 0L, screened = screened), extra)
  if (routine == "firstImprovement") args$threads <- threads
  out <- .Call("quorvaneProblemSearch", held, routine,
               native_args(routine, args, held_signatures), PACKAGE = "quorvaneOld")
  out$threads <- NULL
  out
}

held_cases <- local({
  set.seed(26)
  n <- 14
  binary <- (matrix(runif(n * n), n) < 0.35) + 0
  valued <- binary * matrix(sample(1:4, n * n, TRUE), n)
  list(
    "bin nul/com" = list(M = binary, approach = "bin", types = c("nul", "com")),
    "bin nul/reg/rfn" = list(M = binary, approach = "bin", types = c("nul", "reg", "rfn")),
    "val com/reg" = list(M = valued, approach = "val", types = c("nul", "com", "reg")),
    "hom ss" = list(M = valued, approach = "hom", types = c("nul", "com", "avg")),
    "hom ad max" = list(M = valued, approach = "hom", types = c("nul", "cre", "rfn"),
                        homFun = "ad"),
    # Off any grid: every trial cell by cell.
    "cell by cell" = list(M = valued / 10, approach = "hom", types = c("nul", "com")))
})

test_that("every search on a held problem is that of optPar and optParMulti from its start", {
  n <- 14
  k <- 3
  starts <- lapply(c(3, 5, 3), function(s) {
    set.seed(s)
    sample(rep_len(seq_len(k), n))
  })
  settings <- list(incremental = 1L, minUnits = 1L, maxUnits = n,
                   moveAllowed = rep(1L, k * k))
  for (label in names(held_cases)) {
    case <- held_cases[[label]]
    p0 <- do.call(native_problem, c(list(case$M, starts[[1]]),
                                    case[setdiff(names(case), "M")]))
    held <- held_problem(p0, settings)
    for (i in seq_along(starts)) {
      p <- native_problem(case$M, starts[[i]], approach = case$approach, types = case$types,
                          homFun = if (is.null(case$homFun)) "ss" else case$homFun)
      start <- list(size = p$rowCluSize, arr = p$rowParArr)
      set.seed(i)
      want <- do.call(native_optPar, c(list(p), settings))
      want_seed <- .Random.seed
      set.seed(i)
      got <- held_search(held, "firstImprovement", p, start)
      expect_identical(.Random.seed, want_seed, info = label)
      for (name in setdiff(names(got), "screened")) {
        expect_identical(got[[name]], want[[name]], info = paste(label, i, name))
      }
      set.seed(i)
      want <- do.call(native_optParMulti, c(list(p), settings, list(maxBest = 3L)))
      set.seed(i)
      got <- held_search(held, "bestNeighbour", p, start, list(
        parVec = native_par_vec(p$rowCluSize, p$rowParArr, n), maxBest = 3L,
        bestParVecs = rep(-1L, n * 3L)))
      for (name in setdiff(names(got), c("maxBest", "screened"))) {
        expect_identical(got[[name]], want[[name]], info = paste(label, i, name, "several"))
      }
    }
  }
})

test_that("a screened search on a held problem is that of optParScreened", {
  set.seed(27)
  n <- 14
  M <- matrix(rexp(n * n) * (runif(n * n) < 0.5), n)
  settings <- list(incremental = 1L, minUnits = 1L, maxUnits = n, moveAllowed = rep(1L, 9))
  held <- NULL
  for (s in 1:3) {
    set.seed(s)
    p <- native_problem(M, sample(rep_len(1:3, n)), approach = "hom", types = c("nul", "com"))
    if (is.null(held)) held <- held_problem(p, settings)
    set.seed(s)
    want <- native_call("optParScreened", do.call(native_optPar_args, c(list(p), settings)))
    set.seed(s)
    got <- held_search(held, "firstImprovement", p, list(size = p$rowCluSize, arr = p$rowParArr),
                       screened = 1L)
    for (name in setdiff(names(got), "screened")) {
      expect_identical(got[[name]], want[[name]], info = paste(s, name))
    }
  }
})

test_that("a held search writes fresh copies and never the vectors it is given", {
  case <- held_cases[["bin nul/com"]]
  p <- native_problem(case$M, rep_len(1:3, 14), types = case$types)
  held <- held_problem(p, list(incremental = 1L, minUnits = 1L, maxUnits = 14L,
                               moveAllowed = rep(1L, 9)))
  start <- list(size = p$rowCluSize, arr = p$rowParArr)
  before <- lapply(start, function(x) x + 0L)
  out <- held_search(held, "firstImprovement", p, start)
  expect_identical(start, before)
  expect_true(out$crit > 0)
})

test_that("faults of a held problem are R errors", {
  case <- held_cases[["bin nul/com"]]
  p <- native_problem(case$M, rep_len(1:3, 14), types = case$types)
  settings <- list(incremental = 1L, minUnits = 1L, maxUnits = 14L, moveAllowed = rep(1L, 9))
  start <- list(size = p$rowCluSize, arr = p$rowParArr)
  # Codes out of range, when the problem is made.
  bad <- p
  bad$relApproach <- 7L
  expect_error(held_problem(bad, settings), "problem: relApproach has 7")
  bad <- p
  bad$candType[2] <- 9L
  expect_error(held_problem(bad, settings), "problem: candType")
  # A start that lists a unit twice, when it searches.
  held <- held_problem(p, settings)
  twice <- start
  twice$arr[2] <- twice$arr[1]
  expect_error(held_search(held, "firstImprovement", p, twice),
               "firstImprovement: rowParArr lists unit")
  # Arguments of the wrong type or number.
  args <- native_args("problem", c(p, settings)[names(held_signatures$problem)[
    names(held_signatures$problem) != "unused6"]], held_signatures)
  args$M <- as.integer(args$M)
  expect_error(.Call("quorvaneProblem", args, PACKAGE = "quorvaneOld"), "M must be double")
  expect_error(.Call("quorvaneProblem", args[-1], PACKAGE = "quorvaneOld"), "list of")
  expect_error(.Call("quorvaneProblemSearch", held, "another", list(), PACKAGE = "quorvaneOld"),
               "no routine another")
  # A problem released, or read back from a serialisation, holds nothing.
  copy <- unserialize(serialize(held, NULL))
  expect_false(.Call("quorvaneProblemHeld", copy, PACKAGE = "quorvaneOld"))
  expect_error(held_search(copy, "firstImprovement", p, start), "not held in this process")
  expect_true(.Call("quorvaneProblemHeld", held, PACKAGE = "quorvaneOld"))
  .Call("quorvaneProblemRelease", held, PACKAGE = "quorvaneOld")
  expect_false(.Call("quorvaneProblemHeld", held, PACKAGE = "quorvaneOld"))
  expect_error(held_search(held, "firstImprovement", p, start), "not held in this process")
  gc()
})

test_that("the package makes the held problem again where a copy of the fit's problem holds none", {
  set.seed(4)
  M <- (matrix(runif(400), 20) < 0.3) + 0
  ns <- asNamespace("quorvane")
  net <- ns$parse_k(3, M, NULL, TRUE)$net
  settings <- ns$model_arguments(c("nul", "com"), "bin", 0, NULL, NULL, 1, "max", "ss", "own",
                                 FALSE, "none")
  settings$diag <- ns$default_diag(net)
  opts <- ns$fit_options(net, 1, NULL, FALSE, "first", TRUE, 1, NULL, 10, 1, 1, NULL, NULL,
                         FALSE, FALSE, FALSE)
  k <- c(rows = 3, cols = 3)
  model <- ns$build_model(net, 3, 3, settings)
  problem <- ns$search_problem(net, k, model, ns$model_network(net$M, model), opts)
  codes <- rep_len(1:3, 20)
  set.seed(1)
  here <- ns$native_search(codes, problem)
  copy <- unserialize(serialize(problem, NULL))
  expect_false(.Call("quorvaneProblemHeld", copy$held$pointer, PACKAGE = "quorvaneOld"))
  set.seed(1)
  expect_identical(ns$native_search(codes, copy), here)
  expect_true(.Call("quorvaneProblemHeld", copy$held$pointer, PACKAGE = "quorvaneOld"))
  # Another copy of the same problem (the next round of starts on a
  # worker) finds the problem made for the first.
  again <- unserialize(serialize(problem, NULL))
  expect_identical(ns$native_held(again), copy$held$pointer)
  # A fit releases its problems when it ends.
  ns$native_release(problem)
  expect_false(.Call("quorvaneProblemHeld", problem$held$pointer, PACKAGE = "quorvaneOld"))
})

test_that("a held problem says which evaluation its searches use, as evaluatedFromSummaries", {
  settings <- list(incremental = 1L, minUnits = 1L, maxUnits = 14L, moveAllowed = rep(1L, 9))
  for (label in names(held_cases)) {
    case <- held_cases[[label]]
    p <- do.call(native_problem, c(list(case$M, rep_len(1:3, 14)),
                                   case[setdiff(names(case), "M")]))
    want <- native_call("evaluatedFromSummaries", do.call(native_optPar_args, c(
      list(p), settings, list(fromSummaries = integer(1)))))$fromSummaries
    held <- held_problem(p, settings)
    got <- .Call("quorvaneProblemSearch", held, "fromSummaries", native_args(
      "fromSummaries", list(rowCluSize = p$rowCluSize, rowParArr = p$rowParArr,
                            fromSummaries = integer(1)), held_signatures),
      PACKAGE = "quorvaneOld")$fromSummaries
    expect_identical(got, want, info = label)
    expect_identical(got == 1L, label != "cell by cell", info = label)
  }
})
