# Calls the native entry point with counts taken from the vectors.
bz <- function(nodes, labels, weights, from, to, k = 1L, directed = 1L,
               nodeCount = length(nodes), edgeCount = length(labels)) {
  .Call("bozghale", nodes, nodeCount, labels, weights, edgeCount, directed,
        from, to, k, PACKAGE = "kpaths")
}

path_costs <- function(res) vapply(res$path.weights, sum, 0)
