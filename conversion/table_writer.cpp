#include "conversion/table_writer.h"

#include <utility>

#include "common/app_error.h"
#include "common/text_file_writer.h"

namespace {

// Room for the longest row and the scratch bytes that the number writers
// store past their end.
constexpr std::size_t kRowRoom = 512;

}  // namespace

TableWriter::TableWriter(std::string path) : path_(std::move(path)) {}

TableWriter::~TableWriter() = default;

void TableWriter::Begin(const RecordSchema& schema) {
  // A table begun before is given up, its draft with it.
  file_.reset();
  file_ = std::make_unique<TextFileWriter>(path_);
  rows_ = 0;
  file_->Append(schema.TableHeader());
}

char* TableWriter::RowStart(char* out, std::int64_t offset) {
  out = row_text_.Write(out, static_cast<std::uint64_t>(rows_));
  *out++ = ',';
  return offset_text_.Write(out, static_cast<std::uint64_t>(offset));
}

void TableWriter::Record(const RecordView& record) {
  if (!file_) return;
  file_->AppendWritten(kRowRoom, [&](char* out) {
    return record.WriteTableValuesSpilling(RowStart(out, record.Offset()));
  });
  ++rows_;
}

void TableWriter::Finish() {
  if (file_) file_->Finish();
}

bool TableWriter::Commit(os_file::Placement placement) {
  if (!file_) return true;
  const bool placed = file_->Commit(placement);
  file_.reset();
  return placed;
}
