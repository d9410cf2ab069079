# Two-mode fits by the earlier version (QUORVANE_OLD_LIB) and by this one
# (R_LIBS), side by side, each in child processes:
#  1. a table of random small two-mode fits (binary, valued, homogeneity;
#     null, complete and average blocks, line types, several relations,
#     both methods, size limits, weights): whether every result is
#     identical (partitions, criteria, block types and errors, best
#     partitions and every start's criterion, passes, ties and partition);
#  2. fits of a planted binary network of nr x nc units (default
#     1000 x 3000, null and complete blocks): one start of each origin, and
#     one from a given start without structured starts, whose memory is the
#     search's: seconds and peak memory above the input, in dense nr x nc
#     copies, with the speed-up of new over old;
#  3. fits from a given start of valued line types and of absolute
#     deviations on a network a fifth of that size each way.
#
#   QUORVANE_OLD_LIB=/tmp/old R_LIBS=/tmp/new Rscript bench/two_mode.R [nr,nc] [fits]
args <- commandArgs(trailingOnly = TRUE)
dims <- if (length(args) >= 1) as.integer(strsplit(args[1], ",")[[1]]) else c(1000L, 3000L)
n_fits <- if (length(args) >= 2) as.integer(args[2]) else 6L
old_lib <- Sys.getenv("QUORVANE_OLD_LIB")
if (!nzchar(old_lib)) stop("set QUORVANE_OLD_LIB to the library of the earlier version")
new_lib <- strsplit(Sys.getenv("R_LIBS"), .Platform$path.sep, fixed = TRUE)[[1]][1]
if (!file.exists("/proc/self/clear_refs")) stop("needs Linux (/proc/self/clear_refs)")

# Runs `code` in a child process with quorvane loaded from `lib`; the
# child saves `result` to the file `out`.
in_child <- function(lib, code) {
  out <- tempfile(fileext = ".rds")
  script <- tempfile(fileext = ".R")
  on.exit(unlink(c(out, script)))
  writeLines(c(sprintf("suppressPackageStartupMessages(library(quorvane, lib.loc = %s))",
                       deparse(lib)),
               sprintf("out <- %s", deparse(out)), code, "saveRDS(result, out)"), script)
  system2(file.path(R.home("bin"), "Rscript"), shQuote(script))
  readRDS(out)
}

# ---- 1. identical results -----------------------------------------------------
cases_code <- sprintf('
cases <- list()
for (seed in seq_len(%d)) for (method in c("first", "several")) {
  add <- function(...) cases[[length(cases) + 1]] <<- list(seed = seed, method = method, ...)
  add(approach = "bin", blocks = c("nul", "com"))
  add(approach = "bin", blocks = c("nul", "com", "avg"), prespec = 0.5)
  add(approach = "val", blocks = c("nul", "com", "avg"), prespec = 1.5)
  add(approach = "val", blocks = c("nul", "com"), prespec = 2, relations = 2)
  add(approach = "val", blocks = c("nul", "com"), scale = 1.37)
  add(approach = "hom", blocks = c("nul", "com"))
  add(approach = "hom", blocks = c("com", "avg"), centre = "prespec", prespec = 1)
  add(approach = "hom", blocks = c("nul", "com"), centre = "larger", prespec = 9)
  add(approach = "hom", blocks = c("nul", "com"), deviation = "ad")
  add(approach = "bin", blocks = c("nul", "com"), weights = c(nul = 1, com = 0.75))
  add(approach = "bin", blocks = c("nul", "com"), min_units = 2, max_units = 9)
  add(approach = "bin", blocks = c("nul", "com"), incremental = FALSE)
  add(approach = "bin", blocks = c("nul", "com"), relations = 2, joint = TRUE)
  add(approach = "bin", blocks = c("nul", "reg"))
  add(approach = "val", blocks = c("nul", "cre", "rre"))
  add(approach = "val", blocks = c("nul", "reg", "cfn"), prespec = 2)
  add(approach = "val", blocks = c("com", "cre", "rfn"), summary = "sum", prespec = 1.5)
  add(approach = "val", blocks = c("nul", "reg", "rre"), summary = "mean", prespec = 2)
  add(approach = "hom", blocks = c("nul", "reg", "cfn"))
  add(approach = "hom", blocks = c("com", "cre", "rre"), centre = "prespec", prespec = 1)
  add(approach = "hom", blocks = c("nul", "com", "reg", "rfn"), deviation = "ad",
      centre = "larger", prespec = 3)
}
result <- lapply(cases, function(cs) {
  set.seed(cs$seed)
  nr <- sample(6:25, 1); nc <- sample(6:30, 1)
  make <- function() {
    m <- matrix(rbinom(nr * nc, 1, 0.35), nr)
    if (cs$approach != "bin") m <- m * sample(0:4, nr * nc, TRUE)
    if (!is.null(cs$scale)) m <- m * cs$scale
    m
  }
  x <- if (is.null(cs$relations)) make() else lapply(seq_len(cs$relations), function(i) make())
  fit <- list(x, c(sample(2:3, 1), sample(2:4, 1)), blocks = cs$blocks, approach = cs$approach,
              method = cs$method, seed = cs$seed, n_starts = 3, progress = FALSE,
              keep_starts = TRUE)
  for (a in c("prespec", "centre", "weights", "min_units", "max_units", "incremental",
              "deviation", "joint", "summary")) if (!is.null(cs[[a]])) fit[[a]] <- cs[[a]]
  f <- suppressMessages(suppressWarnings(do.call(fit_blockmodel, fit)))
  list(crit = f$crit, partition = f$partition, image = f$image, errors = f$errors,
       best = f$best_partitions, starts = f$starts)
})
result <- list(cases = cases, fits = result)', n_fits)
old <- in_child(old_lib, cases_code)
new <- in_child(new_lib, cases_code)
same <- mapply(identical, old$fits, new$fits)
kind <- vapply(old$cases, function(cs) paste(cs$approach, paste(cs$blocks, collapse = "/")),
               character(1))
cat("Identical results of random two-mode fits, by model:\n")
print(data.frame(model = names(tapply(same, kind, length)),
                 fits = as.vector(tapply(same, kind, length)),
                 identical = as.vector(tapply(same, kind, sum))), row.names = FALSE)

# ---- 2. and 3. large fits ------------------------------------------------------
# Fits of a planted network of nr x nc units (binary ties, or valued 0..4 on
# them) with the model `model` (fit_blockmodel's arguments as text): one
# start of each origin (or only the given one), old and new side by side.
large_fits <- function(nr, nc, model, label, structured = TRUE) {
  code <- sprintf('
nr <- %dL; nc <- %dL
set.seed(1)
rows <- sample(3, nr, TRUE); cols <- sample(4, nc, TRUE)
P <- matrix(c(0.6, 0.1, 0.05, 0.2, 0.05, 0.6, 0.1, 0.1, 0.1, 0.05, 0.6, 0.3), 3)
x <- matrix(rbinom(nr * nc, 1, P[cbind(rep(rows, nc), rep(cols, each = nr))]), nr)
model <- list(%s)
if (!identical(model$approach, "bin") && !is.null(model$approach)) x <- x * sample(1:4, nr * nc, TRUE)
kb <- function(field) {
  l <- readLines("/proc/self/status")
  as.numeric(gsub("[^0-9]", "", grep(field, l, value = TRUE)))
}
measure <- function(...) {
  invisible(gc()); writeLines("5", "/proc/self/clear_refs"); before <- kb("^VmRSS")
  t <- system.time(f <- suppressMessages(suppressWarnings(do.call(fit_blockmodel,
    c(list(x, c(3, 4), seed = 1, progress = FALSE, ...), model)))))[["elapsed"]]
  list(seconds = t, copies = (kb("^VmHWM") - before) * 1024 / (8 * nr * nc),
       crit = f$crit, partition = f$partition, n_starts = f$n_starts)
}
# The planted partition with a tenth of the units of each side moved.
moved <- function(p, k) { at <- sample(length(p), length(p) %%/%% 10); p[at] <- sample(k, length(at), TRUE); p }
result <- list(given = measure(starts = list(list(rows = moved(rows, 3), cols = moved(cols, 4)))))
if (%s) result$structured <- measure(n_starts = 1)', nr, nc, model, structured)
  old <- in_child(old_lib, code)
  new <- in_child(new_lib, code)
  cat(sprintf(paste0("\nFits of %d x %d units (%s, k = 3 x 4): from a given start without ",
                     "structured starts%s. Peak memory above the input, in dense nr x nc ",
                     "copies:\n"), nr, nc, label,
              if (structured) ", and one start of each origin" else ""))
  rows <- lapply(names(new), function(kind) {
    o <- old[[kind]]; n <- new[[kind]]
    data.frame(fit = kind, old_seconds = round(o$seconds, 2), new_seconds = round(n$seconds, 2),
               speed_up = round(o$seconds / n$seconds, 2), old_copies = round(o$copies, 2),
               new_copies = round(n$copies, 2),
               identical = identical(o[c("crit", "partition", "n_starts")],
                                     n[c("crit", "partition", "n_starts")]))
  })
  print(do.call(rbind, rows), row.names = FALSE)
}

large_fits(dims[1], dims[2], "", "binary, null and complete blocks")
# 3. Valued line types and absolute deviations, a fifth of the size.
small <- pmax(dims %/% 5L, 10L)
large_fits(small[1], small[2],
           'approach = "val", blocks = c("nul", "reg", "rre"), summary = "mean", prespec = 2',
           "valued, null, regular and row-regular blocks of means", structured = FALSE)
large_fits(small[1], small[2], 'approach = "hom", blocks = c("nul", "com", "avg"), deviation = "ad"',
           "homogeneity by absolute deviations, null, complete and average blocks",
           structured = FALSE)
