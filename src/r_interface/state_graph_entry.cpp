#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "list_graph/graph.h"
#include "r_interface/args.h"
#include "r_interface/boundary.h"
#include "r_interface/protect.h"
#include "query/query.h"
#include "r_interface/r_interface.h"
#include "state_graph/state_graph.h"
#include "state_graph/subset_graph.h"
#include "r_interface/state_views.h"

namespace {

// A start with more non-zero digits than this would make millions of arcs.
const int maxStateDigits = 20;
const double maxDigitStrings = 1e7;
// Characters of text in all digit strings together: the count alone lets a
// long length ask for gigabytes.
const double maxDigitText = 1e8;
// The same bound for the texts of the states of a state graph.
const double maxStateText = 1e8;

// A base from 2 to maxBase; what tells what the digit maxBase is written as
// (state names must fit "from~to" labels, listings must be printable text).
int argBase(SEXP base, int maxBase, const char* what) {
  int b = argInteger(base, "base");
  if (b < 2 || b > maxBase)
    failWith(ErrorKind::kBadArgument, "'base' (%d) must be from 2 to %d: from base %d up, the digit %d is %s",
                 b, maxBase, maxBase + 1, maxBase, what);
  return b;
}

const char* argState(SEXP state) {
  if (TYPEOF(state) != STRSXP || XLENGTH(state) != 1 || STRING_ELT(state, 0) == NA_STRING)
    failWith(ErrorKind::kBadState, "'state' must be a single digit string");
  return CHAR(STRING_ELT(state, 0));
}

// The length of the UTF-8 sequence at p (at most n bytes left), or 0 when
// the bytes there are no valid sequence.
std::size_t utf8Length(const unsigned char* p, std::size_t n) {
  const unsigned char c = p[0];
  std::size_t len = c < 0x80           ? 1
                    : (c >> 5) == 0x6  ? 2
                    : (c >> 4) == 0xE  ? 3
                    : (c >> 3) == 0x1E ? 4
                                       : 0;
  if (len == 0 || len > n || (len == 2 && c < 0xC2)) return 0;
  for (std::size_t i = 1; i < len; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  if (len == 3 && ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0))) return 0;
  if (len == 4 && ((c == 0xF0 && p[1] < 0x90) || c > 0xF4 || (c == 0xF4 && p[1] >= 0x90)))
    return 0;
  return len;
}

// The text of the state in UTF-8 where R can translate it (latin1), else
// its bytes.
const char* stateUtf8(SEXP state) {
  SEXP s = STRING_ELT(state, 0);
  return Rf_getCharCE(s) == CE_LATIN1 ? Rf_translateCharUTF8(s) : CHAR(s);
}

// The state as error messages show it: valid UTF-8 whatever its bytes, so
// that R can work on the message (a byte that is no UTF-8, or a control
// character, written as <xx>), and cut after 60 characters.
std::string shownState(const char* text) {
  const std::size_t n = std::strlen(text);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  std::string out;
  int chars = 0;
  for (std::size_t i = 0; i < n; ++chars) {
    if (chars == 60) return out + "...";
    const std::size_t len = utf8Length(p + i, n - i);
    if (len == 0 || (len == 1 && (p[i] < 0x20 || p[i] == 0x7F))) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02x>", p[i]);
      out += hex;
      ++i;
    } else {
      out.append(text + i, len);
      i += len;
    }
  }
  return out;
}

// Arcs by state index, each state's text held once: a copy per arc end
// would multiply long state texts by the number of digits.
// The generator's message without the name of the C++ class.
std::string userText(const oxa::Exception& e) {
  const std::string prefix = "NumberGenerator: ";
  std::string text = e.message;
  if (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
  return text;
}

// A size under a name that is no state of the graph is a slip (a state of
// another length, a digit too many): an error that names the first few.
void checkSizeNames(const std::vector<int>& missing, const std::vector<std::string>& sizeNames) {
  if (missing.empty()) return;
  std::string list;
  for (std::size_t j = 0; j < missing.size() && j < 3; ++j)
    list += (j ? ", \"" : "\"") + shownState(sizeNames[missing[j]].c_str()) + "\"";
  if (missing.size() > 3) list += " and " + std::to_string(missing.size() - 3) + " more";
  throw InvalidArgument(ErrorKind::kBadArgument, "'sizes' names " + std::to_string(missing.size()) +
                              (missing.size() == 1 ? " state" : " states") +
                              " that the state graph does not have: " + list);
}

// The first character of the state that is no digit of base, counted from
// 1 as R counts characters (the generator's own message counts bytes from
// 0).
void checkStateDigits(const char* utf8, int base) {
  const std::size_t n = std::strlen(utf8);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
  int position = 0;
  for (std::size_t i = 0, len = 0; i < n; i += len) {
    ++position;
    len = std::max<std::size_t>(1, utf8Length(p + i, n - i));  // a bad byte alone
    const int d = p[i] - '0';
    if (len == 1 && d >= 0 && d < base) continue;
    const std::string what = len == 1 && d >= 0 ? "gives the digit " + std::to_string(d) + ", outside"
                                                : "is no digit from";
    throw InvalidArgument(ErrorKind::kBadState,
                          "'state' (\"" + shownState(utf8) + "\") is not a state of base " +
                              std::to_string(base) + ": its character \"" +
                              shownState(std::string(utf8 + i, len).c_str()) + "\" at position " +
                              std::to_string(position) + " " + what + " 0 to " +
                              std::to_string(base - 1));
  }
}

// The graph that addToGraph builds from the start, with its states in the
// same order and its arcs in the order of its lists, built on masks.
void buildStateGraph(const std::string& state, const std::string& shown, int base,
                     const char** sizeNames, const double* sizeValues, int sizeCount,
                     SubsetStateGraph& out) {
  try {
    oxa::NumberGenerator start(static_cast<int>(state.size()), base, state.c_str());
    const int digits = start.nonZeroCount();
    if (digits > maxStateDigits)
      throw InvalidArgument(ErrorKind::kBadState, "'state' has " + std::to_string(digits) +
                                  " non-zero digits; at most " +
                                  std::to_string(maxStateDigits) + " are supported");
    const double textSize = std::ldexp(static_cast<double>(state.size()), digits);
    if (textSize > maxStateText) {
      char message[256];
      std::snprintf(message, sizeof message,
                    "the state graph would have 2^%d states of %d digits each, about %.3g "
                    "characters of text, more than the %.0g allowed",
                    digits, static_cast<int>(state.size()), textSize, maxStateText);
      throw InvalidArgument(ErrorKind::kTooLarge, message);
    }
    // The start's own text: the generator reads digits, '0' + d each.
    const std::string text(start.text(), state.size());
    std::vector<std::string> names(sizeNames, sizeNames + sizeCount);
    std::vector<double> values(sizeValues, sizeValues + sizeCount);
    std::vector<int> missing;
    buildSubsetStateGraph(text, names, values, out, missing);
    checkSizeNames(missing, names);
  } catch (const oxa::Exception& e) {
    throw InvalidArgument(ErrorKind::kBadState, "'state' (\"" + shown + "\") is not a state of base " +
                                std::to_string(base) + ": " + userText(e));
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

// from and to as views of the states, weight, digit (the 1-based
// position of the digit each arc sets) and from_state (the 1-based state
// of the list of each arc: the arcs of one state stand together).
SEXP stateArcsResult(std::unique_ptr<SubsetStateGraph>& g) {
  const R_xlen_t arcs = static_cast<R_xlen_t>(g->arcCount());
  const int count = static_cast<int>(g->state.size());
  SEXP result = Rf_allocVector(VECSXP, 5);
  my_protect(result);
  SEXP weight = Rf_allocVector(REALSXP, arcs);
  SET_VECTOR_ELT(result, 2, weight);
  SEXP digit = Rf_allocVector(INTSXP, arcs);
  SET_VECTOR_ELT(result, 3, digit);
  SEXP fromState = Rf_allocVector(INTSXP, arcs);
  SET_VECTOR_ELT(result, 4, fromState);
  double* w = REAL(weight);
  int* d = INTEGER(digit);
  int* f = INTEGER(fromState);
  for (int v = 0; v < count; ++v)
    for (std::size_t a = g->first[v]; a < g->first[v + 1]; ++a) {
      w[a] = g->weight(a);
      d[a] = g->digit(v, a) + 1;
      f[a] = v + 1;
    }
  SEXP ends = stateArcViews(g);
  SET_VECTOR_ELT(result, 0, VECTOR_ELT(ends, 0));
  SET_VECTOR_ELT(result, 1, VECTOR_ELT(ends, 1));
  SEXP columns = Rf_allocVector(STRSXP, 5);
  Rf_setAttrib(result, R_NamesSymbol, columns);
  const char* names[] = {"from", "to", "weight", "digit", "from_state"};
  for (int i = 0; i < 5; ++i) SET_STRING_ELT(columns, i, Rf_mkChar(names[i]));
  return result;
}

}  // namespace

extern "C" SEXP kpaths_state_graph(SEXP state, SEXP base, SEXP sizeNames, SEXP sizeValues) {
  resetQueryState();
  const char* text = argState(state);
  const char* utf8 = stateUtf8(state);
  const int b =
      argBase(base, maxLabelBase, "written \"~\", which separates the ends of an arc label");
  int sizeCount = 0;
  if (sizeNames != R_NilValue || sizeValues != R_NilValue) {
    if (TYPEOF(sizeNames) != STRSXP) failWith(ErrorKind::kBadArgument, "'sizes' must have names");
    if (TYPEOF(sizeValues) != REALSXP || XLENGTH(sizeValues) != XLENGTH(sizeNames))
      failWith(ErrorKind::kBadArgument, "'sizes' must be a named double vector");
    sizeCount = static_cast<int>(XLENGTH(sizeNames));
    argStrings(sizeNames, "names(sizes)", sizeCount);
    argWeights(sizeValues, "sizes", sizeCount, true);
  }
  const char** names = utf8Strings(sizeNames == R_NilValue ? R_BlankScalarString : sizeNames,
                                   sizeCount);
  const double* values = sizeCount ? REAL(sizeValues) : nullptr;

  return guardedCall([&]() -> SEXP {
    checkStateDigits(utf8, b);
    std::unique_ptr<SubsetStateGraph> arcs(new SubsetStateGraph());
    buildStateGraph(text, shownState(utf8), b, names, values, sizeCount, *arcs);
    SEXP result = unwindProtect([&] { return stateArcsResult(arcs); });
    unprotect_all();
    return result;
  }, "building the state graph");
}

extern "C" SEXP kpaths_digit_strings(SEXP length, SEXP base, SEXP nonZeros) {
  resetQueryState();
  const int len = argInteger(length, "length");
  const int b = argBase(base, maxTextBase,
                        "written as the character code 127, outside printable ASCII");
  const int nz = argInteger(nonZeros, "non_zeros");
  if (len < 0) failWith(ErrorKind::kBadArgument, "'length' (%d) must not be negative", len);
  if (nz < 0 || nz > len)
    failWith(ErrorKind::kBadArgument, "'non_zeros' (%d) must be from 0 to 'length' (%d)", nz, len);
  // C(len, nz) * (base - 1)^nz, in logarithms to stay finite; the slack keeps
  // a result exactly at a bound from being refused for a rounding error.
  double logCount = std::lgamma(len + 1.0) - std::lgamma(nz + 1.0) - std::lgamma(len - nz + 1.0) +
                    nz * std::log(b - 1.0);
  const double slack = 1e-9;
  if (logCount > std::log(maxDigitStrings) + slack)
    failWith(ErrorKind::kTooLarge, "these digit strings number about %.3g, more than the %.0g allowed",
                 std::exp(logCount), maxDigitStrings);
  if (len > 0 && logCount + std::log(static_cast<double>(len)) > std::log(maxDigitText) + slack)
    failWith(ErrorKind::kTooLarge,
                 "these digit strings hold about %.3g characters of text (%.3g strings of %d), "
                 "more than the %.0g allowed",
                 std::exp(logCount) * len, std::exp(logCount), len, maxDigitText);

  return guardedCall([&]() -> SEXP {
    std::vector<std::string> texts;
    try {
      oxa::NumberGenerator generator(len, b, nz);
      while (generator.hasNext()) texts.emplace_back(generator.next().text());
    } catch (const oxa::Exception& e) {
      throw std::invalid_argument(userText(e));
    }
    SEXP result = unwindProtect([&] { return stringVector(texts); });
    unprotect_all();
    return result;
  }, "listing the digit strings");
}
