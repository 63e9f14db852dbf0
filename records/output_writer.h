#pragma once

#include <string>

#include "common/os_file.h"
#include "records/record_sink.h"

// An output that a conversion saves besides its ".log" (the table, and
// outputs like it): it takes the records as a sink, writes them to a draft
// beside its path, and takes the place of its path at Commit. Each Begin
// starts it afresh, for the converter that begins.
class OutputWriter : public RecordSink {
 public:
  // The file whose place it takes.
  virtual const std::string& Path() const = 0;
  // Whether a converter began, so that Commit has something to place.
  virtual bool Begun() const = 0;
  // Writes it out whole, so that only its placing is left. Raises "Cannot
  // write file PATH (reason)"; a second call does nothing more.
  virtual void Finish() = 0;
  // Puts it in place of Path(), as `placement` says; false where a file of
  // that name was kept. Nothing is placed when no converter began. Raises
  // as TextFileWriter::Commit does.
  virtual bool Commit(os_file::Placement placement) = 0;
};
