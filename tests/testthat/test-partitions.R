parVec2Arr <- function(parVec, cluSize, k = -1L, parArr = rep(-1L, n * max(length(cluSize), 1L))) {
  n <- length(parVec)
  native_call("parVec2Arr", list(n = n, k = k, cluSize = cluSize, parArr = parArr,
                                 parVec = parVec))
}
parArr2Vec <- function(n, k, cluSize, parArr, parVec = rep(-1L, n)) {
  native_call("parArr2Vec", list(n = n, k = k, cluSize = cluSize, parArr = parArr,
                                 parVec = parVec))$parVec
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

test_that("parVec2Arr lists each cluster's units in ascending order after its size", {
  set.seed(23)
  for (i in 1:60) {
    n <- sample(0:9, 1)
    k <- sample(1:4, 1)
    parVec <- sample.int(k, n, replace = TRUE) - 1L
    counts <- tabulate(parVec + 1L, k)
    # Sizes on entry leave room for the units still to come.
    before <- if (i %% 2 == 0) integer(k) else
      as.integer(pmin(sample(0:2, k, replace = TRUE), n - counts))
    junk <- sample(-2:9, n * k, replace = TRUE)
    out <- capture.output(r <- parVec2Arr(parVec, before, k = -5L, parArr = junk))
    expected <- junk
    for (c in seq_len(k)) {
      expected[(c - 1L) * n + before[c] + seq_len(counts[c])] <- which(parVec == c - 1L) - 1L
    }
    expect_identical(r$parArr, expected, info = i)
    expect_identical(r$cluSize, before + counts, info = i)
    expect_identical(r$k, if (n > 0L) max(parVec) + 1L else 0L, info = i)
    expect_identical(out, if (n > 0L) paste0("OK4.", seq_len(n) - 1L, collapse = "")
                          else character(0), info = i)
    if (all(before == 0L)) {
      expect_identical(parArr2Vec(n, r$k, r$cluSize, r$parArr), parVec, info = i)
    }
  }
})

test_that("parArr2Vec reads only the listed entries and gives a unit listed twice the later cluster", {
  cases <- list(
    # Cluster 1 is empty; stale entries below the sizes are ignored.
    list(n = 5, k = 3, size = c(2L, 0L, 1L),
         arr = c(4L, 0L, 9L, 9L, 9L,  9L, 9L, 9L, 9L, 9L,  2L, 9L, 9L, 9L, 9L),
         before = rep(7L, 5), expected = c(0L, 7L, 2L, 7L, 0L)),
    list(n = 2, k = 2, size = c(2L, 1L), arr = c(0L, 1L, 1L, 0L),
         before = c(-1L, -1L), expected = c(0L, 1L)),
    # Unit 3 is listed nowhere, unit 0 in clusters 0 and 2.
    list(n = 4, k = 3, size = c(2L, 0L, 2L),
         arr = c(0L, 2L, 9L, 9L, 1L, 1L, 1L, 1L, 1L, 0L, 9L, 9L),
         before = c(-1L, -2L, -3L, -4L), expected = c(2L, 2L, 0L, -4L)))
  for (case in cases) {
    expect_identical(parArr2Vec(case$n, case$k, case$size, case$arr, case$before),
                     case$expected)
  }
})
