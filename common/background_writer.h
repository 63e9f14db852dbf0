#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Writes the pieces of a stream to a file on a thread of its own, in the
// order they are handed over, so that the next piece is filled meanwhile.
// A piece must stay unchanged until WrittenEnd has passed it. The first
// failed write stops the writing; the pieces after it are not written.
class BackgroundWriter {
 public:
  // Writes `size` bytes of the stream at stream offset `offset`; false on a
  // failure, whose reason the same call leaves in `reason`.
  using Sink = std::function<bool(std::int64_t offset, const char* data, std::size_t size,
                                  std::string& reason)>;

  // The stream is written from offset `start` on.
  BackgroundWriter(Sink sink, std::int64_t start);
  // Waits for what was handed over, then ends the thread.
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // Hands a piece over; pieces follow one another in the stream.
  void Push(std::int64_t offset, const char* data, std::size_t size);

  // The stream offset up to which the pieces handed over are written.
  std::int64_t WrittenEnd() const { return written_end_.load(std::memory_order_acquire); }

  // Waits until the pieces up to `offset` are written, or a write failed.
  void WaitFor(std::int64_t offset);

  // Waits for every piece handed over; true unless a write failed.
  bool Drain();

  // After a failure: where the failed piece began, and why it failed.
  bool Failed() const { return failed_.load(std::memory_order_acquire); }
  std::int64_t FailedAt() const { return failed_at_; }
  const std::string& FailureReason() const { return failure_reason_; }

 private:
  struct Piece {
    std::int64_t offset;
    const char* data;
    std::size_t size;
  };
  void Run();

  Sink sink_;
  std::mutex mutex_;
  std::condition_variable wake_;  // the thread: a piece, or the end
  std::condition_variable done_;  // waiters: a piece written, or a failure
  std::deque<Piece> queue_;
  bool stop_ = false;
  bool busy_ = false;
  std::atomic<std::int64_t> written_end_{0};
  std::atomic<bool> failed_{false};
  std::int64_t failed_at_ = 0;  // set before failed_
  std::string failure_reason_;  // set before failed_
  std::thread thread_;
};
