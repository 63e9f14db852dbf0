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

  void BeginVeltrane() override {
    for (RecordSink* sink : sinks_) sink->BeginVeltrane();
  }
  void Record(const VeltraneMessage& message) override {
    for (RecordSink* sink : sinks_) sink->Record(message);
  }
  void BeginZelnar(const ZelnarLayout& layout) override {
    for (RecordSink* sink : sinks_) sink->BeginZelnar(layout);
  }
  void Record(const ZelnarRecord& record) override {
    for (RecordSink* sink : sinks_) sink->Record(record);
  }

 private:
  std::vector<RecordSink*> sinks_;
};
