# Example query on the sample city shipped with the package: the five fastest
# routes between two far-apart street corners.
#
# inst/extdata/city.csv is a made-up town of 20 junctions on a grid of four
# streets (Mill, Church, Market, Harbor, north to south) crossed by five
# avenues (1st to 5th, west to east), plus three diagonal shortcuts. Each row
# is a two-way road segment with its travel time in minutes;
# inst/extdata/city_nodes.csv holds the place of every junction in metres.
#
# Run with the package installed: R_LIBS=<library> Rscript tools/demo.R

library(kpaths)

from <- "Mill & 1st"
to <- "Harbor & 5th"

file <- system.file("extdata", "city.csv", package = "kpaths")
if (!nzchar(file)) stop("the sample city is missing: install kpaths first")
roads <- read.csv(file, stringsAsFactors = FALSE, check.names = FALSE)
junctions <- read.csv(system.file("extdata", "city_nodes.csv", package = "kpaths"),
                      stringsAsFactors = FALSE, check.names = FALSE)

res <- k_best_paths(roads, from, to, k = 5, weight = "minutes", directed = FALSE)

cat(sprintf("Sample city: %d junctions, %d two-way road segments (%s)\n\n",
            nrow(junctions), nrow(roads), basename(file)))
print(res)
cat("\n")
print(summary(res))

# The segments of the fastest route, with the time elapsed at each junction.
first <- as.data.frame(res[1])
first$elapsed <- cumsum(first$weight)
cat("\nThe fastest route, segment by segment:\n")
print(first[c("step", "from", "to", "weight", "elapsed")], row.names = FALSE)
if (is.unsorted(res$cost)) stop("route times are not in nondecreasing order")

# The picture of the routes, drawn where the junctions are.
out <- Sys.getenv("KPATHS_DEMO_PNG", file.path("demo-output", "routes.png"))
dir.create(dirname(out), showWarnings = FALSE, recursive = TRUE)
grDevices::png(out, width = 900, height = 700, res = 110)
plot(res, nodes = junctions, main = "The five fastest routes across the sample city")
invisible(grDevices::dev.off())
cat(sprintf("\nThe routes are drawn in %s\n", out))
