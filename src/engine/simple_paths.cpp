#include "engine/simple_paths.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <stdexcept>

#include "engine/interrupt.h"
#include "engine/path_tree.h"

namespace {
const double inf = std::numeric_limits<double>::infinity();

// The next stamp of a family of marks; when the counter wraps, the marks are
// cleared, so that an old mark never looks current.
unsigned nextStamp(unsigned& stamp, std::initializer_list<std::vector<unsigned>*> marks) {
  if (++stamp == 0) {
    for (std::vector<unsigned>* m : marks) std::fill(m->begin(), m->end(), 0u);
    stamp = 1;
  }
  return stamp;
}
}  // namespace

SimplePathEnumerator::SimplePathEnumerator(const ArcArrays& g, const double* dist,
                                           const int* treeArc, int start, int target,
                                           double maxCost, int searchBudget)
    : g_(g),
      dist_(dist),
      treeArc_(treeArc),
      start_(start),
      target_(target),
      maxCost_(maxCost),
      budget_(searchBudget) {
  const int n = g.numNodes;
  if (n < 1 || start < 0 || start >= n || target < 0 || target >= n)
    throw std::invalid_argument("simple paths: the start or the end is not a node");
  if (start == target) {
    trivialPending_ = true;
    done_ = true;
    return;
  }
  if (!(dist[start] < inf)) {
    done_ = true;
    return;
  }
  // Rounding may let a path's cost exceed the bound a little, in another summation order.
  if (maxCost_ < inf) maxCost_ += 1e-9 * (1 + std::fabs(maxCost_));

  prepareTree(treeArc);
  const int m = g.first[n];
  wide_ = costAboveShortestMayOverflow(g.weight, static_cast<std::size_t>(m), dist,
                                       static_cast<std::size_t>(n));
  reduced_.assign(m, inf);
  tail_.assign(m, 0);
  for (int v = 0; v < n; ++v) {
    poll();
    for (int a = g.first[v]; a < g.first[v + 1]; ++a) tail_[a] = v;
    if (!(dist[v] < inf)) continue;
    for (int a = g.first[v]; a < g.first[v + 1]; ++a) {
      const double dh = dist[g.head[a]];
      if (!(dh < inf)) continue;
      // Exact distances make reduced costs nonnegative; rounding may not.
      const double r = g.weight[a] + dh - dist[v];
      // Wide, an arc of finite weight leads on though r overflows.
      reduced_[a] = r > 0 ? (wide_ && g.weight[a] < inf ? std::min(r, DBL_MAX) : r) : 0;
    }
  }
  redMark_.assign(n, 0u);
  seen_.assign(n, 0u);
  settled_.assign(n, 0u);
  bannedMark_.assign(m, 0u);
  key_.assign(n, 0);
  travelled_.assign(n, 0);
  via_.assign(n, -1);

  // Path 0 is the start alone, never emitted: the prefix of the first root.
  pathBegin_.push_back(0);
  pathNodes_.push_back(start);
  pathPrefix_.push_back(0);
  roots_.push_back(Root{0, 0, -1});
  nextStamp(redStamp_, {&redMark_});
  redAdd(start);
  spurSearch(0, budget_);
}

void SimplePathEnumerator::poll() { pollInterrupt(polls_); }

// Preorder numbers of the tree towards the target, so that "the tree path of v
// passes r" reads as "v lies in r's interval". No recursion: the order comes
// from an explicit stack, subtree sizes from the reversed order.
void SimplePathEnumerator::prepareTree(const int* treeArc) {
  const int n = g_.numNodes;
  std::vector<int> parent(n, -1);
  std::vector<int> childBegin(n + 1, 0);
  for (int v = 0; v < n; ++v) {
    poll();
    if (v == target_ || !(dist_[v] < inf)) continue;
    const int a = treeArc[v];
    if (a < g_.first[v] || a >= g_.first[v + 1] || g_.head[a] == v)
      throw std::invalid_argument("simple paths: the tree arc of a node is not one of its arcs");
    parent[v] = g_.head[a];
    ++childBegin[parent[v] + 1];
  }
  for (int v = 0; v < n; ++v) childBegin[v + 1] += childBegin[v];
  std::vector<int> children(childBegin[n]);
  {
    std::vector<int> fill(childBegin.begin(), childBegin.end() - 1);
    for (int v = 0; v < n; ++v)
      if (parent[v] >= 0) children[fill[parent[v]]++] = v;
  }
  pre_.assign(n, -1);
  post_.assign(n, -1);
  std::vector<int> order;
  order.reserve(n);
  std::vector<int> stack{target_};
  while (!stack.empty()) {
    poll();
    const int v = stack.back();
    stack.pop_back();
    if (pre_[v] >= 0) continue;
    pre_[v] = static_cast<int>(order.size());
    order.push_back(v);
    for (int c = childBegin[v + 1] - 1; c >= childBegin[v]; --c) stack.push_back(children[c]);
  }
  for (int v = 0; v < n; ++v)
    if (parent[v] >= 0 && pre_[v] < 0)
      throw std::invalid_argument("simple paths: the tree arcs hold a cycle");
  std::vector<int> size(n, 1);
  for (size_t j = order.size(); j-- > 1;) size[parent[order[j]]] += size[order[j]];
  for (int v : order) post_[v] = pre_[v] + size[v];
}

// Marks node red and covers its subtree. Subtree intervals are nested or
// disjoint, so the covered set stays a sorted list of disjoint intervals.
void SimplePathEnumerator::redAdd(int node) {
  redMark_[node] = redStamp_;
  const int lo = pre_[node], hi = post_[node];
  if (lo < 0) return;
  auto it = std::upper_bound(covered_.begin(), covered_.end(), lo,
                             [](int x, const Interval& iv) { return x < iv.lo; });
  if (it != covered_.begin() && std::prev(it)->hi > lo) return;
  auto end = it;
  while (end != covered_.end() && end->lo < hi) ++end;
  it = covered_.erase(it, end);
  covered_.insert(it, Interval{lo, hi});
}

bool SimplePathEnumerator::isGreen(int node) const {
  const int x = pre_[node];
  auto it = std::upper_bound(covered_.begin(), covered_.end(), x,
                             [](int v, const Interval& iv) { return v < iv.lo; });
  return it == covered_.begin() || std::prev(it)->hi <= x;
}

// The cheapest completion of a root, if any within the bound, becomes its
// candidate. The red marks and covered intervals must hold the root's nodes.
void SimplePathEnumerator::spurSearch(int root, int budget) {
  const Root r = roots_[root];
  const long long nodeBase = pathBegin_[r.path] + r.path;
  const int s = pathNodes_[nodeBase + r.length];
  const unsigned stamp = nextStamp(searchStamp_, {&seen_, &settled_, &bannedMark_});
  for (int b = r.banned; b >= 0; b = bannedPool_[b].second)
    bannedMark_[bannedPool_[b].first] = stamp;

  typedef std::pair<double, int> Entry;
  const std::greater<Entry> after;
  open_.clear();
  seen_[s] = stamp;
  const double first = wide_ ? dist_[s] : 0;
  key_[s] = first;
  travelled_[s] = 0;
  via_[s] = -1;
  open_.push_back(Entry(first, s));
  while (!open_.empty()) {
    poll();
    std::pop_heap(open_.begin(), open_.end(), after);
    const Entry e = open_.back();
    open_.pop_back();
    const int u = e.second;
    if (settled_[u] == stamp || e.first > key_[u]) continue;
    settled_[u] = stamp;
    if (--budget < 0) {
      // Postponed: the key reached so far bounds the completion from below.
      const double bound = pathPrefix_[nodeBase + r.length] + (wide_ ? 0 : dist_[s]) + e.first;
      if (bound > maxCost_) return;
      heap_.push_back(Candidate{bound, made_++, root, 0, -1, -1});
      std::push_heap(heap_.begin(), heap_.end(), CandidateAfter());
      return;
    }
    if (u != s && isGreen(u)) {
      const double cost = pathPrefix_[nodeBase + r.length] + travelled_[u] + dist_[u];
      if (cost > maxCost_) return;
      const long long begin = static_cast<long long>(spurArcs_.size());
      for (int v = u; v != s; v = tail_[via_[v]]) spurArcs_.push_back(via_[v]);
      std::reverse(spurArcs_.begin() + begin, spurArcs_.end());
      heap_.push_back(Candidate{cost, made_++, root, begin,
                                static_cast<int>(static_cast<long long>(spurArcs_.size()) - begin),
                                u});
      std::push_heap(heap_.begin(), heap_.end(), CandidateAfter());
      return;
    }
    for (int a = g_.first[u]; a < g_.first[u + 1]; ++a) {
      const int h = g_.head[a];
      if (h == u || redMark_[h] == redStamp_ || settled_[h] == stamp) continue;
      const double rc = reduced_[a];
      if (!(rc < inf) || (u == s && bannedMark_[a] == stamp)) continue;
      // Wide: the cost from s by u and a on to the target, never below u's.
      const double k = wide_ ? std::max(e.first, travelled_[u] + g_.weight[a] + dist_[h])
                             : e.first + rc;
      if (seen_[h] != stamp || k < key_[h]) {
        seen_[h] = stamp;
        key_[h] = k;
        travelled_[h] = travelled_[u] + g_.weight[a];
        via_[h] = a;
        open_.push_back(Entry(k, h));
        std::push_heap(open_.begin(), open_.end(), after);
      }
    }
  }
}

void SimplePathEnumerator::takePath(const Candidate& c, std::vector<int>& arcs, double& cost) {
  const Root r = roots_[c.root];
  const long long parentArcs = pathBegin_[r.path];
  const long long parentNodes = parentArcs + r.path;
  const int path = static_cast<int>(pathBegin_.size()) - 1;
  // What an interrupted take of this candidate left is dropped.
  pathArcs_.resize(static_cast<std::size_t>(pathBegin_[path]));
  pathNodes_.resize(static_cast<std::size_t>(pathBegin_[path] + path));
  pathPrefix_.resize(pathNodes_.size());
  for (int j = 0; j < r.length; ++j) {
    const int a = pathArcs_[parentArcs + j];
    pathArcs_.push_back(a);
  }
  for (int j = 0; j <= r.length; ++j) {
    const int v = pathNodes_[parentNodes + j];
    const double p = pathPrefix_[parentNodes + j];
    pathNodes_.push_back(v);
    pathPrefix_.push_back(p);
  }
  auto append = [&](int a) {
    pathArcs_.push_back(a);
    pathNodes_.push_back(g_.head[a]);
    const double p = pathPrefix_.back() + g_.weight[a];
    pathPrefix_.push_back(p);
  };
  for (int j = 0; j < c.spurCount; ++j) append(spurArcs_[c.spurBegin + j]);
  for (int v = c.join; v != target_; v = g_.head[treeArc_[v]]) {
    poll();
    append(treeArc_[v]);
  }
  pathBegin_.push_back(static_cast<long long>(pathArcs_.size()));
  arcs.assign(pathArcs_.begin() + pathBegin_[path], pathArcs_.end());
  cost = pathPrefix_.back();
  pendingPath_ = path;
  pendingRoot_ = c.root;
}

// The candidates of the path taken last: its deviation root again, with one
// more first arc taken, and a new root at each later node but the target.
// Each spur search makes its candidate at its end, after its last poll, so
// an interrupted expansion goes on at the search it stopped in.
void SimplePathEnumerator::expand() {
  const int path = pendingPath_;
  const int root = pendingRoot_;
  const int length = roots_[root].length;
  const long long arcBase = pathBegin_[path];
  const long long nodeBase = arcBase + path;
  const int count = static_cast<int>(pathBegin_[path + 1] - arcBase);

  if (expandAt_ < 0) {
    bannedPool_.push_back(std::make_pair(pathArcs_[arcBase + length], roots_[root].banned));
    roots_[root].banned = static_cast<int>(bannedPool_.size()) - 1;
    expandAt_ = length;
  }
  nextStamp(redStamp_, {&redMark_});
  covered_.clear();
  for (int j = 0; j <= length; ++j) redAdd(pathNodes_[nodeBase + j]);
  if (expandAt_ == length) {
    spurSearch(root, budget_);
    expandAt_ = length + 1;
  }
  for (int j = length + 1; j < count; ++j) {
    redAdd(pathNodes_[nodeBase + j]);
    if (j < expandAt_) continue;
    const Root& last = roots_.back();
    if (last.path != path || last.length != j) {
      bannedPool_.push_back(std::make_pair(pathArcs_[arcBase + j], -1));
      roots_.push_back(Root{path, j, static_cast<int>(bannedPool_.size()) - 1});
    }
    spurSearch(static_cast<int>(roots_.size()) - 1, budget_);
    expandAt_ = j + 1;
  }
  pendingPath_ = -1;
  expandAt_ = -1;
}

bool SimplePathEnumerator::next(std::vector<int>& arcs, double& cost) {
  if (trivialPending_) {
    trivialPending_ = false;
    arcs.clear();
    cost = 0;
    return true;
  }
  if (done_) return false;
  if (pendingPath_ >= 0) expand();
  for (;;) {
    if (!holding_) {
      if (heap_.empty()) {
        done_ = true;
        return false;
      }
      std::pop_heap(heap_.begin(), heap_.end(), CandidateAfter());
      held_ = heap_.back();
      heap_.pop_back();
      holding_ = true;
    }
    const Candidate c = held_;
    if (c.spurCount >= 0) {
      takePath(c, arcs, cost);
      holding_ = false;
      return true;
    }
    // A postponed candidate came first: its search runs now, to the end.
    const Root r = roots_[c.root];
    const long long nodeBase = pathBegin_[r.path] + r.path;
    nextStamp(redStamp_, {&redMark_});
    covered_.clear();
    for (int j = 0; j <= r.length; ++j) redAdd(pathNodes_[nodeBase + j]);
    spurSearch(c.root, std::numeric_limits<int>::max());
    holding_ = false;
  }
}
