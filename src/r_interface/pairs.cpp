#include <algorithm>
#include <cfloat>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "engine/limited_overlap.h"
#include "engine/simple_paths.h"
#include "graph/interrupt.h"
#include "r_interface/query.h"
#include "r_interface/query_internal.h"

QueryGraph::QueryGraph(int numNodes, const int* from, const int* to, const double* weights,
                       int arcCount, int directed, std::size_t cacheBytes)
    : directed_(directed != 0), cacheBytes_(cacheBytes) {
  buildArcGraph(g_, numNodes, from, to, weights, arcCount, directed, true);
  negative_ = hasNegativeWeight(g_);
}

void PairPaths::append(const int* walk, std::size_t n, double pathCost) {
  arcs.insert(arcs.end(), walk, walk + n);
  ends.push_back(arcs.size());
  cost.push_back(pathCost);
}

// Sized once and filled in one pass: the paths of a large result take
// gigabytes, where growing by doubling would copy them.
void PairPaths::resolve(const ArcGraph& g) {
  const std::size_t n = arcs.size();
  head.reserve(n);
  weight.reserve(n);
  position.reserve(n);
  for (int a : arcs) {
    head.push_back(g.head[a]);
    weight.push_back(g.weight[a]);
    position.push_back(g.position[a]);
  }
  std::vector<int>().swap(arcs);
}

void PairPaths::reorder(std::size_t first, const std::vector<std::size_t>& order) {
  std::vector<int> moved;
  std::vector<std::size_t> newEnds;
  std::vector<double> newCost;
  const std::size_t base = start(first);
  for (std::size_t i : order) {
    moved.insert(moved.end(), arcs.begin() + start(i), arcs.begin() + ends[i]);
    newEnds.push_back(base + moved.size());
    newCost.push_back(cost[i]);
  }
  std::copy(moved.begin(), moved.end(), arcs.begin() + base);
  std::copy(newEnds.begin(), newEnds.end(), ends.begin() + first);
  std::copy(newCost.begin(), newCost.end(), cost.begin() + first);
}

void QueryGraph::setCacheBytes(std::size_t bytes) {
  cacheBytes_ = bytes;
  trim();
}

std::shared_ptr<QueryGraph::Entry> QueryGraph::entryFor(int target) {
  ++useClock_;
  for (const auto& e : cache_)
    if (e->target == target) {
      e->lastUse = useClock_;
      return e;
    }
  auto e = std::make_shared<Entry>();
  e->target = target;
  e->lastUse = useClock_;
  cache_.push_back(e);
  return e;
}

// Drops the least recently used trees until the rest fit the budget.
void QueryGraph::trim() {
  std::size_t total = 0;
  for (const auto& e : cache_) total += e->size.load();
  std::sort(cache_.begin(), cache_.end(),
            [](const std::shared_ptr<Entry>& a, const std::shared_ptr<Entry>& b) {
              return a->lastUse > b->lastUse;
            });
  while (!cache_.empty() && total > cacheBytes_) {
    total -= cache_.back()->size.load();
    cache_.pop_back();
  }
}

// A tree arc is never a self-loop nor of infinite weight, so every one has
// its index among the simple arcs.
void mapTree(const PathTree& tree, const std::vector<int>& mainToSimple,
                    std::vector<int>& out) {
  out.resize(tree.treeArc.size());
  for (std::size_t v = 0; v < out.size(); ++v)
    out[v] = tree.treeArc[v] < 0 ? -1 : mainToSimple[tree.treeArc[v]];
}

void QueryGraph::prepareSimple() {
  if (simple_) return;
  const int m = g_.arcCount();
  std::vector<char> keep(m);
  for (int v = 0; v < g_.numNodes; ++v)
    for (int a = g_.first[v]; a < g_.first[v + 1]; ++a)
      keep[a] = g_.head[a] != v && std::isfinite(g_.weight[a]);
  std::unique_ptr<ArcGraph> simple(new ArcGraph());
  buildArcSubgraph(*simple, g_, keep, simpleToMain_);
  mainToSimple_.assign(m, -1);
  for (std::size_t b = 0; b < simpleToMain_.size(); ++b) mainToSimple_[simpleToMain_[b]] = b;
  // Every arc counts, self-loops and infinite ones too.
  acyclic_ = acyclicAmong(g_, std::vector<char>(g_.numNodes, 1));
  simple_ = std::move(simple);
}

// Whether the walks from start to target pass no node twice: the nodes on
// such walks hold no cycle (no self-loop either). Then the walk engine
// answers, in its own order.
bool QueryGraph::walksAreSimple(int start, int target) const {
  return acyclic_ == 1 || !cycleOnTheWay(g_, directed_, start, target);
}

bool cycleOnTheWay(const ArcGraph& g, bool directed, int start, int target) {
  const int n = g.numNodes;
  std::vector<char> on(n, 0);  // 1: reached from start, 3: also reaches target
  std::vector<int> stack{start};
  on[start] = 1;
  unsigned polls = 0;
  while (!stack.empty()) {
    const int u = stack.back();
    stack.pop_back();
    for (int a = g.first[u]; a < g.first[u + 1]; ++a) {
      pollInterrupt(polls);
      if (!on[g.head[a]]) {
        on[g.head[a]] = 1;
        stack.push_back(g.head[a]);
      }
    }
  }
  if (!on[target]) return false;
  // Between two nodes of an undirected graph, every edge is a cycle.
  if (!directed && start != target) return true;
  stack.push_back(target);
  on[target] = 3;
  while (!stack.empty()) {
    const int u = stack.back();
    stack.pop_back();
    for (int s = g.revFirst[u]; s < g.revFirst[u + 1]; ++s) {
      pollInterrupt(polls);
      const int t = g.revTail[s];
      if (on[t] == 1) {
        on[t] = 3;
        stack.push_back(t);
      }
    }
  }
  for (char& c : on) c = c == 3;
  return !acyclicAmong(g, on);
}

void refuseEveryWalk(int start, int target, const char* const* names) {
  auto text = [&](int v) { return "\"" + (names ? std::string(names[v]) : nameMark(v)) + "\""; };
  throw std::invalid_argument(
      "infinitely many paths lead from " + text(start) + " to " + text(target) +
      ": a cycle lies on the way, and 'k = Inf' needs a finite 'max_cost' there (or " +
      "'simple = TRUE')");
}

void QueryGraph::simplePairPaths(const PathTree& tree, const std::vector<int>& simpleTree,
                                 int start, const QueryOptions& options,
                                 std::atomic<long long>& arcsUsed, PairPaths& out) const {
  const ArcGraph& s = *simple_;
  const double maxCost = options.limits.maxCost;
  const double bound = maxCost < DBL_MAX ? maxCost : DBL_MAX;
  const long long k = options.k > 1 ? options.k : 1;
  SimplePathEnumerator paths(ArcArrays{s.numNodes, s.first.data(), s.head.data(), s.weight.data()},
                             tree.dist.data(), simpleTree.data(), start, tree.target, bound);
  std::vector<int> arcs;
  double cost = 0;
  for (long long found = 0; found < k && paths.next(arcs, cost);) {
    if (!(cost <= bound)) break;
    cost = pathCost(s, arcs);
    if (!(cost <= bound)) break;  // as for walks: the first beyond the bound ends it
    ++found;
    const long long size = static_cast<long long>(arcs.size());
    if (static_cast<double>(arcsUsed.fetch_add(size) + size) > options.maxArcs)
      throw ResultSizeError(options.maxArcs);
    for (int& b : arcs) b = simpleToMain_[b];
    out.append(arcs.data(), arcs.size(), cost);
  }
}

// The alternatives of one pair on the simple arcs, which have the same
// distances to the target as the whole graph.
void QueryGraph::overlapPairPaths(const PathTree& tree, int start, const QueryOptions& options,
                                  std::atomic<long long>& arcsUsed, PairPaths& out) const {
  const ArcGraph& s = *simple_;
  OverlapLimits limits;
  limits.theta = options.maxOverlap;
  limits.maxCost = options.limits.maxCost;
  limits.maxStretch = options.maxStretch;
  limits.effort = options.effort;
  LimitedOverlapSearch search(s, tree.dist.data(), start, tree.target, limits);
  const long long k = options.k > 1 ? options.k : 1;
  std::vector<int> arcs;
  double cost = 0, overlap = 0;
  for (long long found = 0; found < k && search.next(arcs, cost, overlap); ++found) {
    const long long size = static_cast<long long>(arcs.size());
    if (static_cast<double>(arcsUsed.fetch_add(size) + size) > options.maxArcs)
      throw ResultSizeError(options.maxArcs);
    cost = pathCost(s, arcs);
    for (int& b : arcs) b = simpleToMain_[b];
    out.append(arcs.data(), arcs.size(), cost);
    out.overlap.push_back(overlap);
  }
  out.stopped = search.exhausted();
  out.labels = search.labels();
}

// Each path's largest overlap ratio with the paths before it, for paths as
// arc indices of g; rows shared count once per path. O(k^2 L).
static void pathOverlaps(const ArcGraph& g, PairPaths& p) {
  const std::size_t count = p.cost.size();
  p.overlap.assign(count, 0.0);
  std::unordered_map<int, double> rows;
  for (std::size_t j = 0; j < count; ++j) {
    if (!(p.cost[j] > 0)) continue;
    rows.clear();
    for (std::size_t x = p.start(j); x < p.ends[j]; ++x)
      rows[std::abs(g.position[p.arcs[x]])] = 1;
    for (std::size_t i = j + 1; i < count; ++i) {
      double shared = 0;
      for (std::size_t x = p.start(i); x < p.ends[i]; ++x)
        if (rows.count(std::abs(g.position[p.arcs[x]]))) shared += g.weight[p.arcs[x]];
      p.overlap[i] = std::max(p.overlap[i], shared / p.cost[j]);
    }
  }
}

// The bound of max_stretch on the paths of a pair whose cheapest costs
// cheapest: stretch times it, or, below zero, as far above it as its size
// times stretch - 1.
double stretchBound(double stretch, double cheapest) {
  if (!std::isfinite(stretch) || !std::isfinite(cheapest)) return INFINITY;
  return cheapest >= 0 ? stretch * cheapest : cheapest - (stretch - 1) * cheapest;
}

namespace {

// What stops a worker: the whole query, or, for the pairs after it, the
// first pair (in pair order) that failed.
struct Stop {
  std::atomic<bool> all{false};
  std::atomic<std::size_t> firstError{static_cast<std::size_t>(-1)};

  void failed(std::size_t pair) {
    std::size_t first = firstError.load();
    while (pair < first && !firstError.compare_exchange_weak(first, pair)) {
    }
  }
};

// What a worker reads when it polls, and the pair it works on.
thread_local const Stop* stopFlags = nullptr;
thread_local std::size_t currentPair = 0;

void pollCancel() {
  if (stopFlags && (stopFlags->all.load(std::memory_order_relaxed) ||
                    currentPair > stopFlags->firstError.load(std::memory_order_relaxed)))
    throw QueryCancelled();
}

// A worker's polling hooks while it works.
struct WorkerHooks {
  explicit WorkerHooks(const Stop* stop) {
    stopFlags = stop;
    currentPair = 0;
    setInterruptHook(pollCancel);
  }
  ~WorkerHooks() {
    setInterruptHook(nullptr);
    stopFlags = nullptr;
  }
};

// The pairs of one end node, in the order they were asked.
struct Group {
  int target;
  std::vector<int> pairs;
  std::shared_ptr<QueryGraph::Entry> entry;  // null: no tree is shared
};

std::size_t arcsOf(const PairPaths& p) { return p.ends.empty() ? 0 : p.ends.back(); }

// Runs work on up to `threads` threads while the calling thread waits,
// calling whileWaiting every few milliseconds. Whatever whileWaiting
// throws stops the work (through stop.all) and is thrown on once every
// thread has ended. Threads that the system cannot start are done
// without: the work is shared among those that did start.
void runWorkers(int threads, const std::function<void()>& work, Stop& stop,
                const std::function<void()>& whileWaiting) {
  std::mutex mutex;
  std::condition_variable finished;
  int running = 0;
  auto worker = [&] {
    work();
    std::lock_guard<std::mutex> lock(mutex);
    if (--running == 0) finished.notify_all();
  };
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(threads));
  std::exception_ptr waitError;
  try {
    for (int t = 0; t < threads; ++t) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        ++running;
      }
      try {
        pool.emplace_back(worker);
      } catch (const std::system_error& e) {
        {
          std::lock_guard<std::mutex> lock(mutex);
          --running;
        }
        if (!pool.empty()) break;
        throw std::runtime_error(std::string("could not start a thread for the query (") +
                                 e.what() +
                                 "): the system has no room for more threads; ask for fewer "
                                 "threads, or free memory");
      }
    }
    std::unique_lock<std::mutex> lock(mutex);
    while (running > 0) {
      if (finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return running == 0; }))
        break;
      lock.unlock();
      whileWaiting();
      lock.lock();
    }
  } catch (...) {
    waitError = std::current_exception();
  }
  stop.all.store(true);
  for (auto& t : pool) t.join();
  if (waitError) std::rethrow_exception(waitError);
}

}  // namespace

void QueryGraph::answer(const std::vector<int>& starts, const std::vector<int>& targets,
                        const QueryOptions& options, int threads, const char* const* names,
                        std::vector<PairPaths>& out, std::atomic<long long>& done,
                        const std::function<void()>& whileWaiting) {
  const std::size_t count = starts.size();
  out.assign(count, PairPaths());
  std::vector<Group> groups;
  std::vector<std::size_t> groupOfPair(count);
  {
    std::map<int, std::size_t> groupOf;
    for (std::size_t i = 0; i < count; ++i) {
      auto found = groupOf.emplace(targets[i], groups.size());
      if (found.second) groups.push_back(Group{targets[i], {}, nullptr});
      groups[found.first->second].pairs.push_back(static_cast<int>(i));
      groupOfPair[i] = found.first->second;
    }
  }
  const bool overlap = options.maxOverlap >= 0 && options.maxOverlap < 1;
  if (options.maxOverlap >= 0 && negative_)
    throw std::invalid_argument("'max_overlap' needs weights that are not negative: "
                                "the graph has a negative weight");
  // Every walk, without a bound on its cost, is finitely many walks only
  // where no cycle lies between the ends.
  const bool everyWalk = options.k > 1 && !options.simple && options.maxOverlap < 0 &&
                         options.limits.requireFinite &&
                         !(options.limits.maxCost <= DBL_MAX) && !std::isfinite(options.maxStretch);
  if (options.simple || options.maxOverlap >= 0 || everyWalk) prepareSimple();
  // With negative weights a tree holds only the nodes its start reaches.
  if (!negative_)
    for (Group& group : groups) group.entry = entryFor(group.target);

  // One pair into out[i]; its arcs count on `used` against options.maxArcs.
  auto answerPair = [&](std::size_t i, const Group& group, std::atomic<long long>& used) {
    if (everyWalk && !walksAreSimple(starts[i], group.target))
      refuseEveryWalk(starts[i], group.target, names);
    QueryOptions pairOptions = options;
    if (options.maxOverlap >= 1) pairOptions.simple = true;
    const bool simple =
        !overlap && pairOptions.simple && !walksAreSimple(starts[i], group.target);
    QueryOptions walkOptions = pairOptions;
    // Walks that are simple paths are finitely many.
    if (pairOptions.simple || overlap) walkOptions.limits.requireFinite = false;
    // The stretch bound is one more cost bound, once the cheapest is known.
    auto stretched = [&](const PathTree& tree) {
      if (std::isfinite(options.maxStretch) && !overlap) {
        const double b = stretchBound(options.maxStretch, tree.dist[starts[i]]);
        walkOptions.limits.maxCost = std::min(walkOptions.limits.maxCost, b);
        pairOptions.limits.maxCost = walkOptions.limits.maxCost;
      }
    };
    if (group.entry) {
      Entry& e = *group.entry;
      // Waits polling, so that a cancelled query does not wait for another
      // query's pair to end.
      std::unique_lock<std::mutex> lock(e.use, std::defer_lock);
      while (!lock.try_lock()) {
        pollCancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      struct Measure {  // what trim() reads, once this use ends
        Entry& e;
        ~Measure() { e.size.store(e.bytes()); }
      } measure{e};
      if (!e.heaps) {
        pairTree(g_, starts[i], group.target, names, e.tree);
        e.heaps.reset(new SidetrackHeaps(g_, e.tree));
      }
      stretched(e.tree);
      if (overlap) {
        overlapPairPaths(e.tree, starts[i], pairOptions, used, out[i]);
      } else if (simple) {
        if (e.simpleTree.empty()) mapTree(e.tree, mainToSimple_, e.simpleTree);
        simplePairPaths(e.tree, e.simpleTree, starts[i], pairOptions, used, out[i]);
      } else {
        pairPaths(g_, e.tree, *e.heaps, starts[i], walkOptions, names, used, out[i]);
      }
    } else {
      PathTree tree;
      pairTree(g_, starts[i], group.target, names, tree);
      stretched(tree);
      if (overlap) {
        overlapPairPaths(tree, starts[i], pairOptions, used, out[i]);
      } else if (simple) {
        std::vector<int> simpleTree;
        mapTree(tree, mainToSimple_, simpleTree);
        simplePairPaths(tree, simpleTree, starts[i], pairOptions, used, out[i]);
      } else {
        SidetrackHeaps heaps(g_, tree);
        pairPaths(g_, tree, heaps, starts[i], walkOptions, names, used, out[i]);
      }
    }
    if (options.maxOverlap >= 1) pathOverlaps(g_, out[i]);
    if (options.resolve) out[i].resolve(g_);
  };

  // The answer must not depend on the threads: an error is that of the
  // first failing pair in pair order. A failing pair stops only the pairs
  // after it; those before it run to their end.
  Stop stop;
  std::vector<std::exception_ptr> errors(count);
  std::vector<char> complete(count, 0);
  std::atomic<bool> overflow(false);
  std::atomic<long long> arcsUsed(0);
  std::atomic<std::size_t> nextGroup(0);
  auto work = [&] {
    WorkerHooks hooks(&stop);
    for (;;) {
      const std::size_t gi = nextGroup.fetch_add(1);
      if (gi >= groups.size() || stop.all.load()) break;
      const Group& group = groups[gi];
      for (int pair : group.pairs) {
        const std::size_t i = static_cast<std::size_t>(pair);
        if (stop.all.load() || i > stop.firstError.load()) break;
        currentPair = i;
        try {
          answerPair(i, group, arcsUsed);
        } catch (const QueryCancelled&) {
          break;
        } catch (const ResultSizeError&) {
          // Which pair passed the bound depends on the threads; the pairs
          // are then counted again in order, below.
          overflow.store(true);
          stop.all.store(true);
          break;
        } catch (...) {
          errors[i] = std::current_exception();
          stop.failed(i);
          break;
        }
        complete[i] = 1;
        done.fetch_add(1);
      }
    }
  };
  const int workers = static_cast<int>(std::max<std::size_t>(
      1, std::min<std::size_t>(groups.size(), threads > 1 ? threads : 1)));
  try {
    runWorkers(workers, work, stop, whileWaiting);
  } catch (...) {
    // Entries whose tree failed hold no heaps; a later query builds them anew.
    trim();
    throw;
  }

  if (overflow.load()) {
    // In pair order on one thread: the answers kept count as they come, the
    // others are made again, until the bound is passed or a pair fails.
    std::exception_ptr outcome;
    auto inOrder = [&] {
      WorkerHooks hooks(&stop);
      std::atomic<long long> used(0);
      for (std::size_t i = 0; i < count && !outcome; ++i) {
        if (errors[i]) {
          outcome = errors[i];
        } else if (complete[i]) {
          used.fetch_add(static_cast<long long>(arcsOf(out[i])));
          if (static_cast<double>(used.load()) > options.maxArcs)
            outcome = std::make_exception_ptr(ResultSizeError(options.maxArcs));
        } else {
          out[i] = PairPaths();
          try {
            answerPair(i, groups[groupOfPair[i]], used);
            complete[i] = 1;
            done.fetch_add(1);
          } catch (const QueryCancelled&) {
            return;
          } catch (...) {
            outcome = std::current_exception();
          }
        }
      }
    };
    stop.all.store(false);
    try {
      runWorkers(1, inOrder, stop, whileWaiting);
    } catch (...) {
      trim();
      throw;
    }
    trim();
    if (outcome) std::rethrow_exception(outcome);
    return;
  }
  trim();
  const std::size_t first = stop.firstError.load();
  if (first < count) std::rethrow_exception(errors[first]);
}
