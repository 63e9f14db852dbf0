#include "zelnar/zelnar_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "common/input_file.h"
#include "conversion/record_sink.h"
#include "zelnar/zelnar_decoder.h"
#include "zelnar/zelnar_settings.h"

namespace {

constexpr int kSeparatorByte = 0xBA;

// The input file as the reader reads it: the byte at an explicit offset, or
// none past the end, served from large chunks read ahead.
class ByteStream {
 public:
  explicit ByteStream(const std::string& path) : file_(path) {}

  bool IsOpen() const { return file_.IsOpen(); }

  // The size of the file, or -1 when it cannot be told.
  std::int64_t Size() const { return file_.Size(); }

  // The byte at `offset`, or -1 when the file holds none there or cannot
  // be read.
  int At(std::int64_t offset) {
    auto index = static_cast<std::uint64_t>(offset - start_);
    if (index < size_) return chunk_[index];
    return Fill(offset);
  }

  // The bytes from `offset` on that are at hand without another read: at
  // least one, unless the file holds none there.
  std::span<const std::uint8_t> Ahead(std::int64_t offset) {
    if (At(offset) < 0) return {};
    auto index = static_cast<std::size_t>(offset - start_);
    return {chunk_.get() + index, static_cast<std::size_t>(size_) - index};
  }

  void Close() { file_.Close(); }

 private:
  static constexpr std::int64_t kChunkSize = 1 << 20;

  int Fill(std::int64_t offset) {
    size_ = 0;
    if (!chunk_) {
      // A small file needs no more than its size.
      std::int64_t size = file_.Size();
      chunk_size_ = size < 0 ? kChunkSize : std::clamp<std::int64_t>(size, 4096, kChunkSize);
      chunk_ =
          std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(chunk_size_));
    }
    if (file_.Seek(offset, InputFile::Origin::kStart) < 0) return -1;
    std::int64_t got = file_.Read(chunk_.get(), chunk_size_);
    if (got <= 0) return -1;
    start_ = offset;
    size_ = static_cast<std::uint64_t>(got);
    return chunk_[0];
  }

  InputFile file_;
  std::unique_ptr<std::uint8_t[]> chunk_;
  std::int64_t chunk_size_ = 0;
  std::int64_t start_ = 0;
  std::uint64_t size_ = 0;
};

// The offset of the first 0xBA at or after `offset`, or -1 when the file
// ends first.
std::int64_t FindSeparatorByte(ByteStream& stream, std::int64_t offset) {
  for (;;) {
    std::span<const std::uint8_t> ahead = stream.Ahead(offset);
    if (ahead.empty()) return -1;
    const void* found = std::memchr(ahead.data(), kSeparatorByte, ahead.size());
    if (found) return offset + (static_cast<const std::uint8_t*>(found) - ahead.data());
    offset += static_cast<std::int64_t>(ahead.size());
  }
}

// Cuts the records from `start` on, frame by frame: for each complete frame
// its hex line goes to ReInFile, then the decoder gets the payload buffer.
// Ends where the file ends, or where a frame steps over the frame length.
// Each record also goes to the main state's Sink, when one is set; frames
// cut short, too long or stepping over are counted in its Account.
void FrameRecords(MainState& main, ByteStream& stream, std::int64_t start,
                  std::int64_t frame_length, const ZelnarDecoder& decoder) {
  // Not cleared between frames: a short frame leaves the bytes of earlier
  // frames past its own. A frame of more than 32 payload bytes keeps its
  // first 32.
  std::uint8_t payload[kZelnarPayloadSize] = {};
  std::size_t payload_index = 0;
  std::int64_t consumed = 0;  // units: 2 for a separator, 1 for a payload byte
  for (std::int64_t position = start;;) {
    int byte = stream.At(position);
    if (byte < 0) {
      if (consumed != 0) main.Account.cut_frames = 1;
      return;
    }
    if (byte != kSeparatorByte) {
      // A run of payload bytes up to the next 0xBA, taken whole as long as
      // it stays inside the frame: the same as taking them one by one.
      std::span<const std::uint8_t> ahead = stream.Ahead(position);
      auto limit =
          static_cast<std::size_t>(std::min<std::uint64_t>(ahead.size(), frame_length - consumed));
      const void* stop = std::memchr(ahead.data(), kSeparatorByte, limit);
      std::size_t run =
          stop ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(stop) - ahead.data())
               : limit;
      if (payload_index < kZelnarPayloadSize)
        std::memcpy(payload + payload_index, ahead.data(),
                    std::min(run, kZelnarPayloadSize - payload_index));
      payload_index += run;
      consumed += static_cast<std::int64_t>(run);
      position += static_cast<std::int64_t>(run);
    } else {
      int follower = stream.At(++position);
      if (follower < 0) {
        main.Account.cut_frames = 1;
        return;
      }
      if (follower == kSeparatorByte) {
        ++position;
        consumed += 2;
      } else {
        // A payload 0xBA; its follower is read again as the next unit.
        if (payload_index < kZelnarPayloadSize) payload[payload_index] = kSeparatorByte;
        ++payload_index;
        ++consumed;
      }
    }
    if (consumed < frame_length) continue;
    // A separator met one unit before the end steps over the frame length;
    // the count only grows, so that frame could never complete.
    if (consumed > frame_length) {
      main.Account.overstepped_frames = 1;
      return;
    }
    main.ReInFile.AppendHex({payload, std::min(payload_index, kZelnarPayloadSize)}, ' ');
    if (payload_index > kZelnarPayloadSize) ++main.Account.long_frames;
    consumed = 0;
    payload_index = 0;
    decoder.Decode(main, payload);
    // A frame's units are its bytes: it began frame_length bytes back.
    if (main.Sink) main.Sink->ZelnarRecord(position - frame_length, decoder, payload);
  }
}

}  // namespace

void ConvertZelnarFile(MainState& main) {
  main.ZelnarHeaderPending = true;
  ConversionAccount& account = main.Account;
  account.Start(Converter::kZelnar);
  ByteStream ZelnarStream(main.FileName);
  if (!ZelnarStream.IsOpen()) {
    account.open_error = os_file::LastErrorText();
    account.no_log_reason = "the file could not be opened";
    return;
  }
  account.file_bytes = std::max<std::int64_t>(ZelnarStream.Size(), 0);
  // Header scan: the second 0xBA of the file, wherever it lies.
  const std::int64_t first = FindSeparatorByte(ZelnarStream, 0);
  const std::int64_t second = first < 0 ? -1 : FindSeparatorByte(ZelnarStream, first + 1);
  // Length discovery: T - S + 1, with T the first 0xBA after S.
  const std::int64_t next = second < 0 ? -1 : FindSeparatorByte(ZelnarStream, second + 1);
  if (next < 0) {
    account.no_log_reason = "the file ends before the frame length is known";
    return;
  }
  const std::int64_t frame_length = next - second + 1;

  main.ReBuffer.Clear();
  try {
    main.ReBuffer.LoadFromFile(main.FileName);
  } catch (...) {
    // The settings then take their defaults.
  }
  // ReBuffer stays as loaded for the whole conversion, so its settings are
  // read once instead of once per record; the lines are the same.
  const ZelnarDecoder decoder(ReadZelnarSettings(main.ReBuffer));

  // The ".log" is written beside the framing as the output lines fill up,
  // and takes its place at the end; an error drops it.
  struct CancelSaveOnError {
    LineList& lines;
    ~CancelSaveOnError() { lines.CancelSave(); }
  } cancel{main.ReOutFile};
  if (main.SaveLog) main.ReOutFile.BeginSave(main.OutputPath());
  if (main.Sink) main.Sink->BeginZelnar(decoder);
  // With a well-formed file the framing starts on the first byte of the
  // separator that ends the header.
  const std::int32_t count_before = main.RecordCount;
  FrameRecords(main, ZelnarStream, second - 1, frame_length, decoder);
  ZelnarStream.Close();
  account.records = main.RecordCount - count_before;
  account.record_bytes = account.records * frame_length;
  if (!main.SaveLog) {
    account.no_log_reason = "none was asked for";
    return;
  }
  main.ReOutFile.FinishSave();
  account.log_path = main.OutputPath();
}
