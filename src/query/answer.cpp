#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <map>
#include <set>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "engine/interrupt.h"
#include "engine/parallel.h"
#include "query/query.h"
#include "query/query_internal.h"

double OverlapRatios::add(const ArcGraph& g, const PairPaths& p, std::size_t i) {
  double ratio = 0;
  for (std::size_t j = 0; j < cost_.size(); ++j) {
    if (!(cost_[j] > 0)) continue;
    double shared = 0;
    for (std::size_t x = p.start(i); x < p.ends[i]; ++x)
      if (rows_[j].count(std::abs(g.position[p.arcs[x]]))) shared += g.weight[p.arcs[x]];
    ratio = std::max(ratio, shared / cost_[j]);
  }
  std::unordered_set<int> rows;
  for (std::size_t x = p.start(i); x < p.ends[i]; ++x) rows.insert(std::abs(g.position[p.arcs[x]]));
  rows_.push_back(std::move(rows));
  cost_.push_back(p.cost[i]);
  return ratio;
}

// Each path's largest overlap ratio with the paths before it. O(k^2 L).
static void pathOverlaps(const ArcGraph& g, PairPaths& p) {
  OverlapRatios ratios;
  p.overlap.clear();
  for (std::size_t i = 0; i < p.cost.size(); ++i) p.overlap.push_back(ratios.add(g, p, i));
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
  bool fresh = false;  // the entry is the query's own, not yet cached
};

// The trees of the end nodes that a query answered and the cache did not
// hold: kept for the cache while they fit its budget, the oldest let go
// beyond, so that a query of many end nodes holds no more than the budget
// besides the trees its workers build. Which ones are kept may depend on
// the threads; no answer does.
class FreshEntries {
 public:
  FreshEntries(std::vector<Group>& groups, std::size_t budget)
      : groups_(groups), budget_(budget) {}
  // Group gi is done with its entry.
  void done(std::size_t gi) {
    Group& g = groups_[gi];
    if (!g.fresh || !g.entry) return;
    std::lock_guard<std::mutex> lock(mutex_);
    kept_.insert(gi);
    bytes_ += g.entry->size.load();
    while (bytes_ > budget_ && !kept_.empty()) {
      Group& oldest = groups_[*kept_.begin()];
      bytes_ -= oldest.entry->size.load();
      oldest.entry.reset();
      kept_.erase(kept_.begin());
    }
  }

 private:
  std::vector<Group>& groups_;
  const std::size_t budget_;
  std::mutex mutex_;
  std::set<std::size_t> kept_;
  std::size_t bytes_ = 0;
};

// The pairs grouped by end node, groups in the order of their first pair.
std::vector<Group> groupPairs(const std::vector<int>& targets,
                              std::vector<std::size_t>& groupOfPair) {
  std::vector<Group> groups;
  groupOfPair.assign(targets.size(), 0);
  std::map<int, std::size_t> groupOf;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    auto found = groupOf.emplace(targets[i], groups.size());
    if (found.second) groups.push_back(Group{targets[i], {}, nullptr});
    groups[found.first->second].pairs.push_back(static_cast<int>(i));
    groupOfPair[i] = found.first->second;
  }
  return groups;
}

// How the pairs of one query ended, pair by pair.
struct Outcome {
  explicit Outcome(std::size_t count) : errors(count), complete(count, 0) {}
  std::vector<std::exception_ptr> errors;
  std::vector<char> complete;
  // Some pair took the arcs of the query past their bound: which one
  // depends on the threads, so the pairs are counted again in order.
  std::atomic<bool> overflow{false};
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
        throw KindedError<std::runtime_error>(
            ErrorKind::kTooLarge, std::string("could not start a thread for the query (") +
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

// What every pair of one query shares.
struct QueryGraph::Plan {
  const QueryOptions& options;
  const char* const* names;
  bool overlap;    // alternatives of limited overlap (maxOverlap below 1)
  bool everyWalk;  // every walk, which a cycle on the way makes endless
};

QueryGraph::Plan QueryGraph::planFor(const QueryOptions& options, const char* const* names) {
  if (options.maxOverlap >= 0 && negative_)
    throw InvalidArgument(ErrorKind::kBadWeight,
                          "'max_overlap' needs weights that are not negative: "
                          "the graph has a negative weight");
  // Every walk, without a bound on its cost, is finitely many walks only
  // where no cycle lies between the ends.
  const bool everyWalk = options.k > 1 && !options.simple && options.maxOverlap < 0 &&
                         options.limits.requireFinite && !(options.limits.maxCost <= DBL_MAX) &&
                         !std::isfinite(options.maxStretch);
  if (options.simple || options.maxOverlap >= 0 || everyWalk) prepareSimple();
  return Plan{options, names, options.maxOverlap >= 0 && options.maxOverlap < 1, everyWalk};
}

void QueryGraph::answerPair(const Plan& plan, int start, int target, Entry* cached,
                            std::atomic<long long>& used, PairPaths& out) {
  const QueryOptions& options = plan.options;
  if (plan.everyWalk && !walksAreSimple(start, target))
    refuseEveryWalk(start, target, plan.names);
  QueryOptions pairOptions = options;
  if (options.maxOverlap >= 1) pairOptions.simple = true;
  const bool simple = !plan.overlap && pairOptions.simple && !walksAreSimple(start, target);
  QueryOptions walkOptions = pairOptions;
  walkOptions.exactSums = exactSums_;
  // Walks that are simple paths are finitely many.
  if (pairOptions.simple || plan.overlap) walkOptions.limits.requireFinite = false;

  // With negative weights a tree holds only the nodes its start reaches: the
  // pair's own, not the cache's.
  Entry own;
  Entry& e = cached ? *cached : own;
  std::unique_lock<std::mutex> lock(e.use, std::defer_lock);
  // Waits polling, so that a cancelled query does not wait for another
  // query's pair to end.
  while (cached && !lock.try_lock()) {
    pollCancel();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  struct Measure {  // what trim() reads, once this use ends
    Entry& e;
    ~Measure() { e.size.store(e.bytes()); }
  } measure{e};
  // A cache entry has its heaps once its tree is built; a pair's own tree
  // gets heaps only for walks.
  if (!e.heaps) {
    pairTree(g_, start, target, plan.names, e.tree);
    if (cached) e.heaps.reset(new SidetrackHeaps(g_, e.tree));
  }
  // The stretch bound is one more cost bound, once the cheapest is known.
  if (std::isfinite(options.maxStretch) && !plan.overlap) {
    const double b = stretchBound(options.maxStretch, e.tree.dist[start]);
    walkOptions.limits.maxCost = std::min(walkOptions.limits.maxCost, b);
    pairOptions.limits.maxCost = walkOptions.limits.maxCost;
  }
  if (plan.overlap) {
    overlapPairPaths(e.tree, start, pairOptions, used, out);
  } else if (simple) {
    if (e.simpleTree.empty()) mapTree(e.tree, mainToSimple_, e.simpleTree);
    simplePairPaths(e.tree, e.simpleTree, start, pairOptions, used, out);
  } else {
    if (!e.heaps) e.heaps.reset(new SidetrackHeaps(g_, e.tree));
    pairPaths(g_, e.tree, *e.heaps, start, walkOptions, plan.names, used, out);
  }
  if (options.maxOverlap >= 1) pathOverlaps(g_, out);
  if (options.resolve) out.resolve(g_);
}

namespace {

// A group of pairs is answered on one thread at a time.
int workersFor(const std::vector<Group>& groups, int threads) {
  return static_cast<int>(
      std::max<std::size_t>(1, std::min<std::size_t>(groups.size(), threads > 1 ? threads : 1)));
}

// The pairs of the groups on up to `threads` workers, a group at a time.
// The answer must not depend on the threads: an error is that of the first
// failing pair in pair order. A failing pair stops only the pairs after it;
// those before it run to their end.
// A worker that finds no group left gives its threads (perWorker) to spare.
void schedule(const std::vector<Group>& groups, int threads, int perWorker, SpareThreads& spare,
              const std::function<void(std::size_t, std::atomic<long long>&)>& runPair,
              Stop& stop, Outcome& outcome, std::atomic<long long>& done,
              const std::function<void()>& whileWaiting, FreshEntries& fresh) {
  std::atomic<long long> arcsUsed(0);
  std::atomic<std::size_t> nextGroup(0);
  auto work = [&] {
    WorkerHooks hooks(&stop);
    for (;;) {
      const std::size_t gi = nextGroup.fetch_add(1);
      if (gi >= groups.size() || stop.all.load()) break;
      for (int pair : groups[gi].pairs) {
        const std::size_t i = static_cast<std::size_t>(pair);
        if (stop.all.load() || i > stop.firstError.load()) break;
        currentPair = i;
        try {
          runPair(i, arcsUsed);
        } catch (const QueryCancelled&) {
          break;
        } catch (const ResultSizeError&) {
          outcome.overflow.store(true);
          stop.all.store(true);
          break;
        } catch (...) {
          outcome.errors[i] = std::current_exception();
          stop.failed(i);
          break;
        }
        outcome.complete[i] = 1;
        done.fetch_add(1);
      }
      fresh.done(gi);
    }
    spare.give(perWorker);
  };
  runWorkers(workersFor(groups, threads), work, stop, whileWaiting);
}

// After an overflow, in pair order on one thread: the answers kept count as
// they come, the others are made again, until the bound is passed or a pair
// fails. The error to throw, if any.
std::exception_ptr countInOrder(
    std::vector<PairPaths>& out, double maxArcs,
    const std::function<void(std::size_t, std::atomic<long long>&)>& runPair, Stop& stop,
    Outcome& outcome, std::atomic<long long>& done, const std::function<void()>& whileWaiting) {
  std::exception_ptr error;
  auto inOrder = [&] {
    WorkerHooks hooks(&stop);
    std::atomic<long long> used(0);
    for (std::size_t i = 0; i < out.size() && !error; ++i) {
      if (outcome.errors[i]) {
        error = outcome.errors[i];
      } else if (outcome.complete[i]) {
        used.fetch_add(static_cast<long long>(arcsOf(out[i])));
        if (static_cast<double>(used.load()) > maxArcs)
          error = std::make_exception_ptr(ResultSizeError(maxArcs));
      } else {
        out[i] = PairPaths();
        try {
          runPair(i, used);
          outcome.complete[i] = 1;
          done.fetch_add(1);
        } catch (const QueryCancelled&) {
          return;
        } catch (...) {
          error = std::current_exception();
        }
      }
    }
  };
  stop.all.store(false);
  runWorkers(1, inOrder, stop, whileWaiting);
  return error;
}

}  // namespace

void QueryGraph::answer(const std::vector<int>& starts, const std::vector<int>& targets,
                        const QueryOptions& asked, int threads, const char* const* names,
                        std::vector<PairPaths>& out, std::atomic<long long>& done,
                        const std::function<void()>& whileWaiting) {
  const std::size_t count = starts.size();
  out.assign(count, PairPaths());
  std::vector<std::size_t> groupOfPair;
  std::vector<Group> groups = groupPairs(targets, groupOfPair);
  // Threads that no group of pairs takes help each pair with its lists.
  QueryOptions options = asked;
  const int workers = workersFor(groups, threads);
  options.pairThreads = std::max(1, threads / workers);
  // What the division leaves over is spare from the start.
  SpareThreads spare;
  spare.set(std::max(0, threads - workers * options.pairThreads));
  options.spareThreads = &spare;
  const Plan plan = planFor(options, names);
  // The cache's trees are shared; the others are the query's own until it
  // ends, and join the cache then, in the order of their groups.
  if (!negative_)
    for (Group& group : groups) {
      group.entry = cachedEntry(group.target);
      if (!group.entry) {
        group.entry = std::make_shared<Entry>();
        group.entry->target = group.target;
        group.fresh = true;
      }
    }
  FreshEntries fresh(groups, cacheBytes_);
  // One pair into out[i]; its arcs count on `used` against options.maxArcs.
  auto runPair = [&](std::size_t i, std::atomic<long long>& used) {
    const Group& group = groups[groupOfPair[i]];
    answerPair(plan, starts[i], group.target, group.entry.get(), used, out[i]);
  };

  Stop stop;
  Outcome outcome(count);
  std::exception_ptr error;
  try {
    schedule(groups, threads, options.pairThreads, spare, runPair, stop, outcome, done,
             whileWaiting, fresh);
    // The pairs made again in order have one worker, which may borrow
    // every other thread.
    spare.set(std::max(0, threads - options.pairThreads));
    if (outcome.overflow.load()) {
      error = countInOrder(out, options.maxArcs, runPair, stop, outcome, done, whileWaiting);
    } else if (stop.firstError.load() < count) {
      error = outcome.errors[stop.firstError.load()];
    }
  } catch (...) {
    trim();
    throw;
  }
  // Entries whose tree failed hold no heaps, and are not kept.
  for (Group& group : groups)
    if (group.fresh && group.entry && group.entry->heaps) cache(group.entry);
  trim();
  if (error) std::rethrow_exception(error);
}
