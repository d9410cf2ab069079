# Printing and summaries of blockmodels and fits.

describe_blockmodel <- function(x) {
  d <- dim(x$network)
  k <- dim(x$image)
  rel <- counted(d[3], "relation")
  if (x$two_mode) {
    sprintf("Two-mode blockmodel: %d x %d units in %d x %d clusters, %s",
            d[1], d[2], k[1], k[2], rel)
  } else {
    sprintf("Blockmodel: %s in %s, %s", counted(d[1], "unit"), counted(k[1], "cluster"), rel)
  }
}

# The tie threshold of the binary relations, when it is not the default 0.
threshold_note <- function(x) {
  bin <- x$settings$approach == "bin"
  thr <- x$settings$threshold[bin]
  if (!length(thr) || all(thr == 0)) return(NULL)
  at <- if (length(unique(thr)) == 1) format(thr[1]) else {
    paste0(vapply(thr, format, ""), " (", dimnames(x$network)[[3]][bin], ")", collapse = ", ")
  }
  paste0("Binary ties: values greater than ", at)
}

# Where the tie values came from (an edge attribute, ties of value 1) and
# their transform, when they are not plainly the values of a matrix.
values_note <- function(x) {
  n <- dim(x$network)[3]
  read <- if (is.null(x$settings$values)) rep(NA_character_, n) else x$settings$values
  transform <- if (is.null(x$settings$transform)) rep("none", n) else x$settings$transform
  changed <- transform != "none"
  text <- ifelse(is.na(read) & changed, "the values given", read)
  text[changed] <- sprintf("%s, then transform = \"%s\"", text[changed], transform[changed])
  if (all(is.na(text))) return(NULL)
  if (length(unique(text)) == 1) return(paste0("Tie values: ", text[1]))
  text[is.na(text)] <- "the values given"
  paste0("Tie values: ", paste0(text, " (", dimnames(x$network)[[3]], ")", collapse = "; "))
}

# One labelled k x k table per relation; `title` is one or one per relation.
print_tables <- function(a, title, ...) {
  title <- rep_len(title, dim(a)[3])
  for (r in seq_len(dim(a)[3])) {
    cat("\n", title[r], if (dim(a)[3] > 1) paste0(" of relation ", dimnames(a)[[3]][r]),
        ":\n", sep = "")
    print(matrix(a[, , r], dim(a)[1], dim(a)[2], dimnames = dimnames(a)[1:2]), ...)
  }
}

print.quorvane_blockmodel <- function(x, ...) {
  check_blockmodel(x)
  cat(describe_blockmodel(x), "\n", sep = "")
  cat("Criterion: ", format(x$crit), "\n", sep = "")
  for (note in c(values_note(x), threshold_note(x))) cat(note, "\n", sep = "")
  if (inherits(x, "quorvane_fit")) cat(fit_lines(x), sep = "\n")
  print_tables(x$image, "Image", quote = FALSE)
  invisible(x)
}

# What the print of a fit says about its search, line by line.
fit_lines <- function(x) {
  c(sprintf("Reached by %d of %d starts; %s", x$n_reached, x$n_starts, best_text(x)),
    if (!is.null(x$spread)) spread_text(x$spread),
    if (is_trivial(x)) "Trivial: every block has the same type",
    unlist(fit_notes(x), use.names = FALSE))
}

cluster_sizes <- function(p, k) stats::setNames(tabulate(p, length(k)), as.character(k))

summary.quorvane_blockmodel <- function(object, ...) {
  check_blockmodel(object, "object")
  sizes <- if (object$two_mode) {
    list(rows = cluster_sizes(object$partition$rows, object$clusters$rows),
         cols = cluster_sizes(object$partition$cols, object$clusters$cols))
  } else cluster_sizes(object$partition, object$clusters)
  structure(list(description = describe_blockmodel(object), crit = object$crit,
                 notes = c(values_note(object), threshold_note(object)),
                 sizes = sizes, partition = object$partition, image = object$image,
                 errors = object$errors, densities = object$densities,
                 approach = object$settings$approach,
                 n_reached = object$n_reached, n_starts = object$n_starts,
                 spread = object$spread,
                 stability = brief_stability(object)),
            class = "summary.quorvane_blockmodel")
}

# Members after `head`, wrapped to `width` with later lines indented, cut
# after `lines` lines with a count of the members left out.
wrap_members <- function(head, members, width, lines) {
  indent <- strrep(" ", min(nchar(head) + 1L, 8L))
  out <- character(0)
  line <- head
  fresh <- TRUE
  for (i in seq_along(members)) {
    if (!fresh && nchar(line) + 1L + nchar(members[i]) > width) {
      out <- c(out, line)
      if (length(out) == lines)
        return(c(out, sprintf("%s... and %d more", indent, length(members) - i + 1L)))
      line <- paste0(indent, members[i])
    } else {
      line <- paste(line, members[i])
    }
    fresh <- FALSE
  }
  c(out, line)
}

print.summary.quorvane_blockmodel <- function(x, lines = 3, width = getOption("width"), ...) {
  lines <- check_count(lines, "lines")
  cat(x$description, "\n", sep = "")
  cat("Criterion: ", format(x$crit), "\n", sep = "")
  for (note in x$notes) cat(note, "\n", sep = "")
  if (!is.null(x$n_starts)) {
    cat(sprintf("Best criterion reached by %d of %d starts\n", x$n_reached, x$n_starts))
    if (!is.null(x$spread)) cat(spread_text(x$spread), "\n", sep = "")
    if (!is.null(x$stability))
      cat(stability_text(x$stability$units, x$stability$partitions, TRUE, width,
                         x$stability$capped), "\n", sep = "")
  }
  show_members <- function(p, sizes, what) {
    cat("\n", what, ":\n", sep = "")
    # By position: labels of distinct clusters may print alike.
    for (i in seq_along(sizes)) {
      head <- sprintf("  %s (%d):", names(sizes)[i], sizes[[i]])
      members <- names(p)[p == i]
      members[is.na(members)] <- "<NA>"
      cat(wrap_members(head, members, width, lines), sep = "\n")
    }
  }
  if (is.list(x$sizes)) {
    show_members(x$partition$rows, x$sizes$rows, "Row clusters")
    show_members(x$partition$cols, x$sizes$cols, "Column clusters")
  } else {
    show_members(x$partition, x$sizes, "Clusters")
  }
  print_tables(x$image, "Image", quote = FALSE)
  print_tables(x$errors, "Block errors")
  if (!is.null(x$densities)) {
    print_tables(x$densities, density_title(x$approach), digits = 3)
  }
  invisible(x)
}
