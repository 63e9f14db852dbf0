#include "common/extended.h"

#include <bit>
#include <cstring>

namespace {

using U128 = unsigned __int128;

// Rounds a non-zero 128-bit value to 64 significant bits, to nearest with
// ties to even, and returns the result normalised.
Extended Round128(bool negative, U128 value, int exponent) {
  int top = value >> 64 ? 127 - std::countl_zero(static_cast<std::uint64_t>(value >> 64))
                        : 63 - std::countl_zero(static_cast<std::uint64_t>(value));
  int shift = top - 63;
  if (shift <= 0) {
    return {negative, static_cast<std::uint64_t>(value) << -shift, exponent + shift};
  }
  U128 kept = value >> shift;
  U128 rest = value & ((U128{1} << shift) - 1);
  U128 half = U128{1} << (shift - 1);
  if (rest > half || (rest == half && (kept & 1))) ++kept;
  exponent += shift;
  if (kept >> 64) {  // rounding carried into a 65th bit
    kept >>= 1;
    ++exponent;
  }
  return {negative, static_cast<std::uint64_t>(kept), exponent};
}

}  // namespace

Extended ExtendedFromInt(std::int64_t value) {
  if (value == 0) return {};
  bool negative = value < 0;
  std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  int shift = std::countl_zero(magnitude);
  return {negative, magnitude << shift, -shift};
}

Extended ExtendedFromDouble(double value) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  bool negative = bits >> 63;
  int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0 && fraction == 0) return {negative, 0, 0};
  std::uint64_t significand = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  int exponent = (biased == 0 ? 1 : biased) - 1075;
  int shift = std::countl_zero(significand);
  return {negative, significand << shift, exponent - shift};
}

Extended ExtendedMultiply(const Extended& a, const Extended& b) {
  bool negative = a.negative != b.negative;
  if (a.significand == 0 || b.significand == 0) return {negative, 0, 0};
  U128 product = static_cast<U128>(a.significand) * b.significand;
  return Round128(negative, product, a.exponent + b.exponent);
}

Extended ExtendedTenToMinus(int n) {
  U128 power = 1;
  for (int i = 0; i < n; ++i) power *= 10;
  // 2^127 / 10^n keeps at least 68 significant bits for n up to 18; the
  // remainder folds into a sticky bit below them, so that a value just above
  // half-way never looks like a tie.
  U128 numerator = U128{1} << 127;
  U128 quotient = numerator / power;
  bool inexact = numerator % power != 0;
  return Round128(false, (quotient << 1) | (inexact ? 1 : 0), -128);
}
