// SPDX-License-Identifier: MIT
// One value of a Galois field together with the field it belongs to.
#ifndef TARVANE_GALOIS_FIELD_ELEMENT_HPP
#define TARVANE_GALOIS_FIELD_ELEMENT_HPP

#include "tarvane_galois_field.hpp"

namespace tarvane {
namespace galois {

class field_element {
 public:
  // Values outside [0, field_size] keep only their low power bits, as with
  // assignment, so that no element can index past the field's tables.
  field_element(const field& gfield, const int v) : field_(&gfield), poly_value_(v & static_cast<int>(gfield.size())) {}

  field_element(const field_element& gfe) = default;

  // Takes over the other element's field binding and value; the field
  // itself is never copied.
  field_element& operator=(const field_element& gfe) = default;

  // Keeps only the low power bits of v.
  inline field_element& operator=(const int& v) {
    poly_value_ = v & static_cast<int>(field_->size());
    return *this;
  }

  inline field_element& operator+=(const field_element& gfe) {
    poly_value_ ^= gfe.poly_value_;
    return *this;
  }

  inline field_element& operator-=(const field_element& gfe) {
    poly_value_ ^= gfe.poly_value_;
    return *this;
  }

  inline field_element& operator*=(const field_element& gfe) {
    poly_value_ = field_->mul(poly_value_, gfe.poly_value_);
    return *this;
  }

  inline field_element& operator/=(const field_element& gfe) {
    poly_value_ = field_->div(poly_value_, gfe.poly_value_);
    return *this;
  }

  inline bool operator==(const field_element& gfe) const {
    return (*field_ == *gfe.field_) && (poly_value_ == gfe.poly_value_);
  }

  inline bool operator!=(const field_element& gfe) const { return !(*this == gfe); }

  inline bool operator==(const int& v) const { return poly_value_ == v; }
  inline bool operator!=(const int& v) const { return poly_value_ != v; }

  inline bool is_zero() const { return poly_value_ == 0; }
  inline int value() const { return poly_value_; }
  inline int poly() const { return poly_value_; }
  inline const field& galois_field() const { return *field_; }

 private:
  // A pointer rather than a reference so that assignment can rebind it.
  const field* field_;
  int poly_value_;
};

inline field_element operator+(const field_element& a, const field_element& b) {
  field_element result = a;
  result += b;
  return result;
}

inline field_element operator-(const field_element& a, const field_element& b) {
  field_element result = a;
  result -= b;
  return result;
}

inline field_element operator*(const field_element& a, const field_element& b) {
  field_element result = a;
  result *= b;
  return result;
}

inline field_element operator/(const field_element& a, const field_element& b) {
  field_element result = a;
  result /= b;
  return result;
}

}  // namespace galois
}  // namespace tarvane

#endif
