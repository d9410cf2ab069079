# Block tables: densities and means beside the image, the table of blocks,
# and the stored call.

# Five units with loops and one valued tie; clusters {a, b, c} and {d, e}.
blocks_fixture <- function() {
  m <- matrix(c(1, 1, 0, 0, 2,
                1, 0, 1, 0, 0,
                0, 1, 1, 0, 0,
                0, 0, 0, 0, 3,
                0, 0, 1, 1, 0), 5, byrow = TRUE,
              dimnames = list(letters[1:5], letters[1:5]))
  list(m = m, p = c(1, 1, 1, 2, 2))
}

test_that("blocks carry their density (binary) or mean value, diagonals as judged", {
  f <- blocks_fixture()
  # [row cluster, column cluster]; diagonal blocks without their loops
  # unless the diagonal is judged plainly; the binary share counts ties.
  cases <- list(
    list(list(diag = "plain"), c(6 / 9, 1 / 6, 1 / 6, 2 / 4)),
    list(list(diag = "diag"), c(4 / 6, 1 / 6, 1 / 6, 1)),
    list(list(diag = "ignore"), c(4 / 6, 1 / 6, 1 / 6, 1)),
    list(list(approach = "val", diag = "plain"), c(6 / 9, 1 / 6, 2 / 6, 1)),
    list(list(approach = "hom", diag = "diag"), c(4 / 6, 1 / 6, 2 / 6, 2)))
  for (case in cases) {
    x <- do.call(evaluate_blockmodel, c(list(f$m, f$p), case[[1]]))
    expect_equal(x$densities[, , 1], matrix(case[[2]], 2, dimnames = list(c("1", "2"),
                                                                         c("1", "2"))),
                 info = deparse(case[[1]]))
  }
  # A one-unit cluster has no cells off the diagonal.
  x <- evaluate_blockmodel(f$m, c(1, 1, 1, 1, 2), diag = "diag")
  expect_true(is.na(x$densities[2, 2, 1]))
  expect_equal(x$densities[1, 2, 1], 2 / 4)
  # Fits carry them too, per relation and approach.
  fit <- fit_blockmodel(list(f$m, t(f$m) * 2), 2, approach = c("bin", "val"),
                        n_starts = 2, seed = 1, progress = FALSE)
  again <- evaluate_blockmodel(list(f$m, t(f$m) * 2), fit$partition,
                               approach = c("bin", "val"))
  expect_identical(fit$densities, again$densities)
  expect_true(any(fit$densities[, , 2] > 1))
})

test_that("summary shows densities of binary and means of other relations", {
  f <- blocks_fixture()
  x <- evaluate_blockmodel(list(tie = f$m, amount = f$m * 10), f$p,
                           approach = c("bin", "hom"), diag = "plain")
  out <- capture.output(print(summary(x)))
  expect_true(any(out == "Block densities of relation tie:"))
  expect_true(any(out == "Block means of relation amount:"))
  at <- which(out == "Block means of relation amount:")
  expect_match(out[at + 3], "^2 +1\\.67 +10(\\.0+)? *$")
  single <- capture.output(print(summary(evaluate_blockmodel(f$m, f$p))))
  expect_true(any(single == "Block densities:"))
})

test_that("as.data.frame gives one row per block and relation", {
  f <- blocks_fixture()
  tm <- evaluate_blockmodel(list(x = f$m[, 1:4], y = 1 - f$m[, 1:4]),
                            list(rows = c("lo", "hi", "lo", "hi", "hi"),
                                 cols = c("p", "q", "r", "r")),
                            blocks = c("nul", "com", "reg"))
  df <- as.data.frame(tm)
  expect_identical(names(df), c("row_cluster", "col_cluster", "relation", "type",
                                "error", "density", "rows", "cols"))
  expect_identical(nrow(df), 2L * 3L * 2L)
  # Relations in turn, each block row by block row.
  expect_identical(df$relation, rep(c("x", "y"), each = 6))
  expect_identical(df$row_cluster[1:6], rep(c("hi", "lo"), each = 3))
  expect_identical(df$col_cluster[1:6], rep(c("p", "q", "r"), 2))
  at <- cbind(df$row_cluster, df$col_cluster, df$relation)
  expect_identical(df$type, unname(tm$image[at]))
  expect_identical(df$error, unname(tm$errors[at]))
  expect_identical(df$density, unname(tm$densities[at]))
  expect_identical(df$rows, rep(c(3L, 2L), each = 3, times = 2))
  expect_identical(df$cols, rep(c(1L, 1L, 2L), 4))
  expect_identical(sum(df$error), tm$crit)
  # One-mode fits, with numeric clusters.
  fit <- fit_blockmodel(f$m, 2, n_starts = 2, seed = 1, progress = FALSE)
  df <- as.data.frame(fit)
  expect_identical(df$row_cluster, c(1L, 1L, 2L, 2L))
  expect_identical(df$rows, as.integer(table(fit$partition)[df$row_cluster]))
  expect_identical(df$rows * df$cols, as.integer(table(fit$partition)[df$row_cluster] *
                                                   table(fit$partition)[df$col_cluster]))
  expect_identical(row.names(as.data.frame(fit, row.names = letters[1:4])), letters[1:4])
})

test_that("update() refits and re-evaluates from the stored call", {
  f <- blocks_fixture()
  keep <- c("crit", "partition", "image", "errors", "densities")
  fit <- fit_blockmodel(f$m, 2, n_starts = 2, seed = 3, progress = FALSE)
  expect_identical(fit$call[[1]], as.name("fit_blockmodel"))
  more <- update(fit, n_starts = 5, blocks = c("nul", "com", "reg"))
  direct <- fit_blockmodel(f$m, 2, n_starts = 5, seed = 3, blocks = c("nul", "com", "reg"),
                           progress = FALSE)
  expect_identical(more[keep], direct[keep])
  bm <- evaluate_blockmodel(f$m, f$p)
  other <- update(bm, partition = c(1, 2, 1, 2, 1), approach = "val")
  expect_identical(other[keep], evaluate_blockmodel(f$m, c(1, 2, 1, 2, 1),
                                                    approach = "val")[keep])
  # Evaluated where update() is called, like any model fit.
  refit <- function(net) update(bm, network = net)
  expect_identical(refit(f$m * 0)$crit, evaluate_blockmodel(f$m * 0, f$p)$crit)
})
