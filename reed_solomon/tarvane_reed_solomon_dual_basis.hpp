// SPDX-License-Identifier: MIT
// CCSDS's symbol representation and frame layout for its Reed-Solomon code
// over GF(2^8) with x^8 + x^7 + x^2 + x + 1 (0x187), first root 112, root
// spacing 11: the dual basis (Berlekamp's representation) and the
// interleaving of I code words byte by byte.
//
// The conventional representation of a field element z is its bits in the
// polynomial basis, bit k the coefficient of alpha^k: what the codec
// computes with. CCSDS sends z's coordinates z_0 ... z_7 in the basis
// {l_0, ..., l_7} that is trace-dual to {1, beta, ..., beta^7}, beta =
// alpha^117 (Tr(l_i beta^j) is 1 for i = j, else 0), z_0 first, as the most
// significant bit. Duality gives each coordinate as a trace, z_i =
// Tr(beta^i z), a GF(2)-linear function of z: the tables below are built
// from that at compile time, the matrix's rows being the images of
// 1, alpha, ..., alpha^7.
//
// Encoding and decoding in the dual basis take each symbol to the
// conventional basis, run the codec, and take the symbols back; a linear
// map sends the value XORed into a corrected symbol to its image, so a
// byte result's values are converted the same way. On failure the word is
// left exactly as it was passed in, as decode leaves it.
//
// A frame of interleaving depth I holds I code words of code_length
// symbols: symbol j of code word i at byte j * I + i. A shortened code
// (code_length below 255, CCSDS's virtual fill) interleaves its shortened
// code words, the absent leading zeros being sent by no one.
#ifndef TARVANE_REED_SOLOMON_DUAL_BASIS_HPP
#define TARVANE_REED_SOLOMON_DUAL_BASIS_HPP

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "tarvane_reed_solomon_block.hpp"
#include "tarvane_reed_solomon_decode_result.hpp"
#include "tarvane_reed_solomon_decoder.hpp"
#include "tarvane_reed_solomon_encoder.hpp"

namespace tarvane {
namespace reed_solomon {

// The representation of the symbols a codec reads and writes.
enum class symbol_basis { conventional, dual };

// CCSDS's code, RS(255,223) and its shortened forms: codec<n, 32>(polynomial, first_root, spacing).
namespace ccsds {
constexpr unsigned int polynomial = 0x187;
constexpr unsigned int first_root = 112;
constexpr unsigned int spacing = 11;
constexpr std::size_t fec_length = 32;
}  // namespace ccsds

namespace dual_basis_detail {

typedef std::array<std::uint8_t, 256> byte_map;

constexpr unsigned int multiply(unsigned int a, unsigned int b) {
  unsigned int product = 0;

  for (; b != 0; b >>= 1) {
    if ((b & 1U) != 0) product ^= a;
    a <<= 1;
    if ((a & 0x100U) != 0) a ^= ccsds::polynomial;
  }

  return product;
}

constexpr unsigned int power(const unsigned int a, const unsigned int exponent) {
  unsigned int result = 1;

  for (unsigned int e = 0; e < exponent; ++e) result = multiply(result, a);

  return result;
}

// Tr(z) = z + z^2 + z^4 + ... + z^128, which is 0 or 1.
constexpr unsigned int trace(const unsigned int z) {
  unsigned int sum = 0;
  unsigned int square = z;

  for (int k = 0; k < 8; ++k) {
    sum ^= square;
    square = multiply(square, square);
  }

  return sum;
}

// z_i = Tr(beta^i z), z_0 the most significant bit.
constexpr unsigned int dual_coordinates(const unsigned int z) {
  constexpr unsigned int beta_exponent = 117;
  const unsigned int beta = power(2, beta_exponent);
  unsigned int coordinates = 0;
  unsigned int beta_power = 1;

  for (unsigned int i = 0; i < 8; ++i) {
    coordinates |= trace(multiply(beta_power, z)) << (7 - i);
    beta_power = multiply(beta_power, beta);
  }

  return coordinates;
}

constexpr byte_map make_conventional_to_dual() {
  std::array<unsigned int, 8> rows{};  // the images of alpha^0 ... alpha^7

  for (unsigned int k = 0; k < 8; ++k) rows[k] = dual_coordinates(1U << k);

  byte_map map{};

  for (unsigned int z = 0; z < 256; ++z) {
    unsigned int image = 0;

    for (unsigned int k = 0; k < 8; ++k) {
      if (((z >> k) & 1U) != 0) image ^= rows[k];
    }

    map[z] = static_cast<std::uint8_t>(image);
  }

  return map;
}

constexpr byte_map invert(const byte_map& map) {
  byte_map inverse{};

  for (std::size_t z = 0; z < 256; ++z) inverse[map[z]] = static_cast<std::uint8_t>(z);

  return inverse;
}

}  // namespace dual_basis_detail

// Conventional to dual basis (libfec's Taltab) and back (its Tal1tab).
inline constexpr std::array<std::uint8_t, 256> conventional_to_dual_basis =
    dual_basis_detail::make_conventional_to_dual();
inline constexpr std::array<std::uint8_t, 256> dual_to_conventional_basis =
    dual_basis_detail::invert(conventional_to_dual_basis);

// Maps the low byte of count symbols through map in place; higher bits of a
// wider symbol stay as they are.
template <typename Symbol>
inline void convert_basis(const std::array<std::uint8_t, 256>& map, Symbol* symbols, const std::size_t count) {
  static_assert(std::is_unsigned<Symbol>::value, "symbols are unsigned bytes or block symbols");

  for (std::size_t k = 0; k < count; ++k) {
    const Symbol low = static_cast<Symbol>(symbols[k] & 0xFFU);
    symbols[k] = static_cast<Symbol>((symbols[k] ^ low) | map[low]);
  }
}

template <typename Symbol>
inline void to_dual_basis(Symbol* symbols, const std::size_t count) {
  convert_basis(conventional_to_dual_basis, symbols, count);
}

template <typename Symbol>
inline void to_conventional_basis(Symbol* symbols, const std::size_t count) {
  convert_basis(dual_to_conventional_basis, symbols, count);
}

namespace dual_basis_detail {

// The message taken to the conventional basis, encoded, and the word
// taken back: the message as it was, the parity in the dual basis. Parity
// the encoder refused to write stays untouched.
template <std::size_t code_length, std::size_t data_length, typename Symbol, typename Encode>
inline bool encode_in_dual_basis(Symbol* word, const Encode& encode) {
  to_conventional_basis(word, data_length);
  const bool encoded = encode();
  to_dual_basis(word, encoded ? code_length : data_length);
  return encoded;
}

template <std::size_t code_length, typename Symbol, typename Decode>
inline auto decode_in_dual_basis(Symbol* word, const Decode& decode) {
  to_conventional_basis(word, code_length);
  auto outcome = decode();
  to_dual_basis(word, code_length);
  return outcome;
}

}  // namespace dual_basis_detail

// encode, with the message symbols read and the parity symbols written in
// the dual basis.
template <std::size_t code_length, std::size_t fec_length, std::size_t data_length>
inline bool encode_dual_basis(const encoder<code_length, fec_length, data_length>& rs_encoder,
                              block<code_length, fec_length, data_length>& code_block) {
  return dual_basis_detail::encode_in_dual_basis<code_length, data_length>(
      code_block.data.data(), [&]() { return rs_encoder.encode(code_block); });
}

template <std::size_t code_length, std::size_t fec_length, std::size_t data_length>
inline bool encode_dual_basis(const encoder<code_length, fec_length, data_length>& rs_encoder, std::uint8_t* word) {
  return dual_basis_detail::encode_in_dual_basis<code_length, data_length>(word,
                                                                           [&]() { return rs_encoder.encode(word); });
}

// decode of a block, or of a word of bytes, whose symbols are in the dual
// basis; the erasures and every other rule are decode's. A byte result's
// values are in the dual basis too.
template <std::size_t code_length, std::size_t fec_length, std::size_t data_length>
inline bool decode_dual_basis(const decoder<code_length, fec_length, data_length>& rs_decoder,
                              block<code_length, fec_length, data_length>& code_block,
                              const typename decoder<code_length, fec_length, data_length>::erasure_list& erasures =
                                  typename decoder<code_length, fec_length, data_length>::erasure_list()) {
  return dual_basis_detail::decode_in_dual_basis<code_length>(
      code_block.data.data(), [&]() { return rs_decoder.decode(code_block, erasures); });
}

template <std::size_t code_length, std::size_t fec_length, std::size_t data_length, typename Position>
inline decode_result<fec_length> decode_dual_basis(const decoder<code_length, fec_length, data_length>& rs_decoder,
                                                   std::uint8_t* word, const Position* erasures,
                                                   const std::size_t erasure_count) {
  decode_result<fec_length> result = dual_basis_detail::decode_in_dual_basis<code_length>(
      word, [&]() { return rs_decoder.decode(word, erasures, erasure_count); });
  to_dual_basis(result.values.data(), result.errors_corrected);
  return result;
}

template <std::size_t code_length, std::size_t fec_length, std::size_t data_length>
inline decode_result<fec_length> decode_dual_basis(const decoder<code_length, fec_length, data_length>& rs_decoder,
                                                   std::uint8_t* word) {
  return decode_dual_basis(rs_decoder, word, static_cast<const std::size_t*>(nullptr), 0);
}

// Encodes the depth code words of an interleaved frame of depth *
// code_length bytes in place, their symbols in the given basis. Returns
// false, and writes nothing, for a depth of 0 or where encode would.
template <std::size_t code_length, std::size_t fec_length, std::size_t data_length>
inline bool encode_interleaved(const encoder<code_length, fec_length, data_length>& rs_encoder, std::uint8_t* frame,
                               const std::size_t depth, const symbol_basis basis = symbol_basis::dual) {
  if ((depth == 0) || !rs_encoder.is_valid()) return false;

  std::array<std::uint8_t, code_length> word;

  for (std::size_t i = 0; i < depth; ++i) {
    for (std::size_t j = 0; j < data_length; ++j) word[j] = frame[j * depth + i];

    const bool encoded =
        (basis == symbol_basis::dual) ? encode_dual_basis(rs_encoder, word.data()) : rs_encoder.encode(word.data());
    if (!encoded) return false;

    for (std::size_t j = data_length; j < code_length; ++j) frame[j * depth + i] = word[j];
  }

  return true;
}

// Decodes the depth code words of an interleaved frame in place, code word
// i into results[i] (positions and values within that code word), and
// returns how many are code words afterwards. Erasures are frame positions:
// p names symbol p / depth of code word p % depth. A frame position outside
// 0 ... depth * code_length - 1 refuses the whole frame (no byte touched,
// every result unrecoverable); too many erasures in one code word refuse
// that code word, as decode does.
template <std::size_t code_length, std::size_t fec_length, std::size_t data_length, typename Position = std::size_t>
inline std::size_t decode_interleaved(const decoder<code_length, fec_length, data_length>& rs_decoder,
                                      std::uint8_t* frame, const std::size_t depth, decode_result<fec_length>* results,
                                      const symbol_basis basis = symbol_basis::dual, const Position* erasures = nullptr,
                                      const std::size_t erasure_count = 0) {
  const std::size_t frame_length = depth * code_length;

  for (std::size_t e = 0; e < erasure_count; ++e) {
    bool outside = false;
    if constexpr (std::is_signed<Position>::value) outside = (erasures[e] < 0);
    if (outside || (static_cast<std::size_t>(erasures[e]) >= frame_length)) {
      for (std::size_t i = 0; i < depth; ++i) {
        results[i] = decode_result<fec_length>();
        results[i].unrecoverable = true;
      }
      return 0;
    }
  }

  std::array<std::uint8_t, code_length> word;
  // One entry more than decode accepts: a longer list is refused all the same.
  std::array<std::size_t, fec_length + 1> word_erasures;
  std::size_t decoded = 0;

  for (std::size_t i = 0; i < depth; ++i) {
    for (std::size_t j = 0; j < code_length; ++j) word[j] = frame[j * depth + i];

    std::size_t count = 0;

    for (std::size_t e = 0; (e < erasure_count) && (count < word_erasures.size()); ++e) {
      const std::size_t p = static_cast<std::size_t>(erasures[e]);
      if (p % depth == i) word_erasures[count++] = p / depth;
    }

    results[i] = (basis == symbol_basis::dual) ? decode_dual_basis(rs_decoder, word.data(), word_erasures.data(), count)
                                               : rs_decoder.decode(word.data(), word_erasures.data(), count);
    if (!results[i].success) continue;

    ++decoded;
    for (std::size_t j = 0; j < code_length; ++j) frame[j * depth + i] = word[j];
  }

  return decoded;
}

}  // namespace reed_solomon
}  // namespace tarvane

#endif
