// SPDX-License-Identifier: MIT
// The systematic parity of a code over GF(2^8) as a matrix: the code words
// are the words that vanish at the generator's roots, so the parity of a
// message is the sum of the parities of its symbols, x^d mod g(x) for the
// degree d of each message position. The columns are built once, from the
// generator's roots (the decoder) or its coefficients (the encoder), in the
// split form the multiply-accumulate kernel reads, and parity() is one pass
// of that kernel over the message. For many parity symbols, on a kernel set
// with a fast shift register (AVX2), it is the
// shift register of the last 16 columns (x^(fec_length + 15) .. x^fec_length
// mod g(x)) run over the message 16 symbols a step: the same parity, from
// columns that stay in the L1 data cache. On a kernel set with a fast
// code-word check (AVX-512 + GFNI) parity() is that check's sums without the
// parity symbols (galois::parity, on parity_check_constants): every parity
// symbol of a few message positions per product, from constants of 16 KB at
// most. For many byte words at once, on a kernel set that says it pays
// (galois::matrix_words_from: AVX-512BW), parity_words takes them in groups
// through their columns (galois::matrix_words, on the matrix itself).
//
// Block layout: message position j (j < data_length) is the coefficient of
// x^(code_length - 1 - j), parity symbol k (block position data_length + k)
// that of x^(fec_length - 1 - k).
#ifndef TARVANE_REED_SOLOMON_PARITY_MATRIX_HPP
#define TARVANE_REED_SOLOMON_PARITY_MATRIX_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "../galois/tarvane_galois_byte_tables.hpp"
#include "../galois/tarvane_galois_column_constants.hpp"
#include "../galois/tarvane_galois_field.hpp"
#include "../galois/tarvane_galois_kernel_path.hpp"
#include "../galois/tarvane_galois_kernel_sets.hpp"
#include "../galois/tarvane_galois_parity_check.hpp"
#include "../galois/tarvane_galois_scalar_constants.hpp"
#include "../galois/tarvane_galois_shift_register.hpp"

namespace tarvane {
namespace reed_solomon {

template <std::size_t code_length, std::size_t fec_length>
class parity_matrix {
 public:
  static_assert((fec_length >= 1) && (fec_length < code_length), "a code word needs parity and message symbols");
  static_assert(fec_length <= 128, "the parity kernel keeps at most 128 rows in registers");

  static constexpr std::size_t data_length = code_length - fec_length;

  // gfield has power 8; roots are the fec_length roots of the generator,
  // g(x) = (x + roots[0]) ... (x + roots[fec_length - 1]). products are
  // gfield's nibble product tables, shared with their other users.
  parity_matrix(const galois::field& gfield, const std::vector<int>& roots,
                std::shared_ptr<const galois::scalar_constants> products,
                const galois::kernel_path path = galois::kernel_path::automatic)
      : products_(std::move(products)),
        path_(galois::resolve_kernel_path(path)),
        shift_register_(galois::fast_shift_register(path_)) {
    const galois::byte_tables tables(gfield);

    std::vector<std::uint8_t> generator(fec_length + 1, 0);
    generator[0] = 1;

    for (std::size_t i = 0; i < fec_length; ++i) {
      const std::uint8_t root = static_cast<std::uint8_t>(roots[i]);

      for (std::size_t k = i + 1; k > 0; --k) {
        generator[k] = static_cast<std::uint8_t>(generator[k - 1] ^ tables.mul(root, generator[k]));
      }

      generator[0] = tables.mul(root, generator[0]);
    }

    build(gfield, tables, generator);
  }

  // The same from the generator's fec_length + 1 coefficients, coefficient i
  // belonging to x^i; the top one must not be zero.
  parity_matrix(const galois::field& gfield, const std::vector<std::uint8_t>& generator,
                std::shared_ptr<const galois::scalar_constants> products,
                const galois::kernel_path path = galois::kernel_path::automatic)
      : products_(std::move(products)),
        path_(galois::resolve_kernel_path(path)),
        shift_register_(galois::fast_shift_register(path_)) {
    build(gfield, galois::byte_tables(gfield), generator);
  }

  parity_matrix(const parity_matrix&) = delete;
  parity_matrix& operator=(const parity_matrix&) = delete;

  // Writes the fec_length parity bytes of the data_length message symbols
  // (their low bytes) to parity_out, in block order.
  template <typename Symbol>
  void parity(const Symbol* message, std::uint8_t* parity_out) const {
    if (by_byte_) {
      galois::parity<fec_length, data_length>(path_, message, *by_byte_, parity_out);
      return;
    }

    alignas(32) std::uint8_t rows[16 * groups];

    if constexpr (uses_shift_register) {
      if (shift_register_) {
        galois::shift_register_remainder<groups>(
            path_, message, data_length,
            columns_.data() + (data_length - galois::shift_register_step) * columns_.stride(), *products_, rows);
        std::memcpy(parity_out, rows, fec_length);
        return;
      }
    }

    std::memset(rows, 0, sizeof(rows));

    galois::multiply_accumulate<groups>(path_, message, data_length, columns_.data(), columns_.stride(), *products_,
                                        rows);
    std::memcpy(parity_out, rows, fec_length);
  }

  // The parity of count byte words in place, word k at words + k * stride:
  // its data_length message bytes first, its fec_length parity bytes
  // written after them.
  void parity_words(std::uint8_t* words, const std::size_t count, const std::size_t stride) const {
    if (by_byte_) {
      galois::parity_words<fec_length, data_length>(path_, words, count, stride, *by_byte_);
      return;
    }

    if (by_columns(count)) {
      galois::matrix_words<fec_length, data_length>(path_, words, count, stride, coefficients_.data(), *products_);
      return;
    }

    for (std::size_t k = 0; k < count; ++k) {
      parity(words + k * stride, words + k * stride + data_length);
    }
  }

  // The matrix from the generator's fec_length + 1 coefficients (the top
  // one not zero): entry k * data_length + j is the coefficient of message
  // symbol j in parity symbol k, block order, the coefficient of
  // x^(fec_length - 1 - k) in x^(code_length - 1 - j) mod g(x).
  static std::vector<std::uint8_t> coefficients(const galois::byte_tables& tables,
                                                const std::vector<std::uint8_t>& generator) {
    // x^fec_length mod g(x) = (g(x) - top x^fec_length) / top; each further
    // power is the one before times x, reduced the same way.
    const std::uint8_t top = generator[fec_length];
    std::vector<std::uint8_t> current(fec_length, 0);

    for (std::size_t k = 0; k < fec_length; ++k) {
      current[k] = tables.div(generator[k], top);
    }

    std::vector<std::uint8_t> c(fec_length * data_length, 0);

    // current is x^d mod g(x), from d = fec_length upwards: the column of
    // message symbol j = code_length - 1 - d.
    for (std::size_t d = fec_length; d < code_length; ++d) {
      const std::size_t j = code_length - 1 - d;

      for (std::size_t k = 0; k < fec_length; ++k) {
        c[k * data_length + j] = current[fec_length - 1 - k];
      }

      const std::uint8_t carry = tables.div(current[fec_length - 1], top);

      for (std::size_t k = fec_length - 1; k > 0; --k) {
        current[k] = static_cast<std::uint8_t>(current[k - 1] ^ tables.mul(carry, generator[k]));
      }

      current[0] = tables.mul(carry, generator[0]);
    }

    return c;
  }

  // The kernel path the product runs on.
  inline galois::kernel_path kernel() const { return path_; }
  inline const galois::column_constants& columns() const { return columns_; }
  // Whether parity() runs on the code-word check's constants.
  inline bool by_byte() const { return by_byte_ != nullptr; }
  // The kernel call parity() comes down to for bytes there; empty
  // otherwise.
  galois::parity_call<std::uint8_t> byte_parity() const {
    galois::parity_call<std::uint8_t> call;
    if (by_byte_) {
      call.kernel = galois::parity_kernel<fec_length, data_length, std::uint8_t>(path_, *by_byte_);
      call.constants = by_byte_.get();
    }
    return call;
  }
  // Whether parity_words takes count words together through their columns
  // (galois::matrix_words), which beats each word's own parity there.
  inline bool by_columns(const std::size_t count) const { return (columns_from_ != 0) && (count >= columns_from_); }

 private:
  static constexpr std::size_t groups = (fec_length + 15) / 16;
  // From this many row groups (more than 80 parity symbols) the whole set
  // of columns crowds the L1 data cache (30 KB and more) beside the words
  // streaming through it, and on AVX2 the shift register, which reads the
  // same 16 columns at every step, comes out ahead; with fewer, the wait of
  // each step for the one before costs more than it saves. Only a kernel
  // set whose shift register is fast takes it.
  static constexpr std::size_t shift_register_groups = 6;
  static constexpr bool uses_shift_register =
      (groups >= shift_register_groups) && (data_length >= galois::shift_register_step);

  void build(const galois::field& gfield, const galois::byte_tables& tables,
             const std::vector<std::uint8_t>& generator) {
    const std::vector<std::uint8_t> c = coefficients(tables, generator);
    const auto entry = [&](const std::size_t k, const std::size_t j) { return c[k * data_length + j]; };

    if (galois::fast_parity_check(path_)) {
      by_byte_.reset(new galois::parity_check_constants(gfield, fec_length, data_length, entry, true));
      if (by_byte_->products_by_byte()) return;
      by_byte_.reset();
    }

    columns_ = galois::prepare_columns(path_, data_length, fec_length,
                                       [&](const std::size_t j, const std::size_t k) { return entry(k, j); });

    columns_from_ = galois::matrix_words_from(path_, fec_length);
    if (columns_from_ != 0) coefficients_ = c;
  }

  std::shared_ptr<const galois::scalar_constants> products_;
  galois::kernel_path path_;
  bool shift_register_;
  galois::column_constants columns_;
  std::unique_ptr<const galois::parity_check_constants> by_byte_;
  // The matrix itself, for matrix_words from columns_from_ words on.
  std::size_t columns_from_ = 0;
  std::vector<std::uint8_t> coefficients_;
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
