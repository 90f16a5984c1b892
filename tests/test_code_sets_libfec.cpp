// SPDX-License-Identifier: MIT
// Shortened codes, root spacings and other primitive polynomials against
// libfec's init_rs_char(8, gfpoly, fcr, prim, nroots, pad), pad = 255 - n:
// a table of parameter sets run for each code length and parity length.
// For each: random messages get the same parity; random damage within
// capacity (errors, erasures, mixes, erasures over intact symbols) is
// restored on every decoding path with libfec's count of changed symbols;
// damage beyond capacity never gives success for a word that is not a code
// word and leaves the data alone on false. The one-call codec object gives
// the same parity and decodes the same.
#include <gtest/gtest.h>

extern "C" {
#include <fec.h>
}

#include <array>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "tarvane_test_support.hpp"

namespace {

using namespace tarvane::test_support;

struct parameter_set {
  unsigned int polynomial;  // libfec's gfpoly: bit k is the coefficient of x^k
  unsigned int first_root;  // libfec's fcr
  unsigned int spacing;     // libfec's prim
};

// Three or more primitive polynomials, first roots at both ends of the
// range, spacings 1, 11 and others coprime to 255.
const parameter_set parameter_sets[] = {
    {0x187, 120, 1},   // the speed evaluation's code
    {0x187, 112, 11},  // CCSDS, conventional basis
    {0x11D, 0, 1},     // DVB
    {0x11D, 1, 7},     //
    {0x12B, 200, 13},  //
    {0x163, 5, 254},   //
    {0x12B, 0, 2},     //
};

constexpr int parity_cases = 40;
constexpr int within_capacity_cases = 150;
constexpr int beyond_capacity_cases = 60;

std::string name_of(const parameter_set& p) {
  return "gfpoly " + std::to_string(p.polynomial) + ", fcr " + std::to_string(p.first_root) + ", prim " +
         std::to_string(p.spacing);
}

// A code length and a parity length; odd and even parity lengths, full
// and shortened codes down to one message symbol.
template <std::size_t fec, std::size_t n>
struct configuration {
  static constexpr std::size_t fec_length = fec;
  static constexpr std::size_t code_length = n;
};

struct configuration_names {
  template <typename T>
  static std::string GetName(int) {
    return "RS_" + std::to_string(T::code_length) + "_" + std::to_string(T::code_length - T::fec_length);
  }
};

using configurations = testing::Types<configuration<2, 255>, configuration<7, 255>, configuration<32, 255>,
                                      configuration<16, 204>, configuration<11, 60>, configuration<2, 3>,
                                      configuration<7, 8>, configuration<128, 200>, configuration<20, 21>>;

template <typename T>
class CodeSetsAgainstLibfec : public testing::Test {};

TYPED_TEST_SUITE(CodeSetsAgainstLibfec, configurations, configuration_names);

template <std::size_t n>
using byte_word = std::array<unsigned char, n>;

template <typename block_type>
byte_word<std::tuple_size<decltype(block_type::data)>::value> bytes_of(const block_type& b) {
  byte_word<std::tuple_size<decltype(block_type::data)>::value> w;
  for (std::size_t p = 0; p < w.size(); ++p) w[p] = static_cast<unsigned char>(b.data[p]);
  return w;
}

// libfec's codec for one parameter set, freed at the end of the scope.
class libfec_code {
 public:
  libfec_code(const parameter_set& p, const std::size_t fec, const std::size_t n)
      : rs_(init_rs_char(8, static_cast<int>(p.polynomial), static_cast<int>(p.first_root), static_cast<int>(p.spacing),
                         static_cast<int>(fec), static_cast<int>(255 - n))) {}
  ~libfec_code() {
    if (rs_ != nullptr) free_rs_char(rs_);
  }
  libfec_code(const libfec_code&) = delete;
  libfec_code& operator=(const libfec_code&) = delete;

  void* get() const { return rs_; }

 private:
  void* rs_;
};

template <std::size_t fec, std::size_t n>
void check_parameter_set(const parameter_set& p) {
  using codec_type = codec<fec, n>;
  using block_type = typename codec_type::block_type;
  constexpr std::size_t data_length = n - fec;

  const codec_type c(field_of(p.polynomial), p.first_root, p.spacing);
  ASSERT_TRUE(c.rs_encoder.is_valid());
  ASSERT_TRUE(c.rs_decoder.is_valid());
  ASSERT_TRUE(c.plain_decoder.is_valid());
  const tarvane::reed_solomon::codec<n, fec> one_call(p.polynomial, p.first_root, p.spacing);

  const libfec_code rs(p, fec, n);
  ASSERT_NE(rs.get(), nullptr);
  std::mt19937_64 rng(p.polynomial * 1000003ULL + p.first_root * 1009ULL + p.spacing * 31ULL + n * 7ULL + fec);

  // Parity, from our encoder, the codec object and libfec.
  for (int k = 0; k < parity_cases; ++k) {
    block_type word;
    std::uniform_int_distribution<std::uint32_t> symbol(0, 255);
    for (std::size_t j = 0; j < n; ++j) word.data[j] = symbol(rng);
    block_type from_codec = word;
    byte_word<n> theirs = bytes_of(word);
    encode_rs_char(rs.get(), theirs.data(), theirs.data() + data_length);
    ASSERT_TRUE(c.rs_encoder.encode(word));
    ASSERT_TRUE(one_call.encode(from_codec));
    ASSERT_EQ(bytes_of(word), theirs) << "message " << k;
    ASSERT_EQ(from_codec.data, word.data) << "message " << k;
  }

  // Within capacity: a libfec code word, damaged, restored by every path
  // with libfec's count of changed symbols.
  int intact_erasure_cases = 0;
  for (int k = 0; k < within_capacity_cases; ++k) {
    block_type word;
    word.data.fill(0);
    std::uniform_int_distribution<std::uint32_t> symbol(0, 255);
    for (std::size_t j = 0; j < data_length; ++j) word.data[j] = symbol(rng);
    byte_word<n> encoded = bytes_of(word);
    encode_rs_char(rs.get(), encoded.data(), encoded.data() + data_length);
    for (std::size_t j = data_length; j < n; ++j) word.data[j] = encoded[j];

    // Cycle through errors only, erasures only and mixes.
    const std::size_t f = (k % 3 == 0) ? 0 : std::uniform_int_distribution<std::size_t>(1, fec)(rng);
    const std::size_t e = (k % 3 == 1) ? 0 : std::uniform_int_distribution<std::size_t>(0, (fec - f) / 2)(rng);
    const std::size_t d = std::uniform_int_distribution<std::size_t>(0, f)(rng);
    const damage dmg = random_damage(rng, e, f, d, n);
    block_type received = word;
    dmg.apply_to(received);

    byte_word<n> theirs = bytes_of(received);
    std::vector<int> eras_pos(fec, 0);
    for (std::size_t m = 0; m < f; ++m) eras_pos[m] = static_cast<int>(dmg.erasure_list[m]);
    const int libfec_count = decode_rs_char(rs.get(), theirs.data(), eras_pos.data(), static_cast<int>(f));
    ASSERT_EQ(theirs, bytes_of(word)) << "libfec did not restore case " << k << ": " << dmg.describe();

    const decodings<fec, n> all = decode_every_path(c, received, dmg.erasure_list);
    ASSERT_EQ(all.disagreement(), "") << "case " << k << ": " << dmg.describe();
    ASSERT_EQ(check_decoding(c, word, dmg.counts, received, dmg.erasure_list, all.fast_result, all.fast), "")
        << "case " << k << ": " << dmg.describe();
    ASSERT_EQ(all.fast.errors_corrected, static_cast<std::size_t>(libfec_count)) << "case " << k;

    block_type from_codec = received;
    ASSERT_TRUE(one_call.decode(from_codec, dmg.erasure_list));
    ASSERT_EQ(from_codec.data, word.data) << "case " << k;
    if (all.fast.zero_numerators > 0) ++intact_erasure_cases;
  }
  EXPECT_GT(intact_erasure_cases, 0) << "no erasure over an intact symbol was located";

  // Beyond capacity: the guarantees on every path, and libfec confirms
  // that every success is a code word.
  for (int k = 0; k < beyond_capacity_cases; ++k) {
    block_type word = c.random_code_word(rng);
    const std::size_t f = std::uniform_int_distribution<std::size_t>(0, fec)(rng);
    const std::size_t least = (fec - f) / 2 + 1;
    if (f + least > n) continue;
    const std::size_t e = std::uniform_int_distribution<std::size_t>(least, std::min(n - f, least + fec / 2))(rng);
    const damage dmg = random_damage(rng, e, f, f, n);
    block_type received = word;
    dmg.apply_to(received);

    const decodings<fec, n> all = decode_every_path(c, received, dmg.erasure_list);
    ASSERT_EQ(all.disagreement(), "") << "case " << k << ": " << dmg.describe();
    ASSERT_EQ(check_decoding(c, received, dmg.erasure_list, all.fast_result, all.fast), "")
        << "case " << k << ": " << dmg.describe();
    if (all.fast_result) {
      byte_word<n> reencoded = bytes_of(all.fast);
      encode_rs_char(rs.get(), reencoded.data(), reencoded.data() + data_length);
      ASSERT_EQ(reencoded, bytes_of(all.fast)) << "case " << k << ": libfec's parity differs";
    }
  }
}

TYPED_TEST(CodeSetsAgainstLibfec, SameParityRestoredWithinCapacityNeverAWrongWordBeyond) {
  constexpr std::size_t fec = TypeParam::fec_length;
  constexpr std::size_t n = TypeParam::code_length;
  int sets = 0;
  for (const parameter_set& p : parameter_sets) {
    if (p.first_root + fec > 255) continue;
    SCOPED_TRACE(name_of(p));
    check_parameter_set<fec, n>(p);
    ++sets;
  }
  std::cout << "RS(" << n << "," << n - fec << "): " << sets << " parameter sets\n";
  EXPECT_GE(sets, 4);
}

}  // namespace
