# Argument checks shared by every exported function. A refusal names the
# argument in backticks and says what was expected.

# Largest element count that the native library can index with 32-bit ints.
native_limit <- .Machine$integer.max

stop_arg <- function(arg, ...) {
  stop("`", arg, "` ", ..., call. = FALSE)
}

quoted <- function(x) paste0('"', x, '"', collapse = ", ")

check_flag <- function(x, arg) {
  if (!is.logical(x) || length(x) != 1 || is.na(x)) stop_arg(arg, "must be TRUE or FALSE")
  x
}

check_numbers <- function(x, arg) {
  if (!is.numeric(x) || length(x) == 0) stop_arg(arg, "must be numeric")
  if (anyNA(x)) stop_arg(arg, "must not contain NA or NaN")
  if (any(is.infinite(x))) stop_arg(arg, "must be finite")
  x
}

# One whole number in [min, max], returned as an integer.
check_count <- function(x, arg, min = 1, max = native_limit) {
  if (!is.numeric(x) || length(x) != 1 || is.na(x) || x != round(x) ||
      x < min || x > max) {
    stop_arg(arg, sprintf("must be a whole number between %s and %s",
                          format(min), format(max)))
  }
  as.integer(x)
}

# A seed for set.seed (or NULL when optional).
check_seed <- function(seed, arg = "seed", optional = TRUE) {
  if (is.null(seed) && optional) return(NULL)
  check_count(seed, arg, -native_limit, native_limit)
}

check_positive <- function(x, arg) {
  if (!is.numeric(x) || length(x) != 1 || !is.finite(x) || x <= 0) {
    stop_arg(arg, "must be a positive number")
  }
  x
}

check_probability <- function(x, arg) {
  if (!is.numeric(x) || length(x) != 1 || is.na(x) || x < 0 || x > 1) {
    stop_arg(arg, "must be a probability between 0 and 1")
  }
  x
}

# One value, or one per relation, out of a fixed set of names.
per_relation <- function(x, codes, arg, nRel) {
  if (!is.character(x) || length(x) == 0 || anyNA(x)) {
    stop_arg(arg, "must be a character vector with values from ", quoted(names(codes)))
  }
  if (!(length(x) %in% c(1L, nRel))) {
    stop_arg(arg, sprintf("must have one value or one per relation (%d), not %d values",
                          nRel, length(x)))
  }
  bad <- setdiff(x, names(codes))
  if (length(bad)) {
    stop_arg(arg, sprintf("has unknown value \"%s\"; expected one of %s",
                          bad[1], quoted(names(codes))))
  }
  rep_len(unname(x), nRel)
}

# Tie values of a network: numbers, none missing or infinite.
check_values <- function(values, arg) {
  if (anyNA(values)) stop_arg(arg, "must not contain NA or NaN")
  if (any(is.infinite(values))) stop_arg(arg, "must not contain infinite values")
}
