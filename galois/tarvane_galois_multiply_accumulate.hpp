// The codec's hot kernel: a GF(2^8) matrix-vector product
//
//    out[i] ^= sum over j of column_j[i] * scalar_j      (i < 16 * chunks)
//
// where the columns are constants prepared once and the scalars are symbols
// of the word being decoded. It computes syndromes, re-encoded parity and
// polynomial values at every field element.
//
// Columns are stored split into nibbles, 32 bytes per group of 16 rows: the
// low nibbles of the 16 entries, then their high nibbles. A scalar s comes
// with its nibble product table, 32 bytes: s * n, then s * (n << 4), for
// n = 0 .. 15. One byte shuffle of that table by a column group gives the
// products with the low nibbles in the low half and with the high nibbles in
// the high half; their XOR is the product with the whole entry.
//
// The plain version runs on every CPU and is the reference the AVX2 version
// is tested against; which one runs is chosen at run time.
#ifndef TARVANE_GALOIS_MULTIPLY_ACCUMULATE_HPP
#define TARVANE_GALOIS_MULTIPLY_ACCUMULATE_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tarvane_galois_field.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TARVANE_GALOIS_HAVE_AVX2_KERNEL 1
#include <immintrin.h>
#endif

namespace tarvane {
namespace galois {

// Bytes per group of 16 rows in a split column, and per nibble product table.
constexpr std::size_t nibble_group_bytes = 32;

enum class kernel_path {
  automatic,  // the fastest path this CPU runs
  scalar,     // the plain version
  avx2        // the AVX2 version; falls back to scalar where the CPU lacks AVX2
};

inline bool cpu_has_avx2() {
#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

inline bool use_avx2(const kernel_path path) { return (path != kernel_path::scalar) && cpu_has_avx2(); }

// Nibble product tables of every value of a field of power 8 or less:
// 256 tables of 32 bytes, 32-byte aligned.
class nibble_products {
 public:
  explicit nibble_products(const field& gfield) : storage_(256 * nibble_group_bytes + 32, 0) {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(storage_.data());
    tables_ = storage_.data() + ((32 - (address & 31)) & 31);

    const int values = static_cast<int>(gfield.size()) + 1;

    for (int s = 0; s < values; ++s) {
      for (int n = 0; n < 16; ++n) {
        const int high = n << 4;
        tables_[s * nibble_group_bytes + n] = static_cast<std::uint8_t>((n < values) ? gfield.mul(s, n) : 0);
        tables_[s * nibble_group_bytes + 16 + n] = static_cast<std::uint8_t>((high < values) ? gfield.mul(s, high) : 0);
      }
    }
  }

  nibble_products(const nibble_products&) = delete;
  nibble_products& operator=(const nibble_products&) = delete;

  inline const std::uint8_t* table(const std::size_t s) const { return tables_ + s * nibble_group_bytes; }

 private:
  std::vector<std::uint8_t> storage_;
  std::uint8_t* tables_;
};

// A set of constant columns in split form, 32-byte aligned: column j, row i
// is entry(j, i) for rows below the given count and zero above.
class split_columns {
 public:
  split_columns() : groups_(0), columns_(0), data_(nullptr) {}

  template <typename Entry>
  split_columns(const std::size_t columns, const std::size_t rows, Entry entry)
      : groups_((rows + 15) / 16), columns_(columns), storage_(columns * groups_ * nibble_group_bytes + 32, 0) {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(storage_.data());
    data_ = storage_.data() + ((32 - (address & 31)) & 31);

    for (std::size_t j = 0; j < columns; ++j) {
      for (std::size_t i = 0; i < rows; ++i) {
        const std::uint8_t v = static_cast<std::uint8_t>(entry(j, i));
        std::uint8_t* group = data_ + (j * groups_ + i / 16) * nibble_group_bytes;
        group[i % 16] = static_cast<std::uint8_t>(v & 0x0F);
        group[16 + i % 16] = static_cast<std::uint8_t>(v >> 4);
      }
    }
  }

  split_columns(split_columns&&) = default;
  split_columns& operator=(split_columns&&) = default;

  inline std::size_t groups() const { return groups_; }
  inline std::size_t columns() const { return columns_; }
  inline std::size_t stride() const { return groups_ * nibble_group_bytes; }
  inline const std::uint8_t* data() const { return data_; }

 private:
  std::size_t groups_;
  std::size_t columns_;
  std::vector<std::uint8_t> storage_;
  std::uint8_t* data_;
};

// The plain version: out gets 16 * groups rows, XORed into what it holds.
template <std::size_t groups, typename Symbol>
inline void multiply_accumulate_scalar(const Symbol* scalars, const std::size_t count, const std::uint8_t* columns,
                                       const std::size_t stride, const nibble_products& products, std::uint8_t* out) {
  for (std::size_t j = 0; j < count; ++j) {
    const std::uint8_t* table = products.table(static_cast<std::size_t>(scalars[j] & 0xFF));
    const std::uint8_t* column = columns + j * stride;

    for (std::size_t g = 0; g < groups; ++g) {
      const std::uint8_t* group = column + g * nibble_group_bytes;

      for (std::size_t l = 0; l < 16; ++l) {
        out[g * 16 + l] ^= static_cast<std::uint8_t>(table[group[l]] ^ table[16 + group[16 + l]]);
      }
    }
  }
}

#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)

template <std::size_t groups, typename Symbol>
__attribute__((target("avx2"))) inline void multiply_accumulate_avx2(const Symbol* scalars, const std::size_t count,
                                                                     const std::uint8_t* columns,
                                                                     const std::size_t stride,
                                                                     const nibble_products& products,
                                                                     std::uint8_t* out) {
  static_assert((groups >= 1) && (groups <= 8), "at most 8 row groups stay in registers");

  // Fully unrolled so that the accumulators live in registers.
  __m256i acc[groups];

#pragma GCC unroll 8
  for (std::size_t g = 0; g < groups; ++g) {
    acc[g] = _mm256_setzero_si256();
  }

#pragma GCC unroll 4
  for (std::size_t j = 0; j < count; ++j) {
    const __m256i table = _mm256_load_si256(
        reinterpret_cast<const __m256i*>(products.table(static_cast<std::size_t>(scalars[j] & 0xFF))));
    const std::uint8_t* column = columns + j * stride;

#pragma GCC unroll 8
    for (std::size_t g = 0; g < groups; ++g) {
      const __m256i nibbles = _mm256_load_si256(reinterpret_cast<const __m256i*>(column + g * nibble_group_bytes));
      acc[g] = _mm256_xor_si256(acc[g], _mm256_shuffle_epi8(table, nibbles));
    }
  }

#pragma GCC unroll 8
  for (std::size_t g = 0; g < groups; ++g) {
    const __m128i folded = _mm_xor_si128(_mm256_castsi256_si128(acc[g]), _mm256_extracti128_si256(acc[g], 1));
    __m128i* target = reinterpret_cast<__m128i*>(out + g * 16);
    _mm_storeu_si128(target, _mm_xor_si128(_mm_loadu_si128(target), folded));
  }
}

#endif

// The one entry point: runs the AVX2 version when asked for and available.
template <std::size_t groups, typename Symbol>
inline void multiply_accumulate(const bool avx2, const Symbol* scalars, const std::size_t count,
                                const std::uint8_t* columns, const std::size_t stride, const nibble_products& products,
                                std::uint8_t* out) {
#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)
  if (avx2) {
    multiply_accumulate_avx2<groups>(scalars, count, columns, stride, products, out);
    return;
  }
#else
  (void)avx2;
#endif
  multiply_accumulate_scalar<groups>(scalars, count, columns, stride, products, out);
}

}  // namespace galois
}  // namespace tarvane

#endif
