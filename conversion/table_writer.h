#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/count_text.h"
#include "common/os_file.h"
#include "records/output_writer.h"

class TextFileWriter;

// The table of a conversion's records as comma-separated values that load
// with no options: one header row, then one row per record with as many
// fields as the header, CR LF after each row. Every row begins with the
// record's number from 0 and its byte offset in the input. Veltrane rows
// go on with the message's kind and the union of the fields of all kinds,
// empty where the kind has none; Zelnar rows with one field per column of
// the ".log" that the settings give. Values are the ".log" texts without
// their padding (no "+", no leading zeros but one): "+01.25" gives "1.25";
// a missing value is an empty field; status words are unsigned decimal
// integers ("00E8" gives 232). Column names hold no spaces.
//
// An output writer: the table is written to a draft beside `path` while the
// records come, in bounded memory, and takes the place of `path` at Commit.
class TableWriter final : public OutputWriter {
 public:
  explicit TableWriter(std::string path);
  ~TableWriter() override;
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;

  // Raises "Cannot create file PATH (reason)" when the draft cannot be made.
  void Begin(const RecordSchema& schema) override;
  // Raises "Cannot write file PATH (reason)" once a write of the draft failed.
  void Record(const RecordView& record) override;

  void Finish() override;
  bool Commit(os_file::Placement placement) override;
  const std::string& Path() const override { return path_; }
  bool Begun() const override { return file_ != nullptr; }
  // The rows written since the last Begin.
  std::int64_t Rows() const { return rows_; }

 private:
  char* RowStart(char* out, std::int64_t offset);

  std::string path_;
  std::unique_ptr<TextFileWriter> file_;
  std::int64_t rows_ = 0;
  // The texts of the row's number and of the record's offset.
  CountText row_text_;
  CountText offset_text_;
};
