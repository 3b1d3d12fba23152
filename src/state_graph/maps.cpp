#include <map>
#include <string>
#include <utility>

#include "state_graph/state_graph.h"

void addNodeSize(std::map<std::string, double>& nodeSizes, std::string name, double value) {
  // Stored as given on the first call, so a first -0.0 stays negative.
  auto entry = nodeSizes.emplace(std::move(name), value);
  if (!entry.second) entry.first->second += value;
}

void addEdge(std::map<std::string, std::map<std::string, double>>& edges, std::string from,
             std::string to, double weight) {
  // emplace leaves an existing weight alone: the first one given is kept.
  edges[std::move(from)].emplace(std::move(to), weight);
}
