#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/count_text.h"
#include "common/os_file.h"
#include "records/output_writer.h"
#include "records/time_axis.h"

class TextFileWriter;

// The rows that a spreadsheet keeps, the header row among them: those past
// it are dropped when a larger table is opened.
inline constexpr std::int64_t kSpreadsheetRows = 1048576;

// The most parts that a table is written in, numbered with three digits so
// that their names sort in their order.
inline constexpr int kMostTableParts = 999;

// The path of part `part` (1 to kMostTableParts) of the table at `path`:
// "_" and the number in three digits before the extension ("run1.csv"
// gives "run1_001.csv"), or at the end of a name without one.
std::string TablePartPath(const std::string& path, int part);

// The files that the table at `path` may be written as: `path` itself, then
// its first `parts` parts in their order.
std::vector<std::string> TableFiles(const std::string& path, int parts = kMostTableParts);

// The path of the part of the table at `path` that holds the records of
// the period that begins at `instant`: "_" and its UTC date, hour and
// minute before the extension ("run1.csv" gives "run1_2026-06-01T0000.csv").
std::string TablePeriodPartPath(const std::string& path, std::int64_t instant);

// Whether `file` is named as a part of a period of the table at `path`.
bool IsTablePeriodPart(const std::string& path, const std::string& file);

// The length of a period of a table's parts that `text` gives: a whole
// number of minutes, hours or days ("30min", "1h", "1d"), in microseconds;
// none for any other text.
std::optional<std::int64_t> ParsePartPeriod(const std::string& text);
// The text of a period: "30min", "1h", "1d".
std::string PartPeriodText(std::int64_t period);

// How a table is laid out.
struct TableLayout {
  // Parts of at most that many records each; 0: not split by rows.
  std::int64_t rows_per_part = 0;
  // A first column "time", each record's instant on this axis (its
  // RecordView::Sequence), where given.
  std::optional<TimeAxis> time{};
  // With `time`: a part for the records of each period of that many
  // microseconds, counted from 1970-01-01T00:00:00Z (TablePeriodPartPath);
  // 0: not split by time.
  std::int64_t part_period = 0;
};

// The files that the table at `path` laid out by `layout` may be written
// as, for an input of `input_bytes` bytes (a record takes one byte at
// least): `path` itself, then the parts it may take in their order, as many
// as the input could fill, at most kMostTableParts.
std::vector<std::string> TableFiles(const std::string& path, const TableLayout& layout,
                                    std::int64_t input_bytes);

// The most parts of `rows_per_part` records that the table of an input of
// `input_bytes` bytes can take (a record takes one byte at least): 1 to
// kMostTableParts.
int MostTableParts(std::int64_t input_bytes, std::int64_t rows_per_part);

// The table of a conversion's records as comma-separated values that load
// with no options: one header row, then one row per record with as many
// fields as the header, CR LF after each row. Every row begins with the
// record's number from 0 and its byte offset in the input. Veltrane rows
// go on with the message's kind and the union of the fields of all kinds,
// empty where the kind has none; Zelnar rows with one field per column of
// the ".log" that the settings give. Values are the ".log" texts without
// their padding (no "+", no leading zeros but one): "+01.25" gives "1.25";
// a missing value is an empty field; status words are unsigned decimal
// integers ("00E8" gives 232). Column names are the schema's: no spaces,
// one name for a quantity whichever instrument measured it.
//
// An output writer: the table is written to a draft beside `path` while the
// records come, in bounded memory, and takes the place of `path` at Commit.
// Split into parts of `rows_per_part` records, it is written as the parts
// (TablePartPath), each with the header row, numbered from 1, none empty
// but the one part of an empty table; each part is a draft until Commit
// places them all. Keeping what is there, a split table whose first part is
// there is kept whole: none of its parts is written. Replacing, a split
// table removes the files of an earlier table of its name that it did not
// write (`path` itself, and the parts past its last, up to the first number
// that no file has) where they begin as a table does, so that none is left
// to look like one of its own.
//
// With a time axis, each row begins with the record's instant in ISO 8601,
// UTC with microseconds ("2026-06-01T00:00:00.050000Z"), under "time". Split
// by periods of time, a part holds the records of one period and is named by
// its start; a period without records has no part, and a table without
// records has the one part of the period of its start. Replacing, such a
// table removes the table in one file, the parts numbered from 1 as far as
// they go, and the parts of periods that it did not write, where they
// begin as a table does; a split by rows removes the parts of periods too.
class TableWriter final : public OutputWriter {
 public:
  explicit TableWriter(std::string path, TableLayout layout = {});
  ~TableWriter() override;
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;

  // Raises "Cannot create file PATH (reason)" when the draft cannot be made.
  void Begin(const RecordSchema& schema) override;
  // Raises "Cannot write file PATH (reason)" once a write of the draft
  // failed, and "Cannot create file PATH (the table needs more than 999
  // parts of N rows)" (or "of 1h") at the record that would begin part
  // 1000.
  void Record(const RecordView& record) override;

  void Finish() override;
  CommittedFiles Commit(os_file::Placement placement) override;
  const std::string& Path() const override { return path_; }
  std::vector<std::string> Files() const override;
  bool Begun() const override { return !parts_.empty(); }
  std::vector<TableColumn> Columns() const override { return columns_; }
  std::string Note() const override;
  // The rows written since the last Begin.
  std::int64_t Rows() const { return rows_; }

 private:
  char* RowStart(char* out, std::int64_t offset);
  // Finishes the part being written, and begins the next one: of the
  // period that begins at `period_start` where the table is split by time.
  void NextPart(std::int64_t period_start = 0);
  // The path of the first part, where the table is split.
  std::string FirstPartPath() const;
  bool Split() const { return layout_.rows_per_part != 0 || layout_.part_period != 0; }

  std::string path_;
  TableLayout layout_;
  // The files being written, the last one taking the rows; the others
  // finished.
  std::vector<std::unique_ptr<TextFileWriter>> parts_;
  std::int64_t rows_ = 0;
  std::int64_t part_rows_ = 0;  // in the last part
  // The part of the most rows, and its rows.
  std::int64_t longest_part_rows_ = 0;
  std::size_t longest_part_ = 0;
  std::string longest_part_path_;
  std::string header_;
  std::vector<TableColumn> columns_;
  // The period of the part being written, split by time.
  std::int64_t period_ = 0;
  // The instants of the rows, and the texts of the row's instant, its
  // number and the record's offset.
  std::optional<InstantCursor> instants_;
  InstantWriter instant_text_;
  CountText row_text_;
  CountText offset_text_;
};
