// SPDX-License-Identifier: MIT
// Decoding within capacity, for every codec configuration and every mix of
// errors and erasures with 2e + f <= fec_length: many trials per mix, with
// other random code words and patterns than the quick program's.
#include "reliability_within_capacity.hpp"

namespace {

using namespace reliability;

TYPED_TEST_SUITE(WithinCapacity, configurations, configuration_name);

TYPED_TEST(WithinCapacity, EveryMixOfErrorsAndErasuresIsCorrectedManyTimes) {
  check_every_mix<TypeParam::fec_length>(trial_plan{80000, 16, 0x51090000u});
}

}  // namespace
