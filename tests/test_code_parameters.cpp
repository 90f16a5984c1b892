// SPDX-License-Identifier: MIT
// Code parameters that are refused or accepted before any block is coded:
// the field's polynomial (primitive, power + 1 coefficients), the range of
// root exponents shared by the generator builder and the decoder, the root
// spacing of the generator and the decoder, the code lengths a field serves
// (shortened codes), and the constructors that would keep a reference to a
// temporary field.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <tarvane/reed_solomon/tarvane_reed_solomon.hpp>

#include "support/tarvane_test_support.hpp"

namespace {

using tarvane::make_sequential_root_generator_polynomial;
using tarvane::galois::field;
using tarvane::galois::field_element;
using tarvane::galois::field_polynomial;
using tarvane::reed_solomon::decoder;
using tarvane::reed_solomon::encoder;
using tarvane::test_support::test_field;

// The full length over GF(2^8): one symbol for each of the 255 non-zero field elements.
constexpr std::size_t code_length = 255;
// Used as a root exponent, count or spacing to make sums wrap around in std::size_t.
constexpr std::size_t size_max = std::numeric_limits<std::size_t>::max();

// Coefficients, lowest power first, of the polynomial whose bit k is the
// coefficient of x^k (0x187 is x^8 + x^7 + x^2 + x + 1).
std::vector<unsigned int> coefficients_of(const unsigned int bits, const int power) {
  // The result has power + 1 entries whatever bits holds, and bits above power are dropped. 0x13
  // with power 4 gives 1, 1, 0, 0, 1; 0x087 with power 8 gives a zero as its last entry.
  std::vector<unsigned int> coefficients;
  for (int k = 0; k <= power; ++k) coefficients.push_back((bits >> k) & 1U);
  return coefficients;
}

// Product of a and b in GF(2)[x] modulo the polynomial with the given bits.
int reference_mul(int a, int b, const unsigned int bits, const int power) {
  // Shift-and-add: for each set bit k of b the product takes a x^k, with a kept reduced on the
  // way. a must be below 2^power, so one shift overflows by at most one bit and a single XOR
  // reduces it; b must not be negative, or the loop wouldn't end. With 0x187, 0x80 times 2 shifts
  // to 0x100 and reduces to 0x87.
  int product = 0;
  while (b != 0) {
    if ((b & 1) != 0) product ^= a;
    b >>= 1;
    a <<= 1;
    if (((a >> power) & 1) != 0) a ^= static_cast<int>(bits);
  }
  return product;
}

// x^e modulo the polynomial, by repeated multiplication.
int reference_alpha(const std::size_t e, const unsigned int bits, const int power) {
  // alpha is the element x, whose value is 2, and exponent 0 gives 1. No table of the field under
  // test is used, so the result can serve to check those tables.
  int v = 1;
  for (std::size_t i = 0; i < e; ++i) v = reference_mul(v, 2, bits, power);
  return v;
}

// Horner evaluation with the reference product.
int reference_evaluate(const field_polynomial& p, const int x, const unsigned int bits, const int power) {
  int value = 0;
  // Runs from the highest coefficient down, multiplying what has been gathered by x before adding
  // the next one. The index is signed so that the loop can end at -1.
  for (int i = p.degree(); i >= 0; --i) {
    value = reference_mul(value, x, bits, power) ^ p[static_cast<std::size_t>(i)].value();
  }
  return value;
}

// Constant term first. Comparing two such vectors compares their lengths too, so polynomials of
// different size never count as equal.
std::vector<int> coefficients(const field_polynomial& p) {
  std::vector<int> values;
  for (std::size_t i = 0; i < p.size(); ++i) values.push_back(p[i].value());
  return values;
}

// Takes phi / q away once for each distinct prime q of n. For 255: 255 - 85 = 170 for 3, 170 - 34
// = 136 for 5, 136 - 8 = 128 for 17. For n = 1 nothing is taken away and the result is 1.
int euler_phi(int n) {
  int phi = n;
  for (int q = 2; q * q <= n; ++q) {
    // Smaller primes have already been divided out of n, so a q that divides it here is itself
    // prime.
    if (n % q != 0) continue;
    while (n % q == 0) n /= q;
    phi -= phi / q;
  }
  // What is left above 1 is a single prime larger than every q tried, 17 in the case of 255.
  if (n > 1) phi -= phi / n;
  return phi;
}

// Only std::invalid_argument counts as a refusal; any other exception leaves the function and
// fails the test that called it.
bool field_accepts(const unsigned int bits, const int power) {
  const std::vector<unsigned int> c = coefficients_of(bits, power);
  try {
    const field gf(power, c.size(), c.data());
    return true;
  } catch (const std::invalid_argument&) {
    return false;
  }
}

// ---------------------------------------------------------------------------
// The field's polynomial

// The sixteen primitive polynomials of degree 8, as published.
const std::set<unsigned int> primitive_degree_8 = {0x11D, 0x12B, 0x12D, 0x14D, 0x15F, 0x163, 0x165, 0x169,
                                                   0x171, 0x187, 0x18D, 0x1A9, 0x1C3, 0x1CF, 0x1E7, 0x1F5};

TEST(FieldPolynomial, ExactlyThePrimitiveDegree8PolynomialsAreAccepted) {
  // All 256 polynomials with an x^8 term are tried, so a wrongly accepted one fails the test as
  // surely as a wrongly refused one.
  for (unsigned int bits = 0x100; bits <= 0x1FF; ++bits) {
    EXPECT_EQ(field_accepts(bits, 8), primitive_degree_8.count(bits) == 1) << std::hex << bits;
  }
}

// There are phi(2^m - 1) / m primitive polynomials of degree m.
TEST(FieldPolynomial, AsManyAcceptedAsThereArePrimitivePolynomials) {
  for (int power = 1; power <= 9; ++power) {
    int accepted = 0;
    // Every value with its highest bit at power, for example 8 to 15 for power 3. The expected
    // count is phi(255) / 8 = 128 / 8 = 16 for power 8 and phi(1) / 1 = 1 for power 1, where x + 1
    // is accepted and x is not.
    for (unsigned int bits = 1U << power; bits < (2U << power); ++bits) {
      if (field_accepts(bits, power)) ++accepted;
    }
    EXPECT_EQ(accepted, euler_phi((1 << power) - 1) / power) << "power " << power;
  }
}

// power is stored beside bits because it can't always be read from them: the case 0x087 is offered
// as degree 8 while its x^8 coefficient is zero.
struct refused_polynomial {
  int power;
  unsigned int bits;
  const char* what;
};

TEST(FieldPolynomial, NonPrimitivePolynomialsAreRefused) {
  // Being irreducible isn't enough: the powers of alpha must reach every non-zero element, since
  // the tables are indexed by them. With alpha of order 51, only 51 of the 255 elements would have
  // a logarithm. The cases without a constant term fail in another way, as x divides the
  // polynomial and has no inverse.
  const refused_polynomial cases[] = {
      {8, 0x101, "x^8 + 1, reducible: alpha^8 = 1"},
      {8, 0x11B, "x^8 + x^4 + x^3 + x + 1, irreducible, alpha of order 51"},
      {8, 0x13F, "irreducible, not primitive"},
      {8, 0x1F9, "irreducible, not primitive"},
      {8, 0x105, "(x^4 + x + 1)^2"},
      {8, 0x100, "x^8: alpha^8 = 0"},
      {8, 0x186, "x^8 + x^7 + x^2 + x, no constant term"},
      {8, 0x087, "no x^8 term: degree 7"},
      {8, 0x1FF, "(x^9 + 1) / (x + 1): alpha^9 = 1"},
      {4, 0x1F, "x^4 + x^3 + x^2 + x + 1, irreducible, alpha of order 5"},
      {6, 0x49, "x^6 + x^3 + 1, irreducible, alpha of order 9"},
      {12, 0x1001, "x^12 + 1"},
      {1, 0x2, "x"},
  };
  for (const refused_polynomial& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<unsigned int> coefficients = coefficients_of(c.bits, c.power);
    // The constructor itself must throw, so no field object with unusable tables ever comes into
    // being.
    EXPECT_THROW(field(c.power, coefficients.size(), coefficients.data()), std::invalid_argument);
  }
}

TEST(FieldPolynomial, AcceptedFieldsHaveEveryTableEntryRight) {
  for (const unsigned int bits : primitive_degree_8) {
    SCOPED_TRACE(std::to_string(bits));
    const std::vector<unsigned int> c = coefficients_of(bits, 8);
    const field gf(8, c.size(), c.data());
    std::set<int> seen;
    // alpha and index are checked as inverses of each other over one full period, exponents 0 to
    // 254.
    for (unsigned int i = 0; i < 255; ++i) {
      const int v = gf.alpha(i);
      ASSERT_EQ(v, reference_alpha(i, bits, 8)) << i;
      ASSERT_EQ(gf.index(static_cast<unsigned int>(v)), static_cast<int>(i));
      seen.insert(v);
    }
    // 255 different values in 255 steps: alpha passes through each non-zero element exactly once
    // before it repeats.
    EXPECT_EQ(seen.size(), 255u);
    // Zero is no power of alpha, so it has no logarithm, and -1 stands for that.
    EXPECT_EQ(gf.index(0), -1);
    // Zero operands are included, which logarithm tables can't cover by themselves. All 65536
    // pairs are tried for each polynomial, with ASSERT so that a wrong table doesn't flood the
    // output.
    for (int a = 0; a <= 255; ++a) {
      for (int b = 0; b <= 255; ++b) {
        const int product = reference_mul(a, b, bits, 8);
        ASSERT_EQ(gf.mul(a, b), product) << a << " * " << b;
        // Dividing the product by b has to give a back. For b = 0 the product is 0 as well, so
        // this pins div(0, 0) to 0.
        ASSERT_EQ(gf.div(product, b), (b == 0) ? 0 : a) << product << " / " << b;
      }
    }
  }
}

TEST(FieldPolynomial, CoefficientCountOtherThanPowerPlusOneIsRefused) {
  const std::vector<unsigned int> nine = coefficients_of(0x187, 8);
  std::vector<unsigned int> ten = nine;
  // The tenth coefficient really exists, so asking for 10 reads no memory beyond the vector even
  // if the constructor looks at all of them.
  ten.push_back(0);
  EXPECT_THROW(field(8, 8, nine.data()), std::invalid_argument);
  EXPECT_THROW(field(8, 0, nine.data()), std::invalid_argument);
  EXPECT_THROW(field(8, 10, ten.data()), std::invalid_argument);
  // The count must match the power it comes with: nine coefficients are right for power 8, but
  // power 4 takes five.
  EXPECT_THROW(field(4, 9, nine.data()), std::invalid_argument);
  // Only nine coefficients lie behind the pointer, so this count has to be refused before any of
  // them is read on its account.
  EXPECT_THROW(field(8, size_max, nine.data()), std::invalid_argument);
  EXPECT_NO_THROW(field(8, 9, nine.data()));
}

// ---------------------------------------------------------------------------
// The range of root exponents

struct range_case {
  std::size_t first;
  std::size_t count;
  // True when first + count is at most 255 without wrapping and first is at most 254. The second
  // condition matters for an empty range: {254, 0} fits and {255, 0} doesn't, although both sums
  // stay within 255.
  bool fits;
};

TEST(RootRange, BuilderAcceptsExponentsUpToFieldSizeMinusOneWithoutWrapping) {
  // Several pairs look small once their sum has wrapped: size_max + 2 becomes 1, and 2 + (size_max
  // - 1) becomes 0. UINT_MAX + 16 would become 15, but only in 32-bit arithmetic. Testing the
  // plain sum against 255 would let these through.
  const range_case cases[] = {
      {0, 255, true},       {0, 256, false},          {254, 1, true},        {255, 1, false},
      {240, 15, true},      {240, 16, false},         {254, 0, true},        {255, 0, false},
      {size_max, 0, false}, {size_max, 2, false},     {1, size_max, false},  {2, size_max - 1, false},
      {0, size_max, false}, {size_max - 1, 3, false}, {UINT_MAX, 16, false},
  };
  for (const range_case& c : cases) {
    SCOPED_TRACE("b " + std::to_string(c.first) + ", k " + std::to_string(c.count));
    // The rule is checked by itself first, then through the builder, which has to give the same
    // answer.
    EXPECT_EQ(tarvane::root_range_fits(255, c.first, c.count), c.fits);

    // A recognisable polynomial, so that a refused call which cleared or resized its output would
    // be caught.
    field_polynomial generator = field_polynomial(test_field(), 2);
    generator[0] = 7;
    const std::vector<int> before = coefficients(generator);
    const bool built = make_sequential_root_generator_polynomial(test_field(), c.first, c.count, generator);
    EXPECT_EQ(built, c.fits);
    if (built) {
      // One root adds one degree; count 0 is accepted at 254 and leaves a polynomial of degree 0.
      EXPECT_EQ(generator.degree(), static_cast<int>(c.count));
    } else {
      EXPECT_EQ(coefficients(generator), before) << "untouched on failure";
    }
  }
}

// The decoder accepts a first root exactly when the builder does.
template <std::size_t fec>
void expect_decoder_agrees_with_builder() {
  SCOPED_TRACE("fec_length " + std::to_string(fec));
  // The largest first root that fits: 239 for 16 parity symbols, since 239 + 16 = 255.
  const unsigned int edge = static_cast<unsigned int>(code_length - fec);
  // UINT_MAX - fec + 2 makes b + fec - 1 wrap to 0 in 32-bit arithmetic.
  const unsigned int wrapping = static_cast<unsigned int>(UINT_MAX - fec + 2);
  const unsigned int firsts[] = {0, 1, edge - 1, edge, edge + 1, edge + 2, 254, 255, 256, 1000, wrapping, UINT_MAX};
  for (const unsigned int b : firsts) {
    SCOPED_TRACE("b " + std::to_string(b));
    // Summed in 64 bits, so that the expected answer itself can't wrap for first roots near
    // UINT_MAX.
    const bool fits = static_cast<std::uint64_t>(b) + fec <= 255;
    field_polynomial generator(test_field());
    EXPECT_EQ(make_sequential_root_generator_polynomial(test_field(), b, fec, generator), fits);
    const decoder<code_length, fec> dec(test_field(), b);
    EXPECT_EQ(dec.is_valid(), fits);
    // A refused first root isn't kept: the decoder reports 0, so a caller must ask is_valid() to
    // tell this from a real first root 0.
    EXPECT_EQ(dec.first_root_index(), fits ? b : 0u);
  }
}

TEST(RootRange, DecoderAndBuilderAgreeAtTheEdges) {
  expect_decoder_agrees_with_builder<1>();
  expect_decoder_agrees_with_builder<2>();
  expect_decoder_agrees_with_builder<15>();
  expect_decoder_agrees_with_builder<16>();
  expect_decoder_agrees_with_builder<128>();

  // The case that once disagreed: exponents 240 ... 255.
  field_polynomial generator(test_field());
  // 240 + 16 = 256 is one over the limit. Exponent 255 is the same as 0, because alpha^255 = 1.
  EXPECT_FALSE(make_sequential_root_generator_polynomial(test_field(), 240, 16, generator));
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // argument.
  EXPECT_FALSE((decoder<code_length, 16>(test_field(), 240).is_valid()));
}

// ---------------------------------------------------------------------------
// Root spacing

TEST(RootSpacing, SpacingOneIsTheUsualGenerator) {
  const std::size_t firsts[] = {0, 1, 120, 200};
  const std::size_t counts[] = {1, 2, 4, 16, 32, 55};
  for (const std::size_t b : firsts) {
    for (const std::size_t k : counts) {
      if (b + k > 255) continue;
      field_polynomial usual(test_field());
      field_polynomial spaced(test_field());
      // The spacing is left out here and given as 1 in the next call, so the default argument is
      // tested against the explicit one.
      ASSERT_TRUE(make_sequential_root_generator_polynomial(test_field(), b, k, usual));
      ASSERT_TRUE(make_sequential_root_generator_polynomial(test_field(), b, k, spaced, 1));
      EXPECT_EQ(coefficients(spaced), coefficients(usual)) << "b " << b << ", k " << k;
      // 256 = 1 modulo 255: the same roots.
      ASSERT_TRUE(make_sequential_root_generator_polynomial(test_field(), b, k, spaced, 256));
      EXPECT_EQ(coefficients(spaced), coefficients(usual)) << "b " << b << ", k " << k;
    }
  }

  // Known coefficients, constant term first, for first root 120.
  field_polynomial g(test_field());
  ASSERT_TRUE(make_sequential_root_generator_polynomial(test_field(), 120, 2, g, 1));
  // Reads as 0x66 + 0xA4 x + x^2; the final 1 is the leading coefficient.
  EXPECT_EQ(coefficients(g), (std::vector<int>{0x66, 0xA4, 1}));
  ASSERT_TRUE(make_sequential_root_generator_polynomial(test_field(), 120, 4, g, 1));
  EXPECT_EQ(coefficients(g), (std::vector<int>{0xD2, 0xB4, 0xE8, 0xBD, 1}));
}

// Each case names its own field polynomial, so the spacing is tried on several fields and not just
// on the shared test field.
struct spaced_case {
  unsigned int polynomial;
  std::size_t first;
  std::size_t spacing;
  std::size_t count;
};

// The roots are exactly alpha^(s * (b + i)) modulo 255, i = 0 ... k - 1, found
// by evaluating the generator at every non-zero value with bitwise arithmetic.
TEST(RootSpacing, RootsAreTheSpacedPowersOfAlpha) {
  // Two cases sit at the edge of the range: 223 + 32 = 255, and 0 + 255, where every non-zero
  // element is a root. Spacing 254 is -1 modulo 255, so its roots run downwards through the
  // exponents.
  const spaced_case cases[] = {
      {0x187, 112, 11, 32},  // CCSDS (conventional basis)
      {0x187, 0, 2, 16},    {0x11D, 1, 7, 33}, {0x12B, 200, 13, 55}, {0x163, 223, 254, 32}, {0x187, 0, 11, 255},
  };
  for (const spaced_case& c : cases) {
    SCOPED_TRACE("poly " + std::to_string(c.polynomial) + ", b " + std::to_string(c.first) + ", s " +
                 std::to_string(c.spacing) + ", k " + std::to_string(c.count));
    const std::vector<unsigned int> coefficients_of_field = coefficients_of(c.polynomial, 8);
    const field gf(8, coefficients_of_field.size(), coefficients_of_field.data());
    field_polynomial g(gf);
    ASSERT_TRUE(make_sequential_root_generator_polynomial(gf, c.first, c.count, g, c.spacing));
    ASSERT_EQ(g.degree(), static_cast<int>(c.count));
    EXPECT_EQ(g[c.count].value(), 1) << "monic";

    std::set<std::size_t> expected;
    // For first root 112 and spacing 11 the exponents start at 11 * 112 = 1232, which is 212
    // modulo 255, followed by 223 and 234.
    for (std::size_t i = 0; i < c.count; ++i) expected.insert((c.spacing * (c.first + i)) % 255);
    // Guards the test's own data: if two exponents met, the set would be smaller than the degree
    // and comparing sets would prove less.
    EXPECT_EQ(expected.size(), c.count) << "distinct roots";

    std::set<std::size_t> found;
    for (std::size_t e = 0; e < 255; ++e) {
      // All 255 non-zero elements are tried, so surplus roots show up as well as missing ones. A
      // monic polynomial of degree k with k known distinct roots is fully determined, so the
      // matching set confirms every coefficient.
      if (reference_evaluate(g, reference_alpha(e, c.polynomial, 8), c.polynomial, 8) == 0) found.insert(e);
    }
    EXPECT_EQ(found, expected);
  }
}

// With first root 112 and spacing 11 the roots come in inverse pairs
// (11 * (112 + i) + 11 * (143 - i) = 11 * 255), so the CCSDS generator reads
// the same from both ends.
TEST(RootSpacing, CcsdsGeneratorIsSelfReciprocal) {
  field_polynomial g(test_field());
  ASSERT_TRUE(make_sequential_root_generator_polynomial(test_field(), 112, 32, g, 11));
  const std::vector<int> forward = coefficients(g);
  const std::vector<int> backward(forward.rbegin(), forward.rend());
  EXPECT_EQ(forward, backward);
  // The constant term is the product of all roots, and each inverse pair contributes 1. It
  // therefore equals the leading coefficient, as a palindrome needs.
  EXPECT_EQ(forward.front(), 1);
}

TEST(RootSpacing, SpacingNotCoprimeToTheFieldSizeIsRefused) {
  // 255 = 3 * 5 * 17.
  const std::size_t refused[] = {0, 3, 5, 15, 17, 51, 85, 255, 510, size_max};
  // 256 and 257 lie beyond the field size but are 1 and 2 modulo 255, so what counts is the common
  // divisor with 255 and not the size of the spacing.
  const std::size_t accepted[] = {1, 2, 7, 11, 13, 254, 256, 257};
  // Spacing 0 would make all roots equal, and a common divisor makes them repeat early: with 85
  // there are only three different ones. size_max is in the list because 2^64 - 1, like 2^32 - 1,
  // is a multiple of 2^8 - 1 = 255.
  for (const std::size_t s : refused) {
    SCOPED_TRACE("spacing " + std::to_string(s));
    EXPECT_FALSE(tarvane::root_spacing_fits(255, s));
    // Set to 9 x beforehand, to show that a refused call leaves its output alone.
    field_polynomial generator = field_polynomial(test_field(), 1);
    generator[1] = 9;
    // 112 + 32 = 144 is well within the range of exponents, so the spacing alone can be the reason
    // for the refusal.
    EXPECT_FALSE(make_sequential_root_generator_polynomial(test_field(), 112, 32, generator, s));
    EXPECT_EQ(coefficients(generator), (std::vector<int>{0, 9})) << "untouched on failure";
  }
  for (const std::size_t s : accepted) {
    SCOPED_TRACE("spacing " + std::to_string(s));
    EXPECT_TRUE(tarvane::root_spacing_fits(255, s));
    field_polynomial generator(test_field());
    EXPECT_TRUE(make_sequential_root_generator_polynomial(test_field(), 112, 32, generator, s));
  }

  // In GF(2^4), 15 = 3 * 5.
  const std::vector<unsigned int> c = coefficients_of(0x13, 4);
  // The limits follow the field: spacings 7 and 17 are accepted here, 17 being 2 modulo 15, while
  // 17 is refused over GF(2^8).
  const field gf16(4, c.size(), c.data());
  field_polynomial generator(gf16);
  EXPECT_FALSE(make_sequential_root_generator_polynomial(gf16, 0, 4, generator, 3));
  EXPECT_FALSE(make_sequential_root_generator_polynomial(gf16, 0, 4, generator, 5));
  EXPECT_TRUE(make_sequential_root_generator_polynomial(gf16, 0, 4, generator, 7));
  EXPECT_TRUE(make_sequential_root_generator_polynomial(gf16, 0, 4, generator, 17));
}

// The decoder takes the spacing after the first root and refuses the
// spacings the generator builder refuses; 1 (and 256) is the default code.
TEST(RootSpacing, DecoderRefusesWhatTheBuilderRefuses) {
  // First root 112 with 16 parity symbols is valid by itself, so each refusal is due to the
  // spacing. A refused decoder also drops the first root and holds no syndrome points.
  for (const unsigned int s : {0u, 3u, 5u, 15u, 17u, 51u, 85u, 255u, 510u}) {
    const decoder<code_length, 16> dec(test_field(), 112, s);
    EXPECT_FALSE(dec.is_valid()) << s;
    EXPECT_EQ(dec.first_root_index(), 0u) << s;
    EXPECT_TRUE(dec.syndrome_points().empty()) << s;
  }
  const decoder<code_length, 16> usual(test_field(), 120);
  // Equal points and factors mean that 256 is reduced to 1 and that the overload without a spacing
  // builds the same decoder as spacing 1.
  for (const unsigned int s : {1u, 256u}) {
    const decoder<code_length, 16> dec(test_field(), 120, s);
    ASSERT_TRUE(dec.is_valid()) << s;
    EXPECT_EQ(dec.syndrome_points(), usual.syndrome_points()) << s;
    EXPECT_EQ(dec.forney_factors(), usual.forney_factors()) << s;
  }
  // The syndrome points are the generator's roots alpha^(s * (b + i)).
  const decoder<code_length, 32> ccsds(test_field(), 112, 11);
  ASSERT_TRUE(ccsds.is_valid());
  for (std::size_t i = 0; i < 32; ++i) {
    // The exponent is reduced modulo 255 before the lookup: the last one, 11 * 143 = 1573, becomes
    // 43.
    EXPECT_EQ(ccsds.syndrome_points()[i], test_field().alpha(static_cast<unsigned int>((11 * (112 + i)) % 255))) << i;
  }
}

TEST(RootSpacing, RangeRuleIsTheSameForEverySpacing) {
  const std::size_t spacings[] = {1, 2, 11, 254};
  const std::size_t counts[] = {1, 16, 32, 255};
  for (const std::size_t s : spacings) {
    for (const std::size_t k : counts) {
      field_polynomial generator(test_field());
      // The limit applies to b + i before the spacing is multiplied in. The products may go far
      // beyond 255 and simply wrap modulo 255, so 255 - k is the last first root that fits for
      // each spacing, and 256 - k is one too many.
      EXPECT_TRUE(make_sequential_root_generator_polynomial(test_field(), 255 - k, k, generator, s)) << s << " " << k;
      EXPECT_FALSE(make_sequential_root_generator_polynomial(test_field(), 256 - k, k, generator, s)) << s << " " << k;
    }
  }
}

// ---------------------------------------------------------------------------
// Code lengths: from fec_length + 1 up to the field's size

template <std::size_t n, std::size_t fec>
void expect_valid_on(const field& gf, const bool expected) {
  SCOPED_TRACE("RS(" + std::to_string(n) + "," + std::to_string(n - fec) + ") on a field of size " +
               std::to_string(gf.size()));
  field_polynomial generator(gf);
  // The generator depends only on the field and fec, not on n. It has to be built successfully
  // here, so that a refusal below can come only from the code length.
  ASSERT_TRUE(make_sequential_root_generator_polynomial(gf, 1, fec, generator));
  EXPECT_EQ((encoder<n, fec>(gf, generator).is_valid()), expected);
  EXPECT_EQ((decoder<n, fec>(gf, 1).is_valid()), expected);
}

// The limit is the size of the field in use: 255 symbols are valid on the test field but not on
// the small one, where 15 is the longest and 16 is already refused.
TEST(CodeLength, ShortenedLengthsAreValidAndLongerOnesAreNot) {
  expect_valid_on<255, 16>(test_field(), true);
  expect_valid_on<254, 16>(test_field(), true);
  expect_valid_on<204, 16>(test_field(), true);
  expect_valid_on<200, 32>(test_field(), true);
  expect_valid_on<17, 16>(test_field(), true);
  expect_valid_on<2, 1>(test_field(), true);
  expect_valid_on<256, 16>(test_field(), false);
  expect_valid_on<15, 4>(tarvane::test_support::small_field(), true);
  expect_valid_on<9, 4>(tarvane::test_support::small_field(), true);
  expect_valid_on<16, 4>(tarvane::test_support::small_field(), false);
  expect_valid_on<255, 4>(tarvane::test_support::small_field(), false);
  EXPECT_TRUE(tarvane::reed_solomon::code_length_fits(255, 255));
  EXPECT_FALSE(tarvane::reed_solomon::code_length_fits(255, 256));
}

// A shortened code word is the full code word with zeros in front: the
// same parity for the same message.
template <std::size_t n, std::size_t fec>
void expect_parity_of_the_full_code(const unsigned int spacing) {
  SCOPED_TRACE("RS(" + std::to_string(n) + "," + std::to_string(n - fec) + "), spacing " + std::to_string(spacing));
  // codec takes the parity count first and the code length second, the reverse of encoder and
  // decoder. With the length left out it is the full code of 255 symbols.
  const tarvane::test_support::codec<fec, n> shortened(test_field(), 3, spacing);
  const tarvane::test_support::codec<fec> full(test_field(), 3, spacing);
  // A fixed seed made from both template arguments, so each code gets its own words and every run
  // repeats them.
  std::mt19937 rng(static_cast<std::uint32_t>(n * 1000 + fec));
  for (int k = 0; k < 20; ++k) {
    const auto word = shortened.random_code_word(rng);
    typename tarvane::test_support::codec<fec>::block_type padded;
    // The encoder reads the whole message, so the 255 - n leading symbols must be zero before the
    // word's message is copied in.
    padded.data.fill(0);
    // Both words end at the same place. With n = 204 and 16 parity symbols, the 188 message
    // symbols go to positions 51 to 238 and the encoder fills 239 to 254.
    for (std::size_t j = 0; j < n - fec; ++j) padded.data[255 - n + j] = word.data[j];
    ASSERT_TRUE(full.rs_encoder.encode(padded));
    // Runs over all n symbols, so it also shows that encoding left the message as it was.
    for (std::size_t j = 0; j < n; ++j) ASSERT_EQ(padded.data[255 - n + j], word.data[j]) << "symbol " << j;
    // Decoded as a copy, without erasures: a word of the shortened code must be accepted with no
    // error counted.
    auto received = word;
    ASSERT_TRUE(shortened.rs_decoder.decode(received, {}));
    EXPECT_EQ(received.errors_detected, 0u);
  }
}

TEST(CodeLength, ShortenedParityIsTheFullCodesWithLeadingZeros) {
  // The lengths go from one symbol short of the full code down to a single message symbol, as in
  // 17 with 16 parity symbols, 3 with 2 and 129 with 128.
  expect_parity_of_the_full_code<254, 16>(1);
  expect_parity_of_the_full_code<204, 16>(1);
  expect_parity_of_the_full_code<100, 33>(11);
  expect_parity_of_the_full_code<17, 16>(1);
  expect_parity_of_the_full_code<3, 2>(7);
  expect_parity_of_the_full_code<129, 128>(1);
}

// The full code's word with one non-zero message symbol at position q of
// the absent leading part, seen through the shortened code: its syndromes
// are those of one error at q, outside the word. No code word of the
// shortened code lies within capacity of it, so every path refuses it.
template <std::size_t n, std::size_t fec>
void expect_root_outside_refused(const unsigned int first_root, const unsigned int spacing) {
  SCOPED_TRACE("RS(" + std::to_string(n) + "," + std::to_string(n - fec) + "), spacing " + std::to_string(spacing));
  const tarvane::test_support::codec<fec, n> shortened(test_field(), first_root, spacing);
  const tarvane::test_support::codec<fec> full(test_field(), first_root, spacing);
  // The step is (255 - n) / 7 rounded up, which spreads at most seven positions over the absent
  // part and is never zero. For n = 204 it is 57 / 7 = 8, giving q = 0, 8 ... 48; for n = 254 only
  // q = 0 is left. n must be below 255, or there is no absent part.
  for (std::size_t q = 0; q < 255 - n; q += (255 - n + 6) / 7) {
    // The lowest and the highest bit of an 8-bit symbol.
    for (const std::uint32_t value : {1u, 0x80u}) {
      typename tarvane::test_support::codec<fec>::block_type outside;
      outside.data.fill(0);
      outside.data[q] = value;
      ASSERT_TRUE(full.rs_encoder.encode(outside));
      typename tarvane::test_support::codec<fec, n>::block_type received;
      // Cutting off the first 255 - n symbols removes the one non-zero message symbol. What
      // remains is a zero message followed by the parity that belonged to it.
      for (std::size_t j = 0; j < n; ++j) received.data[j] = outside.data[255 - n + j];
      // Tried without erasures and with the last symbol erased, so that the refusal also covers
      // decoding that starts from an erasure.
      for (const std::vector<std::size_t>& erasures : {std::vector<std::size_t>{}, std::vector<std::size_t>{n - 1}}) {
        const auto d = tarvane::test_support::decode_every_path(shortened, received, erasures);
        EXPECT_EQ(d.disagreement(), "") << "q " << q;
        EXPECT_FALSE(d.fast_result) << "q " << q << ", value " << value;
        // A refused word must come back with its symbols as received, and marked unrecoverable,
        // not half corrected.
        EXPECT_EQ(d.fast.data, received.data);
        EXPECT_TRUE(d.fast.unrecoverable);
        EXPECT_EQ(tarvane::test_support::check_decoding(shortened, received, erasures, d.fast_result, d.fast), "");
      }
    }
  }
}

TEST(CodeLength, RootOutsideTheShortenedWordIsBeyondRepair) {
  // The cases combine even and odd parity counts, several first roots, and spacings whose roots
  // run forwards, in steps or, with 254, backwards. The last one leaves just one absent position,
  // directly in front of the word.
  expect_root_outside_refused<204, 16>(0, 1);
  expect_root_outside_refused<204, 16>(112, 11);
  expect_root_outside_refused<100, 7>(5, 254);
  expect_root_outside_refused<3, 2>(120, 1);
  expect_root_outside_refused<30, 4>(1, 2);
  expect_root_outside_refused<254, 2>(0, 1);
}

// ---------------------------------------------------------------------------
// Constructors that would keep a reference to a temporary field

typedef decoder<code_length, 16> decoder_16;
typedef encoder<code_length, 16> encoder_16;
using tarvane::galois::kernel_path;

// These checks run at compile time: the file doesn't build if an overload is added or lost that
// changes which fields can be passed.
static_assert(std::is_constructible<decoder_16, const field&, unsigned int>::value, "from a field that outlives it");
static_assert(std::is_constructible<decoder_16, field&, unsigned int, kernel_path>::value, "with a kernel path");
// A plain field as the argument type stands for an rvalue in std::is_constructible, just like
// field&& in the next check.
static_assert(!std::is_constructible<decoder_16, field, unsigned int>::value, "not from a temporary field");
static_assert(!std::is_constructible<decoder_16, field&&, unsigned int>::value, "not from a moved-from field");
// A const rvalue needs its own check: it can't bind to field&&, so refusing only that form would
// let it fall through to const field&.
static_assert(!std::is_constructible<decoder_16, const field&&, unsigned int>::value, "not from a const rvalue");
static_assert(!std::is_constructible<decoder_16, field, unsigned int, kernel_path>::value, "nor with a kernel path");
static_assert(std::is_constructible<decoder_16, const field&, unsigned int, unsigned int>::value, "with a spacing");
static_assert(std::is_constructible<decoder_16, const field&, unsigned int, unsigned int, kernel_path>::value,
              "with a spacing and a kernel path");
// Each overload that takes a field needs its own refusal, as a temporary would otherwise bind to
// its const field& parameter. The spacing is therefore checked both with and without a kernel
// path.
static_assert(!std::is_constructible<decoder_16, field, unsigned int, unsigned int>::value, "spacing, temporary field");
static_assert(!std::is_constructible<decoder_16, field, unsigned int, unsigned int, kernel_path>::value,
              "spacing and kernel path, temporary field");

// Only the field's lifetime matters to the encoder; the generator may be a temporary, as the last
// check here confirms.
static_assert(std::is_constructible<encoder_16, const field&, const field_polynomial&>::value, "from a lasting field");
static_assert(!std::is_constructible<encoder_16, field, const field_polynomial&>::value, "not from a temporary field");
static_assert(!std::is_constructible<encoder_16, const field&&, const field_polynomial&>::value, "nor a const rvalue");
// The encoder copies its generator, so a temporary generator is fine.
static_assert(std::is_constructible<encoder_16, const field&, field_polynomial>::value, "temporary generator");

// The counterpart at run time: refusing temporaries must not get in the way of an ordinary field
// that outlives both objects, and what is built from it has to be valid.
TEST(TemporaryField, LastingFieldStillBuildsBoth) {
  field_polynomial generator(test_field());
  ASSERT_TRUE(make_sequential_root_generator_polynomial(test_field(), 120, 16, generator));
  const encoder_16 enc(test_field(), generator);
  const decoder_16 dec(test_field(), 120);
  EXPECT_TRUE(enc.is_valid());
  EXPECT_TRUE(dec.is_valid());
}

}  // namespace
