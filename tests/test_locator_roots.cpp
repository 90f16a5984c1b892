// The byte decoder's direct roots of locators of degree 1 and 2 against its
// search at every field element and against the polynomial decoder's root
// search: every such locator (constant term 1), on the full code and on
// shortened codes, where some roots name no symbol.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tarvane_test_support.hpp"

namespace {

using namespace tarvane;
using namespace tarvane::test_support;

// How many locators had 0, 1 and 2 roots among the word's symbols.
struct root_counts {
  std::size_t by_count[3] = {0, 0, 0};
};

template <std::size_t fec, std::size_t n>
class locator_roots {
 public:
  using fast_type = reed_solomon::fast_decoder<n, fec>;

  locator_roots(const codec<fec, n>& c, const galois::field& gf, const unsigned int spacing)
      : decoder_(c.rs_decoder),
        field_(gf),
        fast_(gf, c.rs_decoder.syndrome_points(), c.rs_decoder.forney_factors(),
              reed_solomon::symbol_positions<n>(gf.size(), spacing), requested_kernel_path()) {}

  // Compares the roots of 1 + l1 x + l2 x^2 (l2 = 0: degree 1) found
  // directly with both searches; the polynomial one when reference is set.
  // Returns a description of the first difference, or "".
  std::string compare(const std::uint8_t l1, const std::uint8_t l2, const bool reference, root_counts& counts) const {
    typename fast_type::byte_poly lambda;
    lambda.c.zero();
    lambda.c[0] = 1;
    lambda.c[1] = l1;
    lambda.c[2] = l2;
    lambda.size = (l2 != 0) ? 3 : 2;

    typename fast_type::root_array direct{};
    typename fast_type::root_array searched{};
    const std::size_t direct_count = fast_.find_roots(lambda, direct);
    const std::size_t searched_count = fast_.search_roots(lambda, searched);

    std::vector<int> found(direct.begin(), direct.begin() + static_cast<std::ptrdiff_t>(direct_count));
    const std::vector<int> expected(searched.begin(), searched.begin() + static_cast<std::ptrdiff_t>(searched_count));
    const std::string name = "lambda = 1 + " + std::to_string(l1) + " x + " + std::to_string(l2) + " x^2: ";

    if (found != expected) return name + "direct " + listed(found) + ", searched " + listed(expected);

    if (reference) {
      std::vector<int> terms = {1, l1};
      if (l2 != 0) terms.push_back(l2);
      std::vector<int> polynomial_roots;
      decoder_.find_roots(polynomial_of(terms, field_), polynomial_roots);
      if (found != polynomial_roots)
        return name + "direct " + listed(found) + ", polynomial " + listed(polynomial_roots);
    }

    ++counts.by_count[direct_count];
    return "";
  }

  // Every locator of degree 1 and 2; the polynomial search on every
  // reference_stride-th.
  void compare_all(root_counts& linear, root_counts& quadratic) const {
    constexpr std::size_t reference_stride = 17;
    std::size_t k = 0;

    for (int l1 = 1; l1 < 256; ++l1) {
      const std::string difference = compare(static_cast<std::uint8_t>(l1), 0, true, linear);
      ASSERT_EQ(difference, "");
    }

    for (int l1 = 0; l1 < 256; ++l1) {
      for (int l2 = 1; l2 < 256; ++l2) {
        const bool reference = (k++ % reference_stride) == 0;
        const std::string difference =
            compare(static_cast<std::uint8_t>(l1), static_cast<std::uint8_t>(l2), reference, quadratic);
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
  fast_type fast_;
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

TEST(LocatorRoots, ShortenedCodesEveryDegreeOneAndTwoLocator) {
  // RS(204,188): 204 of the 255 root exponents name symbols.
  {
    const locator_roots<16, 204> roots(shortened_codec(), field_of(0x11D), 1);
    root_counts linear;
    root_counts quadratic;
    roots.compare_all(linear, quadratic);
    EXPECT_EQ(linear.by_count[1], 204u);
    EXPECT_EQ(quadratic.by_count[2], 204u * 203u / 2u);
    EXPECT_EQ(quadratic.by_count[1], 204u + 204u * 51u);
  }
  // Shortened with roots spaced by 7: the named exponents are scattered.
  {
    const locator_roots<10, 100> roots(shortened_spaced_codec(), field_of(0x12B), 7);
    root_counts linear;
    root_counts quadratic;
    roots.compare_all(linear, quadratic);
    EXPECT_EQ(linear.by_count[1], 100u);
    EXPECT_EQ(quadratic.by_count[2], 100u * 99u / 2u);
    EXPECT_EQ(quadratic.by_count[1], 100u + 100u * 155u);
  }
}

}  // namespace
