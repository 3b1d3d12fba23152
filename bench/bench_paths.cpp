// Benchmarks of graph construction, the shortest-path trees, the path engine
// and the query drivers, on real road networks and on synthetic graphs of a
// million nodes.
//
// Road networks are read from the folder in KPATHS_ROAD_DATA, or else from
// ../shared/data/road beside the repository; a benchmark whose file is
// missing is skipped with a message.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "list_graph/engine.h"
#include "list_graph/graph.h"
#include "list_graph/kbest.h"
#include "query/query.h"

namespace {

// ---- Memory ----------------------------------------------------------------

long statusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.compare(0, prefix.size(), prefix) == 0) return std::atol(line.c_str() + prefix.size());
  return -1;
}

// Peak resident memory over one benchmark. Linux resets the high-water mark
// when "5" is written to clear_refs; where that fails the peak is the
// process's since start (getrusage), which only ever grows.
class PeakRss {
 public:
  PeakRss() {
    malloc_trim(0);  // so that memory freed by earlier benchmarks does not count
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    resettable_ = static_cast<bool>(clear);
    startKb_ = statusKb("VmRSS");
  }

  void report(benchmark::State& state) const {
    long peakKb = resettable_ ? statusKb("VmHWM") : -1;
    if (peakKb < 0) {
      rusage usage{};
      getrusage(RUSAGE_SELF, &usage);
      peakKb = usage.ru_maxrss;
    }
    state.counters["peak_MB"] = peakKb / 1024.0;
    if (startKb_ >= 0) state.counters["extra_MB"] = (peakKb - startKb_) / 1024.0;
  }

 private:
  bool resettable_ = false;
  long startKb_ = -1;
};

// ---- Arc tables --------------------------------------------------------------

// A graph as 0-based arc ends, the form createGraphFromArcs takes.
struct Arcs {
  int numNodes = 0;
  std::vector<int> from, to;
  std::vector<double> weights;
  int directed = 1;

  int count() const { return static_cast<int>(from.size()); }
};

Graph buildFromArcs(const Arcs& arcs) {
  Graph g;
  createGraphFromArcs(g, arcs.numNodes, arcs.from.data(), arcs.to.data(), arcs.weights.data(),
                      arcs.count(), arcs.directed);
  return g;
}

// Node names "1".."n" and one "a~b" label per arc, as createGraph takes them.
struct Labels {
  std::vector<std::string> nodeNames;
  NameMap nameMap;
  std::vector<std::string> labels;
};

Labels labelsOf(const Arcs& arcs) {
  Labels out;
  out.nodeNames.reserve(arcs.numNodes);
  for (int v = 0; v < arcs.numNodes; ++v) {
    out.nodeNames.push_back(std::to_string(v + 1));
    out.nameMap[out.nodeNames.back()] = v;
  }
  out.labels.reserve(arcs.count());
  for (int i = 0; i < arcs.count(); ++i)
    out.labels.push_back(out.nodeNames[arcs.from[i]] + "~" + out.nodeNames[arcs.to[i]]);
  return out;
}

// ---- Reference distances -------------------------------------------------------

typedef std::vector<std::vector<std::pair<int, double>>> Adjacency;

std::vector<double> dijkstra(const Adjacency& adj, int source) {
  std::vector<double> dist(adj.size(), std::numeric_limits<double>::infinity());
  typedef std::pair<double, int> Item;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
  dist[source] = 0;
  queue.push({0, source});
  while (!queue.empty()) {
    auto [d, u] = queue.top();
    queue.pop();
    if (d > dist[u]) continue;
    for (auto [v, w] : adj[u])
      if (d + w < dist[v]) queue.push({dist[v] = d + w, v});
  }
  return dist;
}

// The reachable node farthest by weighted distance; the lowest index on ties.
int farthest(const std::vector<double>& dist) {
  int best = -1;
  for (int v = 0; v < static_cast<int>(dist.size()); ++v)
    if (dist[v] != std::numeric_limits<double>::infinity() && (best < 0 || dist[v] > dist[best]))
      best = v;
  return best;
}

// Two sweeps: the target is the node farthest from node 0, the start the
// node farthest from which the target is reached.
std::pair<int, int> farApartEnds(const Arcs& arcs) {
  Adjacency forward(arcs.numNodes), backward(arcs.numNodes);
  for (int i = 0; i < arcs.count(); ++i) {
    forward[arcs.from[i]].push_back({arcs.to[i], arcs.weights[i]});
    backward[arcs.to[i]].push_back({arcs.from[i], arcs.weights[i]});
  }
  const int target = farthest(dijkstra(forward, 0));
  return {farthest(dijkstra(backward, target)), target};
}

// ---- Road networks -----------------------------------------------------------

std::string roadDataDir() {
  const char* dir = std::getenv("KPATHS_ROAD_DATA");
  return dir && *dir ? dir : KPATHS_DEFAULT_ROAD_DATA;
}

// Which column of a network's links weighs its arcs.
enum class Weight { freeFlowTime, length };

struct RoadNetwork {
  std::string error;  // why the network is not available; empty when it is
  std::string title;  // for the benchmark labels
  Arcs arcs;
  Labels labels;
  Graph graph;  // built once, kept for the whole run
  int start = 0, target = 0;
};

// TNTP: metadata in <...> up to <END OF METADATA>, "~" comments, then one
// link per line: init_node term_node capacity length free_flow_time ... ;
std::string readTntp(const std::string& path, Weight column, Arcs& arcs) {
  std::ifstream in(path);
  if (!in)
    return "cannot open " + path +
           " (set KPATHS_ROAD_DATA to the folder of the *_net.tntp files)";
  std::string line;
  bool inMetadata = true;
  int declaredNodes = -1;
  while (std::getline(in, line)) {
    if (inMetadata) {
      if (line.find("<NUMBER OF NODES>") != std::string::npos)
        declaredNodes = std::atoi(line.c_str() + line.find('>') + 1);
      if (line.find("<END OF METADATA>") != std::string::npos) inMetadata = false;
      continue;
    }
    for (char& c : line)
      if (c == ';') c = ' ';
    std::istringstream fields(line);
    std::string first;
    if (!(fields >> first) || first[0] == '~') continue;
    std::string to, capacity;
    double length, time;
    if (!(fields >> to >> capacity >> length >> time)) return "malformed link line in " + path;
    arcs.from.push_back(std::atoi(first.c_str()) - 1);
    arcs.to.push_back(std::atoi(to.c_str()) - 1);
    arcs.weights.push_back(column == Weight::length ? length : time);
  }
  if (declaredNodes <= 0) return "no <NUMBER OF NODES> in " + path;
  for (int i = 0; i < arcs.count(); ++i)
    if (arcs.from[i] < 0 || arcs.from[i] >= declaredNodes || arcs.to[i] < 0 ||
        arcs.to[i] >= declaredNodes)
      return "node id out of range in " + path;
  arcs.numNodes = declaredNodes;
  return "";
}

RoadNetwork& roadNetwork(const std::string& name, Weight column) {
  static std::map<std::pair<std::string, Weight>, std::unique_ptr<RoadNetwork>> cache;
  std::unique_ptr<RoadNetwork>& slot = cache[{name, column}];
  if (slot) return *slot;
  slot.reset(new RoadNetwork());
  RoadNetwork& net = *slot;
  net.error = readTntp(roadDataDir() + "/" + name + "_net.tntp", column, net.arcs);
  if (!net.error.empty()) return net;
  net.labels = labelsOf(net.arcs);
  net.graph = buildFromArcs(net.arcs);
  std::tie(net.start, net.target) = farApartEnds(net.arcs);
  net.title = name + (column == Weight::length ? " (length)" : "") + " " +
              std::to_string(net.arcs.numNodes) + " nodes " + std::to_string(net.arcs.count()) +
              " arcs, " + net.labels.nodeNames[net.start] + " -> " +
              net.labels.nodeNames[net.target];
  return net;
}

// Null, with the benchmark skipped, when the network cannot be read.
RoadNetwork* roadNetworkOrSkip(benchmark::State& state, const std::string& name,
                               Weight column = Weight::freeFlowTime) {
  RoadNetwork& net = roadNetwork(name, column);
  if (!net.error.empty()) {
    state.SkipWithError(("road network " + name + " skipped: " + net.error).c_str());
    return nullptr;
  }
  state.SetLabel(net.title);
  return &net;
}

// The network with a potential p added as w + p(u) - p(v): every cycle keeps
// its weight, so no cycle turns negative, while arcs into the raised nodes
// turn negative. Distances to the target shift by p(v) - p(target).
struct ShiftedRoad {
  std::string error;
  Graph graph;
  std::vector<double> potential;
  long long negativeArcs = 0;
};

ShiftedRoad& shiftedRoad(const std::string& name) {
  static std::map<std::string, std::unique_ptr<ShiftedRoad>> cache;
  std::unique_ptr<ShiftedRoad>& slot = cache[name];
  if (slot) return *slot;
  slot.reset(new ShiftedRoad());
  ShiftedRoad& shifted = *slot;
  RoadNetwork& net = roadNetwork(name, Weight::freeFlowTime);
  shifted.error = net.error;
  if (!shifted.error.empty()) return shifted;

  // One node in a hundred is raised by twice the median weight, so that
  // most arcs into it become negative.
  std::vector<double> sorted = net.arcs.weights;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  const double raise = 2 * sorted[sorted.size() / 2];
  std::mt19937_64 random(20261230);
  std::uniform_int_distribution<int> pick(0, 99);
  shifted.potential.assign(net.arcs.numNodes, 0.0);
  for (double& p : shifted.potential)
    if (pick(random) == 0) p = raise;

  Arcs arcs = net.arcs;
  for (int i = 0; i < arcs.count(); ++i) {
    arcs.weights[i] += shifted.potential[arcs.from[i]] - shifted.potential[arcs.to[i]];
    if (arcs.weights[i] < 0) ++shifted.negativeArcs;
  }
  shifted.graph = buildFromArcs(arcs);
  return shifted;
}

// ---- Synthetic graphs ------------------------------------------------------------

const int kGridSide = 1000;

// An undirected side x side grid: one entry per edge, both arcs of it with
// one weight, drawn from a fixed seed so that every run sees the same graph.
Arcs gridArcs(int side) {
  Arcs arcs;
  arcs.numNodes = side * side;
  arcs.directed = 0;
  std::mt19937_64 random(20240613);
  std::uniform_real_distribution<double> weight(1.0, 10.0);
  auto link = [&](int a, int b) {
    arcs.from.push_back(a);
    arcs.to.push_back(b);
    arcs.weights.push_back(weight(random));
  };
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      int v = r * side + c;
      if (c + 1 < side) link(v, v + 1);
      if (r + 1 < side) link(v, v + side);
    }
  return arcs;
}

const Arcs& gridTable() {
  static const Arcs arcs = gridArcs(kGridSide);
  return arcs;
}

Graph& grid() {
  static Graph g = buildFromArcs(gridTable());
  return g;
}

std::string gridTitle() {
  return std::to_string(kGridSide * kGridSide) + " nodes " +
         std::to_string(4LL * kGridSide * (kGridSide - 1)) + " arcs";
}

// Layers of width nodes, each node joined to its three nearest nodes in the
// next layer by weights from -5 to 10; a source feeds the first layer and
// the last feeds a sink, both by arcs of weight 0. No cycle, so the
// label-correcting method takes the topological order.
const int kLayers = 1000, kLayerWidth = 1000;

struct Layered {
  Graph graph;
  int source = 0, sink = 0;
  long long arcs = 0, negativeArcs = 0;
};

Layered& layered() {
  static Layered* built = [] {
    Arcs arcs;
    const int n = kLayers * kLayerWidth + 2;
    arcs.numNodes = n;
    std::mt19937_64 random(20261231);
    std::uniform_real_distribution<double> weight(-5.0, 10.0);
    auto node = [](int layer, int j) { return 1 + layer * kLayerWidth + j; };
    auto link = [&](int a, int b, double w) {
      arcs.from.push_back(a);
      arcs.to.push_back(b);
      arcs.weights.push_back(w);
    };
    for (int j = 0; j < kLayerWidth; ++j) link(0, node(0, j), 0);
    for (int layer = 0; layer + 1 < kLayers; ++layer)
      for (int j = 0; j < kLayerWidth; ++j)
        for (int d = -1; d <= 1; ++d)
          if (j + d >= 0 && j + d < kLayerWidth)
            link(node(layer, j), node(layer + 1, j + d), weight(random));
    for (int j = 0; j < kLayerWidth; ++j) link(node(kLayers - 1, j), n - 1, 0);
    Layered* l = new Layered();
    l->graph = buildFromArcs(arcs);
    l->source = 0;
    l->sink = n - 1;
    l->arcs = arcs.count();
    for (double w : arcs.weights)
      if (w < 0) ++l->negativeArcs;
    return l;
  }();
  return *built;
}

std::string layeredTitle(const Layered& l) {
  return std::to_string(kLayers) + " layers of " + std::to_string(kLayerWidth) + ", " +
         std::to_string(l.arcs) + " arcs, " + std::to_string(l.negativeArcs) + " negative";
}

// ---- Shared benchmark bodies -------------------------------------------------

// Runs bestPaths once per iteration, releasing the result inside the timing
// (a query owns what it returns), and reports paths and arcs per second.
void runBestPaths(benchmark::State& state, Graph g, int start, int target, int k) {
  PeakRss memory;
  long long paths = 0, arcs = 0;
  for (auto _ : state) {
    std::unique_ptr<List<List<GraphArc*>>> result(bestPaths(g, start, target, k));
    if (!result->head) {
      state.SkipWithError("bestPaths returned no path");
      return;
    }
    for (Node<List<GraphArc*>>* p = result->head; p; p = p->nextNode) {
      ++paths;
      for (Node<GraphArc*>* a = p->item.head; a; a = a->nextNode) ++arcs;
    }
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["paths"] = paths / runs;
  state.counters["arcs_per_path"] = paths ? static_cast<double>(arcs) / paths : 0;
  state.counters["paths/s"] = benchmark::Counter(static_cast<double>(paths),
                                                 benchmark::Counter::kIsRate);
  memory.report(state);
}

// The tree alone: one Dijkstra over the reversed graph per iteration.
void runShortestPathTree(benchmark::State& state, Graph g, int start, int target) {
  PeakRss memory;
  std::vector<double> dist(g.numNodes);
  for (auto _ : state) {
    Graph tree = shortestPathTree(g, target, dist.data());
    const bool reached = tree.lists[start].head != nullptr;
    releaseGraph(tree);
    if (!reached) {
      state.SkipWithError("the tree does not reach the start");
      return;
    }
  }
  state.counters["dist"] = dist[start];
  memory.report(state);
}

// Runs labelCorrectingTree once per iteration; expected is the start's
// distance the tree must give.
void runLabelCorrecting(benchmark::State& state, Graph g, int start, int target,
                        double expected) {
  PeakRss memory;
  std::vector<double> dist(g.numNodes);
  for (auto _ : state) {
    Graph tree = labelCorrectingTree(g, start, target, dist.data());
    releaseGraph(tree);
  }
  if (!(std::fabs(dist[start] - expected) <= 1e-6 * (1 + std::fabs(expected)))) {
    state.SkipWithError(("labelCorrectingTree gave " + std::to_string(dist[start]) +
                         " for the start, not " + std::to_string(expected))
                            .c_str());
    return;
  }
  state.counters["dist"] = dist[start];
  memory.report(state);
}

// ---- Benchmarks: construction ----------------------------------------------------

// createGraph from "a~b" labels, as the label query driver calls it; the
// copies of the labels and of the name map are not timed.
void runCreateGraph(benchmark::State& state, const Labels& in, const Arcs& arcs) {
  PeakRss memory;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::string> labels = in.labels;
    NameMap names = in.nameMap;
    state.ResumeTiming();
    Graph g;
    createGraph(g, names, std::move(labels), arcs.weights.data(), arcs.count(), arcs.directed);
    const bool built = g.numNodes == arcs.numNodes && g.lists[arcs.from[0]].head;
    state.PauseTiming();
    releaseGraph(g);
    state.ResumeTiming();
    if (!built) {
      state.SkipWithError("createGraph built no arcs");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * arcs.count());
  memory.report(state);
}

// createGraphFromArcs from 0-based ends, as the R function's query calls it.
void runCreateGraphFromArcs(benchmark::State& state, const Arcs& arcs) {
  PeakRss memory;
  for (auto _ : state) {
    Graph g = buildFromArcs(arcs);
    const bool built = g.numNodes == arcs.numNodes && g.lists[arcs.from[0]].head;
    state.PauseTiming();
    releaseGraph(g);
    state.ResumeTiming();
    if (!built) {
      state.SkipWithError("createGraphFromArcs built no arcs");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * arcs.count());
  memory.report(state);
}

void BM_createGraph(benchmark::State& state, const char* name) {
  if (RoadNetwork* net = roadNetworkOrSkip(state, name))
    runCreateGraph(state, net->labels, net->arcs);
}

void BM_createGraphFromArcs(benchmark::State& state, const char* name) {
  if (RoadNetwork* net = roadNetworkOrSkip(state, name)) runCreateGraphFromArcs(state, net->arcs);
}

void BM_gridCreateGraph(benchmark::State& state) {
  static const Labels labels = labelsOf(gridTable());
  state.SetLabel(gridTitle() + " from " + std::to_string(labels.labels.size()) + " labels");
  runCreateGraph(state, labels, gridTable());
}

void BM_gridCreateGraphFromArcs(benchmark::State& state) {
  state.SetLabel(gridTitle());
  runCreateGraphFromArcs(state, gridTable());
}

// ---- Benchmarks: trees -----------------------------------------------------------

void BM_shortestPathTree(benchmark::State& state, const char* name) {
  if (RoadNetwork* net = roadNetworkOrSkip(state, name))
    runShortestPathTree(state, net->graph, net->start, net->target);
}

void BM_gridShortestPathTree(benchmark::State& state) {
  state.SetLabel(gridTitle() + ", corner -> corner");
  Graph& g = grid();
  runShortestPathTree(state, g, 0, g.numNodes - 1);
}

// The road network with negative arcs and cycles: Bellman-Ford with a queue.
void BM_labelCorrectingRoad(benchmark::State& state, const char* name) {
  RoadNetwork* net = roadNetworkOrSkip(state, name);
  if (!net) return;
  ShiftedRoad& shifted = shiftedRoad(name);
  state.SetLabel(net->title + ", " + std::to_string(shifted.negativeArcs) + " arcs negative");
  std::vector<double> dist(net->arcs.numNodes);
  Graph tree = shortestPathTree(net->graph, net->target, dist.data());
  releaseGraph(tree);
  const double expected = dist[net->start] + shifted.potential[net->start] -
                          shifted.potential[net->target];
  runLabelCorrecting(state, shifted.graph, net->start, net->target, expected);
}

// The acyclic layered graph: the topological order.
void BM_labelCorrectingLayered(benchmark::State& state) {
  Layered& l = layered();
  state.SetLabel(layeredTitle(l));
  std::vector<double> dist(l.graph.numNodes);
  Graph tree = labelCorrectingTree(l.graph, l.source, l.sink, dist.data());
  releaseGraph(tree);
  runLabelCorrecting(state, l.graph, l.source, l.sink, dist[l.source]);
}

// ---- Benchmarks: paths -----------------------------------------------------------

void BM_bestPaths(benchmark::State& state, const char* name, Weight column) {
  if (RoadNetwork* net = roadNetworkOrSkip(state, name, column))
    runBestPaths(state, net->graph, net->start, net->target, static_cast<int>(state.range(0)));
}

// Corner to opposite corner of the grid.
void BM_gridBestPaths(benchmark::State& state) {
  Graph& g = grid();
  state.SetLabel(gridTitle() + ", corner -> corner");
  runBestPaths(state, g, 0, g.numNodes - 1, static_cast<int>(state.range(0)));
}

void BM_bestPathsNegativeRoad(benchmark::State& state, const char* name) {
  RoadNetwork* net = roadNetworkOrSkip(state, name);
  if (!net) return;
  ShiftedRoad& shifted = shiftedRoad(name);
  state.SetLabel(net->title + ", " + std::to_string(shifted.negativeArcs) + " arcs negative");
  runBestPaths(state, shifted.graph, net->start, net->target, static_cast<int>(state.range(0)));
}

void BM_bestPathsLayered(benchmark::State& state) {
  Layered& l = layered();
  state.SetLabel(layeredTitle(l));
  runBestPaths(state, l.graph, l.source, l.sink, static_cast<int>(state.range(0)));
}

// ---- Benchmarks: whole queries -----------------------------------------------------

// The label query: names and labels in, rendered labels and weights out.
void BM_kbest(benchmark::State& state, const char* name) {
  RoadNetwork* net = roadNetworkOrSkip(state, name);
  if (!net) return;
  const int k = static_cast<int>(state.range(0));
  PeakRss memory;
  long long paths = 0;
  for (auto _ : state) {
    std::vector<std::vector<std::string>> labels;
    std::vector<std::vector<double>> weights;
    kbest(net->labels.nodeNames, net->arcs.numNodes, net->labels.labels,
          net->arcs.weights.data(), net->arcs.count(), 1, net->labels.nodeNames[net->start],
          net->labels.nodeNames[net->target], k, labels, weights);
    if (labels.empty() || labels[0].empty()) {
      state.SkipWithError("kbest returned no path");
      return;
    }
    paths += static_cast<long long>(labels.size());
  }
  state.counters["paths"] = paths / static_cast<double>(state.iterations());
  state.counters["paths/s"] = benchmark::Counter(static_cast<double>(paths),
                                                 benchmark::Counter::kIsRate);
  memory.report(state);
}

// The arc query behind k_best_paths(): arc ends in, arc positions out.
void BM_arcQuery(benchmark::State& state, const char* name) {
  RoadNetwork* net = roadNetworkOrSkip(state, name);
  if (!net) return;
  const int k = static_cast<int>(state.range(0));
  std::vector<const char*> names;
  for (const std::string& s : net->labels.nodeNames) names.push_back(s.c_str());
  PeakRss memory;
  long long paths = 0;
  for (auto _ : state) {
    ArcPaths out;
    arcQuery(net->arcs.numNodes, net->arcs.from.data(), net->arcs.to.data(),
             net->arcs.weights.data(), net->arcs.count(), 1, net->start, net->target, k,
             PathLimits(), 1e300, names.data(), out);
    if (out.count() == 0) {
      state.SkipWithError("arcQuery returned no path");
      return;
    }
    paths += static_cast<long long>(out.count());
  }
  state.counters["paths"] = paths / static_cast<double>(state.iterations());
  state.counters["paths/s"] = benchmark::Counter(static_cast<double>(paths),
                                                 benchmark::Counter::kIsRate);
  memory.report(state);
}

// ---- Registration --------------------------------------------------------------

const char* const kAllRoads[] = {"SiouxFalls",      "Anaheim",      "ChicagoSketch",
                                 "berlin-center",   "ChicagoRegional", "Philadelphia",
                                 "Sydney"};
const char* const kLargeRoads[] = {"Sydney", "Philadelphia", "ChicagoRegional"};

// Registered from tables, one benchmark per network (and per k).
int registerAll() {
  using benchmark::RegisterBenchmark;
  for (const char* name : kAllRoads) {
    RegisterBenchmark((std::string("createGraph/") + name).c_str(), BM_createGraph, name)
        ->Unit(benchmark::kMillisecond);
    RegisterBenchmark((std::string("createGraphFromArcs/") + name).c_str(),
                      BM_createGraphFromArcs, name)
        ->Unit(benchmark::kMillisecond);
  }
  RegisterBenchmark("createGraph/grid1000x1000", BM_gridCreateGraph)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  RegisterBenchmark("createGraphFromArcs/grid1000x1000", BM_gridCreateGraphFromArcs)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);

  for (const char* name : kLargeRoads)
    RegisterBenchmark((std::string("shortestPathTree/") + name).c_str(), BM_shortestPathTree,
                      name)
        ->Unit(benchmark::kMillisecond);
  RegisterBenchmark("shortestPathTree/grid1000x1000", BM_gridShortestPathTree)
      ->Unit(benchmark::kMillisecond);
  for (const char* name : kLargeRoads)
    RegisterBenchmark((std::string("labelCorrectingTree/negative-") + name).c_str(),
                      BM_labelCorrectingRoad, name)
        ->Unit(benchmark::kMillisecond);
  RegisterBenchmark("labelCorrectingTree/layered1000x1000", BM_labelCorrectingLayered)
      ->Unit(benchmark::kMillisecond);

  // Free-flow times, except that ChicagoRegional's zone connectors take no
  // time in both directions: cycles of weight 0 next to the shortest path,
  // so that the k-th path has about k loops more to list (see README.md).
  // Its lengths have no such cycle and carry the largest k.
  for (const char* name : {"Sydney", "Philadelphia"})
    RegisterBenchmark((std::string("bestPaths/") + name).c_str(), BM_bestPaths, name,
                      Weight::freeFlowTime)
        ->ArgName("k")
        ->Arg(1)
        ->Arg(10)
        ->Arg(1000)
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond);
  RegisterBenchmark("bestPaths/ChicagoRegional-length", BM_bestPaths, "ChicagoRegional",
                    Weight::length)
      ->ArgName("k")
      ->Arg(1)
      ->Arg(10)
      ->Arg(1000)
      ->Arg(100000)
      ->Unit(benchmark::kMillisecond);
  RegisterBenchmark("bestPaths/ChicagoRegional", BM_bestPaths, "ChicagoRegional",
                    Weight::freeFlowTime)
      ->ArgName("k")
      ->Arg(1)
      ->Arg(10)
      ->Arg(1000)
      ->Arg(10000)
      ->Unit(benchmark::kMillisecond);
  RegisterBenchmark("bestPaths/grid1000x1000", BM_gridBestPaths)
      ->ArgName("k")
      ->Arg(1)
      ->Arg(1000)
      ->Unit(benchmark::kMillisecond);
  RegisterBenchmark("bestPaths/negative-Sydney", BM_bestPathsNegativeRoad, "Sydney")
      ->ArgName("k")
      ->Arg(1000)
      ->Unit(benchmark::kMillisecond);
  RegisterBenchmark("bestPaths/layered1000x1000", BM_bestPathsLayered)
      ->ArgName("k")
      ->Arg(1000)
      ->Unit(benchmark::kMillisecond);

  RegisterBenchmark("kbest/Sydney", BM_kbest, "Sydney")
      ->ArgName("k")
      ->Arg(1)
      ->Arg(1000)
      ->Unit(benchmark::kMillisecond);
  RegisterBenchmark("arcQuery/Sydney", BM_arcQuery, "Sydney")
      ->ArgName("k")
      ->Arg(1)
      ->Arg(1000)
      ->Unit(benchmark::kMillisecond);
  return 0;
}

const int registered = registerAll();

}  // namespace

BENCHMARK_MAIN();
