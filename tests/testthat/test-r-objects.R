# Methods read blockmodels and fits only after checking that they hold what
# evaluate_blockmodel and fit_blockmodel give them: an object of the right
# class with other content is refused by name.

objects_net <- planted_network(20, 3, seed = 1)

# Every exported method that takes a blockmodel or fit, called on `x`, with
# the name of its argument.
methods_of <- function(x) {
  draw <- function(f) function(x) {
    grDevices::pdf(NULL)
    on.exit(grDevices::dev.off())
    f(x)
  }
  calls <- list(
    x = list(unit_table = unit_table, print = function(x) utils::capture.output(print(x)),
             plot = draw(plot), as.data.frame = as.data.frame),
    object = list(summary = function(x) utils::capture.output(print(summary(x)))))
  if (inherits(x, "quorvane_fit")) {
    calls$x$stability <- stability
    calls$fit <- list(compare_random = function(x) compare_random(x, n = 2, seed = 1,
                                                                  progress = FALSE))
  }
  if (requireNamespace("igraph", quietly = TRUE)) {
    calls$x <- c(calls$x, list(image_graph = image_graph, as_communities = as_communities,
                               plot_image_graph = draw(plot_image_graph)))
  }
  if (requireNamespace("ggplot2", quietly = TRUE)) {
    calls$object$autoplot <- draw(function(x) print(ggplot2::autoplot(x)))
  }
  calls
}

# A plot (and autoplot) needs only the partition, image and network of a
# blockmodel; it checks the rest when it is there, so it draws fits whose
# starts are odd.
expect_refused_by_every_method <- function(x, problem, drawn = TRUE) {
  made <- if (inherits(x, "quorvane_fit")) "a fit made by fit_blockmodel"
          else "a blockmodel made by evaluate_blockmodel or fit_blockmodel"
  calls <- methods_of(x)
  if (!drawn) calls$x$plot <- calls$object$autoplot <- NULL
  for (arg in names(calls)) for (name in names(calls[[arg]])) {
    expect_error(calls[[arg]][[name]](x), paste0("^`", arg, "` is not ", made, ": ", problem),
                 info = name)
  }
}

test_that("fits and blockmodels with the wrong content are refused by name by every method", {
  fit <- fit_blockmodel(objects_net, 3, n_starts = 4, seed = 1, progress = FALSE)
  two <- fit_blockmodel(matrix(rbinom(12 * 8, 1, 0.4), 12), c(rows = 2, cols = 2), n_starts = 3,
                        seed = 1, progress = FALSE)
  bm <- evaluate_blockmodel(objects_net, fit$partition)
  cases <- list(
    list(fit, function(x) { x$partition <- NULL; x }, "its `partition` is missing"),
    list(fit, function(x) { x$partition <- x$partition[-1]; x },
         "its `partition` does not give each of its 20 units one of its 3 clusters"),
    list(fit, function(x) { x$partition[2] <- 7L; x }, "its `partition` does not give each"),
    list(fit, function(x) { x$image <- x$image[, , 1]; x }, "its `image` is not an array"),
    list(fit, function(x) { x$two_mode <- NULL; x }, "its `two_mode` is missing"),
    list(fit, function(x) { x$best_partitions <- list(); x },
         "its `best_partitions` is not a list of partitions", FALSE),
    list(fit, function(x) { x$best_partitions[[1]] <- 1:3; x },
         "its `best_partitions` does not give each", FALSE),
    list(fit, function(x) { x$network <- x$network[1:19, 1:19, , drop = FALSE]; x },
         "its `partition` does not give each of its 19 units"),
    list(fit, function(x) { x$settings$approach <- "none"; x },
         "its `settings\\$approach` is not one of"),
    list(fit, function(x) { x$settings$threshold <- NULL; x }, "its `settings\\$threshold`"),
    list(fit, function(x) { x$spread <- "many"; x }, "its `spread` does not count", FALSE),
    list(fit, function(x) { x$n_reached <- x$n_starts + 1; x }, "its `n_starts` and `n_reached`",
         FALSE),
    list(two, function(x) { x$partition$cols <- NULL; x },
         "its `partition` does not give each of its 8 columns one of its 2 column clusters"),
    list(two, function(x) { x$clusters <- x$clusters$rows; x }, "its `clusters` do not name"),
    list(bm, function(x) { x$errors <- NULL; x }, "its `errors` is missing", FALSE),
    list(bm, function(x) { x$densities <- x$densities[, , 1]; x },
         "its `densities` is not a numeric array"),
    list(bm, function(x) { names(x$partition) <- NULL; x },
         "its `partition` does not give .*, by name", FALSE),
    list(bm, function(x) { x <- unclass(x)[0]; class(x) <- "quorvane_blockmodel"; x },
         "its `partition` is missing"))
  for (case in cases) {
    expect_refused_by_every_method(case[[2]](case[[1]]), case[[3]], length(case) < 4)
  }
  class(fit) <- "quorvane_fit"
  expect_error(stability(fit), "^`x` is not a fit made by fit_blockmodel: it is not a blockmodel")
})

test_that("a range with a broken fit is refused by name", {
  fits <- suppressWarnings(fit_blockmodel(objects_net, 2:3, n_starts = 3, seed = 1,
                                          progress = FALSE))
  broken <- fits
  broken_fit <- broken[[2]]
  broken_fit$crit <- "low"
  broken[[2]] <- broken_fit
  calls <- list(print = print, as.data.frame = as.data.frame, plot = plot,
                compare_random = function(x) compare_random(x, n = 2, seed = 1, progress = FALSE))
  for (name in names(calls)) {
    expect_error(calls[[name]](broken), paste0(
      "^`(x|fit)` is not a range of fits made by fit_blockmodel: its fit \\[\\[2\\]\\]: ",
      "its `crit` is not one number"), info = name)
  }
  expect_error(compare_random(structure(list(), class = "quorvane_fit_range")), "holds no fits")
})

test_that("every kind of fit and blockmodel passes the check of its methods", {
  set.seed(2)
  valued <- matrix(rpois(15 * 15, 2), 15)
  objects <- list(
    fit_blockmodel(objects_net, 3, n_starts = 4, seed = 1, keep_starts = TRUE, progress = FALSE),
    fit_blockmodel(list(a = objects_net, b = t(objects_net)), 2, n_starts = 3, seed = 1,
                   progress = FALSE),
    fit_blockmodel(valued, 3, approach = "hom", n_starts = 3, seed = 1, progress = FALSE),
    fit_blockmodel(matrix(rbinom(12 * 8, 1, 0.4), 12), c(rows = 2, cols = 3), n_starts = 3,
                   seed = 1, progress = FALSE),
    suppressWarnings(fit_blockmodel(objects_net, 4, min_units = 0, n_starts = 2, seed = 1,
                                    progress = FALSE)),
    evaluate_blockmodel(valued, rep(1:3, 5), approach = "val"))
  for (x in objects) {
    calls <- methods_of(x)
    for (arg in names(calls)) for (name in names(calls[[arg]])) {
      expect_error(suppressWarnings(suppressMessages(calls[[arg]][[name]](x))), NA, info = name)
    }
  }
})
