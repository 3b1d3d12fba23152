#include "query/pair_search.h"

#include <cfloat>

std::unique_ptr<PairSearch> PairSearch::walks(const ArcGraph& g, const PathTree& tree,
                                              SidetrackHeaps& heaps, int start, double bound,
                                              bool checkFinite) {
  std::unique_ptr<PairSearch> s(new PairSearch());
  s->g_ = &g;
  s->bound_ = bound;
  s->tree_ = &tree;
  s->start_ = start;
  s->checkFinite_ = checkFinite;
  s->walks_.reset(new WalkSearch(g, tree, heaps, start));
  return s;
}

std::unique_ptr<PairSearch> PairSearch::simplePaths(const ArcGraph& simple,
                                                    const std::vector<int>& simpleToMain,
                                                    const PathTree& tree, const int* simpleTree,
                                                    int start, double bound) {
  std::unique_ptr<PairSearch> s(new PairSearch());
  s->g_ = &simple;
  s->toMain_ = &simpleToMain;
  s->bound_ = bound;
  s->simple_.reset(new SimplePathEnumerator(
      ArcArrays{simple.numNodes, simple.first.data(), simple.head.data(), simple.weight.data()},
      tree.dist.data(), simpleTree, start, tree.target, bound));
  return s;
}

std::unique_ptr<PairSearch> PairSearch::alternatives(const ArcGraph& simple,
                                                     const std::vector<int>& simpleToMain,
                                                     const PathTree& tree, int start,
                                                     const OverlapLimits& limits) {
  std::unique_ptr<PairSearch> s(new PairSearch());
  s->g_ = &simple;
  s->toMain_ = &simpleToMain;
  s->overlap_.reset(new TwoEndedSearch(simple, tree.dist.data(), start, tree.target, limits));
  return s;
}

PairSearch::~PairSearch() = default;

bool PairSearch::next(std::vector<int>& arcs, double& cost, double& engineCost,
                      double& overlap) {
  overlap = 0;
  if (overlap_) {
    if (!overlap_->next(arcs, engineCost, overlap)) return false;
  } else {
    const bool found = walks_ ? walks_->next(arcs, engineCost) : simple_->next(arcs, engineCost);
    if (!found || (bounded() && !(engineCost <= bound_))) return false;
    if (checkFinite_) {
      checkFinitePaths(*g_, start_, *tree_, bound_);
      checkFinite_ = false;
    }
  }
  // The sum users can check; the engine's sum of sidetrack costs can differ
  // from it in the last bits.
  cost = pathCost(*g_, arcs);
  if (!overlap_ && bounded() && !(cost <= bound_)) return false;
  if (toMain_)
    for (int& a : arcs) a = (*toMain_)[a];
  return true;
}

namespace {

// Room for n more arcs after `found` paths of k. A large result is mostly
// the cost of copying its arcs and of the fresh pages they land on; growing
// by four times what is held, not two, copies a third as much, and capacity
// never written takes no pages. The growth is bounded by the paths found:
// never more than four times their arcs, and no more than the paths left
// would need at the mean length so far, with a quarter to spare.
void reserveFor(std::vector<int>& arcs, std::size_t n, long long found, long long k) {
  const std::size_t need = arcs.size() + n;
  if (need <= arcs.capacity()) return;
  std::size_t grown = 4 * arcs.capacity();
  if (found > 0) {
    const double mean = static_cast<double>(arcs.size()) / static_cast<double>(found);
    const double rest = static_cast<double>(k - found) * mean * 1.25 + static_cast<double>(n);
    if (rest < static_cast<double>(grown - arcs.size()))
      grown = arcs.size() + static_cast<std::size_t>(rest);
  }
  arcs.reserve(grown > need ? grown : need);
}

}  // namespace

bool finishTieRun(PairSearch& search, PairPaths& out, std::vector<double>& engine,
                  long long walks, long long arcLimit) {
  if (engine.empty()) return true;
  const double tie = engine.back();
  std::vector<int> arcs;
  double cost = 0, engineCost = 0, overlap = 0;
  long long arcCount = 0;
  for (long long more = 0; more < walks && arcCount < arcLimit; ++more) {
    if (!search.next(arcs, cost, engineCost, overlap)) return false;
    out.append(arcs.data(), arcs.size(), cost);
    engine.push_back(engineCost);
    arcCount += static_cast<long long>(arcs.size());
    if (engineCost != tie) break;
  }
  return true;
}

bool collectPaths(PairSearch& search, long long n, double maxArcs,
                  std::atomic<long long>& arcsUsed, PairPaths& out, std::vector<double>* engine,
                  const std::function<void(PairPaths&)>& onPath, long long* openArcs) {
  std::vector<int> arcs;
  double cost = 0, engineCost = 0, overlap = 0;
  long long open = 0;
  // The open run's arcs, charged: its walks are all kept now.
  auto close = [&] {
    if (static_cast<double>(arcsUsed.fetch_add(open) + open) > maxArcs)
      throw ResultSizeError(maxArcs);
    open = 0;
  };
  for (long long found = 0; found < n; ++found) {
    if (!search.next(arcs, cost, engineCost, overlap)) {
      if (openArcs) {
        close();
        *openArcs = 0;
      }
      return false;
    }
    const bool newRun = openArcs && (engine->empty() || engine->back() != engineCost);
    reserveFor(out.arcs, arcs.size(), found, n);
    out.append(arcs.data(), arcs.size(), cost);
    if (search.isAlternatives()) out.overlap.push_back(overlap);
    if (engine) engine->push_back(engineCost);
    if (onPath) onPath(out);
    const long long size = static_cast<long long>(arcs.size());
    if (openArcs) {
      if (newRun) close();
      open += size;
      if (static_cast<double>(arcsUsed.load() + open) > 2 * maxArcs) throw ResultSizeError(maxArcs);
    } else if (static_cast<double>(arcsUsed.fetch_add(size) + size) > maxArcs) {
      throw ResultSizeError(maxArcs);
    }
  }
  if (openArcs) *openArcs = open;
  return true;
}
