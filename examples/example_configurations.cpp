// SPDX-License-Identifier: MIT
// The parity length is a compile-time parameter: each RS(255, 255 - fec_length)
// code is its own set of types. One function template runs the same round trip
// (encode, damage fec_length / 2 symbols, decode) for three configurations.
#include <cstddef>
#include <cstdio>
#include <vector>

#include <tarvane/reed_solomon/tarvane_reed_solomon.hpp>

namespace {
// x^8 + x^7 + x^2 + x + 1; the coefficient of x^k is at index k.
const unsigned int primitive_polynomial[] = {1, 1, 1, 0, 0, 0, 0, 1, 1};
const std::size_t primitive_polynomial_size = sizeof(primitive_polynomial) / sizeof(primitive_polynomial[0]);

constexpr std::size_t code_length = 255;
constexpr unsigned int first_root_index = 120;

template <std::size_t fec_length>
bool round_trip(const tarvane::galois::field& field) {
  constexpr std::size_t data_length = code_length - fec_length;
  typedef tarvane::reed_solomon::block<code_length, fec_length, data_length> block_type;

  tarvane::galois::field_polynomial generator(field);
  if (!tarvane::make_sequential_root_generator_polynomial(field, first_root_index, fec_length, generator)) {
    std::printf("RS(255,%03zu): generator polynomial not built\n", data_length);
    return false;
  }

  const tarvane::reed_solomon::encoder<code_length, fec_length, data_length> encoder(field, generator);
  const tarvane::reed_solomon::decoder<code_length, fec_length, data_length> decoder(field, first_root_index);

  block_type code_word;
  for (std::size_t i = 0; i < data_length; ++i) {
    code_word.data[i] = static_cast<typename block_type::symbol_type>((i * 13 + fec_length) & 0xFF);
  }
  if (!encoder.encode(code_word)) {
    std::printf("RS(255,%03zu): encoding failed\n", data_length);
    return false;
  }

  // fec_length / 2 wrong symbols spread over the whole code word.
  constexpr std::size_t error_count = fec_length / 2;
  block_type received = code_word;
  for (std::size_t k = 0; k < error_count; ++k) {
    received.data[(k * code_length) / error_count] ^= 0xFFu;
  }

  const bool ok = decoder.decode(received, std::vector<std::size_t>()) && (received.data == code_word.data) &&
                  (received.errors_corrected == error_count);
  std::printf("RS(255,%03zu): %3zu parity symbols, %2zu errors corrected: %s\n", data_length, fec_length,
              received.errors_corrected, ok ? "ok" : "FAILED");
  return ok;
}
}  // namespace

int main() {
  const tarvane::galois::field field(8, primitive_polynomial_size, primitive_polynomial);

  const bool ok4 = round_trip<4>(field);
  const bool ok32 = round_trip<32>(field);
  const bool ok128 = round_trip<128>(field);

  return (ok4 && ok32 && ok128) ? 0 : 1;
}
