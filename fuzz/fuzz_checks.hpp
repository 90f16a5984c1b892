// SPDX-License-Identifier: MIT
// Shared pieces of the fuzz targets: a reader that turns the fuzzer's bytes
// into values, and every decoding run on all paths with the decoder's
// guarantees checked. A violated guarantee traps, so libFuzzer keeps the input.
#ifndef TARVANE_FUZZ_CHECKS_HPP
#define TARVANE_FUZZ_CHECKS_HPP

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tarvane_test_support.hpp"

#define TARVANE_FUZZ_CHECK(condition)                                                           \
  do {                                                                                          \
    if (!(condition)) {                                                                         \
      std::fprintf(stderr, "guarantee violated: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      __builtin_trap();                                                                         \
    }                                                                                           \
  } while (0)

namespace tarvane_fuzz {

using namespace tarvane::test_support;

// Traps with the message unless it is empty.
inline void check_message(const std::string& fault) {
  if (!fault.empty()) {
    std::fprintf(stderr, "guarantee violated: %s\n", fault.c_str());
    __builtin_trap();
  }
}

// Reads values from the fuzzer's bytes; past the end every value is zero.
class byte_reader {
 public:
  byte_reader(const std::uint8_t* data, const std::size_t size) : data_(data), size_(size) {}

  bool exhausted() const { return position_ >= size_; }
  std::size_t remaining() const { return exhausted() ? 0 : size_ - position_; }

  std::uint8_t byte() { return exhausted() ? 0 : data_[position_++]; }

  std::uint32_t word() {
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k) value = (value << 8) | byte();
    return value;
  }

  std::uint64_t wide() {
    std::uint64_t value = 0;
    for (int k = 0; k < 8; ++k) value = (value << 8) | byte();
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// Decodes received with both kernel paths and the straightforward decoding,
// checks that they agree and that the result keeps the decoder's guarantees,
// and leaves the fast path's result in decoded.
template <std::size_t fec_length, std::size_t n>
bool decode_and_check(const codec<fec_length, n>& c, const typename codec<fec_length, n>::block_type& received,
                      const std::vector<std::size_t>& erasures, typename codec<fec_length, n>::block_type& decoded) {
  const decodings<fec_length, n> d = decode_every_path(c, received, erasures);
  check_message(d.disagreement());
  check_message(check_decoding(c, received, erasures, d.fast_result, d.fast));
  decoded = d.fast;
  return d.fast_result;
}

}  // namespace tarvane_fuzz

#endif
