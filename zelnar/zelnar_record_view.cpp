/*
 * Answers column requests straight from the payload buffer, keeping no decoded values: the first
 * two columns are single bytes, and the decoder works out the rest on each call.
 */
#include "zelnar/zelnar_record_view.h"

#include "common/number_text.h"

std::optional<std::int64_t> ZelnarRecordView::Raw(std::size_t index) const {
  if (index < 2) return payload_[index];
  // Column 2 is the decoder's field 0.
  return decoder_.Raw(index - 2, payload_);
}

void ZelnarRecordView::Raws(std::span<const std::size_t> columns, std::int64_t* out) const {
  // `out` needs room for one value per entry of `columns`, in that order.
  for (std::size_t column : columns)
    *out++ = column < 2 ? payload_[column] : decoder_.Raw(column - 2, payload_);
}

double ZelnarRecordView::Number(std::size_t index) const {
  if (index < 2) return payload_[index];
  return decoder_.Number(index - 2, payload_);
}

void ZelnarRecordView::Numbers(std::span<const std::size_t> columns, double* out) const {
  for (std::size_t column : columns)
    *out++ = column < 2 ? payload_[column] : decoder_.Number(column - 2, payload_);
}

char* ZelnarRecordView::WriteTableValuesSpilling(char* out) const {
  // Statuses 0 and 12 give ",0,12" ahead of the decoder's values.
  for (int status = 0; status < 2; ++status) {
    *out++ = ',';
    out = AppendDecimalSpilling(out, payload_[status]);
  }
  return decoder_.WritePlainValues(out, payload_);
}
