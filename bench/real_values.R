# Fits of real-valued networks against the same fits of the networks
# rounded to integers, and against the version in QUORVANE_OLD_LIB (run in a
# child process, for networks of at most QUORVANE_OLD_MAX_N units, default
# 200: it evaluates real values cell by cell and takes very long beyond).
#
#   R_LIBS=/tmp/qvlib [QUORVANE_OLD_LIB=/tmp/qvlib-old] Rscript bench/real_values.R [sizes]
#
# `sizes` picks the planted networks, as in "200,1000" (default). The
# networks: a friendship network like a faculty's (81 units, questionnaire
# weights 1-3 as per cent of each unit's total), a food web with carbon
# flows spread over six orders of magnitude (120 units, 8% of the pairs),
# and planted networks of n units with real block means and normal noise.
# The integer version of each is round(A); `integer_evaluation` says how
# its fit evaluated trials (the old version evaluates more than 64 distinct
# integers cell by cell where it counts value levels). Models: homogeneity nul/com and nul/reg, valued
# nul/com/reg (valued: prespec the median of the positive values); k = 4,
# the default fit (seed 1).
suppressPackageStartupMessages(library(quorvane))
bench_dir <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(bench_dir, "common.R"))  # old_lib, seconds, old_fit
args <- commandArgs(trailingOnly = TRUE)
sizes <- if (length(args)) as.integer(strsplit(args[1], ",")[[1]]) else c(200L, 1000L)
old_max <- as.integer(Sys.getenv("QUORVANE_OLD_MAX_N", "200"))

networks <- list(
  faculty = quote({
    set.seed(81)
    g <- sample(rep_len(1:3, 81))
    W <- matrix(stats::rbinom(81^2, 3, ifelse(outer(g, g, "=="), 0.45, 0.08)), 81)
    diag(W) <- 0
    100 * W / pmax(rowSums(W), 1)
  }),
  foodweb = quote({
    set.seed(120)
    g <- sample(rep_len(1:4, 120))
    p <- ifelse(outer(g, g, "<"), 0.2, 0.02)
    F <- matrix(stats::rbinom(120^2, 1, p) * exp(stats::rnorm(120^2, 0, 3)), 120)
    diag(F) <- 0
    F
  }))
for (n in sizes) {
  networks[[sprintf("planted %d", n)]] <- bquote({
    set.seed(.(n))
    g <- sample(rep_len(1:4, .(n)))
    mu <- matrix(stats::runif(16, 0, 5), 4)
    A <- abs(mu[g, g] + matrix(stats::rnorm(.(n)^2), .(n)))
    diag(A) <- 0
    A
  })
}
models <- list(
  "hom nul/com" = 'approach = "hom", blocks = c("nul", "com")',
  "hom nul/reg" = 'approach = "hom", blocks = c("nul", "reg")',
  "val nul/com/reg" = 'approach = "val", blocks = c("nul", "com", "reg"), prespec = p')

fit_call <- function(model) sprintf("fit_blockmodel(net, 4, %s, seed = 1, progress = FALSE)", model)

rows <- list()
for (name in names(networks)) {
  real <- eval(networks[[name]], new.env())
  rounded <- round(real)
  for (model in names(models)) {
    call <- parse(text = fit_call(models[[model]]))[[1]]
    run <- function(net) {
      p <- stats::median(net[net > 0])
      seconds(eval(call, list(net = net, p = p)))
    }
    new <- run(real)
    int <- run(rounded)
    old <- if (nzchar(old_lib) && nrow(real) <= old_max) {
      old_fit(paste(deparse(networks[[name]]), collapse = "\n"),
              sprintf("{p <- stats::median(net[net > 0]); %s}", fit_call(models[[model]])))
    }
    rows[[length(rows) + 1]] <- data.frame(
      network = name, n = nrow(real), model = model,
      evaluation = new$value$settings$fit$evaluation,
      integer_evaluation = int$value$settings$fit$evaluation,
      real_s = round(new$seconds, 2), integer_s = round(int$seconds, 2),
      real_over_integer = round(new$seconds / int$seconds, 2),
      old_s = if (is.null(old)) NA else round(old$seconds, 2),
      old_over_new = if (is.null(old)) NA else round(old$seconds / new$seconds, 1),
      new_crit = signif(new$value$crit, 10),
      old_crit = if (is.null(old)) NA else signif(old$crit, 10),
      new_le_old = if (is.null(old)) NA else new$value$crit <= old$crit)
    print(rows[[length(rows)]], row.names = FALSE)
  }
}
cat("\nAll fits\n")
print(do.call(rbind, rows), row.names = FALSE)
