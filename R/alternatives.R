# Alternatives with limited overlap: the checks of max_overlap and
# max_stretch, the fields a result of them carries, and path sizes.

# What the native query takes of max_overlap, max_stretch and the effort
# bound: -1 for no max_overlap, the effort as a count of labels (Inf: none).
overlap_options <- function(max_overlap, max_stretch, simple, simple_missing, fail) {
  if (!is.null(max_overlap)) {
    if (!is.numeric(max_overlap) || length(max_overlap) != 1 || is.na(max_overlap) ||
        max_overlap < 0 || max_overlap > 1)
      fail("'max_overlap' must be a single number from 0 to 1")
    if (!simple_missing && !isTRUE(simple))
      fail("'max_overlap' gives simple paths: 'simple = FALSE' cannot go with it")
  }
  if (!is.numeric(max_stretch) || length(max_stretch) != 1 || is.na(max_stretch) ||
      max_stretch < 1)
    fail("'max_stretch' must be a single number of at least 1")
  # Read only where it bounds a search: other queries never use it.
  effort <- if (is.null(max_overlap)) Inf else getOption("kpaths.max_labels", 1e6)
  if (!is.numeric(effort) || length(effort) != 1 || is.na(effort) || effort < 1)
    fail("option 'kpaths.max_labels' must be a single number of at least 1, not ",
         deparse(effort)[1])
  list(overlap = if (is.null(max_overlap)) -1 else as.double(max_overlap),
       stretch = as.double(max_stretch),
       effort = if (is.finite(effort)) floor(as.double(effort)) else 0)
}

# Overlaps are shares of a path's cost, which negative weights would make
# meaningless.
check_overlap_weights <- function(max_overlap, g, fail) {
  if (is.null(max_overlap)) return(invisible())
  negative <- which(g$weight < 0)
  if (length(negative))
    fail("'max_overlap' needs weights that are not negative; arc ", negative[1], " (\"",
         g$nodes[g$from[negative[1]]], "\" to \"", g$nodes[g$to[negative[1]]], "\") weighs ",
         g$weight[negative[1]], .class = "kpaths_bad_weight")
}

# The native query attaches to the paths of alternatives the overlap of
# each path, whether each pair's search stopped at the effort bound and the
# labels it made; this takes them off the paths:
# list(found, overlap, stopped, labels).
take_overlap <- function(found) {
  taken <- list(overlap = attr(found, "overlap"), stopped = attr(found, "stopped"),
                labels = attr(found, "labels"))
  for (name in names(taken)) attr(found, name) <- NULL
  c(list(found = found), taken)
}

# The pairs of a result whose search stopped at the effort bound, as the
# table that overlap_result() takes.
stopped_pairs <- function(res, stopped, labels) {
  pairs <- which(stopped)
  pair_of <- if (is.null(res$pair)) rep(1L, length(res$cost)) else res$pair
  proven <- tabulate(pair_of, nbins = length(stopped))[pairs]
  data.frame(pair = pairs, origin = attr(res, "from")[pairs],
             destination = attr(res, "to")[pairs], proven = proven,
             labels = labels[pairs], stringsAsFactors = FALSE)
}

# A result of alternatives: the overlap of each path as a field, and the
# pairs whose search ran out of effort (a table of pair, origin,
# destination, proven and labels; NULL or no rows for none) in its
# attribute "stopped", which warn_stopped() then names.
overlap_result <- function(res, overlap, stopped) {
  res$overlap <- overlap
  if (NROW(stopped)) attr(res, "stopped") <- stopped
  res
}

# The warning of pairs whose search ran out of effort: a table with pair,
# origin, destination and proven, as overlap_result() takes it.
warn_stopped <- function(table, call) {
  pairs <- table$pair
  proven <- table$proven
  shown <- utils::head(seq_along(pairs), 3)
  what <- sprintf("pair %d (\"%s\" to \"%s\") after %d proven path%s", pairs[shown],
                  table$origin[shown], table$destination[shown],
                  proven[shown], ifelse(proven[shown] == 1, "", "s"))
  more <- if (length(pairs) > 3) sprintf(" and %d more pairs", length(pairs) - 3) else ""
  warning(warningCondition(
    paste0("the search stopped at its effort bound (option 'kpaths.max_labels') for ",
           paste(what, collapse = "; "), more, "; the paths returned are proven"),
    class = c("kpaths_search_stopped", "kpaths_warning"), call = call))
}

#' Path sizes of a choice set
#'
#' For each path of a result, its path size in the sense of the path-size
#' logit model: the sum over its arcs a of `(w_a / cost) / n_a`, where `w_a`
#' is the arc's weight, `cost` the path's cost and `n_a` the number of paths
#' of the same pair that use the arc (the same input row; in an undirected
#' graph the same edge either way). A path that shares no arc has size 1;
#' one of n identical paths would have 1/n.
#'
#' @param x A result of [k_best_paths()], typically with `max_overlap`.
#' @return A numeric vector, one entry per path (NA for a path of cost 0).
#' @seealso [k_best_paths()] with `max_overlap`, which gives a choice set of
#'   paths that differ.
#' @examples
#' roads <- data.frame(from = c("a", "a", "b", "c", "b"),
#'                     to = c("b", "c", "d", "d", "c"),
#'                     weight = c(1, 2, 2, 1, 1))
#' res <- k_best_paths(roads, "a", "d", k = 3, max_overlap = 0.5)
#' res$overlap
#' path_size(res)
#' @export
path_size <- function(x) {
  if (!inherits(x, "kpaths"))
    stop(kpaths_error("'x' must be a result of k_best_paths()", "kpaths_bad_argument",
                      sys.call()))
  n <- length(x)
  if (n == 0) return(numeric(0))
  edges <- x$edges
  steps <- lengths(edges)
  edge <- unlist(edges, use.names = FALSE)
  path <- rep.int(seq_len(n), steps)
  pair <- if (is.null(x$pair)) rep(1L, n) else x$pair
  weight <- unlist(x$path.weights, use.names = FALSE)
  # One key per pair and edge; n_a counts the distinct paths on it.
  key <- match(paste(pair[path], edge), unique(paste(pair[path], edge)))
  first <- !duplicated(cbind(path, key))
  uses <- tabulate(key[first], nbins = max(c(key, 0L)))
  share <- weight / x$cost[path] / uses[key]
  # rowsum() gives no row to a path without arcs: placed by path number.
  out <- numeric(n)
  sums <- rowsum(share, path, reorder = TRUE)
  out[as.integer(rownames(sums))] <- sums[, 1]
  out[!(x$cost > 0)] <- NA_real_
  out
}
