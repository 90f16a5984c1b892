// SPDX-License-Identifier: MIT
// Generators with other primitive polynomials, first roots and root spacings
// against libfec's init_rs_char(8, gfpoly, fcr, prim, nroots, 0). libfec keeps
// its generator to itself, so it is read from the parity libfec gives the
// message 0 ... 0 1: the remainder of x^nroots, which is the generator without
// its leading term. Random messages then get the same parity from the
// encoder as from libfec.
#include <gtest/gtest.h>

extern "C" {
#include <fec.h>
}

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <tarvane/reed_solomon/tarvane_reed_solomon.hpp>

namespace {

using tarvane::galois::field;
using tarvane::galois::field_polynomial;

constexpr std::size_t code_length = 255;

struct parameter_set {
  unsigned int polynomial;  // bit k is the coefficient of x^k
  std::size_t first_root;   // libfec's fcr
  std::size_t spacing;      // libfec's prim
};

// Odd and even root counts are covered by running every set for each count.
const parameter_set parameter_sets[] = {
    {0x187, 112, 11},  // CCSDS, conventional basis
    {0x187, 120, 1},   // the speed evaluation's code
    {0x11D, 0, 1},    {0x11D, 1, 7}, {0x12B, 200, 13}, {0x163, 5, 254}, {0x171, 17, 2},
};

std::vector<unsigned int> coefficients_of(const unsigned int bits) {
  std::vector<unsigned int> coefficients;
  for (int k = 0; k <= 8; ++k) coefficients.push_back((bits >> k) & 1U);
  return coefficients;
}

std::string name_of(const parameter_set& p, const std::size_t roots) {
  return "poly " + std::to_string(p.polynomial) + ", fcr " + std::to_string(p.first_root) + ", prim " +
         std::to_string(p.spacing) + ", nroots " + std::to_string(roots);
}

// libfec's parity for a message of 255 - nroots bytes.
std::vector<unsigned char> libfec_parity(void* rs, std::vector<unsigned char> message, const std::size_t roots) {
  std::vector<unsigned char> parity(roots);
  encode_rs_char(rs, message.data(), parity.data());
  return parity;
}

template <std::size_t fec>
void expect_same_generator_and_parity() {
  for (const parameter_set& p : parameter_sets) {
    if (p.first_root + fec > code_length) continue;
    SCOPED_TRACE(name_of(p, fec));

    const std::vector<unsigned int> coefficients = coefficients_of(p.polynomial);
    const field gf(8, coefficients.size(), coefficients.data());
    field_polynomial generator(gf);
    ASSERT_TRUE(tarvane::make_sequential_root_generator_polynomial(gf, p.first_root, fec, generator, p.spacing));

    void* rs = init_rs_char(8, static_cast<int>(p.polynomial), static_cast<int>(p.first_root),
                            static_cast<int>(p.spacing), static_cast<int>(fec), 0);
    ASSERT_NE(rs, nullptr);

    std::vector<unsigned char> unit(code_length - fec, 0);
    unit.back() = 1;
    const std::vector<unsigned char> lower = libfec_parity(rs, unit, fec);
    ASSERT_EQ(generator.degree(), static_cast<int>(fec));
    for (std::size_t j = 0; j < fec; ++j) {
      EXPECT_EQ(generator[fec - 1 - j].value(), lower[j]) << "coefficient of x^" << (fec - 1 - j);
    }

    const tarvane::reed_solomon::encoder<code_length, fec> enc(gf, generator);
    std::mt19937 rng(static_cast<std::uint32_t>(p.polynomial * 1000 + fec));
    std::uniform_int_distribution<int> symbol(0, 255);
    for (int n = 0; n < 20; ++n) {
      tarvane::reed_solomon::block<code_length, fec> b;
      std::vector<unsigned char> message(code_length - fec);
      for (std::size_t i = 0; i < message.size(); ++i) {
        message[i] = static_cast<unsigned char>(symbol(rng));
        b.data[i] = message[i];
      }
      ASSERT_TRUE(enc.encode(b));
      const std::vector<unsigned char> parity = libfec_parity(rs, message, fec);
      for (std::size_t j = 0; j < fec; ++j)
        ASSERT_EQ(b.data[code_length - fec + j], static_cast<unsigned int>(parity[j])) << "parity " << j;
    }

    free_rs_char(rs);
  }
}

TEST(CodeParametersAgainstLibfec, SameGeneratorAndParity) {
  expect_same_generator_and_parity<1>();
  expect_same_generator_and_parity<2>();
  expect_same_generator_and_parity<7>();
  expect_same_generator_and_parity<16>();
  expect_same_generator_and_parity<32>();
  expect_same_generator_and_parity<33>();
  expect_same_generator_and_parity<55>();
}

}  // namespace
