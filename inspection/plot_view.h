#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exploration/wind_envelope.h"

class RecordMap;

// What the quick-look plot of the wind shows, in pixels, whatever draws
// it: the records in sight, a column of ranges per pixel of the plot (a
// wide span from the envelope's blocks, a narrow one read again from the
// file), a lane per quantity that the records have with its scale, and
// what the pointer does: the wheel zooms about it, a drag pans, a double
// click shows all, a click chooses the record under it. The labels take
// the plot's left kLabelWidth pixels.
class PlotView {
 public:
  // Spans of at most this many records are read again from the file.
  static constexpr std::int64_t kMostReadRecords = 200000;
  static constexpr int kLabelWidth = 60;
  // Pixels under the lanes, for the line that names the span.
  static constexpr int kFooterHeight = 16;

  // One lane: the channel it shows, its top and height, and the least and
  // greatest value in sight (Empty when none is).
  struct Lane {
    int channel = 0;
    int top = 0;
    int height = 0;
    WindEnvelope::Range scale;
  };

  explicit PlotView(const RecordMap& map);

  // The size of the whole plot, the labels included.
  void Resize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Pixels of the plot right of the labels, at least 1.
  int PlotWidth() const;

  // The records in sight: from `first`, `count` of them, held to the
  // records (at least 10 of them in sight, or all where fewer).
  void ShowSpan(double first, double count);
  double First() const { return first_; }
  double Count() const { return count_; }
  // Marks `record` as the current one, brought into sight when outside.
  void SetCurrent(std::int64_t record);
  std::int64_t Current() const { return current_; }
  // The record under x-coordinate `x`.
  std::int64_t RecordAtX(int x) const;
  // The x-coordinate of the current record's mark; none when out of sight.
  std::optional<int> CurrentX() const;

  // The ranges in each pixel column of the plot, worked out again when the
  // span or the width has changed.
  const std::vector<WindEnvelope::Ranges>& Columns();
  // The lanes, each scaled to its values in sight.
  std::vector<Lane> Lanes();
  // The y-coordinate of `value` in `lane`.
  static int YOf(const Lane& lane, float value);
  // Whether few enough records are in sight to join each to the next.
  bool Joined() const { return count_ < static_cast<double>(columns_.size()); }
  // "records 0 to 99 of 100".
  std::string SpanText() const;

  // The wheel at x-coordinate `x`, turned away from the user (`in`: zooms
  // in) or toward.
  void Wheel(int x, bool in);
  // The button pressed, moved and released at x-coordinate `x`: Move
  // pans once the pointer has moved a few pixels (true then), Release gives
  // the record clicked where it did not.
  void Press(int x);
  bool Move(int x);
  std::optional<std::int64_t> Release(int x);
  // Shows all the records.
  void ShowAll();

 private:
  const RecordMap& map_;
  int width_ = 1;
  int height_ = 1;
  double first_ = 0;
  double count_ = 1;
  std::int64_t current_ = -1;
  std::vector<WindEnvelope::Ranges> columns_;
  double columns_first_ = -1;
  double columns_count_ = -1;
  int columns_width_ = -1;
  bool pressed_ = false;
  bool dragged_ = false;
  int press_x_ = 0;
  double press_first_ = 0;
};
