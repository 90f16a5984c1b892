// SPDX-License-Identifier: MIT
// libFuzzer target: a code chosen at run time from the whole parameter
// space, a batch of its words encoded, damaged and decoded on every kernel
// path, one word at a time and as a batch sharing one erasure list.
//
// Input layout (missing bytes read as zero):
//   byte 0      code length n = 2 + byte % 254
//   byte 1      parity count fec_length = 1 + byte % (n - 1)
//   byte 2      primitive polynomial (byte % 16: the sixteen of degree 8)
//   byte 3      first root (byte % 255)
//   byte 4      root spacing: 1 + byte % 254, raised to the next value
//               coprime to 255
//   byte 5      words in the batch: 1 + byte % 8
//   byte 6      erasure list length (byte % (fec_length + 3)), then one byte
//               each: the position (byte % (n + 1); n is out of range)
//   byte        damage operations (byte % 64), three bytes each: the word
//               (byte % words), the position (byte % n), a value XORed in
//   message     the remaining bytes, then a generated continuation
// Every path must give the same bytes and outcome as the plain one. A word
// decoded is a code word, and one that fails is as it was; within capacity
// (2 errors + erasures <= fec_length, a list the decoder accepts) the code
// word comes back. The batch with the shared list must give each word the
// outcome and bytes of its own decode, and a report that says so.
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

#include <tarvane/reed_solomon/tarvane_reed_solomon_runtime_codec.hpp>

#include "fuzz_checks.hpp"

namespace {

using namespace tarvane_fuzz;
using tarvane::galois::kernel_path;
using tarvane::reed_solomon::batch_report;
using tarvane::reed_solomon::code_parameters;
using tarvane::reed_solomon::runtime_result;

// Three of the compile-time codecs a run-time codec may take (any code with
// those parity counts whose roots need no wrap), and the run-time form for
// every other code: all sixteen would make this target's compile several
// times longer, and the tests compare each of them with libfec.
typedef tarvane::reed_solomon::basic_runtime_codec<std::index_sequence<2, 16, 128>> runtime_codec;

const unsigned primitive_polynomials[16] = {0x11D, 0x12B, 0x12D, 0x14D, 0x15F, 0x163, 0x165, 0x169,
                                            0x171, 0x187, 0x18D, 0x1A9, 0x1C3, 0x1CF, 0x1E7, 0x1F5};

code_parameters parameters_from(byte_reader& in) {
  code_parameters p;
  p.code_length = 2 + in.byte() % 254;
  p.fec_length = 1 + in.byte() % (p.code_length - 1);
  p.polynomial = primitive_polynomials[in.byte() % 16];
  p.first_root = in.byte() % 255U;
  p.spacing = 1 + in.byte() % 254U;
  while (std::gcd(p.spacing, 255U) != 1) ++p.spacing;
  return p;
}

// What decoding a word gave: the outcome and the bytes afterwards.
struct outcome {
  bool success;
  std::size_t corrected;
  std::vector<std::uint8_t> word;
  bool operator==(const outcome& other) const {
    return (success == other.success) && (corrected == other.corrected) && (word == other.word);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, const std::size_t size) {
  byte_reader in(data, size);
  const code_parameters p = parameters_from(in);
  const std::size_t n = p.code_length;
  const std::size_t k = n - p.fec_length;
  const std::size_t words = 1 + in.byte() % 8;

  std::vector<std::size_t> erasures(in.byte() % (p.fec_length + 3));
  for (std::size_t& position : erasures) position = in.byte() % (n + 1);

  struct operation {
    std::size_t word, position;
    std::uint8_t value;
  };
  std::vector<operation> operations(in.byte() % 64);
  for (operation& op : operations) {
    op.word = in.byte() % words;
    op.position = in.byte() % n;
    op.value = in.byte();
  }

  // The messages, encoded by the plain path, one word at a time.
  const runtime_codec plain(p, kernel_path::scalar);
  std::vector<std::uint8_t> original(words * n);
  std::uint32_t state = 1;
  for (std::size_t w = 0; w < words; ++w) {
    std::uint8_t* word = original.data() + w * n;
    for (std::size_t j = 0; j < k; ++j) {
      state = state * 1664525u + 1013904223u;
      word[j] = in.exhausted() ? static_cast<std::uint8_t>(state >> 24) : in.byte();
    }
    TARVANE_FUZZ_CHECK(plain.encode(word));
    TARVANE_FUZZ_CHECK(plain.code().is_code_word(word));
  }

  std::vector<std::uint8_t> received = original;
  for (const operation& op : operations) received[op.word * n + op.position] ^= op.value;

  const erasure_list_reading list = read_erasure_list(erasures, n, p.fec_length);

  std::vector<outcome> expected;
  for (const kernel_path path : tested_paths()) {
    const runtime_codec codec(p, path);

    // Encoding: the batch and the message-and-parity form as the plain word.
    std::vector<std::uint8_t> batch = original;
    for (std::size_t w = 0; w < words; ++w) {
      for (std::size_t j = k; j < n; ++j) batch[w * n + j] = static_cast<std::uint8_t>(~batch[w * n + j]);
    }
    TARVANE_FUZZ_CHECK(codec.encode_batch(batch.data(), words, n));
    TARVANE_FUZZ_CHECK(batch == original);
    std::vector<std::uint8_t> parity(p.fec_length);
    TARVANE_FUZZ_CHECK(codec.encode(original.data(), parity.data()));
    TARVANE_FUZZ_CHECK(std::equal(parity.begin(), parity.end(), original.data() + k));

    // Each word on its own.
    std::vector<outcome> outcomes;
    for (std::size_t w = 0; w < words; ++w) {
      std::vector<std::uint8_t> word(received.data() + w * n, received.data() + (w + 1) * n);
      const runtime_result r = codec.decode(word.data(), erasures.data(), erasures.size());
      outcomes.push_back(outcome{r.success, r.errors_corrected, word});

      const std::uint8_t* sent = original.data() + w * n;
      const std::uint8_t* got = received.data() + w * n;
      if (r.success) {
        TARVANE_FUZZ_CHECK(codec.code().is_code_word(word.data()));
        std::size_t changed = 0;
        for (std::size_t j = 0; j < n; ++j) changed += (word[j] != got[j]) ? 1 : 0;
        TARVANE_FUZZ_CHECK(changed == r.errors_corrected);
      } else {
        TARVANE_FUZZ_CHECK(std::equal(word.begin(), word.end(), got));
      }

      std::size_t errors = 0;
      for (std::size_t j = 0; j < n; ++j) errors += (!list.marked[j] && (sent[j] != got[j])) ? 1 : 0;
      if (!list.refused && (2 * errors + list.distinct <= p.fec_length)) {
        TARVANE_FUZZ_CHECK(r.success);
        TARVANE_FUZZ_CHECK(std::equal(word.begin(), word.end(), sent));
      }
    }
    if (expected.empty()) expected = outcomes;
    TARVANE_FUZZ_CHECK(outcomes == expected);

    // The batch, every word with the same list.
    std::vector<std::uint8_t> together = received;
    batch_report report;
    const std::size_t decoded =
        codec.decode_batch(together.data(), words, n, erasures.data(), erasures.size(), &report);
    std::size_t succeeded = 0, changed_words = 0;
    std::vector<std::size_t> failed;
    for (std::size_t w = 0; w < words; ++w) {
      const outcome& o = outcomes[w];
      succeeded += o.success ? 1 : 0;
      changed_words += (o.success && (o.corrected != 0)) ? 1 : 0;
      if (!o.success) failed.push_back(w);
      TARVANE_FUZZ_CHECK(std::equal(o.word.begin(), o.word.end(), together.data() + w * n));
    }
    TARVANE_FUZZ_CHECK(decoded == succeeded);
    TARVANE_FUZZ_CHECK(report.corrected == changed_words);
    TARVANE_FUZZ_CHECK(report.failed == failed);
  }
  return 0;
}
