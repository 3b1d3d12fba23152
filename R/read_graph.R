# Reading a graph as the user gives it (a data frame, an sf data frame, "a~b"
# labels, an igraph graph or a graph object) into an arc table: node names,
# 1-based arc ends and weights, with what results show of the input.

# The arguments that say how to read a graph, checked once, in one value
# that the readers take. `given` says which of weight, directed and mode the
# user set: a default weight column that is not there, or a directedness
# taken from an igraph graph, are read otherwise than ones asked for. A graph
# object (where a query takes one) was read when it was made, so none of
# them may be given with it.
graph_input <- function(graph, weight, weights, directed, nodes, mode, given, call,
                        takes_object = TRUE) {
  fail <- failing_in(call)
  check_flag(directed, "directed", fail)
  object <- takes_object && inherits(graph, "kpaths_graph")
  if (object) {
    set <- c(weight = given[["weight"]], weights = !is.null(weights),
             directed = given[["directed"]], nodes = !is.null(nodes), mode = given[["mode"]])
    if (any(set))
      fail("'", names(set)[set][1], "' is set when the graph is made: give it to kpaths_graph()")
    mode <- NULL
  } else {
    mode <- check_mode(mode, !given[["mode"]], fail)
  }
  list(graph = graph, object = object, weight = weight, weight_given = given[["weight"]],
       weights = weights, directed = directed, directed_given = given[["directed"]],
       nodes = nodes, mode = mode, fail = fail, call = call)
}

# The graph object a query runs on: the one given, or one made of the input
# for this query (which the caller releases when it is done with it).
input_graph <- function(input) {
  if (input$object) return(input$graph)
  new_graph(read_graph(input), input$call)
}

# The arc table of a graph as given, with mode applied.
read_graph <- function(input) {
  arcs <- if (inherits(input$graph, "igraph")) igraph_arcs(input) else arc_table(input)
  arcs <- follow_mode(arcs, input$mode, input$directed_given && input$directed, input$fail)
  if (!arcs$directed) warn_two_way(arcs, input$mode == "all")
  arcs
}

# mode = "in" walks every arc against its direction, which is the same as
# walking the arcs turned round; "all" walks them both ways.
follow_mode <- function(arcs, mode, directed_given, fail) {
  if (mode == "all") {
    if (directed_given) fail("'mode = \"all\"' uses every arc both ways, against 'directed = TRUE'")
    arcs$directed <- FALSE
  } else if (mode == "in" && arcs$directed) {
    arcs[c("from", "to")] <- arcs[c("to", "from")]
    arcs$turned <- TRUE
  }
  arcs
}

# Link lists of road networks give each two-way street as two arcs, one per
# direction. Undirected, they are two parallel edges, and most paths come
# twice, once through each copy: say so.
warn_two_way <- function(arcs, all_ways = FALSE) {
  n <- length(arcs$nodes)
  if (n > 9e7) return(invisible())  # keys of two nodes stay exact below this
  # Keys as doubles: node numbers times n overflow R's integers beyond
  # 46,340 nodes, and the NAs matched one another.
  a <- as.double(arcs$from)
  b <- as.double(arcs$to)
  up <- a < b
  down <- a > b
  if (!any(up) || !any(down)) return(invisible())
  both <- sum(unique(a[up] * n + b[up]) %in% (b[down] * n + a[down]))
  # mode = "all" made the graph undirected, so the remedy is the mode.
  if (both > 0)
    warn(sprintf(paste0("%s, and %d of its %s also given the other way ",
                        "round: each becomes two parallel edges, and paths through either ",
                        "copy count as two paths; give each two-way link once, or %s ",
                        "(a link list with both directions is directed)"),
                 if (all_ways) "mode = \"all\" walks every arc both ways" else "the graph is undirected",
                 both, if (both == 1) "links is" else "links are",
                 if (all_ways) "keep mode = \"out\"" else "keep the graph directed"),
         "kpaths_two_way")
  invisible()
}

# The graph as node names, 1-based arc ends and weights, with the names of
# the ends of every input arc for the labels of the result, and the row names
# of a data frame (NULL when they are 1..n).
arc_table <- function(input) {
  graph <- input$graph
  fail <- input$fail
  edge_names <- end_names <- edge_geometry <- states <- NULL
  if (is.data.frame(graph)) {
    if (ncol(graph) < 2)
      fail("'graph' must have at least two columns, the ends of each arc; it has ", ncol(graph),
           .class = "kpaths_bad_graph")
    ends <- end_columns(names(graph))
    if (is.null(attr(ends, "named"))) {
      used <- names(graph)[ends]
      inform(sprintf(paste0("'graph' has neither columns 'from' and 'to' nor 'from_id' and ",
                            "'to_id': the ends of its arcs are its first two columns, '%s' ",
                            "and '%s'"), used[1], used[2]), "kpaths_end_columns")
      end_names <- used
    }
    ends1 <- graph[[ends[1]]]
    ends2 <- graph[[ends[2]]]
    # The columns of state_graph() hold no NA, and reading them all would
    # make the text of every state.
    if (is.null(input$nodes) && is.character(ends1) && is.character(ends2))
      states <- call_native(input$call, "kpaths_number_ids", NULL, ends1, ends2)
    if (!is.null(states) && length(states[[1]]) == 0)
      fail("'graph' has no nodes", .class = "kpaths_bad_graph")
    if (is.null(states) && (anyNA(ends1) || anyNA(ends2)))
      fail("'graph' has an arc without an end (NA) in row ", which(is.na(ends1) | is.na(ends2))[1],
           .class = "kpaths_bad_graph")
    w <- frame_weights(graph, input)
    # The lines of an sf data frame, for sf output of the paths.
    if (inherits(graph, "sf") && !is.null(attr(graph, "sf_column")))
      edge_geometry <- graph[[attr(graph, "sf_column")]]
    rows <- attr(graph, "row.names")
    if (.row_names_info(graph) > 0 && !identical(as.character(rows), as.character(seq_along(rows))))
      edge_names <- as.character(rows)
  } else if (is.character(graph) && NCOL(graph) == 1) {
    parts <- regmatches(graph, regexec("^~*([^~]+)~+([^~]+)", graph))
    bad <- which(lengths(parts) != 3)
    if (length(bad))
      fail("label ", bad[1], " (\"", graph[bad[1]], "\") of 'graph' does not hold two node ",
           "names joined by \"~\"", .class = "kpaths_bad_graph")
    if (is.null(input$weights))
      fail("'weights' must be given with a vector of labels (weights = NA: every arc weighs 1)",
           .class = "kpaths_bad_weight")
    w <- given_weights(input$weights, length(graph), fail)
    ends1 <- vapply(parts, `[`, "", 2)
    ends2 <- vapply(parts, `[`, "", 3)
  } else {
    # A matrix of ends would be taken apart as labels or as numbers.
    fail("'graph' must be a data frame of arcs, a character vector of \"a~b\" labels ",
         "or an igraph graph, not ", class(graph)[1],
         if (is.matrix(graph)) " (as.data.frame() makes a data frame of its columns)",
         .class = "kpaths_bad_graph")
  }

  nodes <- input$nodes
  if (!is.null(nodes) && (!is.atomic(nodes) || anyNA(nodes)))
    fail("'nodes' must be a vector of node names without NA")
  c(if (!is.null(states)) list(nodes = states[[1]], from = states[[2]], to = states[[3]])
    else number_nodes(nodes, ends1, ends2, input),
    list(weight = w, directed = input$directed, edge_names = edge_names, end_columns = end_names,
         edge_geometry = edge_geometry))
}

# Node names and the 1-based node of each arc end; names in order of first
# appearance among nodes, then the first ends, then the second. Whole-number
# ids of one type are numbered natively, without a string per arc; names
# are made for the distinct ids only, as node_text() writes them.
number_nodes <- function(nodes, ends1, ends2, input) {
  same_type <- typeof(ends1) == typeof(ends2) && !is.factor(ends1) && !is.factor(ends2) &&
    (is.null(nodes) || (typeof(nodes) == typeof(ends1) && !is.factor(nodes)))
  numbered <- if (same_type && is.numeric(ends1))
    call_native(input$call, "kpaths_number_ids", nodes, ends1, ends2)
  if (!is.null(numbered)) {
    # The distinct ids, whole numbers: integers, or doubles where one is
    # beyond the integer range (OpenStreetMap ids, say). Their texts are
    # made when read.
    names <- node_text(numbered[[1]])
    if (length(names) == 0) input$fail("'graph' has no nodes", .class = "kpaths_bad_graph")
    return(list(nodes = names, from = numbered[[2]], to = numbered[[3]]))
  }
  ends1 <- node_text(ends1)
  ends2 <- node_text(ends2)
  names <- unique(c(if (!is.null(nodes)) node_text(nodes), ends1, ends2))
  if (length(names) == 0) input$fail("'graph' has no nodes", .class = "kpaths_bad_graph")
  list(nodes = names, from = match(ends1, names), to = match(ends2, names))
}

# The two columns that hold the ends of the arcs, by name where possible.
# Marked "named" when they were found by their names.
end_columns <- function(columns) {
  for (pair in list(c("from", "to"), c("from_id", "to_id")))
    if (all(pair %in% columns)) return(structure(match(pair, columns), named = TRUE))
  1:2
}

# The weights of a data frame: the vector given, else the column that
# weight names; a default column that is not there says how to name one.
frame_weights <- function(graph, input) {
  fail <- input$fail
  weight <- input$weight
  n <- nrow(graph)
  if (!is.null(input$weights)) return(given_weights(input$weights, n, fail))
  if (is.null(weight)) return(rep(1, n))
  if (!is.character(weight) || length(weight) != 1 || is.na(weight))
    fail("'weight' must be the name of a column of 'graph', or NULL", .class = "kpaths_bad_weight")
  if (!(weight %in% names(graph))) {
    columns <- paste0("'", names(graph), "'", collapse = ", ")
    if (!input$weight_given)
      fail("'graph' has no column 'weight' (its columns are ", columns, "): name the weight ",
           "column with 'weight = ', or give 'weight = NULL' for every arc to weigh 1",
           .class = "kpaths_bad_weight")
    fail("'weight' (\"", weight, "\") names no column of 'graph'; its columns are ", columns,
         .class = "kpaths_bad_weight")
  }
  check_weights(graph[[weight]], paste0("column '", weight, "'"), n, fail)
}

# Weights given as a vector; a single NA means every arc weighs 1.
given_weights <- function(weights, n, fail) {
  if (length(weights) == 1 && is.logical(weights) && is.na(weights)) return(rep(1, n))
  check_weights(weights, "'weights'", n, fail)
}

check_weights <- function(w, what, n, fail) {
  if (!is.numeric(w)) fail(what, " must be numeric", .class = "kpaths_bad_weight")
  if (length(w) != n)
    fail(what, " must have one weight per arc: ", n, ", not ", length(w),
         .class = "kpaths_bad_weight")
  if (anyNA(w) || (length(w) && min(w) == -Inf)) {
    bad <- which(is.na(w) | w == -Inf)
    fail(what, " holds ", w[bad[1]], " at position ", bad[1], .class = "kpaths_bad_weight")
  }
  as.double(w)
}

# An igraph graph brings its vertex names (1..n without them), its
# directedness and, unless weights are given, the edge attribute that weight
# names; sfnetworks graphs also their geometry.
igraph_arcs <- function(input) {
  graph <- input$graph
  fail <- input$fail
  weight <- input$weight
  if (!requireNamespace("igraph", quietly = TRUE))
    fail("'graph' is an igraph graph, but the igraph package is not installed",
         .class = "kpaths_missing_package")
  if (!is.null(input$nodes))
    fail("'nodes' is not used with an igraph graph: its vertices are the nodes")
  own <- igraph::is_directed(graph)
  if (input$directed_given && input$directed != own)
    fail("'directed' is taken from the igraph graph, which is ",
         if (own) "directed" else "undirected")
  count <- igraph::vcount(graph)
  if (count == 0) fail("'graph' has no nodes", .class = "kpaths_bad_graph")
  names <- igraph::vertex_attr(graph, "name")
  names <- if (is.null(names)) as.character(seq_len(count)) else node_text(names)
  if (anyNA(names))
    fail("the igraph graph has vertices whose name is NA", .class = "kpaths_bad_graph")
  if (anyDuplicated(names))
    fail("the igraph graph has repeated vertex names, such as \"",
         names[anyDuplicated(names)], "\"", .class = "kpaths_bad_graph")
  ends <- igraph::ends(graph, igraph::E(graph), names = FALSE)
  m <- nrow(ends)
  if (!is.null(input$weights)) {
    w <- given_weights(input$weights, m, fail)
  } else if (is.null(weight)) {
    w <- rep(1, m)
  } else {
    if (!is.character(weight) || length(weight) != 1 || is.na(weight))
      fail("'weight' must be the name of an edge attribute of 'graph', or NULL",
           .class = "kpaths_bad_weight")
    attrs <- igraph::edge_attr_names(graph)
    if (weight %in% attrs) {
      w <- check_weights(igraph::edge_attr(graph, weight), paste0("E(graph)$", weight), m, fail)
    } else if (!input$weight_given) {
      w <- rep(1, m)  # as in igraph: a graph without weights is unweighted
      inform(paste0("the igraph graph has no edge attribute 'weight', so every edge weighs 1, as ",
                    "in igraph; ",
                    if (length(attrs))
                      paste0("its edge attributes are ", paste0("'", attrs, "'", collapse = ", "),
                             ": name one with 'weight = '")
                    else "it has none"), "kpaths_unweighted")
    } else {
      fail("'weight' (\"", weight, "\") names no edge attribute of the igraph graph; ",
           if (length(attrs))
             paste0("its edge attributes are ", paste0("'", attrs, "'", collapse = ", "))
           else "it has none", .class = "kpaths_bad_weight")
    }
  }
  # The geometry of an sfnetwork: its nodes' and, when it has them, its edges'.
  geometry <- function(attrs) {
    for (a in attrs) if (inherits(a, "sfc")) return(a)
    NULL
  }
  node_geometry <- geometry(igraph::vertex_attr(graph))
  edge_geometry <- geometry(igraph::edge_attr(graph))
  list(nodes = names, from = as.integer(ends[, 1]), to = as.integer(ends[, 2]), weight = w,
       directed = own, igraph = graph, node_geometry = node_geometry,
       edge_geometry = edge_geometry)
}
