/*
 * Passes queued pieces to the sink on one thread. Push wakes that thread through wake_; once a
 * piece is dealt with, the thread wakes waiters through done_. Only pointers are queued, so no
 * bytes are copied here.
 */
#include "common/background_writer.h"

#include <utility>

// thread_ is declared last, so Run starts when the other members are already built.
BackgroundWriter::BackgroundWriter(Sink sink, std::int64_t start)
    : sink_(std::move(sink)), written_end_(start), thread_([this] { Run(); }) {}

BackgroundWriter::~BackgroundWriter() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void BackgroundWriter::Push(std::int64_t offset, const char* data, std::size_t size) {
  if (size == 0) return;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({offset, data, size});
  }
  wake_.notify_one();
}

void BackgroundWriter::WaitFor(std::int64_t offset) {
  std::unique_lock lock(mutex_);
  // The idle test ends the wait when `offset` lies beyond everything handed over.
  done_.wait(lock,
             [&] { return Failed() || WrittenEnd() >= offset || (queue_.empty() && !busy_); });
}

bool BackgroundWriter::Drain() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return queue_.empty() && !busy_; });
  return !Failed();
}

void BackgroundWriter::Run() {
  for (;;) {
    Piece piece;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      // An empty queue here means stop_ is set, so queued pieces are dealt with before the thread
      // ends.
      if (queue_.empty()) return;
      piece = queue_.front();
      queue_.pop_front();
      busy_ = !Failed();
      if (!busy_) {
        // After a failure nothing more is written.
        done_.notify_all();
        continue;
      }
    }
    std::string reason;
    // Runs without the lock, so that Push need not wait for a slow write.
    bool written = sink_(piece.offset, piece.data, piece.size, reason);
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
      if (written) {
        std::int64_t end = piece.offset + static_cast<std::int64_t>(piece.size);
        if (end > WrittenEnd()) written_end_.store(end, std::memory_order_release);
      } else {
        failed_at_ = piece.offset;
        failure_reason_ = std::move(reason);
        failed_.store(true, std::memory_order_release);
      }
    }
    done_.notify_all();
  }
}
