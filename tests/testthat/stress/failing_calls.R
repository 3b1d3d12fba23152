# Thousands of failing calls of every kind, then a large query whose result
# is checked: no error may leave state behind (protections, the interrupt
# hook, the engine's scratch memory) that spoils a later query.
.self <- sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)[1])
source(file.path(dirname(.self), "common.R"))

# The large query first, for comparison: 20,000 walks on a 150 x 150 grid
# (44,700 undirected edges).
g <- grid_arcs(150)
before <- arc_query(g, 20000L)
check("the large query before", walk_faults(before, g, 20000L) == "" &&
        length(before$arcs) == 20000, walk_faults(before, g, 20000L))

# On a directed grid of right and down arcs of weight 1, every path from the
# corner to the opposite one has 2(n - 1) arcs, and there are
# choose(2(n - 1), n - 1) of them: 48,620 for n = 10.
unit <- grid_arcs(10)
unit$weight[] <- 1

expected <- vapply(seq_along(failing_calls), fail_once, "")
check("every bad call fails", !anyNA(expected), paste(which(is.na(expected)), collapse = " "))
rounds <- 3000L
order <- rep_len(seq_along(failing_calls), rounds)
messages <- vapply(order, fail_once, "")
check(sprintf("%d bad calls fail with their usual message", rounds),
      identical(messages, expected[order]),
      paste(utils::head(unique(messages[messages != expected[order]]), 3), collapse = " | "))

after <- arc_query(g, 20000L)
check("the large query after them gives the same walks", identical(after, before), "")
res <- arc_query(unit, 60000L, directed = 1L)
check("all 48620 corner-to-corner paths of a 10 x 10 directed grid, each once",
      length(res$arcs) == 48620 && all(res$cost == 18) &&
        walk_faults(res, unit, 60000L, directed = 1L) == "",
      paste(length(res$arcs), "paths;", walk_faults(res, unit, 60000L, directed = 1L)))
check("k_best_paths() still answers", known_query_fault() == "", known_query_fault())
finish()
