#' Show, tabulate, subset and summarise k best paths
#'
#' `print()` shows a table of the paths: rank, cost, number of arcs, for
#' alternatives (`max_overlap`) each one's `overlap` to two decimals, and the
#' path as `"a -> b -> c"`. It fits the console width (`getOption("width")`):
#' a long path wraps onto further lines under its row. Two different paths
#' never read the same: paths that pass the same nodes over parallel arcs
#' show their arcs' positions in the input, as `[edges 1 4 6]` (so does a
#' path that `x[i]` repeats).
#'
#' `format()` gives each path's text as `print()` shows it, unwrapped.
#' `as.data.frame()` gives one row per arc of every path, or with
#' `by = "path"` the table that `print()` shows. `summary()` gives the number
#' of paths, the range of their costs and of their lengths, and which pairs
#' have no path or stopped early. `x[i]` is a
#' `"kpaths"` result of the chosen paths, and of the pairs they belong to
#' (under their numbers; all the result's pairs when it keeps no path, of
#' which only those the query found no path for are said to have none),
#' `length()` the number of paths. A result of several pairs prints and
#' summarises the pairs without a path, and those whose search stopped at
#' the effort bound, too.
#'
#' @param x,object A `"kpaths"` result of [k_best_paths()]; for `print()` of
#'   a summary, the `"summary.kpaths"` object.
#' @param n The number of paths to print.
#' @param max_nodes Paths with more nodes are shortened to their first and
#'   last few nodes, with the number of nodes left out; a shortened text that
#'   would read like another path's is shown in full instead.
#' @param width The width to fit.
#' @param i The paths to keep: positions, negative positions or a logical
#'   vector, as for a vector.
#' @param by For `as.data.frame()`: `"arc"` for one row per arc of every
#'   path, `"path"` for one row per path, `"pair"` for one row per pair
#'   (pairs without a path too).
#' @param row.names,optional Not used; for compatibility with the generic.
#' @param ... For `as_tibble()`: passed on to `as.data.frame()` (`by`, say).
#'   Not used by the other methods.
#'
#' @return `print()` returns `x` invisibly. `format()`: a character vector,
#'   one text per path. `as.data.frame()` with `by = "arc"`: the columns
#'   `path`, `step`, `from`, `to`, `weight` and `edge` (the arc's position in
#'   the input), and `edge_name` (the row name of the arc's row) when the
#'   input data frame had row names other than `1..n`; with `by = "path"`:
#'   `rank`, `cost`, `arcs` and `path`, and `overlap` for a result of
#'   `max_overlap`; with `by = "pair"`: `pair`, `origin`, `destination`,
#'   `found` (the number of paths, 0 for a pair without one) and `best_cost`
#'   (NA without a path); every table leads with `pair`, `origin` and
#'   `destination`. `summary()`: a list of class `"summary.kpaths"` with
#'   `count`, `cost` (lowest and highest), `arcs` (a summary of the number of
#'   arcs per path), `nodes` (the number of distinct nodes on any path),
#'   `stopped` (for `max_overlap`: the pairs whose search ran out of effort,
#'   with the paths proven, or NULL), `found` (the paths of each pair,
#'   named by pair) and `unreached` (the numbers of the pairs without a
#'   path; a pair stopped before its first path is not among them).
#'   `length()`: an integer. `as_tibble()`: a tibble of the table of
#'   `as.data.frame()`.
#' @seealso [k_best_paths()], which makes the result; [plot()][plot.kpaths]
#'   to draw it; [path_size()] for the path sizes of its paths.
#' @name kpaths-methods
#' @examples
#' roads <- data.frame(from = c("a", "a", "b", "c", "b"),
#'                     to = c("b", "c", "c", "d", "d"),
#'                     weight = c(1, 4, 2, 1, 5))
#' res <- k_best_paths(roads, "a", "d", k = 3)
#' print(res)
#' summary(res)
#' res[2:3]
#' format(res)
#' as.data.frame(res)
#' as.data.frame(res, by = "path")
NULL

# The rank of each path: its own rank when the result carries one (a result
# of several pairs ranks within each pair), else its position.
path_ranks <- function(x) {
  rank <- unclass(x)$rank
  if (is.null(rank)) seq_len(length(x)) else rank
}

#' @rdname kpaths-methods
#' @export
format.kpaths <- function(x, max_nodes = Inf, ...) path_texts(x, seq_len(length(x)), max_nodes)

# The texts of the paths at the positions which. Two texts can only be equal
# for paths with as many nodes, so only those paths are compared with them:
# printing the first few of many paths stays cheap.
path_texts <- function(x, which, max_nodes) {
  x <- unclass(x)
  count <- lengths(x$nodes)
  peers <- which(count %in% count[which])
  nodes <- x$nodes[peers]
  full <- vapply(nodes, paste, "", collapse = " -> ")
  # Paths over the same nodes differ in their arcs (parallel arcs): name them.
  same <- full %in% full[duplicated(full)]
  tag <- character(length(peers))
  tag[same] <- vapply(x$edges[peers][same],
                      function(e) paste0(" [edges ", paste(e, collapse = " "), "]"), "")
  text <- paste0(full, tag)
  if (is.finite(max_nodes)) {
    long <- lengths(nodes) > max(max_nodes, 3)
    short <- text
    short[long] <- paste0(vapply(nodes[long], elide, "", max_nodes = max(max_nodes, 3)), tag[long])
    # A shortened text that stands for more than one path says too little.
    clash <- short %in% short[duplicated(short)] & long
    short[clash] <- text[clash]
    text <- short
  }
  text[match(which, peers)]
}

elide <- function(v, max_nodes) {
  head_n <- ceiling((max_nodes - 1) / 2)
  tail_n <- max_nodes - 1 - head_n
  left_out <- length(v) - head_n - tail_n
  paste(c(v[seq_len(head_n)], sprintf("... %d more", left_out),
          v[(length(v) - tail_n + 1):length(v)]), collapse = " -> ")
}

# Breaks a path text into lines of at most width characters, between nodes;
# every line after the first starts with "-> ".
wrap_path <- function(text, width) {
  parts <- strsplit(text, " -> ", fixed = TRUE)[[1]]
  n <- length(parts)
  if (n <= 1) return(text)
  # The first part of each line, found from the parts' sizes alone: lines
  # grown one by one made a path of a million arcs take hours to print.
  size <- nchar(parts, type = "width")  # wide characters take two columns
  starts <- integer(n)
  starts[1] <- 1L
  count <- 1L
  used <- size[1]
  for (i in 2:n) {
    if (used + 4 + size[i] > width && used > 3) {
      count <- count + 1L
      starts[count] <- i
      used <- 3 + size[i]
    } else {
      used <- used + 4 + size[i]
    }
  }
  starts <- starts[seq_len(count)]
  ends <- c(starts[-1] - 1L, n)
  lines <- vapply(seq_len(count), function(j) paste(parts[starts[j]:ends[j]], collapse = " -> "),
                  "")
  lines[-1] <- paste0("-> ", lines[-1])
  lines
}

header_line <- function(x) {
  count <- length(x)
  from <- attr(x, "from")
  graph <- if (isTRUE(attr(x, "directed"))) "directed" else "undirected"
  if (length(from) > 1) {
    none <- length(pairs_unreached(x))
    return(sprintf("<kpaths> %d %s of %d pairs%s (%s graph)", count,
                   if (count == 1) "path" else "paths", length(from),
                   if (none) sprintf(", %d without a path", none) else "", graph))
  }
  sprintf("<kpaths> %d %s from \"%s\" to \"%s\" (%s graph)", count,
          if (count == 1) "path" else "paths", from, attr(x, "to"), graph)
}

# The pair of each path: its own when the result carries them, else 1.
path_pairs <- function(x) {
  pair <- unclass(x)$pair
  if (is.null(pair)) rep(1L, length(x)) else pair
}

# The numbers of the pairs a result carries, in its order: 1..n, or for
# x[i] the numbers they had in the result it was taken from.
pair_numbers <- function(x) {
  p <- attr(x, "pairs")
  if (is.null(p)) seq_along(attr(x, "from")) else p
}

# Where pairs (by number) stand among the pairs a result carries.
pair_slots <- function(x, pair) match(pair, pair_numbers(x))

# The number of paths of each pair the result carries.
pair_found <- function(x) {
  found <- unclass(x)$found
  if (is.null(found)) tabulate(pair_slots(x, path_pairs(x)), length(attr(x, "from"))) else found
}

# The pairs (their slots) without a path. A pair whose search stopped at
# the effort bound before it proved a path may well have one. x[i] keeps
# which of its pairs the query found none for ("unreached"): its own count
# of a pair's paths is 0 also when it kept none of them.
pairs_unreached <- function(x) {
  gone <- attr(x, "unreached")
  none <- if (is.null(gone)) which(pair_found(x) == 0) else which(pair_numbers(x) %in% gone)
  none[!pair_numbers(x)[none] %in% attr(x, "stopped")$pair]
}

#' @rdname kpaths-methods
#' @export
print.kpaths <- function(x, n = 10, max_nodes = Inf, width = getOption("width"), ...) {
  if (!is.numeric(n) || length(n) != 1 || is.na(n) || n < 0)
    failing_in(sys.call())("'n' must be a number of paths, not negative")
  count <- length(x)
  cat(strwrap(header_line(x), width = width, exdent = 2), sep = "\n")
  if (count > 0) {
    shown <- seq_len(min(n, count))
    pairs <- path_pairs(x)
    # Several pairs: the paths of each under a line that names its ends.
    if (length(attr(x, "from")) > 1) {
      for (p in unique(pairs[shown])) {
        mine <- which(pairs == p)
        slot <- pair_slots(x, p)
        cat(sprintf("pair %d: \"%s\" to \"%s\", %d %s\n", p, attr(x, "from")[slot],
                    attr(x, "to")[slot], length(mine), if (length(mine) == 1) "path" else "paths"))
        print_table(x, intersect(shown, mine), max_nodes, width)
      }
    } else {
      print_table(x, shown, max_nodes, width)
    }
    if (count > length(shown)) cat(sprintf("... and %d more paths\n", count - length(shown)))
  }
  print_unreached(x, width)
  print_stopped(x, width)
  invisible(x)
}

# The pairs whose search stopped at the effort bound, with the paths each
# proved: a pair that proved none shows nowhere else.
print_stopped <- function(x, width) {
  table <- attr(x, "stopped")
  table <- table[table$pair %in% pair_numbers(x), , drop = FALSE]
  if (NROW(table) == 0) return(invisible())
  proven <- sprintf("%d proven path%s", table$proven, ifelse(table$proven == 1, "", "s"))
  text <- if (length(attr(x, "from")) < 2) {
    sprintf("the search stopped at the effort bound after %s", proven)
  } else {
    shown <- utils::head(seq_len(nrow(table)), 5)
    sprintf("stopped at the effort bound: %s%s",
            paste(sprintf("pair %d (\"%s\" to \"%s\") after %s", table$pair[shown],
                          table$origin[shown], table$destination[shown], proven[shown]),
                  collapse = ", "),
            if (nrow(table) > 5) sprintf(" and %d more", nrow(table) - 5) else "")
  }
  cat(strwrap(text, width = width, exdent = 2), sep = "\n")
}

# The pairs of a result of several pairs that have no path.
print_unreached <- function(x, width) {
  if (length(attr(x, "from")) < 2) return(invisible())
  none <- pairs_unreached(x)
  if (length(none) == 0) return(invisible())
  shown <- utils::head(none, 5)
  text <- sprintf("no path for %d %s: %s%s", length(none), if (length(none) == 1) "pair" else "pairs",
                  paste(sprintf("pair %d (\"%s\" to \"%s\")", pair_numbers(x)[shown],
                                attr(x, "from")[shown], attr(x, "to")[shown]), collapse = ", "),
                  if (length(none) > 5) sprintf(" and %d more", length(none) - 5) else "")
  cat(strwrap(text, width = width, exdent = 2), sep = "\n")
}

# The table of the paths at the positions shown.
print_table <- function(x, shown, max_nodes, width) {
  table <- data.frame(rank = path_ranks(x)[shown], cost = x$cost[shown],
                      arcs = lengths(x$best.paths)[shown],
                      path = path_texts(x, shown, max_nodes), stringsAsFactors = FALSE)
  cols <- list(rank = format(table$rank), cost = format(table$cost), arcs = format(table$arcs))
  # Alternatives show how much each shares with those before it.
  if (!is.null(x$overlap)) cols$overlap <- formatC(x$overlap[shown], format = "f", digits = 2)
  cols <- Map(function(v, name) formatC(c(name, v), width = max(nchar(c(name, v)))),
              cols, names(cols))
  left <- do.call(paste, unname(cols))
  offset <- nchar(left[1]) + 1
  # With little room beside the columns, paths go on lines of their own.
  beside <- width - offset >= 30
  path_width <- if (beside) width - offset else width - 4
  cat(left[1], " path\n", sep = "")
  for (r in seq_along(shown)) {
    lines <- wrap_path(table$path[r], path_width)
    if (beside) {
      cat(left[r + 1], " ", lines[1], "\n", sep = "")
      rest <- lines[-1]
      if (length(rest)) cat(paste0(strrep(" ", offset), rest, "\n"), sep = "")
    } else {
      cat(left[r + 1], "\n", paste0("    ", lines, "\n"), sep = "")
    }
  }
}

#' @rdname kpaths-methods
#' @export
length.kpaths <- function(x) length(unclass(x)$best.paths)

#' @rdname kpaths-methods
#' @export
`[.kpaths` <- function(x, i) {
  if (missing(i)) return(x)
  keep <- seq_len(length(x))[i]
  if (anyNA(keep))
    stop(kpaths_error(sprintf("the result has %d paths; 'i' asks for others", length(x)),
                      "kpaths_bad_argument", sys.call()))
  # Every field but found holds one entry per path, whatever fields a
  # result has; the subset carries the pairs of its paths (all of them
  # when it keeps none), under their numbers.
  fields <- unclass(x)
  pair <- path_pairs(x)[keep]
  numbers <- pair_numbers(x)
  carried <- if (length(keep)) numbers[numbers %in% pair] else numbers
  slots <- match(carried, numbers)
  out <- lapply(fields, `[`, keep)
  if (!is.null(fields$found)) out$found <- tabulate(match(pair, carried), length(carried))
  unreached <- pair_numbers(x)[pairs_unreached(x)]
  attributes(out) <- attributes(x)
  attr(out, "unreached") <- unreached[unreached %in% carried]
  attr(out, "from") <- attr(x, "from")[slots]
  attr(out, "to") <- attr(x, "to")[slots]
  attr(out, "pairs") <- if (!identical(carried, seq_along(carried))) carried
  out
}

#' @rdname kpaths-methods
#' @export
summary.kpaths <- function(object, ...) {
  arcs <- lengths(object$best.paths)
  structure(
    list(count = length(object),
         cost = if (length(object)) range(object$cost) else c(NA_real_, NA_real_),
         arcs = summary(arcs),
         nodes = length(unique(unlist(object$nodes, use.names = FALSE))),
         stopped = attr(object, "stopped"),
         found = structure(pair_found(object), names = pair_numbers(object)),
         unreached = pair_numbers(object)[pairs_unreached(object)]),
    class = "summary.kpaths", header = header_line(object))
}

#' @rdname kpaths-methods
#' @export
print.summary.kpaths <- function(x, ...) {
  cat(attr(x, "header"), "\n", sep = "")
  if (x$count > 0) {
    cat(sprintf("cost:  %s to %s\n", format(x$cost[1]), format(x$cost[2])))
    cat(sprintf("arcs per path:  %s to %s (median %s)\n", format(x$arcs[["Min."]]),
                format(x$arcs[["Max."]]), format(x$arcs[["Median"]])))
    cat(sprintf("distinct nodes on the paths:  %d\n", x$nodes))
  }
  if (!is.null(x$stopped)) {
    cat(sprintf("pairs stopped early at the effort bound:  %d\n", nrow(x$stopped)))
    print(x$stopped, row.names = FALSE)
  }
  if (length(x$found) > 1) {
    none <- x$unreached
    # A pair without paths here either stopped early or had its paths left
    # out by x[i].
    empty <- as.integer(names(x$found)[x$found == 0])
    cat(sprintf("paths per pair:  %s to %s; %s\n", min(x$found), max(x$found),
                if (length(none) == 0 && length(empty) && all(empty %in% x$stopped$pair))
                  "the pairs without paths stopped early"
                else if (length(none) == 0 && length(empty))
                  "every pair has a path, not all of them kept here"
                else if (length(none) == 0) "every pair has a path"
                else sprintf("%d %s without a path (%s%s)", length(none),
                             if (length(none) == 1) "pair" else "pairs",
                             paste("pair", utils::head(none, 5), collapse = ", "),
                             if (length(none) > 5) ", ..." else "")))
  }
  invisible(x)
}

#' @rdname kpaths-methods
#' @export
as.data.frame.kpaths <- function(x, row.names = NULL, optional = FALSE, ...,
                                 by = c("arc", "path", "pair")) {
  by <- one_of(by, c("arc", "path", "pair"), "by", failing_in(sys.call()))
  if (by == "pair") {
    pair <- pair_numbers(x)
    found <- pair_found(x)
    best <- rep(NA_real_, length(pair))
    if (length(x)) {
      first <- !duplicated(path_pairs(x))
      best[pair_slots(x, path_pairs(x)[first])] <- x$cost[first]
    }
    return(cbind(pair_columns(x, pair), found = found, best_cost = best))
  }
  if (by == "path") {
    out <- data.frame(rank = path_ranks(x), cost = x$cost, arcs = lengths(x$best.paths),
                      path = format(x, ...), stringsAsFactors = FALSE)
    if (!is.null(x$overlap)) out$overlap <- x$overlap
    return(cbind(pair_columns(x, path_pairs(x)), out))
  }
  network <- attr(x, "network")
  x <- unclass(x)
  steps <- lengths(x$best.paths)
  # A result without paths still has every column, of its type.
  node_seq <- c(character(0), unlist(x$nodes, use.names = FALSE))
  last <- cumsum(steps + 1)
  first <- last - steps
  edge <- c(integer(0), unlist(x$edges, use.names = FALSE))
  out <- data.frame(path = rep.int(seq_along(steps), steps),
                    step = sequence(steps),
                    from = node_seq[-last],
                    to = node_seq[-first],
                    weight = c(numeric(0), unlist(x$path.weights, use.names = FALSE)),
                    edge = edge,
                    stringsAsFactors = FALSE)
  if (!is.null(network$edge_names)) out$edge_name <- network$edge_names[edge]
  pair <- if (is.null(x$pair)) rep(1L, length(steps)) else x$pair
  rank <- if (is.null(x$rank)) seq_along(steps) else x$rank
  front <- pair_columns(x, rep.int(pair, steps))
  front$rank <- rep.int(rank, steps)
  cbind(front, out)
}

# The pair of each row with its origin and destination.
pair_columns <- function(x, pair) {
  slot <- pair_slots(x, pair)
  data.frame(pair = pair, origin = attr(x, "from")[slot], destination = attr(x, "to")[slot],
             stringsAsFactors = FALSE)
}

#' @rdname kpaths-methods
#' @usage \method{as_tibble}{kpaths}(x, ...)
#' @details `as_tibble()` (with the tibble package installed) gives the data
#'   frame of `as.data.frame()` as a tibble: `tibble::as_tibble(x, by = "path")`,
#'   say.
#' @exportS3Method tibble::as_tibble
as_tibble.kpaths <- function(x, ...) {
  tibble::as_tibble(as.data.frame(x, ...))
}
