test_that("a planted network has its partition, sizes and labels", {
  x <- planted_network(23, 4, seed = 1)
  part <- attr(x, "partition")
  expect_identical(dim(x), c(23L, 23L))
  expect_identical(dimnames(x), list(as.character(1:23), as.character(1:23)))
  expect_identical(names(part), as.character(1:23))
  expect_identical(sort(as.vector(table(part))), c(5L, 6L, 6L, 6L))
  expect_true(all(x %in% c(0, 1)))
  expect_identical(unname(diag(x)), rep(0, 23))
  sized <- planted_network(10, 3, sizes = c(2, 3, 5), shuffle = FALSE)
  expect_identical(unname(attr(sized, "partition")),
                   rep(1:3, c(2L, 3L, 5L)))
})

test_that("without noise every block is of its planted type", {
  img <- matrix(c("com", "reg", "rfn",
                  "cfn", "rre", "cre",
                  "nul", "reg", "com"), 3, byrow = TRUE)
  for (loops in c(FALSE, TRUE)) {
    x <- planted_network(30, 3, img, p = 0, sizes = c(6, 9, 15),
                         loops = loops, seed = 4)
    part <- attr(x, "partition")
    for (i in 1:3) for (j in 1:3) {
      b <- x[part == i, part == j]
      if (i == j && !loops) {
        expect_identical(unname(diag(b)), rep(0, nrow(b)))
        diag(b) <- switch(img[i, j], com = 1, 0)
      }
      ok <- switch(img[i, j],
        nul = all(b == 0), com = all(b == 1),
        rfn = all(rowSums(b) == 1), cfn = all(colSums(b) == 1),
        reg = all(rowSums(b) > 0) && all(colSums(b) > 0),
        rre = all(rowSums(b) > 0), cre = all(colSums(b) > 0))
      expect_true(ok, label = sprintf("block %d,%d (%s), loops %s", i, j,
                                      img[i, j], loops))
    }
    bm <- evaluate_blockmodel(x, part, blocks = unique(as.vector(img)),
                              diag = "ignore")
    expect_identical(bm$crit, 0)
  }
})

test_that("noise flips cells with the given probability", {
  x <- planted_network(200, 2, p = 0.1, seed = 2)
  part <- attr(x, "partition")
  off <- outer(part, part, "!=")
  expect_equal(mean(x[off]), 0.1, tolerance = 0.1)
  on <- !off & row(x) != col(x)
  expect_equal(mean(x[on]), 0.9, tolerance = 0.02)
  expect_true(all(planted_network(20, 2, p = 1, seed = 1) %in% c(0, 1)))
})

test_that("a seed gives the same network and leaves the caller's stream", {
  set.seed(10)
  expected <- stats::runif(3)
  set.seed(10)
  a <- planted_network(15, 3, seed = 99)
  expect_identical(stats::runif(3), expected)
  RNGkind("L'Ecuyer-CMRG")
  on.exit(RNGkind("default", "default", "default"))
  expect_identical(planted_network(15, 3, seed = 99), a)
  expect_identical(RNGkind()[1], "L'Ecuyer-CMRG")
  expect_false(identical(planted_network(15, 3, seed = 98), a))
})

test_that("several relations come from an array image", {
  img <- array(c("com", "nul", "nul", "com", "nul", "com", "com", "nul"),
               c(2, 2, 2), list(NULL, NULL, c("likes", "helps")))
  x <- planted_network(8, 2, img, p = 0, shuffle = FALSE)
  expect_identical(dim(x), c(8L, 8L, 2L))
  expect_identical(dimnames(x)[[3]], c("likes", "helps"))
  expect_identical(unname(x[1:4, 5:8, "helps"]), matrix(1, 4, 4))
  expect_identical(attr(x, "image"), img)
})

test_that("bad arguments are refused by name", {
  cases <- list(
    list(list(0, 1), "`n`"),
    list(list(5.5, 2), "`n` must be a whole number between 1 and"),
    list(list("10", 2), "`n` must be a whole number between 1 and"),
    list(list(c(5, 6), 2), "`n` must be a whole number between 1 and"),
    list(list(5, 6), "`k`"),
    list(list(6, 2.5), "`k` must be a whole number between 1 and 6"),
    list(list(6, NA), "`k` must be a whole number"),
    list(list(6, 2, matrix("com", 3, 3)), "`image`"),
    list(list(6, 2, matrix("xyz", 2, 2)), "unknown block type"),
    list(list(6, 2, array("com", c(2, 2, 0))),
         "`image` is a 2 x 2 x 0 array of no relations; give at least one 2 x 2 image"),
    list(list(6, 2, image = function(x) x), "`image` must be a 2 x 2 matrix.*not a function"),
    list(list(6, 2, image = data.frame(a = 1:2, b = 1:2)),
         "`image` must be a 2 x 2 matrix.*not an integer matrix 2 x 2"),
    list(list(6, 2, image = "com"), "`image` must be a 2 x 2 matrix.*not a character vector of length 1"),
    list(list(6, 2, p = 2), "`p` must be a probability"),
    list(list(6, 2, p = -0.5), "`p` must be a probability between 0 and 1"),
    list(list(6, 2, density = NA), "`density` must be a probability"),
    list(list(6, 2, sizes = c(2, 3)), "`sizes`"),
    list(list(6, 2, sizes = c(0, 6)), "`sizes`"),
    list(list(6, 2, sizes = c(2.5, 3.5)), "`sizes` must be k positive cluster sizes"),
    list(list(6, 2, sizes = c("3", "3")), "`sizes` must be k positive cluster sizes"),
    list(list(6, 2, seed = c(1, 2)), "`seed` must be a whole number"),
    list(list(6, 2, seed = "x"), "`seed` must be a whole number"),
    list(list(6, 2, seed = NA), "`seed` must be a whole number"),
    list(list(6, 2, seed = Inf), "`seed` must be a whole number between"),
    list(list(6, 2, loops = NA), "`loops` must be TRUE or FALSE"),
    list(list(6, 2, shuffle = "yes"), "`shuffle` must be TRUE or FALSE"))
  expect_refusals(planted_network, cases)
  # Whole numbers of any storage type are fine, and so is a table of types.
  expect_identical(planted_network(6, 2, seed = 4), planted_network(6L, 2L, seed = 4L))
  expect_identical(dim(planted_network(1, 1, seed = 1, sizes = 1)), c(1L, 1L))
  expect_identical(planted_network(6, 2, image = data.frame(a = c("com", "nul"), b = c("nul", "com")), seed = 1),
                   planted_network(6, 2, seed = 1))
})
