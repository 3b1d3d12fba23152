// The paths of one pair, one at a time, in any mode, and the one loop that
// every query of a pair runs over them: many pairs (QueryGraph::answer), a
// single query on arcs (arcQuery), the list layer's driver (kbest) and a
// pair a chunk at a time (PairCursor).
#ifndef KPATHS_QUERY_PAIR_SEARCH_H
#define KPATHS_QUERY_PAIR_SEARCH_H

#include <atomic>
#include <cfloat>
#include <functional>
#include <memory>
#include <vector>

#include "engine/arc_graph.h"
#include "engine/limited_overlap.h"
#include "engine/path_tree.h"
#include "engine/sidetrack_heaps.h"
#include "engine/simple_paths.h"
#include "engine/walk_search.h"
#include "query/query.h"

// One pair's enumerator with the stopping rules of a query: a path whose
// sum of weights is beyond the bound ends the search, by the enumerator's
// sum or by the sum in travel order, since skipping it could go on for
// ever where rounding makes endless walks look cheap. Walks and simple
// paths come in the order of their engines (engine/walk_search.h); the
// alternatives of limited overlap apply their own limits.
class PairSearch {
 public:
  // Walks on g. A bound of +Inf is none: every walk is given, whatever its
  // sum, as the list layer's driver gives them. With checkFinite, the
  // search refuses (InfinitePathsError) once it has found one walk, when
  // infinitely many lie within the bound.
  static std::unique_ptr<PairSearch> walks(const ArcGraph& g, const PathTree& tree,
                                           SidetrackHeaps& heaps, int start, double bound,
                                           bool checkFinite);
  // Simple paths on the simple arcs of a graph (simpleToMain: their
  // indices there), with the tree's arcs among them in simpleTree.
  static std::unique_ptr<PairSearch> simplePaths(const ArcGraph& simple,
                                                 const std::vector<int>& simpleToMain,
                                                 const PathTree& tree, const int* simpleTree,
                                                 int start, double bound);
  // Alternatives of limited overlap on the simple arcs; each path's overlap
  // ratio goes to PairPaths::overlap.
  static std::unique_ptr<PairSearch> alternatives(const ArcGraph& simple,
                                                  const std::vector<int>& simpleToMain,
                                                  const PathTree& tree, int start,
                                                  const OverlapLimits& limits);
  ~PairSearch();

  // The next path as arcs of the whole graph in travel order, its sum in
  // travel order (cost), the enumerator's own sum (engineCost) and, for an
  // alternative, its overlap ratio. False when no path is left within the
  // limits. An exception from the interrupt hook leaves the search as it
  // was: the next call finds the same path.
  bool next(std::vector<int>& arcs, double& cost, double& engineCost, double& overlap);
  bool isAlternatives() const { return overlap_ != nullptr; }

  bool isWalks() const { return walks_ != nullptr; }
  // The effort bound ended the alternatives before their last path.
  bool stopped() const { return overlap_ && overlap_->exhausted(); }
  long long labels() const { return overlap_ ? overlap_->labels() : 0; }

 private:
  PairSearch() = default;
  bool bounded() const { return !(bound_ > DBL_MAX); }

  const ArcGraph* g_ = nullptr;  // the graph the enumerator's arcs index
  const std::vector<int>* toMain_ = nullptr;  // null: they are the whole graph's
  double bound_ = 0;
  // Walks: the finite-paths check, once the first walk is found.
  const PathTree* tree_ = nullptr;
  int start_ = -1;
  bool checkFinite_ = false;
  std::unique_ptr<WalkSearch> walks_;
  std::unique_ptr<SimplePathEnumerator> simple_;
  std::unique_ptr<TwoEndedSearch> overlap_;
};

// The one loop of a pair's query: up to n more paths of search appended to
// out, each charged to arcsUsed; a path that takes arcsUsed past maxArcs is
// appended, and ResultSizeError thrown. engine, when given, receives each
// path's engine cost (what orders ties by their sums: sortTiesBySum), and
// onPath, when given, sees out after each path, before it is charged.
// Returns false when the search ran out before n paths.
// With openArcs (walks, with engine): the walks of the last run of equal
// engine cost may yet be swapped for others of the run (finishTieRun), so
// their arcs are not charged but left in *openArcs for the caller to charge
// once the run is ordered; they stop the collection only past twice maxArcs.
bool collectPaths(PairSearch& search, long long n, double maxArcs,
                  std::atomic<long long>& arcsUsed, PairPaths& out,
                  std::vector<double>* engine = nullptr,
                  const std::function<void(PairPaths&)>& onPath = nullptr,
                  long long* openArcs = nullptr);

// The walks of search after the last of out whose engine cost ties the last
// one's, appended to out and engine, so that a run of ties cut there comes
// in the order of its sums as a whole: k paths are then the first k of
// more, and the chunks of a cursor one query. The first walk of another
// cost is appended too (the search gave it). At most walks walks, and no
// more once they hold arcs arcs: beside a cycle of weight 0 a run is
// endless, and every query would pay for it. Returns false when the search
// has no walk left. A query allows as many walks again as it asked for, at
// least kTieRunWalks, in no more arcs than they hold, at least kTieRunArcs;
// a cursor, which pays for a run once, kCursorRunWalks and
// kCursorRunArcs held past its chunk (runs of a thousand walks come on
// road networks with lengths of two decimals).
constexpr long long kTieRunWalks = 64;
constexpr long long kTieRunArcs = 1LL << 14;
constexpr long long kCursorRunWalks = 4096;
constexpr long long kCursorRunArcs = 1LL << 18;
bool finishTieRun(PairSearch& search, PairPaths& out, std::vector<double>& engine,
                  long long walks, long long arcs);

#endif
