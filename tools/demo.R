# Example query on the sample city shipped with the package: the five fastest
# routes between two far-apart street corners.
#
# inst/extdata/city.csv is a made-up town of 20 junctions on a grid of four
# streets (Mill, Church, Market, Harbor, north to south) crossed by five
# avenues (1st to 5th, west to east), plus three diagonal shortcuts. Each row
# is a two-way road segment with its travel time in minutes.
#
# Run with the package installed: R_LIBS=<library> Rscript tools/demo.R

library(kpaths)

from <- "Mill & 1st"
to <- "Harbor & 5th"
k <- 5L

file <- system.file("extdata", "city.csv", package = "kpaths")
if (!nzchar(file)) stop("the sample city is missing: install kpaths first")
roads <- read.csv(file, stringsAsFactors = FALSE, check.names = FALSE)
junctions <- unique(c(roads$from, roads$to))

res <- .Call("bozghale", junctions, length(junctions), paste(roads$from, roads$to, sep = "~"),
             as.double(roads$minutes), nrow(roads), 0L, from, to, k, PACKAGE = "kpaths")

cat(sprintf("Sample city: %d junctions, %d two-way road segments (%s)\n", length(junctions),
            nrow(roads), basename(file)))
cat(sprintf("The %d fastest routes from %s to %s\n", k, from, to))

# Junction names hold spaces, so lines break only between junctions.
wrapStops <- function(stops, width = 76) {
  lines <- character(0)
  line <- paste0("   ", stops[1])
  for (s in stops[-1]) {
    if (nchar(line) + nchar(s) + 4 > width) {
      lines <- c(lines, paste0(line, " ->"))
      line <- paste0("      ", s)
    } else {
      line <- paste0(line, " -> ", s)
    }
  }
  c(lines, line)
}

width <- max(nchar("segment"), nchar(unlist(res$best.paths)))
for (i in seq_along(res$best.paths)) {
  labels <- res$best.paths[[i]]
  minutes <- res$path.weights[[i]]
  ends <- strsplit(labels, "~", fixed = TRUE)
  stops <- c(ends[[1]][1], vapply(ends, `[`, "", 2))
  cat(sprintf("\n%d. %.1f minutes, %d segments\n", i, sum(minutes), length(labels)))
  cat(wrapStops(stops), sep = "\n")
  cat(sprintf("     %-*s %7s %7s\n", width, "segment", "minutes", "elapsed"))
  cat(sprintf("     %-*s %7.1f %7.1f\n", width, labels, minutes, cumsum(minutes)), sep = "")
}

costs <- vapply(res$path.weights, sum, 0)
if (is.unsorted(costs)) stop("route times are not in nondecreasing order")
