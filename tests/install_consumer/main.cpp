// SPDX-License-Identifier: MIT
// Encodes an RS(255,251) block with the installed codec, damages it and
// decodes it: once with one wrong symbol the decoder must find, once with
// four wrong symbols whose positions it is given. Exits with 0 only when both
// decodings restore the encoded block.
#include <cstddef>
#include <cstdio>
#include <vector>

#include <tarvane/reed_solomon/tarvane_reed_solomon.hpp>

// The package passes TARVANE_NO_SIMD on to its users when the codec was
// installed with it.
#if defined(TARVANE_CONSUMER_EXPECT_NO_SIMD) != defined(TARVANE_NO_SIMD)
#error "TARVANE_NO_SIMD does not match the installed codec's configuration"
#endif

namespace {
// x^8 + x^7 + x^2 + x + 1, coefficient of x^k at index k.
const unsigned int primitive_polynomial[] = {1, 1, 1, 0, 0, 0, 0, 1, 1};
const std::size_t prim_poly_size = sizeof(primitive_polynomial) / sizeof(primitive_polynomial[0]);

constexpr std::size_t code_length = 255;
constexpr std::size_t fec_length = 4;
constexpr std::size_t data_length = code_length - fec_length;
constexpr unsigned int gen_poly_index = 120;

typedef tarvane::reed_solomon::block<code_length, fec_length, data_length> block_type;
typedef tarvane::reed_solomon::decoder<code_length, fec_length, data_length> decoder_type;

bool restores(const decoder_type& decoder, const block_type& code_word, const std::vector<std::size_t>& damaged,
              const std::vector<std::size_t>& erasures) {
  block_type received = code_word;
  for (const std::size_t position : damaged) {
    received.data[position] ^= 0x5Au;
  }
  return decoder.decode(received, erasures) && (received.data == code_word.data);
}
}  // namespace

int main() {
  const tarvane::galois::field field(8, prim_poly_size, primitive_polynomial);

  tarvane::galois::field_polynomial generator(field);
  if (!tarvane::make_sequential_root_generator_polynomial(field, gen_poly_index, fec_length, generator)) {
    std::puts("install_consumer: generator polynomial not built");
    return 1;
  }

  const tarvane::reed_solomon::encoder<code_length, fec_length, data_length> encoder(field, generator);
  const decoder_type decoder(field, gen_poly_index);

  block_type code_word;
  for (std::size_t i = 0; i < data_length; ++i) {
    code_word.data[i] = static_cast<unsigned int>(i * 7 + 3) & 0xFFu;
  }
  if (!encoder.encode(code_word)) {
    std::puts("install_consumer: encoding failed");
    return 1;
  }

  if (!restores(decoder, code_word, {17}, {})) {
    std::puts("install_consumer: one error not corrected");
    return 1;
  }

  const std::vector<std::size_t> erased = {0, 100, 251, 254};
  if (!restores(decoder, code_word, erased, erased)) {
    std::puts("install_consumer: four erasures not corrected");
    return 1;
  }

  std::puts("install_consumer: ok");
  return 0;
}
