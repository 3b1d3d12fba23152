// The whole query on small graphs decoded from the fuzzer's bytes, checked
// by the invariants and the brute force of query_case.h.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "query_case.h"
#include "r_interface/query.h"

namespace {

// The one call into the library; adapt it when the query API changes.
void runQuery(const kfuzz::QueryCase& q, kfuzz::QueryAnswer& answer) {
  std::vector<std::string> names;
  for (int v = 0; v < q.numNodes; ++v) names.push_back("v" + std::to_string(v));
  std::vector<const char*> texts;
  for (const std::string& s : names) texts.push_back(s.c_str());
  PathLimits limits;
  limits.maxCost = q.maxCost;
  limits.requireFinite = q.requireFinite;
  ArcPaths out;
  arcQuery(q.numNodes, q.from.data(), q.to.data(), q.weights.data(),
           static_cast<int>(q.from.size()), q.directed, q.start, q.target, q.k, limits, 1e300,
           texts.data(), out);
  for (std::size_t i = 0; i < out.count(); ++i)
    answer.arcs.emplace_back(out.arcs.begin() + out.start(i), out.arcs.begin() + out.ends[i]);
  answer.cost = std::move(out.cost);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const kfuzz::QueryCase q = kfuzz::decodeQuery(data, size);
  // KPATHS_FUZZ_PRINT=1 shows each case before it runs, to read a crash input.
  static const bool print = std::getenv("KPATHS_FUZZ_PRINT") != nullptr;
  if (print) std::fprintf(stderr, "case: %s\n", kfuzz::describe(q).c_str());
  const kfuzz::QueryAnswer a = kfuzz::answerOf([&](kfuzz::QueryAnswer& out) { runQuery(q, out); });
  kfuzz::checkAnswer(q, a);
  return 0;
}
