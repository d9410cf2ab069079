test_that("evaluate_blockmodel equals the direct critFun call", {
  bin <- rlayer_network(12, 3)
  val <- rlayer_network(12, 3, valued = TRUE, seed = 2)
  multi <- rlayer_network(10, 2, nRel = 2, seed = 4)
  p12 <- rep_len(c(2, 1, 3), 12)
  cases <- list(
    list(bin, p12, list(), list()),
    list(bin, p12, list(blocks = c("nul", "com", "reg", "cfn", "rfn")),
         list(types = c("nul", "com", "reg", "cfn", "rfn"))),
    list(bin, p12, list(diag = "diag"), list(diag = 1L)),
    list(val, p12, list(blocks = c("nul", "com", "reg"), approach = "val", prespec = 2.5,
                        summary = "mean"),
         list(types = c("nul", "com", "reg"), approach = 2L, pre = 2.5, regFun = 2L)),
    list(val, p12, list(blocks = c("nul", "com", "rre"), approach = "hom", deviation = "ad",
                        centre = "larger", prespec = 3, diag = "ignore"),
         list(types = c("nul", "com", "rre"), approach = 0L, homFun = 1L, usePre = 3L,
              pre = 3, diag = 2L)),
    list(multi, rep(1:2, 5), list(blocks = c("nul", "reg")), list(types = c("nul", "reg"))))
  for (case in cases) {
    M <- case[[1]]
    x <- do.call(quorvane::evaluate_blockmodel, c(list(M, case[[2]]), case[[3]]))
    M3 <- array(M, c(nrow(M), ncol(M), if (length(dim(M)) == 3) dim(M)[3] else 1))
    ref <- do.call(rlayer_crit, c(list(M3, case[[2]]), case[[4]]))
    expect_identical(x$crit, ref$crit)
    expect_identical(as.vector(aperm(x$errors, c(3, 1, 2))), ref$bestErr)
  }
})

test_that("any labels form the clusters, in sorted or level order", {
  M <- rlayer_network(6, 2)
  codes <- c(2L, 1L, 2L, 1L, 1L, 2L)
  ref <- evaluate_blockmodel(M, codes)
  labelled <- list(c("b", "a", "b", "a", "a", "b"), c(20, 10, 20, 10, 10, 20),
                   c(TRUE, FALSE, TRUE, FALSE, FALSE, TRUE),
                   factor(c("y", "x", "y", "x", "x", "y"), levels = c("x", "y", "z")))
  for (p in labelled) {
    x <- evaluate_blockmodel(M, p)
    expect_identical(x$crit, ref$crit)
    expect_identical(unname(x$partition), codes)
    expect_identical(names(x$partition), paste0("u", 1:6))
  }
  x <- evaluate_blockmodel(M, labelled[[1]])
  expect_identical(x$clusters, c("a", "b"))
  expect_identical(dimnames(x$image), list(c("a", "b"), c("a", "b"), "R1"))
  expect_identical(dim(x$network), c(6L, 6L, 1L))
  expect_false(x$two_mode)
  expect_s3_class(x, "quorvane_blockmodel")
  f <- evaluate_blockmodel(M, labelled[[4]])
  expect_identical(f$clusters, c("x", "y"))
  # Names equal to the unit labels put the units in order.
  shuffled <- setNames(codes, paste0("u", 1:6))[c(3, 1, 6, 2, 5, 4)]
  expect_identical(evaluate_blockmodel(M, shuffled)$partition, ref$partition)
})

test_that("a two-mode partition is evaluated with separate row and column clusters", {
  set.seed(11)
  A <- matrix(round(runif(5 * 7, 0, 3), 1), 5, 7,
              dimnames = list(paste0("r", 1:5), paste0("c", 1:7)))
  rows <- c(1, 2, 1, 2, 2); cols <- c(3, 1, 2, 3, 1, 2, 3)
  for (approach in c("bin", "val", "hom")) {
    x <- evaluate_blockmodel(A, list(rows = rows, cols = cols),
                             blocks = c("nul", "com", "reg"), approach = approach,
                             prespec = 1.5)
    # Under "bin" the native code sees the ties, values above 0.
    values <- if (approach == "bin") A > 0 else A
    ref <- rlayer_crit(array(values, c(5, 7, 1)), rows, cols, types = c("nul", "com", "reg"),
                       approach = match(approach, c("hom", "bin", "val")) - 1L, pre = 1.5)
    expect_identical(x$crit, ref$crit)
    expect_true(x$two_mode)
    expect_identical(dim(x$image), c(2L, 3L, 1L))
    expect_identical(names(x$partition$cols), paste0("c", 1:7))
  }
  # A square network with a list of partitions is two-mode as well.
  sq <- evaluate_blockmodel(A[, 1:5], list(rows = rows, cols = cols[1:5]))
  expect_true(sq$two_mode)
  expect_identical(sq$crit, rlayer_crit(array(A[, 1:5] > 0, c(5, 5, 1)), rows, cols[1:5])$crit)
})

test_that("print and summary show the criterion and labelled images", {
  M <- rlayer_network(6, 2)
  x <- evaluate_blockmodel(M, c("b", "a", "b", "a", "a", "b"))
  out <- capture.output(print(x))
  expect_match(out[1], "Blockmodel: 6 units in 2 clusters, 1 relation")
  expect_match(out[2], paste0("Criterion: ", format(x$crit)), fixed = TRUE)
  expect_true(any(grepl("^  a +b *$", out)))
  expect_true(any(grepl("^a +(nul|com) +(nul|com) *$", out)))
  s <- capture.output(print(summary(x)))
  expect_true(any(grepl("a \\(3\\): u2 u4 u5", s)))
  expect_true(any(grepl("Block errors", s)))
  y <- evaluate_blockmodel(list(friend = M, foe = 1 - M), rep(1:2, 3))
  expect_true(sum(grepl("Image of relation (friend|foe)", capture.output(print(y)))) == 2)
  tm <- evaluate_blockmodel(M[1:4, ], list(rows = c(1, 1, 2, 2), cols = rep(1:3, 2)))
  expect_match(capture.output(print(tm))[1], "Two-mode blockmodel: 4 x 6 units in 2 x 3 clusters")
  expect_true(any(grepl("Column clusters", capture.output(print(summary(tm))))))
})

test_that("bad partitions are refused with the argument named", {
  M <- rlayer_network(6, 2)
  bad <- list(
    list(1:5, "`partition` must have one label per unit \\(6\\), not 5"),
    list(c(1, 2, NA, 1, 2, 1), "`partition` must not contain NA"),
    list(matrix(1:6, 2), "`partition` must be a vector of cluster labels"),
    list(NULL, "`partition` must be a vector of cluster labels"),
    list(list(rows = 1:6, cols = 1:5), "`partition\\$cols` must have one label per unit"),
    list(list(a = 1:6, b = 1:6), "must be a list of two partitions, `rows` and `cols`"))
  for (case in bad) expect_error(evaluate_blockmodel(M, case[[1]]), case[[2]])
  expect_error(evaluate_blockmodel(M[1:4, ], 1:4), "must be list\\(rows = , cols = \\)")
  expect_error(evaluate_blockmodel(M, rep(1:3, 2), blocks = matrix("nul", 2, 2)),
               "`blocks` must be a structure of block types for 3 x 3")
})
