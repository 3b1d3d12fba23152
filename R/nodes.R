# Node lookup: the positions of the start and end nodes a user names, with
# a hint of what was meant when a name is not a node, and node names as
# users write them.

# The ends of every pair: from and to recycled to a common length, as mapply
# does, as node positions.
pair_ends <- function(from, to, g, fail, indexed = FALSE) {
  if (length(from) == 0) fail("'from' must be one or more node names")
  if (length(to) == 0) fail("'to' must be one or more node names")
  n <- max(length(from), length(to))
  if (n %% length(from) != 0 || n %% length(to) != 0)
    warning("longer argument not a multiple of length of shorter", call. = FALSE)
  list(from = rep_len(node_positions(from, "from", g, fail, indexed), n),
       to = rep_len(node_positions(to, "to", g, fail, indexed), n))
}

# The 1-based positions of start or end nodes; an unknown one is an error
# that names it (and its position among several). An igraph graph also
# takes vertex ids and V(graph) selections, as igraph does.
node_positions <- function(x, what, g, fail, indexed = FALSE) {
  names <- g$nodes
  if (!is.null(g$igraph) && (inherits(x, "igraph.vs") || is.numeric(x))) {
    id <- as.numeric(x)
    bad <- which(is.na(id) | id != round(id) | id < 1 | id > length(names))
    if (length(bad))
      fail("'", what, "' (", format(id[bad[1]]), if (length(id) > 1) paste0(", position ", bad[1]),
           ") is not a vertex id of the graph: its ids run from 1 to ", length(names),
           .class = "kpaths_unknown_node")
    return(as.integer(id))
  }
  if (!is.atomic(x)) fail("'", what, "' must be a single node name")
  if (length(x) == 1 && is.na(x)) fail("'", what, "' must be a single node name")
  if (anyNA(x)) fail("'", what, "' holds NA at position ", which(is.na(x))[1])
  x <- node_text(x)
  pos <- find_names(x, g, indexed)
  # A number written otherwise ("1e5", "100000.0") names the node of that number.
  retry <- which(is.na(pos) & grepl(number_pattern, x))
  # Both as we write numbers and as as.character() does (igraph's names).
  for (write in list(node_text, as.character)) {
    if (!length(retry)) break
    again <- write(suppressWarnings(as.numeric(x[retry])))
    changed <- again != x[retry]
    if (any(changed)) pos[retry[changed]] <- find_names(again[changed], g, indexed)
    retry <- retry[is.na(pos[retry])]
  }
  bad <- which(is.na(pos))
  if (length(bad))
    fail("'", what, "' (\"", x[bad[1]], "\"", if (length(x) > 1) paste0(", position ", bad[1]),
         ") is not a node of the graph", unknown_node_hint(x[bad[1]], names),
         if (!is.null(g$end_columns))
           sprintf(" (its nodes are the values of the columns '%s' and '%s')",
                   g$end_columns[1], g$end_columns[2]),
         .class = "kpaths_unknown_node")
  pos
}

find_names <- function(x, g, indexed) {
  names <- g$nodes
  # The states of a state graph are found by their digits.
  pos <- .Call("kpaths_name_find", names, NULL, x, PACKAGE = "kpaths")
  if (is.null(pos) && indexed) pos <- indexed_positions(x, g)
  # A few names against many: a scan each, without hashing every name.
  if (is.null(pos))
    pos <- if (length(x) <= 4) vapply(x, function(one) which(names == one)[1], 0L, USE.NAMES = FALSE)
           else match(x, names)
  pos
}

# Node names of ids as users write them: whole numbers in full, never in
# scientific notation (as.character(1e5) is "1e+05"), so that 100000, 1e5
# and "100000" name the same node.
node_text <- function(x) {
  if (!is.double(x)) return(as.character(x))
  # R writes the texts when they are read, as this option was when asked.
  old <- options(scipen = 100)
  on.exit(options(old))
  as.character(x + 0)  # -0 is 0
}

# The positions of the names x among the nodes of a graph object, by the
# hash index of its names that it keeps (made on first need); NULL where the
# names must be compared by R.
indexed_positions <- function(x, g) {
  index <- g$native$index
  if (is.null(index)) {
    index <- .Call("kpaths_name_index", g$nodes, PACKAGE = "kpaths")
    g$native$index <- if (is.null(index)) FALSE else index
  }
  if (isFALSE(index)) return(NULL)
  .Call("kpaths_name_find", g$nodes, index, x, PACKAGE = "kpaths")
}

number_pattern <- "^[-+]?[0-9]+(\\.[0-9]*)?([eE][-+]?[0-9]+)?$"

# For a name: up to three close names. For a number: the range of the
# numeric node names, since numbers a few edits apart are not near misses.
unknown_node_hint <- function(x, names) {
  if (!is.null(.Call("kpaths_name_find", names, NULL, character(0), PACKAGE = "kpaths")))
    return(sprintf("; its states are strings of %d digits", nchar(names[1])))
  if (grepl(number_pattern, x)) {
    numbers <- suppressWarnings(as.numeric(names[grepl(number_pattern, names)]))
    if (length(numbers) == 0) return("")
    return(paste0("; its numeric node names run from ", node_text(min(numbers)), " to ",
                  node_text(max(numbers))))
  }
  close <- close_names(x, names)
  if (length(close)) paste0("; did you mean ", paste0("\"", close, "\"", collapse = ", "), "?")
  else ""
}

# Up to three names within a few edits of x, nearest first.
close_names <- function(x, names) {
  if (length(names) > 50000)
    names <- names[tolower(substr(names, 1, 1)) == tolower(substr(x, 1, 1))]
  if (length(names) == 0) return(character(0))
  d <- drop(utils::adist(x, names, ignore.case = TRUE))
  keep <- which(d <= max(2, nchar(x) %/% 3))
  names[keep[order(d[keep])]][seq_len(min(3, length(keep)))]
}
