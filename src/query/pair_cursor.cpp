#include "query/pair_cursor.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/interrupt.h"
#include "query/pair_search.h"

#include "query/query_internal.h"

PairCursor::PairCursor(QueryGraph& graph, int start, int target, Mode mode, double maxCost,
                       double maxOverlap, double maxStretch, long long effort, int threads)
    : graph_(graph),
      start_(start),
      target_(target),
      mode_(mode),
      // Paths of infinite cost are never given, as in pairPaths.
      bound_(maxCost < DBL_MAX ? maxCost : DBL_MAX),
      theta_(mode == kOverlap ? maxOverlap : 1),
      stretch_(maxStretch),
      effort_(effort),
      threads_(threads) {
  if (mode_ == kOverlap && graph_.negative_)
    throw InvalidArgument(ErrorKind::kBadWeight,
                          "'max_overlap' needs weights that are not negative: "
                          "the graph has a negative weight");
}

PairCursor::~PairCursor() = default;

long long PairCursor::labels() const { return search_ ? search_->labels() : 0; }

void PairCursor::prepare(const char* const* names) {
  if (search_) return;
  QueryGraph& g = graph_;
  // Alternatives of theta 1 are the simple paths.
  const bool simpleMode = mode_ == kSimple || (mode_ == kOverlap && theta_ >= 1);
  const bool overlapSearch = mode_ == kOverlap && theta_ < 1;
  if (mode_ != kWalks) g.prepareSimple();
  // As in answer(): where the walks of the pair are simple paths, the walk
  // engine gives them, in its order.
  simpleSearch_ = simpleMode && !g.walksAreSimple(start_, target_);
  // With negative weights a tree holds only the nodes its start reaches, so
  // it is the cursor's own.
  if (!entry_) entry_ = g.negative_ ? std::make_shared<QueryGraph::Entry>() : g.entryFor(target_);
  QueryGraph::Entry& e = *entry_;
  // The entry may be in use by a query's worker (this call may come from R
  // code run while a query waits), and R code may run here (the interrupt
  // hook) and start such a query: so the entry is locked only for moments
  // without R code, and the tree is built outside the lock. Once an entry
  // has its heaps, its tree and simple tree never change; the heaps grow as
  // walks ask for them, so the cursor walks heaps of its own, the same ones.
  auto lockEntry = [&] {
    std::unique_lock<std::mutex> lock(e.use, std::defer_lock);
    while (!lock.try_lock()) {
      callInterruptHook();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return lock;
  };
  bool built;
  {
    auto lock = lockEntry();
    built = e.heaps != nullptr;
  }
  if (!built) {
    PathTree tree;
    pairTree(g.g_, start_, target_, names, tree);
    auto lock = lockEntry();
    if (!e.heaps) {
      e.tree = std::move(tree);
      e.heaps.reset(new SidetrackHeaps(g.g_, e.tree));
      e.size.store(e.bytes());
    }
  }
  // The stretch bound is one more cost bound, once the cheapest is known;
  // the overlap search applies its own.
  if (!overlapSearch && std::isfinite(stretch_))
    bound_ = std::min(bound_, stretchBound(stretch_, e.tree.dist[start_]));
  if (overlapSearch) {
    OverlapLimits limits;
    limits.theta = theta_;
    limits.maxCost = bound_ < DBL_MAX ? bound_ : INFINITY;
    limits.maxStretch = stretch_;
    limits.effort = effort_;
    limits.threads = threads_;
    search_ = PairSearch::alternatives(*g.simple_, g.simpleToMain_, e.tree, start_, limits);
  } else if (simpleSearch_) {
    {
      auto lock = lockEntry();
      if (e.simpleTree.empty()) mapTree(e.tree, g.mainToSimple_, e.simpleTree);
      e.size.store(e.bytes());
    }
    search_ = PairSearch::simplePaths(*g.simple_, g.simpleToMain_, e.tree, e.simpleTree.data(),
                                      start_, bound_);
  } else {
    heaps_.reset(new SidetrackHeaps(g.g_, e.tree));
    search_ = PairSearch::walks(g.g_, e.tree, *heaps_, start_, bound_, false);
  }
  if (!g.negative_) g.trim();
}

void PairCursor::fill(long long n, double maxArcs, const char* const* names) {
  if (n <= 0) return;
  prepare(names);
  const long long held = static_cast<long long>(held_.cost.size());
  if (!exhausted_ && held < n) {
    // The paths held count against maxArcs as the new ones do.
    std::atomic<long long> arcsHeld(held_.ends.empty() ? 0 : held_.ends.back());
    // Walks of the last run of ties may yet be swapped within it: their
    // arcs are checked below, once it is ordered.
    long long open = 0;
    const bool runs = search_->isWalks() && !graph_.exactSums_;
    if (!collectPaths(*search_, n - held, maxArcs, arcsHeld, held_, &heldEngine_, nullptr,
                      runs ? &open : nullptr)) {
      exhausted_ = true;
      stopped_ = search_->stopped();
    }
  }
  const std::size_t count = std::min(static_cast<std::size_t>(n), held_.cost.size());
  if (search_->isWalks()) {
    // The run of tied walks that the chunk ends is found whole and put in
    // order before any of it is given, as one query orders it; walks it
    // holds past the chunk wait for the next. Walks whose overlaps were
    // noted (below) are in place already.
    // What is held past the chunk counts against the run's bounds, so that
    // an endless run is not held again at every chunk.
    const long long past = static_cast<long long>(held_.cost.size() - count);
    const long long pastArcs =
        count > 0 ? static_cast<long long>(held_.ends.back() - held_.ends[count - 1]) : 0;
    const long long arcLimit =
        count > 0 ? std::max<long long>(kCursorRunArcs, held_.ends[count - 1]) : 0;
    if (!exhausted_ && !graph_.exactSums_ && count > 0 &&
        heldEngine_.back() == heldEngine_[count - 1] && past < kCursorRunWalks &&
        pastArcs < arcLimit &&
        !finishTieRun(*search_, held_, heldEngine_, kCursorRunWalks - past,
                      arcLimit - pastArcs))
      exhausted_ = true;
    const std::size_t noted = held_.overlap.size();
    sortTiesBySum(held_, noted, std::vector<double>(heldEngine_.begin() + noted,
                                                     heldEngine_.end()));
  }
  // theta 1: each path's largest share with a path before it, as the query
  // computes it once the pair's paths are in their order.
  if (mode_ == kOverlap && !search_->isAlternatives())
    for (std::size_t i = held_.overlap.size(); i < count; ++i)
      held_.overlap.push_back(ratios_.add(graph_.g_, held_, i));
  if (count > 0 && static_cast<double>(held_.ends[count - 1]) > maxArcs)
    throw ResultSizeError(maxArcs);
}

void PairCursor::take(long long n, PairPaths& out) const {
  const std::size_t count =
      n > 0 ? std::min(static_cast<std::size_t>(n), held_.cost.size()) : 0;
  if (count == 0) return;
  const std::size_t arcCount = held_.ends[count - 1];
  out.arcs.reserve(out.arcs.size() + arcCount);
  for (std::size_t i = 0; i < count; ++i)
    out.append(held_.arcs.data() + held_.start(i), held_.ends[i] - held_.start(i), held_.cost[i]);
  if (mode_ == kOverlap)
    out.overlap.insert(out.overlap.end(), held_.overlap.begin(), held_.overlap.begin() + count);
}

void PairCursor::drop(long long n) {
  const std::size_t count =
      n > 0 ? std::min(static_cast<std::size_t>(n), held_.cost.size()) : 0;
  if (count == 0) return;
  const std::size_t arcCount = held_.ends[count - 1];
  if (count == held_.cost.size()) {
    // The usual case: a chunk takes all it found; the memory goes with it.
    held_ = PairPaths();
    std::vector<double>().swap(heldEngine_);
  } else {
    held_.arcs.erase(held_.arcs.begin(), held_.arcs.begin() + arcCount);
    held_.ends.erase(held_.ends.begin(), held_.ends.begin() + count);
    for (std::size_t& end : held_.ends) end -= arcCount;
    held_.cost.erase(held_.cost.begin(), held_.cost.begin() + count);
    held_.overlap.erase(held_.overlap.begin(),
                        held_.overlap.begin() + std::min(count, held_.overlap.size()));
    heldEngine_.erase(heldEngine_.begin(), heldEngine_.begin() + count);
  }
  given_ += static_cast<long long>(count);
}

void PairCursor::next(long long n, double maxArcs, const char* const* names, PairPaths& out) {
  fill(n, maxArcs, names);
  take(n, out);
  drop(n);
}
