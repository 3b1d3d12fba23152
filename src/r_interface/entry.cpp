#include <string>
#include <vector>

#include "engine/interrupt.h"
#include "r_interface/args.h"
#include "r_interface/boundary.h"
#include "r_interface/protect.h"
#include "list_graph/kbest.h"
#include "query/query.h"
#include "r_interface/r_interface.h"

namespace {

void checkCount(SEXP x, const char* name, int count, const char* countName) {
  if (count > XLENGTH(x))
    failWith(argumentKind(name), "'%s' (%d) is larger than the length of '%s' (%lld)", countName,
                 count, name, static_cast<long long>(XLENGTH(x)));
}

// The bound on the arcs of one result: option kpaths.max_result_arcs, as
// for k_best_paths(), so that a huge k ends in an error, not in the
// out-of-memory killer.
double resultArcLimit() {
  SEXP option = Rf_GetOption1(Rf_install("kpaths.max_result_arcs"));
  if (option == R_NilValue) return 1e8;
  if ((TYPEOF(option) != REALSXP && TYPEOF(option) != INTSXP) || XLENGTH(option) != 1 ||
      !(Rf_asReal(option) >= 0))
    failWith(ErrorKind::kTooLarge,
             "option 'kpaths.max_result_arcs' must be a single number of arcs");
  return Rf_asReal(option);
}

void readStrings(const char** texts, int count, std::vector<std::string>& out) {
  out.reserve(count > 0 ? count : 0);
  for (int i = 0; i < count; ++i) out.emplace_back(texts[i]);
}

std::string listOfNames(const std::vector<std::string>& names) {
  const size_t shown = 10;
  std::string text;
  for (size_t i = 0; i < names.size() && i < shown; ++i) {
    if (i) text += ", ";
    text += "\"" + (names[i].size() > 100 ? names[i].substr(0, 100) + "..." : names[i]) + "\"";
  }
  if (names.size() > shown) text += " and " + std::to_string(names.size() - shown) + " more";
  return text;
}

// Builds the named result list. Only the result, its two lists and the
// names hold a protection; every path vector is stored into its protected
// list at once, so the protection stack does not grow with the paths.
SEXP pathResult(const std::vector<std::vector<std::string>>& paths,
                const std::vector<std::vector<double>>& pathWeights) {
  R_xlen_t count = static_cast<R_xlen_t>(paths.size());
  SEXP result = Rf_allocVector(VECSXP, 2);
  my_protect(result);
  SEXP labelList = Rf_allocVector(VECSXP, count);
  my_protect(labelList);
  for (R_xlen_t i = 0; i < count; ++i) {
    const std::vector<std::string>& labels = paths[i];
    SEXP v = Rf_allocVector(STRSXP, static_cast<R_xlen_t>(labels.size()));
    SET_VECTOR_ELT(labelList, i, v);
    for (size_t j = 0; j < labels.size(); ++j)
      SET_STRING_ELT(v, j, Rf_mkCharLenCE(labels[j].data(), static_cast<int>(labels[j].size()),
                                          CE_UTF8));
  }
  SEXP weightList = Rf_allocVector(VECSXP, static_cast<R_xlen_t>(pathWeights.size()));
  my_protect(weightList);
  for (R_xlen_t i = 0; i < count; ++i) {
    const std::vector<double>& w = pathWeights[i];
    SEXP v = Rf_allocVector(REALSXP, static_cast<R_xlen_t>(w.size()));
    SET_VECTOR_ELT(weightList, i, v);
    for (size_t j = 0; j < w.size(); ++j) REAL(v)[j] = w[j];
  }
  SET_VECTOR_ELT(result, 0, labelList);
  SET_VECTOR_ELT(result, 1, weightList);
  SEXP names = Rf_allocVector(STRSXP, 2);
  my_protect(names);
  SET_STRING_ELT(names, 0, Rf_mkChar("best.paths"));
  SET_STRING_ELT(names, 1, Rf_mkChar("path.weights"));
  Rf_setAttrib(result, R_NamesSymbol, names);
  return result;
}

}  // namespace

extern "C" SEXP bozghale(SEXP nodeNames, SEXP nodeCount, SEXP edgeLabels, SEXP edgeWeights,
                         SEXP edgeCount, SEXP directed, SEXP fromNode, SEXP toNode, SEXP k) {
  resetQueryState();

  // Every check comes before any C++ object exists, so R errors are safe.
  const int nNodes = argInteger(nodeCount, "nodeCount");
  const int nEdges = argInteger(edgeCount, "edgeCount");
  const int isDirected = argInteger(directed, "directed");
  const int kPaths = argInteger(k, "k", true);
  if (TYPEOF(nodeNames) != STRSXP)
    failWith(ErrorKind::kBadArgument, "'nodeNames' must be a character vector");
  if (TYPEOF(edgeLabels) != STRSXP)
    failWith(ErrorKind::kBadArgument, "'edgeLabels' must be a character vector");
  if (TYPEOF(edgeWeights) != REALSXP)
    failWith(ErrorKind::kBadWeight, "'edgeWeights' must be a double vector");
  if (nNodes < 1)
    failWith(ErrorKind::kBadArgument, "'nodeCount' must be at least 1: a query needs a node name");
  checkCount(nodeNames, "nodeNames", nNodes, "nodeCount");
  checkCount(edgeLabels, "edgeLabels", nEdges, "edgeCount");
  checkCount(edgeWeights, "edgeWeights", nEdges, "edgeCount");
  argStrings(nodeNames, "nodeNames", nNodes);
  argStrings(edgeLabels, "edgeLabels", nEdges);
  argWeights(edgeWeights, "edgeWeights", nEdges, true);
  const char* fromText = argName(fromNode, "fromNode");
  const char* toText = argName(toNode, "toNode");
  const char** nameTexts = utf8Strings(nodeNames, nNodes);
  const char** labelTexts = utf8Strings(edgeLabels, nEdges);
  const double maxArcs = resultArcLimit();

  return guardedCall([&]() -> SEXP {
    interruptHook = checkUserInterrupt;
    std::vector<std::string> names, labels, unknown;
    readStrings(nameTexts, nNodes, names);
    readStrings(labelTexts, nEdges, labels);
    std::vector<std::vector<std::string>> paths;
    std::vector<std::vector<double>> pathWeights;
    try {
      kbest(names, nNodes, std::move(labels), REAL(edgeWeights), nEdges, isDirected,
            fromText, toText, kPaths, paths, pathWeights, &unknown, maxArcs);
    } catch (const std::invalid_argument& e) {
      // A repeated name or a label that is no "a~b": as bad as the other
      // arguments checked above, and classed alike. Kinds already given stay.
      if (kindOf(e) != ErrorKind::kNone) throw;
      throw InvalidArgument(ErrorKind::kBadArgument, e.what());
    }
    interruptHook = nullptr;

    SEXP result = unwindProtect([&] { return pathResult(paths, pathWeights); });
    if (!unknown.empty()) {
      // A typo in a name must not pass silently; under options(warn = 2) the
      // warning is an error, hence the protection.
      std::string message = "names not among 'nodeNames' stand for the first node (\"" +
                            names[0] + "\"): " + listOfNames(unknown);
      unwindProtect([&] {
        Rf_warningcall(R_NilValue, "%s", message.c_str());
        return R_NilValue;
      });
    }
    unprotect_all();
    return result;
  });
}
