#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "graph/graph.h"
#include "r_interface/args.h"
#include "r_interface/boundary.h"
#include "r_interface/protect.h"
#include "r_interface/query.h"
#include "r_interface/r_interface.h"
#include "state_graph/state_graph.h"

namespace {

// A start with more non-zero digits than this would make millions of arcs.
const int maxStateDigits = 20;
const double maxDigitStrings = 1e7;

int argBase(SEXP base) {
  int b = argInteger(base, "base");
  if (b < 2 || b > 128) Rf_errorcall(R_NilValue, "'base' (%d) must be from 2 to 128", b);
  return b;
}

const char* argState(SEXP state) {
  if (TYPEOF(state) != STRSXP || XLENGTH(state) != 1 || STRING_ELT(state, 0) == NA_STRING)
    Rf_errorcall(R_NilValue, "'state' must be a single digit string");
  return CHAR(STRING_ELT(state, 0));
}

struct StateArcs {
  std::vector<std::string> from, to;
  std::vector<double> weight;
};

void buildStateGraph(const std::string& state, int base, const char** sizeNames,
                     const double* sizeValues, int sizeCount, StateArcs& out) {
  try {
    oxa::NumberGenerator start(static_cast<int>(state.size()), base, state.c_str());
    const int digits = start.nonZeroCount();
    if (digits > maxStateDigits)
      throw std::invalid_argument("'state' has " + std::to_string(digits) +
                                  " non-zero digits; at most " +
                                  std::to_string(maxStateDigits) + " are supported");
    std::map<std::string, double> sizes;
    for (int i = 0; i < sizeCount; ++i) addNodeSize(sizes, sizeNames[i], sizeValues[i]);

    Graph g;
    allocateGraph(g, 1 << digits);  // every subset of the non-zero digits
    GraphOwner graph(g);
    NameMap names;
    int nextIndex = 0;
    std::vector<bool> expanded;
    addToGraph(graph.get(), names, sizes, start, nextIndex, expanded);

    const std::vector<std::string> text = nodeNameTable(names, nextIndex);
    for (int v = 0; v < nextIndex; ++v)
      for (Node<GraphArc>* a = graph.get().lists[v].head; a; a = a->nextNode) {
        out.from.push_back(text[a->item.from]);
        out.to.push_back(text[a->item.to]);
        out.weight.push_back(a->item.weight);
      }
  } catch (const oxa::Exception& e) {
    throw std::invalid_argument(e.message);
  }
}

SEXP stringVector(const std::vector<std::string>& texts) {
  SEXP v = Rf_allocVector(STRSXP, static_cast<R_xlen_t>(texts.size()));
  my_protect(v);
  for (size_t i = 0; i < texts.size(); ++i)
    SET_STRING_ELT(v, i, Rf_mkCharLenCE(texts[i].data(), static_cast<int>(texts[i].size()),
                                        CE_UTF8));
  return v;
}

SEXP stateArcsResult(const StateArcs& arcs) {
  SEXP result = Rf_allocVector(VECSXP, 3);
  my_protect(result);
  SET_VECTOR_ELT(result, 0, stringVector(arcs.from));
  SET_VECTOR_ELT(result, 1, stringVector(arcs.to));
  SEXP weight = Rf_allocVector(REALSXP, static_cast<R_xlen_t>(arcs.weight.size()));
  SET_VECTOR_ELT(result, 2, weight);
  for (size_t i = 0; i < arcs.weight.size(); ++i) REAL(weight)[i] = arcs.weight[i];
  SEXP names = Rf_allocVector(STRSXP, 3);
  Rf_setAttrib(result, R_NamesSymbol, names);
  SET_STRING_ELT(names, 0, Rf_mkChar("from"));
  SET_STRING_ELT(names, 1, Rf_mkChar("to"));
  SET_STRING_ELT(names, 2, Rf_mkChar("weight"));
  return result;
}

}  // namespace

extern "C" SEXP kpaths_state_graph(SEXP state, SEXP base, SEXP sizeNames, SEXP sizeValues) {
  resetQueryState();
  const char* text = argState(state);
  const int b = argBase(base);
  int sizeCount = 0;
  if (sizeNames != R_NilValue || sizeValues != R_NilValue) {
    if (TYPEOF(sizeNames) != STRSXP) Rf_errorcall(R_NilValue, "'sizes' must have names");
    if (TYPEOF(sizeValues) != REALSXP || XLENGTH(sizeValues) != XLENGTH(sizeNames))
      Rf_errorcall(R_NilValue, "'sizes' must be a named double vector");
    sizeCount = static_cast<int>(XLENGTH(sizeNames));
    argStrings(sizeNames, "names(sizes)", sizeCount);
    argWeights(sizeValues, "sizes", sizeCount, true);
  }
  const char** names = utf8Strings(sizeNames == R_NilValue ? R_BlankScalarString : sizeNames,
                                   sizeCount);
  const double* values = sizeCount ? REAL(sizeValues) : nullptr;

  return guardedCall([&]() -> SEXP {
    StateArcs arcs;
    buildStateGraph(text, b, names, values, sizeCount, arcs);
    SEXP result = unwindProtect([&] { return stateArcsResult(arcs); });
    unprotect_all();
    return result;
  });
}

extern "C" SEXP kpaths_digit_strings(SEXP length, SEXP base, SEXP nonZeros) {
  resetQueryState();
  const int len = argInteger(length, "length");
  const int b = argBase(base);
  const int nz = argInteger(nonZeros, "non_zeros");
  if (len < 0) Rf_errorcall(R_NilValue, "'length' (%d) must not be negative", len);
  if (nz < 0 || nz > len)
    Rf_errorcall(R_NilValue, "'non_zeros' (%d) must be from 0 to 'length' (%d)", nz, len);
  // C(len, nz) * (base - 1)^nz, in logarithms to stay finite.
  double logCount = std::lgamma(len + 1.0) - std::lgamma(nz + 1.0) - std::lgamma(len - nz + 1.0) +
                    nz * std::log(b - 1.0);
  if (logCount > std::log(maxDigitStrings))
    Rf_errorcall(R_NilValue, "these digit strings number about %.3g, more than the %.0g allowed",
                 std::exp(logCount), maxDigitStrings);

  return guardedCall([&]() -> SEXP {
    std::vector<std::string> texts;
    try {
      oxa::NumberGenerator generator(len, b, nz);
      while (generator.hasNext()) texts.emplace_back(generator.next().text());
    } catch (const oxa::Exception& e) {
      throw std::invalid_argument(e.message);
    }
    SEXP result = unwindProtect([&] { return stringVector(texts); });
    unprotect_all();
    return result;
  });
}
