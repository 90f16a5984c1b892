// SPDX-License-Identifier: MIT
// The whole codec: GF(2^8) arithmetic, code parameters, code blocks,
// generator polynomial, parity matrix, encoder, errors-and-erasures decoder
// (and its stages, which it includes), and the one-call codec object.
#ifndef TARVANE_REED_SOLOMON_HPP
#define TARVANE_REED_SOLOMON_HPP

#include "../galois/tarvane_galois_field.hpp"
#include "../galois/tarvane_galois_field_element.hpp"
#include "../galois/tarvane_galois_field_polynomial.hpp"
#include "tarvane_reed_solomon_block.hpp"
#include "tarvane_reed_solomon_code_properties.hpp"
#include "tarvane_reed_solomon_codec.hpp"
#include "tarvane_reed_solomon_decode_result.hpp"
#include "tarvane_reed_solomon_decoder.hpp"
#include "tarvane_reed_solomon_encoder.hpp"
#include "tarvane_reed_solomon_generator_polynomial.hpp"
#include "tarvane_reed_solomon_parity_matrix.hpp"
#include "tarvane_reed_solomon_symbol_positions.hpp"

#endif
