// SPDX-License-Identifier: MIT
// The byte decoder's direct roots of locators of degree 1 to 4 against its
// search at every field element and against the polynomial decoder's root
// search: every locator of degree 1 and 2 (constant term 1), and many of
// degree 3 and 4, with distinct, repeated and missing roots and zero
// coefficients, on the full code and on shortened codes, where some roots
// name no symbol.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tarvane_test_support.hpp"

namespace {

using namespace tarvane;
using namespace tarvane::test_support;

// How many locators had 0 to 4 roots among the word's symbols.
struct root_counts {
  std::size_t by_count[5] = {0, 0, 0, 0, 0};
};

template <std::size_t fec, std::size_t n>
class locator_roots {
 public:
  using search_type = reed_solomon::byte_root_search<n, fec>;

  locator_roots(const codec<fec, n>& c, const galois::field& gf, const unsigned int spacing)
      : decoder_(c.rs_decoder),
        field_(gf),
        bytes_(gf, requested_kernel_path()),
        search_(bytes_, reed_solomon::symbol_positions<n>(reed_solomon::code_properties(
                            gf.size(), n, fec, c.rs_decoder.first_root_index(), spacing))) {}

  // Compares the roots of the locator with coefficients terms (terms[0] = 1,
  // the last one non-zero) found directly with both searches; the
  // polynomial one when reference is set. Returns a description of the
  // first difference, or "".
  std::string compare(const std::vector<std::uint8_t>& terms, const bool reference, root_counts& counts) const {
    reed_solomon::byte_poly<fec> lambda;
    lambda.c.zero();
    for (std::size_t i = 0; i < terms.size(); ++i) lambda.c[i] = terms[i];
    lambda.size = terms.size();

    typename search_type::root_array direct{};
    typename search_type::root_array searched{};
    const std::size_t direct_count = search_.find_roots(bytes_, lambda, direct);
    const std::size_t searched_count = search_.search_roots(bytes_, lambda, searched);

    std::vector<int> found(direct.begin(), direct.begin() + static_cast<std::ptrdiff_t>(direct_count));
    const std::vector<int> expected(searched.begin(), searched.begin() + static_cast<std::ptrdiff_t>(searched_count));
    std::string name = "lambda = {";
    for (const std::uint8_t t : terms) name += " " + std::to_string(t);
    name += " }: ";

    if (found != expected) return name + "direct " + listed(found) + ", searched " + listed(expected);

    if (reference) {
      const std::vector<int> values(terms.begin(), terms.end());
      std::vector<int> polynomial_roots;
      decoder_.find_roots(polynomial_of(values, field_), polynomial_roots);
      if (found != polynomial_roots)
        return name + "direct " + listed(found) + ", polynomial " + listed(polynomial_roots);
    }

    ++counts.by_count[direct_count];
    return "";
  }

  // The locator with the given roots (alpha^r each, repeats allowed):
  // the product of the factors 1 + alpha^-r x.
  std::vector<std::uint8_t> locator_with_roots(const std::vector<int>& exponents) const {
    std::vector<std::uint8_t> terms = {1};
    for (const int r : exponents) {
      const int factor = field_.alpha(static_cast<unsigned int>((255 - r % 255) % 255));
      terms.push_back(0);
      for (std::size_t i = terms.size() - 1; i > 0; --i) {
        terms[i] = static_cast<std::uint8_t>(terms[i] ^ field_.mul(factor, terms[i - 1]));
      }
    }
    return terms;
  }

  // Random locators of the given degree: half with random coefficients
  // (each middle one zero a quarter of the time), half the product of
  // random roots, some of them repeated.
  template <typename random_engine>
  void compare_random(random_engine& rng, const std::size_t degree, const std::size_t count,
                      root_counts& counts) const {
    std::uniform_int_distribution<int> nonzero(1, 255);
    std::uniform_int_distribution<int> quarter(0, 3);
    std::uniform_int_distribution<int> root(1, 255);

    for (std::size_t k = 0; k < count; ++k) {
      std::vector<std::uint8_t> terms;

      if (k % 2 == 0) {
        terms.push_back(1);
        for (std::size_t i = 1; i < degree; ++i) {
          terms.push_back(static_cast<std::uint8_t>((quarter(rng) == 0) ? 0 : nonzero(rng)));
        }
        terms.push_back(static_cast<std::uint8_t>(nonzero(rng)));
      } else {
        std::vector<int> exponents;
        for (std::size_t i = 0; i < degree; ++i) {
          exponents.push_back(((i > 0) && (quarter(rng) == 0)) ? exponents[i - 1] : root(rng));
        }
        terms = locator_with_roots(exponents);
      }

      const std::string difference = compare(terms, k % 31 == 0, counts);
      ASSERT_EQ(difference, "");
    }
  }

  // Every locator of degree 1 and 2; the polynomial search on every
  // reference_stride-th.
  void compare_all(root_counts& linear, root_counts& quadratic) const {
    constexpr std::size_t reference_stride = 17;
    std::size_t k = 0;

    for (int l1 = 1; l1 < 256; ++l1) {
      const std::string difference = compare({1, static_cast<std::uint8_t>(l1)}, true, linear);
      ASSERT_EQ(difference, "");
    }

    for (int l1 = 0; l1 < 256; ++l1) {
      for (int l2 = 1; l2 < 256; ++l2) {
        const bool reference = (k++ % reference_stride) == 0;
        const std::string difference =
            compare({1, static_cast<std::uint8_t>(l1), static_cast<std::uint8_t>(l2)}, reference, quadratic);
        ASSERT_EQ(difference, "");
      }
    }
  }

 private:
  static std::string listed(const std::vector<int>& roots) {
    std::string text = "{";
    for (const int r : roots) text += " " + std::to_string(r);
    return text + " }";
  }

  const typename codec<fec, n>::decoder_type& decoder_;
  const galois::field& field_;
  reed_solomon::byte_arithmetic<fec> bytes_;
  search_type search_;
};

TEST(LocatorRoots, FullCodeEveryDegreeOneAndTwoLocator) {
  const locator_roots<4, code_length> roots(codec<4>::instance(), test_field(), 1);
  root_counts linear;
  root_counts quadratic;
  roots.compare_all(linear, quadratic);

  // Every non-zero x is a root of exactly one 1 + l1 x. Every pair of
  // distinct non-zero roots makes exactly one quadratic locator, l1 = 0 a
  // double root; the rest have none.
  EXPECT_EQ(linear.by_count[1], 255u);
  EXPECT_EQ(quadratic.by_count[2], 255u * 254u / 2u);
  EXPECT_EQ(quadratic.by_count[1], 255u);
  EXPECT_EQ(quadratic.by_count[0], 256u * 255u - 255u * 254u / 2u - 255u);
}

// On a code of n symbols, n of the 255 root exponents name symbols: a
// locator with two roots among them takes a pair of the n; one with a
// single named root has a double root there, or one root outside.
template <std::size_t fec, std::size_t n>
void expect_shortened_counts(const locator_roots<fec, n>& roots) {
  root_counts linear;
  root_counts quadratic;
  roots.compare_all(linear, quadratic);
  EXPECT_EQ(linear.by_count[1], n);
  EXPECT_EQ(quadratic.by_count[2], n * (n - 1) / 2);
  EXPECT_EQ(quadratic.by_count[1], n + n * (255 - n));
}

TEST(LocatorRoots, ShortenedCodesEveryDegreeOneAndTwoLocator) {
  // RS(204,188): 204 of the 255 root exponents name symbols.
  expect_shortened_counts(locator_roots<16, 204>(shortened_codec(), field_of(0x11D), 1));
  // Shortened with roots spaced by 7: the named exponents are scattered.
  expect_shortened_counts(locator_roots<10, 100>(shortened_spaced_codec(), field_of(0x12B), 7));
}

TEST(LocatorRoots, DegreeThreeAndFourLocators) {
  std::mt19937 rng(13);
  const locator_roots<8, code_length> full(codec<8>::instance(), test_field(), 1);
  const locator_roots<16, 204> shortened(shortened_codec(), field_of(0x11D), 1);
  const locator_roots<10, 100> shortened_spaced(shortened_spaced_codec(), field_of(0x12B), 7);

  for (const std::size_t degree : {std::size_t{3}, std::size_t{4}}) {
    root_counts counts;
    full.compare_random(rng, degree, 200000, counts);
    shortened.compare_random(rng, degree, 50000, counts);
    shortened_spaced.compare_random(rng, degree, 50000, counts);

    // Every number of roots up to the degree occurs.
    for (std::size_t n = 0; n <= degree; ++n) {
      EXPECT_GT(counts.by_count[n], 100u) << "degree " << degree << ", " << n << " roots";
    }
  }
}

}  // namespace
