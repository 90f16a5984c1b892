// SPDX-License-Identifier: MIT
// Tests of the Galois field tables: the known check values of GF(2^8)
// over x^8 + x^7 + x^2 + x + 1, every product, quotient and power against a
// carry-less multiplication done bit by bit, the hash that identifies a
// field, normalize, the negative-exponent branch of exp, field equality and
// the range of powers the constructor accepts.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <tarvane/galois/tarvane_galois_field.hpp>

#include "tarvane_test_support.hpp"

namespace {

using tarvane::galois::field;
using namespace tarvane::test_support;

// Bit mask of a polynomial's coefficients, the x^power bit included.
unsigned int polynomial_bits(const std::vector<unsigned int>& coefficients) {
  unsigned int bits = 0;
  for (std::size_t k = 0; k < coefficients.size(); ++k) {
    if (coefficients[k] != 0) bits |= 1U << k;
  }
  return bits;
}

// Shift-and-add multiplication reduced by the primitive polynomial: an
// independent way to get the product the tables should hold.
int reference_mul(int a, int b, const int power, const unsigned int poly_bits) {
  int product = 0;
  while (b != 0) {
    if ((b & 1) != 0) product ^= a;
    b >>= 1;
    a <<= 1;
    if ((a & (1 << power)) != 0) a ^= static_cast<int>(poly_bits);
  }
  return product;
}

// The identity hash of a coefficient list, written out from its definition.
std::uint32_t reference_hash(const std::vector<unsigned int>& coefficients) {
  std::uint32_t h = 0xAAAAAAAAU;
  for (std::size_t i = 0; i < coefficients.size(); ++i) {
    const std::uint32_t c = coefficients[i];
    if ((i % 2) == 0) {
      h += (h << 7) ^ (c * (h >> 3));
    } else {
      h += ~((h << 11) + (c ^ (h >> 5)));
    }
  }
  return h;
}

TEST(GaloisFieldCheckValues, AntilogTable) {
  struct entry {
    unsigned int i;
    int value;
  };
  const entry entries[] = {
      {0, 1},    {1, 2},    {2, 4},    {3, 8},   {4, 16},   {5, 32},   {6, 64},   {7, 128},   {8, 135},   {9, 137},
      {10, 149}, {11, 173}, {12, 221}, {13, 61}, {14, 122}, {15, 244}, {16, 111}, {120, 225}, {254, 195}, {255, 1},
  };
  for (const entry& e : entries) {
    EXPECT_EQ(test_field().alpha(e.i), e.value) << "alpha(" << e.i << ")";
  }
}

TEST(GaloisFieldCheckValues, LogTable) {
  struct entry {
    unsigned int v;
    int index;
  };
  const entry entries[] = {{0, -1}, {1, 0}, {2, 1}, {3, 99}, {5, 198}, {255, 183}};
  for (const entry& e : entries) {
    EXPECT_EQ(test_field().index(e.v), e.index) << "index(" << e.v << ")";
  }
}

TEST(GaloisFieldCheckValues, ProductQuotientAndPowerTables) {
  const field& gf = test_field();
  EXPECT_EQ(gf.mul(2, 3), 6);
  EXPECT_EQ(gf.mul(128, 2), 135);
  EXPECT_EQ(gf.mul(255, 255), 224);
  EXPECT_EQ(gf.div(1, 2), 195);
  EXPECT_EQ(gf.exp(2, 120), 225);
  EXPECT_EQ(gf.exp(2, 255), 1);
}

TEST(GaloisFieldCheckValues, HashOfBothPolynomials) {
  const field other(8, 9, other_field_coefficients);
  EXPECT_EQ(test_field().hash(), 0xA9D60B3BU);
  EXPECT_EQ(other.hash(), 0x23BE23CFU);
}

// The constructor refuses an empty coefficient list, so the hash of zero
// coefficients is checked on the written-out definition, which must also give
// both known values; the fields' hashes are then compared with it.
TEST(GaloisFieldCheckValues, HashDefinition) {
  EXPECT_EQ(reference_hash({}), 0xAAAAAAAAU);
  EXPECT_EQ(reference_hash({1, 1, 1, 0, 0, 0, 0, 1, 1}), 0xA9D60B3BU);
  EXPECT_EQ(reference_hash({1, 0, 1, 1, 1, 0, 0, 0, 1}), 0x23BE23CFU);

  const std::vector<unsigned int> gf16 = {1, 1, 0, 0, 1};
  const std::vector<unsigned int> gf128 = {1, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(field(4, gf16.size(), gf16.data()).hash(), reference_hash(gf16));
  EXPECT_EQ(field(7, gf128.size(), gf128.data()).hash(), reference_hash(gf128));
}

TEST(GaloisField, PowersOfAlphaAreTheNonZeroValuesOnce) {
  const field& gf = test_field();
  std::set<int> seen;
  for (unsigned int i = 0; i < gf.size(); ++i) {
    const int v = gf.alpha(i);
    ASSERT_GT(v, 0) << "alpha(" << i << ")";
    ASSERT_LE(v, 255) << "alpha(" << i << ")";
    seen.insert(v);
    EXPECT_EQ(gf.index(static_cast<unsigned int>(v)), static_cast<int>(i));
  }
  EXPECT_EQ(seen.size(), 255U);
  EXPECT_EQ(gf.alpha(gf.size()), gf.alpha(0));
}

TEST(GaloisField, EveryProductQuotientAndPowerMatchesBitwiseArithmetic) {
  const field& gf = test_field();
  const unsigned int bits = polynomial_bits({std::begin(field_coefficients), std::end(field_coefficients)});
  for (int a = 0; a <= 255; ++a) {
    int power = 1;  // a^k, built up one factor at a time
    for (int b = 0; b <= 255; ++b) {
      const int product = reference_mul(a, b, 8, bits);
      ASSERT_EQ(gf.mul(a, b), product) << a << " * " << b;
      if (a != 0 && b != 0) {
        ASSERT_EQ(gf.div(product, b), a) << product << " / " << b;
        ASSERT_EQ(gf.exp(a, b), power) << a << " ^ " << b;
      }
      power = reference_mul(power, a, 8, bits);
    }
  }
}

TEST(GaloisField, ZeroRowsAndColumns) {
  const field& gf = test_field();
  for (int v = 0; v <= 255; ++v) {
    EXPECT_EQ(gf.mul(0, v), 0) << v;
    EXPECT_EQ(gf.mul(v, 0), 0) << v;
    EXPECT_EQ(gf.div(0, v), 0) << v;
    EXPECT_EQ(gf.div(v, 0), 0) << v;
    EXPECT_EQ(gf.exp(0, v), 0) << v;
  }
}

TEST(GaloisField, Normalize) {
  const field& gf = test_field();
  struct entry {
    int x;
    int expected;
  };
  const entry entries[] = {
      {-1, 254}, {0, 0}, {254, 254}, {255, 0}, {2 * 255 + 3, 3}, {-255, 0}, {-256, 254},
  };
  for (const entry& e : entries) {
    EXPECT_EQ(gf.normalize(e.x), e.expected) << "normalize(" << e.x << ")";
  }
  // The shift-and-mask folding against plain modulo arithmetic, well past
  // the largest sum of two logarithms.
  for (int x = -1000; x <= 200000; ++x) {
    ASSERT_EQ(gf.normalize(x), ((x % 255) + 255) % 255) << "normalize(" << x << ")";
  }
}

TEST(GaloisField, ExponentEdgeCases) {
  const field& gf = test_field();
  struct entry {
    int a;
    int k;
    int expected;
  };
  const entry entries[] = {
      {0, 0, 0},     // row 0 of the power table is all zeros, column 0 included
      {0, -255, 1},  // a negative exponent that folds to 0 gives 1, even for 0
      {0, -1, 0},   {1, -1, 1},   {2, -1, 195},   {3, -1, 130},
      {2, -255, 1}, {2, -510, 1}, {2, -135, 225},  // -135 folds to 120
  };
  for (const entry& e : entries) {
    EXPECT_EQ(gf.exp(e.a, e.k), e.expected) << e.a << " ^ " << e.k;
  }
  for (int a = 1; a <= 255; ++a) {
    EXPECT_EQ(gf.exp(a, 0), 1) << a;
    EXPECT_EQ(gf.exp(a, 255), 1) << a;
    EXPECT_EQ(gf.mul(a, gf.exp(a, -1)), 1) << a;
    for (int k = 1; k < 255; ++k) {
      ASSERT_EQ(gf.exp(a, -k), gf.exp(a, 255 - k)) << a << " ^ -" << k;
    }
  }
}

TEST(GaloisField, EqualityIsPowerAndPolynomial) {
  const field same(8, 9, field_coefficients);
  const field other(8, 9, other_field_coefficients);
  const field gf16(4, 5, small_field_coefficients);

  EXPECT_TRUE(same == test_field());
  EXPECT_FALSE(same != test_field());
  EXPECT_TRUE(other != test_field());
  EXPECT_FALSE(other == test_field());
  EXPECT_TRUE(gf16 != test_field());
}

TEST(GaloisField, ConstructionRefusesUnsupportedArguments) {
  const unsigned int coefficients[14] = {1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_THROW(field(13, 14, coefficients), std::invalid_argument);
  EXPECT_THROW(field(0, 1, coefficients), std::invalid_argument);
  EXPECT_THROW(field(-1, 1, coefficients), std::invalid_argument);
  EXPECT_THROW(field(8, 7, field_coefficients), std::invalid_argument);
  EXPECT_THROW(field(8, 9, nullptr), std::invalid_argument);
}

// Fields of other powers, each checked in full against bitwise arithmetic
// (sampled for the largest power, whose tables hold 3 * 4096^2 entries).
struct small_field_case {
  int power;
  std::vector<unsigned int> coefficients;
};

class GaloisFieldOfPower : public ::testing::TestWithParam<small_field_case> {};

TEST_P(GaloisFieldOfPower, TablesMatchBitwiseArithmetic) {
  const small_field_case& c = GetParam();
  const field gf(c.power, c.coefficients.size(), c.coefficients.data());
  const int size = (1 << c.power) - 1;
  const unsigned int bits = polynomial_bits(c.coefficients);
  ASSERT_EQ(gf.size(), static_cast<std::uint32_t>(size));
  EXPECT_EQ(gf.pwr(), c.power);
  EXPECT_EQ(gf.hash(), reference_hash(c.coefficients));

  std::vector<bool> seen(static_cast<std::size_t>(size) + 1, false);
  int power_of_alpha = 1;
  for (int i = 0; i < size; ++i) {
    const int v = gf.alpha(static_cast<unsigned int>(i));
    ASSERT_EQ(v, power_of_alpha) << "alpha(" << i << ")";
    ASSERT_FALSE(seen[static_cast<std::size_t>(v)]) << "alpha(" << i << ") repeats";
    seen[static_cast<std::size_t>(v)] = true;
    ASSERT_EQ(gf.index(static_cast<unsigned int>(v)), i);
    power_of_alpha = reference_mul(power_of_alpha, 2, c.power, bits);
  }
  EXPECT_EQ(gf.alpha(static_cast<unsigned int>(size)), 1);
  EXPECT_EQ(gf.index(0), -1);

  const int step = (size > 255) ? 37 : 1;
  for (int a = 0; a <= size; a += step) {
    for (int b = 0; b <= size; b += step) {
      const int product = reference_mul(a, b, c.power, bits);
      ASSERT_EQ(gf.mul(a, b), product) << a << " * " << b;
      ASSERT_EQ(gf.div(product, b), (b == 0) ? 0 : a) << product << " / " << b;
    }
    ASSERT_EQ(gf.exp(a, 0), (a == 0) ? 0 : 1) << a;
    if (a != 0) {
      ASSERT_EQ(gf.mul(a, gf.exp(a, -1)), 1) << a;
      ASSERT_EQ(gf.exp(a, size), 1) << a;
    }
  }

  EXPECT_EQ(gf.normalize(-1), size - 1);
  EXPECT_EQ(gf.normalize(size), 0);
  EXPECT_EQ(gf.normalize(2 * size + 3), 3 % size);
}

INSTANTIATE_TEST_SUITE_P(Powers, GaloisFieldOfPower,
                         ::testing::Values(small_field_case{2, {1, 1, 1}},           // x^2 + x + 1
                                           small_field_case{3, {1, 1, 0, 1}},        // x^3 + x + 1
                                           small_field_case{4, {1, 1, 0, 0, 1}},     // x^4 + x + 1
                                           small_field_case{5, {1, 0, 1, 0, 0, 1}},  // x^5 + x^2 + 1
                                           small_field_case{8,
                                                            {1, 0, 1, 1, 1, 0, 0, 0, 1}},  // x^8 + x^4 + x^3 + x^2 + 1
                                           small_field_case{10, {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},  // x^10 + x^3 + 1
                                           // x^12 + x^6 + x^4 + x + 1, the largest power accepted
                                           small_field_case{12, {1, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1}}),
                         [](const ::testing::TestParamInfo<small_field_case>& param_info) {
                           return "GF2_" + std::to_string(param_info.param.power) + "_" +
                                  std::to_string(param_info.index);
                         });

}  // namespace
