#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/count_text.h"
#include "common/os_file.h"
#include "records/output_writer.h"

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
class TableWriter final : public OutputWriter {
 public:
  // `rows_per_part` 0: one file.
  explicit TableWriter(std::string path, std::int64_t rows_per_part = 0);
  ~TableWriter() override;
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;

  // Raises "Cannot create file PATH (reason)" when the draft cannot be made.
  void Begin(const RecordSchema& schema) override;
  // Raises "Cannot write file PATH (reason)" once a write of the draft
  // failed, and "Cannot create file PATH (the table needs more than 999
  // parts of N rows)" at the record that would begin part 1000.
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
  // Finishes the part being written, and begins the next one.
  void NextPart();

  std::string path_;
  std::int64_t rows_per_part_;
  // The files being written, the last one taking the rows; the others
  // finished.
  std::vector<std::unique_ptr<TextFileWriter>> parts_;
  std::int64_t rows_ = 0;
  std::int64_t part_rows_ = 0;  // in the last part
  std::string header_;
  std::vector<TableColumn> columns_;
  // The texts of the row's number and of the record's offset.
  CountText row_text_;
  CountText offset_text_;
};
