# Plots into a throwaway device; returns what fun returns.
on_device <- function(fun) {
  file <- tempfile(fileext = ".png")
  grDevices::png(file, width = 600, height = 500)
  on.exit({
    grDevices::dev.off()
    unlink(file)
  })
  fun()
}

# The values of one argument of a graphics function in every call of it
# that draws while fun runs.
drawn_args <- function(what, arg, fun) {
  seen <- new.env()
  seen$values <- list()
  trace(what, exit = bquote({
    if (!identical(get0("plot", inherits = FALSE), FALSE))
      assign("values", c(get("values", .(seen)), list(get(.(arg)))), .(seen))
  }), print = FALSE, where = asNamespace("graphics"))
  on.exit(untrace(what, where = asNamespace("graphics")))
  on_device(fun)
  seen$values
}
legends_of <- function(fun) drawn_args("legend", "legend", fun)

# The boxes (left, top, w, h) of the legends drawn while fun runs.
legend_boxes <- function(fun) {
  seen <- new.env()
  seen$values <- list()
  trace("legend", exit = bquote({
    if (!identical(get0("plot", inherits = FALSE), FALSE))
      assign("values", c(get("values", .(seen)), list(returnValue()$rect)), .(seen))
  }), print = FALSE, where = asNamespace("graphics"))
  on.exit(untrace("legend", where = asNamespace("graphics")))
  on_device(fun)
  seen$values
}
