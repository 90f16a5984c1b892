// SPDX-License-Identifier: MIT
// Erasure coding for storage, with errors located as well: k data shards
// and m parity shards of one length, byte j of every shard forming column
// j, a code word of the code of length k + m with m parity symbols
// (shards[0][j] first, the parity shards last). Every operation works on
// whole shards at once: a matrix over GF(2^8) applied to the shards' bytes
// in column blocks small enough to stay in the cache, with the vector
// kernels' scaled adds.
//
//   encode       the parity shards from the data shards;
//   verify       whether every column is a code word;
//   reconstruct  up to m shards marked missing, from k of the others;
//   repair       without being told which: finds the columns that are not
//                code words, locates their errors with the decoder and
//                rewrites them; shards marked missing are rebuilt as well.
//                One corrupt shard (the usual case) is corrected by the
//                check itself, in one pass (galois::dot_product_correct).
//                What is beyond capacity (2 errors + missing > m in a
//                column) is refused, and then nothing is changed.
//
// Where one of the code's checks is the plain sum of every symbol (a root
// 1 of its generator, as the default code's first root 0 gives), the
// checks and the one-pass correction take that row for parity row 0: no
// products for it, and the error of a single corrupt shard is the sum
// itself (galois::dot_product_check_ones, dot_product_correct_ones).
//
// The code is this codec's own: polynomial 0x11D and first root 0 unless
// other code_parameters are given. Another library's shards, made with its
// own matrix, are not code words of it.
#ifndef TARVANE_REED_SOLOMON_SHARD_CODEC_HPP
#define TARVANE_REED_SOLOMON_SHARD_CODEC_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "../galois/tarvane_galois_kernel_path.hpp"
#include "../galois/tarvane_galois_kernel_sets.hpp"
#include "tarvane_reed_solomon_code_parameters.hpp"
#include "tarvane_reed_solomon_runtime_code.hpp"

namespace tarvane {
namespace reed_solomon {

// What repair found and changed.
struct repair_report {
  // Columns that were not code words (with the missing shards rebuilt).
  std::size_t damaged_columns = 0;
  // On failure, the columns beyond capacity; zero on success.
  std::size_t failed_columns = 0;
  // Bytes corrected in shards not marked missing, and those shards, in
  // increasing order.
  std::size_t corrected_bytes = 0;
  std::vector<std::size_t> corrected_shards;
  // The shards marked missing, rewritten whole.
  std::vector<std::size_t> rebuilt_shards;
};

class shard_codec {
 public:
  // Storage's usual code: polynomial 0x11D, first root 0, spacing 1.
  static code_parameters storage_code(const std::size_t data_shards, const std::size_t parity_shards) {
    code_parameters p;
    p.code_length = data_shards + parity_shards;
    p.fec_length = parity_shards;
    p.polynomial = 0x11D;
    p.first_root = 0;
    p.spacing = 1;
    return p;
  }

  shard_codec(const std::size_t data_shards, const std::size_t parity_shards,
              const galois::kernel_path path = galois::kernel_path::automatic)
      : shard_codec(data_shards, parity_shards, storage_code(data_shards, parity_shards), path) {}

  // The polynomial, first root and spacing of code; its lengths must be
  // data_shards + parity_shards and parity_shards. Throws
  // std::invalid_argument when data_shards or parity_shards is 0, when
  // there are more than 255 shards, or for parameters the code refuses.
  shard_codec(const std::size_t data_shards, const std::size_t parity_shards, const code_parameters& code,
              const galois::kernel_path path = galois::kernel_path::automatic)
      : k_(data_shards), m_(parity_shards), code_(checked(data_shards, parity_shards, code), path) {
    std::vector<std::uint8_t> rows(m_ * k_);

    for (std::size_t r = 0; r < m_; ++r) {
      for (std::size_t i = 0; i < k_; ++i) {
        rows[r * k_ + i] = code_.parity_entry(r, i);
      }
    }

    parity_rows_ = prepare(rows.data(), m_, k_);
    sum_check_ = entries_sum_to_one(rows);
    ones_ = sum_check_ && (m_ <= galois::dot_product_ones_rows(code_.kernel()));
  }

  // Shards from this length on are written past the caches by encode and
  // reconstruct where they are aligned to the vectors
  // (galois::dot_product_streaming): two of them already fill a core's
  // level-2 cache and its share of the level-3 one, so that the lines
  // written would be read from memory for ownership first and be gone
  // again before anything reads them.
  static constexpr std::size_t streaming_length = 512 * 1024;

  inline std::size_t data_shards() const { return k_; }
  inline std::size_t parity_shards() const { return m_; }
  inline std::size_t total_shards() const { return k_ + m_; }
  inline galois::kernel_path kernel() const { return code_.kernel(); }
  // The code of every column, for decoding a column word by word.
  inline const runtime_code& code() const { return code_; }
  // Whether the sum of every symbol of a column is one of its checks (the
  // code has the root 1, as first root 0 gives): verify and repair then
  // compute one check row with no products.
  inline bool sum_is_check() const { return sum_check_; }

  // Writes the m parity shards from the k data shards.
  void encode(const std::uint8_t* const* data, std::uint8_t* const* parity, const std::size_t length) const {
    const bool stream = streams(length);
    for_each_block(length, k_, [&](const std::size_t offset, const std::size_t count) {
      apply(parity_rows_, data, parity, offset, offset, count, stream);
    });
  }

  // Whether every column is a code word: the parity recomputed block by
  // block and compared with the stored parity in registers.
  bool verify(const std::uint8_t* const* shards, const std::size_t length) const {
    bool intact = true;

    for_each_block(length, k_, [&](const std::size_t offset, const std::size_t count) {
      if (intact) intact = !check(shards, offset, count, nullptr, nullptr);
    });

    return intact;
  }

  // Rebuilds the shards marked missing (missing[i] for shard i) from k of
  // the others; their buffers must be writable and length long, whatever
  // they hold. More than m missing: false, and nothing is written. The
  // others are taken as they are: repair also checks them.
  bool reconstruct(std::uint8_t* const* shards, const bool* missing, const std::size_t length) const {
    std::vector<std::size_t> lost;
    std::vector<std::size_t> sources;
    if (!split(missing, lost, sources)) return false;
    if (lost.empty()) return true;

    const prepared_matrix matrix = rebuild_matrix(lost, sources);
    std::vector<const std::uint8_t*> in(sources.size());
    std::vector<std::uint8_t*> out(lost.size());
    for (std::size_t t = 0; t < sources.size(); ++t) in[t] = shards[sources[t]];
    for (std::size_t t = 0; t < lost.size(); ++t) out[t] = shards[lost[t]];

    const bool stream = streams(length);
    for_each_block(length, k_, [&](const std::size_t offset, const std::size_t count) {
      apply(matrix, in.data(), out.data(), offset, offset, count, stream);
    });

    return true;
  }

  // Finds the columns that are not code words and corrects them, locating
  // their errors; no shard need be marked. See the overload below.
  bool repair(std::uint8_t* const* shards, const std::size_t length, repair_report* report = nullptr) const {
    return repair(shards, nullptr, length, report);
  }

  // The same, with the shards marked missing (none if missing is null)
  // rebuilt as well: each column then holds erasures there. Returns false,
  // changing nothing, when a column is beyond capacity.
  bool repair(std::uint8_t* const* shards, const bool* missing, const std::size_t length,
              repair_report* report = nullptr) const {
    repair_report local;
    repair_report& out = report ? *report : local;
    out = repair_report();

    std::vector<std::size_t> lost;
    std::vector<std::size_t> sources;
    if (!split(missing, lost, sources)) {
      out.failed_columns = length;
      return false;
    }

    const std::size_t n = total_shards();
    // The most columns a block has (no more than the shards).
    const std::size_t block = std::max<std::size_t>(1, std::min(block_size(k_), length));

    // The missing shards are rebuilt block by block into working copies
    // (written back once every column decoded) and checked with the others.
    // Once the first damaged columns place their errors in a few shards
    // (suspects), each later span is corrected in place at the suspects'
    // bytes that the differences explain, the changes kept (to undo them
    // when a column is beyond capacity). The bytes of other shards to change
    // are collected as corrections.
    std::vector<std::unique_ptr<std::uint8_t[]>> copies;
    std::vector<const std::uint8_t*> view(shards, shards + n);
    std::vector<std::uint8_t*> targets;  // the copies of the missing shards
    std::vector<std::size_t> erased = lost;

    for (std::size_t t = 0; t < lost.size(); ++t) {
      copies.emplace_back(new std::uint8_t[std::max<std::size_t>(length, 1)]);
      targets.push_back(copies.back().get());
      view[lost[t]] = targets.back();
    }

    prepared_matrix lost_rows{0, 0, {}};
    std::vector<const std::uint8_t*> in(sources.size());
    if (!lost.empty()) {
      lost_rows = rebuild_matrix(lost, sources);
      for (std::size_t t = 0; t < sources.size(); ++t) in[t] = shards[sources[t]];
    }

    // The damaged columns (listed until the suspects are named); those left
    // for the decoder (found before the suspects were named, or not
    // explained by them); the spans corrected in place.
    column_runs damaged;
    std::size_t damaged_count = 0;
    column_runs undecided;
    std::vector<std::pair<std::size_t, std::size_t>> staged;

    enum class naming { pending, named, none };
    naming state = (lost.size() < m_) ? naming::pending : naming::none;
    std::vector<std::size_t> suspect_list;
    // A suspect's changes, in its order, at 64-byte boundaries in their
    // buffers (the one-pass correction stores them past the caches there).
    std::vector<std::unique_ptr<std::uint8_t[]>> change_buffers;
    std::vector<std::uint8_t*> changes;
    std::vector<std::size_t> corrected(n, 0);  // bytes changed in place, by shard
    erasure_solve solve;
    one_suspect single;
    bool fused = false;

    std::unique_ptr<std::uint8_t[]> flags(new std::uint8_t[2 * block]);
    std::uint8_t* mask = flags.get();
    std::uint8_t* residue = mask + block;
    std::memset(residue, 0, block);
    std::unique_ptr<std::uint8_t[]> rows;  // differences and changes of the product path

    // The damaged columns of a span checked before the suspects are named,
    // in pieces, from small ones up (each clean piece doubles the next), so
    // that little is checked again once they are named.
    std::size_t probe_span = 256;

    const auto name_suspects = [&] {
      const std::vector<bool> suspects = find_suspects(shards, view, lost, damaged);
      for (std::size_t j = 0; j < n; ++j) {
        if (suspects[j]) suspect_list.push_back(j);
      }
      state = (!suspect_list.empty() && (2 * suspect_list.size() + lost.size() <= m_)) ? naming::named : naming::none;
      if (state != naming::named) return;

      for (const std::size_t j : suspect_list) {
        change_buffers.emplace_back(new std::uint8_t[length + 64]);
        const auto base = reinterpret_cast<std::uintptr_t>(change_buffers.back().get());
        changes.push_back(change_buffers.back().get() + (64 - base % 64) % 64);
        erased.push_back(j);
      }
      fused = lost.empty() && (suspect_list.size() == 1) && (m_ <= galois::dot_product_correct_rows(code_.kernel()));
      if (fused) {
        single = solve_one(suspect_list[0]);
      } else {
        solve = solve_from_differences(erased);
        rows.reset(new std::uint8_t[2 * m_ * block]);
      }
    };

    for_each_block(length, k_, [&](const std::size_t offset, const std::size_t count) {
      if (!lost.empty()) apply(lost_rows, in.data(), targets.data(), offset, count);
      if (lost.size() >= m_) return;
      std::size_t done = 0;

      while ((state == naming::pending) && (done < count)) {
        const std::size_t piece = std::min(probe_span, count - done);
        if (!check(view.data(), offset + done, piece, nullptr, mask)) {
          done += piece;
          probe_span = std::min(2 * probe_span, block);
          continue;
        }

        const std::size_t found = piece - zero_bytes(mask, piece);
        scan_damaged(mask, offset + done, piece, &damaged);
        if (damaged_count + found > probe_columns) {
          name_suspects();
          if (state == naming::named) break;  // this piece again, corrected
        }
        damaged_count += found;
        scan_damaged(mask, offset + done, piece, &undecided);
        done += piece;
      }

      if (done == count) return;
      const std::size_t begin = offset + done;
      const std::size_t span = count - done;

      if (state != naming::named) {
        if (check(view.data(), begin, span, nullptr, mask)) {
          damaged_count += span - zero_bytes(mask, span);
          scan_damaged(mask, begin, span, &undecided);
        }
        return;
      }

      if (fused) {
        const std::size_t j = suspect_list[0];
        const galois::correction_counts counts = correct_in_place(single, shards, j, changes[0], residue, begin, span);
        damaged_count += counts.corrected;
        corrected[j] += counts.corrected;
        staged.emplace_back(begin, span);
        if (counts.unexplained) {
          damaged_count += span - zero_bytes(residue, span);
          scan_damaged(residue, begin, span, &undecided);
          std::memset(residue, 0, span);  // zero again for the next span
        }
        return;
      }

      std::uint8_t* differences = rows.get();
      if (!check(view.data(), begin, span, differences, mask)) return;
      damaged_count += span - zero_bytes(mask, span);
      staged.emplace_back(begin, span);
      correct_block(solve, lost.size(), erased, differences, differences + m_ * span, residue, shards, targets.data(),
                    changes, corrected, begin, span, undecided);
    });

    out.damaged_columns = damaged_count;
    std::vector<correction> corrections;

    for (const column_run& run : undecided) {
      for (std::size_t column = run.begin; column < run.end; ++column) {
        if (!decode_column(shards, view, lost, targets, column, corrections)) ++out.failed_columns;
      }
    }

    if (out.failed_columns != 0) {
      // Beyond capacity: the suspects' bytes back as they were passed in.
      for (std::size_t t = 0; t < changes.size(); ++t) {
        std::uint8_t* shard = shards[suspect_list[t]];
        const std::uint8_t* change = changes[t];
        for (const auto& b : staged) {
          for (std::size_t c = b.first; c < b.first + b.second; ++c) shard[c] ^= change[c];
        }
      }
      return false;
    }

    // Everything checks out: write.
    std::vector<bool> touched(n, false);

    for (std::size_t t = 0; t < lost.size(); ++t) {
      if (length != 0) std::memcpy(shards[lost[t]], targets[t], length);
    }

    for (std::size_t j = 0; j < n; ++j) {
      out.corrected_bytes += corrected[j];
      if (corrected[j] != 0) touched[j] = true;
    }

    for (const correction& c : corrections) {
      shards[c.shard][c.column] = c.value;
      ++out.corrected_bytes;
      touched[c.shard] = true;
    }

    for (std::size_t j = 0; j < n; ++j) {
      if (touched[j]) out.corrected_shards.push_back(j);
    }

    out.rebuilt_shards = lost;
    return true;
  }

 private:
  // A matrix as the product tables of its entries, row by row, for the
  // dot-product kernel.
  struct prepared_matrix {
    std::size_t rows;
    std::size_t columns;
    std::vector<const std::uint8_t*> tables;
  };

  // ---- repair's steps ----

  struct correction {
    std::size_t column;
    std::size_t shard;
    std::uint8_t value;
  };

  // Columns begin ... end - 1; a list of runs is in increasing order.
  struct column_run {
    std::size_t begin;
    std::size_t end;
  };
  typedef std::vector<column_run> column_runs;

  // Damaged columns decoded one by one before the suspects are named.
  static constexpr std::size_t probe_columns = 4;

  // Column c as it was passed in: the missing shards' bytes are erasures,
  // whatever they hold.
  void gather(const std::uint8_t* const* shards, const std::size_t column, std::uint8_t* word) const {
    for (std::size_t j = 0; j < total_shards(); ++j) word[j] = shards[j][column];
  }

  // The shards, not marked missing, that the decoder changes in the first
  // damaged columns. With none missing and m >= 2, a column whose
  // differences one shard's error explains is that error's alone (the
  // nearest code word, at distance 1 where any two are m + 1 apart: the
  // decoder's result), found without decoding.
  std::vector<bool> find_suspects(const std::uint8_t* const* shards, const std::vector<const std::uint8_t*>& view,
                                  const std::vector<std::size_t>& lost, const column_runs& damaged) const {
    std::vector<bool> suspects(total_shards(), false);
    std::uint8_t word[256];
    // The differences of a run's first columns, checked together: m rows
    // of up to probe_columns bytes.
    std::uint8_t run_differences[255 * probe_columns];
    std::uint8_t differences[256];
    std::size_t probed = 0;
    const bool by_differences = lost.empty() && (m_ >= 2);

    for (const column_run& run : damaged) {
      const std::size_t take = std::min(run.end - run.begin, probe_columns - probed);
      if (by_differences && (take != 0)) check(view.data(), run.begin, take, run_differences, nullptr);

      for (std::size_t c = 0; c < take; ++c, ++probed) {
        const std::size_t column = run.begin + c;
        if (by_differences) {
          for (std::size_t r = 0; r < m_; ++r) differences[r] = run_differences[r * take + c];
          const std::size_t shard = single_error_shard(differences);
          if (shard < total_shards()) {
            suspects[shard] = true;
            continue;
          }
        }

        gather(view.data(), column, word);
        if (!code_.decode(word, lost.data(), lost.size()).success) continue;

        for (std::size_t j = 0; j < total_shards(); ++j) {
          if ((word[j] != shards[j][column]) && (std::find(lost.begin(), lost.end(), j) == lost.end())) {
            suspects[j] = true;
          }
        }
      }
    }

    return suspects;
  }

  // The shard whose error alone gives a column these parity differences
  // (m bytes, not all zero): differences = effect(., shard) e for some e,
  // or total_shards() when none does.
  std::size_t single_error_shard(const std::uint8_t* differences) const {
    const galois::byte_tables& gf = code_.tables();

    for (std::size_t j = 0; j < total_shards(); ++j) {
      const std::size_t first = first_effect_row(j);
      const std::uint8_t e = gf.div(differences[first], effect(first, j));
      bool explained = e != 0;
      for (std::size_t r = 0; explained && (r < m_); ++r) explained = differences[r] == gf.mul(effect(r, j), e);
      if (explained) return j;
    }
    return total_shards();
  }

  // Decodes one column as it was passed in, the missing shards erased;
  // its bytes go to the working copies of the missing shards (targets, in
  // lost's increasing order), those of other shards that change to the
  // corrections.
  bool decode_column(const std::uint8_t* const* shards, const std::vector<const std::uint8_t*>& view,
                     const std::vector<std::size_t>& lost, const std::vector<std::uint8_t*>& targets,
                     const std::size_t column, std::vector<correction>& corrections) const {
    std::uint8_t word[256];
    gather(view.data(), column, word);

    if (!code_.decode(word, lost.data(), lost.size()).success) return false;

    std::size_t t = 0;
    for (std::size_t j = 0; j < total_shards(); ++j) {
      if ((t < lost.size()) && (lost[t] == j)) {
        targets[t++][column] = word[j];
      } else if (word[j] != shards[j][column]) {
        corrections.push_back({column, j, word[j]});
      }
    }

    return true;
  }

  // e from the differences for erased shards E (see correct_block):
  // rows chosen (|E| parity rows where A is invertible) and inverse, A's
  // inverse there; the other rows and confirm, A's rows there.
  struct erasure_solve {
    std::vector<std::size_t> chosen;
    std::vector<std::size_t> others;
    prepared_matrix inverse;
    prepared_matrix confirm;
  };

  // The erased shards (the missing ones first, then the suspects)
  // corrected in one span from its parity differences (m rows of count
  // bytes): a change d to data shard i changes parity row r's difference
  // by P(r, i) d, a change to parity shard r row r's by d itself, so D = A
  // e with A's column t that of erased shard t. e is solved from |E| rows
  // of D (where A is invertible) and the other rows confirm it, A e ^ D zero
  // there; the columns where they do not (errors outside the erased shards)
  // are appended to undecided, for the decoder. The missing shards' copies
  // get e added everywhere (the decoder rewrites the undecided columns);
  // the suspects, in place, only in the confirmed columns, their changes
  // kept and counted. A confirmed column is a code word that differs from
  // what was passed in only at the suspects and the missing shards, with 2
  // suspects + missing <= m: the one code word that near, the decoder's own
  // result.
  void correct_block(const erasure_solve& solve, const std::size_t lost_count, const std::vector<std::size_t>& erased,
                     const std::uint8_t* differences, std::uint8_t* change_rows, std::uint8_t* residue,
                     std::uint8_t* const* shards, std::uint8_t* const* targets,
                     const std::vector<std::uint8_t*>& changes, std::vector<std::size_t>& corrected,
                     const std::size_t offset, const std::size_t count, column_runs& undecided) const {
    const std::size_t e_count = erased.size();
    const std::uint8_t* chosen[256];
    const std::uint8_t* others[256];
    const std::uint8_t* change_in[256];
    std::uint8_t* change_out[256];
    for (std::size_t t = 0; t < e_count; ++t) {
      chosen[t] = differences + solve.chosen[t] * count;
      change_out[t] = change_rows + t * count;
      change_in[t] = change_out[t];
    }
    for (std::size_t o = 0; o < solve.others.size(); ++o) others[o] = differences + solve.others[o] * count;

    galois::dot_product(code_.kernel(), solve.inverse.tables.data(), e_count, e_count, chosen, change_out, count);
    if (solve.others.empty()) std::memset(residue, 0, count);
    const bool left = galois::dot_product_check(code_.kernel(), solve.confirm.tables.data(), solve.others.size(),
                                                e_count, change_in, others, nullptr, residue, count);
    if (left) scan_damaged(residue, offset, count, &undecided);

    for (std::size_t t = 0; t < lost_count; ++t) {
      std::uint8_t* target = targets[t] + offset;
      const std::uint8_t* change = change_in[t];
      for (std::size_t c = 0; c < count; ++c) target[c] = static_cast<std::uint8_t>(target[c] ^ change[c]);
    }

    for (std::size_t t = lost_count; t < e_count; ++t) {
      std::uint8_t* shard = shards[erased[t]] + offset;
      std::uint8_t* kept = changes[t - lost_count] + offset;
      const std::uint8_t* change = change_in[t];
      if (left) {
        for (std::size_t c = 0; c < count; ++c) kept[c] = (residue[c] == 0) ? change[c] : 0;
      } else {
        std::memcpy(kept, change, count);
      }
      for (std::size_t c = 0; c < count; ++c) shard[c] = static_cast<std::uint8_t>(shard[c] ^ kept[c]);
      corrected[erased[t]] += count - zero_bytes(kept, count);
    }
  }

  // One suspect, no shard missing (the usual case): its effects on the
  // parity rows, the first row it changes and that effect's inverse, as
  // product tables for dot_product_correct (where the sum of every symbol
  // is a check, the error is that sum: the effects on rows 1 ... m - 1
  // alone are read). A data shard is then passed apart from the other
  // data shards (a product less in each row): others, the parity rows'
  // tables without its column.
  struct one_suspect {
    std::vector<const std::uint8_t*> effects;
    std::size_t chosen = 0;
    const std::uint8_t* inverse = nullptr;
    bool apart = false;
    std::vector<const std::uint8_t*> others;
  };

  one_suspect solve_one(const std::size_t shard) const {
    one_suspect one;
    one.effects.reserve(m_);
    for (std::size_t r = 0; r < m_; ++r) one.effects.push_back(code_.products()->table(effect(r, shard)));
    one.chosen = first_effect_row(shard);
    one.inverse = code_.products()->table(code_.tables().div(1, effect(one.chosen, shard)));
    one.apart = ones_ && (shard < k_);
    if (one.apart) {
      one.others.reserve(m_ * (k_ - 1));
      for (std::size_t r = 0; r < m_; ++r) {
        for (std::size_t i = 0; i < k_; ++i) {
          if (i != shard) one.others.push_back(parity_rows_.tables[r * k_ + i]);
        }
      }
    }
    return one;
  }

  // The span checked with the suspect corrected in place where the
  // differences are its error alone (dot_product_correct): its changes to
  // change, the residue of every column to residue (from its first byte).
  galois::correction_counts correct_in_place(const one_suspect& one, std::uint8_t* const* shards,
                                             const std::size_t suspect, std::uint8_t* change, std::uint8_t* residue,
                                             const std::size_t offset, const std::size_t count) const {
    const std::uint8_t* inputs[256];
    const std::uint8_t* stored[256];
    std::size_t passed = 0;
    for (std::size_t i = 0; i < k_; ++i) {
      if (!one.apart || (i != suspect)) inputs[passed++] = shards[i] + offset;
    }
    for (std::size_t r = 0; r < m_; ++r) stored[r] = shards[k_ + r] + offset;
    if (ones_) {
      const std::uint8_t* const* tables = one.apart ? one.others.data() : parity_rows_.tables.data();
      return galois::dot_product_correct_ones(code_.kernel(), tables, m_, passed, inputs, stored, one.effects.data(),
                                              shards[suspect] + offset, one.apart, change + offset, residue, count);
    }
    return galois::dot_product_correct(code_.kernel(), parity_rows_.tables.data(), m_, k_, inputs, stored,
                                       one.effects.data(), one.chosen, one.inverse, shards[suspect] + offset,
                                       change + offset, residue, count);
  }

  // The first parity row that a change to shard changes (every shard is
  // in some row).
  std::size_t first_effect_row(const std::size_t shard) const {
    std::size_t r = 0;
    while (effect(r, shard) == 0) ++r;
    return r;
  }

  // Column t of A: shard erased[t]'s effect on the m differences.
  std::uint8_t effect(const std::size_t r, const std::size_t shard) const {
    if (shard < k_) return code_.parity_entry(r, shard);
    return (shard - k_ == r) ? 1 : 0;
  }

  erasure_solve solve_from_differences(const std::vector<std::size_t>& erased) const {
    const galois::byte_tables& gf = code_.tables();
    const std::size_t s = erased.size();
    erasure_solve solve;

    // The rows: elimination with row pivoting on a copy of A; the pivot
    // rows make an invertible s x s part (any s columns of the check
    // matrix are independent, the code being MDS).
    std::vector<std::uint8_t> a(m_ * s);
    for (std::size_t r = 0; r < m_; ++r)
      for (std::size_t t = 0; t < s; ++t) a[r * s + t] = effect(r, erased[t]);
    std::vector<bool> used(m_, false);

    for (std::size_t t = 0; t < s; ++t) {
      std::size_t pivot = m_;
      for (std::size_t r = 0; (r < m_) && (pivot == m_); ++r) {
        if (!used[r] && (a[r * s + t] != 0)) pivot = r;
      }
      if (pivot == m_) throw std::logic_error("tarvane::reed_solomon::shard_codec: erased columns are dependent");
      used[pivot] = true;
      solve.chosen.push_back(pivot);

      for (std::size_t r = 0; r < m_; ++r) {
        if ((r == pivot) || (a[r * s + t] == 0)) continue;
        const std::uint8_t f = gf.div(a[r * s + t], a[pivot * s + t]);
        for (std::size_t u = 0; u < s; ++u) a[r * s + u] ^= gf.mul(f, a[pivot * s + u]);
      }
    }

    for (std::size_t r = 0; r < m_; ++r) {
      if (!used[r]) solve.others.push_back(r);
    }

    // Gauss-Jordan on A's chosen rows beside the identity.
    std::vector<std::uint8_t> b(s * s);
    std::vector<std::uint8_t> inverse(s * s, 0);
    for (std::size_t i = 0; i < s; ++i) {
      for (std::size_t t = 0; t < s; ++t) b[i * s + t] = effect(solve.chosen[i], erased[t]);
      inverse[i * s + i] = 1;
    }

    for (std::size_t t = 0; t < s; ++t) {
      std::size_t pivot = t;
      while (b[pivot * s + t] == 0) ++pivot;  // the part is invertible
      for (std::size_t u = 0; u < s; ++u) {
        std::swap(b[t * s + u], b[pivot * s + u]);
        std::swap(inverse[t * s + u], inverse[pivot * s + u]);
      }
      const std::uint8_t scale = gf.div(1, b[t * s + t]);
      for (std::size_t u = 0; u < s; ++u) {
        b[t * s + u] = gf.mul(scale, b[t * s + u]);
        inverse[t * s + u] = gf.mul(scale, inverse[t * s + u]);
      }
      for (std::size_t r = 0; r < s; ++r) {
        if ((r == t) || (b[r * s + t] == 0)) continue;
        const std::uint8_t f = b[r * s + t];
        for (std::size_t u = 0; u < s; ++u) {
          b[r * s + u] ^= gf.mul(f, b[t * s + u]);
          inverse[r * s + u] ^= gf.mul(f, inverse[t * s + u]);
        }
      }
    }

    std::vector<std::uint8_t> confirm(solve.others.size() * s);
    for (std::size_t o = 0; o < solve.others.size(); ++o)
      for (std::size_t t = 0; t < s; ++t) confirm[o * s + t] = effect(solve.others[o], erased[t]);

    solve.inverse = prepare(inverse.data(), s, s);
    solve.confirm = prepare(confirm.data(), solve.others.size(), s);
    return solve;
  }

  static const code_parameters& checked(const std::size_t k, const std::size_t m, const code_parameters& code) {
    if (k == 0) throw std::invalid_argument("tarvane::reed_solomon::shard_codec: data_shards must be at least 1");
    if (m == 0) throw std::invalid_argument("tarvane::reed_solomon::shard_codec: parity_shards must be at least 1");
    if (k + m > 255) {
      throw std::invalid_argument(
          "tarvane::reed_solomon::shard_codec: data_shards + parity_shards must be at most 255");
    }
    if ((code.code_length != k + m) || (code.fec_length != m)) {
      throw std::invalid_argument(
          "tarvane::reed_solomon::shard_codec: the code's code_length and fec_length must be data_shards + "
          "parity_shards and parity_shards");
    }
    return code;
  }

  // Columns per block for an operation reading inputs shards: a block of
  // each stays in the level-2 cache while the rows are computed, four at a
  // time.
  static std::size_t block_size(const std::size_t inputs) {
    const std::size_t fit = (512 * 1024) / inputs;
    return std::max<std::size_t>(1024, std::min<std::size_t>(16384, fit)) & ~static_cast<std::size_t>(63);
  }

  template <typename Visit>
  static void for_each_block(const std::size_t length, const std::size_t rows, Visit visit) {
    const std::size_t block = block_size(rows);

    for (std::size_t offset = 0; offset < length; offset += block) {
      visit(offset, std::min(block, length - offset));
    }
  }

  prepared_matrix prepare(const std::uint8_t* matrix, const std::size_t rows, const std::size_t columns) const {
    prepared_matrix prepared{rows, columns, std::vector<const std::uint8_t*>(rows * columns)};
    for (std::size_t e = 0; e < rows * columns; ++e) prepared.tables[e] = code_.products()->table(matrix[e]);
    return prepared;
  }

  static bool streams(const std::size_t length) { return length >= streaming_length; }

  // out[r][out_offset ..] = sum over i of entry (r, i) * in[i][offset ..],
  // count bytes of each; out_offset is offset unless given; past the
  // caches when stream.
  void apply(const prepared_matrix& matrix, const std::uint8_t* const* in, std::uint8_t* const* out,
             const std::size_t offset, const std::size_t count) const {
    apply(matrix, in, out, offset, offset, count, false);
  }

  void apply(const prepared_matrix& matrix, const std::uint8_t* const* in, std::uint8_t* const* out,
             const std::size_t offset, const std::size_t out_offset, const std::size_t count, const bool stream) const {
    const std::uint8_t* inputs[256];
    std::uint8_t* outputs[256];
    for (std::size_t i = 0; i < matrix.columns; ++i) inputs[i] = in[i] + offset;
    for (std::size_t r = 0; r < matrix.rows; ++r) outputs[r] = out[r] + out_offset;
    if (stream) {
      galois::dot_product_streaming(code_.kernel(), matrix.tables.data(), matrix.rows, matrix.columns, inputs, outputs,
                                    count);
    } else {
      galois::dot_product(code_.kernel(), matrix.tables.data(), matrix.rows, matrix.columns, inputs, outputs, count);
    }
  }

  // Whether any column of the block (count columns from offset) is not a
  // code word: the product of the parity rows and the data shards compared
  // with the parity shards (row 0's from the sum of every symbol where
  // that is a check: the same differences). differences (m rows of count bytes) gets each
  // parity row's recomputed ^ stored bytes when given, mask (count bytes)
  // their OR over the rows.
  bool check(const std::uint8_t* const* shards, const std::size_t offset, const std::size_t count,
             std::uint8_t* differences, std::uint8_t* mask) const {
    const std::uint8_t* inputs[256];
    const std::uint8_t* stored[256];
    std::uint8_t* rows[256];
    for (std::size_t i = 0; i < k_; ++i) inputs[i] = shards[i] + offset;
    for (std::size_t r = 0; r < m_; ++r) {
      stored[r] = shards[k_ + r] + offset;
      rows[r] = differences ? differences + r * count : nullptr;
    }
    if (ones_) {
      return galois::dot_product_check_ones(code_.kernel(), parity_rows_.tables.data(), m_, k_, inputs, stored,
                                            differences ? rows : nullptr, mask, count);
    }
    return galois::dot_product_check(code_.kernel(), parity_rows_.tables.data(), m_, k_, inputs, stored,
                                     differences ? rows : nullptr, mask, count);
  }

  static constexpr std::uint64_t low_bits = 0x7F7F7F7F7F7F7F7FULL;
  static constexpr std::uint64_t high_bits = 0x8080808080808080ULL;

  // The high bit of each byte of x that is not zero, the others clear.
  static std::uint64_t nonzero_bytes(const std::uint64_t x) { return (((x & low_bits) + low_bits) | x) & high_bits; }

  // The number of non-zero bytes of a ^ b (of a alone unless both), eight
  // bytes at a time: each word's byte flags added in byte lanes over up to
  // 255 words, then the lanes summed (no multiply in the loop, which the
  // compiler turns into vector adds).
  template <bool both>
  static std::size_t count_nonzero(const std::uint8_t* a, const std::uint8_t* b, const std::size_t count) {
    constexpr std::uint64_t low_lanes = 0x00FF00FF00FF00FFULL;
    const std::size_t words_end = count & ~static_cast<std::size_t>(7);
    std::size_t total = 0;
    std::size_t c = 0;

    while (c < words_end) {
      const std::size_t end = std::min(words_end, c + 255 * 8);
      std::uint64_t lanes = 0;

      for (; c < end; c += 8) {
        std::uint64_t x;
        std::memcpy(&x, a + c, 8);
        if constexpr (both) {
          std::uint64_t y;
          std::memcpy(&y, b + c, 8);
          x ^= y;
        }
        lanes += nonzero_bytes(x) >> 7;
      }

      lanes = (lanes & low_lanes) + ((lanes >> 8) & low_lanes);
      total += static_cast<std::size_t>((lanes * 0x0001000100010001ULL) >> 48);
    }

    for (; c < count; ++c) total += (both ? (a[c] != b[c]) : (a[c] != 0)) ? 1 : 0;
    return total;
  }

  // The number of positions where a and b differ.
  static std::size_t different_bytes(const std::uint8_t* a, const std::uint8_t* b, const std::size_t count) {
    return count_nonzero<true>(a, b, count);
  }

  // The number of zero bytes among count.
  static std::size_t zero_bytes(const std::uint8_t* bytes, const std::size_t count) {
    return count - count_nonzero<false>(bytes, nullptr, count);
  }

  // Whether any of count columns has a non-zero difference byte; with
  // damaged given, appends those columns (offset + c).
  static bool scan_damaged(const std::uint8_t* difference, const std::size_t offset, const std::size_t count,
                           column_runs* damaged) {
    bool any = false;

    // Eight columns at a time where all or none are damaged.
    const auto scan_words = [&](const std::size_t begin, const std::size_t end) {
      for (std::size_t c = begin; c < end; c += 8) {
        std::uint64_t word;
        std::memcpy(&word, difference + c, 8);
        if (word == 0) continue;
        any = true;
        if (!damaged) return;

        if (nonzero_bytes(word) == high_bits) {
          add_columns(*damaged, offset + c, 8);
        } else {
          for (std::size_t b = 0; b < 8; ++b) {
            if (difference[c + b] != 0) add_columns(*damaged, offset + c + b, 1);
          }
        }
      }
    };

    std::size_t c = 0;

    // 64 columns at once where all of them are damaged.
    if (damaged) {
      for (; c + 64 <= count; c += 64) {
        std::uint64_t all = high_bits;
        for (std::size_t q = 0; q < 64; q += 8) {
          std::uint64_t word;
          std::memcpy(&word, difference + c + q, 8);
          all &= nonzero_bytes(word);
        }
        if (all == high_bits) {
          any = true;
          add_columns(*damaged, offset + c, 64);
        } else {
          scan_words(c, c + 64);
        }
      }
    }

    scan_words(c, c + (count - c) / 8 * 8);
    if (any && !damaged) return true;

    for (c += (count - c) / 8 * 8; c < count; ++c) {
      if (difference[c] == 0) continue;
      any = true;
      if (!damaged) return true;
      add_columns(*damaged, offset + c, 1);
    }

    return any;
  }

  // Appends columns first ... first + count - 1 (above every column held).
  static void add_columns(column_runs& runs, const std::size_t first, const std::size_t count) {
    if (!runs.empty() && (runs.back().end == first)) {
      runs.back().end += count;
    } else {
      runs.push_back({first, first + count});
    }
  }

  // The missing shards (at most m) and k of the others, the first ones.
  bool split(const bool* missing, std::vector<std::size_t>& lost, std::vector<std::size_t>& sources) const {
    sources.reserve(k_);
    for (std::size_t j = 0; j < total_shards(); ++j) {
      if (missing && missing[j]) {
        lost.push_back(j);
      } else if (sources.size() < k_) {
        sources.push_back(j);
      }
    }

    return lost.size() <= m_;
  }

  // The rows that give the lost shards from the sources: the present
  // shards left out count as erased too, so that m symbols are solved for
  // from all m syndromes. lost x sources.
  prepared_matrix rebuild_matrix(const std::vector<std::size_t>& lost, const std::vector<std::size_t>& sources) const {
    std::vector<bool> is_source(total_shards(), false);
    for (const std::size_t j : sources) is_source[j] = true;

    std::vector<std::size_t> erased = lost;
    for (std::size_t j = 0; j < total_shards(); ++j) {
      if (!is_source[j] && (std::find(lost.begin(), lost.end(), j) == lost.end())) erased.push_back(j);
    }

    const std::vector<std::uint8_t> solution = code_.erasure_solution(erased.data(), erased.size());
    std::vector<std::uint8_t> matrix(lost.size() * sources.size());

    for (std::size_t t = 0; t < lost.size(); ++t) {
      for (std::size_t s = 0; s < sources.size(); ++s) {
        matrix[t * sources.size() + s] = solution[t * total_shards() + sources[s]];
      }
    }

    return prepare(matrix.data(), lost.size(), sources.size());
  }

  // Whether the parity rows' entries (m x k) add up to 1 in every column:
  // then a data shard's unit word, 1 there and its parity P(., i)
  // elsewhere, sums to zero, and with it every code word. Parity row 0's
  // difference is then that sum ^ the other rows' differences: the checks
  // need no products for row 0.
  bool entries_sum_to_one(const std::vector<std::uint8_t>& rows) const {
    for (std::size_t i = 0; i < k_; ++i) {
      unsigned sum = 0;
      for (std::size_t r = 0; r < m_; ++r) sum ^= rows[r * k_ + i];
      if (sum != 1) return false;
    }
    return true;
  }

  std::size_t k_;
  std::size_t m_;
  runtime_code code_;
  prepared_matrix parity_rows_;
  bool sum_check_ = false;
  // Row 0 taken as the sum of every symbol where that is a check and the
  // path's pass takes the rows.
  bool ones_ = false;
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
