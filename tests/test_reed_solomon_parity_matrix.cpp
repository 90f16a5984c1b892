// SPDX-License-Identifier: MIT
// The parity matrix against the polynomial encoder: for several parity
// lengths, random messages held as bytes and as 32-bit symbols (whose high
// bits are ignored), on both kernel paths, parity() writes exactly the
// encoder's fec_length parity symbols and nothing after them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include <tarvane/galois/tarvane_galois_scalar_constants.hpp>
#include <tarvane/reed_solomon/tarvane_reed_solomon.hpp>
#include <tarvane/reed_solomon/tarvane_reed_solomon_parity_matrix.hpp>

#include "tarvane_test_support.hpp"

namespace {

using tarvane::galois::field;
using tarvane::galois::kernel_path;

constexpr std::size_t code_length = 255;
constexpr unsigned int first_root = 120;
// Nine coefficients for a field of degree 8, as the 8 and 9 given to the field constructor below
// say. The list is not symmetric, so its order matters.
const unsigned int primitive_polynomial[] = {1, 1, 1, 0, 0, 0, 0, 1, 1};

// Built on the first call and kept until the program ends, so the generator, encoder and matrices
// below can all be given the same field object.
const field& gf256() {
  static const field gf(8, 9, primitive_polynomial);
  return gf;
}

template <typename T>
class ParityMatrix : public ::testing::Test {};

using parity_lengths =
    ::testing::Types<std::integral_constant<std::size_t, 1>, std::integral_constant<std::size_t, 2>,
                     std::integral_constant<std::size_t, 16>, std::integral_constant<std::size_t, 20>,
                     std::integral_constant<std::size_t, 32>, std::integral_constant<std::size_t, 96>,
                     std::integral_constant<std::size_t, 128>>;
// The test framework calls GetName for each type in the list, so a failure names its parity
// length, as in fec_16, instead of a bare index.
struct parity_length_names {
  template <typename T>
  static std::string GetName(int) {
    return "fec_" + std::to_string(T::value);
  }
};
TYPED_TEST_SUITE(ParityMatrix, parity_lengths, parity_length_names);

TYPED_TEST(ParityMatrix, MatchesTheEncoderOnBothPaths) {
  constexpr std::size_t fec_length = TypeParam::value;
  constexpr std::size_t data_length = code_length - fec_length;
  using block_type = tarvane::reed_solomon::block<code_length, fec_length>;

  tarvane::galois::field_polynomial generator(gf256());
  ASSERT_TRUE(tarvane::make_sequential_root_generator_polynomial(gf256(), first_root, fec_length, generator));
  const tarvane::reed_solomon::encoder<code_length, fec_length> encoder(gf256(), generator);

  // The matrix is built from the roots themselves, the encoder from their product. Both must start
  // at first_root or they describe different codes. For fec_length 128 the last exponent is 120 +
  // 127 = 247, below 255, so no root repeats.
  std::vector<int> roots;
  for (std::size_t i = 0; i < fec_length; ++i)
    roots.push_back(gf256().alpha(first_root + static_cast<unsigned int>(i)));

  // Seeded once, outside the path loop: a run is repeatable, but each path gets messages of its
  // own.
  std::mt19937 rng(static_cast<std::uint32_t>(fec_length));

  // Paths this CPU does not run fall back to the plain one; the constants
  // are those of the path that runs.
  for (const kernel_path path : tarvane::test_support::every_kernel_path) {
    const auto products = tarvane::galois::share_scalar_constants(gf256(), tarvane::galois::resolve_kernel_path(path));
    const tarvane::reed_solomon::parity_matrix<code_length, fec_length> matrix(gf256(), roots, products, path);
    EXPECT_EQ(matrix.kernel(), tarvane::galois::resolve_kernel_path(path));

    for (int trial = 0; trial < 20; ++trial) {
      block_type code_block;
      std::vector<std::uint8_t> bytes(data_length);

      for (std::size_t j = 0; j < data_length; ++j) {
        const std::uint32_t symbol = static_cast<std::uint32_t>(rng());
        bytes[j] = static_cast<std::uint8_t>(symbol);
        // Trial 0 is the zero message, whose parity must be zero; the fills below differ from
        // zero, so a parity byte that was not written shows up.
        code_block.data[j] = (trial == 0) ? 0 : (symbol & 0xFF);
        if (trial == 0) bytes[j] = 0;
      }

      ASSERT_TRUE(encoder.encode(code_block));

      // High bits of the 32-bit symbols are ignored.
      std::vector<std::uint32_t> words(code_block.data.begin(), code_block.data.begin() + data_length);
      // The shift leaves the low byte alone: 0x3C may become 0xABCDEF3C and must still count as
      // 0x3C. The zero message gets high bits too.
      for (auto& w : words) w |= static_cast<std::uint32_t>(rng()) << 8;

      // Room to notice a store rounded up to a whole register: for fec_length 20, a 32-byte store
      // would overwrite entries 20 to 31.
      constexpr std::size_t guard = 40;
      std::vector<std::uint8_t> from_bytes(fec_length + guard, 0xA5);
      std::vector<std::uint8_t> from_words(fec_length + guard, 0x5A);
      matrix.parity(bytes.data(), from_bytes.data());
      matrix.parity(words.data(), from_words.data());

      for (std::size_t k = 0; k < fec_length; ++k) {
        // Row k belongs to code word position data_length + k; for fec_length 16, row 0 is
        // position 239.
        ASSERT_EQ(from_bytes[k], code_block.data[data_length + k]) << "path " << static_cast<int>(path) << " row " << k;
        ASSERT_EQ(from_words[k], code_block.data[data_length + k]) << "path " << static_cast<int>(path) << " row " << k;
      }

      for (std::size_t k = fec_length; k < fec_length + guard; ++k) {
        ASSERT_EQ(from_bytes[k], 0xA5);
        ASSERT_EQ(from_words[k], 0x5A);
      }
    }
  }
}

}  // namespace
