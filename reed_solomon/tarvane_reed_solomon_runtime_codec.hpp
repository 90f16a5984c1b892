// SPDX-License-Identifier: MIT
// One object for a code chosen at run time, over libfec's whole parameter
// space for GF(2^8) (code_parameters): it encodes and decodes bytes, single
// words or batches, on one kernel path for both directions.
//
// The codes whose parity count is one of compiled_fec_lengths, with root
// exponents b ... b + fec_length - 1 within [0, 254], run on the
// compile-time codec of length 255: a shorter word is decoded there with its
// leading zeros put back, and a correction that lands among them is refused
// as damage beyond repair. Every other code runs on the run-time code. The
// two give the same results (the tests compare them); is_compiled() says
// which serves.
//
// decode_batch takes one erasure list for every word of the batch. The
// erased symbols are then solved for once, as a matrix applied to each
// word; a word that is not a code word after that has errors besides the
// erasures and takes the full decode, so a batch gives every word the
// result decode would.
#ifndef TARVANE_REED_SOLOMON_RUNTIME_CODEC_HPP
#define TARVANE_REED_SOLOMON_RUNTIME_CODEC_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "../galois/tarvane_galois_builtins.hpp"
#include "../galois/tarvane_galois_kernel_path.hpp"
#include "../galois/tarvane_galois_kernel_sets.hpp"
#include "../galois/tarvane_galois_matrix_product.hpp"
#include "tarvane_reed_solomon_code_parameters.hpp"
#include "tarvane_reed_solomon_codec.hpp"
#include "tarvane_reed_solomon_runtime_code.hpp"
#include "tarvane_reed_solomon_runtime_result.hpp"

namespace tarvane {
namespace reed_solomon {

// The parity counts a run-time codec serves with a compile-time codec: the
// speed evaluation's sixteen.
using compiled_fec_lengths = std::index_sequence<2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 32, 48, 64, 80, 96, 128>;

// What a batch decode found, beside its count of code words.
struct batch_report {
  // Words changed by the decode (and code words afterwards).
  std::size_t corrected = 0;
  // The indices of the words that could not be decoded, in increasing
  // order; those words are as they were passed in.
  std::vector<std::size_t> failed;
};

namespace runtime_detail {

// Decodes count words without erasures, word k at words + k * stride, each
// by decode(word) (a runtime_result): how many are code words afterwards,
// and into a report (if any) how many changed and which failed.
template <typename Decode>
std::size_t decode_each_word(std::uint8_t* words, const std::size_t count, const std::size_t stride,
                             const std::size_t length, batch_report* report, Decode decode) {
  std::size_t decoded = 0;
  const std::size_t ahead = galois::records_ahead(stride);

  for (std::size_t k = 0; k < count; ++k) {
    std::uint8_t* word = words + k * stride;
    if (k + ahead < count) galois::prefetch_range(reinterpret_cast<std::uintptr_t>(word + ahead * stride), length);

    const runtime_result result = decode(word);
    decoded += result.success ? 1 : 0;

    if (report) {
      if (!result.success) report->failed.push_back(k);
      if (result.success && (result.errors_corrected != 0)) ++report->corrected;
    }
  }

  return decoded;
}

// A word's encode and decode on one form of the code; erasures already
// checked and made distinct.
class form {
 public:
  virtual ~form() = default;
  virtual void encode(std::uint8_t* word) const = 0;
  virtual void encode(const std::uint8_t* message, std::uint8_t* parity) const = 0;
  virtual void encode_batch(std::uint8_t* words, std::size_t count, std::size_t stride) const = 0;
  virtual runtime_result decode(std::uint8_t* word, const std::size_t* erasures, std::size_t count) const = 0;
  virtual galois::kernel_path kernel() const = 0;

  // Words of length bytes without erasures, each decoded as decode would,
  // in one call; see decode_each_word.
  virtual std::size_t decode_each(std::uint8_t* words, const std::size_t count, const std::size_t stride,
                                  const std::size_t length, batch_report* report) const {
    return decode_each_word(words, count, stride, length, report,
                            [&](std::uint8_t* word) { return decode(word, nullptr, 0); });
  }

  // A word encoded, or decoded, by one direct call, for a form that has
  // them (a compiled code of full length): the functions and the encoder and
  // decoder they take. The decoder checks an erasure list itself, by the
  // same rules as the run-time code, so a list of size_t or int positions
  // goes to it as it came.
  typedef void (*direct_encode)(const void* encoder, std::uint8_t* word);
  typedef runtime_result (*direct_decode)(const void* decoder, std::uint8_t* word);
  template <typename Position>
  using direct_listed = runtime_result (*)(const void* decoder, std::uint8_t* word, const Position* erasures,
                                           std::size_t count);
  struct direct_calls {
    // The parity kernel itself where the encoder's byte form is one call
    // of it (its message then data_length bytes long), else encode.
    galois::parity_call<std::uint8_t> parity;
    std::size_t data_length = 0;
    direct_encode encode = nullptr;
    const void* encoder = nullptr;
    // The decoder's code-word check itself where it has one, then
    // decode_past_check for a word that fails it; else decode.
    galois::check_call<std::uint8_t> check;
    direct_decode decode_past_check = nullptr;
    direct_decode decode = nullptr;
    direct_listed<std::size_t> decode_sizes = nullptr;
    direct_listed<int> decode_ints = nullptr;
    const void* decoder = nullptr;
  };
  virtual direct_calls direct() const { return direct_calls(); }
};

class runtime_form final : public form {
 public:
  explicit runtime_form(const runtime_code& code) : code_(code) {}
  void encode(std::uint8_t* word) const override { code_.encode(word); }
  void encode(const std::uint8_t* message, std::uint8_t* parity) const override { code_.encode(message, parity); }
  void encode_batch(std::uint8_t* words, const std::size_t count, const std::size_t stride) const override {
    for (std::size_t k = 0; k < count; ++k) code_.encode(words + k * stride);
  }
  runtime_result decode(std::uint8_t* word, const std::size_t* erasures, const std::size_t count) const override {
    return code_.decode(word, erasures, count);
  }
  galois::kernel_path kernel() const override { return code_.kernel(); }

 private:
  const runtime_code& code_;
};

template <std::size_t fec_length>
class compiled_form final : public form {
 public:
  compiled_form(const code_parameters& p, const galois::kernel_path path)
      : codec_(p.polynomial, p.first_root, p.spacing, path), pad_(255 - p.code_length) {}

  void encode(std::uint8_t* word) const override {
    if (pad_ == 0) {
      codec_.encoder().encode(word);
      return;
    }

    std::uint8_t full[255] = {};
    std::memcpy(full + pad_, word, data_length());
    codec_.encoder().encode(full);
    std::memcpy(word + data_length(), full + 255 - fec_length, fec_length);
  }

  void encode(const std::uint8_t* message, std::uint8_t* parity) const override {
    if (pad_ == 0) {
      codec_.encoder().encode(message, parity);
      return;
    }

    std::uint8_t full[255] = {};
    std::memcpy(full + pad_, message, data_length());
    codec_.encoder().encode(full, parity);
  }

  void encode_batch(std::uint8_t* words, const std::size_t count, const std::size_t stride) const override {
    if (pad_ == 0) {
      codec_.encoder().encode_batch(words, count, stride);
      return;
    }

    for (std::size_t k = 0; k < count; ++k) encode(words + k * stride);
  }

  runtime_result decode(std::uint8_t* word, const std::size_t* erasures, const std::size_t count) const override {
    // Without erasures (most calls) the list's checks fold away.
    if ((pad_ == 0) && (count == 0)) return decode_whole(&codec_.decoder(), word);

    runtime_result result;

    if (pad_ == 0) {
      codec_.decoder().decode_into(word, erasures, count, result);
      return result;
    }

    std::uint8_t full[255] = {};
    std::memcpy(full + pad_, word, 255 - pad_);
    std::size_t shifted[fec_length];
    for (std::size_t t = 0; t < count; ++t) shifted[t] = erasures[t] + pad_;

    const auto found = codec_.decoder().decode(full, shifted, count);
    copy(found, pad_, result);

    if (!result.success) return result;

    // A correction among the leading zeros: no code word of the shorter
    // code is that near.
    for (std::size_t j = 0; j < pad_; ++j) {
      if (full[j] != 0) {
        result = runtime_result();
        result.errors_detected = found.errors_detected;
        result.unrecoverable = true;
        return result;
      }
    }

    std::memcpy(word, full + pad_, 255 - pad_);
    return result;
  }

  galois::kernel_path kernel() const override { return codec_.decoder().kernel(); }

  // A full word's decode inlined in the loop: one call for the batch.
  std::size_t decode_each(std::uint8_t* words, const std::size_t count, const std::size_t stride,
                          const std::size_t length, batch_report* report) const override {
    if (pad_ != 0) return form::decode_each(words, count, stride, length, report);
    return decode_each_whole(words, count, stride, report);
  }

  direct_calls direct() const override {
    direct_calls calls;
    if (pad_ != 0) return calls;

    calls.parity = codec_.encoder().byte_parity();
    calls.data_length = 255 - fec_length;
    calls.encode = &encode_whole;
    calls.encoder = &codec_.encoder();
    calls.check = codec_.decoder().byte_check();
    calls.decode_past_check = &decode_past_check;
    calls.decode = &decode_whole;
    calls.decode_sizes = &decode_listed<std::size_t>;
    calls.decode_ints = &decode_listed<int>;
    calls.decoder = &codec_.decoder();
    return calls;
  }

 private:
  typedef typename codec<255, fec_length>::encoder_type encoder_type;
  typedef typename codec<255, fec_length>::decoder_type decoder_type;

  inline std::size_t data_length() const { return 255 - pad_ - fec_length; }

  static void encode_whole(const void* encoder, std::uint8_t* word) {
    static_cast<const encoder_type*>(encoder)->encode(word);
  }

  // The direct calls and the batch loop are flattened: the decoder's steps
  // down to its kernels inlined in them, so that a call through the pointer
  // is the one call level the compile-time form has (its caller's call of
  // the syndrome stage).

  // A word of length 255 without erasures; its result made here, where the
  // decoder's outcome rules see it fresh.
  TARVANE_GALOIS_FLATTEN static runtime_result decode_whole(const void* decoder, std::uint8_t* word) {
    runtime_result result;
    static_cast<const decoder_type*>(decoder)->decode_into(word, static_cast<const std::size_t*>(nullptr), 0, result);
    return result;
  }

  // The same for a word that has failed the decoder's check.
  TARVANE_GALOIS_FLATTEN static runtime_result decode_past_check(const void* decoder, std::uint8_t* word) {
    runtime_result result;
    static_cast<const decoder_type*>(decoder)->decode_past_check_into(word, result);
    return result;
  }

  // Words of length 255 without erasures.
  TARVANE_GALOIS_FLATTEN std::size_t decode_each_whole(std::uint8_t* words, const std::size_t count,
                                                       const std::size_t stride, batch_report* report) const {
    const decoder_type& decoder = codec_.decoder();
    return decode_each_word(words, count, stride, 255, report, [&](std::uint8_t* word) {
      runtime_result result;
      decoder.decode_into(word, static_cast<const std::size_t*>(nullptr), 0, result);
      return result;
    });
  }

  // The same with a list as the caller gave it, checked by the decoder.
  template <typename Position>
  TARVANE_GALOIS_FLATTEN static runtime_result decode_listed(const void* decoder, std::uint8_t* word,
                                                             const Position* erasures, const std::size_t count) {
    runtime_result result;
    static_cast<const decoder_type*>(decoder)->decode_into(word, erasures, count, result);
    return result;
  }

  static void copy(const decode_result<fec_length>& from, const std::size_t pad, runtime_result& to) {
    to.success = from.success;
    to.errors_detected = from.errors_detected;
    to.errors_corrected = from.errors_corrected;
    to.zero_numerators = from.zero_numerators;
    to.unrecoverable = from.unrecoverable;

    for (std::size_t t = 0; t < from.errors_corrected; ++t) {
      to.positions[t] = from.positions[t] - pad;
      to.values[t] = from.values[t];
    }
  }

  codec<255, fec_length> codec_;
  std::size_t pad_;
};

template <std::size_t... lengths>
std::unique_ptr<const form> make_compiled_form(const code_parameters& p, const galois::kernel_path path,
                                               std::index_sequence<lengths...>) {
  std::unique_ptr<const form> made;
  static_cast<void>(path);  // unused for an empty list
  const bool roots_fit = p.first_root + p.fec_length <= 255;
  (void)((roots_fit && (p.fec_length == lengths) &&
          (made = std::make_unique<const compiled_form<lengths>>(p, path), true)) ||
         ...);
  return made;
}

}  // namespace runtime_detail

template <typename CompiledFecLengths = compiled_fec_lengths>
class basic_runtime_codec {
 public:
  // Throws std::invalid_argument naming the parameter it cannot serve.
  explicit basic_runtime_codec(const code_parameters& parameters,
                               const galois::kernel_path path = galois::kernel_path::automatic)
      : code_(std::make_unique<const runtime_code>(parameters, path)),
        form_(runtime_detail::make_compiled_form(parameters, code_->kernel(), CompiledFecLengths{})),
        compiled_(form_ != nullptr) {
    if (!form_) form_ = std::make_unique<const runtime_detail::runtime_form>(*code_);
    direct_ = form_->direct();
  }

  inline const code_parameters& parameters() const { return code_->parameters(); }
  inline std::size_t code_length() const { return code_->code_length(); }
  inline std::size_t fec_length() const { return code_->fec_length(); }
  inline std::size_t data_length() const { return code_->data_length(); }
  // The kernel path both directions run on.
  inline galois::kernel_path kernel() const { return form_->kernel(); }
  // Whether a compile-time codec serves the code.
  inline bool is_compiled() const { return compiled_; }
  inline const runtime_code& code() const { return *code_; }

  // Writes the parity bytes of a word of code_length bytes, message first.
  bool encode(std::uint8_t* word) const {
    if (direct_.parity) {
      direct_.parity(word, word + direct_.data_length);
    } else if (direct_.encode) {
      direct_.encode(direct_.encoder, word);
    } else {
      form_->encode(word);
    }
    return true;
  }

  // The fec_length parity bytes of data_length message bytes.
  bool encode(const std::uint8_t* message, std::uint8_t* parity) const {
    if (direct_.parity) {
      direct_.parity(message, parity);
    } else {
      form_->encode(message, parity);
    }
    return true;
  }

  // count words in place, word k at words + k * stride; false, writing
  // nothing, for a stride below code_length.
  bool encode_batch(std::uint8_t* words, const std::size_t count, const std::size_t stride) const {
    if (stride < code_length()) return false;
    form_->encode_batch(words, count, stride);
    return true;
  }

  // Corrects a word of code_length bytes in place, with count erased
  // positions of any integer type; see runtime_code::decode.
  template <typename Position = std::size_t>
  runtime_result decode(std::uint8_t* word, const Position* erasures = nullptr, const std::size_t count = 0) const {
    if (direct_.decoder != nullptr) {
      if (count == 0) {
        if (!direct_.check) return direct_.decode(direct_.decoder, word);
        // A code word, the usual case, in one call of the check kernel.
        if (direct_.check(word)) return code_word();
        return direct_.decode_past_check(direct_.decoder, word);
      }
      if constexpr (std::is_same<Position, std::size_t>::value) {
        return direct_.decode_sizes(direct_.decoder, word, erasures, count);
      }
      if constexpr (std::is_same<Position, int>::value)
        return direct_.decode_ints(direct_.decoder, word, erasures, count);
    }

    std::size_t distinct[256];
    std::size_t erased = 0;

    if (!accept(erasures, count, distinct, erased)) {
      runtime_result refused;
      refused.unrecoverable = true;
      return refused;
    }

    // No list at all without erasures: the array is then never written.
    return form_->decode(word, (erased == 0) ? nullptr : distinct, erased);
  }

  // Decodes count words in place, word k at words + k * stride, all with
  // the same erasures; returns how many are code words afterwards. With a
  // report, says how many were changed and which failed. A stride below
  // code_length or a refused erasure list fails every word, changing none.
  template <typename Position = std::size_t>
  std::size_t decode_batch(std::uint8_t* words, const std::size_t count, const std::size_t stride,
                           const Position* erasures = nullptr, const std::size_t erasure_count = 0,
                           batch_report* report = nullptr) const {
    if (report) *report = batch_report();

    std::size_t distinct[256];
    std::size_t erased = 0;

    if ((stride < code_length()) || !accept(erasures, erasure_count, distinct, erased)) {
      if (report) {
        for (std::size_t k = 0; k < count; ++k) report->failed.push_back(k);
      }
      return 0;
    }

    // Without erasures each word takes the full decode, the whole batch in
    // one call to the form.
    if (erased == 0) return form_->decode_each(words, count, stride, code_length(), report);

    // One word alone: the full decode.
    const bool solve_once = (erased > 0) && (count > 1);
    galois::matrix_product solution;

    if (solve_once) {
      const std::vector<std::uint8_t> entries = code_->erasure_solution(distinct, erased);
      solution = galois::matrix_product(
          code_->kernel(), code_->products(), erased, code_length(),
          [&](const std::size_t t, const std::size_t j) { return entries[t * code_length() + j]; });
    }

    std::size_t decoded = 0;
    const std::size_t ahead = galois::records_ahead(stride);

    for (std::size_t k = 0; k < count; ++k) {
      std::uint8_t* word = words + k * stride;

      if (k + ahead < count) {
        galois::prefetch_range(reinterpret_cast<std::uintptr_t>(word + ahead * stride), code_length());
      }

      bool changed = false;
      bool success = false;

      if (solve_once) {
        success = fill_erasures(word, distinct, erased, solution, changed);
      }

      if (!success) {
        const runtime_result result = form_->decode(word, distinct, erased);
        success = result.success;
        changed = result.errors_corrected != 0;
      }

      decoded += success ? 1 : 0;

      if (report) {
        if (!success) report->failed.push_back(k);
        if (success && changed) ++report->corrected;
      }
    }

    return decoded;
  }

 private:
  // What decode gives for a code word: success, nothing found or changed.
  static runtime_result code_word() {
    runtime_result result;
    result.success = true;
    return result;
  }

  // Checks a list (at most fec_length entries, each naming a symbol) and
  // keeps its distinct positions.
  template <typename Position>
  bool accept(const Position* erasures, const std::size_t count, std::size_t* distinct, std::size_t& erased) const {
    if (count == 0) return true;  // erased stays 0
    if (!code_->accept_erasure_list(erasures, count)) return false;
    erased = runtime_code::distinct_positions(erasures, count, distinct);
    return true;
  }

  // The erased symbols solved for from the others; true, with the word a
  // code word, when no other symbol is in error. Otherwise the word is
  // left as it was.
  bool fill_erasures(std::uint8_t* word, const std::size_t* erased, const std::size_t count,
                     const galois::matrix_product& solution, bool& changed) const {
    std::uint8_t kept[256];
    std::uint8_t values[256];
    solution.apply(word, values);

    std::uint8_t difference = 0;

    for (std::size_t t = 0; t < count; ++t) {
      kept[t] = word[erased[t]];
      difference = static_cast<std::uint8_t>(difference | (kept[t] ^ values[t]));
      word[erased[t]] = values[t];
    }

    // With every parity symbol erased the solution meets every syndrome.
    if ((count == fec_length()) || code_->is_code_word(word)) {
      changed = difference != 0;
      return true;
    }

    for (std::size_t t = 0; t < count; ++t) word[erased[t]] = kept[t];
    return false;
  }

  std::unique_ptr<const runtime_code> code_;
  std::unique_ptr<const runtime_detail::form> form_;
  bool compiled_;
  runtime_detail::form::direct_calls direct_;
};

typedef basic_runtime_codec<> runtime_codec;

}  // namespace reed_solomon
}  // namespace tarvane

#endif
