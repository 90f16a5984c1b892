// SPDX-License-Identifier: MIT
// The byte form of decode against the block form: for every configuration
// and the shortened and spaced codes, a table of damage kinds decoded both
// ways gives the same outcome, the same bytes and the same counts, and the
// result lists exactly the bytes that changed with the values XORed in.
// Without erasures the decoder's own check and the decode past it agree
// with the whole decode. Erasure lists of several integer types follow the
// block form's rule; batches give each word's result and touch nothing
// between the words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tarvane_test_support.hpp"

namespace {

using namespace tarvane::test_support;

// Damage kinds as counts for a parity length: errors, erasures, damaged
// erasures; extra adds errors beyond capacity, repeat lists one erasure twice.
struct damage_kind {
  const char* name;
  std::size_t (*errors)(std::size_t fec);
  std::size_t (*erasures)(std::size_t fec);
  // Counts the erased positions whose symbol is really changed. The other erasures mark intact
  // symbols, which a decoder must accept without reporting a correction there.
  std::size_t (*damaged)(std::size_t fec);
  bool repeat;
};

// A word is within capacity while twice the errors plus the erasures do not exceed the parity
// length. For 16 parity symbols the mixed row gives 4 errors and 8 erasures, 2 * 4 + 8 = 16,
// exactly at the limit; the repeated row gives 1 error and 7 erasures; the last two rows give 9
// and 19 errors. The test on f / 2 in the repeated row keeps the unsigned subtraction from
// wrapping.
const damage_kind damage_kinds[] = {
    {"code word", [](std::size_t) { return std::size_t{0}; }, [](std::size_t) { return std::size_t{0}; },
     [](std::size_t) { return std::size_t{0}; }, false},
    {"errors at capacity", [](std::size_t f) { return f / 2; }, [](std::size_t) { return std::size_t{0}; },
     [](std::size_t) { return std::size_t{0}; }, false},
    {"damaged erasures at capacity", [](std::size_t) { return std::size_t{0}; }, [](std::size_t f) { return f; },
     [](std::size_t f) { return f; }, false},
    {"errors and erasures, half over intact bytes", [](std::size_t f) { return (f - f / 2) / 2; },
     [](std::size_t f) { return f / 2; }, [](std::size_t f) { return f / 4; }, false},
    {"one error, a repeated erasure", [](std::size_t) { return std::size_t{1}; },
     [](std::size_t f) { return f / 2 > 0 ? f / 2 - 1 : 0; }, [](std::size_t f) { return f / 4; }, true},
    {"errors beyond capacity", [](std::size_t f) { return f / 2 + 1; }, [](std::size_t) { return std::size_t{0}; },
     [](std::size_t) { return std::size_t{0}; }, false},
    {"many errors", [](std::size_t f) { return f + 3; }, [](std::size_t) { return std::size_t{0}; },
     [](std::size_t) { return std::size_t{0}; }, false},
};

template <std::size_t n>
std::vector<std::uint8_t> bytes_of(const std::array<std::uint32_t, n>& symbols) {
  std::vector<std::uint8_t> bytes(n);
  // The cast keeps the low 8 bits of each symbol.
  for (std::size_t j = 0; j < n; ++j) bytes[j] = static_cast<std::uint8_t>(symbols[j]);
  return bytes;
}

// What differs between a block decoding and a byte decoding of the same
// word, and whether the result lists exactly the changed bytes.
template <typename decoder_type, std::size_t n, typename block_type>
std::string compare(const decoder_type& dec, const std::vector<std::uint8_t>& received, const block_type& decoded_block,
                    const bool block_result, const std::vector<std::size_t>& erasures) {
  // Decoding works in place, so it runs on a copy and received stays available for the checks
  // below. Faults are collected in one string, and an empty string means full agreement.
  std::vector<std::uint8_t> word = received;
  const auto r = dec.decode(word.data(), erasures.data(), erasures.size());
  std::string fault;
  if (r.success != block_result) fault += "outcome differs; ";
  if (word != bytes_of<n>(decoded_block.data)) fault += "bytes differ; ";
  if (r.errors_detected != decoded_block.errors_detected || r.errors_corrected != decoded_block.errors_corrected ||
      r.zero_numerators != decoded_block.zero_numerators || r.unrecoverable != decoded_block.unrecoverable) {
    fault += "counts differ: " + statistics(r) + " / " + statistics(decoded_block) + "; ";
  }
  // XORing each listed value back into its position must restore the received word. This also
  // covers refusals: with no corrections listed, the word must have stayed as it was.
  std::vector<std::uint8_t> undone = word;
  std::vector<std::size_t> listed;
  for (std::size_t k = 0; k < r.errors_corrected; ++k) {
    // A value of 0 would list a byte that did not change, such as an erasure over an intact byte.
    if (r.values[k] == 0) fault += "a listed value is 0; ";
    undone[r.positions[k]] = static_cast<std::uint8_t>(undone[r.positions[k]] ^ r.values[k]);
    listed.push_back(r.positions[k]);
  }
  // Sorting brings equal positions next to each other for adjacent_find. The check is needed
  // besides the undo above, because two entries for one byte could XOR to the right change and go
  // unnoticed there.
  std::sort(listed.begin(), listed.end());
  if (std::adjacent_find(listed.begin(), listed.end()) != listed.end()) fault += "a position listed twice; ";
  if (undone != received) fault += "positions and values do not account for the changes; ";

  // Without erasures, the decoder's own check (where it has one) tells a
  // code word, and the decode past it does what the whole decode does (on
  // a code word too, though it is meant for the others).
  const auto check = dec.byte_check();
  if (check && erasures.empty()) {
    // With no erasures given, a successful decode that changed nothing means that the received
    // bytes already formed a code word, which is what the check has to report.
    const bool code_word = r.success && (word == received);
    if (check(received.data()) != code_word) fault += "the byte check differs; ";
    std::vector<std::uint8_t> past = received;
    typename decoder_type::result_type p;
    // Runs on a fresh copy with its own result object. The return value and the success field of p
    // are both compared with the whole decode, so the two ways of reporting the outcome cannot
    // drift apart.
    const bool success = dec.decode_past_check_into(past.data(), p);
    if ((success != r.success) || (p.success != r.success) || (past != word) ||
        (p.errors_detected != r.errors_detected) || (p.errors_corrected != r.errors_corrected) ||
        (p.unrecoverable != r.unrecoverable)) {
      fault += "the decode past the check differs: " + statistics(p) + " / " + statistics(r) + "; ";
    }
  }
  return fault;
}

template <std::size_t fec, std::size_t n>
void check_against_block_form(const codec<fec, n>& c, const std::uint32_t seed) {
  using block_type = typename codec<fec, n>::block_type;
  // A fixed seed for each call makes a failing word reproducible. The draws depend on the order of
  // the table, so adding a damage kind in the middle changes the words of the kinds after it.
  std::mt19937 rng(seed);
  constexpr int words_per_kind = 40;

  for (const damage_kind& kind : damage_kinds) {
    // The table knows only the parity length, so its counts are cut to what the code length can
    // hold. The order matters: e is at most n before n - e is formed, so the unsigned difference
    // cannot wrap, and damaged erasures cannot outnumber the erasures.
    const std::size_t e = std::min(kind.errors(fec), n);
    const std::size_t f = std::min(kind.erasures(fec), n - e);
    const std::size_t d = std::min(kind.damaged(fec), f);
    for (int w = 0; w < words_per_kind; ++w) {
      const block_type original = c.random_code_word(rng);
      const damage dmg = random_damage(rng, e, f, d, n);
      std::vector<std::size_t> erasures = dmg.erasure_list;
      // Repeats the first entry at the end of the list. For 2 parity symbols the repeated kind has
      // 2 / 2 - 1 = 0 erasures, so the list is empty and there is nothing to repeat.
      if (kind.repeat && !erasures.empty()) erasures.push_back(erasures.front());
      block_type received = original;
      dmg.apply_to(received);

      // Both decoders of the codec get the same damaged word, each on its own copy, so a
      // difference between them is not hidden by the input.
      for (const auto* dec : {&c.rs_decoder, &c.plain_decoder}) {
        block_type decoded = received;
        const bool result = dec->decode(decoded, erasures);
        // The block result is checked first, against the damage actually applied, so the
        // comparison that follows rests on a verified reference and not merely on two forms that
        // agree with each other.
        ASSERT_EQ(check_decoding(c, received, erasures, result, decoded), "") << kind.name << ", " << dmg.describe();
        // The extra parentheses keep the preprocessor from splitting the macro argument at the
        // comma between the template arguments.
        ASSERT_EQ((compare<typename codec<fec, n>::decoder_type, n>(*dec, bytes_of<n>(received.data), decoded, result,
                                                                    erasures)),
                  "")
            << kind.name << ", word " << w << ", " << dmg.describe() << (dec == &c.plain_decoder ? ", plain" : "");
      }
    }
  }
}

template <typename codec_type>
class BytesAgainstBlocks : public ::testing::Test {};

TYPED_TEST_SUITE(BytesAgainstBlocks, every_codec<::testing::Types>, configuration_name);

TYPED_TEST(BytesAgainstBlocks, EveryDamageKind) {
  // Adding the parity length gives each configuration its own seed, for example 0xB7E5 + 16 =
  // 0xB7F5.
  check_against_block_form(TypeParam::instance(), 0xB7E5u + static_cast<std::uint32_t>(TypeParam::fec_length));
}

// A plain TEST may share its suite name with the typed tests, since GoogleTest registers those
// under the name with a slash and a suffix per type.
TEST(BytesAgainstBlocks, ShortenedAndSpacedCodes) {
  check_against_block_form(shortened_codec(), 1);
  check_against_block_form(spaced_codec(), 2);
  check_against_block_form(shortened_spaced_codec(), 3);
}

// ------------------------------------------------------------ erasure lists

template <typename list_type>
void expect_same_as_block_form(const codec<16>& c, const codec<16>::block_type& received, const list_type& list,
                               const std::vector<std::size_t>& as_block_list, const char* what) {
  // The same erasures go in twice, as a size_t list to the block form and in their own type to the
  // byte form. std::data and std::size let a plain array pass through the same helper as a vector.
  codec<16>::block_type decoded = received;
  const bool result = c.rs_decoder.decode(decoded, as_block_list);
  std::vector<std::uint8_t> word = bytes_of<code_length>(received.data);
  const auto r = c.rs_decoder.decode(word.data(), std::data(list), std::size(list));
  EXPECT_EQ(r.success, result) << what;
  EXPECT_EQ(statistics(r), statistics(decoded)) << what;
  EXPECT_EQ(word, bytes_of<code_length>(decoded.data)) << what;
}

TEST(ByteErasureLists, AnyIntegerTypeUnderTheBlockFormsRule) {
  const codec<16>& c = codec<16>::instance();
  std::mt19937 rng(16);
  codec<16>::block_type received = c.random_code_word(rng);
  // XOR with a nonzero value is sure to change the symbol. Position 254 is the last of the word,
  // and three erasures are well within the 16 parity symbols.
  for (const std::size_t p : {3u, 40u, 254u}) received.data[p] ^= 0x5A;

  // Accepted: the damaged positions, as int, a plain array, size_t, bytes.
  expect_same_as_block_form(c, received, std::vector<int>{3, 40, 254}, {3, 40, 254}, "vector<int>");
  // Deliberately unsorted, since the order of the list must not affect the result.
  const short array[] = {254, 3, 40};
  expect_same_as_block_form(c, received, array, {254, 3, 40}, "short[]");
  expect_same_as_block_form(c, received, std::vector<std::size_t>{3, 40, 254}, {3, 40, 254}, "vector<size_t>");
  expect_same_as_block_form(c, received, std::vector<std::uint8_t>{3, 40, 254}, {3, 40, 254}, "vector<uint8_t>");
  // A repeated position counts once.
  expect_same_as_block_form(c, received, std::vector<long>{3, 3, 40, 40, 254}, {3, 3, 40, 40, 254}, "repeats");

  // Refused, on a code word too: out of range, negative, too long.
  const codec<16>::block_type code_word = c.random_code_word(rng);
  // An intact code word, so that the list is the only ground for a refusal and the word can be
  // compared byte for byte afterwards.
  std::vector<std::uint8_t> word = bytes_of<code_length>(code_word.data);
  const std::vector<std::uint8_t> before = word;
  const std::vector<int> negative = {3, -1};
  const std::vector<long long> beyond = {255};
  const std::vector<std::uint8_t> last_byte_value = {255};
  // Seventeen entries for 16 parity symbols, all naming the valid position 0. The limit therefore
  // applies to the length of the list as given, before repeated positions are merged.
  const std::vector<unsigned> too_long(17, 0);
  // The value -252 turns into position 3 when reduced modulo 255 and into 4 when cut to a byte. It
  // must be refused as negative and not folded into the word.
  const std::vector<int> wraps_to_a_position = {-255 + 3};
  for (const auto& r : {c.rs_decoder.decode(word.data(), negative.data(), negative.size()),
                        c.rs_decoder.decode(word.data(), beyond.data(), beyond.size()),
                        c.rs_decoder.decode(word.data(), last_byte_value.data(), last_byte_value.size()),
                        c.rs_decoder.decode(word.data(), too_long.data(), too_long.size()),
                        c.rs_decoder.decode(word.data(), wraps_to_a_position.data(), wraps_to_a_position.size())}) {
    EXPECT_FALSE(r.success);
    EXPECT_TRUE(r.unrecoverable);
    // The counts are unsigned, so a sum of 0 shows in one check that none of the three was set.
    EXPECT_EQ(r.errors_detected + r.errors_corrected + r.zero_numerators, 0u);
  }
  EXPECT_EQ(word, before);

  // No list at all: the code word is accepted as it is.
  const auto accepted = c.rs_decoder.decode(word.data());
  EXPECT_TRUE(accepted.success);
  EXPECT_EQ(accepted.errors_detected, 0u);
  EXPECT_EQ(word, before);
}

// One entry out of range anywhere in a list of any length refuses it, for
// every integer type: a branch-free check of a long list must not let an
// entry through because of where it sits (vector body, tail, first, last).
template <typename Position, std::size_t fec, std::size_t n>
void expect_one_bad_entry_refused(const codec<fec, n>& c, const std::vector<Position>& bad_values, const char* type) {
  // The seed comes from the code alone, so the different integer types are tried on the same code
  // word.
  std::mt19937 rng(static_cast<std::uint32_t>(fec + n));
  const typename codec<fec, n>::block_type code_word = c.random_code_word(rng);
  std::vector<std::uint8_t> word(n);
  for (std::size_t j = 0; j < n; ++j) word[j] = static_cast<std::uint8_t>(code_word.data[j]);
  const std::vector<std::uint8_t> before = word;

  for (std::size_t length = 1; length <= fec; ++length) {
    std::vector<Position> list;
    // Steps of 7 modulo n spread the entries over the word out of order, for n = 255 as 0, 7, 14
    // up to 252 and then 4. Each is below n, so it fits the position type.
    for (std::size_t i = 0; i < length; ++i) list.push_back(static_cast<Position>((i * 7) % n));
    // The untouched list must be accepted first. Its erasures lie over intact bytes, so the word
    // stays a code word, and the refusals below can be put down to the one replaced entry.
    EXPECT_TRUE(c.rs_decoder.decode(word.data(), list.data(), list.size()).success) << type << ", length " << length;

    // Tries the bad entry at each index of each length. For 128 parity symbols that makes 128 *
    // 129 / 2 = 8256 lists for each bad value.
    for (std::size_t at = 0; at < length; ++at) {
      for (const Position bad : bad_values) {
        std::vector<Position> refused = list;
        refused[at] = bad;
        const auto r = c.rs_decoder.decode(word.data(), refused.data(), refused.size());
        // The unary plus promotes the value to int or wider, so that a uint8_t is printed as a
        // number and not as a character.
        EXPECT_FALSE(r.success) << type << ": " << +bad << " at " << at << " of " << length;
        EXPECT_TRUE(r.unrecoverable);
      }
    }
  }
  EXPECT_EQ(word, before);
}

template <std::size_t fec, std::size_t n>
void expect_bad_entries_refused(const codec<fec, n>& c) {
  // Half the width and the top bit, whatever the width of size_t.
  constexpr int size_bits = std::numeric_limits<std::size_t>::digits;
  // Several values look valid once shortened: 256 has a low byte of 0, and with a 64-bit size_t
  // the value 2^32 + 3 has a lower half of 3. The largest value, the one equal to -n, and the lone
  // top bit would be negative if read as signed, and so would pass a signed comparison with n
  // alone.
  expect_one_bad_entry_refused<std::size_t>(
      c,
      {n, n + 1, std::size_t{256}, (std::size_t{1} << (size_bits / 2)) + 3, std::numeric_limits<std::size_t>::max(),
       std::numeric_limits<std::size_t>::max() - n + 1, std::size_t{1} << (size_bits - 1)},
      "size_t");
  // Here -n + 3 is position 3 modulo n, and the minimum of int has no positive counterpart, so a
  // check that negates the entry would not catch it.
  expect_one_bad_entry_refused<int>(c,
                                    {static_cast<int>(n), -1, -static_cast<int>(n) + 3, std::numeric_limits<int>::min(),
                                     std::numeric_limits<int>::max()},
                                    "int");
  expect_one_bad_entry_refused<long long>(c, {static_cast<long long>(n), -1, std::numeric_limits<long long>::min()},
                                          "long long");
  expect_one_bad_entry_refused<std::uint16_t>(c, {static_cast<std::uint16_t>(n), 0xFFFF}, "uint16_t");
  // For n = 255 the two entries would be the same value, the largest a byte can hold. A shorter
  // code leaves room for two different ones, n itself and 0xFF.
  if (n < 255) expect_one_bad_entry_refused<std::uint8_t>(c, {static_cast<std::uint8_t>(n), 0xFF}, "uint8_t");
}

TEST(ByteErasureLists, OneBadEntryAnywhereRefused) {
  // With 128 parity symbols the lists grow long enough to pass through both the wide steps and the
  // tail of a vectorised check.
  expect_bad_entries_refused(codec<128>::instance());
  expect_bad_entries_refused(shortened_codec());
  expect_bad_entries_refused(shortened_spaced_codec());
}

TEST(ByteDecode, RefusedOnAFieldOfAnotherPower) {
  // A code of length 15 over GF(2^4) decodes blocks with the polynomial
  // steps; the byte form needs GF(2^8).
  const tarvane::reed_solomon::decoder<15, 4> dec(small_field(), 1);
  ASSERT_TRUE(dec.is_valid());
  // The zero word belongs to every linear code, so the refusal cannot come from the contents. The
  // decoder itself is valid, which shows that is_valid does not promise the byte form.
  std::vector<std::uint8_t> word(15, 0);
  const auto r = dec.decode(word.data());
  EXPECT_FALSE(r.success);
  EXPECT_TRUE(r.unrecoverable);
}

// ------------------------------------------------------------ batches

template <std::size_t fec>
void check_batch(const codec<fec>& c, const std::size_t stride) {
  std::mt19937 rng(static_cast<std::uint32_t>(fec * 100 + stride));
  constexpr std::size_t count = 9;
  constexpr std::uint8_t gap = 0xA5;
  // The one extra byte gives the last word a guard even when the stride equals the word length and
  // no gaps exist. For a stride of 255 the buffer has 9 * 255 + 1 = 2296 bytes.
  std::vector<std::uint8_t> words(count * stride + 1, gap);
  std::vector<std::vector<std::uint8_t>> expected;
  std::vector<typename codec<fec>::decoder_type::result_type> expected_results;

  for (std::size_t k = 0; k < count; ++k) {
    auto b = c.random_code_word(rng);
    // Within capacity, beyond, and code words, in turn.
    const std::size_t e = (k % 3 == 0) ? fec / 2 : (k % 3 == 1) ? fec + 1 : 0;
    // The error count cycles with k: for 16 parity symbols it is 8, then 17, then 0. A word that
    // cannot be decoded thus sits between ones that can, and must not disturb them.
    random_damage(rng, e, 0, 0).apply_to(b);
    std::vector<std::uint8_t> one = bytes_of<code_length>(b.data);
    // Has to come before the single decode below, which changes one in place. Copied later, the
    // batch would receive words that are already corrected.
    std::copy(one.begin(), one.end(), words.begin() + static_cast<std::ptrdiff_t>(k * stride));
    expected_results.push_back(c.rs_decoder.decode(one.data()));
    expected.push_back(one);
  }

  std::vector<typename codec<fec>::decoder_type::result_type> results(count);
  std::size_t expected_successes = 0;
  for (const auto& r : expected_results) expected_successes += r.success ? 1 : 0;
  // The return value is the number of words decoded successfully, so it is compared with a count
  // taken from the single decodes and not with the number of words.
  EXPECT_EQ(c.rs_decoder.decode_batch(words.data(), count, stride, results.data()), expected_successes);

  for (std::size_t k = 0; k < count; ++k) {
    const auto start = words.begin() + static_cast<std::ptrdiff_t>(k * stride);
    EXPECT_TRUE(std::equal(expected[k].begin(), expected[k].end(), start)) << "word " << k;
    // Checks the bytes between the end of this word and the start of the next. With a stride equal
    // to the word length the range is empty and passes trivially.
    EXPECT_TRUE(std::all_of(start + code_length, start + static_cast<std::ptrdiff_t>(stride),
                            [](std::uint8_t v) { return v == gap; }))
        << "after word " << k;
    EXPECT_EQ(results[k].success, expected_results[k].success) << "word " << k;
    EXPECT_EQ(statistics(results[k]), statistics(expected_results[k])) << "word " << k;
    // Only the first errors_corrected entries are compared. The order has to match as well, since
    // the same decoder produced both results.
    for (std::size_t m = 0; m < results[k].errors_corrected; ++m) {
      EXPECT_EQ(results[k].positions[m], expected_results[k].positions[m]);
      EXPECT_EQ(results[k].values[m], expected_results[k].values[m]);
    }
  }
  EXPECT_EQ(words.back(), gap);
}

TEST(ByteBatch, EachWordAsDecodedAloneAndNothingBetween) {
  // The strides cover words back to back, a gap of one byte at 255 + 1 = 256, and a gap of 45
  // bytes at 300.
  check_batch(codec<4>::instance(), code_length);
  check_batch(codec<16>::instance(), code_length + 1);
  check_batch(codec<32>::instance(), 256);
  check_batch(codec<128>::instance(), 300);
}

TEST(ByteBatch, OverlappingStrideRefused) {
  const codec<16>& c = codec<16>::instance();
  std::mt19937 rng(7);
  std::vector<std::uint8_t> words = bytes_of<code_length>(c.random_code_word(rng).data);
  // The buffer has room for two full words, so the stride is the only thing at fault. At 254 the
  // second word would start on the last byte of the first.
  words.resize(2 * code_length, 0);
  const std::vector<std::uint8_t> before = words;
  std::vector<codec<16>::decoder_type::result_type> results(2);
  EXPECT_EQ(c.rs_decoder.decode_batch(words.data(), 2, code_length - 1, results.data()), 0u);
  EXPECT_EQ(words, before);
  // A refused batch still fills in the result of each word, so a caller who reads only the results
  // sees the failure too.
  for (const auto& r : results) {
    EXPECT_FALSE(r.success);
    EXPECT_TRUE(r.unrecoverable);
  }
  EXPECT_EQ(c.rs_decoder.decode_batch(words.data(), 0, code_length, results.data()), 0u);
}

}  // namespace

// ------------------------------------------------------------ encoding

template <std::size_t fec, std::size_t n>
void check_byte_encoding(const codec<fec, n>& c, const std::uint32_t seed) {
  // These templates stand outside the unnamed namespace and still find bytes_of and the test
  // support names, because the names of an unnamed namespace are visible in the rest of the same
  // source file.
  std::mt19937 rng(seed);
  constexpr std::size_t data_length = n - fec;
  // Batches around the 64 words a kernel set may take together.
  constexpr std::size_t counts[] = {1, 2, 5, 63, 64, 65};
  // Must be at least the largest entry of counts, as the batches below index expected up to count
  // - 1.
  constexpr std::size_t most = 65;
  // Leaves three guard bytes after each word, so a kernel that writes past the parity is noticed.
  constexpr std::size_t stride = n + 3;
  std::vector<std::vector<std::uint8_t>> expected;

  for (std::size_t k = 0; k < most; ++k) {
    const auto b = c.random_code_word(rng);
    const std::vector<std::uint8_t> code_word = bytes_of<n>(b.data);
    expected.push_back(code_word);

    // In place, over whatever the parity bytes held.
    std::vector<std::uint8_t> word = code_word;
    // Random bytes in the parity positions show that the old contents do not enter the result. The
    // message part stays as it was, so the whole word must come back equal to the code word.
    for (std::size_t j = data_length; j < n; ++j) word[j] = static_cast<std::uint8_t>(rng());
    ASSERT_TRUE(c.rs_encoder.encode(word.data()));
    EXPECT_EQ(word, code_word) << "word " << k;

    // Message and parity apart, the parity in a buffer of its own size.
    const std::vector<std::uint8_t> message(code_word.begin(), code_word.begin() + data_length);
    std::vector<std::uint8_t> parity(fec, 0);
    ASSERT_TRUE(c.rs_encoder.encode(message.data(), parity.data()));
    EXPECT_TRUE(std::equal(parity.begin(), parity.end(), code_word.begin() + data_length)) << "word " << k;
  }

  for (const std::size_t count : counts) {
    std::vector<std::uint8_t> batch(count * stride, 0xA5);
    for (std::size_t k = 0; k < count; ++k) {
      // Copies the message alone. The parity positions keep the fill value 0xA5, so encode_batch
      // has to produce them.
      std::copy(expected[k].begin(), expected[k].begin() + data_length,
                batch.begin() + static_cast<std::ptrdiff_t>(k * stride));
    }

    ASSERT_TRUE(c.rs_encoder.encode_batch(batch.data(), count, stride));
    for (std::size_t k = 0; k < count; ++k) {
      const auto start = batch.begin() + static_cast<std::ptrdiff_t>(k * stride);
      EXPECT_TRUE(std::equal(expected[k].begin(), expected[k].end(), start)) << "batch of " << count << ", word " << k;
      // The guard bytes also follow the last word, because the buffer is count * stride bytes
      // long. The range therefore never reaches past its end.
      EXPECT_TRUE(std::all_of(start + n, start + stride, [](std::uint8_t v) { return v == 0xA5; }))
          << "batch of " << count << ", after " << k;
    }

    const std::vector<std::uint8_t> before = batch;
    // A stride one short of the word length is refused for each count, including a batch of one
    // word where nothing could overlap. The batch encoded just before must stay as it is.
    EXPECT_FALSE(c.rs_encoder.encode_batch(batch.data(), count, n - 1));
    EXPECT_EQ(batch, before);
  }
}

template <typename codec_type>
class ByteEncoding : public ::testing::Test {};

TYPED_TEST_SUITE(ByteEncoding, every_codec<::testing::Types>, configuration_name);

TYPED_TEST(ByteEncoding, SameParityAsTheBlockForm) {
  check_byte_encoding(TypeParam::instance(), 0xE4Cu + static_cast<std::uint32_t>(TypeParam::fec_length));
}

TEST(ByteEncoding, ShortenedAndSpacedCodes) {
  // The fixed seeds 4 to 6 differ from the 1 to 3 used for decoding these codes, so the two tests
  // do not start from the same random sequence.
  check_byte_encoding(shortened_codec(), 4);
  check_byte_encoding(spaced_codec(), 5);
  check_byte_encoding(shortened_spaced_codec(), 6);
}

TEST(ByteEncoding, RefusedWhereTheBlockFormIs) {
  // A generator of another degree: nothing is written.
  const tarvane::reed_solomon::encoder<code_length, 16> wrong_degree(test_field(), generator_for(8));
  std::vector<std::uint8_t> word(code_length, 7);
  const std::vector<std::uint8_t> before = word;
  EXPECT_FALSE(wrong_degree.encode(word.data()));
  // The parity pointer leads into the same buffer, to offset 255 - 16 = 239, where the in-place
  // form would put the parity.
  EXPECT_FALSE(wrong_degree.encode(word.data(), word.data() + code_length - 16));
  EXPECT_FALSE(wrong_degree.encode_batch(word.data(), 1, code_length));
  EXPECT_EQ(word, before);
}
