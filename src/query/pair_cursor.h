// One pair's paths on a graph kept between queries, a chunk at a time. No
// R types here, so that it is tested without R.
#ifndef KPATHS_QUERY_PAIR_CURSOR_H
#define KPATHS_QUERY_PAIR_CURSOR_H

#include <limits>
#include <memory>
#include <vector>

#include "engine/sidetrack_heaps.h"
#include "query/query.h"

class PairSearch;

// The paths of one pair in the order of QueryGraph::answer: the chunks of
// one cursor, one after another, are the paths of one query for as many,
// ties in the same order. It keeps the search's frontier, not the paths it
// gave. An exception from the interrupt hook leaves it usable: the paths
// found before it come first in the next chunk, and none comes twice.
//
// On a graph without negative weights the tree of the end node is the
// graph's cache entry, held by shared ownership: queries and other cursors
// of that end node share it (the sidetrack heaps, which grow as a search
// asks for them, are the cursor's own), and the cache may drop the entry
// while the cursor still searches on it. The graph must outlive the
// cursor's calls; destroying the cursor does not touch the graph.
class PairCursor {
 public:
  // How the paths are searched; a new kind of path is a new mode.
  // kOverlap: the alternatives of maxOverlap (in [0, 1]), each with its
  // overlap ratio, as QueryOptions::maxOverlap gives them.
  enum Mode { kWalks, kSimple, kOverlap };

  // start and target are 0-based; paths costlier than maxCost, or than
  // maxStretch times the pair's cheapest, are never given. effort bounds
  // the labels of an overlap search (0: none), as QueryOptions::effort;
  // threads make its lists, as QueryOptions::pairThreads.
  PairCursor(QueryGraph& graph, int start, int target, Mode mode, double maxCost,
             double maxOverlap = 1, double maxStretch = std::numeric_limits<double>::infinity(),
             long long effort = 0, int threads = 1);
  ~PairCursor();

  // Builds the tree the search needs, if not done yet. Cycle errors name
  // nodes by names, or by nameMark() when names is null, as answer() does.
  void prepare(const char* const* names);

  // Finds paths until n are held or none is left. Throws ResultSizeError
  // when the n would hold more than maxArcs arcs; the paths found stay.
  void fill(long long n, double maxArcs, const char* const* names);
  // Appends the first n paths held (fewer when fewer are) to out as arc
  // indices of the graph; they stay held until drop(n). A caller that
  // fails between the two gives them again next time.
  void take(long long n, PairPaths& out) const;
  void drop(long long n);
  // fill, take and drop in one: the next n paths, fewer at the end, none
  // after it.
  void next(long long n, double maxArcs, const char* const* names, PairPaths& out);

  long long given() const { return given_; }
  // No path is left to find or to give.
  bool exhausted() const { return exhausted_ && held_.cost.empty(); }
  Mode mode() const { return mode_; }
  // The effort bound ended the overlap search before its last path.
  bool stopped() const { return stopped_; }
  long long labels() const;

 private:

  QueryGraph& graph_;
  int start_, target_;
  Mode mode_;
  double bound_;
  double theta_, stretch_;
  long long effort_;
  int threads_;
  std::shared_ptr<QueryGraph::Entry> entry_;
  bool simpleSearch_ = false;  // simple paths that are not the walks
  std::unique_ptr<SidetrackHeaps> heaps_;  // on entry_'s tree, the cursor's own
  // The pair's search in its mode. theta < 1: when the interrupt hook
  // throws, no path is lost or chosen twice: a path is chosen only once
  // proven, and the search of the path in progress starts again on the next
  // call, counting against the effort bound as in one query.
  std::unique_ptr<PairSearch> search_;
  // theta 1: the overlap ratio of each path found, as the query computes it.
  OverlapRatios ratios_;
  bool stopped_ = false;
  // Found and not given yet (an interrupt or a size error came first, or a
  // run of tied walks went on past the chunk), with the engine's cost of
  // each walk, which orders ties by their sums; walks in their order.
  PairPaths held_;
  std::vector<double> heldEngine_;
  long long given_ = 0;
  bool exhausted_ = false;
};

#endif
