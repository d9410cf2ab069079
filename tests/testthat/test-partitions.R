parVec2Arr <- function(parVec, cluSize, k = -1L) {
  n <- length(parVec)
  .C("parVec2Arr", n = n, k = as.integer(k), cluSize = as.integer(cluSize),
     parArr = rep(-1L, n * max(length(cluSize), 1L)), as.integer(parVec),
     PACKAGE = "quorvaneOld")
}
parArr2Vec <- function(n, k, cluSize, parArr, parVec = rep(-1L, n)) {
  .C("parArr2Vec", as.integer(n), as.integer(k), as.integer(cluSize),
     as.integer(parArr), parVec = as.integer(parVec),
     PACKAGE = "quorvaneOld")$parVec
}

test_that("parVec2Arr builds the array form and traces every unit on one line", {
  out <- capture.output(r <- parVec2Arr(c(1L, 0L, 1L), c(0L, 0L)))
  expect_identical(out, "OK4.0OK4.1OK4.2")
  expect_identical(r$k, 2L)
  expect_identical(r$cluSize, c(1L, 2L))
  expect_identical(r$parArr[1], 1L)
  expect_identical(r$parArr[4:5], c(0L, 2L))
  expect_identical(parArr2Vec(3, r$k, r$cluSize, r$parArr), c(1L, 0L, 1L))
})

test_that("parVec2Arr appends below the sizes it is given", {
  capture.output(r <- parVec2Arr(c(0L, 1L, 0L, 1L), c(1L, 0L)))
  expect_identical(r$cluSize, c(3L, 2L))
  expect_identical(r$parArr, c(-1L, 0L, 2L, -1L, 1L, 3L, -1L, -1L))
})

test_that("parVec2Arr takes k as one more than the largest cluster", {
  capture.output(r <- parVec2Arr(c(0L, 3L, 1L, 3L, 2L), integer(4)))
  expect_identical(r$k, 4L)
  expect_identical(r$cluSize, c(1L, 1L, 1L, 2L))
})

test_that("parVec2Arr with no units writes k = 0 and prints nothing", {
  out <- capture.output(r <- parVec2Arr(integer(0), integer(1), k = 7L))
  expect_identical(out, character(0))
  expect_identical(r$k, 0L)
})

test_that("parArr2Vec reads only the listed entries of each column", {
  # Cluster 1 is empty; stale entries below the sizes are ignored.
  arr <- c(4L, 0L, 9L, 9L, 9L,  9L, 9L, 9L, 9L, 9L,  2L, 9L, 9L, 9L, 9L)
  expect_identical(parArr2Vec(5, 3, c(2L, 0L, 1L), arr, rep(7L, 5)),
                   c(0L, 7L, 2L, 7L, 0L))
})

test_that("parArr2Vec gives a unit listed twice the later cluster", {
  expect_identical(parArr2Vec(2, 2, c(2L, 1L), c(0L, 1L, 1L, 0L)), c(0L, 1L))
})
