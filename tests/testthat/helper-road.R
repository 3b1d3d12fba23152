# The road networks of the shared data folder: from KPATHS_ROAD_DATA, or from
# shared/data/road beside the repository or beside its worktree folder.
road_data_dir <- function() {
  candidates <- c(Sys.getenv("KPATHS_ROAD_DATA"),
                  file.path("..", "..", "..", "shared", "data", "road"),
                  file.path("..", "..", "..", "..", "shared", "data", "road"))
  found <- candidates[nzchar(candidates) & dir.exists(candidates)]
  if (length(found)) found[1] else ""
}

# A TNTP network (links and node coordinates), or a skip when it is missing.
read_road <- function(name) {
  dir <- road_data_dir()
  net <- file.path(dir, paste0(name, "_net.tntp"))
  if (!nzchar(dir) || !file.exists(net)) testthat::skip(paste("no road data for", name))
  lines <- readLines(net)
  body <- lines[-seq_len(grep("<END OF METADATA>", lines, fixed = TRUE))]
  body <- sub(";\\s*$", "", body[!grepl("^\\s*(~|$)", body)])
  links <- utils::read.table(text = body)
  nodes <- utils::read.table(file.path(dir, paste0(name, "_node.tntp")), header = TRUE,
                             comment.char = "", fill = TRUE)[, 1:3]
  names(nodes) <- c("node", "x", "y")
  list(links = data.frame(from = links[[1]], to = links[[2]], length = links[[4]],
                          time = links[[5]]),
       nodes = nodes)
}

# Runs expr with the console width set to width.
withr_width <- function(width, expr) {
  old <- options(width = width)
  on.exit(options(old))
  expr
}
