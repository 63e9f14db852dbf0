#pragma once

#include "records/veltrane_message.h"
#include "records/zelnar_record.h"

// Receives the records that a conversion decodes, in the order of the file,
// beside the lines it writes.
class RecordSink {
 public:
  virtual ~RecordSink() = default;

  // The Veltrane converter starts its scan: records received before belong
  // to no table of this conversion.
  virtual void BeginVeltrane() = 0;
  virtual void Record(const VeltraneMessage& message) = 0;

  // The Zelnar converter has read the settings, which give `layout` (valid
  // until the next Begin), and starts the framing: records received before
  // belong to no table of this conversion.
  virtual void BeginZelnar(const ZelnarLayout& layout) = 0;
  virtual void Record(const ZelnarRecord& record) = 0;
};
