#include "veltrane/veltrane_converter.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "common/app_error.h"
#include "common/input_file.h"
#include "common/text_file_writer.h"
#include "common/text_line_start.h"
#include "common/viewed_file.h"
#include "veltrane/veltrane_formatter.h"
#include "veltrane/veltrane_message_reader.h"
#include "veltrane/veltrane_record_lines.h"

namespace {

// Reads of this size go straight from the file to the buffer, past the
// read-ahead window.
constexpr std::int64_t kDumpChunk = 1 << 20;

// The ".log" as it is written beside the scan, made with its first line.
// While the messages may still be dropped, a failure of the file waits for
// the end.
class LogLines {
 public:
  LogLines(const std::string& path, bool may_be_dropped)
      : path_(path), may_be_dropped_(may_be_dropped) {}

  template <class Write>
  void Add(std::size_t max_size, Write write) {
    if (path_.empty() || failure_) return;
    try {
      if (!file_) file_.emplace(path_);
      file_->AppendWritten(max_size, write);
    } catch (const AppError& error) {
      if (!may_be_dropped_) throw;
      failure_ = error;
      file_.reset();
    }
  }
  bool Asked() const { return !path_.empty(); }
  // Puts the file in place, once `before_placing` has not raised; false
  // when a file of its name was kept. Raises a failure kept for the end.
  bool Commit(os_file::Placement placement, const std::function<void()>& before_placing) {
    if (failure_) throw *failure_;
    if (!file_) return true;
    file_->Finish();
    if (before_placing) before_placing();
    return file_->Commit(placement);
  }

 private:
  const std::string& path_;
  bool may_be_dropped_;
  std::optional<TextFileWriter> file_;
  std::optional<AppError> failure_;
};

}  // namespace

std::int64_t ConvertVeltraneFile(const std::string& path, ConverterOutputs& outputs,
                                 ConversionAccount& account,
                                 const std::function<bool(const VeltraneScan&)>& give_way) {
  account.Start(Converter::kVeltrane);
  if (outputs.sink) outputs.sink->BeginVeltrane();
  InputFile file(path);
  if (!file.IsOpen()) {
    account.OpenFailed(os_file::LastErrorText());
    // The dump of no bytes still gives its last line.
    if (outputs.input_lines) outputs.input_lines->AppendHex({}, ',');
    return 0;
  }
  // The views read their lines again from the file when they show them,
  // while it is still the file that was converted.
  account.file_stamp = FileStamp::Of(path);
  auto viewed = std::make_shared<ViewedFile>(path, account.file_stamp);
  auto lines = std::make_shared<VeltraneRecordLines>(viewed);
  const std::shared_ptr<const LineSource> record_lines = lines;
  const bool listened = outputs.progress && outputs.progress->Listened();
  // The size seen at the start is converted: a file that a logger still
  // writes to is read no further, and the account says that it grew.
  std::int64_t size = std::max<std::int64_t>(file.Size(), 0);
  if (outputs.size_limit >= 0) size = std::min(size, outputs.size_limit);
  file.LimitTo(size);
  // The dump only reads; the scan takes about eight times as long.
  const std::int64_t dump_work = size / 8;
  const std::int64_t work = dump_work + size;
  auto read_failed = [&] {
    account.read_error_offset = file.FailedAt();
    account.read_error = file.FailureReason();
    account.no_log_reason = "the file could not be read";
  };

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
        read_failed();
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
      if (listened && !outputs.GoOn(file_bytes / 8, work)) break;
    }
  }

  account.file_bytes = file_bytes;

  // The scan.
  LogLines log(outputs.log_path, static_cast<bool>(give_way));
  VeltraneMessage message;
  std::int64_t& records = account.records;
  std::int64_t message_bytes = 0;
  std::int64_t damaged = 0;
  bool read_error = false;
  for (std::int64_t position = 0, next_note = 0; !outputs.Cancelled();) {
    if (position >= next_note) {
      next_note = position + kProgressStep;
      lines->NoteScan(records, position);
      if (listened && !outputs.GoOn(dump_work + position, work)) break;
    }
    const VeltraneRead read = ReadVeltraneMessageAt(file, position, message, damaged);
    if (read == VeltraneRead::kNone) {
      ++position;
      continue;
    }
    if (read == VeltraneRead::kEndOfData) break;
    if (read == VeltraneRead::kReadError) {
      read_error = true;
      break;
    }
    // The ".log" first: a record it refuses is not counted, nor shown.
    if (records == 0) {
      const std::string_view header = VeltraneHeader(message.kind);
      log.Add(header.size(),
              [&](char* out) { return std::copy(header.begin(), header.end(), out); });
    }
    log.Add(kVeltraneLineCapacity, [&](char* out) { return WriteVeltraneLine(out, message); });
    lines->NoteScan(records, position);
    lines->Found(records, message.kind);
    if (outputs.output_lines) {
      if (records == 0)
        outputs.output_lines->AppendSource(record_lines, 0, 2);
      else
        outputs.output_lines->AppendSource(record_lines, records + 1, 1);
    }
    if (outputs.sink) outputs.sink->Record(message);
    ++records;
    message_bytes += message.length;
    position += message.length;
  }
  account.file_bytes = file_bytes;
  account.record_bytes = message_bytes;
  account.damaged_messages = damaged;
  if (read_error) {
    read_failed();
    return records;
  }
  account.file_grew = file.Size() > size;
  file.Close();
  // A conversion stopped part-way keeps its lines and count, and no ".log".
  if (outputs.Cancelled()) {
    account.no_log_reason = "the conversion was cancelled";
    return records;
  }
  if (give_way && records != 0 && give_way({text_line_start.Found(), message_bytes, file_bytes})) {
    account.dropped_veltrane_records = records;
    account.no_log_reason = "the Veltrane messages were dropped";
    if (outputs.output_lines) outputs.output_lines->Clear();
    return 0;
  }
  if (records == 0) {
    account.no_log_reason = "no record was found";
  } else if (!log.Asked()) {
    account.no_log_reason = "none was asked for";
  } else if (!log.Commit(outputs.log_placement, outputs.before_placing_log)) {
    account.log_existed = true;
    account.no_log_reason = outputs.log_path + " exists";
  } else {
    account.log_path = outputs.log_path;
  }
  return records;
}
