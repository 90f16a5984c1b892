// SPDX-License-Identifier: MIT
// Polynomials over a Galois field: coefficient i belongs to x^i.
//
// There is no canonical form: high-order zero coefficients are kept except by
// the operations that trim (polynomial sum and product, the derivative and
// truncation modulo x^n). Operations that combine two polynomials, or a
// polynomial and an element, do nothing when the fields differ.
#ifndef TARVANE_GALOIS_FIELD_POLYNOMIAL_HPP
#define TARVANE_GALOIS_FIELD_POLYNOMIAL_HPP

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tarvane_galois_field.hpp"
#include "tarvane_galois_field_element.hpp"

namespace tarvane {
namespace galois {

class field_polynomial {
 public:
  // Room for every polynomial the codec makes, so they never reallocate.
  static constexpr std::size_t reserved_coefficients = 256;

  explicit field_polynomial(const field& gfield) : field_(&gfield) { poly_.reserve(reserved_coefficients); }

  field_polynomial(const field& gfield, const std::uint32_t& degree) : field_(&gfield) {
    poly_.reserve(reserved_coefficients);
    poly_.resize(static_cast<std::size_t>(degree) + 1, field_element(*field_, 0));
  }

  field_polynomial(const field& gfield, const std::uint32_t& degree, const field_element elements[]) : field_(&gfield) {
    poly_.reserve(reserved_coefficients);

    for (std::size_t i = 0; i <= degree; ++i) {
      poly_.push_back(elements[i]);
    }
  }

  field_polynomial(const field_polynomial& polynomial) = default;

  field_polynomial& operator=(const field_polynomial& polynomial) {
    if (this != &polynomial) {
      field_ = polynomial.field_;
      poly_ = polynomial.poly_;
    }

    return *this;
  }

  field_polynomial& operator=(const field_element& element) {
    field_ = &element.galois_field();
    poly_.clear();
    poly_.push_back(element);
    return *this;
  }

  const field_element& operator[](const std::size_t& term) const {
    assert(term < poly_.size());
    return poly_[term];
  }

  field_element& operator[](const std::size_t& term) {
    assert(term < poly_.size());
    return poly_[term];
  }

  inline int degree() const { return static_cast<int>(poly_.size()) - 1; }

  inline std::size_t size() const { return poly_.size(); }

  inline const field& galois_field() const { return *field_; }

  field_element evaluate(const int& value) const {
    const int* power_row = field_->exp_row(value);
    const int mask = static_cast<int>(field_->size());

    int result = 0;

    for (std::size_t i = 0; i < poly_.size(); ++i) {
      result ^= field_->mul(power_row[static_cast<int>(i) & mask], poly_[i].value());
    }

    return field_element(*field_, result);
  }

  field_element evaluate(const field_element& value) const { return evaluate(value.value()); }

  field_polynomial& operator+=(const field_polynomial& polynomial) {
    if (*field_ != *polynomial.field_) return *this;

    if (poly_.size() < polynomial.poly_.size()) {
      const std::size_t own_size = poly_.size();

      for (std::size_t i = 0; i < own_size; ++i) {
        poly_[i] += polynomial.poly_[i];
      }

      for (std::size_t i = own_size; i < polynomial.poly_.size(); ++i) {
        poly_.push_back(polynomial.poly_[i]);
      }
    } else {
      for (std::size_t i = 0; i < polynomial.poly_.size(); ++i) {
        poly_[i] += polynomial.poly_[i];
      }
    }

    trim();

    return *this;
  }

  field_polynomial& operator*=(const field_polynomial& polynomial) {
    if (*field_ != *polynomial.field_) return *this;

    const std::uint32_t product_size =
        static_cast<std::uint32_t>(poly_.size()) + static_cast<std::uint32_t>(polynomial.poly_.size());

    field_polynomial product(*field_);
    product.poly_.resize(product_size, field_element(*field_, 0));

    for (std::size_t i = 0; i < poly_.size(); ++i) {
      const int a = poly_[i].value();

      for (std::size_t j = 0; j < polynomial.poly_.size(); ++j) {
        product.poly_[i + j] += field_element(*field_, field_->mul(a, polynomial.poly_[j].value()));
      }
    }

    product.trim();

    poly_ = product.poly_;

    return *this;
  }

  // Adds the element to the constant term; an empty polynomial becomes the
  // constant polynomial. No field test and no trimming.
  field_polynomial& operator+=(const field_element& element) {
    if (poly_.empty())
      poly_.push_back(field_element(*field_, element.value()));
    else
      poly_[0] += element;

    return *this;
  }

  field_polynomial& operator*=(const field_element& element) {
    if ((*field_ == element.galois_field()) && !poly_.empty()) {
      for (field_element& coefficient : poly_) {
        coefficient *= element;
      }
    }

    return *this;
  }

  field_polynomial& operator/=(const field_element& element) {
    if ((*field_ == element.galois_field()) && !poly_.empty()) {
      for (field_element& coefficient : poly_) {
        coefficient /= element;
      }
    }

    return *this;
  }

  // Remainder of the division, with exactly as many coefficients as the
  // divisor's degree (high zeros kept). A divisor of degree 0 leaves the
  // zero polynomial, here with no coefficients.
  field_polynomial& operator%=(const field_polynomial& divisor) {
    if ((*field_ != *divisor.field_) || (degree() < divisor.degree()) || divisor.poly_.empty()) return *this;

    const std::size_t d = static_cast<std::size_t>(divisor.degree());

    if (d == 0) {
      poly_.clear();
      return *this;
    }

    field_polynomial remainder(*field_, static_cast<std::uint32_t>(d - 1));

    const int top = divisor.poly_[d].value();

    for (std::size_t c = poly_.size(); c-- > 0;) {
      const int q = field_->div(remainder.poly_[d - 1].value(), top);

      for (std::size_t k = d - 1; k >= 1; --k) {
        remainder.poly_[k] =
            field_element(*field_, remainder.poly_[k - 1].value() ^ field_->mul(q, divisor.poly_[k].value()));
      }

      remainder.poly_[0] = field_element(*field_, poly_[c].value() ^ field_->mul(q, divisor.poly_[0].value()));
    }

    poly_ = remainder.poly_;

    return *this;
  }

  // Multiplies by x^n in place; an empty polynomial stays empty.
  field_polynomial& operator<<=(const unsigned int& n) {
    if (poly_.empty() || (n == 0)) return *this;

    const std::size_t old_size = poly_.size();

    poly_.resize(old_size + n, field_element(*field_, 0));

    for (std::size_t i = old_size; i-- > 0;) {
      poly_[i + n] = poly_[i];
    }

    for (std::size_t i = 0; i < n; ++i) {
      poly_[i] = 0;
    }

    return *this;
  }

  // Formal derivative in characteristic 2: only odd powers survive.
  field_polynomial derivative() const {
    if (poly_.size() < 2) {
      return field_polynomial(*field_, 0);
    }

    field_polynomial result(*field_, static_cast<std::uint32_t>(poly_.size() - 1));

    for (std::size_t i = 0; i + 1 < poly_.size(); i += 2) {
      result.poly_[i] = poly_[i + 1];
    }

    result.trim();

    return result;
  }

  friend field_polynomial operator%(const field_polynomial& polynomial, const unsigned int& power);

 private:
  // Removes high-order zero coefficients; an all-zero polynomial becomes empty.
  void trim() {
    std::size_t size = poly_.size();

    while ((size > 0) && poly_[size - 1].is_zero()) {
      --size;
    }

    if (size != poly_.size()) {
      poly_.resize(size, field_element(*field_, 0));
    }
  }

  const field* field_;
  std::vector<field_element> poly_;
};

inline field_polynomial operator+(const field_polynomial& a, const field_polynomial& b) {
  field_polynomial result = a;
  result += b;
  return result;
}

inline field_polynomial operator+(const field_polynomial& a, const field_element& b) {
  field_polynomial result = a;
  result += b;
  return result;
}

inline field_polynomial operator*(const field_polynomial& a, const field_polynomial& b) {
  field_polynomial result = a;
  result *= b;
  return result;
}

inline field_polynomial operator*(const field_polynomial& a, const field_element& b) {
  field_polynomial result = a;
  result *= b;
  return result;
}

inline field_polynomial operator/(const field_polynomial& a, const field_element& b) {
  field_polynomial result = a;
  result /= b;
  return result;
}

inline field_polynomial operator<<(const field_polynomial& polynomial, const unsigned int& n) {
  field_polynomial result = polynomial;
  result <<= n;
  return result;
}

// The polynomial modulo x^power: keeps coefficients 0 .. power - 1 and trims;
// a polynomial with fewer coefficients comes back unchanged.
inline field_polynomial operator%(const field_polynomial& polynomial, const unsigned int& power) {
  field_polynomial result = polynomial;

  if (result.poly_.size() >= power) {
    result.poly_.resize(power, field_element(*result.field_, 0));
    result.trim();
  }

  return result;
}

}  // namespace galois
}  // namespace tarvane

#endif
