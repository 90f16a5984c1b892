// SPDX-License-Identifier: MIT
// GF(2^power) defined by one primitive polynomial, with complete product,
// quotient and power tables so that every field operation is one table read.
#ifndef TARVANE_GALOIS_FIELD_HPP
#define TARVANE_GALOIS_FIELD_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace tarvane {
namespace galois {

class field {
 public:
  // The three 2-D tables take 12 * 4^power bytes; beyond this power they
  // would need gigabytes, so construction refuses instead of trying.
  static constexpr int max_power = 12;

  // prim_poly holds the power + 1 coefficients, lowest power first, of a
  // primitive polynomial of degree power. Throws std::invalid_argument for a
  // power outside [1, max_power], another coefficient count, or a polynomial
  // that is not primitive.
  field(const int pwr, const std::size_t prim_poly_size, const unsigned int* prim_poly)
      : power(pwr),
        field_size(0),
        prim_poly_hash(0),
        alpha_to(nullptr),
        index_of(nullptr),
        mul_table(nullptr),
        div_table(nullptr),
        exp_table(nullptr),
        table_buffer(nullptr) {
    if ((power < 1) || (power > max_power)) {
      throw std::invalid_argument("tarvane::galois::field: power must be in [1, 12]");
    }

    if ((prim_poly == nullptr) || (prim_poly_size != static_cast<std::size_t>(power) + 1)) {
      throw std::invalid_argument("tarvane::galois::field: primitive polynomial needs power + 1 coefficients");
    }

    // Checked before anything is allocated: only a primitive polynomial makes
    // the powers of alpha cover every non-zero value, and so fills every
    // entry of the log table that the other tables are computed from.
    if (!is_primitive(power, prim_poly)) {
      throw std::invalid_argument("tarvane::galois::field: polynomial is not primitive");
    }

    field_size = (1U << power) - 1;

    const std::size_t n = field_size + 1;

    alpha_to = new int[n];
    index_of = new int[n];

    table_buffer = new int[3 * n * n];

    unsigned char* buffer = reinterpret_cast<unsigned char*>(table_buffer);
    std::size_t offset = 0;
    offset = create_2d_array(buffer, n, n, offset, mul_table);
    offset = create_2d_array(buffer, n, n, offset, div_table);
    offset = create_2d_array(buffer, n, n, offset, exp_table);

    prim_poly_hash = 0xAAAAAAAA;

    for (std::size_t i = 0; i < prim_poly_size; ++i) {
      const std::uint32_t c = prim_poly[i];

      if ((i & 1) == 0)
        prim_poly_hash += ((prim_poly_hash << 7) ^ (c * (prim_poly_hash >> 3)));
      else
        prim_poly_hash += ~((prim_poly_hash << 11) + (c ^ (prim_poly_hash >> 5)));
    }

    generate_field(prim_poly);
  }

  ~field() {
    release(alpha_to);
    release(index_of);
    release(mul_table);
    release(div_table);
    release(exp_table);
    release(table_buffer);
  }

  field(const field&) = delete;
  field& operator=(const field&) = delete;

  bool operator==(const field& f) const { return (power == f.power) && (prim_poly_hash == f.prim_poly_hash); }

  bool operator!=(const field& f) const { return !(*this == f); }

  inline int mul(const int a, const int b) const { return mul_table[a][b]; }
  inline int div(const int a, const int b) const { return div_table[a][b]; }

  inline int exp(const int a, int k) const {
    if (k >= 0) return exp_table[a][static_cast<unsigned int>(k) & field_size];

    while (k < 0) {
      k += static_cast<int>(field_size);
    }

    return (k == 0) ? 1 : exp_table[a][k];
  }

  inline int alpha(const unsigned int i) const { return alpha_to[i]; }
  inline int index(const unsigned int v) const { return index_of[v]; }
  inline std::uint32_t size() const { return field_size; }
  inline int pwr() const { return power; }
  inline std::uint32_t hash() const { return prim_poly_hash; }

  // Row pointers of the three tables, for code that reads a whole row.
  inline const int* mul_row(const int a) const { return mul_table[a]; }
  inline const int* div_row(const int a) const { return div_table[a]; }
  inline const int* exp_row(const int a) const { return exp_table[a]; }

  // The non-negative remainder of x modulo field_size, folding with a shift
  // and a mask instead of a division (2^power = 1 modulo field_size).
  inline int normalize(int x) const {
    while (x < 0) {
      x += static_cast<int>(field_size);
    }

    while (x >= static_cast<int>(field_size)) {
      x -= static_cast<int>(field_size);
      x = (x >> power) + (x & static_cast<int>(field_size));
    }

    return x;
  }

 private:
  // Points rows int pointers at consecutive rows of cols ints starting at the
  // given byte offset of buffer; returns the byte offset just past the table.
  static std::size_t create_2d_array(unsigned char* buffer, const std::size_t rows, const std::size_t cols,
                                     const std::size_t offset, int**& table) {
    table = new int*[rows];

    for (std::size_t r = 0; r < rows; ++r) {
      table[r] = reinterpret_cast<int*>(buffer + offset + r * cols * sizeof(int));
    }

    return offset + rows * cols * sizeof(int);
  }

  // True when prim_poly, of degree pwr, is primitive: alpha (the polynomial x)
  // has order exactly 2^pwr - 1, its powers stepping as in generate_field.
  // A zero coefficient of x^pwr leaves a polynomial of lower degree.
  static bool is_primitive(const int pwr, const unsigned int* prim_poly) {
    if (prim_poly[pwr] == 0) return false;

    unsigned int reduced = 0;

    for (int i = 0; i < pwr; ++i) {
      if (prim_poly[i] != 0) reduced |= 1U << i;
    }

    const unsigned int top = 1U << (pwr - 1);
    const unsigned int order = (1U << pwr) - 1;
    unsigned int v = 1;

    for (unsigned int i = 1; i <= order; ++i) {
      v = (v < top) ? (v << 1) : (((v ^ top) << 1) ^ reduced);

      if (v == 1) return i == order;
    }

    return false;
  }

  void generate_field(const unsigned int* prim_poly) {
    alpha_to[power] = 0;

    int mask = 1;

    for (int i = 0; i < power; ++i) {
      alpha_to[i] = mask;
      index_of[mask] = i;

      if (prim_poly[i] != 0) {
        alpha_to[power] ^= mask;
      }

      mask <<= 1;
    }

    mask >>= 1;

    index_of[alpha_to[power]] = power;

    for (int i = power + 1; i < static_cast<int>(field_size); ++i) {
      const int v = alpha_to[i - 1];

      if (v < mask)
        alpha_to[i] = v << 1;
      else
        alpha_to[i] = ((v ^ mask) << 1) ^ alpha_to[power];

      index_of[alpha_to[i]] = i;
    }

    index_of[0] = -1;
    alpha_to[field_size] = 1;

    for (int a = 0; a <= static_cast<int>(field_size); ++a) {
      for (int b = 0; b <= static_cast<int>(field_size); ++b) {
        mul_table[a][b] = ((a == 0) || (b == 0)) ? 0 : alpha_to[normalize(index_of[a] + index_of[b])];

        if (a == 0) {
          div_table[0][b] = 0;
          exp_table[0][b] = 0;
        } else if (b == 0) {
          div_table[a][0] = 0;
          exp_table[a][0] = 1;
        } else {
          div_table[a][b] = alpha_to[normalize(index_of[a] - index_of[b])];
          exp_table[a][b] = alpha_to[normalize(index_of[a] * b)];
        }
      }
    }
  }

  template <typename T>
  static void release(T*& p) {
    if (p != nullptr) {
      delete[] p;
      p = nullptr;
    }
  }

  int power;
  std::uint32_t field_size;
  std::uint32_t prim_poly_hash;
  int* alpha_to;
  int* index_of;
  int** mul_table;
  int** div_table;
  int** exp_table;
  int* table_buffer;
};

}  // namespace galois
}  // namespace tarvane

#endif
