#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class RecordMap;

// What an inspector of a converted file has chosen, and what its status
// line says: a record, a byte or a stretch outside the records, each
// highlighting a span of bytes. The windows call these on their buttons,
// clicks and "Go to" answers and then show what is chosen. Once the file
// has changed since its conversion, nothing is chosen any more and the
// status says so.
class Inspection {
 public:
  // What a choice changed for the window to show.
  enum class Shown {
    kNothing,  // nothing: the choice was out of range
    kStatus,   // the status line alone
    kChoice,   // the record, the stretch, the highlight and the status
    kChanged,  // the file has changed: the status line alone shows
  };

  explicit Inspection(std::shared_ptr<const RecordMap> map);

  const RecordMap& Map() const { return *map_; }
  const std::shared_ptr<const RecordMap>& SharedMap() const { return map_; }

  // The first choice: record 0, or where there is none a status that says
  // so.
  Shown Open();
  // Chooses record `record`: its bytes highlighted.
  Shown SelectRecord(std::int64_t record);
  // Chooses byte `offset`: the record that holds it, or its stretch.
  Shown SelectByte(std::int64_t offset);
  // Chooses stretch `index` outside the records: its bytes highlighted.
  Shown SelectStretch(std::int64_t index);
  // A place of the file chosen roughly (on the overview of the stretches):
  // the stretch that holds it or the next, or else the byte.
  Shown SelectNear(std::int64_t offset);
  // The stretch after, or before, the one chosen, or else the place chosen
  // last (the stretches lie between the records: the first that ends after
  // the place is the one after it).
  Shown NextStretch();
  Shown PreviousStretch();
  // "Go to" answers as typed (see ParseNumber).
  Shown GoToOffset(std::string_view text);
  Shown GoToRecord(std::string_view text);

  std::int64_t Record() const { return record_; }    // -1 for none
  std::int64_t Stretch() const { return stretch_; }  // -1 for none
  // The bytes highlighted: from HighlightOffset() (-1 for none) on.
  std::int64_t HighlightOffset() const { return highlight_offset_; }
  std::int64_t HighlightLength() const { return highlight_length_; }
  // The byte to bring into sight after the highlight's first.
  std::int64_t ShownByte() const { return shown_byte_; }
  // The byte looked at last.
  std::int64_t Place() const { return place_; }
  const std::string& Status() const { return status_; }
  // Whether the file had changed at the last choice.
  bool Changed() const { return changed_; }

  // "Inspect run1.dat - PRODUCT".
  std::string Title(std::string_view product) const;
  // "Veltrane: 4 records, 24 bytes outside them in 3 stretches".
  std::string Summary() const;
  // The questions of "Go to offset…" and "Go to record…", and the answers
  // they propose.
  std::string OffsetQuestion() const;
  std::string RecordQuestion() const;
  std::string ProposedOffset() const;
  std::string ProposedRecord() const;

  // An offset or record number as typed: decimal, or hex after "0x", with
  // blanks around; none for anything else or a number below 0.
  static std::optional<std::int64_t> ParseNumber(std::string_view text);

 private:
  // Once the file has changed: the status says so; true then.
  bool CheckChanged();
  std::string StretchText(std::int64_t index) const;

  std::shared_ptr<const RecordMap> map_;
  std::int64_t record_ = -1;
  std::int64_t stretch_ = -1;
  std::int64_t highlight_offset_ = -1;
  std::int64_t highlight_length_ = 0;
  std::int64_t shown_byte_ = -1;
  std::int64_t place_ = 0;
  std::string status_;
  bool changed_ = false;
};
