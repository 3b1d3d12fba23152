# Bad calls of every entry point, each in its own R process: a crash shows as
# a failure, and every call must end in a readable R error (or, for the rows
# that have an answer, in the right answer).
skip_on_os("windows")  # children run under sh with ulimit
skip_on_cran()  # two hundred R processes

# A .Call of a routine with the given arguments, as an expression.
native <- function(routine, args) {
  as.call(c(list(as.name(".Call"), routine), args, list(PACKAGE = "kpaths")))
}

# Valid arguments of each routine; one argument at a time is replaced.
valid_args <- list(
  bozghale = list(c("a", "b", "c"), 3L, c("a~b", "b~c"), c(1, 2), 2L, 1L, "a", "c", 2L),
  kpaths_state_graph = list("11", 2L, NULL, NULL),
  kpaths_digit_strings = list(3L, 3L, 2L))

with_arg <- function(routine, position, value) {
  args <- valid_args[[routine]]
  args[position] <- list(value)
  native(routine, args)
}

# One row: the call, and either the pattern its error message must match or
# a check of its value.
bad <- function(call, error, seconds = NULL) list(call = call, error = error, seconds = seconds)
# A call that may either answer or refuse, but must end normally.
either <- function(call) list(call = call)
sound <- function(call, check, label) list(call = call, check = check, label = label)

# The native routines and their argument counts; rows are made for those
# the installed build has.
arities <- c(bozghale = 9L, kpaths_state_graph = 4L,
             kpaths_digit_strings = 3L, kpaths_graph_new = 6L, kpaths_graph_query = 14L,
             kpaths_graph_release = 1L, kpaths_graph_alive = 1L, kpaths_number_ids = 3L,
             kpaths_name_index = 1L, kpaths_name_find = 3L, kpaths_iterator_new = 10L,
             kpaths_iterator_next = 4L, kpaths_iterator_state = 1L, kpaths_iterator_drop = 4L,
             kpaths_graph_matches = 6L)
has <- function(routine) is.loaded(routine, PACKAGE = "kpaths")
present <- names(arities)[vapply(names(arities), has, NA)]
when <- function(routine, rows) if (has(routine)) rows else list()

arity_rows <- unlist(lapply(present, function(routine) {
  n <- arities[[routine]]
  lapply(setdiff(unique(c(0L, 1L, 2L, n - 1L, n + 1L)), n), function(m) {
    bad(native(routine, rep(list(1), m)), "number of arguments|arguments")
  })
}), recursive = FALSE)

bz_rows <- list(
  bad(with_arg("bozghale", 1, NULL), "nodeNames"),
  bad(with_arg("bozghale", 1, 1:3), "nodeNames"),
  bad(with_arg("bozghale", 1, c("a", NA, "c")), "nodeNames.*NA|NA.*nodeNames"),
  bad(with_arg("bozghale", 1, factor(c("a", "b", "c"))), "nodeNames"),
  bad(with_arg("bozghale", 1, c("a", "b", "a")), "repeated"),
  bad(with_arg("bozghale", 2, "3"), "nodeCount"),
  bad(with_arg("bozghale", 2, NA), "nodeCount"),
  bad(with_arg("bozghale", 2, NA_integer_), "nodeCount"),
  bad(with_arg("bozghale", 2, 0L), "nodeCount"),
  bad(with_arg("bozghale", 2, -1L), "nodeCount"),
  bad(with_arg("bozghale", 2, 4L), "nodeCount"),
  bad(with_arg("bozghale", 2, 1e10), "nodeCount"),
  bad(with_arg("bozghale", 2, .Machine$integer.max), "nodeCount"),
  bad(with_arg("bozghale", 2, factor(3)), "nodeCount"),
  bad(with_arg("bozghale", 2, integer(0)), "nodeCount"),
  bad(with_arg("bozghale", 2, NULL), "nodeCount"),
  bad(with_arg("bozghale", 3, NULL), "edgeLabels"),
  bad(with_arg("bozghale", 3, 1:2), "edgeLabels"),
  bad(with_arg("bozghale", 3, c("a~b", NA)), "edgeLabels"),
  bad(with_arg("bozghale", 3, c("ab", "b~c")), "label 1"),
  bad(with_arg("bozghale", 3, c("a~b", "~")), "label 2"),
  bad(with_arg("bozghale", 4, 1:2), "edgeWeights"),
  bad(with_arg("bozghale", 4, c(1, NA)), "edgeWeights"),
  bad(with_arg("bozghale", 4, c(NaN, 1)), "edgeWeights"),
  bad(with_arg("bozghale", 4, c(1, -Inf)), "edgeWeights"),
  bad(with_arg("bozghale", 4, c("1", "2")), "edgeWeights"),
  bad(with_arg("bozghale", 4, 1), "edgeWeights|edgeCount"),
  bad(with_arg("bozghale", 5, 3L), "edgeCount"),
  bad(with_arg("bozghale", 5, 1e10), "edgeCount"),
  bad(with_arg("bozghale", 5, .Machine$integer.max), "edgeCount"),
  bad(with_arg("bozghale", 5, NA_integer_), "edgeCount"),
  bad(with_arg("bozghale", 5, factor(2)), "edgeCount"),
  bad(with_arg("bozghale", 6, NA), "directed"),
  bad(with_arg("bozghale", 6, "yes"), "directed"),
  bad(with_arg("bozghale", 6, NULL), "directed"),
  bad(with_arg("bozghale", 7, NULL), "fromNode"),
  bad(with_arg("bozghale", 7, NA_character_), "fromNode"),
  bad(with_arg("bozghale", 7, character(0)), "fromNode"),
  bad(with_arg("bozghale", 7, list("a")), "fromNode"),
  bad(with_arg("bozghale", 8, NA), "toNode"),
  bad(with_arg("bozghale", 9, NA_real_), "'k'"),
  bad(with_arg("bozghale", 9, "2"), "'k'"),
  bad(with_arg("bozghale", 9, factor(2)), "'k'"),
  bad(with_arg("bozghale", 9, NULL), "'k'"))

# Graph objects: made, queried with every argument wrong in turn, released
# and queried again, saved and read back; pointers that are not graphs.
make_graph <- quote(p <- .Call("kpaths_graph_new", c("a", "b", "c"), 1:2, 2:3, c(1, 2), 1L, 64,
                              PACKAGE = "kpaths"))
graph_query_args <- list(quote(p), c("a", "b", "c"), 1L, 3L, 2L, Inf, FALSE, 1e8, FALSE, 1L, NULL,
                         -1, Inf, 0)
on_graph <- function(...) as.call(c(list(as.name("{"), make_graph), list(...)))
graph_query_with <- function(position, value) {
  args <- graph_query_args
  args[position] <- list(value)
  on_graph(native("kpaths_graph_query", args))
}
# an external pointer that is not a graph
dll_handle <- quote(getNamespaceInfo("kpaths", "DLLs")$kpaths[["handle"]])
valid_args$kpaths_graph_new <- list(c("a", "b", "c"), 1:2, 2:3, c(1, 2), 1L, 64)
gr_rows <- when("kpaths_graph_new", list(
  bad(with_arg("kpaths_graph_new", 1, NULL), "nodeNames"),
  bad(with_arg("kpaths_graph_new", 1, character(0)), "nodeNames"),
  bad(with_arg("kpaths_graph_new", 2, c(1, 2)), "'from'"),
  bad(with_arg("kpaths_graph_new", 2, factor(1:2)), "'from'"),
  bad(with_arg("kpaths_graph_new", 2, c(1L, 4L)), "'from'"),
  bad(with_arg("kpaths_graph_new", 2, c(NA, 1L)), "'from'"),
  bad(with_arg("kpaths_graph_new", 3, 2L), "'to'"),
  bad(with_arg("kpaths_graph_new", 4, c(1, NA)), "weights"),
  bad(with_arg("kpaths_graph_new", 4, 1:2), "weights"),
  bad(with_arg("kpaths_graph_new", 4, c(-Inf, 1)), "weights"),
  bad(with_arg("kpaths_graph_new", 5, NA), "directed"),
  bad(with_arg("kpaths_graph_new", 6, NA), "cacheMb"),
  bad(with_arg("kpaths_graph_new", 6, -1), "cacheMb"),
  bad(graph_query_with(1, 1), "graph"),
  bad(graph_query_with(1, NULL), "graph"),
  bad(graph_query_with(1, dll_handle), "graph"),
  bad(on_graph(quote(.Call("kpaths_graph_release", p, PACKAGE = "kpaths")),
               native("kpaths_graph_query", graph_query_args)), "graph is gone|released"),
  bad(on_graph(quote(p <- unserialize(serialize(p, NULL))),
               native("kpaths_graph_query", graph_query_args)), "graph is gone|saved"),
  bad(graph_query_with(2, c("a", "b")), "nodeNames"),
  bad(graph_query_with(2, NULL), "nodeNames"),
  bad(graph_query_with(3, 0L), "starts"),
  bad(graph_query_with(3, NA_integer_), "starts"),
  bad(graph_query_with(3, 1), "starts"),
  bad(graph_query_with(3, c(1L, 2L)), "starts|targets"),
  bad(graph_query_with(4, 4L), "targets"),
  bad(graph_query_with(5, NA), "'k'"),
  bad(graph_query_with(5, "2"), "'k'"),
  bad(graph_query_with(5, factor(2)), "'k'"),
  bad(graph_query_with(6, NA), "maxCost"),
  bad(graph_query_with(7, NA), "requireFinite"),
  bad(graph_query_with(8, NA), "maxArcs"),
  bad(graph_query_with(8, -1), "maxArcs"),
  bad(graph_query_with(9, NA), "simple"),
  bad(graph_query_with(10, NA), "threads"),
  bad(graph_query_with(10, 0L), "threads"),
  bad(graph_query_with(11, 1), "progress"),
  bad(graph_query_with(12, NA), "maxOverlap"),
  bad(graph_query_with(12, 2), "maxOverlap"),
  bad(graph_query_with(13, 0.5), "maxStretch"),
  bad(graph_query_with(14, -1), "effort"),
  # an error raised by the progress callback while pairs run on threads
  bad(on_graph(native("kpaths_graph_query", list(quote(p), c("a", "b", "c"), c(1L, 2L, 1L),
                                                 c(3L, 3L, 2L), 2L, Inf, FALSE, 1e8, FALSE, 2L,
                                                 quote(function(done, total) stop("boom")),
                                                 -1, Inf, 0))),
      "boom"),
  either(native("kpaths_graph_matches", list(1, "a", 1L, 1L, 1, 1L))),
  either(native("kpaths_graph_matches", list(dll_handle, NULL, NULL, NULL, NULL, NULL))),
  either(on_graph(native("kpaths_graph_matches", list(quote(p), 1, NULL, NA, "x", list())))),
  either(on_graph(quote(p <- unserialize(serialize(p, NULL))),
                  native("kpaths_graph_matches", list(quote(p), c("a", "b", "c"), 1:2, 2:3,
                                                      c(1, 2), 1L)))),
  either(native("kpaths_graph_release", list(1))),
  either(native("kpaths_graph_alive", list("x"))),
  either(native("kpaths_graph_alive", list(dll_handle))),
  either(native("kpaths_graph_release", list(dll_handle)))))
ids_rows <- when("kpaths_number_ids", list(
  either(native("kpaths_number_ids", list(NULL, c(1, 2), 3))),
  either(native("kpaths_number_ids", list(NULL, c(1, NA), c(2, 3)))),
  either(native("kpaths_number_ids", list(NULL, factor(1:2), c(2, 3)))),
  either(native("kpaths_number_ids", list(list(1), c(1, 2), c(2, 3)))),
  either(native("kpaths_number_ids", list(NULL, c(1e10, 2), c(2, 3)))),
  either(native("kpaths_number_ids", list(NULL, "a", "b"))),
  either(native("kpaths_number_ids", list(1:3, 1:2, 2:3)))))
# The index of a name table, and a search with indexes of other tables or
# none: NULL or positions, never a fault.
bytes_name <- local({
  x <- "a\xff"
  Encoding(x) <- "bytes"
  x
})
name_index <- if (has("kpaths_name_index")) .Call("kpaths_name_index", c("a", "b"))
names_rows <- when("kpaths_name_find", list(
  either(native("kpaths_name_index", list(NULL))),
  either(native("kpaths_name_index", list(1:3))),
  either(native("kpaths_name_index", list(c("a", NA)))),
  either(native("kpaths_name_index", list(bytes_name))),
  either(native("kpaths_name_find", list(c("a", "b"), name_index, bytes_name))),
  either(native("kpaths_name_find", list(c("a", "b"), name_index, c("b", NA, "z")))),
  either(native("kpaths_name_find", list(c("a", "b", "c"), name_index, "a"))),
  either(native("kpaths_name_find", list(c("a", "b"), rep(99L, 16), "a"))),
  either(native("kpaths_name_find", list(c("a", "b"), rep(-1L, 16), "a"))),
  either(native("kpaths_name_find", list(c("a", "b"), name_index, 1))),
  either(native("kpaths_name_find", list(c("a", "b"), 1.5, "a"))),
  either(native("kpaths_name_find", list(1:2, name_index, "a")))))

# Iterators: made on a graph, advanced with every argument wrong in turn;
# read back, or on a graph released under them; pointers that are not ones.
make_iterator <- quote(it <- .Call("kpaths_iterator_new", p, c("a", "b", "c"), 1L, 3L, 0L, Inf, 1, Inf, 0, 1L,
                                   PACKAGE = "kpaths"))
on_iterator <- function(...) on_graph(make_iterator, ...)
iterator_next_with <- function(position, value) {
  args <- list(quote(it), c("a", "b", "c"), 2, 1e8)
  args[position] <- list(value)
  on_iterator(native("kpaths_iterator_next", args))
}
it_rows <- when("kpaths_iterator_new", list(
  bad(on_graph(native("kpaths_iterator_new", list(1, c("a", "b", "c"), 1L, 3L, 0L, Inf, 1, Inf, 0, 1L))),
      "graph"),
  bad(on_graph(native("kpaths_iterator_new", list(quote(p), "a", 1L, 3L, 0L, Inf, 1, Inf, 0, 1L))), "nodeNames"),
  bad(on_graph(native("kpaths_iterator_new", list(quote(p), c("a", "b", "c"), 0L, 3L, 0L, Inf, 1, Inf, 0, 1L))),
      "node positions"),
  bad(on_graph(native("kpaths_iterator_new", list(quote(p), c("a", "b", "c"), 1L, NA, 0L, Inf, 1, Inf, 0, 1L))),
      "NA"),
  bad(on_graph(native("kpaths_iterator_new", list(quote(p), c("a", "b", "c"), 1L, 3L, 7L, Inf, 1, Inf, 0, 1L))),
      "'mode'"),
  bad(on_graph(native("kpaths_iterator_new", list(quote(p), c("a", "b", "c"), 1L, 3L, 0L, NULL, 1, Inf, 0, 1L))),
      "maxCost"),
  bad(on_graph(native("kpaths_iterator_new", list(quote(p), c("a", "b", "c"), 1L, 3L, 2L, Inf, 1.5,
                                                  Inf, 0, 1L))), "'max_overlap'"),
  bad(on_graph(native("kpaths_iterator_new", list(quote(p), c("a", "b", "c"), 1L, 3L, 0L, Inf, 1,
                                                  0.5, 0, 1L))), "'max_stretch'"),
  bad(on_graph(native("kpaths_iterator_new", list(quote(p), c("a", "b", "c"), 1L, 3L, 2L, Inf, 0.5,
                                                  Inf, NA, 1L))), "'effort'"),
  bad(on_graph(native("kpaths_iterator_new", list(quote(p), c("a", "b", "c"), 1L, 3L, 2L, Inf, 0.5,
                                                  Inf, 0, 0L))), "'threads'"),
  bad(iterator_next_with(1, quote(p)), "not an iterator"),
  bad(iterator_next_with(1, dll_handle), "not an iterator"),
  bad(iterator_next_with(2, NULL), "nodeNames"),
  bad(iterator_next_with(3, NA), "'n'"),
  bad(iterator_next_with(3, -2), "'n'"),
  bad(iterator_next_with(3, "2"), "'n'"),
  bad(iterator_next_with(4, -1), "maxArcs"),
  bad(on_iterator(quote(it <- unserialize(serialize(it, NULL))),
                  native("kpaths_iterator_next", list(quote(it), c("a", "b", "c"), 2, 1e8))),
      "saved and read back"),
  bad(on_iterator(quote(.Call("kpaths_graph_release", p, PACKAGE = "kpaths")),
                  native("kpaths_iterator_next", list(quote(it), c("a", "b", "c"), 2, 1e8))),
      "graph of this iterator is gone"),
  bad(native("kpaths_iterator_state", list(1)), "not an iterator"),
  bad(native("kpaths_iterator_drop", list(1, 0, 1, NULL)), "not an iterator"),
  bad(on_iterator(native("kpaths_iterator_drop", list(quote(it), NA, 1, NULL))), "'given'"),
  bad(on_iterator(native("kpaths_iterator_drop", list(quote(it), 0, -1, NULL))), "'n'"),
  either(on_iterator(quote(.Call("kpaths_graph_release", p, PACKAGE = "kpaths")),
                     native("kpaths_iterator_state", list(quote(it)))))))

sg_rows <- list(
  bad(with_arg("kpaths_state_graph", 1, NULL), "state"),
  bad(with_arg("kpaths_state_graph", 1, NA_character_), "state"),
  bad(with_arg("kpaths_state_graph", 1, c("1", "1")), "state"),
  bad(with_arg("kpaths_state_graph", 1, 11), "state"),
  bad(with_arg("kpaths_state_graph", 1, "13"), "digit"),
  bad(with_arg("kpaths_state_graph", 1, strrep("1", 30)), "non-zero digits"),
  bad(with_arg("kpaths_state_graph", 2, NA_integer_), "base"),
  bad(with_arg("kpaths_state_graph", 2, 1L), "base"),
  bad(with_arg("kpaths_state_graph", 2, 129L), "base"),
  bad(with_arg("kpaths_state_graph", 2, "2"), "base"),
  bad(with_arg("kpaths_state_graph", 2, factor(2)), "base"),
  bad(with_arg("kpaths_state_graph", 2, 1e10), "base"),
  bad(native("kpaths_state_graph", list("11", 2L, "01", NULL)), "sizes"),
  bad(native("kpaths_state_graph", list("11", 2L, NULL, 1)), "sizes"),
  bad(native("kpaths_state_graph", list("11", 2L, c("01", "10"), 1)), "sizes"),
  bad(native("kpaths_state_graph", list("11", 2L, NA_character_, 1)), "sizes"),
  bad(native("kpaths_state_graph", list("11", 2L, "01", NA_real_)), "sizes"),
  bad(native("kpaths_state_graph", list("11", 2L, "01", 1L)), "sizes"),
  # digits from base 79 on would be "~" (which splits labels) and non-ASCII bytes
  bad(native("kpaths_state_graph", list("~", 79L, NULL, NULL)), "base"),
  bad(native("kpaths_state_graph", list(rawToChar(as.raw(c(128, 49))), 81L, NULL, NULL)),
      "base"))

ds_rows <- list(
  bad(with_arg("kpaths_digit_strings", 1, NA_integer_), "length"),
  bad(with_arg("kpaths_digit_strings", 1, -1L), "length"),
  bad(with_arg("kpaths_digit_strings", 1, "3"), "length"),
  bad(with_arg("kpaths_digit_strings", 1, factor(3)), "length"),
  bad(with_arg("kpaths_digit_strings", 2, 1L), "base"),
  bad(with_arg("kpaths_digit_strings", 2, 200L), "base"),
  bad(with_arg("kpaths_digit_strings", 3, 4L), "non_zeros"),
  bad(with_arg("kpaths_digit_strings", 3, -1L), "non_zeros"),
  bad(with_arg("kpaths_digit_strings", 3, NULL), "non_zeros"),
  bad(native("kpaths_digit_strings", list(40L, 2L, 20L)), "digit strings number|allowed"),
  # few strings, but far too much text: refused before allocating it
  bad(native("kpaths_digit_strings", list(100000L, 2L, 1L)), "size|text|characters"),
  bad(native("kpaths_digit_strings", list(.Machine$integer.max, 2L, 0L)),
      "size|text|characters"))

kb_graph <- quote(data.frame(from = c("a", "a", "b"), to = c("b", "c", "c"), weight = c(1, 3, 1)))
kb <- function(...) as.call(c(list(as.name("k_best_paths")), list(...)))
kb_rows <- list(
  bad(kb(NULL, "a", "c"), "'graph'"),
  bad(kb(1:3, "a", "c"), "'graph'"),
  bad(kb(list(), "a", "c"), "'graph'"),
  bad(kb(quote(data.frame(x = 1:3)), "a", "c"), "'graph'"),
  bad(kb(quote(data.frame(from = c("a", NA), to = c("b", "c"))), "a", "c"), "NA"),
  bad(kb(quote(data.frame(from = "a", to = "b", weight = "1")), "a", "b"), "weight"),
  bad(kb(quote(data.frame(from = "a", to = "b", weight = NA)), "a", "b"), "weight"),
  bad(kb(quote(data.frame(from = "a", to = "b", weight = NaN)), "a", "b"), "weight"),
  bad(kb(quote(data.frame(from = "a", to = "b", weight = -Inf)), "a", "b"), "weight"),
  bad(kb(c("a~b", "bc"), "a", "c", weights = c(1, 1)), "label 2"),
  bad(kb("a~b", "a", "b"), "weights"),
  bad(kb("a~b", "a", "b", weights = c(1, 2)), "weights"),
  bad(kb("a~b", "a", "b", weights = "1"), "weights"),
  bad(kb(kb_graph, NA, "c"), "'from'"),
  bad(kb(kb_graph, list("a"), "c"), "'from'"),
  bad(kb(kb_graph, "a", "zz"), "'to'.*not a node"),
  bad(kb(kb_graph, "a", "c", k = 0), "'k'"),
  bad(kb(kb_graph, "a", "c", k = -1), "'k'"),
  bad(kb(kb_graph, "a", "c", k = 1.5), "'k'"),
  bad(kb(kb_graph, "a", "c", k = NA), "'k'"),
  bad(kb(kb_graph, "a", "c", k = "2"), "'k'"),
  bad(kb(kb_graph, "a", "c", k = factor(2)), "'k'"),
  bad(kb(kb_graph, "a", "c", k = c(1, 2)), "'k'"),
  bad(kb(quote(data.frame(from = c("a", "b", "b"), to = c("b", "a", "c"), weight = 1)), "a", "c",
         k = Inf), "max_cost"),
  bad(kb(kb_graph, "a", "c", max_cost = NA), "max_cost"),
  bad(kb(kb_graph, "a", "c", max_cost = "5"), "max_cost"),
  bad(kb(kb_graph, "a", "c", directed = NA), "directed"),
  bad(kb(kb_graph, "a", "c", directed = "yes"), "directed"),
  bad(kb(kb_graph, "a", "c", nodes = NA), "nodes"),
  bad(kb(kb_graph, "a", "c", weights = c(1, 1)), "weights"),
  bad(kb(kb_graph, "a", "c", 3, 4), "unknown arguments"),
  bad(kb(kb_graph, "a", "c", wieght = "w"), "unknown arguments.*wieght"))

st <- function(...) as.call(c(list(as.name("state_graph")), list(...)))
ds <- function(...) as.call(c(list(as.name("digit_strings")), list(...)))
r_state_rows <- list(
  bad(st(NA_character_), "'state'"),
  bad(st(11), "'state'"),
  bad(st(character(0)), "'state'"),
  bad(st("12"), "digit"),
  bad(st("11", base = 1), "base"),
  bad(st("11", base = 129), "base"),
  bad(st("11", base = NA), "base"),
  bad(st("11", base = 2.5), "base"),
  bad(st("11", base = "2"), "base"),
  bad(st("11", base = factor(2)), "base"),
  bad(st("11", sizes = c(1, 2)), "sizes"),
  bad(st("11", sizes = c("01" = NA)), "sizes"),
  bad(st("11", sizes = c("01" = "1")), "sizes"),
  bad(st(strrep("1", 30)), "non-zero digits"),
  bad(st("1", base = 79), "base"),
  bad(st("~", base = 79), "base"),
  bad(st(rawToChar(as.raw(c(128, 49))), base = 81), "base"),
  bad(ds(-1, 2, 0), "length"),
  bad(ds(NA, 2, 0), "length"),
  bad(ds(3, 2, 4), "non_zeros"),
  bad(ds(3, 1, 1), "base"),
  bad(ds(3, 200, 1), "base"),
  bad(ds(3, factor(2), 1), "base"),
  bad(ds(3, 2, 1.5), "non_zeros"),
  bad(ds(1e10, 2, 0), "length"),
  bad(ds(1e5, 2, 1), "size|text|characters"),
  bad(ds(1e9, 2, 0), "size|text|characters"))

# The rows of issue 8's table and its first two faults, with their sound
# behaviour: negative cycles are an error, +Inf arcs are on no path.
negative_cycle <- "a cycle of negative total weight"
no_nan <- function(cost) !anyNA(cost)
issue_rows <- list(
  bad(quote(k_best_paths(data.frame(from = c("a", "b"), to = c("c", "c"), weight = c(-2, 1e308)),
                         "a", "b", k = Inf, max_cost = 1e308, directed = FALSE)), negative_cycle),
  bad(quote(k_best_paths(c("s~t", "s~s"), "s", "t", weights = c(-1e308, -1e308), nodes = "x")),
      negative_cycle),
  bad(quote(k_best_paths(data.frame(from = c("a", "b"), to = c("c", "c"), weight = c(-2, 1e308)),
                         "a", "b", k = 3, directed = FALSE)), negative_cycle),
  bad(quote(k_best_paths(c("b~b", "b~a"), "b", "b", k = 5, weights = c(-1e308, 1), nodes = "c")),
      negative_cycle),
  sound(quote(k_best_paths(data.frame(from = c(1, 2), to = c(2, 2), weight = c(1, 0)), 1, 2,
                           k = 3, directed = FALSE)),
        # every walk costs 1: the edge alone, then with the loop once, twice, ...
        function(v) length(v$edges) == 3 && !anyDuplicated(v$edges) &&
          identical(v$cost, c(1, 1, 1)) && list(1L) %in% v$edges && list(c(1L, 2L)) %in% v$edges,
        "an undirected self-loop is one arc: walks come back once each"),
  sound(quote(k_best_paths(c("s~t", "t~t", "a~b"), "s", "t", k = Inf, max_cost = 5,
                           weights = c(1, Inf, -1))),
        function(v) identical(v$cost, 1) && identical(v$edges, list(1L)),
        "an arc of weight +Inf is on no path: one path of cost 1"),
  sound(quote(k_best_paths(c("s~t", "s~t", "s~t", "s~t"), "s", "t", k = 4,
                           weights = c(1, Inf, Inf, 2))),
        function(v) identical(v$cost, c(1, 2)) && identical(v$edges, list(1L, 4L)),
        "+Inf arcs are absent: costs 1 2, never NaN"),
  bad(quote(k_best_paths(state_graph("~", base = 79), "0", "~")), "base"),
  bad(quote(state_graph(rawToChar(as.raw(c(128, 49))), base = 81)), "base"),
  bad(quote(digit_strings(1e5, 2, 1)), "size|text|characters"),
  # the result's size is bounded, checked as paths are produced
  bad(quote({
    options(kpaths.max_result_arcs = 1e5)
    n <- 20
    id <- function(r, c) (r - 1) * n + c
    right <- expand.grid(r = 1:n, c = 1:(n - 1))
    down <- expand.grid(r = 1:(n - 1), c = 1:n)
    g <- data.frame(from = c(id(right$r, right$c), id(down$r, down$c)),
                    to = c(id(right$r, right$c + 1), id(down$r + 1, down$c)))
    k_best_paths(g, 1, n * n, k = 1e7, directed = FALSE, weight = NULL)
  }), "kpaths.max_result_arcs", seconds = 10),
  bad(quote({
    options(kpaths.max_result_arcs = 1e5)
    k_best_paths(c("a~b", "b~a"), "a", "b", k = 1e9, weights = c(1, 1))
  }), "kpaths.max_result_arcs"),
  bad(quote({
    options(kpaths.max_result_arcs = 1e5)
    .Call("bozghale", c("a", "b"), 2L, c("a~b", "b~a"), c(1, 1), 2L, 1L, "a", "b", 1e9,
          PACKAGE = "kpaths")
  }), "kpaths.max_result_arcs"))

rows <- c(arity_rows, bz_rows, gr_rows, ids_rows, names_rows, it_rows, sg_rows, ds_rows, kb_rows,
          r_state_rows, issue_rows)
codes <- vapply(rows, function(r) paste(deparse(r$call, width.cutoff = 500L), collapse = "\n"), "")

# Messages of C++ internals or of other subsystems are not for users.
internal_text <- "std::|basic_string|vector::|bad_alloc|NumberGenerator|what\\(\\)|^$"

test_that("every registered native routine has rows in the table", {
  registered <- names(getDLLRegisteredRoutines("kpaths")$.Call)
  expect_true(all(registered %in% names(arities)),
              info = paste(setdiff(registered, names(arities)), collapse = ", "))
})

test_that("bad calls of every entry point end in readable R errors, each in its own process", {
  # Each child may use 512 MB at most and 30 s: a runaway allocation or loop fails fast.
  jobs <- run_calls(codes, timeout = 30, vmem_mb = 512)
  for (i in seq_along(rows)) {
    row <- rows[[i]]
    job <- jobs[[i]]
    what <- codes[i]
    expect_child_ended(job, what)
    out <- job$result
    if (is.null(out)) next
    if (!is.null(row$error)) {
      expect(!is.null(out$error), sprintf("%s: no error; it returned %s", what,
                                          paste(format(out$value), collapse = " ")))
      if (is.null(out$error)) next
      expect(grepl(row$error, out$error),
             sprintf("%s: the error \"%s\" does not match \"%s\"", what, out$error, row$error))
      expect(!grepl(internal_text, out$error),
             sprintf("%s: the error \"%s\" shows internals", what, out$error))
      if (!is.null(row$seconds))
        expect(out$seconds < row$seconds,
               sprintf("%s: the error took %.1f s", what, out$seconds))
    } else if (is.null(row$check)) {
      if (!is.null(out$error))
        expect(!grepl(internal_text, out$error),
               sprintf("%s: the error \"%s\" shows internals", what, out$error))
    } else {
      expect(is.null(out$error), sprintf("%s: %s", what, out$error))
      if (!is.null(out$error)) next
      expect(isTRUE(row$check(out$value)),
             sprintf("%s: %s; got costs %s, edges %s", what, row$label,
                     paste(out$value$cost, collapse = " "),
                     paste(vapply(out$value$edges, paste, "", collapse = ","), collapse = " | ")))
    }
  }
})
