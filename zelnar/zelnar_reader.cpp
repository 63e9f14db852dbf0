#include "zelnar/zelnar_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>

#include "common/app_error.h"
#include "common/input_file.h"
#include "common/text_file_writer.h"
#include "common/viewed_file.h"
#include "records/file_conversion.h"
#include "zelnar/zelnar_decoder.h"
#include "zelnar/zelnar_format.h"
#include "zelnar/zelnar_frame_lines.h"
#include "zelnar/zelnar_framing.h"
#include "zelnar/zelnar_header_lines.h"
#include "zelnar/zelnar_record_view.h"
#include "zelnar/zelnar_settings.h"

namespace {

// The settings look at no line past this one of the configuration buffer.
constexpr std::int64_t kBufferLines = 20;

// The offset of the first 0xBA at or after `offset`, or -1 when the file
// ends first, a read fails or the conversion is stopped.
std::int64_t FindSeparatorByte(FileConversion& conversion, std::int64_t offset) {
  const bool asks_progress = conversion.AsksProgress();
  for (;;) {
    std::span<const std::uint8_t> ahead = conversion.Input().Ahead(offset);
    if (ahead.empty() || (asks_progress && !conversion.MayContinue(offset, conversion.Size())))
      return -1;
    const void* found = std::memchr(ahead.data(), kZelnarSeparatorByte, ahead.size());
    if (found) return offset + (static_cast<const std::uint8_t*>(found) - ahead.data());
    offset += static_cast<std::int64_t>(ahead.size());
  }
}

}  // namespace

std::int64_t ConvertZelnarFile(const std::string& path, ConverterOutputs& outputs,
                               ConversionAccount& account) {
  FileConversion conversion(path, outputs, account, ZelnarFormat());
  if (!conversion.Open()) return 0;
  InputFile& ZelnarStream = conversion.Input();
  const std::int64_t size = conversion.Size();
  account.file_bytes = size;
  // Header scan: the second 0xBA of the file, wherever it lies.
  const std::int64_t first = FindSeparatorByte(conversion, 0);
  const std::int64_t second = first < 0 ? -1 : FindSeparatorByte(conversion, first + 1);
  // Length discovery: T - S + 1, with T the first 0xBA after S.
  const std::int64_t next = second < 0 ? -1 : FindSeparatorByte(conversion, second + 1);
  if (next < 0 && ZelnarStream.FailedAt() >= 0) {
    conversion.NoteReadFailure();
    return 0;
  }
  if (next < 0) {
    account.no_log_reason = conversion.Cancelled()
                                ? "the conversion was cancelled"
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
      conversion.NoteReadFailure(error.Offset(), error.Reason());
      return 0;
    }
  } catch (...) {
  }
  // Shared with the copies of the record batches that a sink may keep.
  const auto shared_decoder = std::make_shared<const ZelnarDecoder>(ReadZelnarSettings(buffer));
  const ZelnarDecoder& decoder = *shared_decoder;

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
  TextFileWriter* const log = conversion.MakeLog();
  RecordSchema schema = ZelnarSchema(decoder);
  schema.file_header = account.header;
  if (outputs.sink) outputs.sink->Begin(schema);
  BatchingSink<ZelnarRecordBatch> sink(outputs.sink, shared_decoder);
  const bool asks_progress = conversion.AsksProgress();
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
        if (stored > kZelnarPayloadSize) ++account.counts[kLongFrames];
        // The ".log" first: a record it refuses is not counted, nor shown.
        if (log) {
          if (records == 0) log->Append(decoder.Header());
          log->AppendWritten(kZelnarLineCapacity,
                             [&](char* out) { return decoder.WriteLine(out, bytes); });
        }
        if (outputs.output_lines)
          outputs.output_lines->AppendSource(record_lines, records == 0 ? 0 : records + 1,
                                             records == 0 ? 2 : 1);
        // The stretches dropped before it are noted already: it keeps its
        // place in the sequence after the records they held.
        if (outputs.sink) sink.Add(bytes, start, frame_length, records + account.dropped_records);
        ++records;
        if (asks_progress && start >= next_report) {
          next_report = start + kProgressStep;
          return conversion.MayContinue(start, size);
        }
        return true;
      },
      [&](const ZelnarDroppedStretch& stretch) {
        if (stretch.fault == ZelnarFrameFault::kSteppedOver) ++account.counts[kOversteppedFrames];
        account.NoteDropped(stretch.offset, stretch.length, frame_length,
                            ZelnarFrameFaultText(stretch.fault));
      },
      [&](std::int64_t at) { return !asks_progress || conversion.MayContinue(at, size); });
  sink.Flush();
  account.record_bytes = records * frame_length;
  // A frame cut short by the end of the file, not by a failed read.
  if (end == ZelnarFramingEnd::kCutShort && ZelnarStream.FailedAt() < 0)
    account.counts[kCutFrames] = 1;
  // A conversion stopped part-way keeps its lines and count, and no ".log".
  if (!conversion.EndReading()) return records;
  // Once the framing has begun, the ".log" is placed, records or none.
  conversion.PlaceLog(true);
  return records;
}
