#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/line_list.h"
#include "common/sparse_index.h"
#include "common/viewed_file.h"

// The hex lines of the records of a Zelnar file, one per complete frame,
// made again from the file when they are shown: a sparse index of where the
// frames begin, and the framing from the nearest one on. The reader notes
// each frame as it finds it.
class ZelnarFrameLines : public LineSource {
 public:
  ZelnarFrameLines(std::shared_ptr<const ViewedFile> file, std::int64_t frame_length);

  // Notes the next frame, which began at `start`.
  void Add(std::int64_t start) {
    index_.Note(count_, start);
    ++count_;
  }
  std::int64_t Count() const { return count_; }

  std::int64_t Length(std::int64_t line) const override;
  std::size_t Read(std::int64_t line, std::int64_t from, char* out,
                   std::size_t capacity) const override;

 private:
  const std::string& Render(std::int64_t line) const;

  std::shared_ptr<const ViewedFile> file_;
  std::int64_t frame_length_;
  SparseIndex index_;
  std::int64_t count_ = 0;
  // The line made last.
  mutable std::int64_t rendered_line_ = -1;
  mutable std::string rendered_;
};
