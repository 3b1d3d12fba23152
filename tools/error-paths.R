# Reaches every error path of the native entry points and of the R functions
# that call them; each call must fail with an R error whose message matches.
# Meant for a memory checker (make valgrind, make sanitize): an error must
# leave no invalid access and no leak behind. Base R only, so that it stays
# quick under valgrind. Ends with "error paths: N reached".
library(kpaths)

reached <- 0L
fails <- function(expr, pattern) {
  text <- deparse(substitute(expr), width.cutoff = 500L)[1]
  message <- tryCatch({
    force(expr)
    NULL
  }, error = conditionMessage)
  if (is.null(message)) stop("no error from ", text, call. = FALSE)
  if (!grepl(pattern, message))
    stop("from ", text, ": \"", message, "\" does not match \"", pattern, "\"", call. = FALSE)
  reached <<- reached + 1L
  invisible(message)
}

# Calls entry with the arguments of base, some replaced (NULL included).
with_args <- function(entry, base) function(...) {
  args <- base
  changed <- list(...)
  for (n in names(changed)) args[n] <- list(changed[[n]])
  do.call(.Call, c(list(entry), unname(args), list(PACKAGE = "kpaths")))
}

# ---- bozghale ---------------------------------------------------------------
bz <- with_args("bozghale", list(
  nodeNames = c("s", "a", "t"), nodeCount = 3L, edgeLabels = c("s~a", "a~t", "s~t"),
  edgeWeights = c(1, 1, 3), edgeCount = 3L, directed = 1L, fromNode = "s", toNode = "t",
  k = 2L))
stopifnot(length(bz()$best.paths) == 2)
for (arg in c("nodeCount", "edgeCount", "directed", "k")) {
  fails(do.call(bz, setNames(list("x"), arg)), paste0("'", arg, "' must be a number"))
  fails(do.call(bz, setNames(list(factor("a")), arg)), paste0("'", arg, "' must be a number"))
  fails(do.call(bz, setNames(list(integer(0)), arg)), "not of length 0")
  fails(do.call(bz, setNames(list(NA_real_), arg)), "must not be NA")
  fails(do.call(bz, setNames(list(NA_integer_), arg)), "must not be NA")
}
fails(bz(nodeCount = 1e10), "outside the integer range")
fails(bz(nodeNames = 1:3), "'nodeNames' must be a character vector")
fails(bz(edgeLabels = 1:3), "'edgeLabels' must be a character vector")
fails(bz(edgeWeights = 1:3), "'edgeWeights' must be a double vector")
fails(bz(nodeCount = 0L), "at least 1")
fails(bz(nodeCount = 4L), "larger than the length of 'nodeNames'")
fails(bz(edgeCount = 4L), "larger than the length of 'edgeLabels'")
fails(bz(edgeLabels = c("s~a", "a~t", "s~t", "a~s"), edgeCount = 4L),
      "larger than the length of 'edgeWeights'")
fails(bz(nodeNames = c("s", NA, "t")), "'nodeNames' holds NA at position 2")
fails(bz(edgeLabels = c("s~a", NA, "s~t")), "'edgeLabels' holds NA at position 2")
fails(bz(edgeWeights = c(1, NaN, 3)), "holds NA or NaN at position 2")
fails(bz(edgeWeights = c(1, -Inf, 3)), "holds -Inf at position 2")
for (arg in c("fromNode", "toNode")) {
  fails(do.call(bz, setNames(list(list()), arg)), paste0("'", arg, "' must be a node name"))
  fails(do.call(bz, setNames(list(character(0)), arg)), paste0("'", arg, "' must be a node name"))
  fails(do.call(bz, setNames(list(NA_character_), arg)), paste0("'", arg, "' must not be NA"))
}
# Errors raised inside the C++ query.
fails(bz(nodeNames = c("s", "s", "t")), "is repeated")
fails(bz(edgeLabels = c("s~a", "a-t", "s~t")), "does not hold two node names")
fails(bz(edgeLabels = c("s~a", "a~s", "a~t"), edgeWeights = c(-1, -1, 1)),
      "cycle of negative total weight")
# The warning about unknown names, made an error while C++ objects live.
local({
  old <- options(warn = 2)
  on.exit(options(old))
  fails(bz(fromNode = "nowhere"), "names not among 'nodeNames'")
})

# ---- kpaths_arc_query -------------------------------------------------------
aq <- with_args("kpaths_arc_query", list(
  nodeNames = c("s", "a", "t"), from = c(1L, 2L, 1L), to = c(2L, 3L, 3L),
  weights = c(1, 1, 3), directed = 1L, start = 1L, target = 3L, k = 2L, maxCost = Inf,
  requireFinite = 0L))
stopifnot(identical(aq()$cost, c(2, 3)))
fails(aq(nodeNames = 1:3), "'nodeNames' must be a character vector of at least one name")
fails(aq(nodeNames = character(0)), "'nodeNames' must be a character vector of at least one name")
fails(aq(from = c(1, 2, 1)), "'from' must be an integer vector")
fails(aq(from = factor(c("a", "b", "a"))), "'from' must be an integer vector")
fails(aq(to = c(2L, 3L)), "'to' must have 3 elements, not 2")
fails(aq(from = c(1L, NA, 1L)), "'from' holds NA at position 2")
fails(aq(from = c(0L, 2L, 1L)), "'from' holds 0 at position 1")
fails(aq(to = c(2L, 4L, 3L)), "'to' holds 4 at position 2")
fails(aq(weights = c(1L, 1L, 3L)), "'weights' must be a double vector")
fails(aq(weights = c(1, 1)), "'weights' must be a double vector")
fails(aq(weights = c(1, NaN, 3)), "holds NA or NaN at position 2")
fails(aq(weights = c(1, 1, -Inf)), "holds -Inf at position 3")
for (arg in c("directed", "start", "target", "k", "requireFinite"))
  fails(do.call(aq, setNames(list("x"), arg)), paste0("'", arg, "' must be a number"))
fails(aq(start = 0L), "'start' is not a node")
fails(aq(target = 4L), "'target' is not a node")
fails(aq(maxCost = "x"), "'maxCost' must be a number")
fails(aq(maxCost = c(1, 2)), "'maxCost' must be a single number")
fails(aq(maxCost = NA_real_), "'maxCost' must not be NA")
fails(aq(maxCost = NA_integer_), "'maxCost' must not be NA")
# Errors raised inside the C++ query.
fails(aq(from = c(1L, 2L, 2L), to = c(2L, 1L, 3L), weights = c(-1, -1, 1)),
      "cycle of negative total weight")
fails(aq(from = c(1L, 2L, 2L), to = c(2L, 1L, 3L), weights = c(0, 0, 1), k = 2147483647L,
         maxCost = 5, requireFinite = 1L), "infinitely many paths")
# A negative cycle found by the finite-paths check, far from the other arc.
fails(aq(nodeNames = c("a", "b", "c"), from = c(1L, 2L), to = c(3L, 3L), weights = c(-2, 1e308),
         directed = 0L, start = 1L, target = 2L, k = 2147483647L, maxCost = 1e308,
         requireFinite = 1L), "cycle of negative total weight")

# ---- kpaths_state_graph and kpaths_digit_strings ----------------------------
sg <- with_args("kpaths_state_graph", list(state = "11", base = 2L, sizeNames = NULL,
                                           sizeValues = NULL))
stopifnot(length(sg()$from) == 4)
fails(sg(state = 1), "'state' must be a single digit string")
fails(sg(state = c("1", "2")), "'state' must be a single digit string")
fails(sg(state = NA_character_), "'state' must be a single digit string")
fails(sg(base = "x"), "'base' must be a number")
fails(sg(base = 1L), "'base' \\(1\\) must be from 2 to 128")
fails(sg(base = 129L), "'base' \\(129\\) must be from 2 to 128")
fails(sg(sizeValues = 1), "'sizes' must have names")
fails(sg(sizeNames = "11", sizeValues = 1L), "'sizes' must be a named double vector")
fails(sg(sizeNames = c("11", "01"), sizeValues = 1), "'sizes' must be a named double vector")
fails(sg(sizeNames = NA_character_, sizeValues = 1), "'names\\(sizes\\)' holds NA at position 1")
fails(sg(sizeNames = "11", sizeValues = NaN), "'sizes' holds NA or NaN at position 1")
fails(sg(sizeNames = "11", sizeValues = -Inf), "'sizes' holds -Inf at position 1")
fails(sg(state = "12"), "outside 0 to 1")
fails(sg(state = strrep("1", 21)), "at most 20 are supported")

ds <- with_args("kpaths_digit_strings", list(length = 3L, base = 3L, nonZeros = 2L))
stopifnot(length(ds()) == 12)
fails(ds(length = "x"), "'length' must be a number")
fails(ds(nonZeros = "x"), "'non_zeros' must be a number")
fails(ds(base = 1L), "'base' \\(1\\) must be from 2 to 128")
fails(ds(length = -1L), "'length' \\(-1\\) must not be negative")
fails(ds(nonZeros = 4L), "'non_zeros' \\(4\\) must be from 0 to 'length' \\(3\\)")
fails(ds(length = 100L, base = 10L, nonZeros = 50L), "more than the")

# ---- the R functions --------------------------------------------------------
roads <- data.frame(from = c("s", "a", "s"), to = c("a", "t", "t"), w = c(1, 1, 3))
fails(k_best_paths(roads, "s", "t", 2, 5), "unknown arguments: \\(unnamed\\)")
fails(k_best_paths(roads, "s", "t", 2, extra = 1), "unknown arguments: extra")
for (k in list(0, 1.5, NA, "a", c(1, 2)))
  fails(k_best_paths(roads, "s", "t", k = k), "'k' must be a positive whole number or Inf")
for (m in list("a", c(1, 2), NA))
  fails(k_best_paths(roads, "s", "t", max_cost = m), "'max_cost' must be a single number")
fails(k_best_paths(roads, "s", "t", k = Inf), "'k = Inf' needs a finite 'max_cost'")
fails(k_best_paths(roads, "s", "t", directed = NA), "'directed' must be TRUE or FALSE")
fails(k_best_paths(roads[1], "s", "t"), "at least two columns")
fails(k_best_paths(roads, "s", "t", weights = 1), "'weights' is for a vector of labels")
fails(k_best_paths(roads, "s", "t", weight = 1), "'weight' must be the name of a column")
fails(k_best_paths(transform(roads, to = c("a", NA, "t")), "s", "t"),
      "an arc without an end \\(NA\\) in row 2")
fails(k_best_paths(transform(roads, w = c("1", "1", "3")), "s", "t", weight = "w"),
      "column 'w' must be numeric")
fails(k_best_paths(transform(roads, w = c(1, NA, 3)), "s", "t", weight = "w"),
      "column 'w' holds NA at position 2")
fails(k_best_paths(transform(roads, w = c(1, -Inf, 3)), "s", "t", weight = "w"),
      "holds -Inf at position 2")
fails(k_best_paths(c("s~a", "a"), "s", "a", weights = c(1, 1)), "label 2 \\(\"a\"\\)")
fails(k_best_paths(c("s~a", "a~t"), "s", "t"), "'weights' must be given")
fails(k_best_paths(c("s~a", "a~t"), "s", "t", weights = 1), "one weight per arc: 2, not 1")
fails(k_best_paths(list(1), "s", "t"), "'graph' must be a data frame")
fails(k_best_paths(roads, "s", "t", nodes = c("x", NA)), "'nodes' must be a vector")
fails(k_best_paths(character(0), "s", "t", weights = numeric(0)), "'graph' has no nodes")
fails(k_best_paths(roads, "S", "t"), "'from' \\(\"S\"\\) is not a node of the graph; did you mean")
fails(k_best_paths(roads, "s", NA), "'to' must be a single node name")
fails(k_best_paths(roads, c("s", "a"), "t"), "'from' must be a single node name")
fails(k_best_paths(data.frame(from = c("s", "a"), to = c("a", "s"), w = c(-1, -1)), "s", "a",
                   weight = "w"), "cycle of negative total weight")
fails(k_best_paths(data.frame(from = c("s", "a"), to = c("a", "s"), w = c(0, 0)), "s", "a",
                   k = Inf, max_cost = 1, weight = "w"), "infinitely many paths")
if (requireNamespace("igraph", quietly = TRUE)) {
  g <- igraph::make_ring(4)
  fails(k_best_paths(g, 1, 3, weights = 1), "'weights' is not used with an igraph graph")
  fails(k_best_paths(g, 1, 3, nodes = "x"), "'nodes' is not used with an igraph graph")
  fails(k_best_paths(g, 1, 3, directed = TRUE), "'directed' is taken from the igraph graph")
  fails(k_best_paths(igraph::set_vertex_attr(g, "name", value = c("a", NA, "b", "c")), "a", "b"),
        "vertices whose name is NA")
  fails(k_best_paths(igraph::set_vertex_attr(g, "name", value = c("a", "a", "b", "c")), "a", "b"),
        "repeated vertex names")
  fails(k_best_paths(igraph::set_edge_attr(g, "weight", value = c(1, NA, 1, 1)), 1, 3),
        "E\\(graph\\)\\$weight holds NA")
}

fails(state_graph(1), "'state' must be a single string of digits")
fails(state_graph("11", base = 1.5), "'base' must be a whole number")
fails(state_graph("11", base = 200), "'base' must be from 2 to 128")
fails(state_graph("11", sizes = "a"), "'sizes' must be a named numeric vector")
fails(state_graph("11", sizes = 1), "'sizes' must be named by state")
fails(state_graph("11", sizes = c("11" = NA_real_)), "'sizes' holds NA at position 1")
fails(state_graph("13"), "outside 0 to 1")
fails(digit_strings(-1, 3, 2), "'length' must be a whole number")
fails(digit_strings(3, 2.5, 2), "'base' must be a whole number")
fails(digit_strings(3, 3, NA), "'non_zeros' must be a whole number")
fails(digit_strings(3, 1, 2), "'base' must be from 2 to 128")
fails(digit_strings(3, 3, 4), "'non_zeros' must not be larger than 'length'")
fails(digit_strings(100, 10, 50), "more than the")

# ---- interrupts inside the C++ code -----------------------------------------
# setTimeLimit raises its error from R_CheckUserInterrupt, which the query
# polls while building the graph; the labels are made before the clock starts.
local({
  n <- 1000L
  arcs <- 400000L
  labels <- paste0("v", sample.int(n, arcs, TRUE), "~v", sample.int(n, arcs, TRUE))
  names <- paste0("v", seq_len(n))
  weights <- rep(1, arcs)
  from <- sample.int(n, arcs, TRUE)
  to <- sample.int(n, arcs, TRUE)
  on.exit(setTimeLimit())
  setTimeLimit(elapsed = 0.01, transient = TRUE)
  fails(.Call("bozghale", names, n, labels, weights, arcs, 1L, "v1", "v2", 1L, PACKAGE = "kpaths"),
        "time limit")
  setTimeLimit(elapsed = 0.01, transient = TRUE)
  fails(.Call("kpaths_arc_query", names, from, to, weights, 1L, 1L, 2L, 100000L, Inf, 0L,
              PACKAGE = "kpaths"), "time limit")
})

# ---- calls with the wrong count of arguments --------------------------------
fails(.Call("bozghale", 1, 2, PACKAGE = "kpaths"), "argument")
fails(.Call("kpaths_arc_query", 1, PACKAGE = "kpaths"), "argument")
fails(.Call("kpaths_state_graph", "1", PACKAGE = "kpaths"), "argument")
fails(.Call("kpaths_digit_strings", 1, 2, 3, 4, PACKAGE = "kpaths"), "argument")

cat(sprintf("error paths: %d reached\n", reached))
