/*
 * Judges a file by its first bytes: which registered format they show, or whether they begin like
 * a conversion's own output. The formats are asked in the order registered, and the first match
 * ends the search. A file that cannot be opened gives the negative answer, not an error.
 */
#include "conversion/kind_signature.h"

#include <string_view>
#include <vector>

#include "common/input_file.h"
#include "conversion/formats.h"

const AnemometerFormat* ProbeKind(std::span<const std::uint8_t> first_bytes) {
  for (const AnemometerFormat* format : Formats())
    if (format->Shows(first_bytes)) return format;
  return nullptr;
}

const AnemometerFormat* ProbeFileKind(const std::string& path) {
  InputFile file(path, os_file::Share::kReadWrite, kKindProbeBytes);
  if (!file.IsOpen()) return nullptr;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kKindProbeBytes));
  const std::int64_t got = file.ReadAt(0, bytes.data(), kKindProbeBytes);
  if (got <= 0) return nullptr;
  // Cut to what was read, so that a 100-byte file is probed as 100 bytes, without the buffer's
  // zeros after them.
  bytes.resize(static_cast<std::size_t>(got));
  return ProbeKind(bytes);
}

bool IsConversionOutput(const std::string& path) {
  InputFile file(path, os_file::Share::kReadWrite, 4096);
  if (!file.IsOpen()) return false;
  char bytes[24] = {};
  const std::int64_t got = file.ReadAt(0, bytes, sizeof bytes);
  // Comes before the test for empty, which would otherwise take a failed read of no bytes for an
  // empty file.
  if (got < 0 || file.FailedAt() >= 0) return false;
  const std::string_view begins(bytes, static_cast<std::size_t>(got));
  if (begins.empty()) return true;
  auto begins_with = [&](std::string_view start) {
    return begins.substr(0, start.size()) == start;
  };
  for (const AnemometerFormat* format : Formats())
    if (begins_with(format->LogBeginning())) return true;
  return begins_with("record,offset,") || begins_with("time,record,offset,") ||
         begins_with("{\"file\":");
}
