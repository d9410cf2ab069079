# A blockmodel object of the documented structure, built by hand so that the
# plot can be tested on any network, partition and image.
showcase_blockmodel <- function(network, partition, image, crit = 0,
                                two_mode = FALSE) {
  if (length(dim(network)) == 2L)
    network <- array(network, c(dim(network), 1L),
                     c(dimnames(network), list(NULL)))
  if (length(dim(image)) == 2L) image <- array(image, c(dim(image), 1L))
  structure(list(crit = crit, partition = partition, image = image,
                 errors = array(0, dim(image)), network = network,
                 two_mode = two_mode),
            class = "quorvane_blockmodel")
}

# The shipped network under an arbitrary partition and image.
flo_blockmodel <- function(crit = 0) {
  env <- new.env()
  utils::data("florentine", package = "quorvane", envir = env)
  part <- stats::setNames(c(1, 2, 1, 2, 1, 3, 3, 1, 3, 2, 1, 3, 2, 1, 2, 1),
                          dimnames(env$florentine)[[1]])
  image <- array(c("nul", "com", "reg")[c(1, 2, 3, 2, 1, 1, 3, 3, 2,
                                          1, 1, 2, 1, 1, 3, 3, 2, 2)],
                 c(3, 3, 2))
  showcase_blockmodel(env$florentine, part, image, crit)
}

# Draws with plot() into a PNG file and returns the file's path.
showcase_png <- function(x, ..., width = 600, height = 500) {
  showcase_skip_without_png()
  file <- tempfile(fileext = ".png")
  grDevices::png(file, width = width, height = height)
  on.exit(grDevices::dev.off())
  plot(x, ...)
  file
}

# Is the file a PNG of more than a few bytes?
showcase_is_png <- function(file, min_size = 2000) {
  magic <- as.raw(c(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a))
  file.exists(file) && file.size(file) > min_size &&
    identical(readBin(file, "raw", 8L), magic)
}

showcase_skip_without_png <- function() {
  testthat::skip_if_not(capabilities("png"), "no PNG device")
}

# What a plot drew: one row per low-level graphics call recorded on a null
# device of the given size in inches (raster, text, lines, ...), with the
# call's arguments.
showcase_drawn <- function(expr, width = 7, height = 7) {
  grDevices::pdf(NULL, width = width, height = height)
  on.exit(grDevices::dev.off())
  grDevices::dev.control("enable")
  value <- force(expr)
  calls <- grDevices::recordPlot()[[1]]
  name <- vapply(calls, function(e) {
    f <- e[[2]][[1]]
    if (is.list(f) && !is.null(f$name)) f$name else ""
  }, character(1))
  list(value = value, name = name, args = lapply(calls, function(e) as.list(e[[2]])[-1]))
}

# The rasters a plot drew, as colour matrices.
showcase_rasters <- function(drawn) {
  lapply(drawn$args[drawn$name == "C_raster"], function(a) as.matrix(a[[1]]))
}

# Every string a plot wrote.
showcase_texts <- function(drawn) {
  unlist(lapply(drawn$args[drawn$name == "C_text"], function(a) as.character(a[[2]])))
}

# Every string a plot wrote, one row each: the string, where (user units),
# its size (cex, as given to text()), rotation and colour.
showcase_text_table <- function(drawn) {
  do.call(rbind, lapply(drawn$args[drawn$name == "C_text"], function(a) {
    s <- as.character(a[[2]])
    xy <- a[[1]]
    n <- length(s)
    data.frame(text = s, x = rep_len(xy$x, n), y = rep_len(xy$y, n),
               cex = rep_len(if (is.null(a[[7]])) 1 else a[[7]], n),
               srt = rep_len(if (is.null(a$srt)) 0 else a$srt, n),
               col = rep_len(if (is.null(a[[8]])) NA_character_ else as.character(a[[8]]), n),
               stringsAsFactors = FALSE)
  }))
}
