// SPDX-License-Identifier: MIT
// Decoder speed evaluation: the all-errors suite, then the all-erasures
// suite, each over the sixteen codec configurations RS(255, 255 - fec_length).
#include <cstddef>
#include <utility>

#include <tarvane/reed_solomon/tarvane_reed_solomon.hpp>

#include "tarvane_reed_solomon_configurations.hpp"
#include "tarvane_reed_solomon_speed_test.hpp"

namespace tarvane {
namespace reed_solomon {

namespace {

constexpr std::size_t field_descriptor = 8;
constexpr std::size_t gen_poly_index = speed_evaluation_first_root;
constexpr std::size_t code_length = 255;
constexpr std::size_t prim_poly_size = 9;

// The fec_length of every configuration, in running order.
using configuration_list = speed_evaluation_fec_lengths;

template <template <std::size_t, std::size_t, std::size_t, std::size_t, typename, typename, std::size_t>
          class speed_test,
          std::size_t fec_length>
void run_configuration() {
  constexpr std::size_t data_length = code_length - fec_length;
  // Constructing the test runs it; everything it built is gone when it returns.
  const speed_test<field_descriptor, gen_poly_index, code_length, fec_length,
                   encoder<code_length, fec_length, data_length>, decoder<code_length, fec_length, data_length>,
                   data_length>
      test(prim_poly_size, galois::primitive_polynomial06);
  static_cast<void>(test);
}

template <template <std::size_t, std::size_t, std::size_t, std::size_t, typename, typename, std::size_t>
          class speed_test,
          std::size_t... fec_lengths>
void run_suite(std::index_sequence<fec_lengths...>) {
  (run_configuration<speed_test, fec_lengths>(), ...);
}

}  // namespace

void speed_test_00() { run_suite<all_errors_decoder_speed_test>(configuration_list{}); }

void speed_test_01() { run_suite<all_erasures_decoder_speed_test>(configuration_list{}); }

}  // namespace reed_solomon
}  // namespace tarvane

int main() {
  tarvane::reed_solomon::speed_test_00();
  tarvane::reed_solomon::speed_test_01();
  return 0;
}
