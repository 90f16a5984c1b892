// SPDX-License-Identifier: MIT
// The run-time code against libfec's init_rs_char(8, gfpoly, fcr, prim,
// nroots, pad), pad = 255 - n, over a table of codes that covers the whole
// parameter space: full and shortened lengths down to 2, one to 254 parity
// symbols, first roots whose exponents wrap past 254, several polynomials
// and spacings. For each: random messages get libfec's parity; random
// errors and erasures within capacity are restored, with libfec's count of
// symbols changed; damage beyond capacity never gives success for a word
// that is not a code word and leaves the word alone on failure.
#include <gtest/gtest.h>

extern "C" {
#include <fec.h>
}

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <tarvane/reed_solomon/tarvane_reed_solomon_runtime_code.hpp>

#include "tarvane_test_support.hpp"

namespace {

using tarvane::reed_solomon::code_parameters;
using tarvane::reed_solomon::runtime_code;

const code_parameters codes[] = {
    // code_length, fec_length, polynomial, first_root, spacing
    {255, 32, 0x187, 112, 11},  // CCSDS, conventional basis
    {255, 16, 0x187, 120, 1},   // a speed-evaluation code
    {204, 16, 0x11D, 0, 1},     // DVB
    {255, 32, 0x187, 230, 1},   // exponents 230 ... 261 wrap
    {255, 1, 0x11D, 254, 1},    //
    {255, 3, 0x12B, 200, 13},   //
    {100, 37, 0x163, 5, 254},   //
    {255, 200, 0x11D, 1, 7},    // more parity than the compile-time decoder takes
    {255, 254, 0x187, 0, 1},    // one message symbol
    {14, 4, 0x11D, 0, 1},       // a storage code, 10 + 4
    {10, 9, 0x12B, 100, 2},     //
    {2, 1, 0x11D, 0, 1},        // the shortest
};

std::string name_of(const code_parameters& p) {
  return "n " + std::to_string(p.code_length) + ", f " + std::to_string(p.fec_length) + ", gfpoly " +
         std::to_string(p.polynomial) + ", fcr " + std::to_string(p.first_root) + ", prim " + std::to_string(p.spacing);
}

struct libfec_code {
  explicit libfec_code(const code_parameters& p)
      : rs(init_rs_char(8, static_cast<int>(p.polynomial), static_cast<int>(p.first_root), static_cast<int>(p.spacing),
                        static_cast<int>(p.fec_length), static_cast<int>(255 - p.code_length))) {}
  ~libfec_code() { free_rs_char(rs); }
  libfec_code(const libfec_code&) = delete;
  libfec_code& operator=(const libfec_code&) = delete;
  void* rs;
};

std::vector<std::uint8_t> random_word(const runtime_code& code, std::mt19937& random) {
  std::vector<std::uint8_t> word(code.code_length());
  for (auto& b : word) b = static_cast<std::uint8_t>(random());
  return word;
}

// count distinct positions of a word of n symbols.
std::vector<int> distinct_positions(const std::size_t n, const std::size_t count, std::mt19937& random) {
  std::vector<int> all(n);
  for (std::size_t j = 0; j < n; ++j) all[j] = static_cast<int>(j);
  std::shuffle(all.begin(), all.end(), random);
  all.resize(count);
  return all;
}

TEST(RuntimeCodeLibfec, SameParityAndCorrectionsOverTheParameterSpace) {
  const auto path = tarvane::test_support::requested_kernel_path();
  std::mt19937 random(2027);

  for (const code_parameters& p : codes) {
    SCOPED_TRACE(name_of(p));
    const runtime_code code(p, path);
    const libfec_code reference(p);
    ASSERT_NE(reference.rs, nullptr);
    const std::size_t n = p.code_length;
    const std::size_t f = p.fec_length;
    const std::size_t k = n - f;

    for (int c = 0; c < 20; ++c) {
      std::vector<std::uint8_t> word = random_word(code, random);
      std::vector<std::uint8_t> expected = word;
      code.encode(word.data());
      encode_rs_char(reference.rs, expected.data(), expected.data() + k);
      ASSERT_EQ(word, expected);
      ASSERT_TRUE(code.is_code_word(word.data()));
    }

    for (int c = 0; c < 100; ++c) {
      std::vector<std::uint8_t> original = random_word(code, random);
      code.encode(original.data());

      // 2 errors + erasures <= f; some erasures land on intact symbols.
      const std::size_t erased = std::uniform_int_distribution<std::size_t>(0, f)(random);
      const std::size_t errors = std::uniform_int_distribution<std::size_t>(0, (f - erased) / 2)(random);
      const std::vector<int> positions = distinct_positions(n, erased + errors, random);
      std::vector<std::uint8_t> word = original;

      for (std::size_t t = 0; t < positions.size(); ++t) {
        const std::uint8_t e = static_cast<std::uint8_t>(t < errors ? 1 + random() % 255 : random() % 256);
        word[static_cast<std::size_t>(positions[t])] ^= e;
      }

      std::vector<int> erasures(positions.begin() + static_cast<std::ptrdiff_t>(errors), positions.end());
      // libfec writes the positions it corrected into its list: room for f.
      std::vector<int> libfec_list = erasures;
      libfec_list.resize(f);
      std::vector<std::uint8_t> libfec_word = word;
      const int libfec_count =
          decode_rs_char(reference.rs, libfec_word.data(), libfec_list.data(), static_cast<int>(erasures.size()));
      const auto result = code.decode(word.data(), erasures.data(), erasures.size());

      ASSERT_TRUE(result.success);
      ASSERT_EQ(word, original);
      ASSERT_EQ(libfec_word, original);
      ASSERT_EQ(result.errors_corrected, static_cast<std::size_t>(libfec_count));
    }

    for (int c = 0; c < 60; ++c) {
      std::vector<std::uint8_t> word = random_word(code, random);
      code.encode(word.data());
      const std::size_t damaged = std::min(n, f / 2 + 1 + static_cast<std::size_t>(random() % (f + 1)));

      for (const int position : distinct_positions(n, damaged, random)) {
        word[static_cast<std::size_t>(position)] ^= static_cast<std::uint8_t>(1 + random() % 255);
      }

      const std::vector<std::uint8_t> before = word;
      const auto result = code.decode(word.data());

      if (result.success) {
        std::vector<std::uint8_t> check = word;
        encode_rs_char(reference.rs, check.data(), check.data() + k);
        ASSERT_EQ(check, word) << "success for a word that is not a code word";
      } else {
        ASSERT_EQ(word, before);
      }
    }
  }
}

}  // namespace
