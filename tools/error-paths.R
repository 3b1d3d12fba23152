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

# ---- kpaths_graph_new and kpaths_graph_query --------------------------------
gn <- with_args("kpaths_graph_new", list(
  nodeNames = c("s", "a", "t"), from = c(1L, 2L, 1L), to = c(2L, 3L, 3L),
  weights = c(1, 1, 3), directed = 1L, cacheMb = 16))
fails(gn(nodeNames = 1:3), "'nodeNames' must be a character vector of at least one name")
fails(gn(nodeNames = character(0)), "'nodeNames' must be a character vector of at least one name")
fails(gn(from = c(1, 2, 1)), "'from' must be an integer vector")
fails(gn(from = factor(c("a", "b", "a"))), "'from' must be an integer vector")
fails(gn(to = c(2L, 3L)), "'to' must have 3 elements, not 2")
fails(gn(from = c(1L, NA, 1L)), "'from' holds NA at position 2")
fails(gn(from = c(0L, 2L, 1L)), "'from' holds 0 at position 1")
fails(gn(to = c(2L, 4L, 3L)), "'to' holds 4 at position 2")
fails(gn(weights = c(1L, 1L, 3L)), "'weights' must be a double vector")
fails(gn(weights = c(1, 1)), "'weights' must be a double vector")
fails(gn(weights = c(1, NaN, 3)), "holds NA or NaN at position 2")
fails(gn(weights = c(1, 1, -Inf)), "holds -Inf at position 3")
fails(gn(directed = "x"), "'directed' must be a number")
fails(gn(cacheMb = -1), "'cacheMb' must not be negative")
fails(gn(cacheMb = NA_real_), "'cacheMb' must not be NA")

graph <- gn()
gq_args <- list(ptr = graph, nodeNames = c("s", "a", "t"), starts = 1L, targets = 3L, k = 2L,
                maxCost = Inf, requireFinite = 0L, maxArcs = 1e8, simple = 0L, threads = 1L,
                progress = NULL, maxOverlap = -1, maxStretch = Inf, effort = 0)
gq <- with_args("kpaths_graph_query", gq_args)
stopifnot(identical(gq()$cost, c(2, 3)))
fails(gq(ptr = 1), "'graph' is not a graph made by kpaths_graph")
fails(gq(ptr = getNamespaceInfo("kpaths", "DLLs")$kpaths[["handle"]]), "is not a graph")
fails(gq(nodeNames = c("s", "a")), "'nodeNames' must hold one name per node")
fails(gq(starts = 1), "'starts' must be an integer vector")
fails(gq(starts = 0L), "'starts' holds 0 at position 1")
fails(gq(targets = c(3L, 3L)), "'targets' must have 1 elements, not 2")
for (arg in c("k", "requireFinite", "simple", "threads"))
  fails(do.call(gq, setNames(list("x"), arg)), paste0("'", arg, "' must be a number"))
fails(gq(maxCost = NA_real_), "'maxCost' must not be NA")
fails(gq(maxArcs = -1), "'maxArcs' must not be negative")
fails(gq(threads = 0L), "'threads' must be at least 1")
fails(gq(progress = "bar"), "'progress' must be a function or NULL")
fails(gq(maxOverlap = 2), "'maxOverlap' must be at most 1")
fails(gq(maxStretch = 0.5), "'maxStretch' must be at least 1")
fails(gq(effort = -1), "'effort' must not be negative")
# An error raised by the progress function while pairs run on threads.
fails(gq(starts = c(1L, 2L, 1L), targets = c(3L, 3L, 2L), threads = 2L,
         progress = function(done, total) stop("no bar here")), "no bar here")
# Errors raised inside the C++ query, by one pair among several.
cyclic <- gn(from = c(1L, 2L, 2L), to = c(2L, 1L, 3L), weights = c(-1, -1, 1))
fails(gq(ptr = cyclic, starts = c(3L, 1L), targets = c(3L, 3L), threads = 2L),
      "cycle of negative total weight")
zero <- gn(from = c(1L, 2L, 2L), to = c(2L, 1L, 3L), weights = c(0, 0, 1))
fails(gq(ptr = zero, k = 2147483647L, maxCost = 5, requireFinite = 1L), "infinitely many paths")
fails(gq(ptr = zero, k = 2147483647L, maxCost = 50, maxArcs = 1000), "kpaths.max_result_arcs")
# A negative cycle beside an arc of 1e308, found before the finite-paths check.
huge <- gn(nodeNames = c("a", "b", "c"), from = c(1L, 2L), to = c(3L, 3L), weights = c(-2, 1e308),
           directed = 0L)
fails(gq(ptr = huge, nodeNames = c("a", "b", "c"), starts = 1L, targets = 2L, k = 2147483647L,
         maxCost = 1e308, requireFinite = 1L), "cycle of negative total weight")
# A graph released, and one saved and read back: gone, not a crash.
invisible(.Call("kpaths_graph_release", zero, PACKAGE = "kpaths"))
fails(gq(ptr = zero), "the native graph is gone")
fails(gq(ptr = unserialize(serialize(graph, NULL))), "the native graph is gone")

# ---- kpaths_state_graph and kpaths_digit_strings ----------------------------
sg <- with_args("kpaths_state_graph", list(state = "11", base = 2L, sizeNames = NULL,
                                           sizeValues = NULL))
stopifnot(length(sg()$from) == 4)
fails(sg(state = 1), "'state' must be a single digit string")
fails(sg(state = c("1", "2")), "'state' must be a single digit string")
fails(sg(state = NA_character_), "'state' must be a single digit string")
fails(sg(base = "x"), "'base' must be a number")
fails(sg(base = 1L), "'base' \\(1\\) must be from 2 to 78")
fails(sg(base = 79L), "'base' \\(79\\) must be from 2 to 78")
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
fails(ds(base = 1L), "'base' \\(1\\) must be from 2 to 79")
fails(ds(length = -1L), "'length' \\(-1\\) must not be negative")
fails(ds(nonZeros = 4L), "'non_zeros' \\(4\\) must be from 0 to 'length' \\(3\\)")
fails(ds(length = 100L, base = 10L, nonZeros = 50L), "more than the")

# ---- the R functions --------------------------------------------------------
roads <- data.frame(from = c("s", "a", "s"), to = c("a", "t", "t"), weight = c(1, 1, 3))
fails(k_best_paths(roads[, 1:2], "s", "t"), "has no column .weight.")
fails(k_best_paths(roads, "s", "t", weight = "minutes"), "names no column")
fails(k_best_paths(roads, "s", "t", 2, 5), "unknown arguments: \\(unnamed\\)")
fails(k_best_paths(roads, "s", "t", 2, extra = 1), "unknown arguments: extra")
for (k in list(0, 1.5, NA, "a", c(1, 2)))
  fails(k_best_paths(roads, "s", "t", k = k), "'k' must be a positive whole number or Inf")
for (m in list("a", c(1, 2), NA))
  fails(k_best_paths(roads, "s", "t", max_cost = m), "'max_cost' must be a single number")
fails(k_best_paths(rbind(roads, data.frame(from = "a", to = "s", weight = 1)), "s", "t", k = Inf),
      "'k = Inf' needs a finite 'max_cost'")
fails(k_best_paths(roads, "s", "t", directed = NA), "'directed' must be TRUE or FALSE")
fails(k_best_paths(roads[1], "s", "t"), "at least two columns")
fails(k_best_paths(roads, "s", "t", weights = 1), "'weights' must have one weight per arc: 3")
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
fails(k_best_paths(roads, c("s", "zz"), "t"), "'from' \\(\"zz\", position 2\\) is not a node")
fails(k_best_paths(roads, "s", "t", threads = 0), "'threads' must be a whole number")
fails(k_best_paths(roads, "s", "t", simple = NA), "'simple' must be TRUE or FALSE")
fails(k_best_paths(kpaths_graph(roads), "s", "t", weight = "w"), "give it to kpaths_graph")
fails(k_best_paths(data.frame(from = c("s", "a"), to = c("a", "s"), w = c(-1, -1)), "s", "a",
                   weight = "w"), "cycle of negative total weight")
fails(k_best_paths(data.frame(from = c("s", "a"), to = c("a", "s"), w = c(0, 0)), "s", "a",
                   k = Inf, max_cost = 1, weight = "w"), "infinitely many paths")
if (requireNamespace("igraph", quietly = TRUE)) {
  g <- igraph::make_ring(4)
  fails(k_best_paths(g, 1, 3, weights = 1), "'weights' must have one weight per arc: 4")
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
fails(state_graph("11", base = 200), "'base' \\(200\\) must be from 2 to 78")
fails(state_graph("11", sizes = "a"), "'sizes' must be a named numeric vector")
fails(state_graph("11", sizes = 1), "'sizes' must be named by state")
fails(state_graph("11", sizes = c("11" = NA_real_)), "'sizes' holds NA at position 1")
fails(state_graph("13"), "outside 0 to 1")
fails(digit_strings(-1, 3, 2), "'length' must be a whole number")
fails(digit_strings(3, 2.5, 2), "'base' must be a whole number")
fails(digit_strings(3, 3, NA), "'non_zeros' must be a whole number")
fails(digit_strings(3, 1, 2), "'base' \\(1\\) must be from 2 to 79")
fails(digit_strings(3, 3, 4), "'non_zeros' must not be larger than 'length'")
fails(digit_strings(100, 10, 50), "more than the")

# ---- interrupts inside the C++ code -----------------------------------------
# setTimeLimit raises its error from R_CheckUserInterrupt, which the query
# polls while building the graph and while the pairs run on their threads;
# the labels are made before the clock starts.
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
  ptr <- .Call("kpaths_graph_new", names, from, to, weights, 1L, 16, PACKAGE = "kpaths")
  many <- 4000000L
  far <- sample.int(n, many, TRUE)
  ones <- rep(1, many)
  setTimeLimit(elapsed = 0.01, transient = TRUE)
  fails(.Call("kpaths_graph_new", names, far, far, ones, 0L, 16, PACKAGE = "kpaths"),
        "time limit")
  setTimeLimit(elapsed = 0.05, transient = TRUE)
  fails(.Call("kpaths_graph_query", ptr, names, 1L, 2L, 1000000L, Inf, 0L, 1e9, 0L, 1L, NULL,
              -1, Inf, 0, PACKAGE = "kpaths"), "time limit")
  # An interrupted iterator goes on: the next chunk starts at rank 1.
  it <- .Call("kpaths_iterator_new", ptr, names, 1L, 2L, 0L, Inf, 1, Inf, 0, 1L, PACKAGE = "kpaths")
  setTimeLimit(elapsed = 0.05, transient = TRUE)
  fails(.Call("kpaths_iterator_next", it, names, 1000000, 1e9, PACKAGE = "kpaths"), "time limit")
  setTimeLimit()
  stopifnot(identical(.Call("kpaths_iterator_next", it, names, 2, 1e9, PACKAGE = "kpaths")$rank,
                      1:2))
})

# ---- path iterators -----------------------------------------------------------
itn <- with_args("kpaths_iterator_new", list(graph = graph, nodeNames = c("s", "a", "t"),
                                             start = 1L, target = 3L, mode = 0L, maxCost = Inf,
                                             maxOverlap = 1, maxStretch = Inf, effort = 0,
                                             threads = 1L))
it <- itn()
itx <- with_args("kpaths_iterator_next", list(it = it, nodeNames = c("s", "a", "t"), n = 1,
                                              maxArcs = 1e8))
# A chunk counts as given once its result is made and passed back.
first <- itx()
stopifnot(identical(first$cost, 2), identical(itx()$rank, 1L))
itd <- with_args("kpaths_iterator_drop", list(it = it, given = 0, n = 1, result = first))
stopifnot(identical(itd(), first), identical(itx(n = 5)$rank, 2L))
fails(itd(it = graph), "'it' is not an iterator made by path_iterator")
fails(itd(given = "0"), "'given' must be a number")
fails(itd(n = 0.5), "'n' must be a whole number of at least 0")
fails(itn(graph = 1), "'graph' is not a graph made by kpaths_graph")
fails(itn(nodeNames = c("s", "a")), "'nodeNames' must hold one name per node")
fails(itn(start = 4L), "'start' and 'target' must be node positions")
fails(itn(target = NA_integer_), "must not be NA")
fails(itn(mode = 3L), "'mode' must be 0 \\(walks\\), 1")
fails(itn(mode = 2L, maxOverlap = -1), "'max_overlap' must be a single number from 0 to 1")
fails(itn(maxStretch = 0.5), "'max_stretch' must be a single number of at least 1")
fails(itn(effort = NA_real_), "must not be NA")
fails(itn(maxCost = "x"), "'maxCost' must be a number")
fails(itn(threads = 0L), "'threads' must be a whole number from 1 to 1024")
fails(itn(maxCost = NA_real_), "'maxCost' must not be NA")
fails(itx(it = graph), "'it' is not an iterator made by path_iterator")
fails(itx(nodeNames = "s"), "'nodeNames' must hold one name per node")
fails(itx(n = -1), "'n' must be a whole number of at least 0")
fails(itx(n = c(1, 2)), "'n' must be a single number")
fails(itx(maxArcs = -1), "'maxArcs' must not be negative")
fails(itx(it = unserialize(serialize(it, NULL))), "saved and read back")
fails(.Call("kpaths_iterator_state", graph, PACKAGE = "kpaths"), "is not an iterator")
fails(itn(graph = .Call("kpaths_graph_new", c("s", "a", "t"), c(1L, 2L, 2L), c(2L, 1L, 3L),
                        c(1, -3, 1), 1L, 16, PACKAGE = "kpaths")), "negative total weight")
local({
  gone <- gn()
  it <- itn(graph = gone)
  .Call("kpaths_graph_release", gone, PACKAGE = "kpaths")
  fails(itx(it = it), "the graph of this iterator is gone")
})

# ---- calls with the wrong count of arguments --------------------------------
fails(.Call("bozghale", 1, 2, PACKAGE = "kpaths"), "argument")
fails(.Call("kpaths_graph_query", 1, PACKAGE = "kpaths"), "argument")
fails(.Call("kpaths_graph_new", 1, 2, PACKAGE = "kpaths"), "argument")
fails(.Call("kpaths_iterator_next", 1, PACKAGE = "kpaths"), "argument")
fails(.Call("kpaths_state_graph", "1", PACKAGE = "kpaths"), "argument")
fails(.Call("kpaths_digit_strings", 1, 2, 3, 4, PACKAGE = "kpaths"), "argument")

cat(sprintf("error paths: %d reached\n", reached))
