#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include "graph/interrupt.h"
#include "r_interface/query.h"

struct QueryGraph::Entry {
  int target = -1;
  PathTree tree;
  std::unique_ptr<SidetrackHeaps> heaps;  // made with the tree
  std::size_t lastUse = 0;

  std::size_t bytes() const {
    return tree.dist.size() * (sizeof(double) + sizeof(int)) + (heaps ? heaps->bytes() : 0);
  }
};

QueryGraph::QueryGraph(int numNodes, const int* from, const int* to, const double* weights,
                       int arcCount, int directed, std::size_t cacheBytes)
    : directed_(directed != 0), cacheBytes_(cacheBytes) {
  buildArcGraph(g_, numNodes, from, to, weights, arcCount, directed, true);
  negative_ = hasNegativeWeight(g_);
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
  for (const auto& e : cache_) total += e->bytes();
  std::sort(cache_.begin(), cache_.end(),
            [](const std::shared_ptr<Entry>& a, const std::shared_ptr<Entry>& b) {
              return a->lastUse > b->lastUse;
            });
  while (!cache_.empty() && total > cacheBytes_) {
    total -= cache_.back()->bytes();
    cache_.pop_back();
  }
}

namespace {

// What a worker reads when it polls: set when the query is cancelled.
thread_local const std::atomic<bool>* cancelFlag = nullptr;

void pollCancel() {
  if (cancelFlag && cancelFlag->load(std::memory_order_relaxed)) throw QueryCancelled();
}

// The pairs of one end node, in the order they were asked.
struct Group {
  int target;
  std::vector<int> pairs;
  std::shared_ptr<QueryGraph::Entry> entry;  // null: no tree is shared
};

}  // namespace

void QueryGraph::answer(const std::vector<int>& starts, const std::vector<int>& targets,
                        const QueryOptions& options, int threads, const char* const* names,
                        std::vector<PairPaths>& out, std::atomic<long long>& done,
                        const std::function<void()>& whileWaiting) {
  const std::size_t count = starts.size();
  out.assign(count, PairPaths());
  std::vector<Group> groups;
  {
    std::map<int, std::size_t> groupOf;
    for (std::size_t i = 0; i < count; ++i) {
      auto found = groupOf.emplace(targets[i], groups.size());
      if (found.second) groups.push_back(Group{targets[i], {}, nullptr});
      groups[found.first->second].pairs.push_back(static_cast<int>(i));
    }
  }
  // With negative weights a tree holds only the nodes its start reaches.
  if (!negative_)
    for (Group& group : groups) group.entry = entryFor(group.target);

  std::atomic<std::size_t> nextGroup(0);
  std::atomic<bool> cancel(false);
  std::atomic<long long> arcsUsed(0);
  std::vector<std::exception_ptr> errors(count);

  auto work = [&] {
    cancelFlag = &cancel;
    interruptHook = pollCancel;
    for (;;) {
      const std::size_t gi = nextGroup.fetch_add(1);
      if (gi >= groups.size() || cancel.load()) break;
      Group& group = groups[gi];
      for (int i : group.pairs) {
        if (cancel.load()) break;
        try {
          if (group.entry) {
            Entry& e = *group.entry;
            if (!e.heaps) {
              pairTree(g_, starts[i], group.target, names, e.tree);
              e.heaps.reset(new SidetrackHeaps(g_, e.tree));
            }
            pairPaths(g_, e.tree, *e.heaps, starts[i], options, names, arcsUsed, out[i]);
          } else {
            PathTree tree;
            pairTree(g_, starts[i], group.target, names, tree);
            SidetrackHeaps heaps(g_, tree);
            pairPaths(g_, tree, heaps, starts[i], options, names, arcsUsed, out[i]);
          }
        } catch (const QueryCancelled&) {
          break;
        } catch (...) {
          errors[i] = std::current_exception();
          cancel.store(true);
          break;
        }
        done.fetch_add(1);
      }
    }
    interruptHook = nullptr;
    cancelFlag = nullptr;
  };

  const int workers =
      static_cast<int>(std::max<std::size_t>(1, std::min<std::size_t>(
                                                    groups.size(), threads > 1 ? threads : 1)));
  std::mutex mutex;
  std::condition_variable finished;
  int running = workers;
  auto worker = [&] {
    work();
    std::lock_guard<std::mutex> lock(mutex);
    if (--running == 0) finished.notify_all();
  };
  std::vector<std::thread> pool;
  std::exception_ptr waitError;
  try {
    for (int t = 0; t < workers; ++t) pool.emplace_back(worker);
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
  cancel.store(true);
  for (auto& t : pool) t.join();
  // Entries whose tree failed hold no heaps; a later query builds them anew.
  trim();
  if (waitError) std::rethrow_exception(waitError);
  for (const auto& e : errors)
    if (e) std::rethrow_exception(e);
}
