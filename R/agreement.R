# Agreement of two partitions of the same units.

# Adjusted Rand index: 1 for the same partition (whatever the labels),
# about 0 for partitions that agree no more than chance would.
adjusted_rand <- function(a, b) {
  pairs <- function(x) sum(x * (x - 1) / 2)
  tab <- table(a, b)
  both <- pairs(tab)
  in_a <- pairs(rowSums(tab))
  in_b <- pairs(colSums(tab))
  expected <- in_a * in_b / pairs(sum(tab))
  top <- (in_a + in_b) / 2
  if (top == expected) return(1)  # both one cluster, or both all singletons
  (both - expected) / (top - expected)
}
