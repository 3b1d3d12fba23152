// The list graph: weighted directed graphs as per-node singly linked arc
// lists, their construction from "a~b" edge labels, traversals and text
// renderings. Its arcs are the engine's GraphArc (engine/arc_graph.h).
#ifndef KPATHS_LIST_GRAPH_GRAPH_H
#define KPATHS_LIST_GRAPH_GRAPH_H

#include <map>
#include <string>
#include <vector>

#include "engine/arc_graph.h"


template <class T>
struct Node {
  T item;
  Node* nextNode;

  Node(const T& x, Node* next) : item(x), nextNode(next) {}

  // Declared for pooled allocation; nodes are allocated one at a time.
  static Node* freeList;
  static const int newBlocksize = 64;
};

template <class T>
Node<T>* Node<T>::freeList = nullptr;

template <class T>
struct List {
  Node<T>* head;

  List() : head(nullptr) {}
  List(const List& other) : head(nullptr) { copyFrom(other); }
  List& operator=(const List& other) {
    if (this != &other) {
      List copy(other);
      clear();
      head = copy.head;
      copy.head = nullptr;
    }
    return *this;
  }
  ~List() { clear(); }

  // Front insertion: the order every arc list is built in.
  void push(const T& x) { head = new Node<T>(x, head); }

  void clear() {
    while (head) {
      Node<T>* next = head->nextNode;
      delete head;
      head = next;
    }
  }

 private:
  void copyFrom(const List& other) {
    Node<T>** link = &head;
    for (Node<T>* n = other.head; n; n = n->nextNode) {
      *link = new Node<T>(n->item, nullptr);
      link = &(*link)->nextNode;
    }
  }
};

// An insertion point in a list; successive inserts keep their order.
template <class T>
struct ListIter {
  Node<T>** link;
  Node<T>* current;

  explicit ListIter(List<T>& list) : link(&list.head), current(list.head) {}

  // Returns the new node, so that an inserted list can be filled in place.
  Node<T>* insert(const T& x) {
    Node<T>* n = new Node<T>(x, current);
    *link = n;
    link = &n->nextNode;
    return n;
  }
};

// A plain value: copies share the array of lists. Release with releaseGraph.
struct Graph {
  List<GraphArc>* lists;
  int numNodes;

  Graph() : lists(nullptr), numNodes(0) {}
};

// Allocates an array of n empty arc lists (n >= 0) for g.
void allocateGraph(Graph& g, int n);

// Releases every arc and the array of g; safe on a graph without an array.
void releaseGraph(Graph& g);

// Owns a Graph's array for the scope of a query, so every exit path frees it.
class GraphOwner {
 public:
  GraphOwner() = default;
  explicit GraphOwner(Graph g) : g_(g) {}
  GraphOwner(const GraphOwner&) = delete;
  GraphOwner& operator=(const GraphOwner&) = delete;
  ~GraphOwner() { releaseGraph(g_); }
  Graph& get() { return g_; }
  void reset(Graph g) {
    releaseGraph(g_);
    g_ = g;
  }

 private:
  Graph g_;
};

typedef std::map<std::string, int> NameMap;

// Builds one arc per label (two with directed == 0) into g, numbering names
// through nameMap; absent names enter the map with index 0. Throws
// std::invalid_argument for a label that does not hold two names, and
// std::out_of_range for a name whose index is not a node of the graph.
// O(E log N).
void createGraph(Graph& g, NameMap& nameMap, std::vector<std::string> edgeLabels,
                 const double* edgeWeights, int edgeCount, int directed);

// The 0-based ends of each label's arc, by the lookup rules of createGraph
// and with its errors. O(E log N).
void labelEnds(NameMap& nameMap, const std::vector<std::string>& edgeLabels, int edgeCount,
               int numNodes, std::vector<int>& from, std::vector<int>& to);

// The same graph as createGraph builds, from 0-based arc ends instead of
// labels: one arc per entry (two with directed == 0), in the same list order.
// Throws std::out_of_range for an end outside 0 to numNodes - 1. O(N + E).
void createGraphFromArcs(Graph& g, int numNodes, const int* from, const int* to,
                         const double* weights, int arcCount, int directed);

// The arcs of g in its list order, with origin pointing at each. O(n + m).
void buildArcGraph(ArcGraph& out, Graph g);

// POSIX strtok_r: splits text in place at any character of delims.
char* my_strtok_r(char* text, const char* delims, char** savePtr);

// A new graph whose arcs reverse those of g, each with origin set to the
// arc it reverses. O(N + E).
Graph reverseGraph(Graph g);

// Depth-first search state; set all four before calling dfsRec.
extern Graph dfsGraph;
extern char* dfsVis;
extern void (*dfsFunc)(int node, int parent);
extern void (*dfsExitFunc)(int node, int parent);
extern List<int>* topSort;

// Depth-first search from node with visit and exit callbacks in recursive
// order, on an explicit stack so that depth is not bounded by the C stack.
void dfsRec(int node, int parent);

// Nodes in decreasing order of finishing time; caller owns the list. O(N + E).
List<int>* topologicalSort(Graph g);
void pushTopo(int node, int parent);

// "(from to weight)" with the weight in "%g" form.
std::string arc2str(GraphArc& arc);
// The node count on the first line, then one line of arcs per node.
std::string graph2str(Graph& g);

#endif
