// SPDX-License-Identifier: MIT
// Instantiates the codec's class templates for short, middle and long parity
// lengths and for a field other than GF(2^8): the warnings of a user's build
// then meet the code a user's program compiles, not only the declarations.
#include <tarvane/reed_solomon/tarvane_reed_solomon.hpp>

template struct tarvane::reed_solomon::block<255, 2>;
template class tarvane::reed_solomon::encoder<255, 2>;
template class tarvane::reed_solomon::decoder<255, 2>;

template struct tarvane::reed_solomon::block<255, 16>;
template class tarvane::reed_solomon::encoder<255, 16>;
template class tarvane::reed_solomon::decoder<255, 16>;

template struct tarvane::reed_solomon::block<255, 128>;
template class tarvane::reed_solomon::encoder<255, 128>;
template class tarvane::reed_solomon::decoder<255, 128>;

template struct tarvane::reed_solomon::block<15, 4>;
template class tarvane::reed_solomon::encoder<15, 4>;
template class tarvane::reed_solomon::decoder<15, 4>;

// Shortened codes, and the one-call codec object.
template struct tarvane::reed_solomon::block<204, 16>;
template class tarvane::reed_solomon::encoder<204, 16>;
template class tarvane::reed_solomon::decoder<204, 16>;
template class tarvane::reed_solomon::decoder<3, 2>;
template class tarvane::reed_solomon::codec<204, 16>;
template class tarvane::reed_solomon::codec<255, 32>;

// The byte forms' member templates: erasure lists of a signed, an unsigned
// and a narrow type.
template struct tarvane::reed_solomon::decode_result<16>;
template tarvane::reed_solomon::decoder<255, 16>::result_type tarvane::reed_solomon::decoder<255, 16>::decode<int>(
    std::uint8_t*, const int*, std::size_t) const;
template tarvane::reed_solomon::decoder<204, 16>::result_type
tarvane::reed_solomon::decoder<204, 16>::decode<std::size_t>(std::uint8_t*, const std::size_t*, std::size_t) const;
template tarvane::reed_solomon::decoder<255, 2>::result_type
tarvane::reed_solomon::decoder<255, 2>::decode<std::uint8_t>(std::uint8_t*, const std::uint8_t*, std::size_t) const;
