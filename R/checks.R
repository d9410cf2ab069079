# Argument checks shared by every exported function. A refusal names the
# argument in backticks and says what was expected.

# Largest element count that the native library can index with 32-bit ints.
native_limit <- .Machine$integer.max

stop_arg <- function(arg, ...) {
  stop("`", arg, "` ", ..., call. = FALSE)
}

# "1 unit", "2 units".
counted <- function(n, what) {
  paste(format(n, big.mark = ",", scientific = FALSE), if (n == 1) what else paste0(what, "s"))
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

# Tie values of a network: numbers, none missing or infinite. Without a
# copy of the network: a finite sum means every value is finite; otherwise
# (a missing or infinite value, or a sum beyond the range of doubles where
# R sums without long double) range() tells.
check_values <- function(values, arg) {
  if (is.finite(sum(values))) return(invisible())
  if (anyNA(values)) stop_arg(arg, "must not contain NA or NaN")
  if (any(is.infinite(range(values)))) stop_arg(arg, "must not contain infinite values")
}

# A field of /proc/meminfo or /proc/self/status, in bytes (NA without it).
proc_bytes <- function(file, field) {
  if (!file.exists(file)) return(NA_real_)
  line <- grep(paste0("^", field, ":"), readLines(file, warn = FALSE), value = TRUE)
  kb <- suppressWarnings(as.numeric(gsub("[^0-9]", "", line)))
  if (length(kb) != 1) NA_real_ else kb * 1024
}

# The soft limit of this process's address space (ulimit -v), in bytes;
# Inf when there is none or it cannot be read.
address_space_limit <- function() {
  file <- "/proc/self/limits"
  if (!file.exists(file)) return(Inf)
  line <- grep("^Max address space", readLines(file, warn = FALSE), value = TRUE)
  soft <- suppressWarnings(as.numeric(strsplit(trimws(sub("^Max address space", "", line)),
                                               " +")[[1]][1]))
  if (length(soft) != 1 || is.na(soft)) Inf else soft
}

# Memory that this process can still take, in bytes, and where the bound
# comes from: what the machine has free, or under a limit of the address
# space what the limit leaves beyond the address space in use, whichever is
# smaller (Inf where neither can be read).
available_memory <- function() {
  free <- proc_bytes("/proc/meminfo", "MemAvailable")
  if (is.na(free)) free <- proc_bytes("/proc/meminfo", "MemTotal")
  machine <- list(bytes = if (is.na(free)) Inf else free,
                  text = function(b) sprintf("this machine has %s free", format_bytes(b)))
  limit <- address_space_limit()
  used <- proc_bytes("/proc/self/status", "VmSize")
  if (!is.finite(limit) || is.na(used) || limit - used >= machine$bytes) return(machine)
  left <- max(0, limit - used)
  list(bytes = left, text = function(b) sprintf(
    "this process may take %s more (its address space is limited to %s, ulimit -v)",
    format_bytes(b), format_bytes(limit)))
}

# Peak memory of each entry point, in dense copies of its network (8 bytes
# per cell and relation) beyond its input, as bench/memory.R measures it:
# the conversion of any network form, an evaluation, the regular-equivalence
# routines and planted_network; and fits by kind, in copies of the network
# they search (for a two-mode network the embedding of its nr + nc units):
# with structured starts (and regular-equivalence ones), without them
# (first improvement, "several"), two-mode with and without them.
memory_copies <- c(network = 4, evaluate = 8, regular = 10, planted = 5,
                   fit = 17, fit_regular = 19, fit_plain = 8, fit_several = 10,
                   fit_two_mode = 4.5, fit_two_mode_plain = 2.5)

format_bytes <- function(bytes) {
  units <- c("bytes", "kB", "MB", "GB", "TB", "PB")
  at <- min(length(units), max(1, floor(log(bytes, 1024)) + 1))
  sprintf("%.3g %s", bytes / 1024^(at - 1), units[at])
}

# Refuses, before anything is allocated, a request for more memory than
# this process can take.
check_memory <- function(bytes, arg, what) {
  have <- available_memory()
  if (bytes > have$bytes) {
    stop_arg(arg, sprintf("asks for %s, which needs %s; %s", what, format_bytes(bytes),
                          have$text(have$bytes)))
  }
}

# The memory check of a call on a network of `cells` cells (all relations):
# `copies` of it, as memory_copies counts them, plus `extra` bytes.
check_network_memory <- function(cells, entry, arg, what, extra = 0) {
  check_memory(8 * cells * memory_copies[[entry]] + extra, arg, what)
}

# Refuses a dense matrix of dims[1] x dims[2] (x relations) that the native
# library cannot index, or a call on it that this process cannot hold (by
# default the conversion of a network into it), before it is made.
check_cells <- function(dims, arg, relations = 1, entry = "network",
                        what = sprintf("a %s matrix of tie values", dims_text(dims))) {
  cells <- prod(as.double(dims)) * relations
  if (cells > native_limit) {
    stop_arg(arg, sprintf("would be a %s matrix of %s cells; at most %s can be held",
                          dims_text(c(dims, if (relations > 1) relations)),
                          format(cells, big.mark = ",", scientific = FALSE),
                          format(native_limit, big.mark = ",")))
  }
  check_network_memory(cells, entry, arg, what)
}
