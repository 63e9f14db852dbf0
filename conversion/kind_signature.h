#pragma once

#include <cstdint>
#include <span>
#include <string>

// The kind of anemometer file that its first bytes show, so that a
// conversion that found no record can say which type to try instead.
enum class KindSignature { kNone, kZelnar, kVeltrane };

// How many first bytes of a file ProbeFileKind looks at: as far as the
// Zelnar reader looks for the separator that ends the header.
inline constexpr std::int64_t kKindProbeBytes = 65536;

// What `first_bytes` show. Zelnar: a text configuration header, that is a
// first line of text (TextLineStart) and after it the separator 0xBA 0xBA.
// Veltrane: two valid messages one right after the other (each a doubled
// kind byte 0xB1 to 0xB4 with its checksum matching), wherever they lie.
// Otherwise none.
KindSignature ProbeKind(std::span<const std::uint8_t> first_bytes);

// ProbeKind on the first kKindProbeBytes bytes of the file at `path`; none
// when the file cannot be opened or read.
KindSignature ProbeFileKind(const std::string& path);

// Whether the file at `path` is recognisably one that a conversion or the
// command line writes: empty, or text that begins as a ".log" does
// ("STATUS," or "Sa,Sb,"), as a table does ("record,offset,") or as an
// account line does ("{\"file\":"). A file that cannot be read is not.
bool IsConversionOutput(const std::string& path);
