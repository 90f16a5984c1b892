// SPDX-License-Identifier: MIT
// Protects a file with RS(255,223), the byte interface and batches: the
// file is cut into 223-byte messages (the last one padded with zeros), each
// encoded in place into a 255-byte word of one buffer; then 16 bytes of
// every word are damaged, the words decoded, and the messages written to
// the output file, which must equal the input.
//
//   example_protect_file <input> <output>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include <tarvane/reed_solomon/tarvane_reed_solomon.hpp>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <input> <output>\n", argv[0]);
    return 2;
  }

  std::ifstream input(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
  if (!input && !input.eof()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }

  // CCSDS's RS(255,223): polynomial 0x187, first root 112, roots spaced by 11.
  constexpr std::size_t n = 255;
  constexpr std::size_t fec = 32;
  constexpr std::size_t k = n - fec;
  const tarvane::reed_solomon::codec<255, fec> code(0x187, 112, 11);

  // Word w holds file bytes w * k onwards, then its parity.
  const std::size_t words = (file.size() + k - 1) / k;
  std::vector<std::uint8_t> stored(words * n, 0);
  for (std::size_t i = 0; i < file.size(); ++i) stored[(i / k) * n + i % k] = file[i];
  if (!code.encoder().encode_batch(stored.data(), words, n)) return 1;

  // Damage: 16 bytes of each word, parity included, at spread positions.
  for (std::size_t w = 0; w < words; ++w) {
    for (std::size_t e = 0; e < fec / 2; ++e) stored[w * n + (w * 31 + e * 15) % n] ^= 0xA5;
  }

  std::vector<tarvane::reed_solomon::decode_result<fec>> results(words);
  const std::size_t restored = code.decoder().decode_batch(stored.data(), words, n, results.data());
  std::size_t corrected = 0;
  for (const auto& r : results) corrected += r.errors_corrected;

  std::ofstream output(argv[2], std::ios::binary);
  for (std::size_t w = 0; w < words; ++w) {
    const std::size_t length = (w + 1 < words) ? k : file.size() - w * k;
    output.write(reinterpret_cast<const char*>(&stored[w * n]), static_cast<std::streamsize>(length));
  }
  output.close();

  std::ifstream check(argv[2], std::ios::binary);
  const std::vector<std::uint8_t> back((std::istreambuf_iterator<char>(check)), std::istreambuf_iterator<char>());
  const bool same = (restored == words) && (back == file);
  std::printf("%zu bytes in %zu words of %zu bytes; %zu words restored, %zu bytes corrected; %s\n", file.size(), words,
              n, restored, corrected, same ? "the output equals the input" : "FAILED: the output differs");
  return same ? 0 : 1;
}
