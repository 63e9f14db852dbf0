#pragma once

#include <cstddef>
#include <cstdint>

#include "common/line_list.h"

// The rows a line view shows, read by index. A view asks only for the rows
// it draws, so the rows can be far more than fit in memory as text.
class TextRows {
 public:
  virtual ~TextRows() = default;

  // Number of rows.
  virtual std::int64_t Count() const = 0;

  // Characters in row `index`, 0 outside the rows.
  virtual std::int64_t Length(std::int64_t index) const = 0;

  // Copies up to `capacity` characters of row `index` from character `from`
  // on into `out`; returns the number copied.
  virtual std::size_t Read(std::int64_t index, std::int64_t from, char* out,
                           std::size_t capacity) const = 0;

  // Checks that the rows still stand for what they were made from, before
  // a drawing; their count may drop then.
  virtual void Check() const {}
};

// The rows of a line list, read in place.
class LineListRows : public TextRows {
 public:
  explicit LineListRows(const LineList& lines) : lines_(lines) {}

  std::int64_t Count() const override { return lines_.Count(); }
  std::int64_t Length(std::int64_t index) const override { return lines_.Length(index); }
  std::size_t Read(std::int64_t index, std::int64_t from, char* out,
                   std::size_t capacity) const override {
    return lines_.Read(index, from, out, capacity);
  }
  void Check() const override { lines_.Check(); }

 private:
  const LineList& lines_;
};
