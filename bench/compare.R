# kpaths against igraph, in one R process: the whole k_best_paths() call on a
# data frame, igraph's k_shortest_paths() on an igraph graph built beforehand,
# and the floor that any answer has to pay for, igraph's graph built from the
# integer ends (make_graph()) plus one distances() from the target. Before any
# time is reported, the costs are checked against igraph's, rank by rank,
# wherever walks and simple paths must agree (acyclic graphs, rank 1 on every
# graph, and simple paths everywhere); a mismatch stops the run with an error.
# Writes bench/RESULTS.md.
#
#   make bench-r                                   # sets up its libraries, then runs this
#   R_LIBS=bench/.lib:.lib Rscript bench/compare.R
#
# Environment:
#   BENCH_QUICK=1            a short smoke run: small graphs, one or two runs each
#   BENCH_CASES=a,b          only these graphs (names as in the tables; "road" = all roads)
#   BENCH_BUDGET=20          seconds each contestant may take per race (repetitions stop there)
#   BENCH_REPS=5             at most this many runs per contestant and race
#   BENCH_PEER_LIMIT=300     seconds after which one igraph k_shortest_paths() run is stopped
#   BENCH_OUT=bench/RESULTS.md
#   KPATHS_ROAD_DATA         the folder of the *_net.tntp road networks
#
# Run as `Rscript compare.R --child <graph> <call> <k>`, it measures the peak
# memory of one call in a process of its own (see memory_child()).

options(warn = 1, stringsAsFactors = FALSE)

script_path <- function() {
  file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
  if (length(file) == 1) normalizePath(file) else file.path(getwd(), "bench", "compare.R")
}

env_num <- function(name, default) {
  v <- Sys.getenv(name, "")
  if (nzchar(v)) as.numeric(v) else default
}

QUICK <- Sys.getenv("BENCH_QUICK", "0") == "1"
BUDGET <- env_num("BENCH_BUDGET", if (QUICK) 3 else 20)
REPS <- env_num("BENCH_REPS", if (QUICK) 2 else 5)
PEER_LIMIT <- env_num("BENCH_PEER_LIMIT", if (QUICK) 20 else 300)
PROFILE_MIN <- if (QUICK) 0.3 else 1  # seconds of calls sampled by Rprof per profile

# ---------------------------------------------------------------------------
# Graphs. Every generator is seeded, so a child process rebuilds the same data.
# A graph is a data frame of arcs (integer ends from, to; double weight), the
# node count n (ids 1..n) and the query's two ends.

# A random Hamiltonian cycle (so every node reaches every other) plus random
# distinct arcs without self-loops; the two ends are random nodes.
random_graph <- function(n, m, seed) {
  set.seed(seed)
  perm <- sample.int(n)
  from <- perm
  to <- c(perm[-1], perm[1])
  key <- (from - 1) * n + (to - 1)
  while (length(from) < m) {
    want <- ceiling((m - length(from)) * 1.05) + 100
    f <- sample.int(n, want, replace = TRUE)
    t <- sample.int(n, want, replace = TRUE)
    keep <- f != t
    f <- f[keep]; t <- t[keep]
    all <- c(key, (f - 1) * n + (t - 1))
    fresh <- !duplicated(all)[-seq_along(key)]
    from <- c(from, f[fresh]); to <- c(to, t[fresh])
    key <- c(key, ((f - 1) * n + (t - 1))[fresh])
  }
  from <- from[seq_len(m)]; to <- to[seq_len(m)]
  ends <- sample.int(n, 2)
  list(arcs = data.frame(from = as.integer(from), to = as.integer(to),
                         weight = stats::runif(m, 1, 100)),
       n = n, from = ends[1], to = ends[2], acyclic = FALSE,
       about = sprintf("random digraph, %s nodes, %s arcs", fmt_count(n), fmt_count(m)))
}

# Subsets of `bits` elements; an arc adds one element. Acyclic, so walks and
# simple paths agree.
lattice_graph <- function(bits, seed) {
  set.seed(seed)
  s <- 0:(2^bits - 1)
  from <- integer(0); to <- integer(0)
  for (j in 0:(bits - 1)) {
    sel <- bitwAnd(s, bitwShiftL(1L, j)) == 0
    from <- c(from, s[sel] + 1L)
    to <- c(to, s[sel] + bitwShiftL(1L, j) + 1L)
  }
  list(arcs = data.frame(from = from, to = to, weight = stats::runif(length(from), 0, 1)),
       n = 2^bits, from = 1L, to = as.integer(2^bits), acyclic = TRUE,
       about = sprintf("subset lattice of %d bits, empty set to full set", bits))
}

source(file.path(dirname(script_path()), "graphs.R"))

ROADS <- c(siouxfalls = "SiouxFalls_net.tntp", anaheim = "Anaheim_net.tntp",
           chicagosketch = "ChicagoSketch_net.tntp", `berlin-center` = "berlin-center_net.tntp",
           chicagoregional = "ChicagoRegional_net.tntp", philadelphia = "Philadelphia_net.tntp",
           sydney = "Sydney_net.tntp")

GRAPHS <- c(
  list(lattice12 = function() lattice_graph(12, 12),
       lattice16 = function() lattice_graph(16, 16),
       grid100 = function() grid_graph(100, 100),
       grid316 = function() grid_graph(316, 316),
       rand500k = function() random_graph(1e5, 5e5, 500)),
  lapply(ROADS, function(f) function() road_graph(f)),
  list(rand1m = function() random_graph(2e5, 1e6, 1000),
       rand10m = function() random_graph(2e6, 1e7, 10000)))

fmt_count <- function(x) format(x, big.mark = ",", scientific = FALSE, trim = TRUE)

# ---------------------------------------------------------------------------
# What the installed kpaths offers. Features that later issues add are found
# by their arguments and functions; a missing one is reported, never faked.

features <- function() {
  kbp <- kpaths::k_best_paths
  ns <- asNamespace("kpaths")
  has_graph <- "kpaths_graph" %in% getNamespaceExports("kpaths")
  vector_pairs <- FALSE
  if (has_graph) {
    tiny <- data.frame(from = c("a", "b"), to = c("c", "c"))
    vector_pairs <- tryCatch({
      r <- kbp(tiny, from = c("a", "b"), to = "c", k = 1, weight = NULL)
      !is.null(r$pair) && length(r$cost) == 2
    }, error = function(e) FALSE)
  }
  list(simple = "simple" %in% names(formals(kbp)),
       graph = has_graph,
       pairs = vector_pairs,
       threads = "threads" %in% names(formals(kbp)),
       version = as.character(utils::packageVersion("kpaths")),
       path = dirname(getNamespaceInfo(ns, "path")))
}

# ---------------------------------------------------------------------------
# Timing: contestants run in rounds, each round in a rotated order, so that
# whatever the machine does meanwhile falls on all of them alike. A contestant
# stops once its next run would take it past its budget; every contestant runs
# at least once. The first run's value is kept for the checks.

now <- function() as.numeric(Sys.time())  # microseconds, where proc.time() has milliseconds

elapsed_of <- function(run, times = 1) {
  t0 <- now()
  for (i in seq_len(times)) value <- run()
  list(value = value, seconds = (now() - t0) / times)
}

race <- function(contestants) {
  names_ <- names(contestants)
  times <- setNames(rep(list(numeric(0)), length(names_)), names_)
  values <- list()
  parts <- list()
  profiles <- list()
  for (round in seq_len(REPS)) {
    order <- names_[(seq_along(names_) + round - 2) %% length(names_) + 1]
    ran <- FALSE
    for (nm in order) {
      c <- contestants[[nm]]
      done <- times[[nm]]
      reps <- if (is.null(c$reps)) REPS else c$reps
      budget <- if (is.null(c$budget)) BUDGET else c$budget
      if (length(done) >= reps) next
      if (length(done) >= 1 && sum(done) + stats::median(done) > budget) next
      gc(FALSE)
      # A call of under 5 ms is timed over enough calls to last about 20 ms.
      inner <- if (length(done) && stats::median(done) < 0.005)
        ceiling(0.02 / max(stats::median(done), 1e-4)) else 1
      profiled <- isTRUE(c$profile) && length(done) == 0
      if (profiled) {
        pfile <- tempfile(fileext = ".rprof")
        utils::Rprof(pfile, interval = 0.005)
      }
      r <- elapsed_of(c$run, inner)
      if (profiled) {
        utils::Rprof(NULL)
        profiles[[nm]] <- summarise_profile(pfile, 1)
        unlink(pfile)
      }
      if (!is.null(attr(r$value, "seconds"))) r$seconds <- attr(r$value, "seconds")
      times[[nm]] <- c(done, r$seconds)
      if (length(done) == 0) values[[nm]] <- if (is.null(c$keep)) r$value else c$keep(r$value)
      if (is.list(r$value) && !is.null(attr(r$value, "parts")))
        parts[[nm]] <- rbind(parts[[nm]], attr(r$value, "parts"))
      rm(r)
      ran <- TRUE
    }
    if (!ran) break
  }
  list(times = times, values = values, parts = parts, profiles = profiles)
}

# Rprof over repeated calls until PROFILE_MIN seconds are sampled: the share
# of time in native code (.Call) and the R functions that take the rest.
profile_call <- function(run, reps_max = 30) {
  file <- tempfile(fileext = ".rprof")
  on.exit(unlink(file))
  gc(FALSE)
  utils::Rprof(file, interval = 0.005)
  t0 <- proc.time()[["elapsed"]]
  i <- 0
  repeat {
    v <- run(); rm(v); i <- i + 1
    if (proc.time()[["elapsed"]] - t0 >= PROFILE_MIN || i >= reps_max) break
  }
  utils::Rprof(NULL)
  summarise_profile(file, i)
}

summarise_profile <- function(file, calls) {
  s <- tryCatch(utils::summaryRprof(file), error = function(e) NULL)
  if (is.null(s) || !nrow(s$by.self)) return(NULL)
  self <- s$by.self
  own <- intersect(rownames(s$by.total), paste0("\"", ls(asNamespace("kpaths")), "\""))
  own <- setdiff(own, "\"k_best_paths\"")
  list(self = data.frame(fn = gsub("\"", "", rownames(self)), pct = self$self.pct),
       kpaths = data.frame(fn = gsub("\"", "", own), pct = s$by.total[own, "total.pct"]),
       calls = calls, sampled = s$sampling.time)
}

# The profile of a contestant: the one of its first timed run when that run
# was long enough (a second run of a minute-long call would only repeat it),
# else one over repeated calls.
profile_of <- function(res, nm, run) {
  p <- res$profiles[[nm]]
  if (!is.null(p) && p$sampled >= PROFILE_MIN) p else profile_call(run)
}

# Rprof names .Call itself only when R code calls it directly; evaluated as
# the expression of a tryCatch(), its time shows as the self time of the
# tryCatch frames, which do nothing else worth a sample.
NATIVE_FRAMES <- c(".Call", ".External", ".External2", "doTryCatch", "tryCatchOne",
                   "tryCatchList", "tryCatch")

describe_profile <- function(p) {
  if (is.null(p)) return("(no profile)")
  self <- p$self
  is_native <- self$fn %in% NATIVE_FRAMES
  native <- sum(self$pct[is_native])
  rest <- self[!is_native, ]
  rest <- rest[order(-rest$pct), ][seq_len(min(4, nrow(rest))), ]
  rest <- rest[rest$pct >= 2, ]
  own <- p$kpaths[p$kpaths$pct >= 5, ]
  own <- own[order(-own$pct), ]
  paste0("native ", round(native), " %",
         if (nrow(rest)) paste0("; R: ", paste0(rest$fn, " ", round(rest$pct), " %",
                                                 collapse = ", ")) else "",
         if (nrow(own)) paste0("; within kpaths' R: ",
                               paste0(own$fn, "() ", round(own$pct), " %", collapse = ", ")) else "")
}

# ---------------------------------------------------------------------------
# Contestants and the costs they return.

kbp_costs <- function(r) {
  if (!is.null(r$cost)) return(as.double(r$cost))
  vapply(r$path.weights, sum, 0)
}

igraph_costs <- function(r, w) vapply(r$epaths, function(e) sum(w[as.integer(e)]), 0)

agree <- function(a, b) {
  length(a) == length(b) && all(abs(a - b) <= 1e-9 * pmax(1, abs(a), abs(b)))
}

CHECKS <- list()

# Stops the whole run at the first rank whose costs differ.
check_costs <- function(graph, what, mine, theirs, k) {
  n <- min(length(mine), length(theirs))
  if (length(mine) != length(theirs) || !agree(mine, theirs)) {
    bad <- which(abs(mine[seq_len(n)] - theirs[seq_len(n)]) >
                   1e-9 * pmax(1, abs(mine[seq_len(n)]), abs(theirs[seq_len(n)])))
    stop(sprintf(paste0("cost check failed on %s, %s, k = %s: %d paths against %d; first ",
                        "differing rank %s (%s against %s)"),
                 graph, what, fmt_count(k), length(mine), length(theirs),
                 if (length(bad)) bad[1] else n + 1,
                 if (length(bad)) format(mine[bad[1]], digits = 12) else "-",
                 if (length(bad)) format(theirs[bad[1]], digits = 12) else "-"), call. = FALSE)
  }
  diff <- if (n) max(abs(mine - theirs)) else 0
  CHECKS[[length(CHECKS) + 1]] <<- data.frame(graph = graph, check = what, k = fmt_count(k),
                                              ranks = n, max_abs_diff = signif(diff, 2))
  invisible(TRUE)
}

# The graphs of the simple-path targets, with the speed-up over igraph each must reach.
SIMPLE_GRAPHS <- c(grid100 = 100, sydney = 100, rand500k = 50)

# The plan per graph: which k each contestant runs, and which targets need
# the slow peer.
plan_for <- function(name, feat) {
  big <- name %in% c("rand10m")
  # On the largest graph one call takes most of a minute: k = 100 only, whose
  # cheapest path serves the rank-1 checks.
  walks <- if (big) 100 else if (name == "rand1m") c(1, 100) else c(1, 10, 100, 1000)
  if (name == "grid316") walks <- c(walks, 1e5)
  igraph_k <- 1
  if (name %in% c("lattice12", "lattice16", "rand500k", "siouxfalls", "anaheim", "chicagosketch"))
    igraph_k <- c(igraph_k, 100)
  if (feat$simple && name %in% names(SIMPLE_GRAPHS)) igraph_k <- c(igraph_k, 100)
  if (name %in% c("lattice12", "lattice16", "grid100", "siouxfalls", "anaheim"))
    igraph_k <- c(igraph_k, 10)
  simple_k <- if (feat$simple && (name %in% names(SIMPLE_GRAPHS) || grepl("^lattice", name)))
    c(10, 100, 1000) else numeric(0)
  list(walks = walks, igraph = sort(unique(igraph_k)), simple = simple_k,
       bozghale = !big, memory = name %in% c("rand1m", "rand10m", "sydney", "grid316"),
       profile = name %in% c("lattice16", "grid100", "grid316", "rand500k", "sydney", "rand1m",
                             "rand10m"))
}

ROWS <- list()      # one row per contestant and k
PROFILES <- list()  # what dominates, by case
MEMORY <- list()
INFO <- list()

add_row <- function(graph, contestant, k, seconds, paths = NA, note = "") {
  ROWS[[length(ROWS) + 1]] <<- data.frame(
    graph = graph, contestant = contestant, k = k, median_s = stats::median(seconds),
    min_s = min(seconds), runs = length(seconds), paths = paths, note = note)
}

run_graph <- function(name, feat) {
  t_start <- proc.time()[["elapsed"]]
  msg("== ", name)
  made <- elapsed_of(GRAPHS[[name]])
  G <- made$value
  arcs <- G$arcs
  m <- nrow(arcs)
  s <- as.character(G$from); t <- as.character(G$to)
  plan <- plan_for(name, feat)
  INFO[[name]] <<- list(about = G$about, n = G$n, m = m, from = s, to = t,
                        make_s = made$seconds, acyclic = G$acyclic,
                        data_mb = as.numeric(utils::object.size(arcs)) / 2^20)
  msg(sprintf("   %s: %s nodes, %s arcs, %s -> %s (made in %.1f s)", G$about, fmt_count(G$n),
              fmt_count(m), s, t, made$seconds))

  w <- arcs$weight
  g <- igraph::make_graph(as.vector(rbind(arcs$from, arcs$to)), n = G$n, directed = TRUE)
  igraph::E(g)$weight <- w
  kbp <- function(k, ...) function() kpaths::k_best_paths(arcs, s, t, k = k, ...)
  # Yen's method cannot be interrupted from R, so a run of more than one path
  # goes to a forked copy of this process (the same graph, built beforehand),
  # which is ended after PEER_LIMIT seconds; the time is the one measured there.
  peer <- function(k) function() {
    ksp <- function() igraph::k_shortest_paths(g, from = G$from, to = G$to, k = k, mode = "out")
    if (k == 1 || .Platform$OS.type != "unix") return(igraph_costs(ksp(), w))
    job <- parallel::mcparallel({
      t0 <- now()
      costs <- igraph_costs(ksp(), w)
      list(costs = costs, seconds = now() - t0)
    }, silent = TRUE)
    got <- parallel::mccollect(job, wait = FALSE, timeout = PEER_LIMIT)
    if (is.null(got)) {
      tools::pskill(job$pid)
      suppressWarnings(parallel::mccollect(job, wait = TRUE))
      return(structure(list(error = "no answer"), class = "stopped", seconds = PEER_LIMIT))
    }
    got <- got[[1]]
    if (inherits(got, "try-error")) stop("igraph failed: ", got, call. = FALSE)
    structure(got$costs, seconds = got$seconds)
  }
  keep_peer <- function(r) if (inherits(r, "stopped")) r else as.double(r)
  floor_run <- function() {
    t0 <- now()
    g2 <- igraph::make_graph(as.vector(rbind(arcs$from, arcs$to)), n = G$n, directed = TRUE)
    t1 <- now()
    d <- igraph::distances(g2, v = G$to, mode = "in", weights = arcs$weight)
    t2 <- now()
    structure(list(d = d[1, G$from]), parts = c(make_graph = t1 - t0, distances = t2 - t1))
  }
  if (plan$bozghale) {
    labels <- paste(arcs$from, arcs$to, sep = "~")
    nodes <- as.character(unique(c(arcs$from, arcs$to)))
    boz <- function(k) function()
      .Call("bozghale", nodes, length(nodes), labels, w, length(labels), 1L, s, t,
            as.integer(k), PACKAGE = "kpaths")
    label_run <- function() {
      list(paste(arcs$from, arcs$to, sep = "~"), as.character(unique(c(arcs$from, arcs$to))))
    }
  }
  gobj <- NULL
  if (feat$graph) {
    gobj <- tryCatch(kpaths::kpaths_graph(arcs), error = function(e) {
      msg("   kpaths_graph() failed: ", conditionMessage(e)); NULL })
    if (!is.null(gobj)) invisible(kpaths::k_best_paths(gobj, s, t, k = 1))  # the first query
  }

  # Where "what dominates" is reported.
  profiled <- function(k, who) {
    plan$profile && switch(who,
      k_best_paths = k %in% plan$walks && k %in% c(1, 100, 1e5),
      bozghale = plan$bozghale && k %in% c(1, 100),
      simple = k %in% plan$simple && k %in% c(100, 1000))
  }
  cheapest <- NULL
  rank1 <- list()
  for (k in sort(unique(c(plan$walks, plan$igraph, plan$simple)))) {
    con <- list()
    con[["k_best_paths"]] <- list(run = kbp(k), keep = kbp_costs,
                                  profile = profiled(k, "k_best_paths"))
    if (k %in% plan$simple)
      con[["simple"]] <- list(run = kbp(k, simple = TRUE), keep = kbp_costs,
                              profile = profiled(k, "simple"))
    if (plan$bozghale && k %in% c(1, 100)) {
      con[["bozghale"]] <- list(run = boz(k), keep = kbp_costs, profile = profiled(k, "bozghale"))
      if (k == 1) con[["labels"]] <- list(run = label_run, keep = function(v) NULL)
    }
    if (k == 1) {
      con[["floor"]] <- list(run = floor_run, keep = function(v) v$d)
      if (!is.null(gobj))
        con[["graph_object"]] <- list(run = function() kpaths::k_best_paths(gobj, s, t, k = 1),
                                      keep = kbp_costs)
    }
    if (k %in% plan$igraph) con[["igraph"]] <- list(run = peer(k), keep = keep_peer, reps = 
                                                      if (k > 1) 1 else REPS)
    if (!(k %in% plan$walks)) con[["k_best_paths"]] <- NULL
    msg(sprintf("   k = %s: %s", fmt_count(k), paste(names(con), collapse = ", ")))
    res <- race(con)
    v <- res$values

    # The checks come before anything is written.
    peer_ok <- !is.null(v$igraph) && !inherits(v$igraph, "stopped")
    if (!is.null(v$bozghale)) check_costs(name, "bozghale = k_best_paths", v$bozghale,
                                          v$k_best_paths, k)
    if (k == 1) {
      rank1 <- v[intersect(c("floor", "igraph", "graph_object"), names(v))]
      if (!peer_ok) rank1$igraph <- NULL
    }
    if (is.null(cheapest) && !is.null(v$k_best_paths)) cheapest <- v$k_best_paths[1]
    if (k > 1 && peer_ok) {
      if (G$acyclic && !is.null(v$k_best_paths))
        check_costs(name, "walks = igraph (acyclic)", v$k_best_paths, v$igraph, k)
      if (!is.null(v$simple)) check_costs(name, "simple = igraph", v$simple, v$igraph, k)
    }
    if (G$acyclic && !is.null(v$simple) && !is.null(v$k_best_paths))
      check_costs(name, "simple = walks (acyclic)", v$simple, v$k_best_paths, k)

    for (nm in names(res$times)) {
      note <- ""
      paths <- if (is.numeric(v[[nm]]) && !(nm %in% c("floor"))) length(v[[nm]]) else NA
      if (nm == "igraph" && inherits(v$igraph, "stopped")) {
        note <- paste0("stopped after ", PEER_LIMIT, " s: ", v$igraph$error)
        paths <- NA
      }
      if (nm == "floor") {
        p <- apply(res$parts$floor, 2, stats::median)
        note <- sprintf("make_graph() %.3g s + distances() %.3g s", p[["make_graph"]],
                        p[["distances"]])
      }
      add_row(name, nm, k, res$times[[nm]], paths, note)
    }
    # What dominates: a profile of the whole call where a target looks at it.
    if (profiled(k, "k_best_paths")) {
      PROFILES[[paste(name, "k_best_paths", k)]] <<- profile_of(res, "k_best_paths", kbp(k))
      if (profiled(k, "bozghale"))
        PROFILES[[paste(name, "bozghale", k)]] <<- profile_of(res, "bozghale", boz(k))
    }
    if (profiled(k, "simple"))
      PROFILES[[paste(name, "simple", k)]] <<- profile_of(res, "simple", kbp(k, simple = TRUE))
    gc(FALSE)
  }
  # The cheapest path: every contestant must agree (walks and simple paths alike).
  if (!is.null(rank1$floor)) check_costs(name, "k_best_paths = distances()", cheapest,
                                         rank1$floor, 1)
  if (!is.null(rank1$igraph)) check_costs(name, "k_best_paths = igraph", cheapest,
                                          rank1$igraph, 1)
  if (!is.null(rank1$graph_object)) check_costs(name, "graph object = data frame",
                                                rank1$graph_object, cheapest, 1)
  rm(g, gobj); gc(FALSE)

  if (plan$memory) {
    for (call in c("k_best_paths", "floor")) {
      mk <- if (call == "floor") 1 else 100
      MEMORY[[length(MEMORY) + 1]] <<- memory_of(name, call, mk)
    }
  }
  msg(sprintf("   %s done in %.0f s", name, proc.time()[["elapsed"]] - t_start))
}

# ---------------------------------------------------------------------------
# Peak memory of one call, in a child R process: the data is made there, the
# high-water mark is reset once it is loaded, and the call's peak is read
# back (Linux: /proc/self/clear_refs and /proc/self/status).

status_kb <- function(field) {
  line <- grep(paste0("^", field, ":"), readLines("/proc/self/status"), value = TRUE)
  as.numeric(sub("^[^0-9]*([0-9]+).*$", "\\1", line))
}

memory_child <- function(name, call, k) {
  G <- GRAPHS[[name]]()
  arcs <- G$arcs
  s <- as.character(G$from); t <- as.character(G$to)
  n <- G$n; target <- G$to
  if (call == "floor") loadNamespace("igraph") else loadNamespace("kpaths")
  run <- switch(call,
    k_best_paths = function() kpaths::k_best_paths(arcs, s, t, k = k),
    floor = function() {
      g2 <- igraph::make_graph(as.vector(rbind(arcs$from, arcs$to)), n = n, directed = TRUE)
      igraph::distances(g2, v = target, mode = "in", weights = arcs$weight)
    })
  rm(G)
  gc(); gc()
  writeLines("5", "/proc/self/clear_refs")
  base <- status_kb("VmRSS")
  r <- elapsed_of(run)
  peak <- status_kb("VmHWM")
  cat(sprintf("MEM %s %.0f %.0f %.3f %.0f\n", call, base, peak, r$seconds, nrow(arcs)))
}

# The child's malloc returns freed blocks to the system (fixed mmap and trim
# thresholds), so memory freed while the data was made is not counted as
# room that the call then reuses for free.
memory_of <- function(name, call, k) {
  rscript <- file.path(R.home("bin"), "Rscript")
  out <- suppressWarnings(system2(rscript, c(shQuote(script_path()), "--child", name, call, k),
                                  stdout = TRUE, stderr = FALSE,
                                  env = c("MALLOC_MMAP_THRESHOLD_=131072",
                                          "MALLOC_TRIM_THRESHOLD_=131072")))
  line <- grep("^MEM ", out, value = TRUE)
  if (!length(line)) {
    msg("   memory of ", name, " ", call, " failed: ", paste(utils::tail(out, 3), collapse = " "))
    return(data.frame(graph = name, call = call, k = k, data_rss_mb = NA, peak_above_mb = NA,
                      bytes_per_arc = NA, seconds = NA))
  }
  f <- strsplit(line, " ")[[1]]
  base <- as.numeric(f[3]); peak <- as.numeric(f[4]); arcs <- as.numeric(f[6])
  msg(sprintf("   memory %s k = %s: %.0f MB above the loaded data", call, k, (peak - base) / 1024))
  data.frame(graph = name, call = call, k = k, data_rss_mb = base / 1024,
             peak_above_mb = (peak - base) / 1024, bytes_per_arc = (peak - base) * 1024 / arcs,
             seconds = as.numeric(f[5]))
}

# ---------------------------------------------------------------------------
# Issue 11: many origins to one destination on a graph object, and threads.

run_many <- function(feat) {
  if (!(feat$graph && feat$pairs)) return(NULL)
  msg("== sydney, many pairs")
  G <- road_graph(ROADS[["sydney"]])
  arcs <- G$arcs
  g <- igraph::make_graph(as.vector(rbind(arcs$from, arcs$to)), n = G$n, directed = TRUE)
  set.seed(11)
  reach_to <- function(dest) {
    d <- igraph::distances(g, v = dest, mode = "in", weights = arcs$weight)[1, ]
    which(is.finite(d) & seq_along(d) != dest)
  }
  used <- sort(unique(c(arcs$from, arcs$to)))
  dest <- G$to
  n_orig <- if (QUICK) 100 else 1000
  origins <- as.character(sample(intersect(reach_to(dest), used), n_orig))
  gobj <- kpaths::kpaths_graph(arcs)
  invisible(kpaths::k_best_paths(gobj, origins[1], as.character(dest), k = 10))
  out <- list(n_orig = n_orig)
  res <- race(list(
    vector = list(run = function() kpaths::k_best_paths(gobj, origins, as.character(dest), k = 10),
                  keep = function(r) list(cost = kbp_costs(r), pair = r$pair)),
    single = list(run = function() kpaths::k_best_paths(arcs, origins[1], as.character(dest),
                                                         k = 10), keep = kbp_costs),
    loop = list(run = function() lapply(origins, function(o)
      kpaths::k_best_paths(arcs, o, as.character(dest), k = 10)),
      keep = function(r) unlist(lapply(r, kbp_costs)), reps = 1)))
  v <- res$values
  if (!agree(v$vector$cost, v$loop))
    stop("many pairs in one call differ from one call per pair on Sydney", call. = FALSE)
  CHECKS[[length(CHECKS) + 1]] <<- data.frame(graph = "sydney", check = "many pairs = loop",
                                              k = "10", ranks = length(v$loop), max_abs_diff = 0)
  for (nm in names(res$times)) add_row("sydney-many", nm, 10, res$times[[nm]])
  out$times <- res$times

  if (feat$threads) {
    dests <- sample(used, 16)
    from <- character(0); to <- character(0)
    for (d in dests) {
      o <- sample(intersect(reach_to(d), used), 100)
      from <- c(from, as.character(o)); to <- c(to, rep(as.character(d), 100))
    }
    res2 <- race(list(
      threads1 = list(run = function() kpaths::k_best_paths(gobj, from, to, k = 10, threads = 1),
                      keep = kbp_costs),
      threads4 = list(run = function() kpaths::k_best_paths(gobj, from, to, k = 10, threads = 4),
                      keep = kbp_costs)))
    if (!identical(res2$values$threads1, res2$values$threads4))
      stop("threads = 4 gives other costs than threads = 1 on Sydney", call. = FALSE)
    for (nm in names(res2$times)) add_row("sydney-threads", nm, 10, res2$times[[nm]])
    out$threads <- res2$times
  }
  out
}

# ---------------------------------------------------------------------------
# The report.

msg <- function(...) {
  cat(format(Sys.time(), "%H:%M:%S"), " ", ..., "\n", sep = "")
  flush.console()
}

md_table <- function(df) {
  if (is.null(df) || !nrow(df)) return("(none in this run)")
  df[] <- lapply(df, function(x) { x <- as.character(x); x[is.na(x)] <- ""; x })
  c(paste0("| ", paste(names(df), collapse = " | "), " |"),
    paste0("|", paste(rep("---", ncol(df)), collapse = "|"), "|"),
    apply(df, 1, function(r) paste0("| ", paste(gsub("\\|", "\\\\|", r), collapse = " | "), " |")))
}

sec <- function(x) ifelse(is.na(x), "", ifelse(x < 0.01, sprintf("%.4f s", x),
                                              sprintf("%.3g s", x)))

median_of <- function(graph, contestant, k) {
  r <- Filter(function(r) r$graph == graph && r$contestant == contestant && r$k == k, ROWS)
  if (length(r)) r[[1]] else NULL
}

NA_BUILD <- "not available in this build"

target_row <- function(target, case, measured, ratio, met, dominates) {
  data.frame(target = target, case = case, measured = measured, ratio = ratio,
             met = met, `what dominates` = dominates, check.names = FALSE)
}

ratio_txt <- function(x) if (is.na(x)) "" else if (x >= 10) sprintf("%.0f", x) else sprintf("%.2f", x)
yes_no <- function(ok) if (is.na(ok)) "" else if (ok) "met" else "not met"

prof_txt <- function(key) {
  p <- PROFILES[[key]]
  if (is.null(p)) "" else describe_profile(p)
}

ran <- function(graph) !is.null(INFO[[graph]])

skipped_row <- function(target, case) target_row(target, case, "graph not in BENCH_CASES", "",
                                                 "", "")

issue9_rows <- function() {
  rows <- list()
  # Large k on the 316 grid.
  t1 <- "whole call at k = 100,000 / its k = 1, <= 10"
  if (ran("grid316")) {
    a <- median_of("grid316", "k_best_paths", 1e5); b <- median_of("grid316", "k_best_paths", 1)
    r <- a$median_s / b$median_s
    rows[[1]] <- target_row(t1, "grid316", sprintf("%s / %s (%s paths)", sec(a$median_s),
                                                   sec(b$median_s), fmt_count(a$paths)),
                            ratio_txt(r), yes_no(r <= 10),
                            paste0("k = 100,000: ", prof_txt("grid316 k_best_paths 1e+05")))
  } else rows[[1]] <- skipped_row(t1, "grid316")
  t2 <- "k = 100, whole call / (make_graph() + distances()), <= 1"
  t3 <- "k = 100, peak memory above the loaded data, < 1 GB"
  for (gname in c("rand10m", "rand1m")) {
    if (!ran(gname)) { if (gname == "rand10m") rows[[length(rows) + 1]] <- skipped_row(t2, gname); next }
    a <- median_of(gname, "k_best_paths", 100); f <- median_of(gname, "floor", 1)
    r <- a$median_s / f$median_s
    rows[[length(rows) + 1]] <- target_row(
      if (gname == "rand10m") t2 else "(same, for context)", gname,
      sprintf("%s / %s (%s)", sec(a$median_s), sec(f$median_s), f$note), ratio_txt(r),
      if (gname == "rand10m") yes_no(r <= 1) else "", prof_txt(paste(gname, "k_best_paths 100")))
    mem <- Filter(function(x) x$graph == gname && x$call == "k_best_paths", MEMORY)
    if (length(mem)) {
      mm <- mem[[1]]
      fl <- Filter(function(x) x$graph == gname && x$call == "floor", MEMORY)
      rows[[length(rows) + 1]] <- target_row(
        if (gname == "rand10m") t3 else "(same, for context)", gname,
        sprintf("%.0f MB above %.0f MB of data (%.0f bytes per input arc); the floor: %.0f MB",
                mm$peak_above_mb, INFO[[gname]]$data_mb, mm$bytes_per_arc,
                if (length(fl)) fl[[1]]$peak_above_mb else NA),
        sprintf("%.2f GB", mm$peak_above_mb / 1024),
        if (gname == "rand10m") yes_no(mm$peak_above_mb < 1024) else "", "")
    }
  }
  t4 <- "k = 100: igraph k_shortest_paths() / whole call, >= 100"
  if (ran("rand500k")) {
    a <- median_of("rand500k", "k_best_paths", 100); p <- median_of("rand500k", "igraph", 100)
    stopped <- nzchar(p$note)
    r <- p$median_s / a$median_s
    rows[[length(rows) + 1]] <- target_row(
      t4, "rand500k", sprintf("%s%s / %s", if (stopped) "> " else "", sec(p$median_s),
                              sec(a$median_s)),
      paste0(if (stopped) ">= " else "", ratio_txt(r)), yes_no(r >= 100),
      paste0("kpaths: ", prof_txt("rand500k k_best_paths 100"), "; igraph: Yen, one Dijkstra ",
             "per node of every path found"))
  } else rows[[length(rows) + 1]] <- skipped_row(t4, "rand500k")
  t5 <- "bozghale <= k_best_paths + its labels"
  for (gname in names(INFO)) for (k in c(1, 100)) {
    b <- median_of(gname, "bozghale", k); a <- median_of(gname, "k_best_paths", k)
    l <- median_of(gname, "labels", 1)
    if (is.null(b) || is.null(a) || is.null(l)) next
    ok <- b$median_s <= a$median_s + l$median_s
    rows[[length(rows) + 1]] <- target_row(
      t5, sprintf("%s, k = %s", gname, fmt_count(k)),
      sprintf("%s against %s + %s", sec(b$median_s), sec(a$median_s), sec(l$median_s)),
      ratio_txt(b$median_s / a$median_s), yes_no(ok),
      if (k == 100 && gname %in% c("rand500k", "sydney"))
        paste0("bozghale: ", prof_txt(paste(gname, "bozghale", k)),
               " | k_best_paths: ", prof_txt(paste(gname, "k_best_paths", k))) else "")
  }
  do.call(rbind, rows)
}

issue10_rows <- function(feat) {
  t1 <- "k = 100, simple: igraph / whole call, >= 100 (>= 50 on rand500k), same costs"
  t2 <- "k = 1000 / k = 10, simple, <= 10"
  rows <- list()
  for (gname in names(SIMPLE_GRAPHS)) {
    if (!feat$simple) {
      rows[[length(rows) + 1]] <- target_row(t1, gname, NA_BUILD, "", "", "")
      rows[[length(rows) + 1]] <- target_row(t2, gname, NA_BUILD, "", "", "")
      next
    }
    if (!ran(gname)) {
      rows[[length(rows) + 1]] <- skipped_row(t1, gname); next
    }
    need <- SIMPLE_GRAPHS[[gname]]
    a <- median_of(gname, "simple", 100); p <- median_of(gname, "igraph", 100)
    stopped <- nzchar(p$note)
    r <- p$median_s / a$median_s
    rows[[length(rows) + 1]] <- target_row(
      t1, gname, sprintf("%s%s / %s; costs %s", if (stopped) "> " else "", sec(p$median_s),
                         sec(a$median_s), if (stopped) "not checked (igraph stopped)" else "agree"),
      paste0(if (stopped) ">= " else "", ratio_txt(r)), yes_no(r >= need),
      prof_txt(paste(gname, "simple 100")))
    a <- median_of(gname, "simple", 1000); b <- median_of(gname, "simple", 10)
    r <- a$median_s / b$median_s
    rows[[length(rows) + 1]] <- target_row(t2, gname, sprintf("%s / %s", sec(a$median_s),
                                                              sec(b$median_s)),
                                           ratio_txt(r), yes_no(r <= 10),
                                           prof_txt(paste(gname, "simple 1000")))
  }
  do.call(rbind, rows)
}

issue11_rows <- function(feat, many) {
  t1 <- "Sydney, 1,000 origins, k = 10: graph object call / one data-frame call, <= 3"
  t2 <- "same: loop of 1,000 data-frame calls / graph object call, >= 50"
  t3 <- sprintf("16 destinations x 100 origins: threads = 1 / threads = 4, >= 2.5 (%d cores)",
                parallel::detectCores())
  t4 <- "second query on a graph object, k = 1, faster than igraph on its prebuilt graph"
  rows <- list()
  if (is.null(many)) {
    why <- if (!("sydney" %in% SELECTED)) "graph not in BENCH_CASES" else NA_BUILD
    rows <- list(target_row(t1, "sydney", why, "", "", ""),
                 target_row(t2, "sydney", why, "", "", ""))
  } else {
    tm <- lapply(many$times, stats::median)
    scale <- if (many$n_orig != 1000) sprintf(" (%d origins: BENCH_QUICK)", many$n_orig) else ""
    r1 <- tm$vector / tm$single; r2 <- tm$loop / tm$vector
    rows[[1]] <- target_row(t1, paste0("sydney", scale), sprintf("%s / %s", sec(tm$vector),
                                                                sec(tm$single)),
                            ratio_txt(r1), yes_no(r1 <= 3), "")
    rows[[2]] <- target_row(t2, paste0("sydney", scale), sprintf("%s / %s", sec(tm$loop),
                                                                sec(tm$vector)),
                            ratio_txt(r2), yes_no(r2 >= 50), "")
  }
  if (!is.null(many$threads)) {
    a <- stats::median(many$threads$threads1); b <- stats::median(many$threads$threads4)
    rows[[length(rows) + 1]] <- target_row(t3, "sydney", sprintf("%s / %s", sec(a), sec(b)),
                                           ratio_txt(a / b),
                                           if (parallel::detectCores() >= 4) yes_no(a / b >= 2.5)
                                           else "fewer than 4 cores", "")
  } else {
    rows[[length(rows) + 1]] <- target_row(t3, "sydney", if (feat$threads && !feat$pairs)
      "threads, but no vector from/to" else NA_BUILD, "", "", "")
  }
  if (!feat$graph) {
    rows[[length(rows) + 1]] <- target_row(t4, "every graph", NA_BUILD, "", "", "")
  } else for (gname in names(INFO)) {
    a <- median_of(gname, "graph_object", 1); p <- median_of(gname, "igraph", 1)
    if (is.null(a) || is.null(p)) next
    rows[[length(rows) + 1]] <- target_row(t4, gname, sprintf("%s / %s", sec(a$median_s),
                                                              sec(p$median_s)),
                                           ratio_txt(p$median_s / a$median_s),
                                           yes_no(a$median_s < p$median_s), "")
  }
  do.call(rbind, rows)
}

write_results <- function(path, feat, many, total_s) {
  rows <- do.call(rbind, ROWS)
  out <- c(
    "# kpaths against igraph",
    "",
    "Written by `bench/compare.R` (`make bench-r`); see `bench/README.md` for what each",
    "contestant is. Times are medians of interleaved runs in one R process; ratios from one run.",
    "",
    sprintf("- run: %s UTC, %s, %.0f s in all%s", format(Sys.time(), tz = "UTC"),
            if (QUICK) "BENCH_QUICK=1 (smoke run)" else "full run", total_s,
            if (nzchar(Sys.getenv("BENCH_CASES"))) paste0(", BENCH_CASES=",
                                                           Sys.getenv("BENCH_CASES")) else ""),
    sprintf("- machine: %d cores (parallel::detectCores()), %s; %s", parallel::detectCores(),
            R.version.string, utils::sessionInfo()$running),
    sprintf("- kpaths %s from %s%s; igraph %s", feat$version, feat$path,
            if (nzchar(GIT)) paste0("; the repository of this script at ", GIT) else "",
            as.character(utils::packageVersion("igraph"))),
    sprintf(paste0("- features found: simple paths %s, graph objects %s, vector from/to %s, ",
                   "threads %s"), yn(feat$simple), yn(feat$graph), yn(feat$pairs), yn(feat$threads)),
    sprintf(paste0("- budgets: %g s per contestant and race, at most %g runs each, one igraph run ",
                   "stopped after %g s; profiles sample at least %g s of calls with Rprof"),
            BUDGET, REPS, PEER_LIMIT, PROFILE_MIN),
    "",
    "## Issue 9: the engine at memory speed",
    "", md_table(issue9_rows()), "",
    paste0("\"Its labels\" is the R work that the label entry point needs beyond the data frame: ",
           "the `\"a~b\"` label of every arc and the node names (`paste()` and ",
           "`as.character(unique())`), timed as the contestant `labels`."),
    "",
    "## How the engine lays out a graph", "",
    paste0("Arcs sit in compressed sparse rows (`ArcGraph`, `src/graph/graph.h`): for each node ",
           "the range of its arcs, and per arc its head, weight and input position, side by side ",
           "(structure of arrays); the reversed arcs likewise, with their tails and weights ",
           "copied so that Dijkstra's sweep reads them in order. Within a node the arcs keep ",
           "the order of the per-node linked lists of the List-based graph (latest input first), ",
           "so every tie is broken as before. The tree is an array of arc indices; sidetrack ",
           "heaps are built for a node only when a search reaches it, from arenas that a query ",
           "owns (no allocation per arc, no process-wide state); the persistent heap nodes and ",
           "the search elements keep the layout of the exported types. Each pair's paths are ",
           "resolved on its worker thread into the heads, weights and input positions of their ",
           "arcs; the result's per-path vectors are views of that native store, made into R ",
           "vectors only when R needs one whole, so R's thread makes a few small objects per ",
           "path. Dijkstra keeps ",
           "the queue of all nodes, in its fixed order, because the order of ties depends ",
           "on it: a queue of the reached nodes alone (tried, with a check that no node has two ",
           "tight arcs) was no faster on the random digraph and slower on road networks, whose ",
           "integer-like weights tie often."), "",
    "## Issue 10: simple paths",
    "", md_table(issue10_rows(feat)), "",
    "## Issue 11: many queries",
    "", md_table(issue11_rows(feat, many)), "",
    "## Cost checks (all passed before any time was written)",
    "", md_table(do.call(rbind, CHECKS)), "",
    "## Graphs", "",
    md_table(do.call(rbind, lapply(names(INFO), function(nm) {
      i <- INFO[[nm]]
      data.frame(graph = nm, what = i$about, nodes = fmt_count(i$n), arcs = fmt_count(i$m),
                 query = paste(i$from, "->", i$to), `data frame` = sprintf("%.1f MB", i$data_mb),
                 `made or read in` = sec(i$make_s), check.names = FALSE)
    }))), "",
    "## Every measurement", "",
    "`ratio` is the contestant's median over `k_best_paths()`'s at the same k (at k = 1 for the",
    "floor, the labels and the graph object).", "",
    md_table(do.call(rbind, lapply(split(rows, factor(rows$graph, unique(rows$graph))), function(r) {
      base <- function(k) {
        b <- r$median_s[r$contestant == "k_best_paths" & r$k == k]
        if (length(b)) b else NA
      }
      data.frame(graph = r$graph, contestant = r$contestant, k = fmt_count(r$k),
                 median = sec(r$median_s), fastest = sec(r$min_s), runs = r$runs,
                 paths = ifelse(is.na(r$paths), "", fmt_count(r$paths)),
                 ratio = vapply(seq_len(nrow(r)), function(i) {
                   b <- base(if (r$contestant[i] %in% c("floor", "labels", "graph_object")) 1
                             else r$k[i])
                   if (is.na(b) || r$contestant[i] == "k_best_paths") "" else
                     sprintf("%.3g", r$median_s[i] / b)
                 }, ""),
                 note = r$note)
    }))), "",
    "## Peak memory (one call per child process)", "",
    if (length(MEMORY)) md_table(within(do.call(rbind, MEMORY), {
      data_rss_mb <- sprintf("%.0f", data_rss_mb)
      peak_above_mb <- sprintf("%.0f", peak_above_mb)
      bytes_per_arc <- sprintf("%.0f", bytes_per_arc)
      seconds <- sprintf("%.2f", seconds)
    })) else "(no memory cases ran)",
    "",
    paste0("`data_rss_mb`: the child's resident memory once the data frame is made; ",
           "`peak_above_mb`: the high-water mark of the call above it (reset through ",
           "`/proc/self/clear_refs`); `bytes_per_arc`: that peak per input arc."),
    "",
    "## Where the time goes (Rprof, self time)", "",
    md_table(do.call(rbind, lapply(names(PROFILES), function(key) {
      p <- PROFILES[[key]]
      data.frame(case = key, calls = if (is.null(p)) "" else p$calls,
                 sampled = if (is.null(p)) "" else sprintf("%.2f s", p$sampled),
                 split = describe_profile(p))
    }))), "")
  # The rows that bench/iterator.R writes between its markers stay.
  if (file.exists(path)) {
    old <- readLines(path)
    a <- grep("^<!-- path iterators: ", old)
    b <- grep("^<!-- end of path iterators -->", old)
    if (length(a) && length(b) && b[1] > a[1]) out <- c(out, old[a[1]:b[1]])
  }
  # The section of make bench-overlap is written by hand from its output; it
  # stays too, up to the iterators' rows when they follow it.
  old <- if (file.exists(path)) readLines(path) else character(0)
  at <- grep("^## Alternatives with limited overlap", old)
  if (length(at)) {
    stop_at <- grep("^<!-- path iterators: ", old)
    stop_at <- stop_at[stop_at > at[1]]
    out <- c(out, "", old[at[1]:(if (length(stop_at)) stop_at[1] - 1 else length(old))])
  }
  writeLines(out, path)
}

yn <- function(x) if (x) "yes" else "no"

# ---------------------------------------------------------------------------

main <- function() {
  if (!requireNamespace("igraph", quietly = TRUE) || utils::packageVersion("igraph") < "2.0")
    stop("needs igraph >= 2.0 (found ",
         tryCatch(as.character(utils::packageVersion("igraph")), error = function(e) "none"),
         "): run `make bench-r`, which installs it into bench/.lib", call. = FALSE)
  if (!requireNamespace("kpaths", quietly = TRUE)) stop("kpaths is not installed", call. = FALSE)
  t0 <- proc.time()[["elapsed"]]
  feat <- features()
  msg(sprintf("kpaths %s (%s), igraph %s, %d cores; simple %s, graph objects %s, pairs %s, threads %s",
              feat$version, feat$path, utils::packageVersion("igraph"), parallel::detectCores(),
              yn(feat$simple), yn(feat$graph), yn(feat$pairs), yn(feat$threads)))
  if (!nzchar(road_dir())) msg("no road networks found: set KPATHS_ROAD_DATA; they are skipped")
  for (nm in SELECTED) {
    if (nm %in% names(ROADS) && !nzchar(road_dir())) next
    withCallingHandlers(run_graph(nm, feat), error = function(e)
      msg("stopped on ", nm, ": ", conditionMessage(e)))
  }
  many <- if ("sydney" %in% SELECTED && nzchar(road_dir())) run_many(feat) else NULL
  out <- Sys.getenv("BENCH_OUT", file.path(dirname(script_path()), "RESULTS.md"))
  write_results(out, feat, many, proc.time()[["elapsed"]] - t0)
  msg("wrote ", out, sprintf(" after %.0f s", proc.time()[["elapsed"]] - t0))
}

select_cases <- function() {
  given <- Sys.getenv("BENCH_CASES", "")
  if (!nzchar(given)) {
    if (QUICK) return(c("lattice12", "grid100", "rand500k", "sydney"))
    return(names(GRAPHS))
  }
  want <- tolower(trimws(strsplit(given, ",")[[1]]))
  want <- unlist(lapply(want, function(w) if (w == "road") names(ROADS) else w))
  bad <- setdiff(want, names(GRAPHS))
  if (length(bad)) stop("unknown BENCH_CASES: ", paste(bad, collapse = ", "), "; known: ",
                        paste(c(names(GRAPHS), "road"), collapse = ", "), call. = FALSE)
  names(GRAPHS)[names(GRAPHS) %in% want]
}

args <- commandArgs(TRUE)
if (length(args) >= 1 && args[[1]] == "--child") {
  memory_child(args[[2]], args[[3]], as.numeric(args[[4]]))
} else {
  SELECTED <- select_cases()
  GIT <- tryCatch(suppressWarnings(system2("git", c("-C", shQuote(dirname(script_path())),
                                                     "rev-parse", "--short", "HEAD"),
                                           stdout = TRUE, stderr = FALSE))[1],
                  error = function(e) "")
  if (is.na(GIT)) GIT <- ""
  main()
}
