#pragma once

#include "records/record_schema.h"

// Receives the records that a conversion decodes, in the order of the file,
// beside the lines it writes.
class RecordSink {
 public:
  virtual ~RecordSink() = default;

  // A converter starts on the file: records received before belong to no
  // table of this conversion. `schema` describes the records that follow,
  // and stays valid until the next Begin.
  virtual void Begin(const RecordSchema& schema) = 0;
  virtual void Record(const RecordView& record) = 0;
};
