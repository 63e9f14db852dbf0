#pragma once

#include <vector>

#include "records/record_sink.h"

// Hands each record to each of its sinks in turn, in the order added.
class SinkList final : public RecordSink {
 public:
  void Add(RecordSink& sink) { sinks_.push_back(&sink); }
  bool Empty() const { return sinks_.empty(); }
  // The one sink where there is one, to spare a turn through the list.
  RecordSink* Single() { return sinks_.size() == 1 ? sinks_.front() : nullptr; }

  void Begin(const RecordSchema& schema) override {
    for (RecordSink* sink : sinks_) sink->Begin(schema);
  }
  void Record(const RecordView& record) override {
    for (RecordSink* sink : sinks_) sink->Record(record);
  }
  void Records(const RecordBatch& batch) override {
    for (RecordSink* sink : sinks_) sink->Records(batch);
  }

 private:
  std::vector<RecordSink*> sinks_;
};
