#pragma once

#include <string>
#include <vector>

#include "common/app_error.h"
#include "common/os_file.h"
#include "records/record_sink.h"

// What became of the files of an output at its Commit.
struct CommittedFiles {
  // In place now, in their order.
  std::vector<std::string> placed;
  // Not written because a file of that name was there, kept as it was
  // (os_file::Placement::kKeepExisting).
  std::vector<std::string> kept;
  // Files of an earlier output of its name that it removed, so that none
  // is left to look like one of its own.
  std::vector<std::string> removed;
  // Those that could not be removed: "Cannot remove file PATH (reason)".
  std::vector<AppError> failures;
};

// An output that a conversion saves besides its ".log" (the table, and
// outputs like it): it takes the records as a sink, writes them to a draft
// beside its path, and takes the place of its path at Commit. Each Begin
// starts it afresh, for the converter that begins.
class OutputWriter : public RecordSink {
 public:
  // The file whose place it takes.
  virtual const std::string& Path() const = 0;
  // The files it puts in place at Commit, once Finished: Path() alone,
  // unless it is written in parts.
  virtual std::vector<std::string> Files() const { return {Path()}; }
  // Whether a converter began, so that Commit has something to place.
  virtual bool Begun() const = 0;
  // The columns of what it writes, where that is a table: those of the
  // schema of the last Begin, in order, with their units; none otherwise.
  virtual std::vector<TableColumn> Columns() const { return {}; }
  // What a front end tells about the output once it is in place (a table
  // too long for a spreadsheet), or nothing.
  virtual std::string Note() const { return {}; }
  // Writes it out whole, so that only its placing is left. Raises "Cannot
  // write file PATH (reason)"; a second call does nothing more.
  virtual void Finish() = 0;
  // Puts its files in place, as `placement` says: each is placed or, where
  // a file of its name was kept, kept. Nothing is placed when no converter
  // began. Raises as TextFileWriter::Commit does.
  virtual CommittedFiles Commit(os_file::Placement placement) = 0;
};
