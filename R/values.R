# Tie values before fitting. A transform maps the values of a relation
# before any block is measured; it is kept in the settings of a result, so
# that update() and compare_random() fit the same values. Every transform
# keeps a zero a zero (no tie stays no tie) and a value's sign.
value_transforms <- list(
  none = function(x) x,
  # Heavy-tailed counts (e-mails, contacts, flows) on a scale where a few
  # large values no longer dominate sums of squares.
  log1p = function(x) sign(x) * log1p(abs(x)),
  binary = function(x) (x != 0) * 1,
  # Ranks among the ties of the relation, by size: 1 for the smallest,
  # equal values sharing their mean rank.
  rank = function(x) {
    at <- which(x != 0)
    x[at] <- sign(x[at]) * rank(abs(x[at]))
    x
  })

# The values of every relation of M after its transform.
transform_values <- function(M, transform) {
  for (r in which(transform != "none")) {
    M[, , r] <- value_transforms[[transform[r]]](M[, , r])
  }
  M
}

# x scaled to at most 1 in absolute value by a power of two: exact, so that
# every comparison, sum and tree of the values stays as it was, and no
# square of a large value overflows. Values that are not finite leave x as
# it is.
power_scaled <- function(x) {
  # The largest absolute value from the two extremes, without a copy of x.
  top <- if (length(x)) max(abs(range(x)), 0) else 0
  if (is.finite(top) && top > 1) x * 2^-ceiling(log2(top)) else x
}
