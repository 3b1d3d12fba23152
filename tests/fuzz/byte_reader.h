// Reads the fuzzer's bytes front to back; past the end every read gives 0,
// so that every input decodes to some case.
#ifndef KPATHS_FUZZ_BYTE_READER_H
#define KPATHS_FUZZ_BYTE_READER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kfuzz {

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : p_(data), n_(size) {}
  uint8_t byte() {
    if (n_ == 0) return 0;
    --n_;
    return *p_++;
  }
  // A value from 0 to count - 1.
  int pick(int count) { return count <= 1 ? 0 : byte() % count; }
  bool flag() { return byte() & 1; }
  size_t left() const { return n_; }
  // The remaining bytes as text.
  std::string rest() {
    std::string s(reinterpret_cast<const char*>(p_), n_);
    p_ += n_;
    n_ = 0;
    return s;
  }

 private:
  const uint8_t* p_;
  size_t n_;
};

// A finding: print what was wrong and abort, so that libFuzzer keeps the input.
[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "FINDING: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace kfuzz

#endif
