# Fits and evaluations made again from what a result keeps: its network
# and the arguments it was made with, as evaluated. update() and
# compare_random() never evaluate the call again, so that a change to the
# caller's variables (blocks = bl, then bl <- "com") or a call made inside a
# function cannot change what they fit.

# The k of every fit of a range, as the `k` of fit_blockmodel().
range_k <- function(x) {
  if (!inherits(x, "quorvane_fit_range")) return(x$arguments$k)
  tab <- as.data.frame(x)
  if (!unclass(x)[[1]]$two_mode) tab$k
  else if (nrow(tab) == 1) c(rows = tab$rows, cols = tab$cols)
  else cbind(rows = tab$rows, cols = tab$cols)
}

# The result of the arguments of `x` with `changes` (a named list), and
# `call` as its call. Without a network in `changes`, the network is the
# one `x` keeps, already read: attr and directed are then those it was read
# with.
refit <- function(x, changes, call = NULL, arg = "object") {
  fits <- if (inherits(x, "quorvane_fit_range")) unclass(x) else list(x)
  first <- fits[[1]]
  args <- first$arguments
  if (is.null(args)) {
    stop_arg(arg, "keeps no arguments to be made again with (it was ",
             "made by an older version of quorvane); call ",
             if (inherits(x, "quorvane_fit")) "fit_blockmodel()" else "evaluate_blockmodel()",
             " again")
  }
  if (inherits(first, "quorvane_fit")) args$k <- range_k(x)
  kept <- !("network" %in% names(changes))
  if (kept) args[c("network", "attr", "directed")] <- list(kept_network(first), NULL, TRUE)
  args[names(changes)] <- changes
  fitted <- inherits(first, "quorvane_fit")
  maker <- if (inherits(first, "quorvane_balance")) {
    if (fitted) fit_balance else evaluate_balance
  } else if (fitted) fit_blockmodel else evaluate_blockmodel
  out <- do.call(maker, args)
  reread <- function(r) {
    if (kept) {
      r$arguments[c("attr", "directed")] <- first$arguments[c("attr", "directed")]
      r$settings$values <- first$settings$values
    }
    r
  }
  if (!inherits(out, "quorvane_fit_range")) {
    out <- reread(out)
    if (!is.null(call)) out$call <- call
    return(out)
  }
  fits <- lapply(unclass(out), reread)
  if (!is.null(call)) fits <- with_calls(fits, call)
  structure(fits, names = names(out), call = if (is.null(call)) attr(out, "call") else call,
            class = class(out))
}

# The network a result keeps, as it was read: units that had no names of
# their own (they are numbered) have none again, so that labels are
# matched to them as they were.
kept_network <- function(x) {
  labelled <- x$settings$labelled
  if (is.null(labelled) || all(labelled)) return(x$network)
  M <- as.array(x$network)
  dn <- dimnames(M)
  dn[1:2][!labelled] <- list(NULL)
  dimnames(M) <- dn
  M
}

# update() changes the arguments a result keeps; the arguments given to it
# are evaluated where update() is called, as usual.
update.quorvane_blockmodel <- function(object, ..., evaluate = TRUE) {
  changes <- list(...)
  if (length(changes) && (is.null(names(changes)) || any(!nzchar(names(changes)))))
    stop_arg("...", "takes the changed arguments by name")
  call <- getCall(object)
  given <- match.call(expand.dots = FALSE)$...
  if (!is.null(call)) for (a in names(given)) call[a] <- list(given[[a]])
  if (!check_flag(evaluate, "evaluate")) return(call)
  refit(object, changes, call)
}

update.quorvane_fit_range <- update.quorvane_blockmodel
