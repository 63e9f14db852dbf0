/*
 * Passes each call to the first sink and then to the second, so an error raised by the first keeps
 * the call from the second. Both are held by reference and must outlive the pair.
 */
#pragma once

#include "records/record_sink.h"

// Hands each record to two sinks in turn.
class SinkPair final : public RecordSink {
 public:
  SinkPair(RecordSink& first, RecordSink& second) : first_(first), second_(second) {}
  void BeginVeltrane() override {
    first_.BeginVeltrane();
    second_.BeginVeltrane();
  }
  void Record(const VeltraneMessage& message) override {
    first_.Record(message);
    second_.Record(message);
  }
  void BeginZelnar(const ZelnarLayout& layout) override {
    first_.BeginZelnar(layout);
    second_.BeginZelnar(layout);
  }
  void Record(const ZelnarRecord& record) override {
    first_.Record(record);
    second_.Record(record);
  }

 private:
  RecordSink& first_;
  RecordSink& second_;
};
