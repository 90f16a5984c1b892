// SPDX-License-Identifier: MIT
// The codes of the speed evaluation, written once for the program, the
// tests and the benchmarks: RS(255, 255 - fec_length) for sixteen
// fec_lengths, in running order, with the generator's roots starting at
// alpha^120.
#ifndef TARVANE_REED_SOLOMON_CONFIGURATIONS_HPP
#define TARVANE_REED_SOLOMON_CONFIGURATIONS_HPP

#include <cstddef>
#include <utility>

namespace tarvane {
namespace reed_solomon {

using speed_evaluation_fec_lengths = std::index_sequence<2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 32, 48, 64, 80, 96, 128>;

constexpr std::size_t speed_evaluation_first_root = 120;

}  // namespace reed_solomon
}  // namespace tarvane

#endif
