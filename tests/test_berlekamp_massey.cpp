// SPDX-License-Identifier: MIT
// Tests of the decoder's Berlekamp-Massey kernel: the plain version and the
// SIMD versions this CPU runs against the polynomial form
// (polynomial_berlekamp_massey and the error evaluator lambda S mod
// x^fec_length), for parity counts around whole registers, every kind of
// erasure count, and syndromes of few errors (many zero discrepancies),
// random ones (beyond capacity, a length change nearly every other step)
// and a single non-zero one last (the locator's length jumps to its
// largest), in two fields. Nothing past the locator's room or the
// evaluator's coefficients may be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <tarvane/galois/tarvane_galois_berlekamp_massey.hpp>
#include <tarvane/galois/tarvane_galois_kernel_sets.hpp>
#include <tarvane/reed_solomon/tarvane_reed_solomon_error_locator.hpp>

#include "tarvane_test_support.hpp"

namespace {

using namespace tarvane::galois;
namespace rs = tarvane::reed_solomon;

using tarvane::test_support::other_field;
using tarvane::test_support::test_field;
using tarvane::test_support::tested_simd_paths;

// Bytes kept behind both buffers handed to the kernel; 64 of them catch an overrun by one whole
// 512-bit register.
constexpr std::size_t guard = 64;
// Non-zero, so that zeros stored past the end are noticed as well as other bytes.
constexpr std::uint8_t guard_value = 0xA5;

// Coefficients beyond the polynomial's size read as zero, so polynomials of different sizes can be
// compared over one fixed range of powers.
int coefficient(const field_polynomial& p, const std::size_t i) { return (i < p.size()) ? p[i].value() : 0; }

enum class syndrome_kind { few_errors, random, last_only };

// The syndromes of kind for fec_length parity symbols.
std::vector<std::uint8_t> make_syndromes(const field& gf, const std::size_t fec_length, const syndrome_kind kind,
                                         std::mt19937& rng) {
  // All draws come from the caller's generator, so the order of calls decides the data; an extra
  // draw here would change every later case of the same run.
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<std::uint8_t> s(fec_length, 0);

  if (kind == syndrome_kind::random) {
    for (std::uint8_t& v : s) v = static_cast<std::uint8_t>(byte(rng));
  } else if (kind == syndrome_kind::last_only) {
    // The remainder is 0 to 254, so adding 1 gives 1 to 255 and the one syndrome meant to be set
    // can't come out as zero: a drawn 254 gives 255, a drawn 255 gives 1.
    s[fec_length - 1] = static_cast<std::uint8_t>(1 + byte(rng) % 255);
  } else {
    // S_i = sum of e_n X_n^i over a few errors.
    const std::size_t errors = std::max<std::size_t>(1, fec_length / 4);
    // The locators are drawn independently, so two errors may share one. They then act as a single
    // error whose value is the XOR of both. The count is fec_length / 4 but at least one: 1 for
    // fec_length 2, 4 for 16, 32 for 128.
    for (std::size_t n = 0; n < errors; ++n) {
      const int x = gf.alpha(static_cast<unsigned int>(byte(rng) % 255));
      const int e = 1 + byte(rng) % 255;
      int power = e;
      // power runs through e, e X, e X^2 and so on, so syndrome 0 receives the bare error value.
      // XOR is addition in the field, which lets each error be added on top of the earlier ones.
      for (std::size_t i = 0; i < fec_length; ++i) {
        s[i] = static_cast<std::uint8_t>(s[i] ^ power);
        power = gf.mul(power, x);
      }
    }
  }

  return s;
}

template <std::size_t fec_length>
void check_case(const field& gf, const kernel_path path, const berlekamp_massey_constants& constants,
                const syndrome_kind kind, const std::size_t erasure_count, std::mt19937& rng) {
  // The number of bytes the kernel may use for the locator. The whole room is compared below, so
  // bytes above the last coefficient must come back as zero too.
  constexpr std::size_t room = locator_bytes(fec_length);
  const std::vector<std::uint8_t> s = make_syndromes(gf, fec_length, kind, rng);

  // The erasure locator of distinct locators, and lambda S mod x^fec_length.
  std::vector<int> exponents(255);
  // Each exponent from 0 to 254 appears once, so after the shuffle the first erasure_count entries
  // give distinct non-zero locators. Drawing them one by one could repeat a locator, which is no
  // valid erasure set.
  for (std::size_t i = 0; i < exponents.size(); ++i) exponents[i] = static_cast<int>(i);
  std::shuffle(exponents.begin(), exponents.end(), rng);

  field_polynomial lambda(gf);
  // The empty product: with no erasures the locator stays the constant 1.
  lambda = field_element(gf, 1);
  for (std::size_t n = 0; n < erasure_count; ++n) {
    // The factor 1 + X x, constant term first.
    const field_element terms[] = {field_element(gf, 1),
                                   field_element(gf, gf.alpha(static_cast<unsigned int>(exponents[n])))};
    // Each factor raises the degree by one, so n erasures leave n + 1 coefficients, and the
    // constant term stays 1.
    lambda *= field_polynomial(gf, 1, terms);
  }

  // The second argument is a degree, not a count: degree fec_length - 1 holds fec_length
  // syndromes.
  field_polynomial syndrome(gf, static_cast<std::uint32_t>(fec_length - 1));
  for (std::size_t i = 0; i < fec_length; ++i) syndrome[i] = s[i];
  const field_polynomial erasure_evaluator = rs::polynomial_error_evaluator(fec_length, lambda, syndrome);

  std::vector<std::uint8_t> locator(room + guard, guard_value);
  std::vector<std::uint8_t> evaluator(fec_length + guard, guard_value);
  // Only the room is cleared; the guard bytes behind it must keep their value for the check at the
  // end. The coefficients of lambda then go over the zeros.
  std::fill(locator.begin(), locator.begin() + room, std::uint8_t{0});
  for (std::size_t i = 0; i < lambda.size(); ++i) locator[i] = static_cast<std::uint8_t>(lambda[i].value());
  // The kernel starts from the evaluator of the erasure locator and updates it in place together
  // with the locator, so this has to be the product for lambda before any Berlekamp-Massey step.
  for (std::size_t i = 0; i < fec_length; ++i) {
    evaluator[i] = static_cast<std::uint8_t>(coefficient(erasure_evaluator, i));
  }
  // Going in, the number of erasure locator coefficients, 3 for two erasures; after the call it is
  // checked against the size of the final locator.
  std::size_t size = lambda.size();

  // The next call overwrites lambda, and the erasure locator is still needed below to tell whether
  // it changed.
  const field_polynomial erasure_locator = lambda;
  // The reference result: lambda goes in as the erasure locator and comes out as the full one. The
  // evaluator is then computed afresh from it, whereas the kernel has to reach the same
  // coefficients by its own updates.
  rs::polynomial_berlekamp_massey(gf, fec_length, lambda, syndrome, erasure_count);
  const field_polynomial omega = rs::polynomial_error_evaluator(fec_length, lambda, syndrome);

  const bool changed =
      berlekamp_massey<fec_length>(path, locator.data(), size, evaluator.data(), erasure_count, constants);

  std::vector<std::uint8_t> expected_locator(room, 0);
  std::size_t expected_size = 0;
  bool differs = false;
  // expected_size ends one past the highest non-zero coefficient, so leading zeros don't count:
  // coefficients 1, 5, 0, 0 give size 2. differs records whether any coefficient moved away from
  // the erasure locator, which is what the kernel's return value has to report.
  for (std::size_t i = 0; i < room; ++i) {
    expected_locator[i] = static_cast<std::uint8_t>(coefficient(lambda, i));
    if (expected_locator[i] != 0) expected_size = i + 1;
    differs = differs || (coefficient(lambda, i) != coefficient(erasure_locator, i));
  }
  std::vector<std::uint8_t> expected_evaluator(fec_length);
  for (std::size_t i = 0; i < fec_length; ++i) expected_evaluator[i] = static_cast<std::uint8_t>(coefficient(omega, i));

  EXPECT_EQ(std::vector<std::uint8_t>(locator.begin(), locator.begin() + room), expected_locator);
  EXPECT_EQ(size, expected_size);
  EXPECT_EQ(std::vector<std::uint8_t>(evaluator.begin(), evaluator.begin() + fec_length), expected_evaluator);
  EXPECT_EQ(changed, differs);
  // ASSERT ends the case at the first damaged byte instead of reporting up to 64 of them for each
  // buffer.
  for (std::size_t i = 0; i < guard; ++i) {
    ASSERT_EQ(locator[room + i], guard_value) << "byte written past the locator's room";
    ASSERT_EQ(evaluator[fec_length + i], guard_value) << "byte written past the evaluator";
  }
}

template <std::size_t fec_length>
void check_fec(const field& gf, const kernel_path path, std::mt19937& rng) {
  // Built once per field, path and parity count, then passed as const to every case, so a case
  // can't affect the next one through them.
  const berlekamp_massey_constants constants(gf, share_scalar_constants(gf, path),
                                             berlekamp_massey_in_field_image(path));

  for (const syndrome_kind kind : {syndrome_kind::few_errors, syndrome_kind::random, syndrome_kind::last_only}) {
    // No count exceeds fec_length. For small lengths some coincide: fec_length 2 gives 0, 1, 1, 1,
    // 2, which only repeats a case with fresh random data.
    for (const std::size_t erasures : {std::size_t{0}, std::size_t{1}, fec_length / 2, fec_length - 1, fec_length}) {
      for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE(std::string(kernel_path_name(path)) + ", fec_length " + std::to_string(fec_length) + ", kind " +
                     std::to_string(static_cast<int>(kind)) + ", " + std::to_string(erasures) + " erasures, trial " +
                     std::to_string(trial));
        check_case<fec_length>(gf, path, constants, kind, erasures, rng);
      }
    }
  }
}

void check_path(const kernel_path path) {
  for (const field* gf : {&test_field(), &other_field()}) {
    // Seeded anew for each field with a value that depends only on the path, so a failing trial
    // can be reproduced, whichever other paths this CPU runs.
    std::mt19937 rng(20261225u + static_cast<unsigned int>(path));
    // The parity count is a template argument, so each length is an instantiation of its own and
    // can't come from a run-time loop.
    check_fec<1>(*gf, path, rng);
    check_fec<2>(*gf, path, rng);
    check_fec<7>(*gf, path, rng);
    check_fec<8>(*gf, path, rng);
    check_fec<16>(*gf, path, rng);
    check_fec<32>(*gf, path, rng);
    check_fec<62>(*gf, path, rng);
    check_fec<63>(*gf, path, rng);
    check_fec<64>(*gf, path, rng);
    check_fec<65>(*gf, path, rng);
    check_fec<127>(*gf, path, rng);
    check_fec<128>(*gf, path, rng);
  }
}

TEST(BerlekampMassey, PlainVersionMatchesPolynomialForm) { check_path(kernel_path::scalar); }

TEST(BerlekampMassey, SimdVersionsMatchPolynomialForm) {
  // Without this the loop below would run zero times and the test would pass having compared
  // nothing; the skip shows in the report.
  if (tested_simd_paths().empty()) {
    GTEST_SKIP() << "this CPU runs no SIMD path";
  }
  for (const kernel_path path : tested_simd_paths()) {
    SCOPED_TRACE(kernel_path_name(path));
    check_path(path);
  }
}

}  // namespace
