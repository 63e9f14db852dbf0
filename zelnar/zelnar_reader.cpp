#include "zelnar/zelnar_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "common/app_error.h"
#include "common/input_file.h"
#include "common/text_file_writer.h"
#include "common/viewed_file.h"
#include "zelnar/zelnar_decoder.h"
#include "zelnar/zelnar_frame_lines.h"
#include "zelnar/zelnar_framing.h"
#include "zelnar/zelnar_header_lines.h"
#include "zelnar/zelnar_settings.h"

namespace {

// The settings look at no line past this one of the configuration buffer.
constexpr std::int64_t kBufferLines = 20;

// The offset of the first 0xBA at or after `offset`, or -1 when the file
// ends first, a read fails or the conversion is stopped.
std::int64_t FindSeparatorByte(ConverterOutputs& outputs, InputFile& file, std::int64_t offset,
                               std::int64_t size) {
  const bool listened = outputs.progress && outputs.progress->Listened();
  for (;;) {
    std::span<const std::uint8_t> ahead = file.Ahead(offset);
    if (ahead.empty() || (listened && !outputs.GoOn(offset, size))) return -1;
    const void* found = std::memchr(ahead.data(), kZelnarSeparatorByte, ahead.size());
    if (found) return offset + (static_cast<const std::uint8_t*>(found) - ahead.data());
    offset += static_cast<std::int64_t>(ahead.size());
  }
}

void NoteReadError(ConversionAccount& account, std::int64_t offset, const std::string& reason) {
  account.read_error_offset = offset;
  account.read_error = reason;
  account.no_log_reason = "the file could not be read";
}

}  // namespace

std::int64_t ConvertZelnarFile(const std::string& path, ConverterOutputs& outputs,
                               ConversionAccount& account) {
  account.Start(Converter::kZelnar);
  InputFile ZelnarStream(path);
  if (!ZelnarStream.IsOpen()) {
    account.OpenFailed(os_file::LastErrorText());
    return 0;
  }
  // The views and the explorer read the file again while it is the file
  // converted.
  account.file_stamp = FileStamp::Of(path);
  auto read_failed = [&] {
    NoteReadError(account, ZelnarStream.FailedAt(), ZelnarStream.FailureReason());
    return 0;
  };
  // The size seen at the start is converted: a file that a logger still
  // writes to is read no further, and the account says that it grew.
  std::int64_t size = std::max<std::int64_t>(ZelnarStream.Size(), 0);
  if (outputs.size_limit >= 0) size = std::min(size, outputs.size_limit);
  ZelnarStream.LimitTo(size);
  account.file_bytes = size;
  // Header scan: the second 0xBA of the file, wherever it lies.
  const std::int64_t first = FindSeparatorByte(outputs, ZelnarStream, 0, size);
  const std::int64_t second =
      first < 0 ? -1 : FindSeparatorByte(outputs, ZelnarStream, first + 1, size);
  // Length discovery: T - S + 1, with T the first 0xBA after S.
  const std::int64_t next =
      second < 0 ? -1 : FindSeparatorByte(outputs, ZelnarStream, second + 1, size);
  if (next < 0 && ZelnarStream.FailedAt() >= 0) return read_failed();
  if (next < 0) {
    account.no_log_reason = outputs.Cancelled() ? "the conversion was cancelled"
                                                : "the file ends before the frame length is known";
    return 0;
  }
  const std::int64_t frame_length = next - second + 1;

  // The configuration header's lines, for the account: the bytes before the
  // separator that the framing starts on.
  {
    constexpr std::int64_t kMostHeaderBytes =
        kZelnarHeaderMostLines * (kZelnarHeaderMostLineBytes + 2);
    std::vector<std::uint8_t> bytes(
        static_cast<std::size_t>(std::clamp<std::int64_t>(second - 1, 0, kMostHeaderBytes)));
    const std::int64_t got =
        ZelnarStream.ReadAt(0, bytes.data(), static_cast<std::int64_t>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
    account.header = ZelnarHeaderLines(bytes);
  }

  // The buffer holds the lines that the settings look at, as a load of the
  // whole file would give them; a buffer that cannot be loaded leaves the
  // settings at their defaults, unless a read of the file failed.
  LineList own_buffer;
  LineList& buffer = outputs.buffer_lines ? *outputs.buffer_lines : own_buffer;
  buffer.Clear();
  try {
    buffer.LoadFromFile(path, kBufferLines);
  } catch (const AppError& error) {
    if (error.Operation() == FileOperation::kRead) {
      NoteReadError(account, error.Offset(), error.Reason());
      return 0;
    }
  } catch (...) {
  }
  const ZelnarDecoder decoder(ReadZelnarSettings(buffer));

  // The lines are made again from the file when they are shown.
  // With a well-formed file the framing starts on the first byte of the
  // separator that ends the header.
  const std::int64_t framing_start = second - 1;
  auto frames = std::make_shared<ZelnarFrames>(
      std::make_shared<ViewedFile>(path, account.file_stamp), frame_length, framing_start, decoder);
  const std::shared_ptr<const LineSource> frame_lines = std::make_shared<ZelnarFrameLines>(frames);
  const std::shared_ptr<const LineSource> record_lines =
      std::make_shared<ZelnarRecordLines>(frames);
  // The ".log" is written beside the framing, and takes its place at the
  // end; an error drops it.
  std::optional<TextFileWriter> log;
  if (!outputs.log_path.empty()) log.emplace(outputs.log_path);
  if (outputs.sink) outputs.sink->BeginZelnar(decoder);
  const bool listened = outputs.progress && outputs.progress->Listened();
  // Not cleared between frames: a short frame leaves the bytes of earlier
  // frames past its own.
  std::uint8_t payload[kZelnarPayloadSize] = {};
  std::int64_t& records = account.records;
  std::int64_t next_report = 0;
  const ZelnarFramingEnd end = FrameZelnarRecords(
      ZelnarStream, framing_start, frame_length, framing_start, payload,
      [&](const std::uint8_t* bytes, std::size_t stored, std::int64_t start) {
        frames->Add(start, bytes);
        if (outputs.input_lines) outputs.input_lines->AppendSource(frame_lines, records, 1);
        if (stored > kZelnarPayloadSize) ++account.long_frames;
        // The ".log" first: a record it refuses is not counted, nor shown.
        if (log) {
          if (records == 0) log->Append(decoder.Header());
          log->AppendWritten(kZelnarLineCapacity,
                             [&](char* out) { return decoder.WriteLine(out, bytes); });
        }
        if (outputs.output_lines)
          outputs.output_lines->AppendSource(record_lines, records == 0 ? 0 : records + 1,
                                             records == 0 ? 2 : 1);
        if (outputs.sink) outputs.sink->Record(ZelnarRecord{start, frame_length, bytes});
        ++records;
        if (listened && start >= next_report) {
          next_report = start + kProgressStep;
          return outputs.GoOn(start, size);
        }
        return true;
      },
      [&](const ZelnarDroppedStretch& stretch) {
        if (stretch.fault == ZelnarFrameFault::kSteppedOver) ++account.overstepped_frames;
        account.NoteDropped(stretch.offset, stretch.length, frame_length,
                            ZelnarFrameFaultText(stretch.fault));
      },
      [&](std::int64_t at) { return !listened || outputs.GoOn(at, size); });
  if (end == ZelnarFramingEnd::kCutShort) account.cut_frames = 1;
  account.record_bytes = records * frame_length;
  if (ZelnarStream.FailedAt() >= 0) {
    account.cut_frames = 0;
    read_failed();
    return records;
  }
  account.file_grew = ZelnarStream.Size() > size;
  ZelnarStream.Close();
  // A conversion stopped part-way keeps its lines and count, and no ".log".
  if (outputs.Cancelled()) {
    account.no_log_reason = "the conversion was cancelled";
    return records;
  }
  if (!log) {
    account.no_log_reason = "none was asked for";
    return records;
  }
  log->Finish();
  if (outputs.before_placing_log) outputs.before_placing_log();
  if (!log->Commit(outputs.log_placement)) {
    account.log_existed = true;
    account.no_log_reason = outputs.log_path + " exists";
    return records;
  }
  account.log_path = outputs.log_path;
  return records;
}
