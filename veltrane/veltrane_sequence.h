#pragma once

#include <algorithm>
#include <cstdint>

// The place of each Veltrane message found in the instrument's sequence.
// The instrument sends one message per sample, of whichever kind it is set
// to: every message, polar or U-V-W, with analogue inputs or without, is one
// record of the sequence. A stretch of bytes before or between the messages
// found is estimated by what the format shows of it:
// - each damaged candidate in it (a doubled kind byte whose message fails
//   its checksum) is a message the instrument sent, where at least half that
//   message's length lies between it and what follows (the next candidate
//   counted, or the message found after the stretch), so that a kind byte
//   doubled by the damage is not two messages;
// - a stretch without such a candidate (a message that lost a kind byte, or
//   stray bytes) holds as many messages as it spans message lengths, a
//   message one byte short counting whole (a byte lost), so that the few
//   stray bytes between messages count none. The length is that of the kind
//   of the first kind byte among its first bytes (the one a message that
//   lost the other keeps), or where there is none, of the message after it.
class VeltraneSequence {
 public:
  // How far into a stretch without candidates its kind byte is looked for.
  static constexpr std::int64_t kKindLook = 32;

  // A damaged candidate at `offset`, its kind that of a message of
  // `length` bytes; offsets rise from call to call.
  void Candidate(std::int64_t offset, std::int64_t length) {
    if (pending_length_ != 0 && !Room(offset)) return;
    CountPending();
    pending_offset_ = offset;
    pending_length_ = length;
  }
  // The message of `length` bytes found at `offset`: its place in the
  // sequence, after the messages the stretch before it held.
  // `kind_length_in(from, to)` gives the length of the kind of the first
  // kind byte from `from` to before `to`, 0 for none; it is asked only of a
  // stretch without candidates that may hold a message.
  template <class KindLengthIn>
  std::int64_t Found(std::int64_t offset, std::int64_t length, KindLengthIn&& kind_length_in) {
    if (pending_length_ != 0 && Room(offset)) CountPending();
    pending_length_ = 0;
    // The shortest message that lost a byte takes 12 bytes.
    if (counted_ == 0 && offset - end_ >= 12) {
      const std::int64_t kind_length =
          kind_length_in(end_, end_ + std::min(offset - end_, kKindLook));
      next_ += (offset - end_ + 1) / (kind_length != 0 ? kind_length : length);
    }
    next_ += counted_;
    counted_ = 0;
    end_ = offset + length;
    return next_++;
  }

 private:
  // Whether at least half the pending candidate's message lies before `offset`.
  bool Room(std::int64_t offset) const { return 2 * (offset - pending_offset_) >= pending_length_; }
  void CountPending() {
    if (pending_length_ != 0) ++counted_;
    pending_length_ = 0;
  }

  std::int64_t next_ = 0;  // the place of the next message found
  std::int64_t end_ = 0;   // where the last message found ended
  std::int64_t counted_ = 0;
  std::int64_t pending_offset_ = 0;
  std::int64_t pending_length_ = 0;  // 0: no candidate pending
};
