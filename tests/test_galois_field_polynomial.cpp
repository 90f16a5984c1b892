// SPDX-License-Identifier: MIT
// The out-of-range index test needs the header's assertion, and the default
// build type compiles with NDEBUG, so this file turns assertions back on
// before anything includes <cassert>.
#undef NDEBUG

// Tests of polynomials over GF(2^8): construction, which operations trim high
// zero coefficients and which keep them, remainders against a textbook long
// division, products and evaluation against direct arithmetic with the
// field's tables, shifts, truncation modulo x^n, the derivative, and the
// field checks between operands.
#include <gtest/gtest.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include <tarvane/galois/tarvane_galois_field.hpp>
#include <tarvane/galois/tarvane_galois_field_element.hpp>
#include <tarvane/galois/tarvane_galois_field_polynomial.hpp>

#include "tarvane_test_support.hpp"

namespace {

using tarvane::galois::field;
using tarvane::galois::field_element;
using tarvane::galois::field_polynomial;
using tarvane::test_support::field_coefficients;
using tarvane::test_support::other_field_coefficients;
using tarvane::test_support::test_field;

using coefficients = std::vector<int>;

// A polynomial with the given coefficients, constant term first.
field_polynomial make(const field& gf, const coefficients& values) {
  // The constructor below takes a degree, so an empty list needs its own path: size() - 1 would
  // wrap to the largest unsigned value.
  if (values.empty()) return field_polynomial(gf);
  std::vector<field_element> elements;
  for (const int v : values) elements.emplace_back(gf, v);
  return field_polynomial(gf, static_cast<std::uint32_t>(values.size() - 1), elements.data());
}

field_polynomial make(const coefficients& values) { return make(test_field(), values); }

// Copies size() coefficients, stored high zeros included, so {5, 0} and {5} compare unequal. That
// is how the tests below tell a trimmed result from an untrimmed one.
coefficients values_of(const field_polynomial& p) {
  coefficients values;
  for (std::size_t i = 0; i < p.size(); ++i) values.push_back(p[i].value());
  return values;
}

// The generator is taken by reference, so successive calls continue one sequence. The top
// coefficient may come out as 0; a test that needs a definite degree sets it afterwards.
coefficients random_coefficients(std::mt19937& rng, const std::size_t size) {
  std::uniform_int_distribution<int> symbol(0, 255);
  coefficients values(size);
  for (int& v : values) v = symbol(rng);
  return values;
}

// Schoolbook long division: cancel the dividend's top term with a multiple of
// the shifted divisor until fewer than deg(divisor) + 1 terms remain. Returns
// exactly deg(divisor) coefficients.
coefficients reference_remainder(coefficients dividend, const coefficients& divisor) {
  const field& gf = test_field();
  // The divisor must have at least one coefficient, or this wraps, and a non-zero top one, since
  // div by 0 gives 0 and nothing would be cancelled.
  const std::size_t d = divisor.size() - 1;
  // The test compares before it decrements, so top runs from size - 1 down to d: with 256
  // coefficients and d = 2, from 255 to 2. A dividend of d or fewer coefficients skips the loop.
  for (std::size_t top = dividend.size(); top-- > d;) {
    const int q = gf.div(dividend[top], divisor[d]);
    for (std::size_t k = 0; k <= d; ++k) {
      // XOR is subtraction here. At k = d the term is q * divisor[d], which equals dividend[top],
      // so the top coefficient becomes 0.
      dividend[top - d + k] ^= gf.mul(q, divisor[k]);
    }
  }
  // Drops the zeroed top. It would also pad a dividend shorter than d with zeros, which operator%=
  // does not do, so the two agree only for dividends that are long enough.
  dividend.resize(d);
  return dividend;
}

coefficients reference_product(const coefficients& a, const coefficients& b) {
  // Neither operand may be empty: with two empty lists the size would wrap. High zeros are kept,
  // so a caller comparing with a trimmed product must pass non-zero tops.
  coefficients product(a.size() + b.size() - 1, 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < b.size(); ++j) {
      product[i + j] ^= test_field().mul(a[i], b[j]);
    }
  }
  return product;
}

TEST(FieldPolynomialConstruction, EmptyZerosAndElements) {
  const field_polynomial empty(test_field());
  EXPECT_EQ(empty.degree(), -1);
  EXPECT_EQ(empty.size(), 0U);
  EXPECT_EQ(&empty.galois_field(), &test_field());

  // The number is a degree, so 3 gives four coefficients. degree() is size() - 1 and counts stored
  // zeros; it is not the highest non-zero power.
  const field_polynomial zeros(test_field(), 3);
  EXPECT_EQ(zeros.degree(), 3);
  EXPECT_EQ(values_of(zeros), (coefficients{0, 0, 0, 0}));
  for (std::size_t i = 0; i < zeros.size(); ++i) {
    EXPECT_EQ(&zeros[i].galois_field(), &test_field());
  }
  // One stored zero is a different state from the empty polynomial above, though both stand for
  // zero.
  EXPECT_EQ(field_polynomial(test_field(), 0).size(), 1U);

  // The first element is the constant term; a zero top coefficient stays.
  const field_element elements[] = {field_element(test_field(), 5), field_element(test_field(), 9),
                                    field_element(test_field(), 0)};
  const field_polynomial from_elements(test_field(), 2, elements);
  EXPECT_EQ(from_elements.degree(), 2);
  EXPECT_EQ(values_of(from_elements), (coefficients{5, 9, 0}));
}

TEST(FieldPolynomialConstruction, CopyAndAssignmentTakeTheSourceField) {
  const field other(8, 9, other_field_coefficients);
  const field_polynomial source = make(other, {1, 2, 3});

  const field_polynomial copy(source);
  EXPECT_EQ(&copy.galois_field(), &other);
  EXPECT_EQ(values_of(copy), (coefficients{1, 2, 3}));

  field_polynomial p = make({9, 9, 9, 9, 9});
  p = source;
  EXPECT_EQ(&p.galois_field(), &other);
  EXPECT_EQ(values_of(p), (coefficients{1, 2, 3}));

  const field_polynomial& alias = p;
  p = alias;
  EXPECT_EQ(values_of(p), (coefficients{1, 2, 3}));

  // Assigning an element makes the constant polynomial on the element's field.
  p = field_element(test_field(), 77);
  EXPECT_EQ(&p.galois_field(), &test_field());
  EXPECT_EQ(values_of(p), (coefficients{77}));
}

// The sum XORs the coefficients both operands have, takes the rest from the longer one and then
// trims high zeros. The trim removes zeros that were already stored as well as terms that
// cancelled.
TEST(FieldPolynomialSum, TrimsAndAppendsTheLongerOperand) {
  struct entry {
    coefficients a;
    coefficients b;
    coefficients sum;
  };
  const entry entries[] = {
      {{1, 2}, {3, 4, 5, 6}, {2, 6, 5, 6}},  // 1+3, 2+4, then the high terms unchanged
      {{3, 4, 5, 6}, {1, 2}, {2, 6, 5, 6}},
      {{1, 2, 3}, {0, 0, 3}, {1, 2}},  // the cancelled top term is trimmed
      {{1, 2, 3}, {1, 2, 3}, {}},      // equal operands cancel to empty
      {{5, 0, 0}, {}, {5}},            // even an empty operand trims
      {{0, 0}, {}, {}},
      {{}, {1, 2}, {1, 2}},
      {{}, {}, {}},
  };
  for (const entry& e : entries) {
    const field_polynomial a = make(e.a);
    const field_polynomial b = make(e.b);
    EXPECT_EQ(values_of(a + b), e.sum);
    EXPECT_EQ(values_of(a), e.a) << "operator+ changed its left operand";

    field_polynomial in_place = a;
    field_polynomial& result = (in_place += b);
    EXPECT_EQ(&result, &in_place);
    EXPECT_EQ(values_of(in_place), e.sum);
  }

  field_polynomial p = make({7, 1, 8});
  p += p;
  EXPECT_EQ(p.degree(), -1);
}

TEST(FieldPolynomialSum, ElementGoesIntoTheConstantTermUntrimmed) {
  field_polynomial empty(test_field());
  empty += field_element(test_field(), 42);
  EXPECT_EQ(values_of(empty), (coefficients{42}));

  EXPECT_EQ(values_of(make({5, 1}) + field_element(test_field(), 5)), (coefficients{0, 1}));
  // 5 + 5 cancels to one stored zero, where adding the polynomial {5} would have trimmed to empty.
  EXPECT_EQ(values_of(make({5}) + field_element(test_field(), 5)), (coefficients{0}));
  EXPECT_EQ(values_of(make({5, 0, 0}) + field_element(test_field(), 3)), (coefficients{6, 0, 0}));

  // x + r, the generator's first-degree factor.
  field_polynomial x = make({0, 1});
  x += field_element(test_field(), test_field().alpha(120));
  EXPECT_EQ(values_of(x), (coefficients{225, 1}));
}

TEST(FieldPolynomialProduct, FirstDegreeFactorsGiveThreeCoefficients) {
  struct entry {
    int a;
    int b;
    coefficients product;
  };
  const entry entries[] = {
      {2, 3, {6, 1, 1}}, {128, 2, {135, 130, 1}}, {255, 255, {224, 0, 1}},  // a + b = 0: the middle zero stays
      {0, 7, {0, 7, 1}}, {0, 0, {0, 0, 1}},
  };
  for (const entry& e : entries) {
    // (x + a)(x + b) is ab + (a + b)x + x^2, so 2 and 3 give 6, then 2 ^ 3 = 1, then 1. The top is
    // 1, so there is no high zero to trim.
    const field_polynomial p = make({e.a, 1}) * make({e.b, 1});
    EXPECT_EQ(values_of(p), e.product) << "(x + " << e.a << ")(x + " << e.b << ")";
  }
}

TEST(FieldPolynomialProduct, EmptyOrZeroFactorGivesEmpty) {
  const field_polynomial p = make({1, 2, 3});
  const coefficients zero_factors[] = {{}, {0}, {0, 0, 0}};
  for (const coefficients& z : zero_factors) {
    EXPECT_EQ((p * make(z)).degree(), -1) << "factor of size " << z.size();
    EXPECT_EQ((make(z) * p).degree(), -1) << "factor of size " << z.size();
  }
  // Two non-zero factors whose top terms are zero: only the true top remains.
  EXPECT_EQ(values_of(make({1, 0}) * make({2, 0, 0})), (coefficients{2}));
}

TEST(FieldPolynomialProduct, RandomProductsMatchConvolutionAndEvaluation) {
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> length(1, 128);
  for (int trial = 0; trial < 50; ++trial) {
    coefficients a = random_coefficients(rng, static_cast<std::size_t>(length(rng)));
    coefficients b = random_coefficients(rng, static_cast<std::size_t>(length(rng)));
    // Maps 0..255 into 1..255: 0 becomes 1, 254 becomes 255 and 255 becomes 1. The product of two
    // non-zero tops is non-zero in a field, so the untrimmed reference has the same size.
    a.back() = 1 + a.back() % 255;  // non-zero tops: nothing to trim
    b.back() = 1 + b.back() % 255;

    const field_polynomial pa = make(a);
    const field_polynomial pb = make(b);
    field_polynomial product = pa;
    product *= pb;
    ASSERT_EQ(values_of(product), reference_product(a, b));
    // Evaluation turns a product of polynomials into a product of values. Zero is left out because
    // evaluate gives 0 there whatever the coefficients, so both sides would agree regardless.
    for (int x = 1; x <= 255; ++x) {
      ASSERT_EQ(product.evaluate(x).value(), test_field().mul(pa.evaluate(x).value(), pb.evaluate(x).value()));
    }
  }
}

TEST(FieldPolynomialScalar, MultiplyAndDivideEveryCoefficientUntrimmed) {
  const field& gf = test_field();
  // The zeros at both ends and in the middle must come back in place; a trim would drop the last
  // one.
  const coefficients values = {0, 17, 200, 0, 3, 0};
  const int scalars[] = {0, 1, 2, 97, 255};
  for (const int s : scalars) {
    const field_element e(gf, s);
    coefficients product;
    coefficients quotient;
    for (const int v : values) {
      product.push_back(gf.mul(v, s));
      quotient.push_back(gf.div(v, s));
    }
    EXPECT_EQ(values_of(make(values) * e), product) << "* " << s;
    EXPECT_EQ(values_of(make(values) / e), quotient) << "/ " << s;

    field_polynomial p = make(values);
    p *= e;
    EXPECT_EQ(values_of(p), product);
    p = make(values);
    p /= e;
    EXPECT_EQ(values_of(p), quotient);

    field_polynomial empty(gf);
    empty *= e;
    empty /= e;
    EXPECT_EQ(empty.degree(), -1);
  }
  // Dividing back undoes a non-zero multiple.
  const field_element e(gf, 97);
  EXPECT_EQ(values_of(make(values) * e / e), values);
}

TEST(FieldPolynomialRemainder, MatchesLongDivisionWithExactlyDegreeCoefficients) {
  std::mt19937 rng(99);
  const std::size_t divisor_degrees[] = {1, 2, 3, 16, 32, 128};
  for (const std::size_t d : divisor_degrees) {
    for (int trial = 0; trial < 20; ++trial) {
      coefficients divisor = random_coefficients(rng, d + 1);
      // Half the divisors monic, like the codec's, half not.
      divisor[d] = (trial % 2 == 0) ? 1 : 1 + divisor[d] % 255;
      const coefficients dividend = random_coefficients(rng, 256);

      field_polynomial p = make(dividend);
      field_polynomial& result = (p %= make(divisor));
      EXPECT_EQ(&result, &p);
      // Once a reduction has run the size is d, even if the remainder's high coefficients are
      // zero, so d places can be indexed.
      ASSERT_EQ(p.size(), d) << "divisor degree " << d;
      ASSERT_EQ(values_of(p), reference_remainder(dividend, divisor)) << "divisor degree " << d;
    }
  }
}

TEST(FieldPolynomialRemainder, KeepsAZeroHighCoefficientAndAgreesAtTheRoots) {
  const field& gf = test_field();
  const int r1 = gf.alpha(3);
  const int r2 = gf.alpha(200);
  const field_polynomial divisor = make({r1, 1}) * make({r2, 1});
  ASSERT_EQ(divisor.degree(), 2);

  std::mt19937 rng(7);
  coefficients quotient = random_coefficients(rng, 254);
  // A top of 1 fixes the dividend's degree at 253 + 2 = 255, so the trim in the sum below removes
  // nothing.
  quotient.back() = 1;
  // divisor * quotient + 77 has 256 coefficients and the remainder 77 + 0x.
  const field_polynomial dividend = divisor * make(quotient) + make({77});
  ASSERT_EQ(dividend.size(), 256U);

  field_polynomial remainder = dividend;
  remainder %= divisor;
  EXPECT_EQ(values_of(remainder), (coefficients{77, 0}));

  // A random dividend: the remainder equals the dividend at both roots.
  const field_polynomial random_dividend = make(random_coefficients(rng, 256));
  remainder = random_dividend;
  remainder %= divisor;
  ASSERT_EQ(remainder.size(), 2U);
  // The dividend is quotient * divisor + remainder and the divisor is 0 at its roots, so only the
  // remainder's value is left there.
  for (const int root : {r1, r2}) {
    EXPECT_EQ(remainder.evaluate(root), random_dividend.evaluate(root)) << "root " << root;
  }
}

// Two cases leave the dividend as it is, high zeros included: a divisor with more coefficients,
// and an empty divisor, which is not an error. Otherwise the result has one coefficient fewer than
// the divisor, so {1, 2, 3, 1} divided by itself gives three zeros.
TEST(FieldPolynomialRemainder, EdgeDivisorsAndDividends) {
  struct entry {
    coefficients dividend;
    coefficients divisor;
    coefficients remainder;
  };
  const entry entries[] = {
      {{1, 0, 0}, {1, 2, 3, 1}, {1, 0, 0}},  // lower degree: unchanged, size included
      {{4, 5, 6}, {1, 2, 3, 1}, {4, 5, 6}},
      {{}, {1, 1}, {}},
      {{1, 2, 3}, {}, {1, 2, 3}},               // empty divisor: unchanged
      {{1, 2, 3, 1}, {1, 2, 3, 1}, {0, 0, 0}},  // equal degree: divided once
      {{1, 2, 3}, {7}, {}},                     // degree-0 divisor: the zero polynomial
  };
  for (const entry& e : entries) {
    field_polynomial p = make(e.dividend);
    p %= make(e.divisor);
    EXPECT_EQ(values_of(p), e.remainder) << "dividend size " << e.dividend.size() << ", divisor size "
                                         << e.divisor.size();
  }
}

TEST(FieldPolynomialShift, MultipliesByAPowerOfXUntrimmed) {
  struct entry {
    coefficients p;
    unsigned int n;
    coefficients shifted;
  };
  // A shift by n puts n zeros below the constant term, so the size grows by n. The empty
  // polynomial is the exception and stays empty instead of becoming n zeros.
  const entry entries[] = {
      {{1, 1}, 3, {0, 0, 0, 1, 1}},
      {{1, 0}, 2, {0, 0, 1, 0}},  // the high zero moves up and stays
      {{5, 6}, 0, {5, 6}},
      {{}, 3, {}},
      {{9}, 1, {0, 9}},
  };
  for (const entry& e : entries) {
    const field_polynomial p = make(e.p);
    EXPECT_EQ(values_of(p << e.n), e.shifted) << "shift by " << e.n;
    EXPECT_EQ(values_of(p), e.p) << "operator<< changed its operand";

    field_polynomial in_place = p;
    field_polynomial& result = (in_place <<= e.n);
    EXPECT_EQ(&result, &in_place);
    EXPECT_EQ(values_of(in_place), e.shifted) << "shift in place by " << e.n;
  }
}

// Keeps the n lowest coefficients. The trim depends on the size: {1, 2, 0, 0} becomes {1, 2} for n
// = 4 but is returned whole for n = 6, so the result can still end in zeros.
TEST(FieldPolynomialModulo, TruncatesAndTrimsOnlyWhenCut) {
  struct entry {
    coefficients p;
    unsigned int n;
    coefficients truncated;
  };
  const entry entries[] = {
      {{1, 2, 0, 4}, 0, {}},
      {{1, 2, 0, 4}, 1, {1}},
      {{1, 2, 0, 4}, 3, {1, 2}},  // the new top zero is trimmed
      {{1, 2, 0, 4}, 4, {1, 2, 0, 4}},
      {{1, 2, 0, 0}, 4, {1, 2}},        // size exactly n: nothing cut, still trimmed
      {{1, 2, 0, 0}, 6, {1, 2, 0, 0}},  // n beyond the size: unchanged, zeros kept
      {{0, 2}, 1, {}},
      {{}, 0, {}},
      {{}, 5, {}},
  };
  for (const entry& e : entries) {
    EXPECT_EQ(values_of(make(e.p) % e.n), e.truncated) << "size " << e.p.size() << " mod x^" << e.n;
  }
}

// The derivative of c x^i is c added to itself i times, on x^(i-1), and pairs cancel in this
// field, so an even i gives 0. For {3, 5, 7, 11} that leaves 5, then 7 + 7 = 0, then 11 + 11 + 11
// = 11. An input of at most one coefficient gives {0}, while a longer one is trimmed and may give
// an empty polynomial, which must not be indexed.
TEST(FieldPolynomialDerivative, OnlyOddPowersSurvive) {
  struct entry {
    coefficients p;
    coefficients derivative;
  };
  const entry entries[] = {
      {{}, {0}},
      {{9}, {0}},  // a constant: one zero coefficient, not empty
      {{3, 5}, {5}},
      {{3, 0, 7}, {}},  // a + b x^2: empty
      {{3, 5, 7, 11}, {5, 0, 11}},
      {{3, 5, 7, 11, 13}, {5, 0, 11}},
      {{3, 5, 7, 0}, {5}},
  };
  for (const entry& e : entries) {
    const field_polynomial p = make(e.p);
    const field_polynomial d = p.derivative();
    EXPECT_EQ(values_of(d), e.derivative) << "size " << e.p.size();
    EXPECT_EQ(&d.galois_field(), &test_field());
  }
}

TEST(FieldPolynomialEvaluate, MatchesPowerSumAndHorner) {
  const field& gf = test_field();
  std::mt19937 rng(5);
  const std::size_t sizes[] = {1, 2, 17, 255, 256};
  for (const std::size_t size : sizes) {
    const coefficients values = random_coefficients(rng, size);
    const field_polynomial p = make(values);
    for (int x = 0; x <= 255; ++x) {
      int power_sum = 0;
      for (std::size_t i = 0; i < size; ++i) {
        power_sum ^= gf.mul(values[i], gf.exp(x, static_cast<int>(i)));
      }
      const field_element result = p.evaluate(x);
      ASSERT_EQ(result.value(), power_sum) << "size " << size << " at " << x;
      ASSERT_EQ(&result.galois_field(), &gf);
      ASSERT_EQ(p.evaluate(field_element(gf, x)).value(), power_sum);

      // Horner's rule ends by adding values[0] unmultiplied, so at x = 0 it would give the
      // constant term. The power sum gives 0 there, since exp(0, 0) is 0, and evaluate follows the
      // power sum.
      if (x != 0) {
        int horner = 0;
        for (std::size_t i = size; i-- > 0;) horner = gf.mul(horner, x) ^ values[i];
        ASSERT_EQ(result.value(), horner) << "size " << size << " at " << x;
      }
    }
  }
  EXPECT_EQ(field_polynomial(gf).evaluate(5).value(), 0);
}

// Operands are matched by field equality, which is power and polynomial, not by address, so a
// second field object built from the same coefficients is accepted.
TEST(FieldPolynomialFields, SeparatelyBuiltEqualFieldsCombine) {
  const field same(8, 9, field_coefficients);
  const field_polynomial p = make({1, 2, 3});
  const field_polynomial q_same = make(same, {4, 5, 6, 7});
  const field_polynomial q = make({4, 5, 6, 7});

  EXPECT_EQ(values_of(p + q_same), values_of(p + q));
  EXPECT_EQ(values_of(p * q_same), values_of(p * q));
  EXPECT_EQ(values_of(p * field_element(same, 9)), values_of(p * field_element(test_field(), 9)));
  EXPECT_EQ(values_of(p / field_element(same, 9)), values_of(p / field_element(test_field(), 9)));

  field_polynomial dividend = q * q;
  dividend %= make(same, {1, 1});
  // The remainder by x + 1 is the value at 1: q(1)^2.
  const int q1 = q.evaluate(1).value();
  // 4 ^ 5 ^ 6 ^ 7 is 0, so q(1) is 0 and the expected remainder is one stored zero, not an empty
  // polynomial.
  EXPECT_EQ(values_of(dividend), (coefficients{test_field().mul(q1, q1)}));

  // Coefficients appended from the other operand keep their own binding.
  const field_polynomial sum = p + q_same;
  EXPECT_EQ(&sum.galois_field(), &test_field());
  // Index 3 is past p's three coefficients, so it came from q_same with its binding. sum refers to
  // two field objects, and both must outlive it.
  EXPECT_EQ(&sum[3].galois_field(), &same);
}

// A mismatch raises no exception; the operation just does nothing. A caller that needs to know has
// to compare the fields itself.
TEST(FieldPolynomialFields, UnequalFieldsLeaveTheLeftOperandUnchanged) {
  const field other(8, 9, other_field_coefficients);
  // The stored high zero must survive too, so the operators have to give up before any trim.
  const coefficients values = {1, 2, 3, 0};
  const field_polynomial q = make(other, {4, 5, 6, 7, 8});
  const field_element e(other, 9);

  field_polynomial p = make(values);
  p += q;
  EXPECT_EQ(values_of(p), values);
  p *= q;
  EXPECT_EQ(values_of(p), values);
  p *= e;
  EXPECT_EQ(values_of(p), values);
  p /= e;
  EXPECT_EQ(values_of(p), values);
  p = make({1, 2, 3, 4, 5, 6});
  p %= make(other, {1, 1});
  EXPECT_EQ(values_of(p), (coefficients{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(values_of(make(values) + q), values);
  EXPECT_EQ(values_of(make(values) * q), values);
}

TEST(FieldPolynomialDeathTest, IndexAtTheSizeAborts) {
  field_polynomial p = make({1, 2, 3});
  const field_polynomial& read_only = p;
  // EXPECT_DEATH runs the statement in a child process and matches the pattern against its stderr,
  // where assert prints the failed expression. The pattern is that source text, so renaming poly_
  // or rewording the assertion breaks the test. The index here is 3, one past the last
  // coefficient.
  EXPECT_DEATH(static_cast<void>(p[p.size()]), "term < poly_\\.size\\(\\)");
  EXPECT_DEATH(static_cast<void>(read_only[read_only.size()]), "term < poly_\\.size\\(\\)");
  field_polynomial empty(test_field());
  // With size 0 even index 0 is out of range.
  EXPECT_DEATH(static_cast<void>(empty[0]), "term < poly_\\.size\\(\\)");
}

}  // namespace
