#pragma once

#include <cstddef>
#include <string_view>

#include "veltrane/veltrane_message.h"

// The longest data line, and the room its writer needs: the number writers
// store up to 8 bytes at a time, a little past the end of what they write.
inline constexpr std::size_t kVeltraneLineCapacity = 80;

// The column-header line of a message kind ("STATUS,DIR,MAG,W,SOS" for the
// polar kind).
std::string_view VeltraneHeader(std::uint16_t kind);

// Writes the data line of `message` at `out`: the status word as four hex
// digits, then the values of its kind, each followed by ",". Returns the
// end; stores up to kVeltraneLineCapacity bytes.
char* WriteVeltraneLine(char* out, const VeltraneMessage& message);
