# Starts on a future plan (cluster = "future"): the same result as serially
# for any plan and number of workers, since every start keeps its stream.

test_that("fits on sequential, multisession and batchtools plans equal the serial fit", {
  skip_on_cran()  # starts worker processes
  skip_if_not_installed("future.apply")
  skip_if_not_installed("future.batchtools")
  old_plan <- future::plan()
  on.exit(future::plan(old_plan))
  old_path <- options(future.cache.path = tempfile("future"))
  on.exit(options(old_path), add = TRUE)
  net <- planted_network(24, 3, seed = 4)
  # Structured starts and their rounds of perturbed copies: several calls.
  args <- list(net, 3, n_starts = 8, seed = 11, keep_starts = TRUE, progress = FALSE)
  serial <- without_call(do.call(fit_blockmodel, args))
  set.seed(3)
  two_mode <- list(matrix(rbinom(18 * 10, 1, 0.3), 18), c(rows = 2, cols = 3),
                   n_starts = 5, seed = 2, keep_starts = TRUE, progress = FALSE)
  serial_two <- without_call(do.call(fit_blockmodel, two_mode))
  plans <- list(sequential = list(future::sequential),
                multisession = list(future::multisession, workers = 2),
                batchtools = list(future.batchtools::batchtools_local))
  for (name in names(plans)) {
    do.call(future::plan, plans[[name]])
    expect_identical(without_call(do.call(fit_blockmodel, c(args, cluster = "future"))),
                     serial, label = name)
    if (name != "batchtools") {  # a job per call: slow
      expect_identical(without_call(do.call(fit_blockmodel, c(two_mode, cluster = "future"))),
                       serial_two, label = name)
    }
  }
})

test_that("a start that fails on a future plan is reported, and progress is shown", {
  skip_if_not_installed("future.apply")
  old_plan <- future::plan(future::sequential)
  on.exit(future::plan(old_plan))
  failing <- function(task, problem) {
    if (task == 2) stop("no such start")
    list(crit = task)
  }
  backend <- quorvane:::start_backend(cluster = "future")
  expect_error(quorvane:::run_starts(as.list(1:3), NULL, backend, FALSE, fun = failing),
               "no such start")
  expect_message(quorvane:::run_starts(list(1, 3), NULL, backend, TRUE, fun = failing),
                 "quorvane: 2 of 2 starts done, best criterion 1")
})

test_that("after an interrupted fit on a future plan the next fit is right or says to set the plan again", {
  skip_on_os("windows")
  skip_on_cran()
  skip_if_not_installed("future.apply")
  setup <- paste("future::plan(future::multisession, workers = 2);",
                 "small <- planted_network(30, 3, seed = 2)")
  fits <- paste("for (i in 1:1000) fit_blockmodel(small, 3, n_starts = 500, seed = i,",
                "cluster = 'future', progress = FALSE)")
  then <- paste("tryCatch({a <- fit_blockmodel(small, 3, n_starts = 6, seed = 3,",
                "cluster = 'future', keep_starts = TRUE); b <- fit_blockmodel(small, 3,",
                "n_starts = 6, seed = 3, keep_starts = TRUE); a$call <- b$call <- NULL;",
                "identical(a, b)}, error = conditionMessage)")
  out <- interrupted_in_child(fits, setup, then, after = 3)
  expect_identical(out[c(1, length(out))], c("interrupted", "alive"))
  next_fit <- paste(out[-c(1, length(out))], collapse = " ")
  expect_true(next_fit == "TRUE" || grepl("set the plan again with future::plan()", next_fit,
                                          fixed = TRUE), label = next_fit)
})
