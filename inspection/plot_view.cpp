/*
 * Keeps a span of records in sight as fractional numbers and turns it into pixel columns, lanes
 * and pointer positions. Zooming, panning and bringing a record into sight all go through
 * ShowSpan, which holds the span to the records. Nothing is worked out then: Columns() compares
 * the span and width with those of its last result and rebuilds when they differ, and Lanes()
 * scales itself from those columns. A drag or click runs Press, Move, Release, sharing the pressed
 * and dragged flags.
 */
#include "inspection/plot_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "exploration/record_map.h"

PlotView::PlotView(const RecordMap& map) : map_(map) {
  ShowSpan(0, static_cast<double>(map_.Records()));
}

void PlotView::Resize(int width, int height) {
  width_ = width;
  height_ = height;
}

int PlotView::PlotWidth() const { return std::max(1, width_ - kLabelWidth - 4); }

void PlotView::ShowSpan(double first, double count) {
  const auto records = static_cast<double>(std::max<std::int64_t>(map_.Records(), 1));
  // The count is settled first because the limit on `first` depends on it: with 100 records, a
  // span of 20 from 95 becomes 80 to 100.
  count_ = std::clamp(count, std::min(records, 10.0), records);
  first_ = std::clamp(first, 0.0, records - count_);
}

void PlotView::SetCurrent(std::int64_t record) {
  current_ = record;
  // A record out of sight lands mid-span: 500 with 100 in sight gives 450 to 550, unless an end of
  // the records stops it.
  if (record >= 0 && (record < first_ || record >= first_ + count_))
    ShowSpan(static_cast<double>(record) - count_ / 2, count_);
}

std::int64_t PlotView::RecordAtX(int x) const {
  const double at = first_ + (x - kLabelWidth) * count_ / PlotWidth();
  return std::clamp<std::int64_t>(static_cast<std::int64_t>(at), 0,
                                  std::max<std::int64_t>(map_.Records() - 1, 0));
}

std::optional<int> PlotView::CurrentX() const {
  if (current_ < first_ || current_ >= first_ + count_) return std::nullopt;
  return kLabelWidth + static_cast<int>((current_ - first_) * PlotWidth() / count_);
}

const std::vector<WindEnvelope::Ranges>& PlotView::Columns() {
  const int width = PlotWidth();
  if (columns_first_ == first_ && columns_count_ == count_ && columns_width_ == width)
    return columns_;
  columns_.assign(static_cast<std::size_t>(width), WindEnvelope::Ranges());
  const auto first = static_cast<std::int64_t>(first_);
  const auto last =
      std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(first_ + count_)), map_.Records());
  auto column_of = [&](std::int64_t record) {
    // The first record is rounded down, so it can lie before a fractional `first_` and would give
    // a negative column without the clamp.
    return std::clamp(static_cast<int>((static_cast<double>(record) - first_) * width / count_), 0,
                      width - 1);
  };
  if (last - first <= kMostReadRecords) {
    // A narrow span: every record, read again.
    map_.Visit(first, last - first, [&](const RecordRow& row) {
      WindEnvelope::Ranges& ranges = columns_[static_cast<std::size_t>(column_of(row.record))];
      for (int c = 0; c < WindEnvelope::kChannels; ++c)
        if (!std::isnan(row.values[c])) ranges.channel[c].Take(row.values[c]);
      return true;
    });
  } else {
    // A wide one: the blocks under each column.
    for (int x = 0; x < width; ++x) {
      const auto from = static_cast<std::int64_t>(first_ + x * count_ / width);
      const auto to = static_cast<std::int64_t>(first_ + (x + 1) * count_ / width);
      // A column narrower than one record still asks for one.
      columns_[static_cast<std::size_t>(x)] = map_.Envelope().Over(from, std::max(to, from + 1));
    }
  }
  columns_first_ = first_;
  columns_count_ = count_;
  columns_width_ = width;
  return columns_;
}

std::vector<PlotView::Lane> PlotView::Lanes() {
  const auto& columns = Columns();
  std::vector<Lane> lanes;
  // A lane for each quantity that the records have.
  for (int c = 0; c < WindEnvelope::kChannels; ++c)
    if (!map_.Channels()[static_cast<std::size_t>(c)].empty()) lanes.push_back({c, 0, 0, {}});
  const int height =
      std::max(1, (height_ - kFooterHeight) / std::max(1, static_cast<int>(lanes.size())));
  for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
    lanes[lane].top = static_cast<int>(lane) * height;
    lanes[lane].height = height;
    for (const auto& column : columns) lanes[lane].scale.Take(column.channel[lanes[lane].channel]);
  }
  return lanes;
}

int PlotView::YOf(const Lane& lane, float value) {
  // The floor keeps a lane whose values are all equal from dividing by zero.
  const double spread = std::max(1e-6, static_cast<double>(lane.scale.high - lane.scale.low));
  return lane.top + 2 + static_cast<int>((lane.scale.high - value) / spread * (lane.height - 5));
}

std::string PlotView::SpanText() const {
  return "records " + std::to_string(static_cast<std::int64_t>(first_)) + " to " +
         std::to_string(static_cast<std::int64_t>(first_ + count_) - 1) + " of " +
         std::to_string(map_.Records());
}

void PlotView::Wheel(int x, bool in) {
  const double at = first_ + (x - kLabelWidth) * count_ / PlotWidth();
  const double factor = in ? 0.5 : 2.0;
  // The record under the pointer keeps its share of the span: at 25 of 0 to 100, zooming in gives
  // 12.5 to 62.5, still a quarter along.
  ShowSpan(at - (at - first_) * factor, count_ * factor);
}

void PlotView::Press(int x) {
  pressed_ = true;
  dragged_ = false;
  press_x_ = x;
  press_first_ = first_;
}

bool PlotView::Move(int x) {
  if (!pressed_) return false;
  const int moved = x - press_x_;
  if (std::abs(moved) > 3) dragged_ = true;
  if (!dragged_) return false;
  // Measured from the span at the press, not from the last move, so rounding and stops at the ends
  // don't add up. Once begun, a drag goes on even back within 3 pixels.
  ShowSpan(press_first_ - moved * count_ / PlotWidth(), count_);
  return true;
}

std::optional<std::int64_t> PlotView::Release(int x) {
  const bool click = pressed_ && !dragged_;
  // Cleared before any return, so that later moves don't pan.
  pressed_ = false;
  if (!click || map_.Records() == 0 || x < kLabelWidth) return std::nullopt;
  const std::int64_t record = RecordAtX(x);
  SetCurrent(record);
  return record;
}

void PlotView::ShowAll() { ShowSpan(0, static_cast<double>(map_.Records())); }
