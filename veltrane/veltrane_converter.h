#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "records/conversion_account.h"
#include "records/converter_outputs.h"

// What the scan of a Veltrane file found, for the rule by which "Unknown"
// mode gives a file to the Zelnar converter instead.
struct VeltraneScan {
  bool begins_with_text_line = false;
  std::int64_t message_bytes = 0;
  std::int64_t file_bytes = 0;
};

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
// ".log" is written. Counts the messages in the account as they are found,
// and returns the number kept. Raises the errors of the ".log"
// (TextFileWriter); with `drop_messages_if` set, only once the messages are
// known to stay.
std::int64_t ConvertVeltraneFile(
    const std::string& path, ConverterOutputs& outputs, ConversionAccount& account,
    const std::function<bool(const VeltraneScan&)>& drop_messages_if = {});
