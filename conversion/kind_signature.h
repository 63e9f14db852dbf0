#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "records/anemometer_format.h"

// How many first bytes of a file ProbeFileKind looks at: as far as the
// Zelnar reader looks for the separator that ends the header.
inline constexpr std::int64_t kKindProbeBytes = 65536;

// The kind of anemometer file that `first_bytes` show, so that a
// conversion that found no record can say which type to try instead: the
// first registered format that they show (AnemometerFormat::Shows); none.
const AnemometerFormat* ProbeKind(std::span<const std::uint8_t> first_bytes);

// ProbeKind on the first kKindProbeBytes bytes of the file at `path`; none
// when the file cannot be opened or read.
const AnemometerFormat* ProbeFileKind(const std::string& path);

// Whether the file at `path` is recognisably one that a conversion or the
// command line writes: empty, or text that begins as a ".log" of a
// registered format does ("STATUS,", "Sa,Sb,"), as a table does ("record,offset,", or with
// its time "time,record,offset,") or as an
// account line does ("{\"file\":"). A file that cannot be read is not.
bool IsConversionOutput(const std::string& path);
