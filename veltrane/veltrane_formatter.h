#pragma once

#include <cstddef>
#include <string_view>

#include "veltrane/veltrane_columns.h"
#include "veltrane/veltrane_message.h"

// The room a data line's writer needs: the longest line, and the bytes the
// number writers may store past its end.
inline constexpr std::size_t kVeltraneLineCapacity = VeltraneLineRoom();

// The column-header line of a message kind: the ".log" names of its columns
// ("STATUS,DIR,MAG,W,SOS" for the polar kind).
std::string_view VeltraneHeader(std::uint16_t kind);

// Writes the data line of `message` at `out`: the ".log" text of each value
// of its kind (kVeltraneKinds), each followed by ",". Returns the end;
// stores up to kVeltraneLineCapacity bytes.
char* WriteVeltraneLine(char* out, const VeltraneMessage& message);
