// Graphs in arrays: the arcs the engine's searches run on, and the arc
// record that its sidetracks and the list graph share.
#ifndef KPATHS_ENGINE_ARC_GRAPH_H
#define KPATHS_ENGINE_ARC_GRAPH_H

#include <vector>

struct GraphArc {
  int from;
  int to;
  double weight;
  GraphArc* origin;  // the input arc this arc copies, reverses or stands for

  GraphArc() : from(0), to(0), weight(0), origin(nullptr) {}
  GraphArc(int f, int t, double w) : from(f), to(t), weight(w), origin(nullptr) {}
};

// A graph in compressed sparse rows, for queries on large graphs: no
// allocation per arc, and the arcs of a node lie side by side. The arcs of
// node v are first[v] .. first[v + 1] - 1, in the order the list of v has
// in the Graph that createGraph or createGraphFromArcs builds from the same
// input (front insertion: the latest input first), so that every tie is
// broken as on that Graph (the order of ties: engine/walk_search.h). The
// reversed arcs keep the order of reverseGraph's lists. Heads and weights
// of both directions are stored side by side (structure of arrays), since
// the sweeps read nothing else.
struct ArcGraph {
  int numNodes = 0;
  std::vector<int> first;      // numNodes + 1 offsets
  std::vector<int> head;       // head of each arc
  std::vector<double> weight;  // weight of each arc
  // Signed 1-based input position: +i for input arc i, -i for its reverse
  // in an undirected graph; 0 for a graph made from a Graph.
  std::vector<int> position;
  std::vector<GraphArc*> origin;  // for a graph made from a Graph: its arcs

  std::vector<int> revFirst;      // numNodes + 1 offsets
  std::vector<int> revTail;       // tail of each reversed arc
  std::vector<double> revWeight;  // its weight
  std::vector<int> revArc;        // the index of the arc it reverses

  int arcCount() const { return static_cast<int>(head.size()); }
  // The tail of arc a, by binary search over first. O(log n).
  int tailOf(int a) const;
};

// The arcs from[i] -> to[i] (0-based ends) with their weights; with
// directed == 0 also to[i] -> from[i], except that a self-loop stays one arc
// when oneArcPerSelfLoop is set (its two directions are the same walk).
// Throws std::out_of_range for an end outside 0 to numNodes - 1. O(n + m).
void buildArcGraph(ArcGraph& g, int numNodes, const int* from, const int* to,
                   const double* weights, int arcCount, int directed, bool oneArcPerSelfLoop);

// Whether every sum of weights of g is exact in double precision: integer
// weights whose total stays below 2^53. O(m).
bool sumsExact(const ArcGraph& g);

// Fills the reversed arcs of g from its forward arcs. O(n + m).
void buildReversedArcs(ArcGraph& g);

// The arcs a of g with keep[a] set, in the same order; original[b] is the
// index in g of arc b of out. O(n + m).
void buildArcSubgraph(ArcGraph& out, const ArcGraph& g, const std::vector<char>& keep,
                      std::vector<int>& original);

#endif
