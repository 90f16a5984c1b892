// SPDX-License-Identifier: MIT
// A zero-filled byte array whose first byte is 64-byte aligned: the aligned
// vector loads of the kernels need 32, and a 64-byte load of constants from
// a 64-byte boundary stays in one cache line. Moving keeps the address.
#ifndef TARVANE_GALOIS_ALIGNED_BUFFER_HPP
#define TARVANE_GALOIS_ALIGNED_BUFFER_HPP

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvane {
namespace galois {

class aligned_buffer {
 public:
  static constexpr std::size_t alignment = 64;

  aligned_buffer() : size_(0), data_(nullptr) {}

  explicit aligned_buffer(const std::size_t size) : size_(size), storage_(size + alignment, 0) {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(storage_.data());
    data_ = storage_.data() + ((alignment - (address & (alignment - 1))) & (alignment - 1));
  }

  aligned_buffer(aligned_buffer&&) = default;
  aligned_buffer& operator=(aligned_buffer&&) = default;
  aligned_buffer(const aligned_buffer&) = delete;
  aligned_buffer& operator=(const aligned_buffer&) = delete;

  inline std::size_t size() const { return size_; }
  inline std::uint8_t* data() { return data_; }
  inline const std::uint8_t* data() const { return data_; }

 private:
  std::size_t size_;
  std::vector<std::uint8_t> storage_;
  std::uint8_t* data_;
};

}  // namespace galois
}  // namespace tarvane

#endif
