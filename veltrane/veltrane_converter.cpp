#include "veltrane/veltrane_converter.h"

#include <algorithm>
#include <memory>

#include "common/app_error.h"
#include "common/input_file.h"
#include "common/text_line_start.h"
#include "common/viewed_file.h"
#include "records/file_conversion.h"
#include "veltrane/veltrane_format.h"
#include "veltrane/veltrane_formatter.h"
#include "veltrane/veltrane_message_reader.h"
#include "veltrane/veltrane_record_lines.h"
#include "veltrane/veltrane_record_view.h"
#include "veltrane/veltrane_sequence.h"

namespace {

// Reads of this size go straight from the file to the buffer, past the
// read-ahead window.
constexpr std::int64_t kDumpChunk = 1 << 20;

}  // namespace

std::int64_t ConvertVeltraneFile(const std::string& path, ConverterOutputs& outputs,
                                 ConversionAccount& account,
                                 const std::function<bool(const AttemptScan&)>& drop_messages_if) {
  FileConversion conversion(path, outputs, account, VeltraneFormat());
  if (outputs.sink) outputs.sink->Begin(VeltraneSchema());
  BatchingSink<VeltraneRecordBatch> sink(outputs.sink);
  if (!conversion.Open()) {
    // The dump of no bytes still gives its last line.
    if (outputs.input_lines) outputs.input_lines->AppendHex({}, ',');
    return 0;
  }
  InputFile& file = conversion.Input();
  // The views read their lines again from the file when they show them,
  // while it is still the file that was converted.
  auto viewed = std::make_shared<ViewedFile>(path, account.file_stamp);
  auto lines = std::make_shared<VeltraneRecordLines>(viewed);
  const std::shared_ptr<const LineSource> record_lines = lines;
  const bool asks_progress = conversion.AsksProgress();
  // The dump only reads; the scan takes about eight times as long.
  const std::int64_t dump_work = conversion.Size() / 8;
  const std::int64_t work = dump_work + conversion.Size();

  // The dump: lines of the bytes read, made again from the file when shown.
  // Reading many lines at once gives the lines that reading one byte at a
  // time would: full lines of 16 bytes, then one of the 0 to 15 left.
  TextLineStart text_line_start;
  std::int64_t file_bytes = 0;
  {
    auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(kDumpChunk);
    for (;;) {
      const std::int64_t got = file.Read(chunk.get(), kDumpChunk);
      // A read that failed, or stopped short at a byte that cannot be read,
      // ends the conversion; the lines of the bytes read stay.
      if (got < 0 || file.FailedAt() >= 0) {
        if (got > 0 && outputs.input_lines)
          outputs.input_lines->AppendFileHex(viewed, file_bytes, got, 16, ',');
        conversion.NoteReadFailure();
        account.file_bytes = file_bytes + std::max<std::int64_t>(got, 0);
        return 0;
      }
      if (!text_line_start.Decided())
        text_line_start.Feed({chunk.get(), static_cast<std::size_t>(got)});
      if (outputs.input_lines) outputs.input_lines->AppendFileHex(viewed, file_bytes, got, 16, ',');
      file_bytes += got;
      if (got < kDumpChunk) {
        // A last line of 0 bytes still counts.
        if (got % 16 == 0 && outputs.input_lines) outputs.input_lines->AppendHex({}, ',');
        break;
      }
      if (asks_progress && !conversion.MayContinue(file_bytes / 8, work)) break;
    }
  }

  account.file_bytes = file_bytes;

  // The scan. While the messages may still be dropped, a failure of the
  // ".log" waits for the end.
  if (drop_messages_if) conversion.HoldLogFailures();
  VeltraneMessage message;
  std::int64_t& records = account.records;
  std::int64_t message_bytes = 0;
  std::int64_t damaged = 0;
  VeltraneSequence sequence;
  for (std::int64_t position = 0, next_note = 0; !conversion.Cancelled();) {
    if (position >= next_note) {
      next_note = position + kProgressStep;
      lines->NoteScan(records, position);
      if (asks_progress && !conversion.MayContinue(dump_work + position, work)) break;
    }
    const std::int64_t damaged_before = damaged;
    const VeltraneRead read = ReadVeltraneMessageAt(file, position, message, damaged);
    if (damaged != damaged_before) {
      // The kind bytes tell the length of the message that was there.
      sequence.Candidate(position, VeltraneKindLength(file.At(position)));
    }
    if (read == VeltraneRead::kNone) {
      // No message starts before the next doubled kind byte.
      position = NextVeltraneCandidate(file, position + 1, next_note);
      continue;
    }
    if (read == VeltraneRead::kEndOfData || read == VeltraneRead::kReadError) break;
    // The ".log" first: a record it refuses is not counted, nor shown.
    if (records == 0) conversion.AppendLog(VeltraneHeader(message.kind));
    conversion.AppendLogWritten(kVeltraneLineCapacity,
                                [&](char* out) { return WriteVeltraneLine(out, message); });
    lines->NoteScan(records, position);
    lines->Found(records, message.kind);
    if (outputs.output_lines && !drop_messages_if) {
      if (records == 0)
        outputs.output_lines->AppendSource(record_lines, 0, 2);
      else
        outputs.output_lines->AppendSource(record_lines, records + 1, 1);
    }
    if (outputs.sink)
      sink.Add(message,
               sequence.Found(position, message.length, [&](std::int64_t from, std::int64_t to) {
                 for (std::int64_t at = from; at < to; ++at)
                   if (const std::int64_t length = VeltraneKindLength(file.FarAt(at)))
                     return length;
                 return std::int64_t{0};
               }));
    ++records;
    message_bytes += message.length;
    position += message.length;
  }
  sink.Flush();
  account.record_bytes = message_bytes;
  account.counts[kDamagedMessages] = damaged;
  // While the messages may still be dropped, the output view shows none of
  // them: they are shown once they are known to stay, the header line and
  // each message as they came.
  auto show_held_lines = [&] {
    if (drop_messages_if && outputs.output_lines && records != 0)
      outputs.output_lines->AppendSource(record_lines, 0, records + 1);
  };
  // A conversion stopped part-way keeps its lines and count, and no ".log".
  if (!conversion.EndReading()) {
    show_held_lines();
    return records;
  }
  if (drop_messages_if && records != 0 &&
      drop_messages_if({text_line_start.Found(), message_bytes, file_bytes})) {
    account.dropped[kDroppedVeltraneRecords] = records;
    account.no_log_reason = "the Veltrane messages were dropped";
    if (outputs.output_lines) outputs.output_lines->Clear();
    return 0;
  }
  show_held_lines();
  conversion.PlaceLog(records != 0);
  return records;
}
