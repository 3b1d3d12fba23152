// The query service: path queries on graphs in arrays, one pair or many, on
// a graph kept between queries with its cache of trees, on worker threads;
// the errors of a query in the words users read. No R types here, so that
// it is tested without R.
#ifndef KPATHS_QUERY_QUERY_H
#define KPATHS_QUERY_QUERY_H

#include <atomic>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/arc_graph.h"
#include "engine/error_kind.h"
#include "engine/path_tree.h"
#include "engine/sidetrack_heaps.h"

class SpareThreads;

// How a query is bounded beyond its count of paths.
struct PathLimits {
  // Paths costlier than this are not returned; the search ends at the first.
  double maxCost = std::numeric_limits<double>::infinity();
  // Refuse the query when infinitely many paths lie within maxCost.
  bool requireFinite = false;
};

// Paths of a query on arcs given by 0-based ends, each path as the signed
// 1-based positions of its arcs: +i for input arc i, -i for its reverse
// (only in undirected graphs). The paths lie one after another in arcs;
// path i is arcs[start(i)] .. arcs[ends[i] - 1].
struct ArcPaths {
  std::vector<int> arcs;
  std::vector<std::size_t> ends;
  std::vector<double> cost;  // the sum of each path's weights in travel order

  std::size_t count() const { return cost.size(); }
  std::size_t start(std::size_t i) const { return i == 0 ? 0 : ends[i - 1]; }
};

// Thrown when the paths found would hold more arcs than a query allows.
struct ResultSizeError : std::length_error, KindOfError {
  explicit ResultSizeError(double limit);
};

// Runs one query on the arcs from[i] -> to[i]. In an undirected graph a
// self-loop is one arc: its two directions are the same walk. A path is
// returned when the sum of its weights is finite and at most
// limits.maxCost, so arcs of infinite weight are on no path. Names serve
// only the messages of errors about cycles. Throws std::invalid_argument
// for a negative cycle or for infinitely many paths within the bound, and
// ResultSizeError when the paths would hold more than maxArcs arcs.
void arcQuery(int numNodes, const int* from, const int* to, const double* weights, int arcCount,
              int directed, int start, int target, long long k, const PathLimits& limits,
              double maxArcs, const char* const* names, ArcPaths& out);

// ---- Many pairs on a graph built once --------------------------------------

// What every pair of a query asks for.
struct QueryOptions {
  long long k = 1;
  PathLimits limits;        // maxCost: the bound on each path's sum of weights
  double maxArcs = 1e300;   // the bound on the arcs of all paths together
  bool simple = false;      // paths that pass no node twice
  bool resolve = false;     // give every pair's paths resolved (PairPaths)
  // Alternatives with limited overlap (see engine/limited_overlap.h) when
  // maxOverlap is in [0, 1]; none when it is negative. At 1 they are the
  // simple paths. effort bounds the labels of each pair's search.
  double maxOverlap = -1;
  long long effort = 0;
  // The labels of the first turn of each path's search from both ends, with
  // no head start (0: the engine's default turns). For tests: the answers
  // are the same whatever the turns.
  long long overlapTurn = 0;
  // The threads on which each pair's search of alternatives makes its lists
  // and bounds; answer() gives the pairs the threads they do not use
  // themselves. They change no result.
  int pairThreads = 1;
  // Threads of the query whose workers ran out of pairs, which the pairs
  // still running borrow for those lists too (set by answer()).
  SpareThreads* spareThreads = nullptr;
  // For tests: the nodes a search's ellipse holds before its lists go to
  // those threads (below zero: the engine's default).
  int overlapThreadedNodes = -1;
  // For tests: every bound from the first paths on (the mixed ones and
  // those of pairs of chosen paths), and the completions a pair's lists
  // may hold (0: the engine's default). They change no result.
  bool overlapEveryBound = false;
  long long overlapPairRoom = 0;
  long long overlapListRoom = 0;  // the same for the exact and mixed lists
  // For tests: those lists made for caps close to the search's wherever a
  // wider cap's ellipse holds more nodes than the search's.
  bool overlapNarrowLists = false;
  // For tests: each chosen path's least costs off it kept from path to path
  // from the first chosen path on (as for many chosen paths).
  bool overlapKeepApart = false;
  // Paths costlier than maxStretch times the cheapest path of their pair
  // are not returned, in every mode.
  double maxStretch = std::numeric_limits<double>::infinity();
  // Every sum of the graph's weights is exact (sumsExact): walks that tie
  // in the engine tie in their sums too. Set by the graph.
  bool exactSums = false;
};

// The paths of one pair in travel order: as arc indices of the graph, or,
// when resolved, as each arc's head, weight and signed input position (as
// in ArcGraph), which is what a result needs, without the graph.
struct PairPaths {
  std::vector<int> arcs;
  std::vector<int> head, position;
  std::vector<double> weight;
  std::vector<std::size_t> ends;  // path i ends before arc ends[i]
  std::vector<double> cost;       // the sum of each path's weights
  // With maxOverlap: each path's largest overlap ratio with the paths before
  // it, whether the effort bound ended the pair before k paths, and the
  // labels its searches made.
  std::vector<double> overlap;
  bool stopped = false;
  long long labels = 0;

  std::size_t start(std::size_t i) const { return i == 0 ? 0 : ends[i - 1]; }
  // Adds the path of the graph's arcs walk[0..n) with its cost.
  void append(const int* walk, std::size_t n, double pathCost);
  // Puts the paths first..first+order.size() in the order given by order,
  // which lists their indices; while they are arc indices.
  void reorder(std::size_t first, const std::vector<std::size_t>& order);
  // Turns arc indices into what they are in g, and frees them.
  void resolve(const ArcGraph& g);
};

// Each path's largest overlap ratio with the paths before it, for the paths
// of the simple-path enumeration (theta 1), fed one at a time as arc indices
// of g: the input rows a path shares with an earlier one count once, by
// their weights summed in travel order; a path of cost 0 shares nothing.
class OverlapRatios {
 public:
  // The ratio of path i of p with the paths fed before; then path i is fed.
  double add(const ArcGraph& g, const PairPaths& p, std::size_t i);

 private:
  std::vector<std::unordered_set<int>> rows_;
  std::vector<double> cost_;
};

// A graph kept between queries, with the trees and sidetrack heaps of the
// end nodes it has answered for (they depend only on the graph and the end
// node). The cache holds trees for graphs without negative weights only,
// where they do not depend on the start; it keeps the most recently used
// within a memory budget.
class QueryGraph {
 public:
  QueryGraph(int numNodes, const int* from, const int* to, const double* weights, int arcCount,
             int directed, std::size_t cacheBytes);
  const ArcGraph& arcs() const { return g_; }
  bool directed() const { return directed_; }
  std::size_t cacheBytes() const { return cacheBytes_; }
  void setCacheBytes(std::size_t bytes);

  // Answers every pair (starts[i], targets[i]), 0-based, into out[i]; pairs
  // of one end node share its tree and heaps, and pairs of different end
  // nodes run on up to `threads` threads (those the system could start);
  // threads beyond the end nodes help each pair's search of alternatives
  // (options.pairThreads is set here). done counts the pairs answered.
  // names serve the messages of errors.
  // The outcome does not depend on the threads: an error is that of the
  // first failing pair in pair order (a pair passes options.maxArcs when
  // it and the pairs before it hold more arcs), thrown once every thread
  // has stopped. The calling thread waits, calling whileWaiting every few
  // milliseconds; whatever it throws cancels the query and is thrown on
  // once every thread has stopped (an R interrupt, say). whileWaiting may
  // call answer() again on the same graph (R code run while waiting): the
  // calls share the cached trees, each used by one thread at a time. The
  // calling thread alone may call answer() and setCacheBytes().
  void answer(const std::vector<int>& starts, const std::vector<int>& targets,
              const QueryOptions& options, int threads, const char* const* names,
              std::vector<PairPaths>& out, std::atomic<long long>& done,
              const std::function<void()>& whileWaiting);

  struct Entry;  // one end node's tree and heaps

 private:
  friend class PairCursor;  // one pair's query, a chunk at a time

  struct Plan;
  Plan planFor(const QueryOptions& options, const char* const* names);
  // One pair into out, on the cached entry of its end node (null: a tree of
  // its own); its arcs count on used against options.maxArcs.
  void answerPair(const Plan& plan, int start, int target, Entry* cached,
                  std::atomic<long long>& used, PairPaths& out);
  std::shared_ptr<Entry> entryFor(int target);
  // The cache's entry of target, as most recently used, or null.
  std::shared_ptr<Entry> cachedEntry(int target);
  // Puts e in the cache as most recently used, unless it holds a tree of
  // e's end node already.
  void cache(const std::shared_ptr<Entry>& e);
  void trim();
  void prepareSimple();
  bool walksAreSimple(int start, int target) const;
  void simplePairPaths(const PathTree& tree, const std::vector<int>& simpleTree, int start,
                       const QueryOptions& options, std::atomic<long long>& arcsUsed,
                       PairPaths& out) const;
  void overlapPairPaths(const PathTree& tree, int start, const QueryOptions& options,
                        std::atomic<long long>& arcsUsed, PairPaths& out) const;

  ArcGraph g_;
  bool directed_;
  bool negative_;
  bool exactSums_;
  std::size_t cacheBytes_;
  std::size_t useClock_ = 0;
  std::vector<std::shared_ptr<Entry>> cache_;
  // For simple paths: the arcs that can be on one (no self-loop, finite
  // weight), and their indices in g_; whether g_ holds no cycle at all.
  std::unique_ptr<ArcGraph> simple_;
  std::vector<int> simpleToMain_, mainToSimple_;
  int acyclic_ = -1;  // -1: not known yet
};

// The paths of one pair on a tree of its end node: walks in the engine's
// order, each returned when the sum of its weights is finite and within
// options.limits.maxCost. arcsUsed counts the arcs of every pair of the
// query against options.maxArcs. Cycle errors name arcs and ends by names.
void pairPaths(const ArcGraph& g, const PathTree& tree, SidetrackHeaps& heaps, int start,
               const QueryOptions& options, const char* const* names,
               std::atomic<long long>& arcsUsed, PairPaths& out);

// The bound on a path's sum of weights for maxCost: paths of infinite cost
// are never returned, so the bound stops at the largest double.
double costBound(double maxCost);

// The sum of the weights of arcs, compensated for rounding (Neumaier):
// added in travel order, 1e300 + 4 - 1e300 would lose the 4.
double pathCost(const ArcGraph& g, const std::vector<int>& arcs);

// Whether a walk from start to target can pass a cycle (a self-loop, or any
// edge of an undirected graph): then the walks between them are endless.
bool cycleOnTheWay(const ArcGraph& g, bool directed, int start, int target);

// Throws the error of a query for every walk from start to target where
// they are endless; names as by pairPaths.
[[noreturn]] void refuseEveryWalk(int start, int target, const char* const* names);

// The tree towards target for a pair, its cycle errors named as by
// pairPaths.
void pairTree(const ArcGraph& g, int start, int target, const char* const* names,
              PathTree& tree);

// Without node names (names null), the errors of answer(), pairPaths() and
// pairTree() mark each node they name by nameMark(node); the caller names
// them afterwards: markedNodes() lists the marks' nodes in order, and
// replaceMarks() puts in the name of each, given in that order. Reading all
// names of a large graph for every query would cost more than the query.
std::string nameMark(int node);
std::vector<int> markedNodes(const std::string& message);
std::string replaceMarks(const std::string& message, const std::vector<const char*>& names);

// Runs query, turning the engine's cycle errors into the errors of a query
// from fromName to toName; arcText gives the text of an arc index.
void explainCycles(const std::function<void()>& query, const std::string& fromName,
                   const std::string& toName, const std::function<std::string(int)>& arcText);

// Thrown on a worker thread when the query is cancelled.
struct QueryCancelled {};

#endif
