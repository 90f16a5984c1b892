// SPDX-License-Identifier: MIT
// Tests of single field elements: values masked to the field on construction
// and assignment, arithmetic read from the left operand's field, the zero
// rules of products and quotients, and rebinding to another field on
// assignment.
#include <gtest/gtest.h>

#include <tarvane/galois/tarvane_galois_field.hpp>
#include <tarvane/galois/tarvane_galois_field_element.hpp>

#include "tarvane_test_support.hpp"

namespace {

using tarvane::galois::field;
using tarvane::galois::field_element;
using namespace tarvane::test_support;

TEST(GaloisFieldElement, ValuesKeepOnlyTheLowPowerBits) {
  struct entry {
    int assigned;
    int stored;
  };
  // With a power of 8 the mask is 255: 300 = 256 + 44 keeps 44, 256 keeps 0, and -1, all ones in
  // two's complement, keeps 255.
  const entry entries[] = {{0, 0}, {255, 255}, {256, 0}, {-1, 255}, {300, 44}, {511, 255}};
  for (const entry& e : entries) {
    const field_element constructed(test_field(), e.assigned);
    EXPECT_EQ(constructed.value(), e.stored) << "constructed from " << e.assigned;

    // Starting from 7, which is not an expected result in the table, makes an assignment that does
    // nothing show up.
    field_element assigned(test_field(), 7);
    assigned = e.assigned;
    EXPECT_EQ(assigned.value(), e.stored) << "assigned " << e.assigned;
    EXPECT_EQ(assigned.poly(), e.stored);
  }

  // The mask is the element's own field's: four bits in GF(2^4).
  const field gf16(4, 5, small_field_coefficients);
  field_element small(gf16, 0);
  small = 300;
  // 300 is 0x12C, so the low four bits leave 12; an eight-bit mask would leave 44.
  EXPECT_EQ(small.value(), 300 & 15);
}

TEST(GaloisFieldElement, ArithmeticCheckValues) {
  const field& gf = test_field();
  struct entry {
    int a;
    int b;
    int sum;
    int product;
    int quotient;
  };
  const entry entries[] = {
      {6, 3, 5, 10, 2},
      {128, 2, 130, 135, 64},
      {255, 255, 0, 224, 1},
      {1, 2, 3, 2, 195},
  };
  for (const entry& e : entries) {
    const field_element a(gf, e.a);
    const field_element b(gf, e.b);
    EXPECT_EQ((a + b).value(), e.sum) << e.a << " + " << e.b;
    // Addition is XOR of the bits, so each element is its own negative and a difference equals the
    // sum: 6 ^ 3 = 5 both ways.
    EXPECT_EQ((a - b).value(), e.sum) << e.a << " - " << e.b;
    EXPECT_EQ((a * b).value(), e.product) << e.a << " * " << e.b;
    EXPECT_EQ((a / b).value(), e.quotient) << e.a << " / " << e.b;

    // Each step works on the previous result, so the chain for 6 and 3 runs 10, 6, 5, 6. Dividing
    // gets back to a only because b is not zero in these rows.
    field_element in_place = a;
    in_place *= b;
    EXPECT_EQ(in_place.value(), e.product);
    in_place /= b;
    EXPECT_EQ(in_place.value(), e.a);
    in_place += b;
    EXPECT_EQ(in_place.value(), e.sum);
    in_place -= b;
    EXPECT_EQ(in_place.value(), e.a);
  }
}

TEST(GaloisFieldElement, ZeroProductsQuotientsAndSelfSums) {
  const field& gf = test_field();
  const field_element zero(gf, 0);
  for (int v = 0; v <= 255; ++v) {
    const field_element x(gf, v);
    EXPECT_TRUE((x * zero).is_zero()) << v;
    EXPECT_TRUE((zero * x).is_zero()) << v;
    // Division by zero gives zero instead of failing, so a caller that needs to know must test the
    // divisor first.
    EXPECT_TRUE((x / zero).is_zero()) << v;
    EXPECT_TRUE((zero / x).is_zero()) << v;
    EXPECT_TRUE((x + x).is_zero()) << v;
    EXPECT_TRUE((x - x).is_zero()) << v;
    EXPECT_EQ(x.is_zero(), v == 0);
  }
}

TEST(GaloisFieldElement, EqualityNeedsEqualFieldsAndValues) {
  const field same(8, 9, field_coefficients);
  const field other(8, 9, other_field_coefficients);
  const field_element a(test_field(), 77);

  EXPECT_TRUE(a == field_element(same, 77));  // a separate but equal field
  EXPECT_FALSE(a != field_element(same, 77));
  EXPECT_TRUE(a != field_element(test_field(), 78));
  EXPECT_TRUE(a != field_element(other, 77));
  // Against a plain int there is no second field to compare, so the value decides.
  EXPECT_TRUE(a == 77);
  EXPECT_TRUE(a != 78);
}

TEST(GaloisFieldElement, CopiesAndAssignmentsTakeTheFieldBinding) {
  const field other(8, 9, other_field_coefficients);
  const field gf16(4, 5, small_field_coefficients);

  const field_element source(other, 200);
  const field_element copy(source);
  // Comparing addresses shows that an element refers to a field object and does not own a copy, so
  // the field has to outlive it.
  EXPECT_EQ(&copy.galois_field(), &other);
  EXPECT_EQ(copy.value(), 200);

  field_element e(test_field(), 5);
  e = source;
  EXPECT_EQ(&e.galois_field(), &other);
  EXPECT_EQ(e.value(), 200);
  // Products now come from the other field's table.
  ASSERT_NE(test_field().mul(200, 3), other.mul(200, 3));
  // e is the left operand and picks the table. The right one is still bound to test_field() and
  // adds only its value, 3.
  e *= field_element(test_field(), 3);
  EXPECT_EQ(e.value(), other.mul(200, 3));

  // After binding to GF(2^4), plain assignments mask with four bits.
  e = field_element(gf16, 9);
  EXPECT_EQ(&e.galois_field(), &gf16);
  // The low four bits of 0x1F3 are 3; a mask left over from the old binding would keep 0xF3.
  e = 0x1F3;
  EXPECT_EQ(e.value(), 0x3);

  field_element self(test_field(), 42);
  const field_element& alias = self;
  self = alias;
  EXPECT_EQ(&self.galois_field(), &test_field());
  EXPECT_EQ(self.value(), 42);
}

TEST(GaloisFieldElement, ProductsAndQuotientsUseTheLeftOperandsField) {
  const field other(8, 9, other_field_coefficients);
  const field_element left(test_field(), 200);
  const field_element right(other, 3);
  // Without this the next check could pass with either table: 200 * 3 is 223 in the test field and
  // 69 in the other.
  ASSERT_NE(test_field().mul(200, 3), other.mul(200, 3));
  EXPECT_EQ((left * right).value(), test_field().mul(200, 3));
  EXPECT_EQ((left / right).value(), test_field().div(200, 3));
  EXPECT_EQ(&(left * right).galois_field(), &test_field());
}

}  // namespace
