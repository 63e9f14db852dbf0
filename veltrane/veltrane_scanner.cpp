#include <array>

#include "common/output_path.h"
#include "veltrane/veltrane.h"

namespace {

constexpr std::uint16_t kPolarKind = 0xB1B1;
constexpr std::uint16_t kUvwKind = 0xB2B2;
constexpr std::uint16_t kPolarAnalogueKind = 0xB3B3;
constexpr std::uint16_t kUvwAnalogueKind = 0xB4B4;
constexpr int kShortLength = 13;
constexpr int kLongLength = 23;
constexpr std::int64_t kDumpLinesPerRead = 4096;

// Little-endian 16-bit field at `offset`.
std::uint16_t Word(const std::uint8_t* bytes, int offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::int16_t SignedWord(const std::uint8_t* bytes, int offset) {
  return static_cast<std::int16_t>(Word(bytes, offset));
}

// Closes the file on every way out of a conversion.
struct CloseOnExit {
  InputFile& file;
  ~CloseOnExit() { file.Close(); }
};

}  // namespace

bool ChecksumMatches(const std::uint8_t* bytes, int count, std::uint8_t expected) {
  std::uint8_t sum = 0;
  for (int i = 0; i < count; ++i) sum ^= bytes[i];
  return sum == expected;
}

void TfrmVeltrane::ConvertVeltraneFile() {
  EndOfData = false;
  HeaderPending = true;
  FileHandle = InputFile(main_.FileName);
  CloseOnExit closer{FileHandle};
  DumpVeltraneInput();
  FileHandle.Seek(0, InputFile::Origin::kStart);
  for (;;) {
    int found = ReadVeltraneMessage();
    if (found < 0) break;
    if (found == 1) {
      ++main_.RecordCount;
      FormatVeltraneRecord();
      if (FileHandle.Seek(MessageLength, InputFile::Origin::kCurrent) < 0) break;
    } else if (FileHandle.Seek(1, InputFile::Origin::kCurrent) < 0) {
      break;
    }
  }
  FileHandle.Close();
  if (main_.RecordCount != 0) SaveConversionOutput(main_.ReOutFile, main_.FileName);
}

void TfrmVeltrane::DumpVeltraneInput() {
  // Reading many lines at once gives the lines that reading one byte at a
  // time would: full lines of 16 bytes, then one of the 0 to 15 left.
  static constexpr std::int64_t kChunk = kDumpLinesPerRead * 16;
  std::array<std::uint8_t, kChunk> bytes;
  for (;;) {
    std::int64_t got = FileHandle.Read(bytes.data(), kChunk);
    if (got < 0) got = 0;
    std::int64_t offset = 0;
    for (; offset + 16 <= got; offset += 16)
      main_.ReInFile.AppendHex({bytes.data() + offset, 16}, ',');
    if (got < kChunk) {
      main_.ReInFile.AppendHex({bytes.data() + offset, static_cast<std::size_t>(got - offset)}, ',');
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

bool TfrmVeltrane::ReadPolarMessage() { return ReadMessage(kShortLength, kPolarKind); }
bool TfrmVeltrane::ReadUvwMessage() { return ReadMessage(kShortLength, kUvwKind); }
bool TfrmVeltrane::ReadPolarAnalogueMessage() { return ReadMessage(kLongLength, kPolarAnalogueKind); }
bool TfrmVeltrane::ReadUvwAnalogueMessage() { return ReadMessage(kLongLength, kUvwAnalogueKind); }

bool TfrmVeltrane::ReadMessage(int length, std::uint16_t kind) {
  std::uint8_t bytes[kLongLength];
  std::int64_t got = FileHandle.Read(bytes, length);
  if (got != length) {
    // A 23-byte attempt that runs short only means that no 23-byte message
    // starts here: the position goes back and the scan moves on, so a
    // 13-byte message among the last 22 bytes is still found. A short
    // 13-byte attempt, or a failed read, ends the data.
    if (length == kLongLength && got >= kShortLength) {
      FileHandle.Seek(-got, InputFile::Origin::kCurrent);
      return false;
    }
    EndOfData = true;
    return false;
  }
  FileHandle.Seek(-length, InputFile::Origin::kCurrent);
  MessageLength = length;
  Kind = Word(bytes, 0);
  Status = Word(bytes, 2);
  if (kind == kPolarKind || kind == kPolarAnalogueKind) {
    Dir = Word(bytes, 4);
    Mag = Word(bytes, 6);
  } else {
    U = SignedWord(bytes, 4);
    V = SignedWord(bytes, 6);
  }
  W = SignedWord(bytes, 8);
  Sos = Word(bytes, 10);
  if (length == kLongLength) {
    An1 = SignedWord(bytes, 12);
    An2 = SignedWord(bytes, 14);
    An3 = SignedWord(bytes, 16);
    An4 = SignedWord(bytes, 18);
    Prt = SignedWord(bytes, 20);
  }
  ChecksumByte = bytes[length - 1];
  return Kind == kind && ChecksumMatches(bytes, length - 1, ChecksumByte);
}
