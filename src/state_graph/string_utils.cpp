#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

#include "state_graph/state_graph.h"

// Single passes give the same result as erasing or replacing the first
// occurrence again and again, without the quadratic cost.
void removeAllCharsFromString(std::string& text, char ch) {
  text.erase(std::remove(text.begin(), text.end(), ch), text.end());
}

void replaceAll(std::string& text, char from, char to) {
  // Equal characters would never run out of occurrences to replace.
  if (from == to) return;
  if (to == '\0') {
    removeAllCharsFromString(text, from);
    return;
  }
  std::replace(text.begin(), text.end(), from, to);
}

void inversZeroOne(std::string& text) {
  replaceAll(text, '1', '_');
  replaceAll(text, '0', '1');
  replaceAll(text, '_', '0');
}

void readAllProportions(const char*) {}

int nonZeroCount(std::string text) {
  int count = 0;
  for (char c : text) {
    if (c == '\0') break;
    if (c != '0') ++count;
  }
  return count;
}

std::string getHex(unsigned char byte) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string{digits[byte >> 4], digits[byte & 15]};
}

void setMaxMin(double value, double& first, double& second) {
  if (first > value) first = value;
  if (value > second) second = value;
}

char** allocate(int n, int size) {
  if (size < 0) throw std::bad_alloc();
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  // At least one byte each: calloc of zero bytes may legitimately give null.
  char** buffers = static_cast<char**>(std::calloc(count > 0 ? count : 1, sizeof(char*)));
  if (!buffers) throw std::bad_alloc();
  const std::size_t bytes = size > 0 ? static_cast<std::size_t>(size) : 1;
  for (std::size_t i = 0; i < count; ++i) {
    buffers[i] = static_cast<char*>(std::calloc(bytes, 1));
    if (!buffers[i]) {
      destroy(buffers, static_cast<int>(i));
      throw std::bad_alloc();
    }
  }
  return buffers;
}

void destroy(char** buffers, int n) {
  if (!buffers) return;
  for (int i = 0; i < n; ++i) std::free(buffers[i]);
  std::free(buffers);
}

char* my_strcpy(char* destination, const char* source) {
  char* out = destination;
  while ((*out++ = *source++) != '\0') {
  }
  return destination;
}
