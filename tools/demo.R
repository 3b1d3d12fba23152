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
k <- 5

file <- system.file("extdata", "city.csv", package = "kpaths")
if (!nzchar(file)) stop("the sample city is missing: install kpaths first")
roads <- read.csv(file, stringsAsFactors = FALSE, check.names = FALSE)

res <- k_best_paths(roads, from, to, k = k, weight = "minutes", directed = FALSE)

cat(sprintf("Sample city: %d junctions, %d two-way road segments (%s)\n",
            length(unique(c(roads$from, roads$to))), nrow(roads), basename(file)))
print(res)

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
  cat(sprintf("\n%d. %.1f minutes, %d segments\n", i, res$cost[i], length(labels)))
  cat(wrapStops(res$nodes[[i]]), sep = "\n")
  cat(sprintf("     %-*s %7s %7s\n", width, "segment", "minutes", "elapsed"))
  cat(sprintf("     %-*s %7.1f %7.1f\n", width, labels, minutes, cumsum(minutes)), sep = "")
}
if (is.unsorted(res$cost)) stop("route times are not in nondecreasing order")

# The picture of the routes, drawn over the city when igraph is installed.
out <- Sys.getenv("KPATHS_DEMO_PNG", file.path("demo-output", "routes.png"))
dir.create(dirname(out), showWarnings = FALSE, recursive = TRUE)
grDevices::png(out, width = 900, height = 700, res = 110)
plot(res)
invisible(grDevices::dev.off())
cat(sprintf("\nThe routes are drawn in %s\n", out))
