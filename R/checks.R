# Argument checks shared by every exported function. A refusal names the
# argument in backticks and says what was expected.

# Largest element count that the native library can index with 32-bit ints.
native_limit <- .Machine$integer.max

stop_arg <- function(arg, ...) {
  stop("`", arg, "` ", ..., call. = FALSE)
}

quoted <- function(x) paste0('"', x, '"', collapse = ", ")

dims_text <- function(d) paste(format(d, scientific = FALSE, trim = TRUE), collapse = " x ")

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

# What an argument is, in a few words, for messages.
describe_object <- function(x) {
  if (is.function(x)) return("a function")
  if (is.null(x)) return("NULL")
  d <- dim(x)
  kind <- if (is.data.frame(x)) "data frame" else if (is.matrix(x)) "matrix"
          else if (is.array(x)) sprintf("%d-dimensional array", length(d))
          else if (is.atomic(x)) "vector" else class(x)[1]
  what <- if (is.atomic(x)) paste(typeof(x), kind) else kind
  if (!is.null(d)) what <- paste(what, dims_text(d))
  else if (is.atomic(x)) what <- sprintf("%s of length %d", what, length(x))
  paste(if (grepl("^[aeiou]", what)) "an" else "a", what)
}

# A file name to write to, in a directory that exists.
check_file <- function(x, arg) {
  if (!is.character(x) || length(x) != 1 || is.na(x) || !nzchar(x)) {
    stop_arg(arg, "must be one file name, not ", describe_object(x))
  }
  dir <- dirname(x)
  if (!dir.exists(dir)) stop_arg(arg, sprintf("is in the directory \"%s\", which does not exist", dir))
  x
}

# One colour that R knows.
check_colour <- function(x, arg) {
  ok <- length(x) == 1 && !is.na(x) && (is.character(x) || is.numeric(x)) &&
    !inherits(try(grDevices::col2rgb(x), silent = TRUE), "try-error")
  if (!ok) stop_arg(arg, "must be one colour (a name from colors(), \"#RRGGBB\" or a number)")
  x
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
# One pass without a copy of the network: the sum (in long double, which
# finite doubles cannot overflow) is finite exactly when every value is.
check_values <- function(values, arg) {
  if (is.finite(sum(values))) return(invisible())
  if (anyNA(values)) stop_arg(arg, "must not contain NA or NaN")
  stop_arg(arg, "must not contain infinite values")
}

# Memory that this machine has free, in bytes (Inf where it cannot be read).
machine_memory <- function() {
  info <- "/proc/meminfo"
  if (!file.exists(info)) return(Inf)
  lines <- readLines(info, warn = FALSE)
  free <- grep("^MemAvailable:", lines, value = TRUE)
  if (!length(free)) free <- grep("^MemTotal:", lines, value = TRUE)
  kb <- suppressWarnings(as.numeric(gsub("[^0-9]", "", free)))
  if (length(kb) != 1 || is.na(kb)) Inf else kb * 1024
}

format_bytes <- function(bytes) {
  units <- c("bytes", "kB", "MB", "GB", "TB", "PB")
  at <- min(length(units), max(1, floor(log(bytes, 1024)) + 1))
  sprintf("%.3g %s", bytes / 1024^(at - 1), units[at])
}

# Refuses, before anything is allocated, a request for more memory than
# the machine has.
check_memory <- function(bytes, arg, what) {
  have <- machine_memory()
  if (bytes > have) {
    stop_arg(arg, sprintf("asks for %s, which needs %s; this machine has %s free", what,
                          format_bytes(bytes), format_bytes(have)))
  }
}

# Refuses a dense matrix of dims[1] x dims[2] (x relations) that the native
# library cannot index or this machine cannot hold, before it is made.
check_cells <- function(dims, arg, relations = 1) {
  cells <- prod(as.double(dims)) * relations
  if (cells > native_limit) {
    stop_arg(arg, sprintf("would be a %s matrix of %s cells; at most %s can be held",
                          dims_text(c(dims, if (relations > 1) relations)),
                          format(cells, big.mark = ",", scientific = FALSE),
                          format(native_limit, big.mark = ",")))
  }
  check_memory(8 * cells, arg, sprintf("a %s matrix of tie values", dims_text(dims)))
}
