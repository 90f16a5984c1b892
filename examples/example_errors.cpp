// SPDX-License-Identifier: MIT
// Encodes a text message into an RS(255,239) code word, overwrites eight of
// its symbols (the most sixteen parity symbols can correct when the decoder
// has to find the positions itself) and decodes it back.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <tarvane/reed_solomon/tarvane_reed_solomon.hpp>

namespace {
// x^8 + x^7 + x^2 + x + 1; the coefficient of x^k is at index k.
const unsigned int primitive_polynomial[] = {1, 1, 1, 0, 0, 0, 0, 1, 1};
const std::size_t primitive_polynomial_size = sizeof(primitive_polynomial) / sizeof(primitive_polynomial[0]);

constexpr std::size_t code_length = 255;
constexpr std::size_t fec_length = 16;
constexpr std::size_t data_length = code_length - fec_length;
// The exponent of the generator's first root; encoder and decoder must agree on it.
constexpr unsigned int first_root_index = 120;

typedef tarvane::reed_solomon::block<code_length, fec_length> block_type;
}  // namespace

int main() {
  const tarvane::galois::field field(8, primitive_polynomial_size, primitive_polynomial);

  tarvane::galois::field_polynomial generator(field);
  if (!tarvane::make_sequential_root_generator_polynomial(field, first_root_index, fec_length, generator)) {
    std::puts("generator polynomial not built");
    return 1;
  }

  const tarvane::reed_solomon::encoder<code_length, fec_length> encoder(field, generator);
  const tarvane::reed_solomon::decoder<code_length, fec_length> decoder(field, first_root_index);

  // The message fills the first data_length symbols; unused symbols are zero.
  const char text[] = "A Reed-Solomon code word carries its message in the clear, followed by parity.";
  block_type code_word;
  code_word.data.fill(0);
  for (std::size_t i = 0; i < std::strlen(text); ++i) {
    code_word.data[i] = static_cast<unsigned char>(text[i]);
  }

  if (!encoder.encode(code_word)) {
    std::puts("encoding failed");
    return 1;
  }
  std::printf("encoded:   %zu message symbols + %zu parity symbols\n", data_length, fec_length);

  // Eight wrong symbols, some in the message and some in the parity.
  block_type received = code_word;
  const std::size_t damaged[] = {0, 1, 40, 77, 150, 238, 239, 254};
  for (const std::size_t position : damaged) {
    received.data[position] ^= 0xA5u;
  }
  std::printf("damaged:   %zu symbols, positions unknown to the decoder\n", sizeof(damaged) / sizeof(damaged[0]));

  const bool ok = decoder.decode(received, std::vector<std::size_t>());
  std::printf("decoded:   %s, %zu errors located, %zu symbols corrected\n", ok ? "true" : "false",
              received.errors_detected, received.errors_corrected);

  if (!ok || (received.data != code_word.data)) {
    std::puts("round trip FAILED");
    return 1;
  }

  const std::string restored(received.data.begin(), received.data.begin() + std::strlen(text));
  std::printf("message:   \"%s\"\n", restored.c_str());
  std::puts("round trip ok");
  return 0;
}
