#include <algorithm>
#include <memory>
#include <optional>

#include "conversion/record_sink.h"
#include "veltrane/veltrane.h"

namespace {

constexpr std::uint16_t kPolarKind = 0xB1B1;
constexpr std::uint16_t kUvwKind = 0xB2B2;
constexpr std::uint16_t kPolarAnalogueKind = 0xB3B3;
constexpr std::uint16_t kUvwAnalogueKind = 0xB4B4;
constexpr int kShortLength = 13;
constexpr int kLongLength = 23;
// Reads of this size go straight from the file to the buffer, past the
// read-ahead window.
constexpr std::int64_t kDumpChunk = 1 << 20;

// Little-endian 16-bit field at `offset`.
std::uint16_t Word(const std::uint8_t* bytes, int offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::int16_t SignedWord(const std::uint8_t* bytes, int offset) {
  return static_cast<std::int16_t>(Word(bytes, offset));
}

}  // namespace

bool ChecksumMatches(const std::uint8_t* bytes, int count, std::uint8_t expected) {
  std::uint8_t sum = 0;
  for (int i = 0; i < count; ++i) sum ^= bytes[i];
  return sum == expected;
}

void TfrmVeltrane::ConvertVeltraneFile() {
  EndOfData = false;
  HeaderPending = true;
  MessageBytes = 0;
  FileBytes = 0;
  DamagedMessages = 0;
  text_line_start_ = {};
  const std::int32_t count_before = main_.RecordCount;
  ConversionAccount& account = main_.Account;
  account.Start(Converter::kVeltrane);
  // Nobody else may open the file while it is converted; the earlier
  // conversion's view of a file lets go of it first.
  viewed_.reset();
  FileHandle = InputFile(main_.FileName, os_file::Share::kNone);
  if (!FileHandle.IsOpen()) account.open_error = os_file::LastErrorText();
  // The input view reads its lines again from the file when it shows them.
  viewed_ = std::make_shared<ViewedFile>(main_.FileName);
  // Every way out closes the file.
  struct Closer {
    InputFile& file;
    ~Closer() { file.Close(); }
  } closer{FileHandle};
  // The ".log" is written while the scan fills the output view; it takes
  // its place only at the end, and only when a record was found. An error
  // drops it.
  std::optional<LineList::PendingSave> save;
  if (main_.SaveLog) save.emplace(main_.ReOutFile.BeginSave(main_.OutputPath()));
  if (main_.Sink) main_.Sink->BeginVeltrane();
  // The dump only reads; the scan takes about eight times as long.
  dump_work_ = std::max<std::int64_t>(FileHandle.Size(), 0) / 8;
  work_ = dump_work_ + std::max<std::int64_t>(FileHandle.Size(), 0);
  DumpVeltraneInput();
  FileHandle.Seek(0, InputFile::Origin::kStart);
  for (std::int64_t next_report = 0; !main_.Cancelled;) {
    if (main_.Progress && FileHandle.Position() >= next_report) {
      next_report = FileHandle.Position() + kProgressStep;
      if (!main_.GoOn(dump_work_ + FileHandle.Position(), work_)) break;
    }
    int found = ReadVeltraneMessage();
    if (found < 0) break;
    if (found == 1) {
      ++main_.RecordCount;
      MessageBytes += MessageLength;
      FormatVeltraneRecord();
      if (main_.Sink) main_.Sink->VeltraneRecord(FileHandle.Position(), *this);
      if (FileHandle.Seek(MessageLength, InputFile::Origin::kCurrent) < 0) break;
    } else if (FileHandle.Seek(1, InputFile::Origin::kCurrent) < 0) {
      break;
    }
  }
  FileHandle.Close();
  account.records = main_.RecordCount - count_before;
  account.file_bytes = FileBytes;
  account.record_bytes = MessageBytes;
  account.damaged_messages = DamagedMessages;
  // A conversion stopped part-way keeps its lines and count, and no ".log".
  if (main_.Cancelled) {
    account.no_log_reason = "the conversion was cancelled";
    return;
  }
  if (GiveWayToZelnar && main_.RecordCount != count_before &&
      RecognisablyZelnar(text_line_start_.Found(), MessageBytes, FileBytes)) {
    account.dropped_veltrane_records = main_.RecordCount - count_before;
    account.no_log_reason = "the Veltrane messages were dropped";
    main_.RecordCount = count_before;
    main_.ReOutFile.Clear();
    return;
  }
  if (!account.open_error.empty()) {
    account.no_log_reason = "the file could not be opened";
  } else if (main_.RecordCount == 0) {
    account.no_log_reason = "no record was found";
  } else if (!save) {
    account.no_log_reason = "none was asked for";
  } else {
    save->Finish();
    account.log_path = main_.OutputPath();
  }
}

void TfrmVeltrane::DumpVeltraneInput() {
  // Reading many lines at once gives the lines that reading one byte at a
  // time would: full lines of 16 bytes, then one of the 0 to 15 left. The
  // lines show the bytes read, made again from the file when shown.
  if (!viewed_) viewed_ = std::make_shared<ViewedFile>(main_.FileName);
  auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(kDumpChunk);
  std::uint8_t* bytes = chunk.get();
  for (std::int64_t offset = FileHandle.Position();;) {
    std::int64_t got = FileHandle.Read(bytes, kDumpChunk);
    if (got < 0) got = 0;
    FileBytes += got;
    if (!text_line_start_.Decided()) text_line_start_.Feed({bytes, static_cast<std::size_t>(got)});
    main_.ReInFile.AppendFileHex(viewed_, offset, got, 16, ',');
    offset += got;
    if (main_.Progress && got == kDumpChunk && !main_.GoOn(offset / 8, work_)) return;
    if (got < kDumpChunk) {
      // A last line of 0 bytes still counts.
      if (got % 16 == 0) main_.ReInFile.AppendHex({}, ',');
      return;
    }
  }
}

int TfrmVeltrane::ReadVeltraneMessage() {
  bool found = false;
  try {
    found = ReadPolarMessage() || ReadUvwMessage() || ReadUvwAnalogueMessage() ||
            ReadPolarAnalogueMessage();
  } catch (...) {
    return -1;
  }
  if (EndOfData) return -1;
  return found ? 1 : 0;
}

bool TfrmVeltrane::ReadPolarMessage() { return ReadMessage<kShortLength, kPolarKind>(); }
bool TfrmVeltrane::ReadUvwMessage() { return ReadMessage<kShortLength, kUvwKind>(); }
bool TfrmVeltrane::ReadPolarAnalogueMessage() {
  return ReadMessage<kLongLength, kPolarAnalogueKind>();
}
bool TfrmVeltrane::ReadUvwAnalogueMessage() { return ReadMessage<kLongLength, kUvwAnalogueKind>(); }

template <int Length, std::uint16_t Kind_>
bool TfrmVeltrane::ReadMessage() {
  // The bytes are looked at where they lie in the read-ahead window; the
  // position does not move.
  const std::uint8_t* bytes = FileHandle.Peek(Length);
  std::uint8_t copy[Length];
  if (bytes == nullptr) {
    // Near the end, or after a failed read: read, then step back.
    std::int64_t got = FileHandle.Read(copy, Length);
    if (got > 0) FileHandle.Seek(-got, InputFile::Origin::kCurrent);
    if (got != Length) {
      // A 23-byte attempt with at least 13 bytes left only means that no
      // 23-byte message starts here: the scan moves on, so a 13-byte
      // message among the last 22 bytes is still found. Anything shorter,
      // or a failed read, ends the data.
      if (!(Length == kLongLength && got >= kShortLength)) EndOfData = true;
      return false;
    }
    bytes = copy;
  }
  MessageLength = Length;
  Kind = Word(bytes, 0);
  ChecksumByte = bytes[Length - 1];
  // The other fields are read only from the message found, so only a
  // message of this kind is decoded.
  if (Kind != Kind_) return false;
  if (!ChecksumMatches(bytes, Length - 1, ChecksumByte)) {
    ++DamagedMessages;
    return false;
  }
  Status = Word(bytes, 2);
  if constexpr (Kind_ == kPolarKind || Kind_ == kPolarAnalogueKind) {
    Dir = Word(bytes, 4);
    Mag = Word(bytes, 6);
  } else {
    U = SignedWord(bytes, 4);
    V = SignedWord(bytes, 6);
  }
  W = SignedWord(bytes, 8);
  Sos = Word(bytes, 10);
  if constexpr (Length == kLongLength) {
    An1 = SignedWord(bytes, 12);
    An2 = SignedWord(bytes, 14);
    An3 = SignedWord(bytes, 16);
    An4 = SignedWord(bytes, 18);
    Prt = SignedWord(bytes, 20);
  }
  return true;
}
