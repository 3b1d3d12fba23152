# Every code block of the README and of the vignette runs, in order, in one
# session, as a reader would run them; the README's blocks print what the
# text shows under them (the "#>" lines). Outside the source tree (R CMD
# check) the README is not there, and this is skipped.

source_file <- function(...) {
  path <- file.path("..", "..", ...)
  if (!file.exists(path)) skip(paste("not in the source tree:", file.path(...)))
  path
}

# Text as compared: runs of white space made one space, igraph's graph ids
# left out (they differ from run to run).
normalised <- function(lines) {
  text <- paste(lines, collapse = " ")
  text <- gsub("(edges|vertices) from [0-9a-f]{7}", "\\1 from <graph>", text)
  trimws(gsub("[[:space:]]+", " ", text))
}

# What the console shows for each expression of code: printed values,
# messages and errors, then the warnings, as R shows them after the call.
console <- function(code, env) {
  exprs <- parse(text = code, keep.source = FALSE)
  out <- character(0)
  for (e in exprs) {
    warned <- character(0)
    out <- c(out, utils::capture.output({
      value <- withCallingHandlers(
        tryCatch(withVisible(eval(e, env)), error = function(err) {
          cat("Error in ", deparse(conditionCall(err))[1], " : ", conditionMessage(err), "\n",
              sep = "")
          NULL
        }),
        warning = function(w) {
          warned <<- c(warned, conditionMessage(w))
          invokeRestart("muffleWarning")
        },
        message = function(m) {
          cat(conditionMessage(m))
          invokeRestart("muffleMessage")
        })
      if (!is.null(value) && value$visible) print(value$value)
    }), if (length(warned)) c("Warning message:", warned))
  }
  out
}

# The fenced R blocks of a Markdown file, without those marked
# "<!-- not run -->" on the line before; each a list of steps: the code,
# and the lines the text shows it printing.
markdown_blocks <- function(lines) {
  starts <- which(lines == "```r")
  blocks <- list()
  for (s in starts) {
    before <- lines[seq_len(s - 1)]
    before <- before[nzchar(trimws(before))]
    if (length(before) && trimws(before[length(before)]) == "<!-- not run -->") next
    end <- s + which(lines[-seq_len(s)] == "```")[1]
    body <- lines[seq.int(s + 1, length.out = end - s - 1)]
    shown <- startsWith(body, "#>")
    group <- cumsum(c(TRUE, !shown[-1] & shown[-length(shown)]))
    steps <- lapply(split(seq_along(body), group), function(i) {
      list(code = body[i][!shown[i]], shows = sub("^#> ?", "", body[i][shown[i]]),
           line = s + i[1])
    })
    blocks <- c(blocks, list(steps))
  }
  blocks
}

test_that("every README block runs in order and prints what the README shows", {
  skip_if_not_installed("igraph")
  readme <- readLines(source_file("README.md"), encoding = "UTF-8")
  blocks <- markdown_blocks(readme)
  expect_gt(length(blocks), 8)
  env <- new.env(parent = globalenv())
  old <- options(width = 80)
  grDevices::pdf(NULL)
  on.exit({
    grDevices::dev.off()
    options(old)
  })
  for (steps in blocks)
    for (step in steps) {
      printed <- console(step$code, env)
      expect_identical(normalised(printed), normalised(step$shows),
                       info = paste0("README.md, line ", step$line, ": ",
                                     paste(step$code, collapse = "\n")))
    }
})

test_that("every vignette chunk runs in order, without errors or warnings where none are shown", {
  skip_if_not_installed("knitr")
  lines <- readLines(source_file("vignettes", "getting-started.Rmd"), encoding = "UTF-8")
  starts <- grep("^```\\{r", lines)
  expect_gt(length(starts), 10)
  env <- new.env(parent = globalenv())
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  for (s in starts) {
    end <- s + which(lines[-seq_len(s)] == "```")[1]
    header <- sub("^```\\{r *,? *", "", sub("\\}$", "", lines[s]))
    # The chunk options, as knitr reads them: the label first, then name = value.
    opts <- eval(parse(text = paste0("alist(", sub("^[A-Za-z0-9_-]+ *,? *", "", header), ")")))
    opts <- lapply(opts, eval, envir = env)
    if (isFALSE(opts$eval)) next
    code <- lines[seq.int(s + 1, length.out = end - s - 1)]
    problems <- character(0)
    utils::capture.output(withCallingHandlers(
      tryCatch(eval(parse(text = code), envir = env), error = function(e) {
        if (!isTRUE(opts$error)) problems <<- c(problems, paste("error:", conditionMessage(e)))
      }),
      warning = function(w) {
        problems <<- c(problems, paste("warning:", conditionMessage(w)))
        invokeRestart("muffleWarning")
      },
      message = function(m) invokeRestart("muffleMessage")))
    expect_identical(problems, character(0), info = paste0("vignette, line ", s, ": ", header))
  }
})
