// Shared pieces of the fuzz targets: the codecs under test, a reader that
// turns the fuzzer's bytes into values, and the decoder's guarantees checked
// on every decoding. A violated guarantee traps, so libFuzzer keeps the input.
#ifndef TARVANE_FUZZ_CHECKS_HPP
#define TARVANE_FUZZ_CHECKS_HPP

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "reed_solomon/tarvane_reed_solomon.hpp"

#define TARVANE_FUZZ_CHECK(condition)                                                           \
  do {                                                                                          \
    if (!(condition)) {                                                                         \
      std::fprintf(stderr, "guarantee violated: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      __builtin_trap();                                                                         \
    }                                                                                           \
  } while (0)

namespace tarvane_fuzz {

using namespace tarvane;
using namespace tarvane::reed_solomon;

constexpr std::size_t code_length = 255;
constexpr unsigned int first_root_index = 120;

// x^8 + x^7 + x^2 + x + 1, coefficient of x^k at index k.
inline const galois::field& fuzz_field() {
  static const unsigned int coefficients[] = {1, 1, 1, 0, 0, 0, 0, 1, 1};
  static const galois::field gf(8, 9, coefficients);
  return gf;
}

inline galois::field_polynomial generator_for(const std::size_t fec_length) {
  galois::field_polynomial generator(fuzz_field());
  TARVANE_FUZZ_CHECK(make_sequential_root_generator_polynomial(fuzz_field(), first_root_index, fec_length, generator));
  return generator;
}

// One configuration: its encoder, and decoders on the fastest and on the
// plain kernel path.
template <std::size_t fec_length>
struct codec {
  using block_type = block<code_length, fec_length>;
  using symbol = typename block_type::symbol_type;
  static constexpr std::size_t data_length = code_length - fec_length;

  encoder<code_length, fec_length> rs_encoder{fuzz_field(), generator_for(fec_length)};
  decoder<code_length, fec_length> fast{fuzz_field(), first_root_index};
  decoder<code_length, fec_length> plain{fuzz_field(), first_root_index, galois::kernel_path::scalar};

  static const codec& instance() {
    static const codec c;
    return c;
  }

  codec() {
    const galois::field& gf = fuzz_field();
    for (std::size_t i = 0; i < 2 * 255; ++i) {
      exp_[i] = static_cast<std::uint8_t>(gf.alpha(static_cast<unsigned int>(i % 255)));
    }
    for (unsigned int v = 1; v < 256; ++v) {
      log_[v] = static_cast<std::uint16_t>(gf.index(v));
    }
  }

  // Independent of the decoder and of the encoder: a code word vanishes at
  // every generator root alpha^(b + i), evaluated here by Horner's rule on
  // the symbols' low 8 bits. Left out of the coverage instrumentation, which
  // would otherwise make it the costliest part of every run.
  __attribute__((no_sanitize("coverage"))) bool is_code_word(const block_type& word) const {
    for (std::size_t i = 0; i < fec_length; ++i) {
      const std::size_t root_log = (first_root_index + i) % 255;
      std::uint8_t value = 0;
      for (std::size_t j = 0; j < code_length; ++j) {
        const std::uint8_t shifted = (value == 0) ? 0 : exp_[log_[value] + root_log];
        value = static_cast<std::uint8_t>(shifted ^ (word.data[j] & 0xFF));
      }
      if (value != 0) return false;
    }
    return true;
  }

 private:
  std::uint8_t exp_[2 * 255] = {};
  std::uint16_t log_[256] = {};
};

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

template <typename block_type>
bool same_decoding(const block_type& a, const bool a_result, const block_type& b, const bool b_result) {
  return a_result == b_result && a.data == b.data && a.errors_detected == b.errors_detected &&
         a.errors_corrected == b.errors_corrected && a.zero_numerators == b.zero_numerators &&
         a.unrecoverable == b.unrecoverable;
}

// Decodes received with both kernel paths and the straightforward decoding,
// checks that they agree and that the result keeps the decoder's guarantees,
// and leaves the fast path's result in decoded.
template <std::size_t fec_length>
bool decode_and_check(const codec<fec_length>& c, const typename codec<fec_length>::block_type& received,
                      const std::vector<std::size_t>& erasures, typename codec<fec_length>::block_type& decoded) {
  using block_type = typename codec<fec_length>::block_type;
  using symbol = typename codec<fec_length>::symbol;

  decoded = received;
  block_type plain = received;
  block_type straightforward = received;
  const bool result = c.fast.decode(decoded, erasures);
  const bool plain_result = c.plain.decode(plain, erasures);
  const bool straightforward_result = c.fast.decode_straightforward(straightforward, erasures);
  TARVANE_FUZZ_CHECK(same_decoding(decoded, result, straightforward, straightforward_result));
  TARVANE_FUZZ_CHECK(same_decoding(decoded, result, plain, plain_result));

  // Lists too long or out of range are refused before anything else.
  bool refused_list = erasures.size() > fec_length;
  std::vector<bool> listed(code_length, false);
  std::size_t distinct = 0;
  for (const std::size_t p : erasures) {
    if (p >= code_length) {
      refused_list = true;
    } else if (!listed[p]) {
      listed[p] = true;
      ++distinct;
    }
  }
  if (refused_list) {
    TARVANE_FUZZ_CHECK(!result);
    TARVANE_FUZZ_CHECK(decoded.errors_detected == 0);
  } else if (c.is_code_word(received)) {
    // Zero syndromes: accepted as it is, whatever the erasures.
    TARVANE_FUZZ_CHECK(result);
    TARVANE_FUZZ_CHECK(decoded.errors_detected == 0);
  }

  if (result) {
    TARVANE_FUZZ_CHECK(c.is_code_word(decoded));
    TARVANE_FUZZ_CHECK(!decoded.unrecoverable);
    TARVANE_FUZZ_CHECK(decoded.errors_corrected + decoded.zero_numerators == decoded.errors_detected);
    std::size_t changed = 0;
    for (std::size_t j = 0; j < code_length; ++j) {
      if (decoded.data[j] != received.data[j]) {
        ++changed;
        // The correction acts on the low bits only.
        TARVANE_FUZZ_CHECK((decoded.data[j] & ~symbol{0xFF}) == (received.data[j] & ~symbol{0xFF}));
      }
    }
    TARVANE_FUZZ_CHECK(changed == decoded.errors_corrected);
    if (decoded.errors_detected > 0) {
      // Capacity: twice the errors beyond the erasures, plus the erasures.
      TARVANE_FUZZ_CHECK(decoded.errors_detected >= distinct);
      TARVANE_FUZZ_CHECK(2 * decoded.errors_detected - distinct <= fec_length);
    }
  } else {
    TARVANE_FUZZ_CHECK(decoded.data == received.data);
    TARVANE_FUZZ_CHECK(decoded.unrecoverable);
    TARVANE_FUZZ_CHECK(decoded.errors_corrected == 0);
    TARVANE_FUZZ_CHECK(decoded.zero_numerators == 0);
    TARVANE_FUZZ_CHECK(decoded.errors_detected <= code_length);
  }
  return result;
}

}  // namespace tarvane_fuzz

#endif
