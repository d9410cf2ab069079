# The codes shared with the native library are written once, in its header
# include/codes.h: the tests read theirs from it (native_codes), and the
# package's own tables must be the header's.

test_that("each enumeration of the header counts from 0 and names its last code", {
  codes <- header_codes()
  expect_setequal(names(codes),
                  c("Approach", "BlockType", "DiagMode", "Summary", "Deviation", "Centre"))
  for (name in names(codes)) {
    expect_identical(unname(codes[[name]]), seq_along(codes[[name]]) - 1L, info = name)
  }
  text <- paste(readLines(system.file("include", "codes.h", package = "quorvane")),
                collapse = " ")
  last <- regmatches(text, gregexpr(
    "LastCode<\\w+> \\{ static constexpr \\w+ value = \\w+::\\w+; \\}", text))[[1]]
  last <- stats::setNames(sub("^.*::(\\w+);.*$", "\\1", last),
                          sub("^LastCode<(\\w+)>.*$", "\\1", last))
  expect_setequal(names(last), names(codes))
  for (name in names(codes)) {
    expect_identical(last[[name]], utils::tail(names(codes[[name]]), 1), info = name)
  }
})

test_that("the package's tables of codes are the header's", {
  codes <- header_codes()
  expect_identical(quorvane:::approach_codes, codes$Approach)
  expect_identical(quorvane:::block_types, codes$BlockType)
  # Users name the diagonal mode that leaves the diagonal out "ignore".
  expect_identical(quorvane:::diag_codes,
                   stats::setNames(codes$DiagMode, sub("^ignoreDiag$", "ignore",
                                                       names(codes$DiagMode))))
  expect_identical(quorvane:::summary_codes, codes$Summary)
  expect_identical(quorvane:::deviation_codes, codes$Deviation)
  expect_identical(quorvane:::centre_codes, codes$Centre)
})

test_that("the random problems of the tests draw every code", {
  # The differential and reference tests draw codes from 0:2 (approaches,
  # diagonal modes, summaries), 0:8 (block types), 0:1 (deviations) and 0:3
  # (centres): a new code must be added to them.
  expect_identical(lengths(header_codes()),
                   c(Approach = 3L, BlockType = 9L, DiagMode = 3L, Summary = 3L,
                     Deviation = 2L, Centre = 4L))
})
