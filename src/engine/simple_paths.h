// The k cheapest simple paths (no node twice) between two nodes, on a graph in
// compact arrays, given the exact distances to the target and a shortest-path
// tree towards it.
//
// Design: Lawler's partition of the paths by their deviation point, with the
// spur searches made goal-directed by the tree. Every found path P with
// deviation index d roots candidates at P's nodes p_d .. p_{L-1}: the root is
// P's prefix up to p_i, the candidate the cheapest simple completion from p_i
// that avoids the root's nodes and every first arc that found paths with the
// same prefix already take. Each root has at most one candidate waiting, so a
// found path costs one spur search per node after its deviation point, never
// a search for the nodes before it (Yen searches them all, from scratch).
// Each spur search is a Dijkstra on reduced costs w + dist[head] - dist[tail]
// (an A* search with the exact distances as its heuristic) that stops at the
// first node whose tree path to the target avoids the root (Feng's green
// nodes): from there the tree path is the cheapest completion, and it cannot
// meet the search's own path, because a search node on it would be green and
// would have ended the search earlier. In road networks and grids most
// spur searches stop after a handful of nodes; whether a node is green
// is an O(log L) look-up: its tree path meets a root node r exactly when it
// lies in r's subtree of the tree, an interval of a preorder numbering.
// A search that settles more than a few nodes is postponed, as in postponed
// node classification: the key it reached is a lower bound of its candidate,
// which waits with that bound and is searched to the end only if it comes
// first. Most postponed candidates never do (at k = 1000 on a 100 x 100 grid
// this makes the enumeration about 20 times faster).
// A candidate remembers only its search part and the node where the tree path
// takes over, so memory grows with the search work, not with k times the
// path length; a path is written out only when it is taken.
//
// The order of ties: candidates are ranked by their cost (the prefix's cost,
// plus the search part's, plus the tree distance at the node where the tree
// path takes over), then by the order in which they were made: the start's
// candidate first, then, path by path in the order found, the candidate of the
// deviation root and those of the later nodes in travel order; a postponed
// candidate counts as made when its search ends. Inside a spur
// search, equal keys go to the lower node index, and a node keeps the first
// arc that reaches it at its least key (nodes settled in that order, each
// node's arcs in arc order). Nothing depends on addresses or timing, so
// the same arrays always give the same order.
//
// Cost: O(n + m) set-up; per path found, one spur search per node after its
// deviation point, each O(s log s) for the s nodes it settles, and O(L) to
// write the path out; a search costlier than a few nodes is made only for
// the candidates that come first.
#ifndef KPATHS_ENGINE_SIMPLE_PATHS_H
#define KPATHS_ENGINE_SIMPLE_PATHS_H

#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

// The graph, arcs grouped by tail node.
struct ArcArrays {
  int numNodes;
  const int* first;      // numNodes + 1 offsets: the arcs of v are first[v] .. first[v+1]-1
  const int* head;       // head node of each arc
  const double* weight;  // weight of each arc (finite)
};

// One query's enumeration of simple paths, cheapest first. It owns all its
// state, so several run at once on different threads. dist[v] is the exact
// distance from v to target (+Inf when v cannot reach it); treeArc[v] is v's
// first arc on a shortest path to target (-1 for the target and for nodes
// that cannot reach it). Weights may be negative when no cycle of negative
// weight exists. Throws std::invalid_argument when treeArc is not a tree of
// arcs of the given nodes towards target. The arrays must outlive the object.
class SimplePathEnumerator {
 public:
  // Candidates costlier than maxCost are never kept. A spur search that
  // settles more than searchBudget nodes is postponed.
  SimplePathEnumerator(const ArcArrays& g, const double* dist, const int* treeArc, int start,
                       int target, double maxCost = std::numeric_limits<double>::infinity(),
                       int searchBudget = 8);

  // The next cheapest simple path as arc indices in travel order, and its cost
  // (its weights summed in travel order); false when no path is left. An
  // exception from the interrupt hook (a poll) leaves the enumeration where a
  // later call goes on from: no candidate is lost or made twice.
  bool next(std::vector<int>& arcs, double& cost);

 private:
  struct Candidate {
    double cost;
    long long order;      // rank of creation, for ties
    int root;             // index into roots_
    long long spurBegin;  // the search part: spurArcs_[spurBegin .. spurBegin + spurCount)
    int spurCount;        // -1: postponed, the cost only a lower bound
    int join;             // node where the tree path takes over
  };
  struct CandidateAfter {
    bool operator()(const Candidate& a, const Candidate& b) const {
      return a.cost != b.cost ? a.cost > b.cost : a.order > b.order;
    }
  };
  // A prefix of a found path: its first `length` arcs, ending at its spur node.
  struct Root {
    int path;
    int length;
    int banned;  // head of its list of first arcs already taken, in bannedPool_
  };
  struct Interval {
    int lo, hi;
  };

  void prepareTree(const int* treeArc);
  void redAdd(int node);
  bool isGreen(int node) const;
  void spurSearch(int root, int budget);
  void expand();
  void takePath(const Candidate& c, std::vector<int>& arcs, double& cost);
  void poll();

  ArcArrays g_;
  const double* dist_;
  const int* treeArc_;
  int start_, target_;
  double maxCost_;
  int budget_;
  bool done_ = false;
  bool trivialPending_ = false;
  unsigned polls_ = 0;

  std::vector<double> reduced_;  // reduced cost of each arc, clamped at 0
  // Costs above the shortest may exceed the double range (distances near
  // -1e308 beside weights near 1e308): then the spur searches order by the
  // costs themselves, and reduced_ only tells which arcs lead on.
  bool wide_ = false;
  std::vector<int> tail_;        // tail node of each arc
  std::vector<int> pre_, post_;  // the subtree of v in the tree: preorder [pre_[v], post_[v])

  // Found paths, pooled: path j has arcs pathArcs_[pathBegin_[j] .. pathBegin_[j + 1]),
  // nodes pathNodes_ at offset pathBegin_[j] + j (one more node than arcs).
  std::vector<long long> pathBegin_{0};  // 64 bits: all paths of a graph may be many
  std::vector<int> pathArcs_;
  std::vector<int> pathNodes_;
  std::vector<double> pathPrefix_;  // travel-order cost of each prefix, aligned with pathNodes_

  std::vector<Root> roots_;
  std::vector<std::pair<int, int>> bannedPool_;  // (arc, next)
  std::vector<int> spurArcs_;
  std::vector<Candidate> heap_;
  long long made_ = 0;
  int pendingPath_ = -1;  // the path taken last, its candidates not made yet
  int pendingRoot_ = -1;
  // How far the candidates of the pending path are made: -1 none; j the
  // root at node index j of the path is next (the deviation root's search
  // comes first, at its own length).
  int expandAt_ = -1;
  // A candidate taken from the heap whose path or search is not finished,
  // when an interrupt came in between.
  bool holding_ = false;
  Candidate held_{};

  // The red nodes of the current root and the subtrees they cover.
  std::vector<unsigned> redMark_;
  unsigned redStamp_ = 0;
  std::vector<Interval> covered_;

  // Spur search state, reset by stamps.
  std::vector<unsigned> seen_, settled_, bannedMark_;
  unsigned searchStamp_ = 0;
  std::vector<double> key_, travelled_;
  std::vector<int> via_;
  std::vector<std::pair<double, int>> open_;
};

// Emits the k cheapest simple start-target paths, cheapest first, as
// emit(const std::vector<int>& arcs, double cost) -> bool, with the arcs in
// travel order and the cost summed in travel order. Stops when emit returns
// false, after k paths, or at the first path costlier than maxCost. A
// self-loop is never on a simple path; start == target gives only the path
// without arcs; parallel arcs give different paths.
template <class Emit>
void simplePaths(const ArcArrays& g, const double* dist, const int* treeArc, int start, int target,
                 long long k, double maxCost, Emit emit) {
  if (k <= 0) return;
  SimplePathEnumerator paths(g, dist, treeArc, start, target, maxCost);
  std::vector<int> arcs;
  double cost = 0;
  for (long long found = 0; found < k && paths.next(arcs, cost); ++found) {
    if (cost > maxCost) return;
    if (!emit(static_cast<const std::vector<int>&>(arcs), cost)) return;
  }
}

#endif
