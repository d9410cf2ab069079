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

test_that("labels of any kind form the clusters, unused levels are dropped", {
  M <- valued_network(c(7, 7, 1), 43)
  codes <- c(2, 1, 3, 3, 1, 2, 1)
  ref <- rlayer_crit_by_block(M, codes, codes, 3L, 3L, function(j, i, r) c("nul", "com", "reg"), 2L)
  # All in the order of the codes once sorted (or by level).
  labels <- list(codes, as.integer(codes), codes + 0.5, c("a", "b", "c")[codes],
                 factor(c("p", "q", "r")[codes], levels = c("p", "z", "q", "r")),
                 codes * 1e6, c(-Inf, 0, Inf)[codes])
  for (x in labels) {
    ev <- evaluate_blockmodel(M, x, c("nul", "com", "reg"), "val", diag = "plain")
    expect_identical(ev$crit, ref$crit)
    expect_identical(unname(ev$partition), as.integer(codes))
  }
  # TRUE/FALSE labels: FALSE sorts first.
  flag <- codes == 1
  expect_identical(evaluate_blockmodel(M, flag, "com", "val")$crit,
                   rlayer_crit_by_block(M, flag + 1L, flag + 1L, 2L, 2L, function(j, i, r) "com", 2L)$crit)
  # Starts with labels of any kind reach the same fit.
  fits <- lapply(labels[c(1, 4, 5)], function(x) {
    fit_blockmodel(M, 3, c("nul", "com", "reg"), "val", starts = list(x), seed = 3)
  })
  for (f in fits[-1]) expect_identical(f$partition, fits[[1]]$partition)
})

test_that("empty clusters are evaluated as the fit saw them, with or without a joint choice", {
  # Cluster 3 fits no unit, and min_units = 0 lets the fit empty it.
  M <- matrix(1, 6, 6)
  B <- array(list("com"), c(3, 3))
  B[3, ] <- list("nul")
  B[, 3] <- list("nul")
  for (weights in list(NULL, matrix(1:9, 3))) {
    f <- suppressWarnings(fit_blockmodel(M, 3, blocks = B, weights = weights, min_units = 0,
                                         n_starts = 3, seed = 1, structured = FALSE))
    expect_false(3 %in% f$partition)
    expect_message(e <- evaluate_blockmodel(M, f$partition, blocks = B, weights = weights),
                   "`partition` puts no unit in clusters? [0-9, ]+ of the 3 that `blocks` sets out")
    expect_identical(e$crit, f$crit)
    expect_identical(e$image, f$image)
    expect_identical(e$partition, f$partition)
  }
  # No block type of homogeneity measures an empty block: its error is Inf,
  # under a joint choice as well (it was NaN).
  p <- rep(1:2, each = 3)
  for (blocks in list("com", c("nul", "com"))) {
    B <- array(list(blocks), c(3, 3))
    apart <- suppressMessages(evaluate_blockmodel(M * 1:6, p, B, "hom"))
    joint <- suppressMessages(evaluate_blockmodel(M * 1:6, p, B, "hom", joint = TRUE))
    expect_identical(c(apart$crit, joint$crit), c(Inf, Inf))
    expect_identical(joint$errors, apart$errors)
    expect_identical(joint$image, apart$image)
  }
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

test_that("print counts units, clusters and relations in good English", {
  cases <- list(
    list(evaluate_blockmodel(matrix(1, 1, 1), 1), "Blockmodel: 1 unit in 1 cluster, 1 relation"),
    list(evaluate_blockmodel(matrix(1, 3, 3), c(1, 1, 1)), "Blockmodel: 3 units in 1 cluster, 1 relation"),
    list(evaluate_blockmodel(array(1, c(2, 2, 2)), 1:2), "Blockmodel: 2 units in 2 clusters, 2 relations"))
  for (case in cases) expect_identical(capture.output(print(case[[1]]))[1], case[[2]])
})

test_that("summaries list the members of every cluster, whatever its label", {
  M <- diag(4)
  dimnames(M) <- list(c("w", "x", "y", "z"), c("w", "x", "y", "z"))
  members <- function(x) grep("\\([0-9]+\\): ", utils::capture.output(summary(x)), value = TRUE)
  expect_identical(members(evaluate_blockmodel(M, c("", "a", "", "a"))),
                   c("   (2): w y", "  a (2): x z"))
  # Distinct numeric labels that print alike.
  alike <- evaluate_blockmodel(M, c(0.3, 0.1 + 0.2, 0.3, 0.3))
  expect_identical(members(alike), c("  0.3 (3): w y z", "  0.3 (1): x"))
  two <- evaluate_blockmodel(matrix(1, 2, 3, dimnames = list(c("a", "b"), c("p", "q", "r"))),
                             list(rows = c("", "r"), cols = c("c", "", "c")))
  expect_identical(members(two), c("   (1): a", "  r (1): b", "   (1): q", "  c (2): p r"))
})

test_that("evaluate_blockmodel refuses bad partitions and settings, naming the argument", {
  M <- refusal_net
  A <- refusal_two
  p <- refusal_p
  named <- M
  dimnames(named) <- rep(list(paste0("u", 1:6)), 2)
  small <- matrix(c(0, 1, 1, 0, 0, 1, 1, 0, 0), 3)
  three <- c(1, 2, 2)
  negative <- matrix(c(0, -3, 1, 0.4), 2)
  sparse <- valued_network(c(9, 9, 1), 13) > 0
  img <- matrix(c("com", "nul", "reg", "nul", "com", "nul", "dnc", "nul", "com"), 3)
  expect_refusals(evaluate_blockmodel, list(
    # Partitions.
    list(list(M, p[-1]), "`partition` must have one label per unit \\(6\\), not 5"),
    list(list(M, c(p[-1], NA)), "`partition` must not contain NA"),
    list(list(M, complex(real = p)), "`partition` must be a vector of cluster labels"),
    list(list(M, matrix(p, 6)), "`partition` must be a vector of cluster labels"),
    list(list(M, matrix(1:6, 2)), "`partition` must be a vector of cluster labels"),
    list(list(M, data.frame(p)), "`partition` must be a vector of cluster labels"),
    list(list(M, NULL), "`partition` must be a vector of cluster labels"),
    list(list(M, list(p)), "`partition` must be a list of two partitions"),
    list(list(M, list(a = 1:6, b = 1:6)), "must be a list of two partitions, `rows` and `cols`"),
    list(list(A, p[1:4]), "`partition` must be list\\(rows = , cols = \\)"),
    list(list(A, list(rows = 1:4, other = p)), "`partition` must be a list of two partitions"),
    list(list(A, list(rows = 1:4, cols = 1:5)), "`partition\\$cols` must have one label per unit"),
    list(list(M, list(rows = 1:6, cols = 1:5)), "`partition\\$cols` must have one label per unit"),
    list(list(named, setNames(p, c(paste0("u", 1:5), "x"))), "`partition` is named, but \"x\" is not the name"),
    list(list(M, factor(p, levels = 1:3), matrix("com", 3, 3)),
         "`partition` is a factor with unused levels \"3\", which form no cluster"),
    # Block types.
    list(list(M, p, character(0)), "`blocks` must name at least one block type"),
    list(list(M, p, NA_character_), "`blocks` must name at least one block type"),
    list(list(M, p, "xyz"), "`blocks` has unknown block type \"xyz\""),
    list(list(small, three, blocks = c("nul", "xyz")), "`blocks` has unknown block type \"xyz\""),
    list(list(M, p, matrix(1:4, 2)), "`blocks` must hold block type names"),
    list(list(sparse * 1, rep(1:3, 3), data.frame(a = 1:3, b = 1:3, c = 1:3)),
         "`blocks` must hold block type names"),
    list(list(M, p, matrix("com", 3, 2)), "`blocks` must be a structure of block types for 2 x 2"),
    # (Labels 1..3 would number 3 clusters, one of them empty.)
    list(list(small, c(2, 5, 5), blocks = matrix("nul", 3, 3)),
         "`blocks` must be a structure of block types for 2 x 2"),
    list(list(M, rep(1:3, 2), blocks = matrix("nul", 2, 2)),
         "`blocks` must be a structure of block types for 3 x 3"),
    list(list(sparse * 1, rep(1:3, 3), as.data.frame(img[1:2, ])),
         "`blocks` must be a structure of block types for 3 x 3 blocks"),
    list(list(M, p, array("com", c(2, 2, 2))), "`blocks` must be a structure of block types"),
    list(list(M, p, array(list(NULL), c(2, 2))), "`blocks\\[1, 1\\]` must name at least one"),
    list(list(small, three, blocks = matrix(list("nul", "com", "xx", "reg"), 2)),
         "`blocks\\[1, 2\\]` has unknown block type"),
    list(list(M, p, list("com", "nul")), "`blocks` as a list per relation must have 1 elements"),
    list(list(array(M, c(6, 6, 2)), p, list("com", c("nul", "com")), joint = TRUE),
         "`blocks` must admit the same number of block types in every relation"),
    list(list(list(small, small), three, blocks = list(c("nul", "com"), "nul"), joint = TRUE),
         "same number of block types in every relation"),
    # Weights and pre-specified values.
    list(list(M, p, weights = NA), "`weights` must be numeric"),
    list(list(small, three, weights = NA_real_), "`weights` must not contain NA"),
    list(list(M, p, weights = Inf), "`weights` must be finite"),
    list(list(M, p, weights = -1), "`weights` must not be negative"),
    list(list(M, p, weights = "1"), "`weights` must be numeric"),
    list(list(small, three, weights = "a"), "`weights` must be numeric"),
    list(list(M, p, weights = list(com = 2)), "`weights` must be numeric"),
    list(list(M, p, weights = c(1, 2)), "`weights` must be one number, a vector named"),
    list(list(M, p, weights = c(foo = 1)), "`weights` is named by block type; \"foo\""),
    list(list(small, three, weights = c(nul = 1, foo = 2)), "\"foo\" is not one of"),
    list(list(M, p * 2, weights = matrix(1, 3, 3)), "`weights` must be an array of weights for 2 x 2"),
    list(list(M, p, prespec = NULL), "`prespec` must be numeric"),
    list(list(small, three, prespec = NaN), "`prespec` must not contain NA"),
    list(list(small, three, prespec = Inf), "`prespec` must be finite"),
    list(list(M, p, prespec = c(1, 2)), "`prespec` must have one value, one per relation"),
    list(list(M, p, prespec = matrix(1, 2, 2)), "`prespec` must be a vector"),
    list(list(M, p, prespec = c(xyz = 1)), "`prespec` is named by block type"),
    list(list(small, three, prespec = c(bar = 1)), "\"bar\" is not one of"),
    # Settings per relation.
    list(list(M, p, approach = "binary"), "`approach` has unknown value \"binary\""),
    list(list(small, three, approach = "foo"), "`approach` has unknown value \"foo\""),
    list(list(M, p, approach = c("bin", "val")), "`approach` must have one value or one per relation"),
    list(list(small, three, approach = 1), "`approach` must be a character vector"),
    list(list(M, p, diag = NA_character_), "`diag` must be a character vector"),
    list(list(small, three, diag = "full"), "`diag` has unknown value"),
    list(list(A, list(rows = 1:4, cols = p), diag = "diag"), "`diag` must be \"plain\" for a two-mode network"),
    list(list(M, list(rows = p, cols = p), diag = "ignore"), "`diag` must be \"plain\" for a two-mode"),
    list(list(M, p, summary = "median"), "`summary` has unknown value"),
    list(list(M, p, deviation = 1), "`deviation` must be a character vector"),
    list(list(small, three, deviation = "sd"), "`deviation` has unknown value"),
    list(list(M, p, centre = "middle"), "`centre` has unknown value"),
    list(list(small, three, centre = "mean"), "`centre` has unknown value"),
    list(list(M, p, joint = NA), "`joint` must be TRUE or FALSE"),
    list(list(small, three, joint = "yes"), "`joint` must be TRUE or FALSE"),
    # Thresholds, and negative values under the valued approach.
    list(list(abs(negative), 1:2, threshold = NA_real_), "`threshold` must not contain NA"),
    list(list(abs(negative), 1:2, threshold = "1"), "`threshold` must be numeric"),
    list(list(abs(negative), 1:2, threshold = Inf), "`threshold` must be finite"),
    list(list(abs(negative), 1:2, threshold = c(1, 2)),
         "`threshold` must be one number or one per relation \\(1\\)"),
    list(list(abs(negative), 1:2, threshold = 1, approach = "val"),
         "`threshold` is used only by the binary approach"),
    list(list(M, p, threshold = 1, approach = "hom"), "`threshold` is used only by the binary approach"),
    list(list(negative, 1:2, approach = "val"),
         "`network` has negative values.*approach = \"hom\" \\(homogeneity\\)"),
    list(list(-M, p, approach = "val"), "`network` has negative values.*approach = \"hom\""),
    list(list(list(abs(negative), negative), 1:2, approach = "val"),
         "`network` has negative values in relation 2")))
})
