library(kpaths)
# Draws man/figures/alternatives.png: ten simple routes against ten alternatives
# with limited overlap on the Sydney network. Run from the repository with the
# package installed and KPATHS_ROAD_DATA set (as the Makefile sets it).
road_dir <- Sys.getenv("KPATHS_ROAD_DATA")
read_tntp <- function(file) {
  lines <- readLines(file)
  body <- lines[-seq_len(grep("<END OF METADATA>", lines, fixed = TRUE))]
  body <- sub(";\\s*$", "", body[!grepl("^\\s*(~|$)", body)])
  links <- read.table(text = body)
  data.frame(from = links[[1]], to = links[[2]], minutes = links[[5]])
}
sydney <- read_tntp(file.path(road_dir, "Sydney_net.tntp"))
places <- read.table(file.path(road_dir, "Sydney_node.tntp"), header = TRUE, comment.char = "", fill = TRUE)[, 1:3]
g <- kpaths_graph(sydney, weight = "minutes")
simple <- k_best_paths(g, 13809, 33020, k = 10, simple = TRUE)
alt <- k_best_paths(g, 13809, 33020, k = 10, max_overlap = 0.5)
print(round(simple$cost, 2)); print(round(alt$cost, 2)); print(round(alt$overlap, 2)); print(round(path_size(alt), 2)); print(round(path_size(simple), 2))
xy <- places[places[[1]] %in% unlist(c(alt$nodes, simple$nodes)), 2:3]
xl <- range(xy[[1]]); yl <- range(xy[[2]])
pad <- function(r) r + c(-1, 1) * diff(r) * 0.1
png("man/figures/alternatives.png", width = 1400, height = 700, res = 110)
op <- par(mfrow = c(1, 2))
plot(simple, nodes = places, n = 10, xlim = pad(xl), ylim = pad(yl), main = "The 10 fastest simple routes")
plot(alt, nodes = places, n = 10, xlim = pad(xl), ylim = pad(yl), main = "10 alternatives, max_overlap = 0.5")
par(op)
dev.off()
