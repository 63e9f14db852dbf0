#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/line_list.h"
#include "common/scan_index.h"
#include "common/viewed_file.h"

// The output lines of a Veltrane conversion, made again from the file when
// they are shown: the column-header line of the first message's kind, then
// one data line per message. The converter notes where its scan stood now
// and then; a line is found again by scanning on from the nearest note.
class VeltraneRecordLines : public RenderedLineSource {
 public:
  explicit VeltraneRecordLines(std::shared_ptr<const ViewedFile> file);

  // The scan stands at `position`, and the next message it finds is message
  // `record` (from 0).
  void NoteScan(std::int64_t record, std::int64_t position) { index_.Note(record, position); }
  // Message `record`, of kind `kind`, was found: the lines now hold it.
  void Found(std::int64_t record, std::uint16_t kind) {
    if (record == 0) first_kind_ = kind;
    records_ = record + 1;
  }
  // Lines: the header and one per message, none without a message.
  std::int64_t Count() const { return records_ == 0 ? 0 : records_ + 1; }
  const ViewedFile* Viewed() const override { return file_.get(); }

 protected:
  const std::string& Rendered(std::int64_t line) const override;

 private:
  std::shared_ptr<const ViewedFile> file_;
  ScanIndex index_;
  std::int64_t records_ = 0;
  std::uint16_t first_kind_ = 0;
  // The line made last, and where the scan stood after its message.
  mutable std::int64_t rendered_line_ = -1;
  mutable std::string rendered_;
  mutable std::int64_t next_record_ = -1;
  mutable std::int64_t next_position_ = 0;
};
