// State graph builder: an enumerator of digit strings with a fixed number of
// non-zero digits, a depth-first builder of state graphs over such strings,
// maps that accumulate sizes and edge weights by name, and small string and
// buffer utilities. Keeps no process-wide state.
#ifndef KPATHS_STATE_GRAPH_STATE_GRAPH_H
#define KPATHS_STATE_GRAPH_STATE_GRAPH_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "list_graph/graph.h"

// The digit d is written as the character '0' + d. States end up in "a~b"
// arc labels, so the largest base whose state names are fit for them is
// the one below the base whose digits include "~" (the digit 78); digit
// strings on their own stay printable ASCII up to one base more.
const int maxLabelBase = '~' - '0';
const int maxTextBase = '~' - '0' + 1;

namespace oxa {

// Thrown by value; the text is in the public field message.
class Exception {
 public:
  std::string message;

  explicit Exception(std::string text) : message(std::move(text)) {}
  const std::string& what() const { return message; }
};

// Digit strings of `length` positions in base `base`, position 0 the least
// significant. The text of a string holds one character per position, in
// position order, '0' + digit each, so digits from 10 up render as ':' ';' ...
class NumberGenerator {
 public:
  // Enumerates the strings with exactly nonZeros non-zero digits; the digits
  // are zero until the first next() or first(). Throws oxa::Exception for a
  // base outside 2..128, a negative length, or nonZeros outside 0..length.
  NumberGenerator(int length, int base, int nonZeros);
  // Starts at the string whose text is the first `length` characters of text.
  // Throws oxa::Exception for a bad base or length, a null text, a text that
  // ends before `length` characters, or a character outside the base.
  NumberGenerator(int length, int base, const char* text);
  NumberGenerator(const NumberGenerator& other);
  NumberGenerator& operator=(const NumberGenerator& other);
  ~NumberGenerator();

  // The digit cells themselves (not terminated, not a copy).
  char* data() { return digits; }
  // Renders the digits into the generator's own buffer and returns it; every
  // call overwrites the same buffer. O(length).
  char* text();
  // Renders `length` digit cells into out, which holds length + 1 bytes.
  void dataToText(const char* cells, char* out) const;

  // The least string of the enumeration: nonZeros ones at the lowest places.
  NumberGenerator& first();
  // The next string in increasing numeric order; the first call after the
  // counting constructor gives first(). At the last string it changes
  // nothing. O(length), no allocation.
  NumberGenerator& next();
  // Whether next() would give a new string. O(length).
  bool hasNext() const;

  int firstIncreasableIndex() const;
  void resetLessSignificantNonZeroDigits(int n);
  int greatestNonZeroIndex() const;
  int firstZeroGreaterThanANonZeroIndex() const;
  // A recount of the non-zero cells, not the nonZeros of the enumeration.
  int nonZeroCount() const;
  // The lowest position below this generator's length where the two differ;
  // positions that other lacks count as differing. -1 if none differs.
  int firstDiff(const NumberGenerator& other) const;
  // A new, not started generator with the non-zero digit of rank i (rank 0
  // at the lowest position) set to zero and nonZeros one less. Throws
  // oxa::Exception when no non-zero digit has rank i. O(length).
  NumberGenerator neighbor(int i);

  int getLength() const { return length; }
  int getBase() const { return base; }
  int getNonZeros() const { return nonZeros; }
  bool isStarted() const { return started; }

 private:
  char* digits;   // `length` digit values (not characters)
  char* textBuf;  // length + 1 bytes, the last rendering
  int length;
  int base;
  int nonZeros;
  bool started;

  void allocateBuffers();
};

}  // namespace oxa

// Adds to graph, depth first, every state reachable from the generator's
// state by zeroing its non-zero digits one at a time: for each state S and
// each non-zero digit, an arc from the neighbour N (that digit zeroed) to S
// weighing -nodeSizes[S]. New states take consecutive indices from nextIndex
// and an entry false in expanded, which becomes true once S is done; states
// already expanded are not expanded again. Throws std::logic_error when
// expanded.size() != nextIndex, and std::out_of_range when an index does not
// have an arc list in graph, before writing anything for that state.
// O(states * length * log states); the depth is not bounded by the C stack.
void addToGraph(Graph& graph, NameMap& nameMap, std::map<std::string, double>& nodeSizes,
                oxa::NumberGenerator& generator, int& nextIndex, std::vector<bool>& expanded);

// Adds value to the size stored under name; the first value is stored as is.
void addNodeSize(std::map<std::string, double>& nodeSizes, std::string name, double value);

// Keeps the first weight given for the ordered pair (from, to).
void addEdge(std::map<std::string, std::map<std::string, double>>& edges, std::string from,
             std::string to, double weight);

// Erases every occurrence of ch. O(n).
void removeAllCharsFromString(std::string& text, char ch);
// Replaces every occurrence of from by to; to == '\0' erases them instead,
// and equal characters leave the text unchanged. O(n).
void replaceAll(std::string& text, char from, char to);
// Exchanges '0' and '1' through '_', so existing underscores become '0'.
void inversZeroOne(std::string& text);
// Does nothing.
void readAllProportions(const char* text);
// Characters other than '0' before the first zero byte.
int nonZeroCount(std::string text);
// Two capital hexadecimal digits, high half first.
std::string getHex(unsigned char byte);
// first becomes the running minimum and second the running maximum; strict
// comparisons, so a NaN value changes neither bound.
void setMaxMin(double value, double& first, double& second);
// n zero-filled buffers of size bytes from calloc, in an array from calloc.
// Release only with destroy. Throws std::bad_alloc (after releasing what it
// took) when calloc fails or size is negative.
char** allocate(int n, int size);
// Frees entries 0..n-1 of an array from allocate, then the array.
void destroy(char** buffers, int n);
// Copies source up to and including its terminator; returns destination.
char* my_strcpy(char* destination, const char* source);

#endif
