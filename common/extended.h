#pragma once

#include <cstdint>

// A binary floating-point value with the 64-bit significand of the IEEE 754
// 80-bit extended format, and products of such values rounded to nearest
// (ties to even) exactly as that format rounds them. Computed in portable
// integer code, so results do not depend on the compiler's `long double`.
struct Extended {
  bool negative = false;
  std::uint64_t significand = 0;  // top bit set, or 0 for the value zero
  int exponent = 0;               // value = significand * 2^exponent
};

Extended ExtendedFromInt(std::int64_t value);

// The exact value of a double (finite values only).
Extended ExtendedFromDouble(double value);

// a * b rounded to a 64-bit significand, to nearest with ties to even.
Extended ExtendedMultiply(const Extended& a, const Extended& b);

// The extended value nearest to 10^-n, for n from 0 to 18 (0.01 for n = 2).
Extended ExtendedTenToMinus(int n);
