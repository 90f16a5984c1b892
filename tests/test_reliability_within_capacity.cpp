// SPDX-License-Identifier: MIT
// Decoding within capacity, for every codec configuration and every mix of
// errors and erasures with 2e + f <= fec_length: a few trials per mix, so
// that the program stays quick under the sanitizers. The slow program
// (label slow) runs many more.
#include "reliability_within_capacity.hpp"

namespace {

using namespace reliability;

TYPED_TEST_SUITE(WithinCapacity, configurations, configuration_name);

TYPED_TEST(WithinCapacity, EveryMixOfErrorsAndErasuresIsCorrected) {
  check_every_mix<TypeParam::fec_length>(trial_plan{8000, 2, 0x5eed0000u});
}

}  // namespace
