// The k cheapest alternatives with limited overlap between two nodes: path 1
// is the cheapest simple path; path i the cheapest simple path that shares,
// with every path q chosen before it, arcs of total weight at most
// theta * cost(q). Arcs are shared when they stand for the same input row
// (the same edge, in either direction, in an undirected graph).
//
// Design: one exact search per path, a best-first label-setting search over
// paths from the start whose labels carry the cost so far and the overlap so
// far with each chosen path (a resource-constrained shortest path with one
// resource per chosen path). What makes it fast:
// - An exact bound per chosen path. For each chosen path j, a search from
//   the target lists at every node the completions that no other beats in
//   both cost and overlap with j (cheapest first, overlaps falling; few per
//   node on a road network). The cheapest whose overlap fits what a label
//   has left of j's budget is the exact cost of constraint j alone; the
//   largest over j bounds the label. This is what the Lagrangian bound of
//   one constraint only approximates from below (it mixes a cheap route that
//   follows j with a dear one that avoids it).
// - A Lagrangian bound of all constraints together. With a multiplier
//   l_q >= 0 per chosen path and arc weights w_a * (1 + sum of l_q over the
//   chosen q on a), any qualifying completion of a label costs at least its
//   relaxed cost so far, plus the relaxed distance to the target, minus
//   sum(l_q * theta * cost(q)). The multipliers come from a few subgradient
//   steps (one Dijkstra each), whose shortest paths, when they qualify, give
//   the first upper bound.
// - Mixed bounds: for each chosen path j, the same lists of completions,
//   but by their relaxed cost with j's multiplier left out, each with its
//   overlap with j. The cheapest whose overlap fits, plus the label's
//   relaxed cost so far less the other paths' multiplied budgets (and j's
//   multiplier times what is left of j's budget), bounds every qualifying
//   completion: exact in j, relaxed in the others. On long routes this
//   prunes where neither bound above does; the lists cost about as much
//   again as the exact ones, so they are made only once searches grow.
// - Bounds of pairs of chosen paths: for two of the first four chosen
//   paths, per node, the completions that no other beats in cost and in
//   the overlaps with both. The cheapest whose overlaps fit what a label has
//   left of both budgets bounds it by the two constraints at once. On long
//   routes the labels near the start are many (every chosen path begins
//   there, and a completion that avoids one of the first paths tends to
//   follow another), and these bounds prune most of them where each
//   constraint alone does not. The lists are as large as the labels they
//   save while searches are small, so they join once a path's search made
//   many labels, and each pair's lists are kept while the caps stay below
//   theirs.
// - Caps and the ellipse. Path i also qualified at step i - 1, so it costs at
//   least path i - 1; each search runs with caps just above that, the gap
//   widened threefold until one finds the answer. Only nodes v with
//   dist(start, v) + dist(v, target) within the cap can be on the answer,
//   and the bounds are computed among those nodes only (a completion that
//   leaves them costs too much anyway), which keeps them cheap and tight.
// - Dominance at each node: a label no costlier, with no larger overlaps
//   (overlaps that can no longer reach their budget within the cap, given
//   the cost off their path still to come, do not count) and first in the
//   order of ties, makes the other useless. A path that passes a
//   node twice is never better than the path without the cycle, so labels
//   are paths and need no check of the nodes they visited; only paths
//   reaching the target are checked to be simple.
//
// The order of ties: among qualifying paths of equal cost (their weights
// summed in travel order), the one with fewer arcs comes first; among those,
// at the first node where two paths part, the one that leaves by the arc of
// the earlier input row. Costs and overlaps compare as summed in double
// precision; bounds are compared with a relative slack of 1e-9, so that
// rounding never prunes a path that ties.
//
// Both ends: the labels pile up in a stretch of the route where the chosen
// paths run apart and no bound of one or two of them prunes, and how many
// depends on the end a search comes from (up to twenty times the labels
// either way on road networks; on one Sydney route the stretch lies 20 to
// 50 % of the way from the start, whichever end the search starts at). So
// TwoEndedSearch runs each path's search from the start and, on the
// reversed graph, from the target, in turns of growing labels, and keeps
// the first proof. The search from the target breaks ties as the one from
// the start would: with weights whose sums are exact (integers) by the same
// rule read from the start; otherwise it keeps the paths that qualify
// within rounding of its best, and the first of them in the start's order
// (their costs summed from the start) counts. Only when it kept too many
// does the search from the start decide alone.
//
// Threads: the lists above and the distances off each chosen path are
// pieces independent of each other, made side by side on limits.threads
// threads once a search's ellipse is large (runPieces). Each writes arrays
// of its own, and the pair lists are taken in the order one thread makes
// them, so that no label depends on the threads.
//
// Effort: every label made counts; when a pair's labels exceed the effort
// bound, the search stops at the last path it proved and says so
// (exhausted()). A path is returned only when it is proven.
#ifndef KPATHS_ENGINE_LIMITED_OVERLAP_H
#define KPATHS_ENGINE_LIMITED_OVERLAP_H

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/arc_graph.h"

class SpareThreads;

struct OverlapLimits {
  double theta = 1;  // share at most theta * cost(q) with each earlier path q
  double maxCost = std::numeric_limits<double>::infinity();
  // No path costlier than maxStretch times the first path's cost.
  double maxStretch = std::numeric_limits<double>::infinity();
  // Labels the whole pair may make before it stops; 0 or less: no bound.
  long long effort = 0;
  // The mixed bounds (below) join a path's search once the search for the
  // path before it made at least this many labels; negative: never. They
  // change no result, only the labels and the time.
  long long mixedBoundsAfter = 10000;
  // The same for the bounds of pairs of chosen paths, as long as a pair's
  // lists hold at most pairRoom completions (a long route's can hold many
  // millions).
  long long pairBoundsAfter = 20000;
  long long pairRoom = 2000000;
  // The most completions the exact lists of a search hold together, and
  // the mixed lists: each chosen path's list gets an equal share, and one
  // that would hold more is not made (its constraint then bounds by the
  // other lists and the multipliers alone). On a large graph with many
  // near-equal routes a single list can hold tens of millions; this keeps
  // the memory and the time of a search bounded there. Road networks of
  // 75,000 arcs need up to 5 million at the effort bound, 10 million
  // without one.
  long long listRoom = 16000000;
  // Those lists are made for a cap a little above the search's, so that
  // its later caps and paths can use them, unless that ellipse would hold
  // more nodes than listEllipseNodes and than listEllipseGrowth times the
  // search's; then for a cap closer to it. No label depends on them, only
  // how often lists are made.
  long long listEllipseNodes = 65536;
  long long listEllipseGrowth = 2;
  // Each path's search finds, for every chosen path, the least cost off it
  // still to come. Beyond this many chosen paths that is most of a path's
  // time (a search of 150 paths spent nine tenths of it there), so they are
  // found for a cap a little above the search's and kept for the later
  // paths while their caps stay within it: no larger than the least within
  // a narrower cap, so still a bound. No result depends on it.
  long long freshApartPaths = 16;
  // TwoEndedSearch: from both ends in turns (false: from the start only),
  // the first turn's labels (later turns double; the other end's turns are
  // half as long), and whether the target's end goes first. They change no
  // result, only the labels and the time (so do headStart's, below).
  bool bothEnds = true;
  long long firstTurn = 4096;
  bool endFirst = false;
  // The end that found the last path goes first for at least this many
  // times the labels it took, up to 131,072 labels (0: no head start).
  double headStart = 4;
  // Threads that make each search's lists and bounds, the calling one among
  // them, once the search's ellipse holds at least threadedNodes nodes
  // (below that, starting the threads costs more than they save). They
  // change no result and no label, only the time.
  int threads = 1;
  int threadedNodes = 4096;
  // Threads that the query's other pairs no longer use, which such a
  // search may borrow as well (none: its own only).
  SpareThreads* spare = nullptr;
};

// The budget of overlap with a chosen path of cost c: theta * c, as every
// caller and test computes it, widened by a relative 1e-9. Weights such as
// 8.44 are not exact in binary, so an overlap of exactly half of a path (in
// the weights' own digits) sums to a unit in the last place above or below
// theta * c depending on the order of the sum: from the end of an undirected
// route, the alternatives came out otherwise than from its start. The margin
// lies far above that rounding and far below the precision of any real weight.
inline double overlapBudget(double theta, double c) { return theta * c * (1 + 1e-9); }

// What the search did for one path.
struct OverlapPathStats {
  long long labels = 0;       // labels made by the exact search
  int lagrangeSteps = 0;      // Dijkstras of the subgradient steps
  double lowerBound = 0;      // the best Lagrangian bound of the path's cost
};

// One pair's alternatives, one at a time, for theta < 1 (at 1 every simple
// path qualifies: the simple-path enumeration gives them). g holds no self-loop and no arc of
// infinite weight, and no negative weight; dist[v] is the exact distance from
// v to target in g (+Inf when v cannot reach it). The arrays must outlive the
// object; it owns its state, so several run at once on different threads.
class LimitedOverlapSearch {
 public:
  LimitedOverlapSearch(const ArcGraph& g, const double* dist, int start, int target,
                       const OverlapLimits& limits);
  // The search from a route's end: g is the reversed graph and start the
  // route's target; rows[a] is the input row that arc a of g stands for.
  // exactSums: every sum of weights is exact, so that costs compare alike
  // from either end.
  LimitedOverlapSearch(const ArcGraph& g, const double* dist, int start, int target,
                       const OverlapLimits& limits, const int* rows, bool exactSums);
  ~LimitedOverlapSearch();

  // The next alternative as arc indices of g in travel order, its cost (its
  // weights summed in travel order) and its largest overlap ratio with the
  // paths before it (0 for the first). False when none qualifies any more,
  // or when the effort bound ran out before the next one was proven.
  bool next(std::vector<int>& arcs, double& cost, double& overlap);

  bool exhausted() const { return exhausted_; }
  long long labels() const { return totalLabels_; }
  const std::vector<OverlapPathStats>& stats() const { return stats_; }

  // The next path's search in turns, for TwoEndedSearch: advance() makes
  // about allowance labels more (negative: no bound) and says how it
  // stands; a path found is chosen by adopt(), here or by the other end.
  enum Step { kFound, kNone, kOut, kPaused };
  Step advance(long long allowance, std::vector<int>& arcs, double& cost);
  // Chooses arcs (of g, in travel order) of cost cost (summed from the
  // route's start) as the next path, ending its search if one runs; returns
  // its largest overlap ratio with the paths before it.
  double adopt(const std::vector<int>& arcs, double cost);
  // Whether arcs, just found by the other end, qualify as the next path
  // here, and their cost summed in travel order.
  bool admits(const std::vector<int>& arcs, double& cost) const;
  // From the end without exact sums: whether the path found may tie
  // another within rounding, and if so the other simple qualifying paths
  // within rounding of it (arcs of g), when all of them were kept.
  bool tied() const { return tied_; }
  bool tiesKept() const { return tiesKept_; }
  const std::vector<std::vector<int>>& ties() const { return ties_; }
  // Whether path a of cost ca (arcs of g, travel order, as admits() sums
  // it) comes before path b in the order of ties documented above.
  bool precedes(const std::vector<int>& a, double ca, const std::vector<int>& b,
                double cb) const;
  // The labels this search may make in all before it stops (0 or less:
  // no bound); the effort bound at first.
  void limitLabels(long long most) { labelLimit_ = most; }
  std::size_t chosenCount() const { return chosen_.size(); }
  // The labels the last path chosen took, by which the costlier bounds
  // join (its own search's unless said otherwise).
  void pathTook(long long labels) { took_.back() = labels; }
  const std::vector<std::vector<int>>& chosen() const { return chosen_; }
  const std::vector<double>& chosenCosts() const { return chosenCost_; }
  // What an interrupt must restore: the counts and multipliers before the
  // call, and no path's search running.
  struct SavePoint {
    long long labels;
    std::size_t stats;
    std::vector<double> lambda;
  };
  SavePoint savePoint() const { return SavePoint{totalLabels_, stats_.size(), lambda_}; }
  void restore(const SavePoint& p);

 private:
  struct Label {
    double cost;    // weights summed in travel order
    double relaxed; // relaxed weights summed
    double key;     // lower bound of any qualifying path through it
    int node;
    int parent;     // label index, -1 for the start's
    int arc;        // the arc into node, -1 for the start's
    int length;     // arcs
    // An ancestor (itself for the start's): skew-binary jumps, at a length
    // that depends on the label's own alone, so that two labels' chains of
    // parents are walked up together in steps of O(log length).
    int jump;
    bool dead;
  };

  bool nextPath(std::vector<int>& arcs, double& cost, double& overlap);
  void beginPath();
  double pathLimit() const;
  // The path being searched: begun, its limit, caps and labels so far.
  bool begun_ = false;
  double pathLimit_ = 0, top_ = 0, low_ = 0, gap_ = 0, cap_ = 0;
  long long madeAll_ = 0;
  // A label search paused between turns.
  struct Live;
  std::unique_ptr<Live> live_;
  bool liveActive_ = false;
  // ordersTies_: whether equal costs are ordered here (from the start, or
  // from the end with exact sums); otherwise tied_ tells of a tie.
  bool fromEnd_ = false, ordersTies_ = true, tied_ = false, tiesKept_ = true;
  std::vector<std::vector<int>> ties_;
  // The cap the mixed lists were made for (-Inf: none for these multipliers).
  double mixedCap_ = -std::numeric_limits<double>::infinity();
  // Costs within this of the best may have been ordered otherwise when
  // summed from the other end.
  double tieBand(double cost) const { return 0.25 * slack(cost); }
  void keepNear(double cost, const std::vector<int>& arcs, double best);
  long long labelLimit_ = 0;
  template <class Weight>
  void distancesBy(int source, bool reverse, const Weight& weight, const char* inside,
                   std::vector<double>& out, std::vector<int>* tree, int last,
                   std::vector<int>* order) const;
  void distances(int source, bool reverse, const double* arcWeight, const char* inside,
                 std::vector<double>& out, std::vector<int>* tree, int last = -1) const;
  void forwardDistances();
  void markChosen(int j);
  double relaxedDistances(const std::vector<double>& lambda, double limit, bool step = false);
  double measure(const std::vector<int>& path, std::vector<double>& over) const;
  bool treePathOf(std::vector<int>& arcs) const;
  void singleBounds();
  struct Completion;
  // Completions node by node, cheapest first, overlaps falling: those of
  // node v and chosen path j from heads[v * dims + j], which holds the
  // first of them (most tests need only that one, and a node's heads lie
  // side by side) and where the others are.
  struct FrontLists {
    struct Entry {
      double over, cost;  // side by side: a search reads one place
    };
    struct Head {
      // Overlap +Inf when there is none; overlap and cost -Inf when the
      // list is missing, so that it fits every label and bounds nothing.
      Entry first;
      int begin, end;
    };
    // Set only at the nodes a search may read (see gatherFronts), so left
    // uninitialised: on a large graph most nodes are never read.
    std::unique_ptr<Head[]> heads;
    std::size_t headCount = 0;
    std::vector<Entry> entries;
  };
  bool exactFronts(int j, double cap, const double* weighed, const double* relaxedFrom,
                   std::size_t room, std::vector<Completion>& found) const;
  // One chosen path's list: the completions of node v are
  // entries[first[v]] to entries[first[v + 1]]. Missing: not made (too
  // large), so that it bounds nothing.
  struct ByNode {
    std::vector<int> first;
    std::vector<FrontLists::Entry> entries;
    bool missing = false;
  };
  void missingList(ByNode& out) const;
  // What each chosen path's list may hold.
  std::size_t listShare() const;
  void byNode(const std::vector<Completion>& found, ByNode& out) const;
  void gatherFronts(const std::vector<ByNode>& paths, const std::vector<char>* inside,
                    double reach, FrontLists& lists);
  // The end of the prefix of byStart_ no farther from the start than cap.
  std::size_t nearerThan(double cap) const;
  double listCap(double cap) const;
  void setEllipse(double cap);
  void ellipseOf(double cap, std::vector<char>& inside, int& count, std::size_t& marked) const;
  void narrowTo(double cap);
  double exactBound(const FrontLists& lists, int j, int v, double left) const;
  // Sums in other orders than travel order round otherwise.
  double budgetTolerance(int j) const { return 1e-9 * (budget_[j] + 1) ; }
  // The completions of exactFronts as found, at their node.
  struct Completion {
    double cost, over;
    int at;
  };
  // Per chosen path, its exact list's completions and the cap they were
  // listed for.
  std::vector<ByNode> exactFound_;
  std::vector<double> exactCap_;
  // Per chosen path, the least cap at which its exact list did not fit.
  std::vector<double> exactTooLarge_;
  FrontLists exactLists_;  // by cost
  bool exactGathered_ = false;  // exactLists_ holds exactFound_ as it is
  double exactGatheredCap_ = 0;   // with heads for the caps up to this one
  FrontLists mixedLists_;  // by cost plus the other paths' multiplied overlaps
  bool mixed_ = false;
  std::vector<double> multiplied_;   // per node
  // Pairs of chosen paths bounded together: per node, the completions that
  // no other beats in cost and in the overlaps with both, cheapest first.
  struct PairLists {
    int j = 0, k = 0;
    double cap = -std::numeric_limits<double>::infinity();  // listed for
    std::vector<int> first;  // per node
    // Side by side, so that a test reads one place.
    struct Entry {
      double cost, overJ, overK;
    };
    std::vector<Entry> entries;
  };
  std::vector<PairLists> pairLists_;
  std::vector<int> livePairs_;  // those of the search
  // The least cap at which a pair's lists did not fit.
  double pairsTooLarge_ = std::numeric_limits<double>::infinity();
  long long listed_ = 0;  // completions the pair lists found
  std::size_t pairRoom() const {
    return limits_.pairRoom > 0 ? static_cast<std::size_t>(limits_.pairRoom) : 0;
  }
  bool pairFronts(int j, int k, double cap, const std::vector<char>& inside, std::size_t room,
                  const std::function<bool()>& dropped, PairLists& out) const;
  double pairBound(const PairLists& lists, int v, double leftJ, double leftK,
                   double most) const;
  bool pairsWanted() const;
  // The pair lists to make for a search with cap (into stale, at pairCap;
  // pairs: all the search's), and, once made (made, fits), those it takes.
  void stalePairs(double cap, std::vector<int>& pairs, std::vector<int>& stale,
                  double& pairCap);
  void takePairs(double cap, const std::vector<int>& pairs, const std::vector<int>& stale,
                 double pairCap, std::vector<PairLists>& made, const std::vector<char>& fits);
  double pairsBound(int v, double cost, const double* r, double most) const;
  void lagrange(double& upper, double limit);
  long long labelSearch(double upper, double limit, long long allowance, std::vector<int>& best,
                        double& bestCost);
  bool lexLess(int a, int b);
  // The jump of a new label whose parent is label parent.
  int jumpFrom(int parent) const;
  bool partsFirst(const std::vector<int>& a, const std::vector<int>& b) const;
  bool better(int a, int b);  // a before b in the order of ties, both at one node
  bool before(int a, int b);  // so for every extension of both
  double tieSlack(double cost) const;
  bool closesFreeCycle(int from, int w, double cost) const;
  void pathOf(int label, std::vector<int>& arcs) const;
  double slack(double bound) const;

  const ArcGraph& g_;
  const double* dist_;
  int start_, target_;
  OverlapLimits limits_;
  bool done_ = false;
  bool exhausted_ = false;
  long long totalLabels_ = 0;
  std::vector<OverlapPathStats> stats_;

  std::vector<int> edge_;        // input row of each arc, 0-based
  double allWeights_ = 0;        // the weights summed: no simple path costs more
  std::vector<double> fromStart_;  // dist(start, v)
  std::vector<int> byStart_;       // the nodes it reaches, nearest first

  // Chosen paths.
  std::vector<std::vector<int>> chosen_;
  std::vector<double> chosenCost_, budget_;
  std::vector<long long> took_;  // labels each took
  std::vector<char> unit_;  // a path of cost 0: its overlap counts arcs
  double amount(int j, int a) const { return unit_[j] ? 1.0 : g_.weight[a]; }
  // Per edge, the chosen paths on it: onFirst_/onList_ rebuilt per search.
  std::vector<std::vector<int>> onEdge_;
  std::vector<int> onFirst_, onList_;  // per arc
  std::vector<int> onSome_;            // the arcs of some chosen path

  // Relaxation.
  std::vector<double> lambda_;
  std::vector<double> relaxedWeight_;  // per arc
  std::vector<double> relaxedDist_;    // per node, +Inf outside the ellipse
  std::vector<int> relaxedTree_;       // per node, first arc of its relaxed path
  std::vector<char> inside_;           // the ellipse
  int insideCount_ = 0;                // its nodes
  std::size_t insideMarked_ = 0;       // the prefix of byStart_ that ellipseOf marked
  double ellipseCap_ = std::numeric_limits<double>::quiet_NaN();  // its cap
  std::vector<double> through_;        // by byStart_: fromStart_ + dist_ (NaN: no way)
  // piece(0) .. piece(count - 1) on the search's threads, once its ellipse
  // is large enough for them to pay.
  void runPiecesNow(int count, const std::function<void(int)>& piece) const;
  double sumLambdaBudget_ = 0;
  // Per node, per chosen path (a node's values side by side): the least
  // cost off the path to the target, and from the start.
  std::vector<double> apart_, apartStart_;
  std::vector<std::vector<double>> apartScratch_, apartStartScratch_;  // reused per path
  double apartCap_ = 0;  // the cap of the ellipse they were found in
  std::vector<double> apartFor_;  // per chosen path, the cap its own were found for

  // Labels.
  std::vector<Label> labels_;
  std::vector<double> res_;  // overlaps, dims per label
  // Per node, its labels that no other dominates, by cost: each one's
  // cost and index; beside them, in a dense array of their own, its
  // overlaps as levels, one word per entry, or two past eight chosen paths
  // (the overlaps in full are the label's, in res_). Most tests need the
  // levels alone, so a scan reads one small block.
  typedef std::array<std::uint64_t, 2> Levels;
  struct Head {
    double cost;
    int label;
  };
  std::vector<std::vector<Head>> heads_;
  std::vector<std::vector<std::uint64_t>> words_;
  std::vector<double> levelScale_;  // per field: levels per unit
  // The chosen path of field f of the levels.
  std::size_t levelPath(std::size_t f) const { return chosen_.size() - 1 - f; }
  Levels levelsOf(const double* r) const;
  static std::size_t entryAfter(const std::vector<Head>& hd, std::size_t count, double cost,
                                bool cheaper);
  std::vector<double> reach_, need_;  // per chosen path, for one dominance scan
  std::vector<int> touched_;
  std::vector<std::size_t> lost_;  // front entries a new label makes useless
  std::vector<int> bufA_, bufB_;
};

// The same alternatives, each searched from both ends in turns (see the top
// of this file); with limits.bothEnds false, from the start only. Same
// arguments and results as LimitedOverlapSearch; the effort bound counts
// the labels of both ends.
class TwoEndedSearch {
 public:
  TwoEndedSearch(const ArcGraph& g, const double* dist, int start, int target,
                 const OverlapLimits& limits);
  bool next(std::vector<int>& arcs, double& cost, double& overlap);
  bool exhausted() const { return exhausted_; }
  long long labels() const { return start_.labels() + (end_ ? end_->labels() : 0); }
  // Per path, the labels of both ends (-1 for the path that ran out).
  const std::vector<OverlapPathStats>& stats() const { return stats_; }

 private:
  bool nextPath(std::vector<int>& arcs, double& cost, double& overlap);
  void makeEnd();
  bool orderTies(std::vector<int>& arcs, double& cost) const;
  void ranOut();
  void gatherStats();

  const ArcGraph& g_;
  int startNode_, target_;
  OverlapLimits limits_;
  LimitedOverlapSearch start_;
  // The end's search, made when first needed, on the reversed graph:
  // arc a of it reverses arc toStart_[a] of g; toEnd_ is the converse.
  std::unique_ptr<LimitedOverlapSearch> end_;
  ArcGraph reversed_;
  std::vector<int> toStart_, toEnd_, rows_;
  std::vector<double> fromStart_;
  bool preferEnd_;
  long long lastLabels_ = 0;  // what the last path took its end
  bool done_ = false, exhausted_ = false;
  std::vector<OverlapPathStats> stats_;
};

#endif
