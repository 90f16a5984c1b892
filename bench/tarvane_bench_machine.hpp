// SPDX-License-Identifier: MIT
// What a benchmark figure was measured on, for the head of every benchmark
// output: the date, the CPU model (the first "model name" of /proc/cpuinfo), the
// kernel path that ran, and the cores: how many the machine has and how
// many this process may run on (fewer when it was pinned, e.g. with
// taskset).
#ifndef TARVANE_BENCH_MACHINE_HPP
#define TARVANE_BENCH_MACHINE_HPP

#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace tarvane {
namespace bench {

inline std::string cpu_model() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;

  while (std::getline(cpuinfo, line)) {
    if (line.compare(0, 10, "model name") != 0) continue;

    const std::string::size_type colon = line.find(':');
    if (colon == std::string::npos) break;

    const std::string::size_type start = line.find_first_not_of(" \t", colon + 1);
    return (start == std::string::npos) ? std::string("unknown") : line.substr(start);
  }

  return "unknown";
}

// The machine's logical cores (0 when the library cannot tell).
inline unsigned int core_count() { return std::thread::hardware_concurrency(); }

// The cores this process may run on; 0 when the system cannot tell.
inline unsigned int allowed_core_count() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned int>(CPU_COUNT(&set));
#endif
  return 0;
}

inline std::string cores_description() {
  const unsigned int cores = core_count();
  const unsigned int allowed = allowed_core_count();
  std::string text = std::to_string(cores) + " cores";
  if ((allowed != 0) && (allowed < cores)) {
    text += ", pinned to " + std::to_string(allowed);
  } else {
    text += ", not pinned";
  }
  return text + ", single-threaded";
}

// Today's date, YYYY-MM-DD, local time.
inline std::string today() {
  const std::time_t now = std::time(nullptr);
  char text[16] = "unknown";
  const std::tm* local = std::localtime(&now);
  if (local != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d", local);
  return text;
}

// "Date: <day>; CPU: <model>; kernel path: <path>; cores: <n> cores, pinned to <m>, single-threaded"
inline std::string machine_line(const char* kernel_path) {
  return "Date: " + today() + "; CPU: " + cpu_model() + "; kernel path: " + kernel_path +
         "; cores: " + cores_description();
}

}  // namespace bench
}  // namespace tarvane

#endif
