#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "common/line_list.h"
#include "common/sparse_index.h"
#include "common/viewed_file.h"
#include "zelnar/zelnar_decoder.h"
#include "zelnar/zelnar_framing.h"

// The records of a Zelnar file as the views find them again: a sparse
// index of where their frames begin, each with the payload buffer as its
// frame left it, and the framing from the nearest one on, which drops the
// same stretches as the reader did. The reader notes each record's frame as
// it finds it.
class ZelnarFrames {
 public:
  // `measured`: where the framing of the file began.
  ZelnarFrames(std::shared_ptr<const ViewedFile> file, std::int64_t frame_length,
               std::int64_t measured, const ZelnarDecoder& decoder);

  // Notes the next frame, which began at `start` and left `payload` in the
  // payload buffer.
  void Add(std::int64_t start, const std::uint8_t* payload) {
    if (index_.Wants(count_)) {
      Entry entry{start, {}};
      std::memcpy(entry.payload, payload, kZelnarPayloadSize);
      index_.Note(count_, entry);
    }
    ++count_;
  }
  std::int64_t Count() const { return count_; }
  const ZelnarDecoder& Decoder() const { return decoder_; }
  const ViewedFile* File() const { return file_.get(); }

  // Frames the file again up to frame `frame` and calls `on_frame(payload,
  // stored)` with the payload buffer as that frame left it and the bytes it
  // stored; false when the file no longer holds the frame.
  template <class OnFrame>
  bool Visit(std::int64_t frame, OnFrame&& on_frame) const {
    InputFile* input = file_->Input();
    const auto [first, entry] = index_.Before(frame);
    if (!input || !entry || frame < 0 || frame >= count_) return false;
    std::int64_t at = first;
    std::uint8_t payload[kZelnarPayloadSize];
    std::memcpy(payload, entry->payload, kZelnarPayloadSize);
    bool found = false;
    FrameZelnarRecords(*input, entry->start, frame_length_, measured_, payload,
                       [&](const std::uint8_t* bytes, std::size_t stored, std::int64_t) {
                         if (at++ < frame) return true;
                         on_frame(bytes, stored);
                         found = true;
                         return false;
                       });
    return found;
  }

 private:
  struct Entry {
    std::int64_t start;
    std::uint8_t payload[kZelnarPayloadSize];
  };

  std::shared_ptr<const ViewedFile> file_;
  std::int64_t frame_length_;
  std::int64_t measured_;
  ZelnarDecoder decoder_;
  SparseIndex<Entry, std::size_t{1} << 17> index_;
  std::int64_t count_ = 0;
};

// The hex lines of the records of a Zelnar file, one per complete frame:
// the payload bytes that the frame stored, at most 32.
class ZelnarFrameLines : public RenderedLineSource {
 public:
  explicit ZelnarFrameLines(std::shared_ptr<const ZelnarFrames> frames)
      : frames_(std::move(frames)) {}
  const ViewedFile* Viewed() const override { return frames_->File(); }

 protected:
  const std::string& Rendered(std::int64_t line) const override;

 private:
  std::shared_ptr<const ZelnarFrames> frames_;
  mutable std::int64_t rendered_line_ = -1;
  mutable std::string rendered_;
};

// The output lines of a Zelnar conversion: the header line, then one data
// line per record; none without a record.
class ZelnarRecordLines : public RenderedLineSource {
 public:
  explicit ZelnarRecordLines(std::shared_ptr<const ZelnarFrames> frames)
      : frames_(std::move(frames)) {}
  const ViewedFile* Viewed() const override { return frames_->File(); }

 protected:
  const std::string& Rendered(std::int64_t line) const override;

 private:
  std::shared_ptr<const ZelnarFrames> frames_;
  mutable std::int64_t rendered_line_ = -1;
  mutable std::string rendered_;
};
