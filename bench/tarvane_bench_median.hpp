// SPDX-License-Identifier: MIT
// The median of a benchmark's timed samples (the mean of the two middle
// ones for an even count).
#ifndef TARVANE_BENCH_MEDIAN_HPP
#define TARVANE_BENCH_MEDIAN_HPP

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tarvane {
namespace bench {

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return (n % 2 == 1) ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

}  // namespace bench
}  // namespace tarvane

#endif
