#include "conversion/kind_signature.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "common/input_file.h"
#include "common/text_line_start.h"
#include "veltrane/veltrane_message_reader.h"

namespace {

bool ZelnarHeader(std::span<const std::uint8_t> bytes) {
  TextLineStart start;
  start.Feed(bytes);
  if (!start.Found()) return false;
  const std::uint8_t separator[] = {0xBA, 0xBA};
  return std::search(bytes.begin(), bytes.end(), std::begin(separator), std::end(separator)) !=
         bytes.end();
}

// The length of the valid Veltrane message at `at`, or 0.
std::int64_t MessageAt(std::span<const std::uint8_t> bytes, std::int64_t at) {
  const std::int64_t size = static_cast<std::int64_t>(bytes.size());
  if (at >= size) return 0;
  VeltraneMessage message;
  std::int64_t damaged = 0;
  const std::int64_t available = std::min<std::int64_t>(size - at, kVeltraneLongLength);
  if (ReadVeltraneMessage(bytes.data() + at, available, message, damaged) != VeltraneRead::kFound)
    return 0;
  return message.length;
}

bool VeltraneMessages(std::span<const std::uint8_t> bytes) {
  const std::int64_t size = static_cast<std::int64_t>(bytes.size());
  for (std::int64_t at = 0; at + 2 * kVeltraneShortLength <= size; ++at) {
    const std::int64_t length = MessageAt(bytes, at);
    if (length > 0 && MessageAt(bytes, at + length) > 0) return true;
  }
  return false;
}

}  // namespace

KindSignature ProbeKind(std::span<const std::uint8_t> first_bytes) {
  if (ZelnarHeader(first_bytes)) return KindSignature::kZelnar;
  if (VeltraneMessages(first_bytes)) return KindSignature::kVeltrane;
  return KindSignature::kNone;
}

KindSignature ProbeFileKind(const std::string& path) {
  InputFile file(path, os_file::Share::kReadWrite, kKindProbeBytes);
  if (!file.IsOpen()) return KindSignature::kNone;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kKindProbeBytes));
  const std::int64_t got = file.ReadAt(0, bytes.data(), kKindProbeBytes);
  if (got <= 0) return KindSignature::kNone;
  bytes.resize(static_cast<std::size_t>(got));
  return ProbeKind(bytes);
}

bool IsConversionOutput(const std::string& path) {
  InputFile file(path, os_file::Share::kReadWrite, 4096);
  if (!file.IsOpen()) return false;
  char bytes[16] = {};
  const std::int64_t got = file.ReadAt(0, bytes, sizeof bytes);
  if (got < 0 || file.FailedAt() >= 0) return false;
  const std::string_view begins(bytes, static_cast<std::size_t>(got));
  if (begins.empty()) return true;
  for (std::string_view start : {"STATUS,", "Sa,Sb,", "record,offset,", "{\"file\":"})
    if (begins.substr(0, start.size()) == start) return true;
  return false;
}
