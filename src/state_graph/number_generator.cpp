/*
 * Steps through the strings of a fixed length and base that have a given number of non-zero
 * digits, and makes the strings that differ from a given one by a single digit set to zero.
 * Position 0 is the least significant digit and the first character of the text. A generator built
 * from a count starts with all cells zero and takes its first string from the first next(); one
 * built from text already stands on a string. Stepping changes the cells only, and text() renders
 * them on request.
 */
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "state_graph/state_graph.h"

namespace oxa {

namespace {

// Digit cells are signed 8-bit, so a base above 128 has digits they cannot hold.
void checkShape(int length, int base) {
  if (base < 2 || base > 128)
    throw Exception("NumberGenerator: base " + std::to_string(base) +
                    " is outside 2 to 128");
  // Must come before allocateBuffers, where a negative length cast to size_t would ask for an
  // enormous array.
  if (length < 0)
    throw Exception("NumberGenerator: length " + std::to_string(length) + " is negative");
}

// Read as unsigned so that every digit up to 127 survives a round trip
// through its rendering ('0' + 127 is above the signed char range).
int digitOf(char c) { return static_cast<unsigned char>(c) - '0'; }

}  // namespace

// Overwrites both pointers without freeing them, so it is for constructors only. The unique_ptrs
// matter because a constructor that throws never runs the destructor: if the second allocation
// fails, the first is still freed.
void NumberGenerator::allocateBuffers() {
  std::unique_ptr<char[]> cells(new char[static_cast<std::size_t>(length)]());
  std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(length) + 1]());
  digits = cells.release();
  textBuf = buffer.release();
}

NumberGenerator::NumberGenerator(int digitCount, int radix, int nonZeroDigits)
    : digits(nullptr),
      textBuf(nullptr),
      length(digitCount),
      base(radix),
      nonZeros(nonZeroDigits),
      started(false) {
  checkShape(length, base);
  if (nonZeros < 0 || nonZeros > length)
    throw Exception("NumberGenerator: nonZeros " + std::to_string(nonZeros) +
                    " is outside 0 to the length " + std::to_string(length));
  allocateBuffers();
}

// Sets started, so next() moves on from the given digits instead of replacing them with first().
// Characters after the first digitCount are ignored.
NumberGenerator::NumberGenerator(int digitCount, int radix, const char* text)
    : digits(nullptr), textBuf(nullptr), length(digitCount), base(radix), nonZeros(0),
      started(true) {
  checkShape(length, base);
  if (!text) throw Exception("NumberGenerator: the text is null");
  // Checked before anything is allocated, and never read past a terminator.
  for (int p = 0; p < length; ++p) {
    if (text[p] == '\0')
      throw Exception("NumberGenerator: the text ends at position " + std::to_string(p) +
                      ", before the length " + std::to_string(length));
    int d = digitOf(text[p]);
    if (d < 0 || d >= base)
      throw Exception("NumberGenerator: character code " +
                      std::to_string(static_cast<unsigned char>(text[p])) + " at position " +
                      std::to_string(p) + " gives the digit " + std::to_string(d) +
                      ", outside 0 to " + std::to_string(base - 1));
  }
  allocateBuffers();
  for (int p = 0; p < length; ++p) {
    digits[p] = static_cast<char>(digitOf(text[p]));
    if (digits[p] != 0) ++nonZeros;
  }
}

NumberGenerator::NumberGenerator(const NumberGenerator& other)
    : digits(nullptr),
      textBuf(nullptr),
      length(other.length),
      base(other.base),
      nonZeros(other.nonZeros),
      started(other.started) {
  allocateBuffers();
  std::memcpy(digits, other.digits, static_cast<std::size_t>(length));
  std::memcpy(textBuf, other.textBuf, static_cast<std::size_t>(length) + 1);
}

NumberGenerator& NumberGenerator::operator=(const NumberGenerator& other) {
  if (this == &other) return *this;
  // Allocate first: if that fails, this generator is left as it was.
  const std::size_t n = static_cast<std::size_t>(other.length);
  std::unique_ptr<char[]> cells(new char[n]);
  std::unique_ptr<char[]> buffer(new char[n + 1]);
  std::memcpy(cells.get(), other.digits, n);
  std::memcpy(buffer.get(), other.textBuf, n + 1);
  // Nothing from here on can throw, so the old arrays can go.
  delete[] digits;
  delete[] textBuf;
  digits = cells.release();
  textBuf = buffer.release();
  length = other.length;
  base = other.base;
  nonZeros = other.nonZeros;
  started = other.started;
  return *this;
}

NumberGenerator::~NumberGenerator() {
  delete[] digits;
  delete[] textBuf;
}

// The pointer is to the generator's own buffer: the next text() call rewrites it, and assignment
// or destruction frees it.
char* NumberGenerator::text() {
  dataToText(digits, textBuf);
  return textBuf;
}

void NumberGenerator::dataToText(const char* cells, char* out) const {
  for (int p = 0; p < length; ++p) out[p] = static_cast<char>('0' + cells[p]);
  out[length] = '\0';
}

// Leaves started alone; next() sets it before coming here.
NumberGenerator& NumberGenerator::first() {
  for (int p = 0; p < length; ++p) digits[p] = p < nonZeros ? 1 : 0;
  return *this;
}

// With length 3, base 3 and two non-zero digits the order begins 110, 210, 120, 220, 101, 201,
// 011. From 220, p is 2: the 2 at position 1 is cleared, position 2 becomes 1, and the digit left
// below is reset to 1, giving 101. At the last string the call changes nothing, so loops must ask
// hasNext().
NumberGenerator& NumberGenerator::next() {
  if (!started) {
    started = true;
    return first();
  }
  int p = firstIncreasableIndex();
  if (p == -1) return *this;
  // Only reached when every non-zero digit below p is base - 1: the one just
  // below moves up, keeping the count of non-zero digits.
  if (p > 0 && digits[p] == 0) digits[p - 1] = 0;
  ++digits[p];
  resetLessSignificantNonZeroDigits(p);
  return *this;
}

bool NumberGenerator::hasNext() const {
  if (!started) return true;
  if (firstIncreasableIndex() != -1) return true;
  return firstZeroGreaterThanANonZeroIndex() != -1;
}

// A zero counts as increasable only after a non-zero digit, since raising it takes over the digit
// just below. With all cells zero the result is -1, so a count of 0 yields exactly one string.
int NumberGenerator::firstIncreasableIndex() const {
  bool nonZeroSeen = false;
  for (int p = 0; p < length; ++p) {
    const signed char d = static_cast<signed char>(digits[p]);
    if (d != 0) nonZeroSeen = true;
    if (d < base - 1 && nonZeroSeen) return p;
  }
  return -1;
}

// Packs the non-zero digits below n into the lowest positions as ones, the smallest arrangement
// with the same count: 02 becomes 10.
void NumberGenerator::resetLessSignificantNonZeroDigits(int n) {
  if (n <= 0) return;
  if (n > length) n = length;
  int m = 0;
  for (int p = 0; p < n; ++p)
    if (digits[p] != 0) ++m;
  for (int p = 0; p < n; ++p) digits[p] = p < m ? 1 : 0;
}

int NumberGenerator::greatestNonZeroIndex() const {
  for (int p = length - 1; p >= 0; --p)
    if (digits[p] != 0) return p;
  return -1;
}

int NumberGenerator::firstZeroGreaterThanANonZeroIndex() const {
  for (int p = 0; p + 1 < length; ++p)
    if (digits[p] != 0 && digits[p + 1] == 0) return p + 1;
  return -1;
}

// Counts the cells, not the nonZeros member: before the first next() of a generator built from a
// count this is 0.
int NumberGenerator::nonZeroCount() const {
  int count = 0;
  for (int p = 0; p < length; ++p)
    if (digits[p] != 0) ++count;
  return count;
}

// Walks this generator's length only: 123 against 12 gives 2, but 12 against 123 gives -1.
int NumberGenerator::firstDiff(const NumberGenerator& other) const {
  for (int p = 0; p < length; ++p)
    if (p >= other.length || digits[p] != other.digits[p]) return p;
  return -1;
}

// i is a rank among the non-zero digits, counted from 0 at position 0: for 1021, i = 1 picks
// position 2 and gives 1001. A negative i, or one not below nonZeroCount(), throws.
NumberGenerator NumberGenerator::neighbor(int i) {
  int position = -1;
  int rank = 0;
  for (int p = 0; p < length && position < 0; ++p) {
    if (digits[p] == 0) continue;
    if (rank == i) position = p;
    ++rank;
  }
  if (position < 0) {
    // Built as a string, so a long text is never cut off or overrun.
    std::string message = "no neighbor at non zero degit given. number: ";
    message += text();
    message += "\t input: ";
    message += std::to_string(i);
    throw Exception(std::move(message));
  }
  // The result is not marked started, so its copied digits hold only until next() is called on it,
  // which would begin again at first().
  NumberGenerator result(length, base, nonZeros - 1);
  std::memcpy(result.digits, digits, static_cast<std::size_t>(length));
  result.digits[position] = 0;
  return result;
}

}  // namespace oxa
