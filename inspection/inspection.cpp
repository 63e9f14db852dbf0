/*
 * Holds the state of a file inspection: the chosen record or damaged stretch, the highlighted
 * bytes, the byte to show and the status text. Typed text goes through ParseNumber and then to
 * SelectByte or SelectRecord, while the stretch commands turn a position into an index for
 * SelectStretch. Each of these three selectors first checks whether the file has changed, and the
 * returned Shown value tells the caller whether there is a new choice, only a status, a changed
 * file or nothing to do. A record and a stretch are never chosen together.
 */
#include "inspection/inspection.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "common/viewed_file.h"
#include "exploration/record_map.h"

namespace {

// to_chars writes lower-case digits, hence the pass that raises them. The buffer has room for the
// 16 digits of a 64-bit value and a sign.
std::string UpperHex(std::int64_t value) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value, 16).ptr;
  std::transform(text, end, text, [](char c) { return c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c; });
  return std::string(text, end);
}

std::string Number(std::int64_t value) { return std::to_string(value); }

// "13 bytes at offset 28 (0x1C)".
std::string BytesAt(std::int64_t length, std::int64_t offset) {
  return Number(length) + " bytes at offset " + Number(offset) + " (0x" + UpperHex(offset) + ")";
}

// `text` between double quotes.
std::string Quoted(std::string_view text) {
  // Starts as all quotes and overwrites the middle, so only the first and last remain.
  std::string quoted(text.size() + 2, '"');
  text.copy(quoted.data() + 1, text.size());
  return quoted;
}

bool Blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

Inspection::Inspection(std::shared_ptr<const RecordMap> map) : map_(std::move(map)) {}

// Drops the choice and highlight, since their offsets may no longer fit the file's bytes. The last
// place is kept, so ProposedOffset still answers with it.
bool Inspection::CheckChanged() {
  if (!map_->Changed()) return false;
  changed_ = true;
  record_ = -1;
  stretch_ = -1;
  highlight_offset_ = -1;
  highlight_length_ = 0;
  shown_byte_ = -1;
  status_ = ChangedFileText(map_->Path());
  return true;
}

Inspection::Shown Inspection::Open() {
  if (CheckChanged()) return Shown::kChanged;
  if (map_->Records() > 0) return SelectRecord(0);
  status_ = "No records were found in this file.";
  return Shown::kStatus;
}

Inspection::Shown Inspection::SelectRecord(std::int64_t record) {
  if (CheckChanged()) return Shown::kChanged;
  const RecordPlace place = map_->Place(record);
  // A negative offset means there is no such record; the previous choice and status stay as they
  // were.
  if (place.offset < 0) return Shown::kNothing;
  record_ = record;
  stretch_ = -1;
  highlight_offset_ = place.offset;
  highlight_length_ = place.length;
  shown_byte_ = place.offset;
  place_ = place.offset;
  status_ = "Record " + Number(record) + ": " + BytesAt(place.length, place.offset);
  return Shown::kChoice;
}

// Resolves an offset in three steps: the record that holds it, else the damaged stretch that holds
// it, else the single byte by itself. An offset outside the file changes only the status.
Inspection::Shown Inspection::SelectByte(std::int64_t offset) {
  if (CheckChanged()) return Shown::kChanged;
  if (offset < 0 || offset >= map_->FileBytes()) {
    status_ = "Offset " + Number(offset) + " lies outside the file.";
    return Shown::kStatus;
  }
  const std::string byte = "Byte " + Number(offset) + " (0x" + UpperHex(offset) + ")";
  const std::int64_t record = map_->RecordAt(offset);
  if (record >= 0) {
    const Shown shown = SelectRecord(record);
    // SelectRecord checks the file again, so it may report a change even though the check above
    // passed; that result is passed on untouched.
    if (shown != Shown::kChoice) return shown;
    status_ = byte + " is in record " + Number(record) + ".";
    // SelectRecord has set the place to the record's start. Putting the requested byte back makes
    // later stretch steps and the proposed offset start from there, while the view still shows the
    // record's start.
    place_ = offset;
    return shown;
  }
  place_ = offset;
  record_ = -1;
  const std::int64_t index = map_->Damage().Find(offset);
  if (index < 0) {
    stretch_ = -1;
    highlight_offset_ = offset;
    highlight_length_ = 1;
    shown_byte_ = offset;
    status_ = "Byte " + Number(offset) + " is in no record.";
    return Shown::kChoice;
  }
  const DamagedStretch stretch = map_->Damage().At(index);
  stretch_ = index;
  highlight_offset_ = stretch.offset;
  highlight_length_ = stretch.length;
  // Shows the requested byte rather than the start of the stretch, which may lie many rows away;
  // SelectStretch shows the start.
  shown_byte_ = offset;
  status_ = byte + " is in no record: " + StretchText(index);
  return Shown::kChoice;
}

Inspection::Shown Inspection::SelectStretch(std::int64_t index) {
  if (CheckChanged()) return Shown::kChanged;
  if (index < 0 || index >= map_->Damage().Count()) return Shown::kNothing;
  const DamagedStretch stretch = map_->Damage().At(index);
  stretch_ = index;
  record_ = -1;
  highlight_offset_ = stretch.offset;
  highlight_length_ = stretch.length;
  shown_byte_ = stretch.offset;
  place_ = stretch.offset;
  status_ = "Damage: " + StretchText(index);
  return Shown::kChoice;
}

// An index equal to the count means that no stretch ends after the offset, and the byte itself is
// chosen instead.
Inspection::Shown Inspection::SelectNear(std::int64_t offset) {
  const std::int64_t index = map_->Damage().FirstEndingAfter(offset);
  return index < map_->Damage().Count() ? SelectStretch(index) : SelectByte(offset);
}

Inspection::Shown Inspection::NextStretch() {
  // With a stretch chosen this steps by index; otherwise it searches from the last place, so
  // stepping also works after a record or byte was chosen. At the end the choice stays and
  // kNothing is returned.
  const std::int64_t index = stretch_ >= 0 ? stretch_ + 1 : map_->Damage().FirstEndingAfter(place_);
  return index < map_->Damage().Count() ? SelectStretch(index) : Shown::kNothing;
}

Inspection::Shown Inspection::PreviousStretch() {
  // Without a chosen stretch, the one before the first that ends after the place is taken. If that
  // first one is index 0, the result is -1 and nothing happens.
  const std::int64_t index =
      stretch_ >= 0 ? stretch_ - 1 : map_->Damage().FirstEndingAfter(place_) - 1;
  return index >= 0 ? SelectStretch(index) : Shown::kNothing;
}

Inspection::Shown Inspection::GoToOffset(std::string_view text) {
  if (const auto offset = ParseNumber(text)) return SelectByte(*offset);
  status_ = Quoted(text) + " is no offset.";
  return Shown::kStatus;
}

Inspection::Shown Inspection::GoToRecord(std::string_view text) {
  const auto record = ParseNumber(text);
  // Only the upper bound needs a test, because ParseNumber yields no negative values.
  if (record && *record < map_->Records()) return SelectRecord(*record);
  status_ = "There is no record " + Quoted(text) + ".";
  return Shown::kStatus;
}

// The index must be valid, as it is looked up without a check; both callers test it first.
// Stretches are numbered from 0 here, as records are.
std::string Inspection::StretchText(std::int64_t index) const {
  const DamagedStretch stretch = map_->Damage().At(index);
  return "stretch " + Number(index) + " of " + Number(map_->Damage().Count()) + ": " +
         BytesAt(stretch.length, stretch.offset) + ", " + map_->Describe(stretch);
}

std::string Inspection::Title(std::string_view product) const {
  // The name as the platform splits its paths, from UTF-8.
  const auto name = std::filesystem::path(std::u8string(map_->Path().begin(), map_->Path().end()))
                        .filename()
                        .u8string();
  return "Inspect " + std::string(name.begin(), name.end()) + " - " + std::string(product);
}

std::string Inspection::Summary() const {
  return ConverterName(map_->Kind()) + ": " + Number(map_->Records()) + " records, " +
         Number(map_->Damage().Bytes()) + " bytes outside them in " +
         Number(map_->Damage().Count()) + " stretches";
}

std::string Inspection::OffsetQuestion() const {
  return "Offset in the file (decimal, or hex after 0x), below " + Number(map_->FileBytes()) + ":";
}

std::string Inspection::RecordQuestion() const {
  return "Record number, from 0 to " + Number(map_->Records() - 1) + ":";
}

std::string Inspection::ProposedOffset() const { return Number(place_); }

std::string Inspection::ProposedRecord() const {
  // With no record chosen, record_ is -1 and the proposal becomes 0.
  return Number(std::max<std::int64_t>(record_, 0));
}

// Accepts decimal, or hex after "0x" or "0X", with blanks around it: " 28 " and "0x1C" both give
// 28. Empty text, a sign, trailing characters or a value too large for 64 bits give no number.
std::optional<std::int64_t> Inspection::ParseNumber(std::string_view text) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  int base = 10;
  // A bare "0x" is too short for the prefix and is read as decimal, where the leftover "x" makes
  // it fail below.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // No sign: from_chars takes a "-", which no offset has.
  if (text.empty() || text.front() == '-') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // from_chars stops quietly at the first character it cannot use, so "12abc" is refused only by
  // comparing the end.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}
