#pragma once

#include <cstdint>
#include <string>

#include "records/conversion_account.h"
#include "records/converter_outputs.h"

// The account's counts of a Zelnar conversion: a frame after the last
// record cut short by the end of the file (0 or 1), records of more than
// the 32-byte payload buffer, and the dropped stretches whose first frame
// stepped over the frame length.
inline constexpr char kCutFrames[] = "cut_frames";
inline constexpr char kLongFrames[] = "long_frames";
inline constexpr char kOversteppedFrames[] = "overstepped_frames";

// Converts the Zelnar file at `path`: finds the end of the configuration
// header, learns the frame length from the first record, loads the first
// lines of the file into the buffer lines and reads the settings from them,
// then appends one hex line to the input lines and decodes one record per
// frame that ends on a record boundary (FrameZelnarRecords) into the
// output lines (the header line first) and the
// ".log", which takes its place once the framing has begun. Each record
// also goes to the sink, and the figures of the framing to `account`. A
// file that cannot be opened, or that ends before the frame length is
// known, gives no line. A read of the file that fails is noted in `account`
// and ends the conversion, with the lines so far kept and no ".log".
// Counts the records in the account as they are decoded, and returns
// their number. Raises the errors of the ".log"
// (TextFileWriter); an earlier ".log" then stays as it was.
//
// Where the format leaves room: offsets are 64-bit, so a header or first
// record of any length is framed; a frame of more than 32 payload bytes
// gives its first 32 to the payload buffer and the hex line; a frame that
// steps over the frame length, or that no separator follows, is dropped and
// the framing goes on at the next separator, each stretch dropped noted in
// `account`; the payload buffer starts each conversion filled with zeros.
std::int64_t ConvertZelnarFile(const std::string& path, ConverterOutputs& outputs,
                               ConversionAccount& account);
