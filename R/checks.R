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
# (first improvement, "several"), two-mode with and without them; a
# two-mode network searched on its own values, in copies of them, plus with
# structured starts copies of nr^2 + nc^2 cells for their distances.
memory_copies <- c(network = 4, evaluate = 8, regular = 10, planted = 5,
                   fit = 17, fit_regular = 19, fit_plain = 8, fit_several = 10,
                   fit_two_mode = 4.5, fit_two_mode_plain = 2.5,
                   fit_two_mode_native = 10, two_mode_distances = 3)

# Collects garbage after a step over `cells` values (a network, its
# distances) that leaves copies of them behind, at sizes where those are
# large (a copy of a million cells is 8 MB) and memory is short (less than
# twice a fit's peak free): without it R keeps them while the next steps
# allocate theirs. A collection takes about 0.1 s at 4 million cells, so it
# is left to R where memory is plentiful. Results do not depend on it.
collect_large <- function(cells) {
  if (cells > 2^20 && available_memory()$bytes < 2 * 8 * cells * memory_copies[["fit"]]) {
    invisible(gc(verbose = FALSE))
  }
}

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

# Results handed back to the methods: `kind` "blockmodel" (from
# evaluate_blockmodel or fit_blockmodel), "fit", "range" (a range of fits),
# "fits" (a fit or a range), or "drawing" (a blockmodel with what a plot of
# it needs). An object of the right class without the content its maker
# gives it (put together by hand, or altered) is refused by name before a
# method reads it.
check_blockmodel <- function(x, arg = "x", kind = "blockmodel") {
  made <- "a blockmodel from evaluate_blockmodel() or fit_blockmodel()"
  wanted <- list(blockmodel = list("quorvane_blockmodel", made),
                 drawing = list("quorvane_blockmodel", made),
                 fit = list("quorvane_fit", "a fit from fit_blockmodel()"),
                 range = list("quorvane_fit_range", "a range of fits from fit_blockmodel()"),
                 fits = list(c("quorvane_fit", "quorvane_fit_range"),
                             "a fit or a range of fits from fit_blockmodel()"))[[kind]]
  if (!inherits(x, wanted[[1]])) {
    stop_arg(arg, "must be ", wanted[[2]], ", not ", describe_object(x))
  }
  if (inherits(x, "quorvane_fit_range")) {
    fits <- unclass(x)
    problem <- if (!length(fits)) "it holds no fits" else {
      found <- lapply(seq_along(fits), function(i) {
        p <- if (inherits(fits[[i]], "quorvane_fit")) result_problem(fits[[i]]) else "it is not a fit"
        if (!is.null(p)) sprintf("its fit [[%d]]: %s", i, p)
      })
      unlist(found)[1]
    }
    if (!is.null(problem)) stop_arg(arg, "is not a range of fits made by fit_blockmodel: ", problem)
  } else {
    problem <- result_problem(x, complete = kind != "drawing")
    if (!is.null(problem)) {
      stop_arg(arg, "is not ", if (inherits(x, "quorvane_fit")) "a fit made by fit_blockmodel"
               else "a blockmodel made by evaluate_blockmodel or fit_blockmodel", ": ", problem)
    }
  }
  invisible(x)
}

# What is wrong with the content of a blockmodel or fit, in a few words, or
# NULL: its parts (all of them when `complete`, else those a plot needs, the
# others checked when present), their sizes (units x units x relations for
# the network, clusters x clusters x relations for the image and its
# tables), and partitions that give every unit one of the clusters (by the
# names of the units when `complete`).
result_problem <- function(x, complete = TRUE) {
  fit <- inherits(x, "quorvane_fit")
  if (fit && !inherits(x, "quorvane_blockmodel")) return("it is not a blockmodel")
  x <- unclass(x)
  if (!is.list(x)) return("it is not a list")
  need <- c("partition", "image", "network", "two_mode", if (complete) {
    c("crit", "clusters", "errors", "densities", "settings",
      if (fit) c("best_partitions", "n_starts", "n_reached", "spread"))
  })
  absent <- need[vapply(need, function(e) is.null(x[[e]]), logical(1))]
  if (length(absent)) return(sprintf("its `%s` is missing", absent[1]))
  has <- function(e) !is.null(x[[e]])
  if (!is.logical(x$two_mode) || length(x$two_mode) != 1 || is.na(x$two_mode)) {
    return("its `two_mode` is not TRUE or FALSE")
  }
  if (has("crit") && (!is.numeric(x$crit) || length(x$crit) != 1)) {
    return("its `crit` is not one number")
  }
  d <- dim(x$network)
  if (!(is.numeric(x$network) || inherits(x$network, "quorvane_network")) || length(d) != 3 ||
      (!x$two_mode && d[1] != d[2])) {
    return(sprintf("its `network` is not an array of %s x relations",
                   if (x$two_mode) "rows x columns" else "units x units"))
  }
  if (inherits(x$network, "quorvane_network")) {
    at <- x$network$at
    if (!is.numeric(at) || anyNA(at) || any(at < 1 | at > prod(d)) ||
        !is.numeric(x$network$value) || length(x$network$value) != length(at)) {
      return("its `network` does not hold the positions and values of its ties")
    }
  }
  k <- dim(x$image)
  if (!is.character(x$image) || length(k) != 3 || k[3] != d[3] || (!x$two_mode && k[1] != k[2])) {
    return(sprintf("its `image` is not an array of %s x its %s", if (x$two_mode)
      "row clusters x column clusters" else "clusters x clusters", counted(d[3], "relation")))
  }
  for (e in intersect(c("errors", "densities"), names(x))) {
    if (!is.numeric(x[[e]]) || !identical(dim(x[[e]]), k)) {
      return(sprintf("its `%s` is not a numeric array of the size of its `image` (%s)", e,
                     dims_text(k)))
    }
  }
  sides <- if (x$two_mode) c("rows", "cols") else "rows"
  modes <- function(p) if (x$two_mode) p else list(rows = p)
  units <- dimnames(x$network)
  wrong_partition <- function(p, what, named = FALSE) {
    p <- modes(p)
    for (j in seq_along(sides)) {
      v <- if (is.list(p)) p[[sides[j]]]
      if (!is.numeric(v) || length(v) != d[j] || anyNA(v) ||
          any(v < 1 | v > k[j] | v != round(v)) || (named && !identical(names(v), units[[j]]))) {
        return(sprintf("its `%s` does not give %s of its %s one of its %s%s", what,
                       if (d[j] == 1) "the" else "each",
                       counted(d[j], c("unit", "row", "column")[j + x$two_mode]),
                       counted(k[j], c("cluster", "row cluster", "column cluster")[j + x$two_mode]),
                       if (named) ", by name" else ""))
      }
    }
    NULL
  }
  bad <- c(wrong_partition(x$partition, "partition", named = complete),
           if (has("clusters")) {
             clusters <- modes(x$clusters)
             if (!is.list(clusters) ||
                 !identical(unname(lengths(clusters[sides])), as.integer(k[seq_along(sides)]))) {
               "its `clusters` do not name the clusters of its `image`"
             }
           },
           if (has("settings")) settings_problem(x$settings, k))
  if (length(bad) || !fit || !complete) return(bad[1])
  counts <- c(x$n_starts, x$n_reached)
  if (!is.numeric(counts) || length(counts) != 2 || anyNA(counts) || any(counts < 1) ||
      counts[2] > counts[1]) {
    return("its `n_starts` and `n_reached` are not counts of starts (n_reached at most n_starts)")
  }
  if (!is.list(x$best_partitions) || !length(x$best_partitions)) {
    return("its `best_partitions` is not a list of partitions")
  }
  bad <- unlist(lapply(x$best_partitions, wrong_partition, "best_partitions"))
  if (length(bad)) return(bad[1])
  spread <- x$spread
  if (!is.list(spread) || !is.numeric(spread$starts) || length(spread$optima) != 1 ||
      length(spread$median) != 1) {
    return("its `spread` does not count its starts and local optima")
  }
  if (has("call") && !is.call(x$call)) return("its `call` is not a call of fit_blockmodel")
  if (has("starts") &&
      (!is.data.frame(x$starts) || !all(c("crit", "partition") %in% names(x$starts)))) {
    return("its `starts` is not a table of starts with their `crit` and `partition`")
  }
  NULL
}

# What is wrong with the settings of a blockmodel whose image is k[1] x k[2]
# x k[3] relations, or NULL: the numbers of clusters and relations, and a
# known value (a finite threshold) per relation.
settings_problem <- function(s, k) {
  if (!is.list(s)) return("its `settings` are not a list")
  if (!identical(suppressWarnings(as.integer(c(s$kr, s$kc, s$nRel))), as.integer(k))) {
    return(sprintf("its `settings` do not give its %s clusters and %s",
                   dims_text(k[1:2]), counted(k[3], "relation")))
  }
  codes <- list(approach = approach_codes, diag = diag_codes, summary = summary_codes,
                deviation = deviation_codes, centre = centre_codes)
  for (e in names(codes)) {
    if (!is.character(s[[e]]) || length(s[[e]]) != k[3] || !all(s[[e]] %in% names(codes[[e]]))) {
      return(sprintf("its `settings$%s` is not one of %s per relation", e,
                     quoted(names(codes[[e]]))))
    }
  }
  if (!is.numeric(s$threshold) || length(s$threshold) != k[3] || !all(is.finite(s$threshold))) {
    return("its `settings$threshold` is not one finite number per relation")
  }
  NULL
}
