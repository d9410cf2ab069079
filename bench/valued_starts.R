# Default fits of planted regular blockmodels with integer and real tie
# values, against the version in QUORVANE_OLD_LIB (run in a child process,
# up to QUORVANE_OLD_MAX_N units, default 400: beyond, its three sweeps of
# regular-equivalence similarities of such values take about an hour).
#
#   R_LIBS=/tmp/qvlib [QUORVANE_OLD_LIB=/tmp/qvlib-old] Rscript bench/valued_starts.R [sizes]
#
# `sizes` as in "200,400,1000" (default). Networks: planted_network(n, 4)
# with `reg` diagonal blocks (seed 1), ties given values 1 to 9 ("integer")
# or uniform on 0.5 to 5 ("real"). Models: homogeneity nul/reg and valued
# nul/reg (prespec the median of the positive values); k = 4, default fit,
# seed 1.
suppressPackageStartupMessages(library(quorvane))
bench_dir <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(bench_dir, "common.R"))  # old_lib, seconds, old_fit
args <- commandArgs(trailingOnly = TRUE)
sizes <- if (length(args)) as.integer(strsplit(args[1], ",")[[1]]) else c(200L, 400L, 1000L)
old_max <- as.integer(Sys.getenv("QUORVANE_OLD_MAX_N", "400"))

make <- function(n, values) {
  draw <- if (values == "integer") bquote(sample(9, .(n)^2, TRUE))
          else bquote(stats::runif(.(n)^2, 0.5, 5))
  bquote({
    img <- matrix("nul", 4, 4)
    diag(img) <- "reg"
    A <- planted_network(.(n), 4, img, p = 0.05, density = 0.3, seed = 1)
    set.seed(.(n))
    A * .(draw)
  })
}
models <- c(hom = 'approach = "hom", blocks = c("nul", "reg")',
            val = 'approach = "val", blocks = c("nul", "reg"), prespec = stats::median(net[net > 0])')
fit_call <- function(model) sprintf("fit_blockmodel(net, 4, %s, seed = 1, progress = FALSE)", model)

rows <- list()
for (n in sizes) for (values in c("integer", "real")) for (model in names(models)) {
  expr <- make(n, values)
  net <- eval(expr, new.env())
  call <- parse(text = fit_call(models[[model]]))[[1]]
  new <- seconds(suppressWarnings(eval(call, list(net = net))))
  old <- if (nzchar(old_lib) && n <= old_max) {
    old_fit(paste(deparse(expr), collapse = "\n"), fit_call(models[[model]]))
  }
  rows[[length(rows) + 1]] <- data.frame(
    n = n, values = values, model = model,
    old_s = if (is.null(old)) NA else round(old$seconds, 2), new_s = round(new$seconds, 2),
    old_over_new = if (is.null(old)) NA else round(old$seconds / new$seconds, 1),
    old_crit = if (is.null(old)) NA else signif(old$crit, 10),
    new_crit = signif(new$value$crit, 10),
    new_le_old = if (is.null(old)) NA else new$value$crit <= old$crit)
  print(rows[[length(rows)]], row.names = FALSE)
}
cat("\nAll fits\n")
show(rows)
