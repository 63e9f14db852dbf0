/*
 * Describes Zelnar files to the rest of the program: how they are recognised, what their counts
 * are called, how they are converted and how their records are read again. The format object holds
 * no data of its own and passes the work on to the framing, recognition and conversion functions.
 * For reading again it makes a cursor, which cuts frames from a known place, decodes each with the
 * schema's decoder and hands the resulting views to the caller.
 */
#include "zelnar/zelnar_format.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "common/text_line_start.h"
#include "zelnar/zelnar_framing.h"
#include "zelnar/zelnar_reader.h"
#include "zelnar/zelnar_recognition.h"

namespace {

// Frames are cut again from a known record with the payload buffer as it
// was there, as the conversion cut them, and decoded by the schema's
// decoder.
static_assert(kZelnarPayloadSize <= kMostDecoderBytes);

class ZelnarCursor final : public RecordCursor {
 public:
  explicit ZelnarCursor(std::shared_ptr<const RecordDecoder> decoder)
      : decoder_(std::move(decoder)) {}

  void Read(InputFile& input, RecordPlace first, std::int64_t offset,
            std::span<const std::uint8_t> decoder_bytes,
            const std::function<std::int64_t(std::int64_t)>&,
            const std::function<bool(const RecordView&)>& use) const override {
    const std::int64_t frame_length = first.length;
    // Without a decoder or a positive frame length no frame can be cut and decoded, so `use` is
    // never called.
    if (!decoder_ || frame_length <= 0) return;
    std::uint8_t payload[kZelnarPayloadSize] = {};
    // Restores the payload bytes kept for the known record; the copy stops at the buffer's size,
    // and places beyond the kept bytes stay zero.
    std::copy_n(decoder_bytes.begin(), std::min(decoder_bytes.size(), sizeof payload), payload);
    FrameZelnarRecords(input, offset, frame_length, first.offset, payload,
                       [&](const std::uint8_t* bytes, std::size_t, std::int64_t start) {
                         bool go_on = true;
                         // `go_on` carries the caller's last answer out of the inner callback to
                         // the framing; when Decode gives no view it stays true.
                         decoder_->Decode(bytes, start, frame_length,
                                          [&](const RecordView& view) { go_on = use(view); });
                         return go_on;
                       });
  }

  StretchKind Lead() const override { return StretchKind::kConfigurationHeader; }
  StretchKind Between() const override { return StretchKind::kDroppedFrames; }
  StretchKind Tail(const ConversionAccount& account) const override {
    // The account covers the whole conversion: one counted cut frame is enough to call the tail a
    // cut frame, otherwise it is put down to dropped frames.
    return account.Count(kCutFrames) > 0 ? StretchKind::kCutFrame : StretchKind::kDroppedFrames;
  }

  // Frames dropped between records: one that stepped over the frame
  // length, or that no separator follows.
  std::string Describe(const ViewedFile& file, RecordPlace first, std::int64_t offset,
                       std::int64_t length, StretchKind kind,
                       std::int64_t file_bytes) const override {
    // Only dropped frames have a wording of their own here; other kinds take the general one.
    if (kind != StretchKind::kDroppedFrames)
      return RecordCursor::Describe(file, first, offset, length, kind, file_bytes);
    // The fault is found by looking at the bytes again, which needs the input; without it the text
    // falls back to the missing separator.
    if (InputFile* input = file.Input())
      return ZelnarFrameFaultText(DroppedFrameFault(*input, offset, first.length));
    return ZelnarFrameFaultText(ZelnarFrameFault::kNoSeparatorAfter);
  }

 private:
  // Shared, so the decoder lives at least as long as the cursor, even if the schema it came from
  // is gone.
  std::shared_ptr<const RecordDecoder> decoder_;
};

constexpr FormatCount kZelnarCounts[] = {
    {kCutFrames, FormatCount::Role::kDamaged, "frame", "frames", " cut short by the end"},
    {kLongFrames, FormatCount::Role::kDamaged, "frame", "frames", " over 32 payload bytes"},
    {kOversteppedFrames, FormatCount::Role::kDetail, "frame", "frames",
     " stepping over the frame length"},
};

class Zelnar final : public AnemometerFormat {
 public:
  std::string Name() const override { return "Zelnar"; }
  std::string Key() const override { return "zelnar"; }
  std::string FilterName() const override { return "Zelnar Binary files"; }
  std::string FilterPattern() const override { return "*.bny"; }
  std::string RecordsName() const override { return "Zelnar records"; }
  std::string NoRecordName() const override { return "no Zelnar frame"; }
  std::string ShownBy() const override { return "begins with a Zelnar configuration header"; }
  std::string LogBeginning() const override { return "Sa,Sb,"; }

  // A text configuration header: a first line of text (TextLineStart) and
  // after it the separator 0xBA 0xBA.
  bool Shows(std::span<const std::uint8_t> first_bytes) const override {
    // Both signs must lie within `first_bytes`: a header so long that its separator comes later,
    // or is split by the end of the span, is not shown as Zelnar.
    TextLineStart start;
    start.Feed(first_bytes);
    if (!start.Found()) return false;
    const std::uint8_t separator[] = {0xBA, 0xBA};
    return std::search(first_bytes.begin(), first_bytes.end(), std::begin(separator),
                       std::end(separator)) != first_bytes.end();
  }

  // Frames are found in almost any bytes: tried after the formats whose
  // records are checked.
  int AttemptRank() const override { return 1; }
  int AttemptCost() const override { return 8; }
  // Judges by the figures of a finished or running scan rather than by the header's separator, so
  // it can accept a file that Shows turned down.
  bool Claims(const AttemptScan& scan) const override {
    return RecognisablyZelnar(scan.begins_with_text_line, scan.record_bytes, scan.file_bytes);
  }
  std::string ClaimRule() const override {
    return "a first line of text, messages covering under half of it";
  }

  std::span<const FormatCount> Counts() const override { return kZelnarCounts; }

  // Takes a share of the schema's decoder; if the schema has none, the cursor is still made but
  // its Read gives no records.
  std::unique_ptr<RecordCursor> Cursor(const RecordSchema& schema) const override {
    return std::make_unique<ZelnarCursor>(schema.decoder);
  }

  // The callback for scans is left unnamed and unused: ConvertZelnarFile gets only the path, the
  // outputs and the account.
  std::int64_t Convert(const std::string& path, ConverterOutputs& outputs,
                       ConversionAccount& account,
                       const std::function<bool(const AttemptScan&)>&) const override {
    return ConvertZelnarFile(path, outputs, account);
  }
};

}  // namespace

const AnemometerFormat& ZelnarFormat() {
  // Made on the first call and kept until the program ends, so the address that schemas store as
  // their format stays valid and is the same for every caller.
  static const Zelnar format;
  return format;
}
