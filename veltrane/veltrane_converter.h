#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "records/anemometer_format.h"
#include "records/conversion_account.h"
#include "records/converter_outputs.h"

// The account's counts of a Veltrane conversion: the messages dropped in
// "Unknown" mode, and the candidates whose checksum failed.
inline constexpr char kDroppedVeltraneRecords[] = "dropped_veltrane_records";
inline constexpr char kDamagedMessages[] = "damaged_messages";

// Converts the Veltrane file at `path`: appends its bytes as hex lines of 16
// "XX," groups to the input lines (the last line holding the 0 to 15 bytes
// left), then scans it from offset 0 for messages, moving on by a message's
// length when one is found and by one byte otherwise, and writes the
// column-header line of the first message's kind and one data line per
// message to the output lines and the ".log"; each message also goes to the
// sink. The ".log" takes its place only when a message was found. The
// figures of the scan go to `account`; a file that cannot be opened, or a
// read of it that fails, is noted there and ends the conversion, with the
// lines so far kept and no ".log". When `drop_messages_if` says so of what
// the scan found, the messages are dropped: their output lines go, and no
// ".log" is written (what the scan found: whether the file begins with a
// line of text, the messages' bytes and the file's). Counts the messages in the account as they are
// found, and returns the number kept. Raises the errors of the ".log" (TextFileWriter); with
// `drop_messages_if` set, only once the messages are known to stay.
std::int64_t ConvertVeltraneFile(
    const std::string& path, ConverterOutputs& outputs, ConversionAccount& account,
    const std::function<bool(const AttemptScan&)>& drop_messages_if = {});
