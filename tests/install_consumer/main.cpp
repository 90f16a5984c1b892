// Encodes one RS(255,251) block with the installed codec and checks that
// the result is a code word. Exits with 0 only when everything worked.
#include <cstddef>
#include <cstdio>

#include "galois/tarvane_galois_field.hpp"
#include "galois/tarvane_galois_field_polynomial.hpp"
#include "reed_solomon/tarvane_reed_solomon_block.hpp"
#include "reed_solomon/tarvane_reed_solomon_encoder.hpp"
#include "reed_solomon/tarvane_reed_solomon_generator_polynomial.hpp"

namespace
{
// x^8 + x^7 + x^2 + x + 1, coefficient of x^k at index k.
const unsigned int primitive_polynomial[] = { 1, 1, 1, 0, 0, 0, 0, 1, 1 };
const std::size_t prim_poly_size = sizeof(primitive_polynomial) / sizeof(primitive_polynomial[0]);

constexpr std::size_t code_length = 255;
constexpr std::size_t fec_length = 4;
constexpr std::size_t data_length = code_length - fec_length;
constexpr std::size_t gen_poly_index = 120;
} // namespace

int main()
{
   const tarvane::galois::field field(8, prim_poly_size, primitive_polynomial);

   tarvane::galois::field_polynomial generator(field);
   if (!tarvane::make_sequential_root_generator_polynomial(field, gen_poly_index, fec_length, generator))
   {
      std::puts("install_consumer: generator polynomial not built");
      return 1;
   }

   const tarvane::reed_solomon::encoder<code_length, fec_length, data_length> encoder(field, generator);

   tarvane::reed_solomon::block<code_length, fec_length, data_length> block;
   for (std::size_t i = 0; i < data_length; ++i)
   {
      block.data[i] = static_cast<unsigned int>(i * 7 + 3) & 0xFFu;
   }

   if (!encoder.encode(block))
   {
      std::puts("install_consumer: encoding failed");
      return 1;
   }

   // A code word vanishes at every root of the generator. Symbol 0 is the
   // highest coefficient, so Horner's rule runs from symbol 0 upwards.
   for (std::size_t r = 0; r < fec_length; ++r)
   {
      const int root = field.alpha(static_cast<unsigned int>(gen_poly_index + r));
      int value = 0;
      for (std::size_t p = 0; p < code_length; ++p)
      {
         value = field.mul(value, root) ^ static_cast<int>(block.data[p]);
      }
      if (value != 0)
      {
         std::puts("install_consumer: encoded block is not a code word");
         return 1;
      }
   }

   std::puts("install_consumer: ok");
   return 0;
}
