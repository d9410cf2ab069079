# The entry points refuse codes and sizes that would index their tables or
# arrays out of range, with an R error naming the argument, instead of
# reading outside them; valid input gives the same results as ever.

arg_problem <- function() {
  M <- matrix(c(0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 0), 4)
  native_problem(M, c(1, 1, 2, 2), types = c("nul", "com", "reg"))
}

test_that("out-of-range codes and sizes are refused by every entry point", {
  p <- arg_problem()
  Q <- native_blocks(p)
  bad_type <- p$candType
  bad_type[5] <- 12L
  cases <- list(
    list(list(candType = bad_type), "candType has 12 at element 5; block types are 0 to 8"),
    list(list(relApproach = 3L), "relApproach has 3 at element 1; approaches"),
    list(list(relApproach = -1L), "relApproach has -1 at element 1"),
    list(list(relDiag = 5L), "relDiag has 5 at element 1; diagonal modes"),
    list(list(relHomFun = 2L), "relHomFun has 2 at element 1; deviation measures"),
    list(list(candRegFun = replace(p$candRegFun, 2, 9L)), "candRegFun has 9 at element 2; summaries"),
    list(list(candUsePreSpecVal = replace(p$candUsePreSpecVal, 1, 4L)),
         "candUsePreSpecVal has 4 at element 1; centres"),
    list(list(nCand = replace(p$nCand, Q, 4L)), sprintf("nCand has 4 at element %d; candidate counts are 0 to 3", Q)),
    list(list(maxCand = -1L), "maxCand is -1; it must be at least 0"),
    list(list(nRel = -2L), "nRel is -2"),
    list(list(rowCluSize = c(2L, 5L)), "rowCluSize has 5 at element 2; cluster sizes are 0 to 4"),
    list(list(rowParArr = replace(p$rowParArr, 1, 4L)), "rowParArr has unit 4 at element 1 \\(cluster 1\\); units are 0 to 3"),
    list(list(colParArr = replace(p$colParArr, 6, -3L)), "colParArr has unit -3 at element 6 \\(cluster 2\\)"))
  for (case in cases) {
    for (entry in c("critFun", "optPar", "optParMulti")) {
      call <- switch(entry, critFun = native_critFun, optPar = native_optPar,
                     optParMulti = native_optParMulti)
      expect_error(do.call(call, c(list(p), case[[1]])), paste0(entry, ": ", case[[2]]),
                   info = entry)
    }
  }
  # The optimisers need one partition of rows and columns, and room for a
  # number of best partitions.
  expect_error(native_optPar(p, nColClu = 1L), "optPar: nRowClu and nColClu are 2 and 1")
  expect_error(native_optParMulti(p, nc = 3L), "optParMulti: nr and nc are 4 and 3")
  expect_error(native_call("optParMulti", native_with(native_optParMulti_args(p), maxBest = -1L)),
               "optParMulti: maxBest is -1")
  # The codes of a joint choice are read at every position.
  joint <- native_problem(matrix(1, 2, 2), list(1:2), types = c("nul", "com"), jointTypes = TRUE,
                          maxCand = 3L)
  expect_error(native_critFun(joint, candType = c(0L, 1L, 99L)), "critFun: candType has 99 at element 3")
  expect_identical(native_critFun(joint)$crit, 0)
})

test_that("a starting partition that lists a unit twice is refused by every optimiser", {
  # Moves into a cluster would write past the partition array; the child
  # process keeps such a regression from ending the test run.
  out <- native_in_child(c(
    "M <- matrix(c(0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 0), 4)",
    "starts <- list(every_unit_everywhere = list(1:4, 1:4, 1:4),",
    "               twice_in_one = list(c(1, 1), c(3, 4)),",
    "               in_two = list(c(1, 2), c(2, 3)))",
    "set.seed(2); seed <- .Random.seed",
    "for (start in names(starts)) {",
    "  p <- native_problem(M, starts[[start]], types = c('nul', 'com'), isTwoMode = 0L)",
    "  for (entry in c('optPar', 'optParCellwise', 'optParMulti', 'optParMultiCellwise')) {",
    "    call <- if (grepl('Multi', entry)) native_optParMulti else native_optPar",
    "    r <- tryCatch({ call(p, entry = entry); 'accepted' }, error = conditionMessage)",
    "    cat(start, r, '\n')",
    "  }",
    "  cat(start, 'critFun', native_critFun(p)$crit, '\n')",
    "}",
    "cat('stream kept', identical(.Random.seed, seed), '\n')"))
  text <- paste(out, collapse = "\n")
  for (entry in c("optPar", "optParCellwise", "optParMulti", "optParMultiCellwise")) {
    expect_match(text, paste0("every_unit_everywhere ", entry, ": rowCluSize lists 12 units in all; ",
                              "the network has 4, and a starting partition lists each unit once"))
    expect_match(text, paste0("twice_in_one ", entry, ": rowParArr lists unit 0 twice ",
                              "\\(elements 1 and 2\\)"))
    expect_match(text, paste0("in_two ", entry, ": rowParArr lists unit 1 twice ",
                              "\\(elements 2 and 5\\)"))
  }
  # The criterion of such a partition is what its blocks define.
  expect_match(text, "every_unit_everywhere critFun [0-9]")
  expect_match(text, "twice_in_one critFun [0-9]")
  expect_match(text, "stream kept TRUE")
  expect_match(text, "exit status 0$")
})

test_that("a refused search leaves the random-number stream as it was", {
  p <- arg_problem()
  set.seed(3)
  before <- .Random.seed
  expect_error(native_optPar(p, relApproach = 9L), "optPar: relApproach")
  expect_error(native_optParMulti(p, relApproach = 9L), "optParMulti: relApproach")
  expect_identical(.Random.seed, before)
  # A two-mode request is still refused by the optimisers themselves,
  # whatever else they are given.
  expect_output(native_optPar(p, isTwoMode = 1L, relApproach = 9L), "two-mode")
})

test_that("valid input with every code at its limits is accepted", {
  M <- array(c(0, 1, 2, 0, 1, 0, 3, 1, 2), c(3, 3, 1))
  for (approach in c("hom", "bin", "val")) {
    p <- native_problem(M, c(1, 2, 2), approach = approach, diag = "ignoreDiag",
                        types = c("nul", "dnc", "rre"), regFun = "mean", usePreSpec = 3L,
                        homFun = "ad")
    expect_true(is.finite(native_critFun(p)$crit))
    expect_true(is.finite(native_optPar(p)$crit))
    expect_true(is.finite(native_optParMulti(p)$crit))
  }
})
