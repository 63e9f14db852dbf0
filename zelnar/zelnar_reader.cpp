#include "zelnar/zelnar_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "common/input_file.h"
#include "common/viewed_file.h"
#include "conversion/record_sink.h"
#include "zelnar/zelnar_decoder.h"
#include "zelnar/zelnar_frame_lines.h"
#include "zelnar/zelnar_framing.h"
#include "zelnar/zelnar_settings.h"

namespace {

// The settings look at no line past this one of the configuration buffer.
constexpr std::int64_t kBufferLines = 20;

// The offset of the first 0xBA at or after `offset`, or -1 when the file
// ends first or the conversion is stopped.
std::int64_t FindSeparatorByte(MainState& main, InputFile& file, std::int64_t offset,
                               std::int64_t size) {
  for (;;) {
    std::span<const std::uint8_t> ahead = file.Ahead(offset);
    if (ahead.empty() || (main.Progress && !main.GoOn(offset, size))) return -1;
    const void* found = std::memchr(ahead.data(), kZelnarSeparatorByte, ahead.size());
    if (found) return offset + (static_cast<const std::uint8_t*>(found) - ahead.data());
    offset += static_cast<std::int64_t>(ahead.size());
  }
}

}  // namespace

void ConvertZelnarFile(MainState& main) {
  main.ZelnarHeaderPending = true;
  ConversionAccount& account = main.Account;
  account.Start(Converter::kZelnar);
  InputFile ZelnarStream(main.FileName);
  if (!ZelnarStream.IsOpen()) {
    account.open_error = os_file::LastErrorText();
    account.no_log_reason = "the file could not be opened";
    return;
  }
  const std::int64_t size = std::max<std::int64_t>(ZelnarStream.Size(), 0);
  account.file_bytes = size;
  // Header scan: the second 0xBA of the file, wherever it lies.
  const std::int64_t first = FindSeparatorByte(main, ZelnarStream, 0, size);
  const std::int64_t second =
      first < 0 ? -1 : FindSeparatorByte(main, ZelnarStream, first + 1, size);
  // Length discovery: T - S + 1, with T the first 0xBA after S.
  const std::int64_t next =
      second < 0 ? -1 : FindSeparatorByte(main, ZelnarStream, second + 1, size);
  if (next < 0) {
    account.no_log_reason = main.Cancelled ? "the conversion was cancelled"
                                           : "the file ends before the frame length is known";
    return;
  }
  const std::int64_t frame_length = next - second + 1;

  // The buffer holds the lines that the settings look at, as a load of the
  // whole file would give them.
  main.ReBuffer.Clear();
  try {
    main.ReBuffer.LoadFromFile(main.FileName, kBufferLines);
  } catch (...) {
    // The settings then take their defaults.
  }
  // ReBuffer stays as loaded for the whole conversion, so its settings are
  // read once instead of once per record; the lines are the same.
  const ZelnarDecoder decoder(ReadZelnarSettings(main.ReBuffer));

  // The hex lines are made again from the file when they are shown.
  auto frames =
      std::make_shared<ZelnarFrameLines>(std::make_shared<ViewedFile>(main.FileName), frame_length);
  const std::shared_ptr<const LineSource> frame_lines = frames;
  // The ".log" is written beside the framing as the output lines come, and
  // takes its place at the end; an error drops it.
  std::optional<LineList::PendingSave> save;
  if (main.SaveLog) save.emplace(main.ReOutFile.BeginSave(main.OutputPath()));
  if (main.Sink) main.Sink->BeginZelnar(decoder);
  // Not cleared between frames: a short frame leaves the bytes of earlier
  // frames past its own.
  std::uint8_t payload[kZelnarPayloadSize] = {};
  // With a well-formed file the framing starts on the first byte of the
  // separator that ends the header.
  const std::int32_t count_before = main.RecordCount;
  std::int64_t next_report = 0;
  const ZelnarFramingEnd end =
      FrameZelnarRecords(ZelnarStream, second - 1, frame_length, payload,
                         [&](const std::uint8_t* bytes, std::size_t stored, std::int64_t start) {
                           frames->Add(start);
                           main.ReInFile.AppendSource(frame_lines, frames->Count() - 1, 1);
                           if (stored > kZelnarPayloadSize) ++account.long_frames;
                           decoder.Decode(main, bytes);
                           if (main.Sink) main.Sink->ZelnarRecord(start, decoder, bytes);
                           if (main.Progress && start >= next_report) {
                             next_report = start + kProgressStep;
                             return main.GoOn(start, size);
                           }
                           return true;
                         });
  ZelnarStream.Close();
  if (end == ZelnarFramingEnd::kCutShort) account.cut_frames = 1;
  if (end == ZelnarFramingEnd::kSteppedOver) account.overstepped_frames = 1;
  account.records = main.RecordCount - count_before;
  account.record_bytes = account.records * frame_length;
  // A conversion stopped part-way keeps its lines and count, and no ".log".
  if (main.Cancelled) {
    account.no_log_reason = "the conversion was cancelled";
    return;
  }
  if (!save) {
    account.no_log_reason = "none was asked for";
    return;
  }
  save->Finish();
  account.log_path = main.OutputPath();
}
