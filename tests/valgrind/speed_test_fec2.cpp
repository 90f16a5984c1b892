// SPDX-License-Identifier: MIT
// The fec_length 2 all-errors and all-erasures speed tests, as one small
// program for memory checking: every table, block list and polynomial of a
// whole speed test is built, used and released under the checker's eye.
#include <tarvane/reed_solomon/tarvane_reed_solomon.hpp>

#include "../../speed_evaluation/tarvane_reed_solomon_speed_test.hpp"

int main() {
  using namespace tarvane::reed_solomon;
  using rs_encoder = encoder<255, 2, 253>;
  using rs_decoder = decoder<255, 2, 253>;

  const all_errors_decoder_speed_test<8, 120, 255, 2, rs_encoder, rs_decoder, 253> errors(
      9, tarvane::galois::primitive_polynomial06);
  const all_erasures_decoder_speed_test<8, 120, 255, 2, rs_encoder, rs_decoder, 253> erasures(
      9, tarvane::galois::primitive_polynomial06);
  static_cast<void>(errors);
  static_cast<void>(erasures);
  return 0;
}
