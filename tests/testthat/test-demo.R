test_that("the demonstration prints both blockmodels and writes its plot", {
  showcase_skip_without_png()
  file <- tempfile(fileext = ".png")
  out <- capture.output(res <- quorvane_demo(png_file = file))
  expect_true(showcase_is_png(file, 20000))
  expect_identical(res$png_file, file)
  text <- paste(out, collapse = "\n")
  for (pattern in c("Regular-equivalence similarities",
                    "Structural blockmodel", "Regular blockmodel",
                    "Criterion", "Image of relation marriage",
                    "cluster 3:", paste("written to", file)))
    expect_match(text, pattern, fixed = TRUE)
  expect_identical(dim(res$similarity), c(16L, 16L))
  expect_identical(sort(unique(as.vector(res$groups))), 1:3)
  for (fit in res[c("structural", "regular")]) {
    expect_s3_class(fit, "quorvane_fit")
    expect_identical(sort(unique(as.vector(fit$partition))), 1:3)
  }
  expect_true(all(res$structural$image %in% c("nul", "com")))
  expect_true(all(res$regular$image %in% c("nul", "reg")))
})

test_that("the demonstration gives the same blockmodels on two cores", {
  skip_on_os("windows")
  showcase_skip_without_png()
  run <- function(cores) {
    capture.output(res <- quorvane_demo(tempfile(fileext = ".png"),
                                        n_starts = 20, seed = 5,
                                        cores = cores))
    lapply(res[c("structural", "regular")], `[`,
           c("crit", "partition", "image"))
  }
  expect_identical(run(2), run(1))
})

test_that("the demonstration runs on one relation and another k", {
  showcase_skip_without_png()
  file <- tempfile(fileext = ".png")
  out <- capture.output(res <- quorvane_demo(file, k = 2, n_starts = 10,
                                             relations = "marriage"))
  expect_true(showcase_is_png(file))
  expect_false(any(grepl("business", out)))
  expect_identical(dim(res$regular$image), c(2L, 2L, 1L))
})

test_that("the demonstration refuses odd settings by name and runs with one cluster", {
  bad <- list(list(list(relations = "foo"), "`relations` must name relations of `florentine`"),
              list(list(relations = character(0)), "`relations` must name relations"),
              list(list(k = 2.5), "`k` must be a whole number between 1 and 16"),
              list(list(k = 17), "`k` must be a whole number between 1 and 16"),
              list(list(seed = "a"), "`seed` must be a whole number"),
              list(list(n_starts = 1.5), "`n_starts` must be a whole number"),
              list(list(png_file = file.path(tempfile(), "demo.png")),
                   "`png_file` is in the directory .* which does not exist"),
              list(list(png_file = c("a.png", "b.png")),
                   "`png_file` must be one file name, not a character vector of length 2"))
  expect_refusals(function(...) utils::capture.output(quorvane_demo(...)), bad)
  skip_if_not(capabilities("png"))
  file <- tempfile(fileext = ".png")
  utils::capture.output(res <- quorvane_demo(file, k = 1, n_starts = 2))
  expect_true(file.exists(file))
  expect_identical(unname(res$structural$partition), rep(1L, 16))
})

test_that("the shipped Florentine network has its published counts", {
  env <- new.env()
  utils::data("florentine", package = "quorvane", envir = env)
  flo <- env$florentine
  expect_identical(dim(flo), c(16L, 16L, 2L))
  expect_identical(dimnames(flo)[[3]], c("marriage", "business"))
  expect_identical(dimnames(flo)[[1]], dimnames(flo)[[2]])
  for (r in 1:2) {
    expect_true(isSymmetric(flo[, , r]))
    expect_identical(unname(diag(flo[, , r])), rep(0, 16))
  }
  expect_true(all(flo %in% c(0, 1)))
  expect_identical(apply(flo, 3, sum) / 2, c(marriage = 20, business = 15))
  degree <- apply(flo, c(1, 3), sum)
  expect_identical(names(which(degree[, "marriage"] == 0)), "Pucci")
  expect_identical(names(which.max(degree[, "marriage"])), "Medici")
  expect_identical(max(degree[, "marriage"]), 6)
  expect_identical(names(which(degree[, "business"] == 0)),
                   c("Acciaiuoli", "Albizzi", "Pucci", "Ridolfi", "Strozzi"))
  expect_identical(degree["Medici", "business"], 5)
})
