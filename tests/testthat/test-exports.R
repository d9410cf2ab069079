# Every name of the library's external interface is exported under exactly
# that name: entry points, plain-value functions reached through the
# dispatch tables, and the tables themselves.
library_exports <- list(
  entry_points = c(
    "critFun", "optPar", "optParMulti", "updateResults", "parArr2Vec",
    "parVec2Arr", "randomInt", "randomCall",
    "rege_", "regeow_", "regene_", "regeowne_", "regenm_", "regeownm_",
    "regenmdiag_", "regeownmdiag_", "regenmne_", "regeownmne_",
    "regd_", "regdow_", "regdne_", "regdowne_", "binaryStructuralDistances",
    "regeSweepRows"),
  block_errors = c(
    "doNotCare",
    "binNul", "binNulDiag", "binNulIgnoreDiag", "binCom", "binComDiag",
    "binComIgnoreDiag", "binCfn", "binRfn", "binReg", "binCre", "binRre",
    "valNul", "valNulDiag", "valNulIgnoreDiag", "valCom", "valComDiag",
    "valComIgnoreDiag", "valAvg", "valAvgDiag", "valAvgIgnoreDiag", "valCfn",
    "valRfn", "valReg", "valCre", "valRre",
    "homNul", "homNulDiag", "homNulIgnoreDiag", "homCom", "homComDiag",
    "homComIgnoreDiag", "homCfn", "homRfn", "homReg", "homCre", "homRre"),
  measures = c("maxv", "sumv", "meanv", "ss", "ssP", "ss0", "ssPmin",
               "ad", "adP", "ad0", "adPmin"),
  tables = c("pBlockErr", "phom", "pregFuns"),
  # Internal extras: the optimisers with every trial evaluated cell by cell,
  # the reference for tests and benchmarks.
  cellwise_optimisers = c("optParCellwise", "optParMultiCellwise"))

library_path <- function() getLoadedDLLs()[["quorvaneOld"]][["path"]]

test_that("every exported name is found by R in the loaded library", {
  for (name in unlist(library_exports)) {
    expect_true(is.loaded(name, PACKAGE = "quorvaneOld"), info = name)
  }
})

test_that("the dynamic symbol table defines every name unmangled", {
  nm <- Sys.which("nm")
  skip_if(!nzchar(nm), "nm is not available")
  out <- system2(nm, c("-D", "--defined-only", shQuote(library_path())),
                 stdout = TRUE)
  defined <- sub("^.* ", "", out)
  expect_setequal(intersect(unlist(library_exports), defined),
                  unlist(library_exports))
  tables <- out[defined %in% library_exports$tables]
  # The tables are data, not code.
  expect_true(all(grepl(" [BDbd] ", tables)), info = paste(tables, collapse = "; "))
})

test_that("loading the library runs no initialisation routine", {
  nm <- Sys.which("nm")
  skip_if(!nzchar(nm), "nm is not available")
  out <- system2(nm, c("-D", "--defined-only", shQuote(library_path())),
                 stdout = TRUE)
  expect_false(any(grepl("R_init_quorvaneOld", out)))
})

test_that("the installed headers declare every entry point with its parameters", {
  # The package's table of parameters (the library's) is the headers'
  # declarations.
  headers <- header_signatures()
  skip_if(is.null(headers), "no C compiler to expand the headers")
  declared <- names(headers)
  expect_setequal(names(native_signatures), declared)
  expect_identical(native_signatures[declared], headers)
  expect_true(all(setdiff(library_exports$entry_points, "randomInt") %in% declared))
  for (name in declared) expect_true(is.loaded(name, PACKAGE = "quorvaneOld"), info = name)
  expect_identical(lengths(native_signatures[c("critFun", "optPar", "optParMulti",
                                               "updateResults", "rege_")]),
                   c(critFun = 30L, optPar = 37L, optParMulti = 42L,
                     updateResults = 17L, rege_ = 5L))
})
