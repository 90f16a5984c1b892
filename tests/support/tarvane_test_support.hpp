// SPDX-License-Identifier: MIT
// What the tests, the fuzz targets and the benchmarks share: the field and
// the code they run on, a codec for each fec_length, the list of the
// sixteen configurations, random damage, and the decoder's guarantees as
// one check that describes what it found. Nothing here depends on a test
// framework, so that the fuzz targets and the benchmarks can use it too.
#ifndef TARVANE_TEST_SUPPORT_HPP
#define TARVANE_TEST_SUPPORT_HPP

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <tarvane/galois/tarvane_galois_kernel_sets.hpp>
#include <tarvane/galois/tarvane_galois_scalar_constants.hpp>
#include <tarvane/reed_solomon/tarvane_reed_solomon.hpp>

#include "../../speed_evaluation/tarvane_reed_solomon_configurations.hpp"

namespace tarvane {
namespace test_support {

constexpr std::size_t code_length = 255;
constexpr unsigned int first_root_index = static_cast<unsigned int>(reed_solomon::speed_evaluation_first_root);

// x^8 + x^7 + x^2 + x + 1, coefficient of x^k at index k: the speed
// evaluation's field.
inline constexpr unsigned int field_coefficients[] = {1, 1, 1, 0, 0, 0, 0, 1, 1};
// x^8 + x^4 + x^3 + x^2 + 1: the same power, a different field.
inline constexpr unsigned int other_field_coefficients[] = {1, 0, 1, 1, 1, 0, 0, 0, 1};
// x^4 + x + 1: a field with 15 non-zero elements, too small for the code.
inline constexpr unsigned int small_field_coefficients[] = {1, 1, 0, 0, 1};

inline const galois::field& test_field() {
  static const galois::field gf(8, 9, field_coefficients);
  return gf;
}

// The product constants of test_field() in the format of a path's kernel
// set (the plain one's by default), which the kernel tests share.
inline const galois::scalar_constants& test_products(const galois::kernel_path path = galois::kernel_path::scalar) {
  static std::map<galois::kernel_path, std::unique_ptr<const galois::scalar_constants>> products;
  std::unique_ptr<const galois::scalar_constants>& entry = products[path];
  if (!entry)
    entry = std::make_unique<const galois::scalar_constants>(galois::make_scalar_constants(test_field(), path));
  return *entry;
}

inline const galois::field& other_field() {
  static const galois::field gf(8, 9, other_field_coefficients);
  return gf;
}

inline const galois::field& small_field() {
  static const galois::field gf(4, 5, small_field_coefficients);
  return gf;
}

// GF(2^8) over the polynomial whose bit k is the coefficient of x^k (0x187
// is test_field's), one field per polynomial for the whole program.
inline const galois::field& field_of(const unsigned int polynomial) {
  static std::map<unsigned int, std::unique_ptr<const galois::field>> fields;
  std::unique_ptr<const galois::field>& gf = fields[polynomial];
  if (!gf) {
    unsigned int bits[9];
    for (unsigned int k = 0; k < 9; ++k) bits[k] = (polynomial >> k) & 1U;
    gf.reset(new galois::field(8, 9, bits));
  }
  return *gf;
}

// The generator with roots beta^b ... beta^(b + fec_length - 1),
// beta = alpha^spacing; by default the speed evaluation's, alpha^120 ...
inline galois::field_polynomial generator_for(const std::size_t fec_length, const galois::field& gf = test_field(),
                                              const unsigned int first_root = first_root_index,
                                              const unsigned int spacing = 1) {
  galois::field_polynomial generator(gf);
  if (!make_sequential_root_generator_polynomial(gf, first_root, fec_length, generator, spacing)) {
    throw std::logic_error("no generator polynomial for fec_length " + std::to_string(fec_length));
  }
  return generator;
}

// g(x) = (x + alpha^120) ... (x + alpha^(120 + fec - 1)), low coefficient
// first, by direct field arithmetic.
inline std::vector<std::uint8_t> direct_generator(const galois::field& f, const std::size_t fec) {
  std::vector<std::uint8_t> generator = {1};
  for (std::size_t i = 0; i < fec; ++i) {
    const int root = f.alpha(static_cast<unsigned int>(120 + i));
    std::vector<std::uint8_t> next(generator.size() + 1, 0);
    for (std::size_t d = 0; d < generator.size(); ++d) {
      next[d + 1] = static_cast<std::uint8_t>(next[d + 1] ^ generator[d]);
      next[d] = static_cast<std::uint8_t>(next[d] ^ f.mul(generator[d], root));
    }
    generator = next;
  }
  return generator;
}

// The code word m(x) g(x) of n symbols, by direct field arithmetic: word[j]
// is its coefficient of x^(n - 1 - j), message[d] that of x^(n - 1 - d) in
// m(x) x^fec (the message first, as the codec holds it).
template <typename Message>
std::vector<std::uint32_t> direct_code_word(const galois::field& f, const Message& message,
                                            const std::vector<std::uint8_t>& generator, const std::size_t n) {
  std::vector<std::uint32_t> word(n, 0);
  for (std::size_t d = 0; d < message.size(); ++d) {
    for (std::size_t e = 0; e < generator.size(); ++e) {
      word[n - 1 - (d + e)] ^= static_cast<std::uint32_t>(f.mul(message[d], generator[e]));
    }
  }
  return word;
}

// A polynomial's coefficients, lowest power first, and back.
inline std::vector<int> coefficients(const galois::field_polynomial& p) {
  std::vector<int> values;
  for (std::size_t i = 0; i < p.size(); ++i) values.push_back(p[i].value());
  return values;
}

inline galois::field_polynomial polynomial_of(const std::vector<int>& values, const galois::field& gf = test_field()) {
  galois::field_polynomial p(gf);
  if (values.empty()) return p;
  p = galois::field_polynomial(gf, static_cast<std::uint32_t>(values.size() - 1));
  for (std::size_t i = 0; i < values.size(); ++i) p[i] = values[i];
  return p;
}

// ------------------------------------------------------------- kernel paths

// Calls visit with every kernel set of the library's list, in its order.
template <typename Visit, typename... Sets>
void for_each_kernel_set_of(galois::kernel_set_list<Sets...>, Visit visit) {
  (visit(Sets{}), ...);
}

template <typename Visit>
void for_each_kernel_set(Visit visit) {
  for_each_kernel_set_of(galois::kernel_sets{}, visit);
}

// automatic, then every path of the list.
template <typename... Sets>
constexpr std::array<galois::kernel_path, 1 + sizeof...(Sets)> paths_of(galois::kernel_set_list<Sets...>) {
  return {galois::kernel_path::automatic, Sets::path...};
}

constexpr auto every_kernel_path = paths_of(galois::kernel_sets{});

// The path with that name (kernel_path_name); false for any other text.
inline bool kernel_path_named(const std::string& name, galois::kernel_path& path) {
  for (const galois::kernel_path p : every_kernel_path) {
    if (name == galois::kernel_path_name(p)) {
      path = p;
      return true;
    }
  }
  return false;
}

// The path the tests run their decoders and kernels on: the one named by the
// environment variable TARVANE_TEST_KERNEL_PATH (so that CI can run the
// tests once per path), automatic when it is unset or empty. A name that is
// no path, or a path this CPU cannot run, is an error: a forced path must not
// fall back quietly.
inline galois::kernel_path requested_kernel_path() {
  const char* name = std::getenv("TARVANE_TEST_KERNEL_PATH");
  if ((name == nullptr) || (*name == '\0')) return galois::kernel_path::automatic;
  galois::kernel_path path = galois::kernel_path::automatic;
  if (!kernel_path_named(name, path)) {
    throw std::invalid_argument(std::string("TARVANE_TEST_KERNEL_PATH names no kernel path: ") + name);
  }
  if (galois::resolve_kernel_path(path) != path) {
    throw std::runtime_error(std::string("TARVANE_TEST_KERNEL_PATH: this CPU does not run the ") + name + " path");
  }
  return path;
}

// The SIMD paths the kernel tests compare with the plain one: the requested
// path alone when one is forced, otherwise every SIMD path this CPU runs.
inline std::vector<galois::kernel_path> tested_simd_paths() {
  const galois::kernel_path requested = requested_kernel_path();
  std::vector<galois::kernel_path> paths;
  for (const galois::kernel_path p : every_kernel_path) {
    const bool simd = (p != galois::kernel_path::automatic) && (p != galois::kernel_path::scalar);
    const bool wanted = (requested == galois::kernel_path::automatic) || (requested == p);
    if (simd && wanted && (galois::resolve_kernel_path(p) == p)) paths.push_back(p);
  }
  return paths;
}

// The plain path, then every SIMD path under test.
inline std::vector<galois::kernel_path> tested_paths() {
  std::vector<galois::kernel_path> paths = {galois::kernel_path::scalar};
  for (const galois::kernel_path path : tested_simd_paths()) paths.push_back(path);
  return paths;
}

// One configuration: its generator, its encoder, and decoders on the
// requested kernel path (the fastest one unless the tests force one) and on
// the plain path. By default the speed evaluation's code; any field of power
// 8, first root and spacing, and a code length n below 255 for a shortened
// code.
template <std::size_t fec, std::size_t n = code_length>
struct codec {
  static constexpr std::size_t fec_length = fec;
  static constexpr std::size_t word_length = n;
  static constexpr std::size_t data_length = n - fec;
  using block_type = reed_solomon::block<n, fec>;
  using symbol_type = typename block_type::symbol_type;
  using encoder_type = reed_solomon::encoder<n, fec>;
  using decoder_type = reed_solomon::decoder<n, fec>;

  codec() : codec(test_field(), first_root_index, 1) {}

  codec(const galois::field& gf, const unsigned int first_root, const unsigned int spacing)
      : generator(generator_for(fec, gf, first_root, spacing)),
        rs_encoder(gf, generator, requested_kernel_path()),
        rs_decoder(gf, first_root, spacing, requested_kernel_path()),
        plain_decoder(gf, first_root, spacing, galois::kernel_path::scalar) {}

  galois::field_polynomial generator;
  encoder_type rs_encoder;
  decoder_type rs_decoder;
  decoder_type plain_decoder;

  // One codec per configuration for the whole program.
  static const codec& instance() {
    static const codec c;
    return c;
  }

  // A random message of data_length symbols, encoded.
  template <typename random_engine>
  block_type random_code_word(random_engine& rng) const {
    std::uniform_int_distribution<symbol_type> symbol(0, 255);
    block_type word;
    for (std::size_t j = 0; j < data_length; ++j) word.data[j] = symbol(rng);
    if (!rs_encoder.encode(word)) throw std::logic_error("the encoder refused a message");
    return word;
  }

  // Whether the low eight bits of every symbol form a code word: encoding
  // the message part again gives back the same parity.
  bool is_code_word(const block_type& word) const {
    block_type reencoded = word;
    for (symbol_type& s : reencoded.data) s &= 0xFF;
    if (!rs_encoder.encode(reencoded)) return false;
    for (std::size_t j = data_length; j < n; ++j) {
      if (reencoded.data[j] != (word.data[j] & 0xFF)) return false;
    }
    return true;
  }
};

// ------------------------------------------------------------ configurations

// Codes beside the speed evaluation's, one instance each for the whole
// program: DVB's shortened RS(204,188); CCSDS's RS(255,223) in the
// conventional basis, roots spaced by 11; and a code both shortened and
// spaced on a third field, libfec's init_rs_char(8, 0x12B, 1, 7, 10, 155).
inline const codec<16, 204>& shortened_codec() {
  static const codec<16, 204> c(field_of(0x11D), 0, 1);
  return c;
}

inline const codec<32>& spaced_codec() {
  static const codec<32> c(field_of(0x187), 112, 11);
  return c;
}

inline const codec<10, 100>& shortened_spaced_codec() {
  static const codec<10, 100> c(field_of(0x12B), 1, 7);
  return c;
}

// The sixteen fec_lengths of the speed evaluation.
using fec_length_sequence = reed_solomon::speed_evaluation_fec_lengths;

template <std::size_t... n>
constexpr std::array<std::size_t, sizeof...(n)> array_of(std::index_sequence<n...>) {
  return {{n...}};
}

constexpr std::array<std::size_t, fec_length_sequence::size()> fec_lengths = array_of(fec_length_sequence{});

template <template <typename...> class list, std::size_t... n>
list<codec<n>...> codec_list_of(std::index_sequence<n...>);

// The codecs of every configuration as a type list, e.g. every_codec<testing::Types>.
template <template <typename...> class list>
using every_codec = decltype(codec_list_of<list>(fec_length_sequence{}));

// Calls visit with the codec of the index-th fec_length of the sequence,
// counting modulo its length: one call site serves every configuration.
template <std::size_t... n, typename visitor>
void visit_codec(std::index_sequence<n...>, const std::size_t index, visitor&& visit) {
  const std::size_t wanted = index % sizeof...(n);
  std::size_t k = 0;
  ((k++ == wanted ? (visit(codec<n>::instance()), 0) : 0), ...);
}

// Names typed tests over codecs "fec_<fec_length>".
struct configuration_name {
  template <typename T>
  static std::string GetName(int) {
    return "fec_" + std::to_string(T::fec_length);
  }
};

// ------------------------------------------------------------ damage

// count distinct random positions of a code word of length symbols: the
// first count entries of a partial Fisher-Yates shuffle.
template <typename random_engine>
std::vector<std::size_t> distinct_positions(random_engine& rng, const std::size_t count,
                                            const std::size_t length = code_length) {
  std::vector<std::size_t> all(length);
  std::iota(all.begin(), all.end(), std::size_t{0});
  for (std::size_t k = 0; k < count; ++k) {
    std::uniform_int_distribution<std::size_t> pick(k, length - 1);
    std::swap(all[k], all[pick(rng)]);
  }
  return std::vector<std::size_t>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
}

// A random error value: non-zero in the low eight bits, nothing above.
template <typename random_engine>
std::uint32_t nonzero_value(random_engine& rng) {
  return std::uniform_int_distribution<std::uint32_t>(1, 255)(rng);
}

// How much damage a word carries: errors at positions not listed, distinct
// listed positions, and how many of those are wrong.
struct damage_counts {
  std::size_t errors;
  std::size_t erasures;
  std::size_t damaged_erasures;
};

// The damage of one word: positions[0, e) get errors, positions[e, e + d)
// are erased and damaged, positions[e + d, e + f) are erased and intact;
// values[k] goes to positions[k]. The erasure list holds positions[e, e + f)
// in random order.
struct damage {
  damage_counts counts;
  std::vector<std::size_t> positions;
  std::vector<std::uint32_t> values;
  std::vector<std::size_t> erasure_list;

  template <typename block_type>
  void apply_to(block_type& word) const {
    for (std::size_t k = 0; k < values.size(); ++k) word.data[positions[k]] ^= values[k];
  }

  std::string describe() const {
    const std::size_t e = counts.errors;
    std::ostringstream text;
    text << e << " errors, " << counts.erasures << " erasures (" << counts.damaged_erasures << " damaged); errors at {";
    for (std::size_t k = 0; k < e; ++k) text << (k ? ", " : "") << positions[k] << "^" << values[k];
    text << "}, erasure list {";
    for (std::size_t k = 0; k < erasure_list.size(); ++k) text << (k ? ", " : "") << erasure_list[k];
    text << "}, damaged erasures {";
    for (std::size_t k = e; k < e + counts.damaged_erasures; ++k) {
      text << (k > e ? ", " : "") << positions[k] << "^" << values[k];
    }
    text << "}";
    return text.str();
  }
};

// e errors and f erasures, d of them damaged, at distinct random positions
// of a word of length symbols, with random non-zero values.
template <typename random_engine>
damage random_damage(random_engine& rng, const std::size_t e, const std::size_t f, const std::size_t d,
                     const std::size_t length = code_length) {
  damage result{{e, f, d}, distinct_positions(rng, e + f, length), {}, {}};
  for (std::size_t k = 0; k < e + d; ++k) result.values.push_back(nonzero_value(rng));
  result.erasure_list.assign(result.positions.begin() + static_cast<std::ptrdiff_t>(e), result.positions.end());
  std::shuffle(result.erasure_list.begin(), result.erasure_list.end(), rng);
  return result;
}

// ------------------------------------------------------------ guarantees

template <typename block_type>
std::string statistics(const block_type& b) {
  return "errors_detected " + std::to_string(b.errors_detected) + ", errors_corrected " +
         std::to_string(b.errors_corrected) + ", zero_numerators " + std::to_string(b.zero_numerators) +
         ", unrecoverable " + std::to_string(b.unrecoverable);
}

// What differs between two decodings of the same word; empty when they agree.
template <typename block_type>
std::string difference(const block_type& a, const bool a_result, const block_type& b, const bool b_result) {
  std::string fault;
  if (a_result != b_result) fault += "results " + std::to_string(a_result) + "/" + std::to_string(b_result) + "; ";
  if (a.data != b.data) fault += "data differ; ";
  if (statistics(a) != statistics(b)) fault += statistics(a) + " / " + statistics(b) + "; ";
  return fault;
}

// One word decoded on every path: decode on the automatic and on the plain
// kernel path, and decode_straightforward.
template <std::size_t fec_length, std::size_t n = code_length>
struct decodings {
  using block_type = typename codec<fec_length, n>::block_type;
  block_type fast, plain, straightforward;
  bool fast_result = false, plain_result = false, straightforward_result = false;

  // Empty when all three agree.
  std::string disagreement() const {
    std::string fault;
    const std::string a = difference(fast, fast_result, straightforward, straightforward_result);
    if (!a.empty()) fault += "decode and decode_straightforward differ: " + a;
    const std::string b = difference(fast, fast_result, plain, plain_result);
    if (!b.empty()) fault += "the automatic and the plain kernel path differ: " + b;
    return fault;
  }
};

template <std::size_t fec_length, std::size_t n>
decodings<fec_length, n> decode_every_path(const codec<fec_length, n>& c,
                                           const typename codec<fec_length, n>::block_type& received,
                                           const std::vector<std::size_t>& erasures) {
  decodings<fec_length, n> d;
  d.fast = d.plain = d.straightforward = received;
  d.fast_result = c.rs_decoder.decode(d.fast, erasures);
  d.plain_result = c.plain_decoder.decode(d.plain, erasures);
  d.straightforward_result = c.rs_decoder.decode_straightforward(d.straightforward, erasures);
  return d;
}

// An erasure list as the decoders read it: refused when it has more than
// fec_length entries or names a position at or past n; otherwise marked[p]
// for each position listed, distinct of them.
struct erasure_list_reading {
  bool refused = false;
  std::vector<bool> marked;
  std::size_t distinct = 0;
};

inline erasure_list_reading read_erasure_list(const std::vector<std::size_t>& erasures, const std::size_t n,
                                              const std::size_t fec_length) {
  erasure_list_reading list;
  list.refused = erasures.size() > fec_length;
  list.marked.assign(n, false);
  for (const std::size_t p : erasures) {
    if (p >= n) {
      list.refused = true;
    } else if (!list.marked[p]) {
      list.marked[p] = true;
      ++list.distinct;
    }
  }
  return list;
}

namespace detail {

// Collects what a check finds; costs nothing while it finds nothing.
class findings {
 public:
  findings& operator<<(const char* text) {
    text_ += text;
    return *this;
  }
  findings& operator<<(const std::string& text) {
    text_ += text;
    return *this;
  }
  findings& operator<<(const std::size_t n) {
    text_ += std::to_string(n);
    return *this;
  }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

template <typename block_type>
bool same_low_bits(const block_type& a, const block_type& b) {
  typename block_type::symbol_type difference = 0;
  for (std::size_t j = 0; j < a.data.size(); ++j) difference |= a.data[j] ^ b.data[j];
  return (difference & 0xFF) == 0;
}

// The checks of check_decoding. A code word known to lie near received
// (or null) saves re-encoding: a word with its low bits is a code word, and
// within capacity received is a code word exactly when it has them.
template <std::size_t fec_length, std::size_t n>
std::string check_decoding(const codec<fec_length, n>& c, const typename codec<fec_length, n>::block_type& received,
                           const std::vector<std::size_t>& erasures, const bool result,
                           const typename codec<fec_length, n>::block_type& decoded,
                           const typename codec<fec_length, n>::block_type* near, const bool within_capacity) {
  using block_type = typename codec<fec_length, n>::block_type;
  using symbol_type = typename codec<fec_length, n>::symbol_type;
  const auto is_code_word = [&c, near](const block_type& word) {
    return (near != nullptr && same_low_bits(word, *near)) || c.is_code_word(word);
  };
  findings fault;

  const erasure_list_reading list = read_erasure_list(erasures, n, fec_length);
  const std::size_t distinct = list.distinct;
  if (list.refused) {
    if (result || decoded.errors_detected != 0) fault << "the erasure list was not refused; ";
  } else if ((near != nullptr && within_capacity) ? same_low_bits(received, *near) : is_code_word(received)) {
    if (!result || decoded.errors_detected != 0) fault << "a code word was not accepted as it is; ";
  }

  if (result) {
    if (!is_code_word(decoded)) fault << "returned true for a word that is not a code word; ";
    if (decoded.unrecoverable) fault << "returned true with unrecoverable set; ";
    std::size_t changed = 0;
    symbol_type high_bits_changed = 0;
    for (std::size_t j = 0; j < n; ++j) {
      changed += (decoded.data[j] != received.data[j]) ? 1 : 0;
      high_bits_changed |= (decoded.data[j] ^ received.data[j]) & ~symbol_type{0xFF};
    }
    if (high_bits_changed != 0) fault << "changed the bits above the field; ";
    if (decoded.errors_corrected != changed) {
      fault << "errors_corrected " << decoded.errors_corrected << " but " << changed << " symbols changed; ";
    }
    if (decoded.errors_corrected + decoded.zero_numerators != decoded.errors_detected) {
      fault << "errors_corrected + zero_numerators != errors_detected; ";
    }
    if (decoded.errors_detected > 0 &&
        (decoded.errors_detected < distinct || 2 * decoded.errors_detected - distinct > fec_length)) {
      fault << "errors_detected " << decoded.errors_detected << " with " << distinct
            << " listed positions is beyond capacity; ";
    }
  } else {
    if (decoded.data != received.data) fault << "returned false but changed the data; ";
    if (!decoded.unrecoverable) fault << "returned false without setting unrecoverable; ";
    if (decoded.errors_corrected != 0 || decoded.zero_numerators != 0) {
      fault << "returned false with errors_corrected " << decoded.errors_corrected << ", zero_numerators "
            << decoded.zero_numerators << "; ";
    }
    if (decoded.errors_detected > n) fault << "errors_detected above the code length; ";
  }
  if (!fault.str().empty()) fault << statistics(decoded);
  return fault.str();
}

}  // namespace detail

// The decoder's guarantees for one decoding of received with the given
// list; returns what was violated, empty when all hold:
// - a list longer than fec_length or with a position outside the word is
//   refused, and a code word is accepted as it is, whatever the list;
// - true only for a code word, with unrecoverable clear, only the low eight
//   bits changed, errors_corrected the number of changed symbols, and
//   errors_detected = errors_corrected + zero_numerators within capacity
//   (twice the errors beyond the listed positions, plus those);
// - false leaves the data exactly as passed, sets unrecoverable and
//   corrects nothing.
template <std::size_t fec_length, std::size_t n>
std::string check_decoding(const codec<fec_length, n>& c, const typename codec<fec_length, n>::block_type& received,
                           const std::vector<std::size_t>& erasures, const bool result,
                           const typename codec<fec_length, n>::block_type& decoded) {
  return detail::check_decoding(c, received, erasures, result, decoded, nullptr, false);
}

// The same, for received made from the code word original with the given
// damage (its low bits; the high bits may differ): within capacity (2 errors + erasures <= fec_length, and a list
// the decoder accepts) the low bits of original come back, the high bits
// stay as received, and the counts are those the damage implies.
template <std::size_t fec_length, std::size_t n>
std::string check_decoding(const codec<fec_length, n>& c, const typename codec<fec_length, n>::block_type& original,
                           const damage_counts& damage, const typename codec<fec_length, n>::block_type& received,
                           const std::vector<std::size_t>& erasures, const bool result,
                           const typename codec<fec_length, n>::block_type& decoded) {
  using symbol_type = typename codec<fec_length, n>::symbol_type;
  const bool list_accepted = erasures.size() <= fec_length &&
                             std::all_of(erasures.begin(), erasures.end(), [](std::size_t p) { return p < n; });
  const bool within_capacity = list_accepted && 2 * damage.errors + damage.erasures <= fec_length;
  std::string fault = detail::check_decoding(c, received, erasures, result, decoded, &original, within_capacity);
  if (!within_capacity) return fault;

  detail::findings within;
  if (!result) within << "returned false within capacity; ";
  symbol_type wrong = 0;
  for (std::size_t j = 0; j < n; ++j) {
    wrong |= decoded.data[j] ^ ((received.data[j] & ~symbol_type{0xFF}) | (original.data[j] & 0xFF));
  }
  if (wrong != 0) within << "the word was not restored; ";
  // A word with no damage has zero syndromes: its erasures play no part.
  const bool damaged = damage.errors + damage.damaged_erasures > 0;
  const std::size_t detected = damaged ? damage.errors + damage.erasures : 0;
  const std::size_t corrected = damage.errors + damage.damaged_erasures;
  const std::size_t zero_numerators = damaged ? damage.erasures - damage.damaged_erasures : 0;
  if (decoded.errors_detected != detected || decoded.errors_corrected != corrected ||
      decoded.zero_numerators != zero_numerators || decoded.unrecoverable) {
    within << "expected errors_detected " << detected << ", errors_corrected " << corrected << ", zero_numerators "
           << zero_numerators << ", got " << statistics(decoded) << "; ";
  }
  return fault + within.str();
}

}  // namespace test_support
}  // namespace tarvane

#endif
