# Makes the benchmark's own R library: CRAN igraph (2.0 or later) with the
# current CRAN versions of the packages it needs, built from source. The
# system library is never written, and nothing happens when the library
# already holds a loadable igraph >= 2.0.
#
#   Rscript bench/setup_lib.R <library folder>
#
# Base and recommended packages (Matrix among them) come from R itself: they
# cannot be replaced for this R, and igraph asks for no particular version.

args <- commandArgs(TRUE)
if (length(args) != 1) stop("usage: Rscript bench/setup_lib.R <library folder>")
lib <- args[[1]]
dir.create(lib, showWarnings = FALSE, recursive = TRUE)
lib <- normalizePath(lib)

# The check runs in a fresh R so that nothing loaded here hides a broken library.
check <- function() {
  code <- sprintf(paste0(".libPaths(c('%s', .libPaths())); ",
                         "v <- tryCatch(as.character(packageVersion('igraph', lib.loc = '%s')), ",
                         "error = function(e) ''); ",
                         "ok <- nzchar(v) && package_version(v) >= '2.0' && ",
                         "requireNamespace('igraph', quietly = TRUE); ",
                         "cat(if (ok) v else '', '\\n'); quit(status = !ok)"), lib, lib)
  out <- suppressWarnings(system2(file.path(R.home("bin"), "Rscript"), c("-e", shQuote(code)),
                                  stdout = TRUE, stderr = FALSE))
  status <- attr(out, "status")
  if (is.null(status) || status == 0) trimws(out[length(out)]) else ""
}

have <- check()
if (nzchar(have)) {
  cat("bench library: igraph", have, "in", lib, "\n")
  quit(status = 0)
}

repos <- getOption("repos")
if (is.null(repos) || identical(unname(repos["CRAN"]), "@CRAN@"))
  repos <- c(CRAN = "https://cloud.r-project.org")
db <- utils::available.packages(repos = repos)
if (!"igraph" %in% rownames(db)) stop("CRAN offers no igraph for this R")
hard <- c("Depends", "Imports", "LinkingTo")
deps <- tools::package_dependencies("igraph", db = db, which = hard, recursive = TRUE)[[1]]
fixed <- rownames(utils::installed.packages(priority = c("base", "recommended")))
wanted <- c(setdiff(deps, c(fixed, "R")), "igraph")
cat("bench library: installing", paste(wanted, collapse = ", "), "into", lib, "\n")

# Installed in dependency order, each into the bench library, which is also
# searched first so that igraph is built against the fresh versions.
.libPaths(c(lib, .libPaths()))
Sys.setenv(R_LIBS = paste(c(lib, .libPaths()), collapse = .Platform$path.sep))
jobs <- max(1L, parallel::detectCores(), na.rm = TRUE)
Sys.setenv(MAKEFLAGS = paste0("-j", jobs))
utils::install.packages(wanted, lib = lib, repos = repos, dependencies = FALSE,
                        Ncpus = min(jobs, 4L), quiet = TRUE)

have <- check()
if (!nzchar(have)) stop("igraph >= 2.0 could not be installed into ", lib)
cat("bench library: igraph", have, "in", lib, "\n")
