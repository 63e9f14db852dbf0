#pragma once

#include <cstdint>
#include <cstring>

// The decimal text of a count that only grows, kept as text: moving it on
// by a small step changes its last digits only, so that writing it costs a
// copy, not a conversion.
class GrowingDecimal {
 public:
  // The text of `value`.
  explicit GrowingDecimal(std::uint64_t value = 0) { Set(value); }

  void Set(std::uint64_t value) {
    value_ = value;
    char* at = digits_ + kRoom;
    do {
      *--at = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    start_ = static_cast<int>(at - digits_);
  }

  // Moves the count on to `value`, which is not less than it was.
  void MoveTo(std::uint64_t value) {
    std::uint64_t step = value - value_;
    value_ = value;
    int at = kRoom;
    unsigned carry = 0;
    while (step != 0 || carry != 0) {
      --at;
      if (at < start_) {
        digits_[at] = '0';
        start_ = at;
      }
      const unsigned digit =
          static_cast<unsigned>(digits_[at] - '0') + static_cast<unsigned>(step % 10) + carry;
      step /= 10;
      carry = digit >= 10;
      digits_[at] = static_cast<char>('0' + digit - 10 * carry);
    }
  }

  std::uint64_t Value() const { return value_; }

  // Writes the text at `out` and returns its end; stores kRoom bytes.
  char* Write(char* out) const {
    std::memcpy(out, digits_ + start_, kRoom);
    return out + (kRoom - start_);
  }

  static constexpr int kRoom = 20;  // the digits of the largest count

 private:
  std::uint64_t value_ = 0;
  int start_ = kRoom;
  char digits_[2 * kRoom] = {};
};
