#include "conversion/table_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/app_error.h"
#include "common/input_file.h"
#include "common/text_file_writer.h"

namespace {

// Room for the longest row and the scratch bytes that the number writers
// store past their end.
constexpr std::size_t kRowRoom = 512;

// How every table begins.
constexpr std::string_view kTableBeginning = "record,offset,";

std::filesystem::path FileSystemPath(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// Whether the file at `path` is there and begins as a table does.
bool IsTable(const std::string& path) {
  InputFile file(path, os_file::Share::kReadWrite, 4096);
  if (!file.IsOpen()) return false;
  char bytes[kTableBeginning.size()] = {};
  const std::int64_t got = file.ReadAt(0, bytes, sizeof bytes);
  return got == static_cast<std::int64_t>(sizeof bytes) && file.FailedAt() < 0 &&
         std::string_view(bytes, sizeof bytes) == kTableBeginning;
}

}  // namespace

std::string TablePartPath(const std::string& path, int part) {
  char number[8];
  std::snprintf(number, sizeof number, "_%03d", part);
  std::size_t name = path.find_last_of('/');
#ifdef _WIN32
  const std::size_t backslash = path.find_last_of('\\');
  if (backslash != std::string::npos && (name == std::string::npos || backslash > name))
    name = backslash;
#endif
  name = name == std::string::npos ? 0 : name + 1;
  std::size_t dot = path.find_last_of('.');
  // A name's leading dot begins no extension.
  if (dot == std::string::npos || dot <= name) dot = path.size();
  return path.substr(0, dot) + number + path.substr(dot);
}

std::vector<std::string> TableFiles(const std::string& path, int parts) {
  std::vector<std::string> files = {path};
  for (int part = 1; part <= parts; ++part) files.push_back(TablePartPath(path, part));
  return files;
}

int MostTableParts(std::int64_t input_bytes, std::int64_t rows_per_part) {
  if (rows_per_part <= 0) return 1;
  const std::int64_t parts = input_bytes / rows_per_part + 1;
  return static_cast<int>(std::clamp<std::int64_t>(parts, 1, kMostTableParts));
}

TableWriter::TableWriter(std::string path, std::int64_t rows_per_part)
    : path_(std::move(path)), rows_per_part_(rows_per_part) {}

TableWriter::~TableWriter() = default;

void TableWriter::Begin(const RecordSchema& schema) {
  // A table begun before is given up, its drafts with it.
  parts_.clear();
  rows_ = part_rows_ = 0;
  columns_ = schema.TableColumns();
  header_ = schema.TableHeader();
  NextPart();
}

void TableWriter::NextPart() {
  if (!parts_.empty()) parts_.back()->Finish();
  if (rows_per_part_ == 0) {
    parts_.push_back(std::make_unique<TextFileWriter>(path_));
  } else {
    const int part = static_cast<int>(parts_.size()) + 1;
    if (part > kMostTableParts)
      throw AppError(FileOperation::kCreate, path_,
                     "the table needs more than " + std::to_string(kMostTableParts) + " parts of " +
                         std::to_string(rows_per_part_) + " rows");
    parts_.push_back(std::make_unique<TextFileWriter>(TablePartPath(path_, part)));
  }
  parts_.back()->Append(header_);
  part_rows_ = 0;
}

char* TableWriter::RowStart(char* out, std::int64_t offset) {
  out = row_text_.Write(out, static_cast<std::uint64_t>(rows_));
  *out++ = ',';
  return offset_text_.Write(out, static_cast<std::uint64_t>(offset));
}

void TableWriter::Record(const RecordView& record) {
  if (parts_.empty()) return;
  if (rows_per_part_ != 0 && part_rows_ == rows_per_part_) NextPart();
  parts_.back()->AppendWritten(kRowRoom, [&](char* out) {
    return record.WriteTableValuesSpilling(RowStart(out, record.Offset()));
  });
  ++rows_;
  ++part_rows_;
}

void TableWriter::Finish() {
  if (!parts_.empty()) parts_.back()->Finish();
}

std::vector<std::string> TableWriter::Files() const {
  std::vector<std::string> files;
  for (const auto& part : parts_) files.push_back(part->Target());
  if (files.empty()) files.push_back(path_);
  return files;
}

CommittedFiles TableWriter::Commit(os_file::Placement placement) {
  CommittedFiles committed;
  if (parts_.empty()) return committed;
  // Kept where it is there, a table in parts is kept whole: no part of
  // another split joins its own.
  const std::string first = TablePartPath(path_, 1);
  std::error_code ignored;
  if (rows_per_part_ != 0 && placement == os_file::Placement::kKeepExisting &&
      std::filesystem::exists(std::filesystem::symlink_status(FileSystemPath(first), ignored))) {
    parts_.clear();
    committed.kept.push_back(first);
    return committed;
  }
  for (const auto& part : parts_) {
    if (part->Commit(placement))
      committed.placed.push_back(part->Target());
    else
      committed.kept.push_back(part->Target());
  }
  const std::size_t parts = parts_.size();
  parts_.clear();
  if (rows_per_part_ == 0 || placement != os_file::Placement::kReplace) return committed;
  // The files of an earlier table of this name that this one did not
  // write: the table in one file, and the parts past the last of these, as
  // far as they go on.
  std::vector<std::string> stale = {path_};
  for (int part = static_cast<int>(parts) + 1; part <= kMostTableParts; ++part) {
    std::string file = TablePartPath(path_, part);
    if (!std::filesystem::exists(std::filesystem::symlink_status(FileSystemPath(file), ignored)))
      break;
    stale.push_back(std::move(file));
  }
  for (const std::string& file : stale) {
    if (!IsTable(file)) continue;
    std::error_code error;
    if (std::filesystem::remove(FileSystemPath(file), error))
      committed.removed.push_back(file);
    else if (error)
      committed.failures.emplace_back("Cannot remove file " + file + " (" + error.message() + ")");
  }
  return committed;
}

std::string TableWriter::Note() const {
  // The longest file of the table, in rows with its header.
  const std::int64_t longest = (rows_per_part_ == 0 ? rows_ : std::min(rows_, rows_per_part_)) + 1;
  if (longest <= kSpreadsheetRows) return {};
  const std::string file = rows_per_part_ == 0 ? path_ : TablePartPath(path_, 1);
  return file + " has " + std::to_string(longest) + " rows with its header, more than the " +
         std::to_string(kSpreadsheetRows) + " that a spreadsheet keeps: --split " +
         std::to_string(kSpreadsheetRows - 1) + " writes the table in parts that fit";
}
