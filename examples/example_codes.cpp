// SPDX-License-Identifier: MIT
// The codes people use, each set up in one call: the speed evaluation's
// RS(255,239), CCSDS's RS(255,223) in the conventional basis, DVB's
// shortened RS(204,188), and a libfec code with other parameters. Each
// encodes a message, loses a few symbols (some at known positions) and
// decodes it back.
#include <cstddef>
#include <cstdio>
#include <vector>

#include <tarvane/reed_solomon/tarvane_reed_solomon.hpp>

namespace {

// Damages errors symbols at unknown positions and erasures at listed ones,
// decodes, and reports whether the message came back.
template <typename codec_type>
bool round_trip(const char* name, const codec_type& codec, const std::size_t errors, const std::size_t erasures) {
  typename codec_type::block_type word;
  for (std::size_t j = 0; j < codec_type::data_length; ++j) word.data[j] = static_cast<std::uint32_t>((j * 37) & 0xFF);
  if (!codec.encode(word)) return false;

  typename codec_type::block_type received = word;
  std::vector<std::size_t> erasure_list;
  for (std::size_t k = 0; k < errors + erasures; ++k) {
    const std::size_t p = (k * 7) % received.data.size();
    received.data[p] ^= 0x5A;
    if (k >= errors) erasure_list.push_back(p);
  }

  const bool ok = codec.decode(received, erasure_list) && (received.data == word.data);
  std::printf("%-36s %zu errors + %zu erasures: %s (%zu symbols corrected)\n", name, errors, erasures,
              ok ? "restored" : "FAILED", received.errors_corrected);
  return ok;
}

}  // namespace

int main() {
  using tarvane::reed_solomon::codec;

  // x^8 + x^7 + x^2 + x + 1, roots alpha^120 ... alpha^135.
  const codec<255, 16> speed_evaluation(0x187, 120);
  // x^8 + x^7 + x^2 + x + 1, roots beta^112 ... beta^143, beta = alpha^11.
  const codec<255, 32> ccsds(0x187, 112, 11);
  // x^8 + x^4 + x^3 + x^2 + 1, roots alpha^0 ... alpha^15, 51 leading zeros.
  const codec<204, 16> dvb(0x11D, 0);
  // libfec's init_rs_char(8, 0x12B, 1, 7, 10, 155).
  const codec<100, 10> other(0x12B, 1, 7);

  bool ok = true;
  ok &= round_trip("RS(255,239) speed evaluation", speed_evaluation, 8, 0);
  ok &= round_trip("RS(255,223) CCSDS, conventional basis", ccsds, 10, 12);
  ok &= round_trip("RS(204,188) DVB", dvb, 5, 6);
  ok &= round_trip("RS(100,90) libfec parameters", other, 2, 6);
  return ok ? 0 : 1;
}
