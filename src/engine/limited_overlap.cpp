#include "engine/limited_overlap.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/interrupt.h"
#include "engine/parallel.h"
#include "engine/path_tree.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const int kLagrangeSteps = 16;
// The first cap: 1 % above the last path (0.5 % and 2 % made more labels).
const double kFirstGap = 0.01;
// Each cap after it leaves three times the gap: the lists of completions
// grow fast with the cap (fourfold made more of them on long routes).
const double kWiden = 3;
// What levelsOf() packs: fields of 8 bits, high bits set to test them all
// at once.
const std::uint64_t kLevelHigh = 0x8080808080808080ULL;
// The chosen paths given levels: two words of eight.
const std::size_t kLevelDims = 16;
// Pairs among the first chosen paths are bounded together (the cheapest
// alternatives are the ones a later path most needs to avoid at once), as
// long as their lists fit (OverlapLimits::pairRoom). Lists are made for a
// cap kPairCapAbove above the search's, so that the next caps and paths can
// use them too.
// With an effort bound, a pair lists at most kPairListedPerLabel completions
// per label of the bound in all (listing one costs about half a label), so
// that the bound still bounds the time.
const std::size_t kPairPaths = 4;
const double kPairCapAbove = 0.03;
// The same for the exact lists of each chosen path alone, or less (the
// widest of the steps below) where that ellipse holds too many nodes
// (OverlapLimits::listEllipseNodes): on a grid of random weights, 3 % above
// held fifty times the search's, and lists too large to keep.
const double kExactCapAbove = 0.03;
const double kListCapSteps[] = {kExactCapAbove, 0.01, 0.003, 0.001, 0.0003, 0.0001};
const long long kPairListedPerLabel = 12;
// Beyond OverlapLimits::freshApartPaths chosen paths, the least costs off
// each are found for a cap kApartAbove above the search's.
const double kApartAbove = 0.1;
// From the end without exact sums, the paths that tie the best within
// rounding are kept for the search from the start to order, up to this
// many (beyond it, the search from the start decides alone).
const std::size_t kMostTies = 64;
// The most labels a head start of one end gives (see TwoEndedSearch).
const long long kMostHeadStart = 131072;

// Items grouped by their place (at(item) < count), each group in the order
// found: first[g] is where group g starts; the result, each item's slot.
template <class T, class At>
std::vector<int> groupSlots(const std::vector<T>& items, std::size_t count, At at,
                            std::vector<int>& first) {
  first.assign(count + 1, 0);
  for (const T& x : items) ++first[at(x) + 1];
  for (std::size_t i = 0; i < count; ++i) first[i + 1] += first[i];
  std::vector<int> fill(first.begin(), first.end() - 1);
  std::vector<int> slot(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) slot[i] = fill[at(items[i])]++;
  return slot;
}

// Items of equal keys in any order.
struct AnyOrder {
  template <class T>
  bool operator()(const T&, const T&) const {
    return false;
  }
};

// A priority queue for keys that never fall below the last one popped (the
// costs of a search with non-negative weights): items by the highest bit in
// which their key's bits differ from that last key. Non-negative doubles
// order as their bit patterns do. Items of equal keys come in the order of
// Later (Later(a, b): a comes after b); those of the last key are kept as a
// heap by it.
template <class T, class Later = AnyOrder>
class RadixQueue {
 public:
  bool empty() const { return size_ == 0; }
  void push(double key, const T& item) {
    const std::uint64_t k = bitsOf(key);
    place(Slot(k, item));
    ++size_;
  }
  // The key of the item popped last.
  double lastKey() const {
    double key;
    std::memcpy(&key, &last_, sizeof key);
    return key;
  }
  T pop() {
    std::vector<Slot>& now = buckets_[0];
    if (now.empty()) {
      int i = 1;
      while (buckets_[i].empty()) ++i;
      std::uint64_t least = buckets_[i][0].first;
      for (const Slot& e : buckets_[i]) least = std::min(least, e.first);
      last_ = least;
      for (const Slot& e : buckets_[i]) place(e);
      buckets_[i].clear();
    }
    if (ordered) std::pop_heap(now.begin(), now.end(), after);
    const T item = now.back().second;
    now.pop_back();
    --size_;
    return item;
  }

 private:
  typedef std::pair<std::uint64_t, T> Slot;
  static constexpr bool ordered = !std::is_same<Later, AnyOrder>::value;
  static bool after(const Slot& a, const Slot& b) { return Later()(a.second, b.second); }
  static std::uint64_t bitsOf(double key) {
    key += 0.0;  // no negative zero
    std::uint64_t k;
    std::memcpy(&k, &key, sizeof k);
    return k;
  }
  int bucketOf(std::uint64_t k) const { return k == last_ ? 0 : 64 - __builtin_clzll(k ^ last_); }
  void place(const Slot& e) {
    const int b = bucketOf(e.first);
    buckets_[b].push_back(e);
    if (ordered && b == 0) std::push_heap(buckets_[0].begin(), buckets_[0].end(), after);
  }
  std::vector<Slot> buckets_[65];
  std::uint64_t last_ = 0;
  std::size_t size_ = 0;
};

// The input row an arc stands for: its identity when paths share arcs.
int rowOf(const ArcGraph& g, int a) {
  return g.position.empty() || g.position[a] == 0 ? a : std::abs(g.position[a]) - 1;
}

// Arcs of a path in one graph as the arcs of the other that reverse them,
// in the other's travel order.
std::vector<int> reversedPath(const std::vector<int>& arcs, const std::vector<int>& map) {
  std::vector<int> out(arcs.size());
  for (std::size_t i = 0; i < arcs.size(); ++i) out[arcs.size() - 1 - i] = map[arcs[i]];
  return out;
}

const long long kTurnEnded = -2;  // what labelSearch returns at the end of a turn

}  // namespace

// A label search between turns: what labelSearch keeps on its stack when
// it runs in one go.
struct LimitedOverlapSearch::Live {
  RadixQueue<int, std::greater<int>> open;  // ties: the first made first
  int bestLabel = -1;
  double cap = 0;
  double second = std::numeric_limits<double>::infinity();  // the next simple path's cost
  // From the end without exact sums: the other simple paths within
  // tieBand() of the best so far, and whether any was not kept.
  std::vector<std::pair<double, std::vector<int>>> near;
  bool nearLost = false;
  long long made = 0, counted = 0;
  std::size_t wordsPer = 1;
  std::vector<int> onPath;
  std::vector<char> mark;
  unsigned polls = 0;
};

LimitedOverlapSearch::LimitedOverlapSearch(const ArcGraph& g, const double* dist, int start,
                                           int target, const OverlapLimits& limits)
    : LimitedOverlapSearch(g, dist, start, target, limits, nullptr, true) {}

LimitedOverlapSearch::LimitedOverlapSearch(const ArcGraph& g, const double* dist, int start,
                                           int target, const OverlapLimits& limits,
                                           const int* rows, bool exactSums)
    : g_(g), dist_(dist), start_(start), target_(target), limits_(limits) {
  fromEnd_ = rows != nullptr;
  ordersTies_ = !fromEnd_ || exactSums;
  const int m = g.arcCount();
  edge_.resize(m);
  int count = 0;
  for (int a = 0; a < m; ++a) {
    edge_[a] = rows ? rows[a] : rowOf(g, a);
    count = std::max(count, edge_[a] + 1);
    allWeights_ += g.weight[a];
  }
  if (!(allWeights_ <= DBL_MAX)) allWeights_ = DBL_MAX;
  onEdge_.resize(count);
  labelLimit_ = limits_.effort;
  if (!(dist_[start_] < kInf) || !(dist_[start_] <= limits_.maxCost)) done_ = true;
}

LimitedOverlapSearch::~LimitedOverlapSearch() = default;

// Rounding of sums and of the relaxed distances must never prune a path
// that ties the bound. Each part scaled before the sum: beside weights of
// 1e308 the sum overflowed, and a slack of Inf pruned nothing, not even the
// paths above max_cost.
double LimitedOverlapSearch::slack(double bound) const {
  return 1e-9 * std::fabs(bound) + 1e-9 * dist_[start_];
}

// Dijkstra from source over the arcs (reverse: into each node, towards
// source), by weight(a), among the nodes inside (all when null); once node
// last is settled, it stops (-1: never): the nodes settled before it, and
// its own tree path, are final. order, when given, gets the nodes settled,
// nearest first.
template <class Weight>
void LimitedOverlapSearch::distancesBy(int source, bool reverse, const Weight& weight,
                                       const char* inside, std::vector<double>& out,
                                       std::vector<int>* tree, int last,
                                       std::vector<int>* order) const {
  const int n = g_.numNodes;
  out.assign(n, kInf);
  if (tree) tree->assign(n, -1);
  if (order) order->clear();
  if (inside && !inside[source]) return;
  const std::vector<int>& first = reverse ? g_.revFirst : g_.first;
  RadixQueue<int, std::greater<int>> open;  // ties: the lower node first
  out[source] = 0;
  open.push(0, source);
  unsigned polls = 0;
  while (!open.empty()) {
    const int u = open.pop();
    const double du = open.lastKey();
    if (du > out[u]) continue;
    if (order) order->push_back(u);
    if (u == last) break;
    for (int s = first[u]; s < first[u + 1]; ++s) {
      pollInterrupt(polls);
      const int v = reverse ? g_.revTail[s] : g_.head[s];
      if (inside && !inside[v]) continue;
      const int a = reverse ? g_.revArc[s] : s;
      const double d = du + weight(a);
      if (d < out[v]) {
        out[v] = d;
        if (tree) (*tree)[v] = a;
        open.push(d, v);
      }
    }
  }
}

void LimitedOverlapSearch::distances(int source, bool reverse, const double* arcWeight,
                                     const char* inside, std::vector<double>& out,
                                     std::vector<int>* tree, int last) const {
  distancesBy(source, reverse, [arcWeight](int a) { return arcWeight[a]; }, inside, out, tree,
              last, nullptr);
}

// Also the nodes by their distance from the start, so that an ellipse is
// found among those no farther than its cap alone.
void LimitedOverlapSearch::forwardDistances() {
  const double* w = g_.weight.data();
  distancesBy(start_, false, [w](int a) { return w[a]; }, nullptr, fromStart_, nullptr, -1,
              &byStart_);
  // In the same order, what the way through each node costs (NaN where
  // there is none), so that an ellipse is read in one sweep.
  through_.resize(byStart_.size());
  for (std::size_t i = 0; i < byStart_.size(); ++i) {
    const int v = byStart_[i];
    through_[i] = fromStart_[v] < kInf && dist_[v] < kInf
                      ? fromStart_[v] + dist_[v]
                      : std::numeric_limits<double>::quiet_NaN();
  }
  inside_.clear();
  insideMarked_ = 0;
  ellipseCap_ = std::numeric_limits<double>::quiet_NaN();
}

void LimitedOverlapSearch::markChosen(int j) {
  for (int a : chosen_[j]) {
    std::vector<int>& on = onEdge_[edge_[a]];
    if (on.empty() || on.back() != j) on.push_back(j);
  }
  // The chosen paths on each arc, for the labels to add up.
  const int m = g_.arcCount();
  onFirst_.assign(m + 1, 0);
  onList_.clear();
  onSome_.clear();
  for (int a = 0; a < m; ++a) {
    const std::vector<int>& on = onEdge_[edge_[a]];
    onList_.insert(onList_.end(), on.begin(), on.end());
    onFirst_[a + 1] = static_cast<int>(onList_.size());
    if (!on.empty()) onSome_.push_back(a);
  }
}

// Distances to the target under the relaxed weights of lambda, among the
// nodes of the ellipse of limit; their relaxed value at the start. For a
// subgradient step (step), only the start's value and its relaxed path
// are read: the search stops at the start.
double LimitedOverlapSearch::relaxedDistances(const std::vector<double>& lambda, double limit,
                                              bool step) {
  const int m = g_.arcCount();
  // Only the arcs of chosen paths weigh more than their weight; the others
  // keep it from the first call.
  if (relaxedWeight_.size() != static_cast<std::size_t>(m))
    relaxedWeight_.assign(g_.weight.begin(), g_.weight.end());
  for (int a : onSome_) {
    double w = g_.weight[a];
    for (int i = onFirst_[a]; i < onFirst_[a + 1]; ++i)
      w += lambda[onList_[i]] * amount(onList_[i], a);
    relaxedWeight_[a] = w;
  }
  sumLambdaBudget_ = 0;
  for (std::size_t j = 0; j < lambda.size(); ++j) sumLambdaBudget_ += lambda[j] * budget_[j];
  setEllipse(limit);
  distances(target_, true, relaxedWeight_.data(), inside_.data(), relaxedDist_, &relaxedTree_,
            step ? start_ : -1);
  return relaxedDist_[start_];
}

void LimitedOverlapSearch::runPiecesNow(int count, const std::function<void(int)>& piece) const {
  if (insideCount_ >= limits_.threadedNodes)
    runPieces(count, limits_.threads, piece, limits_.spare);
  else
    runPieces(count, 1, piece);
}

// Per chosen path j, inside the ellipse, the least cost off j's arcs still
// to come, and the least cost off them from the start. (The least overlap
// still to come needs no search of its own: the exact bounds list no
// completion below it.)
void LimitedOverlapSearch::singleBounds() {
  const std::size_t dims = chosen_.size();
  const int n = g_.numNodes;
  apart_.resize(static_cast<std::size_t>(n) * dims);
  // Those from the start serve only the pair lists, of the first paths.
  const bool pairs = pairsWanted();
  if (pairs) apartStart_.resize(static_cast<std::size_t>(n) * dims);
  // One piece per chosen path, each into arrays of its own, laid side by
  // side after: threads writing neighbouring values would share cache lines.
  // The arrays are kept from path to path (fresh ones of a large graph's
  // size cost more than the search).
  std::vector<std::vector<double>>& toTarget = apartScratch_;
  std::vector<std::vector<double>>& fromStart = apartStartScratch_;
  toTarget.resize(dims);
  fromStart.resize(dims);
  for (std::vector<double>& f : fromStart) f.clear();
  apartFor_.resize(dims, -kInf);
  const bool keep = static_cast<long long>(dims) > limits_.freshApartPaths;
  const double wide =
      keep ? std::min(apartCap_ * (1 + kApartAbove), std::max(apartCap_, pathLimit_)) : apartCap_;
  std::vector<int> stale;
  for (std::size_t j = 0; j < dims; ++j)
    if (!keep || !(apartFor_[j] >= apartCap_) || (pairs && j < kPairPaths))
      stale.push_back(static_cast<int>(j));
  if (wide != apartCap_) setEllipse(wide);
  runPiecesNow(static_cast<int>(stale.size()), [&](int piece) {
    const int jj = stale[piece];
    const std::size_t j = static_cast<std::size_t>(jj);
    // Weights with j's arcs free (read as the search goes: an array of them
    // per chosen path is dear on a large graph).
    auto offJ = [&, jj](int a) {
      for (int i = onFirst_[a]; i < onFirst_[a + 1]; ++i)
        if (onList_[i] == jj) return 0.0;
      return g_.weight[a];
    };
    if (unit_[j])
      toTarget[j].assign(n, 0.0);
    else
      distancesBy(target_, true, offJ, inside_.data(), toTarget[j], nullptr, -1, nullptr);
    apartFor_[j] = wide;
    if (!pairs || j >= kPairPaths) return;
    if (unit_[j])
      fromStart[j].assign(n, 0.0);
    else
      distancesBy(start_, false, offJ, inside_.data(), fromStart[j], nullptr, -1, nullptr);
  });
  if (wide != apartCap_) setEllipse(apartCap_);
  // Read only inside the ellipses of caps up to apartCap_.
  const std::size_t near = nearerThan(apartCap_);
  // Node by node: each node's values are written together.
  std::vector<const double*> from(dims);
  for (std::size_t j = 0; j < dims; ++j) from[j] = toTarget[j].data();
  for (std::size_t i = 0; i < near; ++i) {
    const std::size_t v = static_cast<std::size_t>(byStart_[i]);
    double* to = apart_.data() + v * dims;
    for (std::size_t j = 0; j < dims; ++j) to[j] = from[j][v];
  }
  for (std::size_t j = 0; j < dims; ++j) {
    if (!fromStart[j].empty())
      for (std::size_t i = 0; i < near; ++i) {
        const int v = byStart_[i];
        apartStart_[v * dims + j] = fromStart[j][v];
      }
  }
}

// For chosen path j, per node of the ellipse, the completions towards the
// target that no other beats in both cost and overlap with j (within j's
// budget and the cap): cheapest first, overlaps falling. The cheapest with
// overlap at most a label's budget left is the exact bound of constraint j
// alone. Found cheapest first, so a completion enters its node's list only
// when its overlap is below the last one's. With weighed (the relaxed
// weights), the lists of the mixed bounds: cost by weighed less j's
// multiplier, cut by relaxedFrom (the distances from the start by the same
// weights). Reads the search's state only, so that several run side by
// side. False, as soon as it lists more than room completions.
bool LimitedOverlapSearch::exactFronts(int j, double cap, const double* weighed,
                                       const double* relaxedFrom, std::size_t room,
                                       std::vector<Completion>& found) const {
  const int n = g_.numNodes;
  std::vector<double> lastOver(n, kInf);  // the overlap of each node's last completion
  struct Item {
    double cost, over;
    int node;
  };
  // Of equal costs, the least overlap first: the others then add nothing.
  struct Later {
    bool operator()(const Item& a, const Item& b) const {
      return a.over != b.over ? a.over > b.over : a.node > b.node;
    }
  };
  RadixQueue<Item, Later> open;
  const double bound = cap + slack(cap);
  const double budget = budget_[j] + budgetTolerance(j);
  // A completion from t within the cap costs c <= bound - fromStart[t]; by
  // the relaxed weights of the other chosen paths q, at most
  // l_q * min(budget_q, c) more; and the way to t costs at least
  // relaxedFrom_[t] by the same weights, which a qualifying path can
  // exceed the cap by at most the other paths' multiplied budgets. Cut by
  // the value the list is ordered by, so that a completion that beats
  // another at a node is never cut where the other would pass.
  const double others = weighed ? sumLambdaBudget_ - lambda_[j] * budget_[j] : 0;
  auto tooDear = [&](int t, double c) {
    const double rest = bound - fromStart_[t];
    if (!weighed) return c > rest;
    const double own = unit_[j] ? budget_[j] : std::min(budget_[j], rest);
    double most = rest + (multiplied_[t] - lambda_[j] * own);
    most = std::min(most, bound - relaxedFrom[t] + others);
    return c > most + slack(most);
  };
  open.push(0, Item{0, 0, target_});
  unsigned polls = 0;
  while (!open.empty()) {
    const Item top = open.pop();
    if (lastOver[top.node] <= top.over) continue;
    lastOver[top.node] = top.over;
    found.push_back(Completion{top.cost, top.over, top.node});
    if (found.size() > room) return false;
    for (int s = g_.revFirst[top.node]; s < g_.revFirst[top.node + 1]; ++s) {
      pollInterrupt(polls);
      const int t = g_.revTail[s];
      if (!inside_[t]) continue;
      const int a = g_.revArc[s];
      double o = top.over;
      bool onJ = false;
      for (int i = onFirst_[a]; i < onFirst_[a + 1]; ++i)
        if (onList_[i] == j) {
          o += amount(j, a);
          onJ = true;
        }
      if (o > budget) continue;
      if (lastOver[t] <= o) continue;
      const double c =
          weighed ? top.cost + (weighed[a] - (onJ ? lambda_[j] * amount(j, a) : 0.0))
                  : top.cost + g_.weight[a];
      if (tooDear(t, c)) continue;
      open.push(c, Item{c, o, t});
    }
  }
  return true;
}

// The cheapest completion from v whose overlap with j is at most left, or
// +Inf when none is.
double LimitedOverlapSearch::exactBound(const FrontLists& lists, int j, int v,
                                        double left) const {
  const FrontLists::Head& h = lists.heads[static_cast<std::size_t>(v) * chosen_.size() + j];
  const double limit = left + budgetTolerance(j);
  // Overlaps fall along the list: the first at most limit (often the
  // cheapest, kept in the head).
  if (h.first.over <= limit) return h.first.cost;
  const FrontLists::Entry* lo = lists.entries.data() + h.begin;
  const FrontLists::Entry* hi = lists.entries.data() + h.end;
  const FrontLists::Entry* it =
      std::partition_point(lo, hi, [&](const FrontLists::Entry& e) { return e.over > limit; });
  return it == hi ? kInf : it->cost;
}

// A path's cost and its overlap with each chosen path, summed in travel
// order.
double LimitedOverlapSearch::measure(const std::vector<int>& path,
                                     std::vector<double>& over) const {
  double cost = 0;
  std::fill(over.begin(), over.end(), 0.0);
  for (int a : path) {
    cost += g_.weight[a];
    for (int i = onFirst_[a]; i < onFirst_[a + 1]; ++i) over[onList_[i]] += amount(onList_[i], a);
  }
  return cost;
}

bool LimitedOverlapSearch::treePathOf(std::vector<int>& arcs) const {
  arcs.clear();
  for (int v = start_; v != target_;) {
    const int a = relaxedTree_[v];
    if (a < 0) return false;
    arcs.push_back(a);
    v = g_.head[a];
  }
  return true;
}

// Subgradient steps on the multipliers; upper drops to the cost of every
// qualifying relaxed shortest path met on the way. Leaves the relaxation of
// the best multipliers in place.
void LimitedOverlapSearch::lagrange(double& upper, double limit) {
  const std::size_t dims = chosen_.size();
  while (lambda_.size() < dims) lambda_.push_back(0.0);
  std::vector<double> best = lambda_;
  double bestValue = -kInf;
  double mu = 1.5;
  int stale = 0;
  std::vector<int> path;
  std::vector<double> over(dims);
  OverlapPathStats& st = stats_.back();
  // First an upper bound: the shortest paths under uniform penalties of
  // the chosen paths' arcs, from heavy to light; the cheapest that
  // qualifies. A good one lets the searches start with a cap close to the
  // answer.
  for (double penalty : {64.0, 8.0, 2.0, 1.0, 0.5, 0.25}) {
    std::vector<double> uniform(dims);
    for (std::size_t j = 0; j < dims; ++j) uniform[j] = unit_[j] ? 0.0 : penalty;
    if (!(relaxedDistances(uniform, std::min(upper, limit), true) < kInf)) break;
    ++st.lagrangeSteps;
    if (!treePathOf(path)) break;
    const double cost = measure(path, over);
    bool qualifies = cost <= limit;
    for (std::size_t j = 0; j < dims; ++j) qualifies = qualifies && over[j] <= budget_[j];
    if (qualifies && cost < upper) upper = cost;
  }
  for (int step = 0; step < kLagrangeSteps; ++step) {
    const double relaxedStart = relaxedDistances(lambda_, std::min(upper, limit), true);
    ++st.lagrangeSteps;
    if (!(relaxedStart < kInf)) break;  // nothing within the bound
    const double value = relaxedStart - sumLambdaBudget_;
    if (value > bestValue) {
      bestValue = value;
      best = lambda_;
      stale = 0;
    } else if (++stale >= 4) {
      mu /= 2;
      stale = 0;
    }
    if (!treePathOf(path)) break;
    const double cost = measure(path, over);
    bool qualifies = true;
    double norm = 0;
    std::vector<double> grad(dims);
    for (std::size_t j = 0; j < dims; ++j) {
      grad[j] = over[j] - budget_[j];
      if (grad[j] > 0) qualifies = false;
      if (grad[j] > 0 || lambda_[j] > 0) norm += grad[j] * grad[j];
    }
    if (qualifies && cost <= limit && cost < upper) upper = cost;
    if (bestValue >= upper - slack(upper) || norm == 0 || mu < 1e-4) break;
    const double goal = upper < kInf ? upper : std::max(value, dist_[start_]) * 1.1 + 1e-12;
    const double t = mu * std::max(goal - value, 1e-12 * (1 + std::fabs(goal))) / norm;
    for (std::size_t j = 0; j < dims; ++j) {
      if (grad[j] <= 0 && lambda_[j] <= 0) continue;
      lambda_[j] = std::max(0.0, lambda_[j] + t * grad[j]);
    }
  }
  lambda_ = best;
  mixedCap_ = -kInf;  // the mixed lists were made for other multipliers
  st.lowerBound = bestValue;
  relaxedDistances(lambda_, std::min(upper, limit));
  ++st.lagrangeSteps;
  apartCap_ = std::min(upper, limit);
  singleBounds();
}

// The ellipse of cap, and the exact bounds of each chosen path within it:
// the tighter the cap, the fewer completions to list.
// Only nodes v with dist(start, v) + dist(v, target) within cap (and its
// slack) can lie on a path within it.
void LimitedOverlapSearch::setEllipse(double cap) {
  // The subgradient steps of a path ask for one cap again and again.
  if (cap == ellipseCap_) return;
  ellipseOf(cap, inside_, insideCount_, insideMarked_);
  ellipseCap_ = cap;
}

// Only nodes no farther from the start than the cap can be inside: those of
// a prefix of byStart_. marked: the prefix marked in inside before, reset
// here (on a large graph a short route's ellipse is a small part of it).
void LimitedOverlapSearch::ellipseOf(double cap, std::vector<char>& inside, int& count,
                                     std::size_t& marked) const {
  const std::size_t n = static_cast<std::size_t>(g_.numNodes);
  const double bound = cap + slack(cap);
  if (inside.size() != n) {
    inside.assign(n, 0);
    marked = 0;
  }
  const std::size_t end = nearerThan(cap);
  for (std::size_t i = end; i < marked; ++i) inside[byStart_[i]] = 0;
  count = 0;
  for (std::size_t i = 0; i < end; ++i) {
    const bool in = through_[i] <= bound;
    inside[byStart_[i]] = in;
    count += in;
  }
  marked = end;
}

// The cap a search's exact and mixed lists are made for (kListCapSteps),
// the nodes inside each step's ellipse counted in one pass.
double LimitedOverlapSearch::listCap(double cap) const {
  const int steps = static_cast<int>(sizeof kListCapSteps / sizeof kListCapSteps[0]);
  const double most = std::max(cap, pathLimit_);
  double caps[steps], bounds[steps];
  long long counts[steps];
  for (int i = 0; i < steps; ++i) {
    caps[i] = std::min(cap * (1 + kListCapSteps[i]), most);
    bounds[i] = caps[i] + slack(caps[i]);
    counts[i] = 0;
  }
  const double bound = cap + slack(cap);
  long long atCap = 0;
  const std::size_t end = nearerThan(caps[0]);
  for (std::size_t i = 0; i < end; ++i) {
    const double through = through_[i];
    atCap += through <= bound;
    // The steps narrow: once one leaves v out, so do the rest.
    for (int s = 0; s < steps && through <= bounds[s]; ++s) ++counts[s];
  }
  const long long fits = std::max(limits_.listEllipseGrowth * atCap, limits_.listEllipseNodes);
  for (int i = 0; i < steps; ++i)
    if (counts[i] <= fits) return caps[i];
  return cap;
}

void LimitedOverlapSearch::narrowTo(double cap) {
  const int n = g_.numNodes;
  const std::size_t dims = chosen_.size();
  // A chosen path's list for a wider cap serves a narrower one: what it
  // holds beyond the narrower cap bounds every label above that cap too,
  // so the labels pruned and their keys stay the same. Lists are made for
  // a cap above the search's (listCap): caps rise by about 1 % a path, and
  // each path remade every list for its own cap.
  exactFound_.resize(dims);
  exactCap_.resize(dims, -kInf);
  exactTooLarge_.resize(dims, kInf);
  const double wide = listCap(cap);
  // Each list gets its share of the room; the share falls as paths are
  // chosen, and a kept list above it goes. A list that did not fit at a cap
  // is not tried again at that cap or above: it would not fit either.
  const std::size_t share = listShare();
  std::vector<int> stale;
  for (std::size_t j = 0; j < dims; ++j) {
    ByNode& list = exactFound_[j];
    if (!list.missing && list.entries.size() > share) {
      exactTooLarge_[j] = std::min(exactTooLarge_[j], exactCap_[j]);
      exactCap_[j] = -kInf;
      missingList(list);
      exactGathered_ = false;
    }
    if (exactCap_[j] >= cap) continue;
    if (cap >= exactTooLarge_[j]) {
      if (!list.missing) {
        missingList(list);
        exactGathered_ = false;
      }
      continue;
    }
    stale.push_back(static_cast<int>(j));
  }
  // The mixed bounds cost a second list per chosen path; they pay once the
  // searches grow.
  mixed_ = false;
  const long long after = limits_.mixedBoundsAfter;
  if (after >= 0 && dims > 1 && !took_.empty() && took_.back() >= after)
    for (std::size_t j = 0; j < dims; ++j) mixed_ = mixed_ || lambda_[j] > 0;
  // Made for the wider cap too: they bound every label within it, and the
  // path's next cap (3 % above the last path where this one was 1 %) lies
  // within it. Remade for each path: the multipliers change.
  const bool remix = mixed_ && !(mixedCap_ >= cap);
  // The lists of pairs of chosen paths, made for a cap of their own.
  const bool pairs = pairsWanted();
  std::vector<int> pairsNow, pairsStale;
  double pairCap = cap;
  if (pairs) stalePairs(cap, pairsNow, pairsStale, pairCap);
  // A chosen path whose exact list did not fit at this cap: its mixed list,
  // as large, would not either (read here, as the pieces may change it).
  std::vector<char> tooLarge(dims);
  for (std::size_t j = 0; j < dims; ++j) tooLarge[j] = cap >= exactTooLarge_[j];
  const int exactPieces = static_cast<int>(stale.size());
  const int pairPieces = static_cast<int>(pairsStale.size());
  std::vector<ByNode> mixedFound(remix ? dims : 0);
  std::vector<PairLists> made(pairsStale.size());
  std::vector<char> fits(pairsStale.size());
  // The first pair whose lists did not fit: takePairs drops every pair
  // after it, so their lists stop (on one thread, they are not begun).
  std::atomic<int> firstTooLarge(std::numeric_limits<int>::max());
  // The exact lists are gathered again only when one of them changes.
  if (exactPieces > 0) exactGathered_ = false;
  if (exactPieces > 0 || pairPieces > 0 || remix) {
    setEllipse(wide);
    std::vector<char> pairInside;
    if (pairPieces > 0 && pairCap != wide) {
      int count;
      std::size_t marked = 0;
      ellipseOf(pairCap, pairInside, count, marked);
    }
    const std::vector<char>& pairEllipse = pairInside.empty() ? inside_ : pairInside;
    if (remix) {
      // Per node, the most all chosen paths' multiplied overlaps can add to
      // a completion within the cap.
      const double wideBound = wide + slack(wide);
      multiplied_.assign(n, 0.0);
      for (int v = 0; v < n; ++v) {
        if (!inside_[v]) continue;
        const double rest = wideBound - fromStart_[v];
        double sum = 0;
        for (std::size_t q = 0; q < dims; ++q)
          if (lambda_[q] > 0)
            sum += lambda_[q] * (unit_[q] ? budget_[q] : std::min(budget_[q], rest));
        multiplied_[v] = sum;
      }
    }
    // Every kind of list in one set of pieces, the large ones first (the
    // exact list of the newest path, then those of pairs): made one kind
    // after the other, the threads waited for the largest of each.
    runPiecesNow(exactPieces + pairPieces + static_cast<int>(mixedFound.size()), [&](int i) {
      if (i < exactPieces) {
        const int j = stale[i];
        std::vector<Completion> fresh;
        // Lists grow with the cap.
        fresh.reserve(std::min(exactFound_[j].entries.size() * 5 / 4, share + 1));
        if (exactFronts(j, wide, nullptr, nullptr, share, fresh)) {
          byNode(fresh, exactFound_[j]);
          exactCap_[j] = wide;
        } else {
          missingList(exactFound_[j]);
          exactCap_[j] = -kInf;
          exactTooLarge_[j] = cap;
        }
        return;
      }
      if (i < exactPieces + pairPieces) {
        const std::size_t p = static_cast<std::size_t>(i - exactPieces);
        const PairLists& lists = pairLists_[pairsStale[p]];
        const int at = static_cast<int>(p);
        fits[p] = pairFronts(lists.j, lists.k, pairCap, pairEllipse, pairRoom(),
                             [&] { return firstTooLarge.load(std::memory_order_relaxed) < at; },
                             made[p]);
        if (!fits[p]) {
          int was = firstTooLarge.load();
          while (at < was && !firstTooLarge.compare_exchange_weak(was, at)) {
          }
        }
        return;
      }
      const int jj = i - exactPieces - pairPieces;
      const std::size_t j = static_cast<std::size_t>(jj);
      if (tooLarge[j]) {
        missingList(mixedFound[j]);
        return;
      }
      // The relaxed weights without j's multiplier, from the start.
      auto withoutJ = [&, jj, j](int a) {
        double x = relaxedWeight_[a];
        for (int q = onFirst_[a]; q < onFirst_[a + 1]; ++q)
          if (onList_[q] == jj) x -= lambda_[j] * amount(jj, a);
        return x;
      };
      std::vector<double> relaxedFrom;
      distancesBy(start_, false, withoutJ, inside_.data(), relaxedFrom, nullptr, -1, nullptr);
      std::vector<Completion> fresh;
      if (exactFronts(jj, wide, relaxedWeight_.data(), relaxedFrom.data(), share, fresh))
        byNode(fresh, mixedFound[j]);
      else
        missingList(mixedFound[j]);
    });
  }
  if (remix) {
    // In the order of the chosen paths, as one thread lists them, over the
    // wider cap's ellipse, which the later caps of the path search in.
    gatherFronts(mixedFound, &inside_, wide, mixedLists_);
    mixedCap_ = wide;
  }
  setEllipse(cap);
  if (!exactGathered_ || cap > exactGatheredCap_) {
    // Heads at every node that a later cap within the lists' own reach
    // (the least of their caps; this one's, when every list is missing)
    // may search.
    double reach = kInf;
    for (std::size_t j = 0; j < dims; ++j)
      if (!exactFound_[j].missing) reach = std::min(reach, exactCap_[j]);
    if (reach == kInf) reach = cap;
    gatherFronts(exactFound_, nullptr, reach, exactLists_);
    exactGathered_ = true;
    exactGatheredCap_ = reach;
  }
  livePairs_.clear();
  if (pairs) takePairs(cap, pairsNow, pairsStale, pairCap, made, fits);
}

// For chosen paths j and k, per node of the ellipse, the completions that no
// other beats in cost and in both overlaps (within both budgets and the
// cap), cheapest first: the cheapest whose overlaps fit what a label has
// left of both budgets bounds it by constraints j and k together. On long
// routes a completion that avoids one of the first paths tends to follow
// another, so the pair prunes many labels near the start that each bound
// alone keeps. False, with out untouched, when the lists would hold more
// than room completions, or once dropped() says they will not be used.
//
// Neither path has cost 0 (their overlaps are weights). An overlap with j
// that no way from the start within the cap can make
// binding counts as none: a way of cost p to node t shares at most
// p - apartStart[t][j] with j, so a completion of cost c at t fits every
// label with an overlap up to budget - (cap - c - apartStart[t][j]). That
// level only grows along a completion, so a completion beaten in these terms
// has every extension beaten too.
bool LimitedOverlapSearch::pairFronts(int j, int k, double cap, const std::vector<char>& inside,
                                      std::size_t room, const std::function<bool()>& dropped,
                                      PairLists& out) const {
  if (dropped()) return false;
  const int n = g_.numNodes;
  const std::size_t dims = chosen_.size();
  // The cost of an item is its key in the queue.
  struct Item {
    double overJ, overK;
    int node;
  };
  RadixQueue<Item> open;
  std::vector<PairLists::Entry> found;
  std::vector<int> foundAt;
  // What the search reads of a node, in one place: the most a completion
  // from it may cost within the cap (-Inf outside the ellipse), the least
  // cost off each path from the start (for the rule of free overlaps), and
  // the overlaps of its completions that no other of them beats in both:
  // overJ rising, overK falling. Completions come cheapest first, so one
  // beats a later one when it has no larger overlaps. Only the nodes inside
  // have one (in slots, nearest the start first), and one more for all the
  // others: on a large graph the ellipse is a small part of it.
  typedef std::pair<double, double> Point;
  struct Node {
    double room, apartJ, apartK;
    std::vector<Point> stairs;
    int id;
  };
  const double bound = cap + slack(cap);
  const std::size_t near = nearerThan(cap);
  // The target has a slot of its own whatever the cap: the search begins
  // there.
  std::vector<int> slotOf(n, -1);
  std::vector<Node> nodes;
  nodes.reserve(near + 2);
  auto place = [&](int t) {
    slotOf[t] = static_cast<int>(nodes.size());
    nodes.push_back(Node{inside[t] ? bound - fromStart_[t] : -kInf, apartStart_[t * dims + j],
                         apartStart_[t * dims + k], {}, t});
  };
  for (std::size_t i = 0; i < near; ++i) {
    const int t = byStart_[i];
    if (inside[t] || t == target_) place(t);
  }
  if (slotOf[target_] < 0) place(target_);
  const int outside = static_cast<int>(nodes.size());
  nodes.push_back(Node{-kInf, 0, 0, {}, -1});
  // The arcs into each node inside, in the order of revFirst, with the slot
  // of their tail and what they add (no other node's are read).
  struct Arc {
    int tail;
    double weight, addJ, addK;
  };
  std::unique_ptr<Arc[]> arcs(new Arc[g_.revTail.size()]);
  for (int x = 0; x < outside; ++x) {
    const int v = nodes[x].id;
    for (int s = g_.revFirst[v]; s < g_.revFirst[v + 1]; ++s) {
      const int a = g_.revArc[s];
      Arc& arc = arcs[s];
      const int tail = slotOf[g_.revTail[s]];
      arc = Arc{tail < 0 ? outside : tail, g_.weight[a], 0, 0};
      for (int i = onFirst_[a]; i < onFirst_[a + 1]; ++i) {
        if (onList_[i] == j) arc.addJ += amount(j, a);
        if (onList_[i] == k) arc.addK += amount(k, a);
      }
    }
  }
  const double budgetJ = budget_[j] + budgetTolerance(j);
  const double budgetK = budget_[k] + budgetTolerance(k);
  const double freeJ = budget_[j] - budgetTolerance(j) - bound;
  const double freeK = budget_[k] - budgetTolerance(k) - bound;
  auto beaten = [&](const Node& at, double cost, double overJ, double overK) {
    const std::vector<Point>& st = at.stairs;
    if (st.empty()) return false;
    const double oj = std::max(overJ, freeJ + cost + at.apartJ);
    const double ok = std::max(overK, freeK + cost + at.apartK);
    // The point with the largest overJ no larger than oj has the least
    // overK of all such.
    if (oj < st.front().first) return false;
    if (oj >= st.back().first) return st.back().second <= ok;
    // Halves without branches: stairs are short and their order unknown
    // to the predictor.
    const Point* p = st.data();
    for (std::size_t size = st.size(); size > 1;) {
      const std::size_t half = size / 2;
      p = p[half].first <= oj ? p + half : p;
      size -= half;
    }
    return p->second <= ok;
  };
  open.push(0, Item{0, 0, slotOf[target_]});
  unsigned polls = 0;
  while (!open.empty()) {
    const Item top = open.pop();
    const double cost = open.lastKey();
    Node& here = nodes[top.node];  // items hold slots
    if (beaten(here, cost, top.overJ, top.overK)) continue;
    std::vector<Point>& st = here.stairs;
    std::vector<Point>::iterator from =
        std::lower_bound(st.begin(), st.end(), Point(top.overJ, -kInf));
    std::vector<Point>::iterator to = from;
    while (to != st.end() && to->second >= top.overK) ++to;
    st.insert(st.erase(from, to), Point(top.overJ, top.overK));
    found.push_back(PairLists::Entry{cost, top.overJ, top.overK});
    foundAt.push_back(here.id);
    if (found.size() > room || (found.size() % 1024 == 0 && dropped())) return false;
    const Arc* in = arcs.get() + g_.revFirst[here.id];
    const Arc* inEnd = arcs.get() + g_.revFirst[here.id + 1];
    for (; in != inEnd; ++in) {
      pollInterrupt(polls);
      const double c = cost + in->weight;
      const Node& at = nodes[in->tail];
      if (c > at.room) continue;
      const Item next{top.overJ + in->addJ, top.overK + in->addK, in->tail};
      if (next.overJ > budgetJ || next.overK > budgetK || beaten(at, c, next.overJ, next.overK))
        continue;
      open.push(c, next);
    }
  }
  out.j = j;
  out.k = k;
  const std::vector<int> slot = groupSlots(foundAt, n, [](int v) { return v; }, out.first);
  out.entries.resize(found.size());
  for (std::size_t f = 0; f < found.size(); ++f) out.entries[slot[f]] = found[f];
  return true;
}

// The cheapest completion from v of the pair's lists whose overlaps are at
// most leftJ and leftK; the first beyond most when none within it fits
// (+Inf when none at all).
double LimitedOverlapSearch::pairBound(const PairLists& lists, int v, double leftJ,
                                       double leftK, double most) const {
  const double limitJ = leftJ + budgetTolerance(lists.j);
  const double limitK = leftK + budgetTolerance(lists.k);
  for (int i = lists.first[v]; i < lists.first[v + 1]; ++i) {
    const PairLists::Entry& e = lists.entries[i];
    if (e.cost > most || (e.overJ <= limitJ && e.overK <= limitK)) return e.cost;
  }
  return kInf;
}

// The pair lists cost about as much as the labels they save while the
// searches are small: they join once the search for an earlier path made
// enough labels, and stay for the paths after it.
bool LimitedOverlapSearch::pairsWanted() const {
  const long long after = limits_.pairBoundsAfter;
  if (after < 0) return false;
  for (long long labels : took_)
    if (labels >= after) return true;
  return false;
}

// The pair lists for a search with cap. Lists made for a wider cap serve
// it (what they hold beyond the cap bounds only labels above it), also for
// a later path: budgets do not change, and its ellipse lies in theirs. They
// are made for a cap no wider than the ellipse of apartStart_, on which
// their rule of free overlaps relies.
void LimitedOverlapSearch::stalePairs(double cap, std::vector<int>& pairs,
                                      std::vector<int>& stale, double& pairCap) {
  const std::size_t dims = chosen_.size();
  pairCap = std::max(cap, std::min(cap * (1 + kPairCapAbove), apartCap_));
  const long long effort = limits_.effort;
  const bool enough = effort > 0 && listed_ > kPairListedPerLabel * effort;
  // Once a pair's lists did not fit, the others of that cap would not
  // either, so no more are made at it or above; nor once they found their
  // share of the effort bound.
  for (std::size_t k = 1; k < std::min(dims, kPairPaths); ++k)
    for (std::size_t j = 0; j < k; ++j) {
      const std::size_t at = pairs.size();
      if (at == pairLists_.size()) {
        pairLists_.emplace_back();
        pairLists_.back().j = static_cast<int>(j);
        pairLists_.back().k = static_cast<int>(k);
      }
      pairs.push_back(static_cast<int>(at));
      if (unit_[j] || unit_[k] || pairLists_[at].cap >= cap) continue;
      if (cap < pairsTooLarge_ && !enough) stale.push_back(static_cast<int>(at));
    }
}

// Made side by side, the lists are taken in order as if made one after
// another: a pair that one thread would not have made, after another that
// did not fit or that filled the share, is dropped.
void LimitedOverlapSearch::takePairs(double cap, const std::vector<int>& pairs,
                                     const std::vector<int>& stale, double pairCap,
                                     std::vector<PairLists>& made,
                                     const std::vector<char>& fits) {
  const long long effort = limits_.effort;
  auto enough = [&] { return effort > 0 && listed_ > kPairListedPerLabel * effort; };
  std::size_t next = 0;
  for (int at : pairs) {
    PairLists& lists = pairLists_[at];
    if (unit_[lists.j] || unit_[lists.k]) continue;
    if (!(lists.cap >= cap)) {
      const bool madeHere = next < stale.size() && stale[next] == at;
      const std::size_t i = next;
      if (madeHere) ++next;
      if (!madeHere || cap >= pairsTooLarge_ || enough()) continue;
      lists.cap = -kInf;
      // Counted once made, so that an interrupted list counts when it is
      // made again.
      listed_ += static_cast<long long>(fits[i] ? made[i].entries.size() : pairRoom() + 1);
      if (!fits[i]) {
        pairsTooLarge_ = cap;
        lists.first.clear();
        lists.entries.clear();
        continue;
      }
      lists.first.swap(made[i].first);
      lists.entries.swap(made[i].entries);
      lists.cap = pairCap;
    }
    livePairs_.push_back(at);
  }
}

// The bound of a label of node v, cost cost and overlaps r by the pair
// lists, or the first value beyond most.
double LimitedOverlapSearch::pairsBound(int v, double cost, const double* r, double most) const {
  double key = -kInf;
  for (std::size_t q = 0; q < livePairs_.size() && !(key > most); ++q) {
    const PairLists& pl = pairLists_[livePairs_[q]];
    key = std::max(key, cost + pairBound(pl, v, budget_[pl.j] - r[pl.j], budget_[pl.k] - r[pl.k],
                                         most - cost));
  }
  return key;
}

// One chosen path's completions grouped by node, each node's in the order
// found.
void LimitedOverlapSearch::byNode(const std::vector<Completion>& found, ByNode& out) const {
  const std::vector<int> slot =
      groupSlots(found, static_cast<std::size_t>(g_.numNodes),
                 [](const Completion& c) { return c.at; }, out.first);
  out.entries.resize(found.size());
  for (std::size_t c = 0; c < found.size(); ++c)
    out.entries[slot[c]] = FrontLists::Entry{found[c].over, found[c].cost};
  out.missing = false;
}

void LimitedOverlapSearch::missingList(ByNode& out) const {
  out.first.assign(static_cast<std::size_t>(g_.numNodes) + 1, 0);
  std::vector<FrontLists::Entry>().swap(out.entries);
  out.missing = true;
}

std::size_t LimitedOverlapSearch::listShare() const {
  const long long room = limits_.listRoom;
  if (room <= 0) return std::numeric_limits<std::size_t>::max();
  const long long dims = std::max<long long>(1, static_cast<long long>(chosen_.size()));
  return static_cast<std::size_t>(std::max(1LL, room / dims));
}

// Node by node, so that a label reads the lists of all chosen paths at its
// node from one place: each node's completions of each chosen path in turn,
// as grouped. Heads at the nodes no farther from the start than reach, and
// among them only at those inside (all when null): a search within reach
// reads no other node.
void LimitedOverlapSearch::gatherFronts(const std::vector<ByNode>& paths,
                                        const std::vector<char>* inside, double reach,
                                        FrontLists& lists) {
  const std::size_t n = static_cast<std::size_t>(g_.numNodes);
  const std::size_t dims = paths.size();
  const std::size_t near = nearerThan(reach);
  std::size_t total = 0;
  for (std::size_t i = 0; i < near; ++i) {
    const int v = byStart_[i];
    for (const ByNode& p : paths) total += static_cast<std::size_t>(p.first[v + 1] - p.first[v]);
  }
  lists.entries.resize(total);
  if (lists.headCount != n * dims) {
    lists.heads.reset(new FrontLists::Head[n * dims]);
    lists.headCount = n * dims;
  }
  FrontLists::Entry* to = lists.entries.data();
  for (std::size_t i = 0; i < near; ++i) {
    const int v = byStart_[i];
    for (std::size_t j = 0; j < dims; ++j) {
      const ByNode& p = paths[j];
      const int begin = p.first[v], end = p.first[v + 1];
      const int at = static_cast<int>(to - lists.entries.data());
      to = std::copy(p.entries.data() + begin, p.entries.data() + end, to);
      if (inside && !(*inside)[v]) continue;
      FrontLists::Head& h = lists.heads[v * dims + j];
      const bool any = begin < end;
      h.first = p.missing ? FrontLists::Entry{-kInf, -kInf}
                : any     ? p.entries[begin]
                          : FrontLists::Entry{kInf, kInf};
      h.begin = any ? at + 1 : at;
      h.end = at + (end - begin);
    }
  }
}

std::size_t LimitedOverlapSearch::nearerThan(double cap) const {
  const double bound = cap + slack(cap);
  return static_cast<std::size_t>(
      std::partition_point(byStart_.begin(), byStart_.end(),
                           [&](int v) { return fromStart_[v] <= bound; }) -
      byStart_.begin());
}

int LimitedOverlapSearch::jumpFrom(int parent) const {
  const Label& p = labels_[parent];
  const Label& j = labels_[p.jump];
  return p.length - j.length == j.length - labels_[j.jump].length ? j.jump : parent;
}

void LimitedOverlapSearch::pathOf(int label, std::vector<int>& arcs) const {
  arcs.clear();
  for (int l = label; labels_[l].parent >= 0; l = labels_[l].parent) arcs.push_back(labels_[l].arc);
  std::reverse(arcs.begin(), arcs.end());
}

// Two labels of one node and length: whose path leaves first by the arc of
// the earlier input row where they part.
// From the end, the route runs the other way: its arcs are read from the
// last, which leaves the node first on the route.
// Their chains of parents are walked up together, so that neither path is
// written out: where many routes tie (weights of 1), writing both out for
// every comparison took four fifths of the search.
bool LimitedOverlapSearch::lexLess(int a, int b) {
  if (labels_[a].length == labels_[b].length) {
    int x = a, y = b;
    if (fromEnd_) {
      // The last arcs first: the first pair that differs decides.
      for (; x != y && x >= 0 && y >= 0; x = labels_[x].parent, y = labels_[y].parent) {
        const int ax = labels_[x].arc, ay = labels_[y].arc;
        if (ax != ay) return ax >= 0 && ay >= 0 ? edge_[ax] < edge_[ay] : ax < 0;
      }
      return false;
    }
    // From the start the paths agree up to the last label they share; the
    // labels just after it hold the arcs where they part. Jumps of one
    // length that still differ land below it.
    while (x >= 0 && y >= 0 && labels_[x].parent != labels_[y].parent) {
      if (labels_[x].jump != labels_[y].jump) {
        x = labels_[x].jump;
        y = labels_[y].jump;
      } else {
        x = labels_[x].parent;
        y = labels_[y].parent;
      }
    }
    if (x >= 0 && y >= 0 && x != y && labels_[x].arc >= 0 && labels_[y].arc >= 0 &&
        labels_[x].arc != labels_[y].arc)
      return edge_[labels_[x].arc] < edge_[labels_[y].arc];
  }
  pathOf(a, bufA_);
  pathOf(b, bufB_);
  return partsFirst(bufA_, bufB_);
}

// Arcs of g in travel order: whether a leaves by the arc of the earlier
// input row where the two part, read from the route's start (the shorter
// first when one begins the other).
bool LimitedOverlapSearch::partsFirst(const std::vector<int>& a,
                                      const std::vector<int>& b) const {
  const std::size_t na = a.size(), nb = b.size();
  for (std::size_t i = 0; i < na && i < nb; ++i) {
    const int x = fromEnd_ ? a[na - 1 - i] : a[i];
    const int y = fromEnd_ ? b[nb - 1 - i] : b[i];
    if (x != y) return edge_[x] < edge_[y];
  }
  return na < nb;
}

// From the end without exact sums, costs that differ by rounding alone
// order no path: the search from the start decides among them (tied_).
bool LimitedOverlapSearch::better(int a, int b) {
  const Label& x = labels_[a];
  const Label& y = labels_[b];
  if (!ordersTies_) return x.cost < y.cost;
  if (x.cost != y.cost) return x.cost < y.cost;
  if (x.length != y.length) return x.length < y.length;
  return lexLess(a, b);
}

// Whether every extension of a comes before the same extension of b (both
// at one node). Summing the same arcs onto a cheaper prefix never gives a
// dearer path, but may round to the same cost; then the shorter path, or
// the first where they part, must be a's. Only a prefix cheaper by far
// more than the rounding of the sums to come stays cheaper whatever
// follows; those sums reach the cap, or without one, at most every weight
// (a prefix of 0 beside one of 3 ties it once an arc of 1e300 follows).
bool LimitedOverlapSearch::before(int a, int b) {
  const Label& x = labels_[a];
  const Label& y = labels_[b];
  if (x.cost > y.cost) return false;
  if (x.cost < y.cost - tieSlack(y.cost)) return true;
  if (!ordersTies_) return false;
  if (x.length != y.length) return x.length < y.length;
  return lexLess(a, b);
}

// The rounding within which two prefixes, the dearer of cost `cost`, may
// tie once the sums to come are added.
double LimitedOverlapSearch::tieSlack(double cost) const {
  return slack(std::max(cost, std::min(live_->cap, allWeights_)));
}

// Whether the label made by extending label `from` to node w at `cost`
// would close a cycle that costs no more than the rounding of before(): its
// path then returns to w at no cost, which no simple path does. Only labels
// no cheaper than that are read, so that on most arcs it reads none. Such a
// label ties the one that first reached w and is no better in any
// overlap; from the end without exact sums, where ties make no label
// useless, a zero-weight cycle was walked round and round until the effort
// bound ran out.
bool LimitedOverlapSearch::closesFreeCycle(int from, int w, double cost) const {
  const double least = cost - tieSlack(cost);
  for (int p = from; p >= 0 && !(labels_[p].cost < least); p = labels_[p].parent)
    if (labels_[p].node == w) return true;
  return false;
}

// Overlaps as levels of 7 bits, one field of 8 bits per chosen path (the
// newest kLevelDims, newest first, 8 a word: the newest paths tell labels
// apart most often, and most tests read the first word alone), each level
// monotone in the overlap, so that r[j] <= s[j] for every j implies no
// larger level in any field.
LimitedOverlapSearch::Levels LimitedOverlapSearch::levelsOf(const double* r) const {
  Levels word = {0, 0};
  for (std::size_t f = 0; f < levelScale_.size(); ++f) {
    const double x = r[levelPath(f)] * levelScale_[f];
    const std::uint64_t level = x >= 127 ? 127 : x > 0 ? static_cast<std::uint64_t>(x) : 0;
    word[f / 8] |= level << (8 * (f % 8));
  }
  return word;
}

// Entries of a front by cost: the number of the first count whose cost is
// no more than cost (or, with cheaper, less than cost).
std::size_t LimitedOverlapSearch::entryAfter(const std::vector<Head>& hd, std::size_t count,
                                             double cost, bool cheaper) {
  std::size_t lo = 0, hi = count;
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    const double c = hd[mid].cost;
    if (cheaper ? c < cost : c <= cost)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// A simple qualifying path of cost cost, beside the best one (of cost best)
// from the end without exact sums: kept while it ties the best within
// rounding. The best only falls, so what leaves the band never returns.
void LimitedOverlapSearch::keepNear(double cost, const std::vector<int>& arcs, double best) {
  Live& live = *live_;
  const double most = best + tieBand(best);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < live.near.size(); ++i)
    if (live.near[i].first <= most) {
      if (kept != i) live.near[kept] = std::move(live.near[i]);
      ++kept;
    }
  live.near.resize(kept);
  if (!(cost <= most)) return;
  if (live.near.size() >= kMostTies) {
    live.nearLost = true;
    return;
  }
  live.near.emplace_back(cost, arcs);
}

bool LimitedOverlapSearch::precedes(const std::vector<int>& a, double ca,
                                    const std::vector<int>& b, double cb) const {
  if (ca != cb) return ca < cb;
  if (a.size() != b.size()) return a.size() < b.size();
  return partsFirst(a, b);
}

// The exact search for the next path: labels best-first by their bound,
// until none left can beat the best qualifying path. Returns the labels
// made, or -1 when the effort bound ran out first.
long long LimitedOverlapSearch::labelSearch(double upper, double limit, long long allowance,
                                            std::vector<int>& best, double& bestCost) {
  const int dims = static_cast<int>(chosen_.size());
  if (!live_) live_.reset(new Live());
  Live& live = *live_;
  if (!liveActive_) {
    for (int v : touched_) {
      heads_[v].clear();
      words_[v].clear();
    }
    touched_.clear();
    heads_.resize(g_.numNodes);
    words_.resize(g_.numNodes);
    levelScale_.assign(std::min<std::size_t>(dims, kLevelDims), 0.0);
    // The levels of each front entry, in a dense array per node: the second
    // word only where there are more than eight chosen paths.
    live.wordsPer = dims > 8 ? 2 : 1;
    for (std::size_t f = 0; f < levelScale_.size(); ++f)
      if (budget_[levelPath(f)] > 0) levelScale_[f] = 128 / budget_[levelPath(f)];
    reach_.resize(dims);
    need_.resize(dims);
    labels_.clear();
    res_.clear();
    live.bestLabel = -1;
    live.second = kInf;
    live.near.clear();
    live.nearLost = false;
    live.cap = std::min(upper, limit);  // completions beyond it do not matter
    live.made = 0;
    live.counted = 0;
    live.open = RadixQueue<int, std::greater<int>>();
    live.mark.assign(g_.numNodes, 0);
    live.polls = 0;
    // A label's key bounds every extension of it too, so each label is
    // queued at no less than the key of the label it extends (the radix
    // queue needs keys that never fall; they would only by rounding).
    Label s{0, 0, 0, start_, -1, -1, 0, 0, false};
    s.key = std::max(dist_[start_], relaxedDist_[start_] - sumLambdaBudget_);
    labels_.push_back(s);
    res_.resize(dims, 0.0);
    heads_[start_].assign(1, Head{0, 0});
    words_[start_].assign(live.wordsPer, 0);
    touched_.push_back(start_);
    live.open.push(s.key, 0);
    live.made = 1;
    liveActive_ = true;
  }
  const std::size_t wordsPer = live.wordsPer;
  int& bestLabel = live.bestLabel;
  double& cap = live.cap;
  long long& made = live.made;
  const long long effort = labelLimit_;
  auto& open = live.open;
  std::vector<int>& onPath = live.onPath;
  std::vector<char>& mark = live.mark;
  unsigned& polls = live.polls;
  // A turn ends between two labels' extensions, so that the next one goes
  // on where it stopped.
  const long long turnEnd =
      allowance < 0 ? std::numeric_limits<long long>::max() : made + allowance;
  while (!open.empty()) {
    if (made >= turnEnd) {
      totalLabels_ += made - live.counted;
      live.counted = made;
      return kTurnEnded;
    }
    const int li = open.pop();
    const double topKey = open.lastKey();
    if (labels_[li].dead) continue;
    if (topKey > cap + slack(cap)) break;
    const Label cur = labels_[li];
    const int u = cur.node;
    const int back = cur.parent >= 0 ? labels_[cur.parent].node : -1;
    for (int a = g_.first[u]; a < g_.first[u + 1]; ++a) {
      pollInterrupt(polls);
      const int w = g_.head[a];
      if (w == back || w == start_ || !inside_[w]) continue;
      const double cost = cur.cost + g_.weight[a];
      const double bound = cap + slack(cap);
      const double plain = cost + dist_[w];
      // A path whose weights sum beyond the largest double is none, as for
      // simple paths: it would cost +Inf and fit every budget of its own.
      if (plain > bound || !(cost < kInf)) continue;
      if (closesFreeCycle(li, w, cost)) continue;
      const double relaxed = cur.relaxed + relaxedWeight_[a];
      const double key = std::max(plain, relaxed + relaxedDist_[w] - sumLambdaBudget_);
      if (key > bound) continue;
      // The overlaps, checked against their budgets.
      const std::size_t base = res_.size();
      res_.resize(base + dims);
      for (int j = 0; j < dims; ++j) res_[base + j] = res_[static_cast<std::size_t>(li) * dims + j];
      bool fits = true;
      for (int i = onFirst_[a]; i < onFirst_[a + 1]; ++i) {
        double& r = res_[base + onList_[i]];
        r += amount(onList_[i], a);
        if (r > budget_[onList_[i]]) fits = false;
      }
      // The bounds of pairs of chosen paths first (they prune most), then
      // the exact bound of each chosen path's constraint alone (+Inf when
      // no completion leaves the overlap within budget).
      double key2 = key;
      if (fits && !livePairs_.empty())
        key2 = std::max(key2, pairsBound(w, cost, res_.data() + base, bound));
      for (int j = 0; j < dims && fits && !(key2 > bound); ++j)
        key2 = std::max(key2, cost + exactBound(exactLists_, j, w, budget_[j] - res_[base + j]));
      // The same with the other chosen paths' constraints relaxed by their
      // multipliers: completions listed by relaxed cost off j and overlap
      // with j.
      if (mixed_) {
        const double relaxedBase = relaxed - sumLambdaBudget_;
        for (int j = 0; j < dims && fits && !(key2 > bound); ++j) {
          const double left = budget_[j] - res_[base + j];
          key2 = std::max(key2, relaxedBase + lambda_[j] * left +
                                    exactBound(mixedLists_, j, w, left));
        }
      }
      if (!fits || key2 > bound) {
        res_.resize(base);
        continue;
      }
      const int ni = static_cast<int>(labels_.size());
      labels_.push_back(Label{cost, relaxed, key2, w, li, a, cur.length + 1, jumpFrom(li), false});
      if (w == target_) {
        // A path; it qualifies. Kept when simple and first so far.
        pathOf(ni, onPath);
        bool simple = true;
        mark[start_] = 1;
        for (int b : onPath) {
          if (mark[g_.head[b]]) simple = false;
          mark[g_.head[b]] = 1;
        }
        mark[start_] = 0;
        for (int b : onPath) mark[g_.head[b]] = 0;
        if (simple && (bestLabel < 0 || better(ni, bestLabel))) {
          if (bestLabel >= 0) {
            labels_[bestLabel].dead = true;
            live.second = std::min(live.second, labels_[bestLabel].cost);
            if (!ordersTies_) {
              std::vector<int> old;
              pathOf(bestLabel, old);
              keepNear(labels_[bestLabel].cost, old, cost);
            }
          }
          bestLabel = ni;
          cap = std::min(cap, cost);
        } else {
          if (simple) live.second = std::min(live.second, cost);
          if (simple && !ordersTies_) keepNear(cost, onPath, labels_[bestLabel].cost);
          labels_.pop_back();
          res_.resize(base);
        }
        continue;
      }
      // Dominance among the labels of w. An overlap that cannot reach its
      // budget within cap is as good as none: a completion of a label of
      // cost c adds at most cap - c - apart[j][w] of overlap with j, so
      // the dominated label's cost decides. The labels of a node are kept
      // by cost: those no costlier may make the new one useless, those no
      // cheaper may be made useless.
      bool dominated = false;
      const double* rn = res_.data() + base;
      std::vector<Head>& hd = heads_[w];
      std::vector<std::uint64_t>& words = words_[w];
      // The first costlier entry, and the first no cheaper.
      const std::size_t split = entryAfter(hd, hd.size(), cost, false);
      const std::size_t lo = entryAfter(hd, split, cost, true);
      // f dominates the new label when rf[j] <= reach[j] for every j; the
      // new label dominates f when rn[j] <= rf[j] or need[j] <= fCost.
      double needMax = -kInf;
      for (int j = 0; j < dims; ++j) {
        // On the safe side of rounding: completions up to the bound of the
        // cap, overlaps summed in travel order that may land just above.
        const double free =
            unit_[j] ? -kInf
                     : budget_[j] - budgetTolerance(j) - (cap + slack(cap)) + apart_[w * dims + j];
        reach_[j] = std::max(rn[j], free + cost);
        need_[j] = rn[j] - free;
        needMax = std::max(needMax, need_[j]);
      }
      const double* reach = reach_.data();
      const double* need = need_.data();
      // A kept label's overlaps no larger than reach have no larger levels:
      // two words tell most apart.
      Levels reachLevels = levelsOf(reach);
      reachLevels[0] |= kLevelHigh;
      reachLevels[1] |= kLevelHigh;
      auto dominates = [&](std::size_t i) {
        if (wordsPer > 1 && ((reachLevels[1] - words[2 * i + 1]) & kLevelHigh) != kLevelHigh)
          return false;
        const double* rf = res_.data() + static_cast<std::size_t>(hd[i].label) * dims;
        int j = 0;
        while (j < dims && rf[j] <= reach[j]) ++j;
        return j == dims && before(hd[i].label, ni);
      };
      // The first word from a dense copy: most entries stop there, so it
      // is read eight entries at a time.
      auto passes = [&](std::size_t i) {
        return ((reachLevels[0] - words[wordsPer * i]) & kLevelHigh) == kLevelHigh;
      };
      std::size_t i = 0;
      for (; i + 8 <= split && !dominated; i += 8) {
        if (!(passes(i) | passes(i + 1) | passes(i + 2) | passes(i + 3) | passes(i + 4) |
              passes(i + 5) | passes(i + 6) | passes(i + 7)))
          continue;
        for (std::size_t e = i; e < i + 8 && !dominated; ++e)
          dominated = passes(e) && dominates(e);
      }
      for (; i < split && !dominated; ++i) dominated = passes(i) && dominates(i);
      if (dominated) {
        labels_.pop_back();
        res_.resize(base);
        continue;
      }
      // Where need[j] exceeds even the costliest entry's cost, the new
      // label can make an entry useless only with no larger overlap, so no
      // larger level.
      const Levels mine = levelsOf(rn);
      Levels needLevels = {{0, 0}};
      if (lo < hd.size()) {
        const double most = hd.back().cost;
        for (std::size_t f = 0; f < levelScale_.size(); ++f)
          if (need[levelPath(f)] > most)
            needLevels[f / 8] |= mine[f / 8] & (0x7FULL << (8 * (f % 8)));
      }
      // Entries cheaper than needMax lose to the new label only where the
      // levels allow it, which the dense words tell eight entries at a time;
      // the costlier ones lose whenever the new label comes first. The
      // losers are marked first and the front closed up after.
      const std::size_t needEnd = std::max(lo, entryAfter(hd, hd.size(), needMax, true));
      auto mayLose = [&](std::size_t i) {
        const std::uint64_t first = (words[wordsPer * i] | kLevelHigh) - needLevels[0];
        const std::uint64_t second =
            wordsPer > 1 ? (words[wordsPer * i + 1] | kLevelHigh) - needLevels[1] : kLevelHigh;
        return (first & second & kLevelHigh) == kLevelHigh;
      };
      auto loses = [&](std::size_t i) {
        const double fCost = hd[i].cost;
        const double* rf = res_.data() + static_cast<std::size_t>(hd[i].label) * dims;
        int j = 0;
        while (j < dims && (rn[j] <= rf[j] || need[j] <= fCost)) ++j;
        return j == dims && before(ni, hd[i].label);
      };
      lost_.clear();
      i = lo;
      for (; i + 8 <= needEnd; i += 8) {
        if (!(mayLose(i) | mayLose(i + 1) | mayLose(i + 2) | mayLose(i + 3) |
              mayLose(i + 4) | mayLose(i + 5) | mayLose(i + 6) | mayLose(i + 7)))
          continue;
        for (std::size_t e = i; e < i + 8; ++e)
          if (mayLose(e) && loses(e)) lost_.push_back(e);
      }
      for (; i < needEnd; ++i)
        if (mayLose(i) && loses(i)) lost_.push_back(i);
      for (; i < hd.size(); ++i)
        if (before(ni, hd[i].label)) lost_.push_back(i);
      if (!lost_.empty()) {
        std::size_t kept = lost_[0], q = 0;
        for (std::size_t e = lost_[0]; e < hd.size(); ++e) {
          if (q < lost_.size() && lost_[q] == e) {
            labels_[hd[e].label].dead = true;
            ++q;
            continue;
          }
          hd[kept] = hd[e];
          for (std::size_t x = 0; x < wordsPer; ++x) words[wordsPer * kept + x] = words[wordsPer * e + x];
          ++kept;
        }
        hd.resize(kept);
        words.resize(wordsPer * kept);
      }
      if (hd.empty()) touched_.push_back(w);
      const std::size_t at = entryAfter(hd, hd.size(), cost, false);
      hd.insert(hd.begin() + at, Head{cost, ni});
      words.insert(words.begin() + wordsPer * at, mine.begin(), mine.begin() + wordsPer);
      open.push(std::max(key2, topKey), ni);
      ++made;
      if (effort > 0 && totalLabels_ + (made - live.counted) > effort) {
        totalLabels_ += made - live.counted;
        liveActive_ = false;
        return -1;
      }
    }
  }
  totalLabels_ += made - live.counted;
  liveActive_ = false;
  // Another simple qualifying path within rounding of the best: from the
  // end without exact sums, the search from the start must order them.
  tied_ = bestLabel >= 0 && !ordersTies_ &&
          live.second <= labels_[bestLabel].cost + tieBand(labels_[bestLabel].cost);
  ties_.clear();
  tiesKept_ = !live.nearLost;
  if (tied_)
    for (auto& p : live.near)
      if (p.first <= labels_[bestLabel].cost + tieBand(labels_[bestLabel].cost))
        ties_.push_back(std::move(p.second));
  if (bestLabel >= 0) {
    pathOf(bestLabel, best);
    bestCost = labels_[bestLabel].cost;
  } else {
    best.clear();
    bestCost = kInf;
  }
  return made;
}

// An interrupt leaves the search as it was before the call, so that the
// next call repeats the path's searches as one query would, the labels of
// those finished before the interrupt not counted twice.
bool LimitedOverlapSearch::next(std::vector<int>& arcs, double& cost, double& overlap) {
  if (done_) return false;
  const SavePoint before = savePoint();
  try {
    return nextPath(arcs, cost, overlap);
  } catch (...) {
    restore(before);
    throw;
  }
}

void LimitedOverlapSearch::restore(const SavePoint& p) {
  totalLabels_ = p.labels;
  stats_.resize(p.stats);
  lambda_ = p.lambda;
  mixedCap_ = -kInf;
  begun_ = false;
  liveActive_ = false;
}

bool LimitedOverlapSearch::nextPath(std::vector<int>& arcs, double& cost, double& overlap) {
  overlap = 0;
  if (advance(-1, arcs, cost) != kFound) return false;
  overlap = adopt(arcs, cost);
  return true;
}

// The bound of the next path's cost. From the end, a hair above, so that
// no path the start's search admits is lost to the other order of its sum.
double LimitedOverlapSearch::pathLimit() const {
  double limit = limits_.maxCost;
  if (!chosen_.empty() && std::isfinite(limits_.maxStretch))
    limit = std::min(limit, limits_.maxStretch * chosenCost_[0]);
  return fromEnd_ ? limit + 1e-12 * std::fabs(limit) : limit;
}

void LimitedOverlapSearch::beginPath() {
  begun_ = true;
  liveActive_ = false;
  tied_ = false;
  stats_.push_back(OverlapPathStats());
  pathLimit_ = pathLimit();
  double upper = kInf;
  if (chosen_.empty()) {
    if (start_ == target_) return;
    forwardDistances();
    // The tree path bounds the first search; its relaxation is the tree.
    upper = dist_[start_];
    onFirst_.assign(g_.arcCount() + 1, 0);
    lambda_.clear();
    relaxedDistances(lambda_, upper);
  } else {
    lagrange(upper, pathLimit_);
  }
  // Path i qualified at step i - 1 too, so it costs at least path i - 1.
  // Searches with caps just above that, widened geometrically, are cheap
  // while the cap is below the answer, and the one that finds it prunes
  // with a cap close to it; any path found within a cap is the answer.
  // No simple path costs more than every weight summed: a search with that
  // cap that finds none proves there is none (widened towards no cap at all,
  // the caps took some 650 searches to say so).
  top_ = std::min({upper, pathLimit_, allWeights_ * (1 + 1e-9)});
  low_ = chosen_.empty() ? top_ : std::max(chosenCost_.back(), 0.0);
  gap_ = kFirstGap * std::max(low_, dist_[start_]);
  madeAll_ = 0;
}

LimitedOverlapSearch::Step LimitedOverlapSearch::advance(long long allowance,
                                                         std::vector<int>& arcs, double& cost) {
  arcs.clear();
  if (done_) return exhausted_ ? kOut : kNone;
  if (!begun_) beginPath();
  if (chosen_.empty() && start_ == target_) {
    // The path without arcs; no other simple path returns to its start.
    cost = 0;
    return kFound;
  }
  double bestCost = kInf;
  // The allowance holds for the turn, whatever caps it searches.
  const long long labelsBefore = totalLabels_;
  for (;;) {
    const long long left =
        allowance < 0 ? -1 : std::max(allowance - (totalLabels_ - labelsBefore), 0LL);
    if (left == 0) return kPaused;
    if (!liveActive_) {
      cap_ = !(gap_ > 0) || low_ + gap_ >= top_ ? top_ : low_ + gap_;
      if (!chosen_.empty()) narrowTo(cap_);
    }
    const long long made = labelSearch(cap_, pathLimit_, left, arcs, bestCost);
    if (made == kTurnEnded) return kPaused;
    if (made < 0) {
      stats_.back().labels = -1;
      exhausted_ = true;
      done_ = true;
      begun_ = false;
      return kOut;
    }
    madeAll_ += made;
    if (bestCost < kInf || cap_ >= top_) break;
    gap_ *= kWiden;
  }
  stats_.back().labels = madeAll_;
  if (arcs.empty() && !(bestCost < kInf)) {
    done_ = true;
    begun_ = false;
    return kNone;
  }
  cost = bestCost;
  return kFound;
}

double LimitedOverlapSearch::adopt(const std::vector<int>& arcs, double cost) {
  if (!begun_) {
    stats_.push_back(OverlapPathStats());
    if (chosen_.empty() && start_ != target_) {
      // What the first path's search sets up for the later ones.
      forwardDistances();
      onFirst_.assign(g_.arcCount() + 1, 0);
      lambda_.clear();
    }
  } else if (liveActive_) {
    stats_.back().labels = madeAll_ + live_->made;
  }
  begun_ = false;
  liveActive_ = false;
  // Overlap ratios, summed in travel order as the search did.
  double overlap = 0;
  std::vector<double> over(chosen_.size());
  measure(arcs, over);
  for (std::size_t j = 0; j < over.size(); ++j)
    if (!unit_[j]) overlap = std::max(overlap, over[j] / chosenCost_[j]);
  chosen_.push_back(arcs);
  chosenCost_.push_back(cost);
  took_.push_back(stats_.back().labels);
  // A path of cost 0 shares no weight with any other; what keeps it from
  // coming again is a budget of its arcs: all but one of them. From the
  // end, budgets a hair wider, as the limit.
  unit_.push_back(!(cost > 0));
  budget_.push_back(unit_.back() ? static_cast<double>(arcs.size()) - 0.5
                                 : overlapBudget(limits_.theta, cost) * (fromEnd_ ? 1 + 1e-12 : 1));
  markChosen(static_cast<int>(chosen_.size()) - 1);
  if (start_ == target_) done_ = true;
  return overlap;
}

bool LimitedOverlapSearch::admits(const std::vector<int>& arcs, double& cost) const {
  std::vector<double> over(chosen_.size());
  cost = measure(arcs, over);
  if (!(cost <= pathLimit())) return false;
  for (std::size_t j = 0; j < over.size(); ++j)
    if (!(over[j] <= budget_[j])) return false;
  return true;
}

TwoEndedSearch::TwoEndedSearch(const ArcGraph& g, const double* dist, int start, int target,
                               const OverlapLimits& limits)
    : g_(g),
      startNode_(start),
      target_(target),
      limits_(limits),
      start_(g, dist, start, target, limits),
      preferEnd_(limits.endFirst) {}

// The reversed graph and the search on it, with the paths chosen so far.
void TwoEndedSearch::makeEnd() {
  const int m = g_.arcCount();
  reversed_ = ArcGraph();
  reversed_.numNodes = g_.numNodes;
  reversed_.first = g_.revFirst;
  reversed_.head = g_.revTail;
  reversed_.weight = g_.revWeight;
  buildReversedArcs(reversed_);
  toStart_ = g_.revArc;
  toEnd_.assign(m, -1);
  rows_.resize(m);
  for (int a = 0; a < m; ++a) {
    toEnd_[toStart_[a]] = a;
    rows_[a] = rowOf(g_, toStart_[a]);
  }
  PathTree tree;
  dijkstraPathTree(reversed_, startNode_, tree);
  fromStart_.swap(tree.dist);
  end_.reset(new LimitedOverlapSearch(reversed_, fromStart_.data(), target_, startNode_, limits_,
                                      rows_.data(), sumsExact(g_)));
  for (std::size_t i = 0; i < start_.chosen().size(); ++i)
    end_->adopt(reversedPath(start_.chosen()[i], toEnd_), start_.chosenCosts()[i]);
}

bool TwoEndedSearch::next(std::vector<int>& arcs, double& cost, double& overlap) {
  if (done_) return false;
  const LimitedOverlapSearch::SavePoint atStart = start_.savePoint();
  const bool hadEnd = end_ != nullptr;
  const LimitedOverlapSearch::SavePoint atEnd =
      hadEnd ? end_->savePoint() : LimitedOverlapSearch::SavePoint();
  try {
    const bool found = nextPath(arcs, cost, overlap);
    gatherStats();
    return found;
  } catch (...) {
    start_.restore(atStart);
    if (hadEnd)
      end_->restore(atEnd);
    else
      end_.reset();
    throw;
  }
}

// Turns of the end that found the last path first, then of the other, for
// half as many labels; each pair of turns twice as long as the one before.
// A path from the end counts when the start's search admits it and no
// other ties it within rounding; otherwise the start's search goes on alone.
bool TwoEndedSearch::nextPath(std::vector<int>& arcs, double& cost, double& overlap) {
  typedef LimitedOverlapSearch::Step Step;
  overlap = 0;
  if (!limits_.bothEnds || start_.chosenCount() == 0) {
    // The first path is the tree's: no search from the end can be quicker.
    const Step s = start_.advance(-1, arcs, cost);
    if (s != LimitedOverlapSearch::kFound) {
      done_ = true;
      exhausted_ = s == LimitedOverlapSearch::kOut;
      return false;
    }
    lastLabels_ = start_.stats().back().labels;
    overlap = start_.adopt(arcs, cost);  // the end's search is made later, if at all
    return true;
  }
  const long long effort = limits_.effort;
  bool endTrusted = true;
  // The end that found the last path goes first, for at least headStart
  // times the labels that path took: while a path costs about what the one
  // before it did, the other end never starts. But no more than
  // kMostHeadStart: after a costly path, the other end may be the one that
  // is quick now (Sydney pair 8, path 5: 45,000 labels from the end after a
  // head start of 1.1 million from the start).
  long long turn = std::max(limits_.firstTurn, 2LL);
  if (limits_.headStart > 0)
    turn = std::max(turn, std::min(kMostHeadStart,
                                   static_cast<long long>(limits_.headStart * lastLabels_)));
  std::vector<int> found;
  double foundCost;
  for (;;) {
    for (int k = 0; k < 2; ++k) {
      const bool fromEnd = (k == 0) == preferEnd_;
      if (fromEnd && !endTrusted) continue;
      // Half as long for the other end: the better end is mostly the same
      // for all paths of a pair, and shorter turns for the other (or turns
      // that shrink while one end keeps winning) lost more where the other
      // end was twenty times better than they saved.
      const long long allowance = k == 0 ? turn : turn / 2;
      if (fromEnd && !end_) makeEnd();
      LimitedOverlapSearch& search = fromEnd ? *end_ : start_;
      // The effort bound holds for both ends together. It cuts no turn short
      // (a query with the bound at what it made runs as without it), and a
      // turn that begins with the bound reached may still prove a path
      // without making a label. An end that made none yet can make none
      // within it, and sits out (limitLabels(0) would lift the bound).
      if (effort > 0) {
        if (labels() > effort) {
          ranOut();
          return false;
        }
        const long long most = search.labels() + effort - labels();
        if (most <= 0) continue;
        search.limitLabels(most);
      }
      const Step s = search.advance(allowance, found, foundCost);
      if (s == LimitedOverlapSearch::kPaused) continue;
      if (s == LimitedOverlapSearch::kOut) {
        ranOut();
        return false;
      }
      if (s == LimitedOverlapSearch::kNone) {
        // The end's search admits a hair more than the start's: none there
        // is none here.
        done_ = true;
        return false;
      }
      if (fromEnd) {
        arcs = reversedPath(found, toStart_);
        if (!start_.admits(arcs, cost) || (end_->tied() && !orderTies(arcs, cost))) {
          endTrusted = false;
          continue;
        }
      } else {
        arcs.swap(found);
        cost = foundCost;
      }
      lastLabels_ = search.stats().back().labels;
      overlap = start_.adopt(arcs, cost);
      if (end_) {
        end_->adopt(reversedPath(arcs, toEnd_), cost);
        // Both ends' bounds join by what the path took in all.
        const long long took = start_.stats().back().labels + end_->stats().back().labels;
        start_.pathTook(took);
        end_->pathTook(took);
      }
      preferEnd_ = fromEnd;
      return true;
    }
    if (turn < std::numeric_limits<long long>::max() / 4) turn *= 2;
  }
}

// The end's path (arcs, of cost as summed from the start, which admits it)
// ties others within rounding: the first of them in the start's order
// replaces it. The start's answer is among them: it costs no more than the
// end's path from the start, so within rounding of it from the end. False
// when the end kept too many to order.
bool TwoEndedSearch::orderTies(std::vector<int>& arcs, double& cost) const {
  if (!end_->tiesKept()) return false;
  std::vector<int> other;
  for (const std::vector<int>& tie : end_->ties()) {
    other = reversedPath(tie, toStart_);
    double c;
    if (start_.admits(other, c) && start_.precedes(other, c, arcs, cost)) {
      arcs.swap(other);
      cost = c;
    }
  }
  return true;
}

void TwoEndedSearch::ranOut() {
  done_ = true;
  exhausted_ = true;
}

void TwoEndedSearch::gatherStats() {
  const std::vector<OverlapPathStats>& a = start_.stats();
  const std::size_t n = std::max(a.size(), end_ ? end_->stats().size() : 0);
  stats_.assign(n, OverlapPathStats());
  for (std::size_t i = 0; i < n; ++i) {
    OverlapPathStats& st = stats_[i];
    for (const LimitedOverlapSearch* e : {&start_, end_.get()}) {
      if (!e || i >= e->stats().size()) continue;
      const OverlapPathStats& x = e->stats()[i];
      if (x.labels < 0) st.labels = -1;
      if (st.labels >= 0) st.labels += x.labels;
      st.lagrangeSteps += x.lagrangeSteps;
      st.lowerBound = std::max(st.lowerBound, x.lowerBound);
    }
  }
  // The path that ran out, whether or not an end had begun it.
  if (exhausted_) {
    if (n == start_.chosenCount()) stats_.emplace_back();
    stats_.back().labels = -1;
  }
}
