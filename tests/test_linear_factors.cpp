// SPDX-License-Identifier: MIT
// Tests of the linear-factor kernel: the plain version and the SIMD versions
// this CPU runs against a product computed term by term with the field's
// multiplication, for rooms around whole registers, products short enough
// to stay in the low registers or running past the room, and polynomials
// filling their room on entry. Bytes past the room must come back zero, and
// nothing past the polynomial's bytes may be written.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <tarvane/galois/tarvane_galois_field.hpp>
#include <tarvane/galois/tarvane_galois_linear_factors.hpp>

#include "tarvane_test_support.hpp"

namespace {

using namespace tarvane::galois;

using tarvane::test_support::test_field;
using tarvane::test_support::test_products;
using tarvane::test_support::tested_simd_paths;

// poly times each (1 + f x), mod x^room, one coefficient at a time.
std::vector<std::uint8_t> multiply(std::vector<std::uint8_t> poly, const std::vector<std::uint8_t>& factors,
                                   const std::size_t room) {
  const field& gf = test_field();
  poly.resize(room, 0);
  for (const std::uint8_t f : factors) {
    for (std::size_t i = room; i-- > 1;) {
      poly[i] = static_cast<std::uint8_t>(poly[i] ^ gf.mul(f, poly[i - 1]));
    }
  }
  return poly;
}

constexpr std::size_t guard = 32;
constexpr std::uint8_t guard_value = 0xA5;

template <std::size_t room>
void check_room(const kernel_path path, std::mt19937& rng) {
  std::uniform_int_distribution<int> byte(0, 255);
  constexpr std::size_t bytes = linear_factors_bytes(room);

  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, room / 2, room}) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{31}, std::size_t{32}, std::size_t{33},
                                    std::size_t{64}, std::size_t{128}, std::size_t{255}}) {
      SCOPED_TRACE(std::string(kernel_path_name(path)) + ", room " + std::to_string(room) + ", size " +
                   std::to_string(size) + ", " + std::to_string(count) + " factors");

      std::vector<std::uint8_t> poly(size);
      for (std::uint8_t& c : poly) c = static_cast<std::uint8_t>(byte(rng));
      // Non-zero factors keep every coefficient up to the room non-zero
      // (a lost one shows); a zero one, the factor 1, comes last.
      std::vector<std::uint8_t> factors(count);
      for (std::uint8_t& f : factors) f = static_cast<std::uint8_t>(1 + byte(rng) % 255);
      if (count > 2) factors[1] = 0xFF;
      if (count >= 64) factors[count - 1] = 0;

      std::vector<std::uint8_t> expected = multiply(poly, factors, room);
      expected.resize(bytes, 0);

      std::vector<std::uint8_t> buffer(bytes + guard, guard_value);
      std::copy(poly.begin(), poly.end(), buffer.begin());
      std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(size), buffer.begin() + bytes, std::uint8_t{0});
      multiply_linear_factors<room>(path, buffer.data(), size, factors.data(), count, test_products(path));

      EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + bytes), expected);
      for (std::size_t i = bytes; i < bytes + guard; ++i) {
        ASSERT_EQ(buffer[i], guard_value) << "byte written past the polynomial";
      }
    }
  }
}

void check_rooms(const kernel_path path) {
  std::mt19937 rng(20261223u + static_cast<unsigned int>(path));
  // The decoder's rooms (fec_length, fec_length + 1) and the register edges.
  check_room<1>(path, rng);
  check_room<2>(path, rng);
  check_room<3>(path, rng);
  check_room<9>(path, rng);
  check_room<31>(path, rng);
  check_room<32>(path, rng);
  check_room<33>(path, rng);
  check_room<64>(path, rng);
  check_room<65>(path, rng);
  check_room<97>(path, rng);
  check_room<128>(path, rng);
  check_room<129>(path, rng);
  check_room<256>(path, rng);
}

TEST(LinearFactors, PlainVersionMatchesTermByTermProduct) { check_rooms(kernel_path::scalar); }

TEST(LinearFactors, SimdVersionsMatchTermByTermProduct) {
  if (tested_simd_paths().empty()) {
    GTEST_SKIP() << "this CPU runs no SIMD path";
  }
  for (const kernel_path path : tested_simd_paths()) {
    check_rooms(path);
  }
}

}  // namespace
