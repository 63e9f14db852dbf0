/*
 * Writes records as comma-separated rows to one file or, split by a row count or a period of time,
 * to several. Begin opens the first draft, Record opens another when the current one is full or
 * the period changes, and Commit puts the drafts in place, then clears away what an earlier split
 * of the same name left. The list of parts doubles as the state: it is empty before Begin and
 * after Commit, and Record, Finish and Commit then do nothing. The naming functions serve both the
 * writing and the clearing, so their forms must stay in step.
 */
#include "conversion/table_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/app_error.h"
#include "common/input_file.h"
#include "common/text_file_writer.h"

namespace {

// Room for the longest row and the scratch bytes that the number writers
// store past their end.
constexpr std::size_t kRowRoom = 544;

// How every table begins, with a time axis or without.
constexpr std::string_view kTableBeginning = "record,offset,";
// The longer of the two beginnings, so a buffer of its size in IsTable holds either.
constexpr std::string_view kTimedTableBeginning = "time,record,offset,";

// In microseconds, the unit of the instants and of part_period.
constexpr std::int64_t kMinute = 60000000;

std::filesystem::path FileSystemPath(const std::string& path) {
  // The string is taken as UTF-8; built from the plain string, the path would be read in the
  // platform's narrow encoding, which on Windows may be another.
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// Whether the file at `path` is there and begins as a table does.
bool IsTable(const std::string& path) {
  InputFile file(path, os_file::Share::kReadWrite, 4096);
  // A file that cannot be opened or read counts as no table, which makes Commit leave it where it
  // is.
  if (!file.IsOpen()) return false;
  char bytes[kTimedTableBeginning.size()] = {};
  const std::int64_t got = file.ReadAt(0, bytes, sizeof bytes);
  if (got < 0 || file.FailedAt() >= 0) return false;
  const std::string_view begun(bytes, static_cast<std::size_t>(got));
  return begun.starts_with(kTableBeginning) || begun.starts_with(kTimedTableBeginning);
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  // The status of a link itself is asked for, so a link whose target is gone still counts as
  // there.
  return std::filesystem::exists(std::filesystem::symlink_status(FileSystemPath(path), ignored));
}

// Where the name of `path` begins, and where its extension does (its
// end, for none).
std::pair<std::size_t, std::size_t> NameAndExtension(const std::string& path) {
  std::size_t name = path.find_last_of('/');
#ifdef _WIN32
  const std::size_t backslash = path.find_last_of('\\');
  if (backslash != std::string::npos && (name == std::string::npos || backslash > name))
    name = backslash;
#endif
  name = name == std::string::npos ? 0 : name + 1;
  // A dot in a folder's name lies before the file's name and is ignored: "/data.d/run1" gives {8,
  // 12}, the end of the path standing for the missing extension.
  std::size_t dot = path.find_last_of('.');
  // A name's leading dot begins no extension.
  if (dot == std::string::npos || dot <= name) dot = path.size();
  return {name, dot};
}

// The start of the period of `length` that holds `instant`.
std::int64_t PeriodStart(std::int64_t instant, std::int64_t length) {
  // Division rounds toward zero, which for an instant before 1970 gives the end of its period:
  // with a length of 60000000, -1 gives 0 at first and is then moved back to -60000000.
  std::int64_t start = instant / length * length;
  if (start > instant) start -= length;
  return start;
}

// "_2026-06-01T0000": the text of a period's start in a part's name.
std::string PeriodText(std::int64_t instant) {
  const std::string text = InstantText(instant);
  // Leaves out position 13, the colon between hour and minute, which Windows does not allow in
  // file names.
  return "_" + text.substr(0, 13) + text.substr(14, 2);
}

}  // namespace

std::string TablePartPath(const std::string& path, int part) {
  char number[8];
  std::snprintf(number, sizeof number, "_%03d", part);
  const std::size_t dot = NameAndExtension(path).second;
  return path.substr(0, dot) + number + path.substr(dot);
}

std::string TablePeriodPartPath(const std::string& path, std::int64_t instant) {
  const std::size_t dot = NameAndExtension(path).second;
  return path.substr(0, dot) + PeriodText(instant) + path.substr(dot);
}

bool IsTablePeriodPart(const std::string& path, const std::string& file) {
  const std::size_t dot = NameAndExtension(path).second;
  // "_2026-06-01T0000" between the table's name and its extension.
  constexpr std::string_view kShape = "_0000-00-00T0000";
  // The sizes are compared first: that keeps dot + kShape.size() within `file`, where compare
  // would throw for a position past the end.
  if (file.size() != path.size() + kShape.size() || file.compare(0, dot, path, 0, dot) != 0 ||
      file.compare(dot + kShape.size(), std::string::npos, path, dot) != 0)
    return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const char c = file[dot + i];
    // A 0 in the shape stands for any digit, and other characters for themselves. Whether the
    // digits form a date that exists is not tested.
    if (kShape[i] == '0' ? c < '0' || c > '9' : c != kShape[i]) return false;
  }
  return true;
}

std::optional<std::int64_t> ParsePartPeriod(const std::string& text) {
  const struct {
    std::string_view unit;
    std::int64_t length;
  } units[] = {{"min", kMinute}, {"h", 60 * kMinute}, {"d", 1440 * kMinute}};
  for (const auto& unit : units) {
    if (!text.ends_with(unit.unit)) continue;
    const std::string_view digits(text.data(), text.size() - unit.unit.size());
    std::int64_t count = 0;
    // Six digits at most keep the product in range: 999999 days are about 8.6e16 microseconds, far
    // below the limit of 64 bits.
    if (digits.empty() || digits.size() > 6) return std::nullopt;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      count = count * 10 + (c - '0');
    }
    // A period of 0 would mean "not split" in the layout, and PeriodStart divides by the length.
    if (count == 0) return std::nullopt;
    return count * unit.length;
  }
  return std::nullopt;
}

std::string PartPeriodText(std::int64_t period) {
  // The largest unit that divides the period is used, so the text can differ from the one parsed:
  // 60min becomes "1h", while 90min stays "90min".
  if (period % (1440 * kMinute) == 0) return std::to_string(period / (1440 * kMinute)) + "d";
  if (period % (60 * kMinute) == 0) return std::to_string(period / (60 * kMinute)) + "h";
  return std::to_string(period / kMinute) + "min";
}

std::vector<std::string> TableFiles(const std::string& path, const TableLayout& layout,
                                    std::int64_t input_bytes) {
  // A period without a time axis is ignored, as the constructor of TableWriter does.
  if (layout.part_period == 0 || !layout.time)
    return TableFiles(
        path, layout.rows_per_part == 0 ? 0 : MostTableParts(input_bytes, layout.rows_per_part));
  // The periods from that of the start to that of the last record the
  // input could hold.
  std::vector<std::string> files = {path};
  const std::int64_t first = PeriodStart(layout.time->Start(), layout.part_period);
  // With a byte per record at least, the last sequence number is at most input_bytes - 1; an empty
  // input is treated as one byte, which gives the period of the start.
  const std::int64_t last = PeriodStart(
      layout.time->InstantOf(std::max<std::int64_t>(input_bytes, 1) - 1), layout.part_period);
  // The list already holds `path`, so the bound on its size lets in kMostTableParts parts besides,
  // 1000 files in all.
  for (std::int64_t period = first;
       period <= last && files.size() <= static_cast<std::size_t>(kMostTableParts);
       period += layout.part_period)
    files.push_back(TablePeriodPartPath(path, period));
  return files;
}

std::vector<std::string> TableFiles(const std::string& path, int parts) {
  std::vector<std::string> files = {path};
  for (int part = 1; part <= parts; ++part) files.push_back(TablePartPath(path, part));
  return files;
}

int MostTableParts(std::int64_t input_bytes, std::int64_t rows_per_part) {
  if (rows_per_part <= 0) return 1;
  // An upper bound: 1000 bytes at 300 rows give 3 + 1 = 4 parts, and 900 bytes also give 4 though
  // 3 would do. Clamping before the cast keeps a huge input within int.
  const std::int64_t parts = input_bytes / rows_per_part + 1;
  return static_cast<int>(std::clamp<std::int64_t>(parts, 1, kMostTableParts));
}

TableWriter::TableWriter(std::string path, TableLayout layout)
    : path_(std::move(path)), layout_(std::move(layout)) {
  // Without an axis there are no instants to split by. Clearing the period here lets the other
  // methods use layout_.time wherever part_period is not 0.
  if (!layout_.time) layout_.part_period = 0;
  if (layout_.time) instants_.emplace(*layout_.time);
}

// Defined here, where TextFileWriter is a complete type, as destroying the unique_ptrs needs; the
// header only declares it.
TableWriter::~TableWriter() = default;

void TableWriter::Begin(const RecordSchema& schema) {
  // A table begun before is given up, its drafts with it.
  parts_.clear();
  rows_ = part_rows_ = longest_part_rows_ = 0;
  longest_part_ = 0;
  longest_part_path_.clear();
  columns_ = schema.TableColumns();
  header_ = schema.TableHeader();
  if (layout_.time) {
    columns_.insert(columns_.begin(), TableColumn{"time", ""});
    header_ = "time," + header_;
  }
  // Opened before any record comes, so a table without records still gets its header row.
  NextPart(layout_.part_period == 0 ? 0 : PeriodStart(layout_.time->Start(), layout_.part_period));
}

void TableWriter::NextPart(std::int64_t period_start) {
  if (!parts_.empty()) parts_.back()->Finish();
  if (!Split()) {
    parts_.push_back(std::make_unique<TextFileWriter>(path_));
  } else {
    // Counts the parts still held, so the one that Record gives up before the first row does not
    // count toward the limit.
    const int part = static_cast<int>(parts_.size()) + 1;
    if (part > kMostTableParts)
      throw AppError(
          FileOperation::kCreate, path_,
          "the table needs more than " + std::to_string(kMostTableParts) + " parts of " +
              (layout_.part_period != 0 ? PartPeriodText(layout_.part_period)
                                        : std::to_string(layout_.rows_per_part) + " rows"));
    parts_.push_back(std::make_unique<TextFileWriter>(layout_.part_period != 0
                                                          ? TablePeriodPartPath(path_, period_start)
                                                          : TablePartPath(path_, part)));
  }
  period_ = period_start;
  parts_.back()->Append(header_);
  part_rows_ = 0;
}

char* TableWriter::RowStart(char* out, std::int64_t offset) {
  // The numbers run on across the parts, as Begin alone sets rows_ back to 0.
  out = row_text_.Write(out, static_cast<std::uint64_t>(rows_));
  *out++ = ',';
  return offset_text_.Write(out, static_cast<std::uint64_t>(offset));
}

void TableWriter::Record(const RecordView& record) {
  if (parts_.empty()) return;
  if (!layout_.time) {
    // Tested before a row rather than after it, so a part that ends exactly full is not followed
    // by an empty one: 4 records at 2 rows per part give 2 parts.
    if (layout_.rows_per_part != 0 && part_rows_ == layout_.rows_per_part) NextPart();
    parts_.back()->AppendWritten(kRowRoom, [&](char* out) {
      return record.WriteTableValuesSpilling(RowStart(out, record.Offset()));
    });
  } else {
    const std::int64_t instant = instants_->InstantOf(record.Sequence());
    // Where both splits are set, the period decides and rows_per_part is not looked at.
    if (layout_.part_period != 0) {
      const std::int64_t period = PeriodStart(instant, layout_.part_period);
      // Periods may be skipped: split by 1h, a record at 00:59 followed by one at 03:10 goes from
      // the part of 00:00 straight to that of 03:00.
      if (period != period_) {
        // The part of the start's period is given up where its records
        // begin in a later one.
        if (rows_ == 0) parts_.clear();
        NextPart(period);
      }
    } else if (layout_.rows_per_part != 0 && part_rows_ == layout_.rows_per_part) {
      NextPart();
    }
    parts_.back()->AppendWritten(kRowRoom, [&](char* out) {
      out = instant_text_.Write(out, instant);
      *out++ = ',';
      return record.WriteTableValuesSpilling(RowStart(out, record.Offset()));
    });
  }
  ++rows_;
  // Of parts with equally many rows, the earliest is kept. The index stays valid because Record
  // drops parts only before the first row.
  if (++part_rows_ > longest_part_rows_) {
    longest_part_rows_ = part_rows_;
    longest_part_ = parts_.size() - 1;
  }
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

std::string TableWriter::FirstPartPath() const {
  if (layout_.part_period == 0) return TablePartPath(path_, 1);
  // Taken from the part itself where there is one, since Record may have replaced the part of the
  // start's period by a later one.
  return parts_.empty() ? TablePeriodPartPath(path_, layout_.time->Start())
                        : parts_.front()->Target();
}

CommittedFiles TableWriter::Commit(os_file::Placement placement) {
  CommittedFiles committed;
  if (parts_.empty()) return committed;
  // Kept where it is there, a table in parts is kept whole: no part of
  // another split joins its own.
  const std::string first = FirstPartPath();
  if (Split() && placement == os_file::Placement::kKeepExisting && Exists(first)) {
    parts_.clear();
    committed.kept.push_back(first);
    return committed;
  }
  // Kept as text, because the parts are cleared below and Note may be asked for the name
  // afterwards.
  if (longest_part_ < parts_.size()) longest_part_path_ = parts_[longest_part_]->Target();
  for (const auto& part : parts_) {
    if (part->Commit(placement))
      committed.placed.push_back(part->Target());
    else
      committed.kept.push_back(part->Target());
  }
  const std::size_t parts = parts_.size();
  parts_.clear();
  if (!Split() || placement != os_file::Placement::kReplace) return committed;
  // The files of an earlier table of this name that this one did not
  // write: the table in one file, the numbered parts past the last of these
  // (split by time: from the first), as far as they go on, and the parts of
  // periods other than its own.
  std::vector<std::string> stale = {path_};
  // After 3 numbered parts the search begins at _004; if _004 and _005 are there and _006 is not,
  // it ends there, and a _007 stays.
  const int first_number = layout_.part_period != 0 ? 1 : static_cast<int>(parts) + 1;
  for (int part = first_number; part <= kMostTableParts; ++part) {
    std::string file = TablePartPath(path_, part);
    if (!Exists(file)) break;
    stale.push_back(std::move(file));
  }
  // Collected first and removed after the walk, as it is unspecified whether a directory iterator
  // notices files removed meanwhile.
  std::vector<std::string> periods;
  std::error_code error;
  const std::filesystem::path folder = FileSystemPath(path_).parent_path();
  for (std::filesystem::directory_iterator entry(folder.empty() ? "." : folder, error), end;
       !error && entry != end; entry.increment(error)) {
    const std::u8string name = entry->path().filename().u8string();
    const std::size_t name_start = NameAndExtension(path_).first;
    // Rebuilt on the folder text of path_, because IsTablePeriodPart compares the beginning
    // literally: for a bare "run1.csv", entry->path() begins with "./" and would not match.
    std::string file = path_.substr(0, name_start) + std::string(name.begin(), name.end());
    if (IsTablePeriodPart(path_, file) &&
        std::find(committed.placed.begin(), committed.placed.end(), file) == committed.placed.end())
      periods.push_back(std::move(file));
  }
  // Directory order is unspecified; sorting by name puts the periods in order of time.
  std::sort(periods.begin(), periods.end());
  stale.insert(stale.end(), periods.begin(), periods.end());
  for (const std::string& file : stale) {
    if (!IsTable(file)) continue;
    std::error_code failure;
    // Returns false without an error where the file is already gone, which counts neither as
    // removed nor as a failure.
    if (std::filesystem::remove(FileSystemPath(file), failure))
      committed.removed.push_back(file);
    else if (failure)
      committed.failures.emplace_back("Cannot remove file " + file + " (" + failure.message() +
                                      ")");
  }
  return committed;
}

std::string TableWriter::Note() const {
  // The longest file of the table, in rows with its header.
  const std::int64_t longest =
      (layout_.part_period != 0     ? longest_part_rows_
       : layout_.rows_per_part == 0 ? rows_
                                    : std::min(rows_, layout_.rows_per_part)) +
      1;
  // The header counts as a row: 1048576 records in one file make 1048577 rows and bring the note,
  // while the suggested split of 1048575 just fits.
  if (longest <= kSpreadsheetRows) return {};
  // Split by rows, the first part stands for the longest, as only the last can be shorter.
  const std::string file = layout_.part_period != 0     ? longest_part_path_
                           : layout_.rows_per_part == 0 ? path_
                                                        : TablePartPath(path_, 1);
  return file + " has " + std::to_string(longest) + " rows with its header, more than the " +
         std::to_string(kSpreadsheetRows) + " that a spreadsheet keeps: --split " +
         std::to_string(kSpreadsheetRows - 1) + " writes the table in parts that fit";
}
