/*
 * Copies each message into a ring that overwrites its oldest entry once full, and gives readers
 * copies under ring_lock_, so that they never hold on to a slot being rewritten.
 */
#include "vos/logging/log_capture_sink.h"

#include <new>

namespace vos::logging {

void LogCaptureSink::sink_it_(const spdlog::details::log_msg& msg) try {
  std::string logger(msg.logger_name.data(), msg.logger_name.size());
  spdlog::memory_buf_t formatted;
  formatter_->format(msg, formatted);
  std::string text(formatted.data(), formatted.size());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // Locked only after the copies are made: running out of memory leaves the ring as it was.
  std::lock_guard guard(ring_lock_);
  Entry& entry = ring_[head_];
  entry.level = int(msg.level);
  entry.logger = std::move(logger);
  entry.text = std::move(text);
  // The mask needs a power of two: from slot 2047, 2048 & 2047 is 0.
  head_ = (head_ + 1) & (kCapacity - 1);
  if (count_ != kCapacity) ++count_;
  ++total_;
} catch (const std::bad_alloc&) {
  // With no memory for its copy the overlay misses the line; the log file may still have it.
}

std::vector<LogCaptureSink::Entry> LogCaptureSink::Snapshot() const {
  std::lock_guard guard(ring_lock_);
  std::vector<Entry> out;
  out.reserve(count_);
  // With head_ 3 and count_ 3 this is 2048 & 2047 = 0; in a full ring it is head_ itself, the next
  // slot to be overwritten.
  size_t first = (head_ + kCapacity - count_) & (kCapacity - 1);
  for (size_t i = 0; i < count_; ++i) out.push_back(ring_[(first + i) & (kCapacity - 1)]);
  return out;
}

size_t LogCaptureSink::head() const {
  std::lock_guard guard(ring_lock_);
  return head_;
}
size_t LogCaptureSink::count() const {
  std::lock_guard guard(ring_lock_);
  return count_;
}
uint64_t LogCaptureSink::total() const {
  std::lock_guard guard(ring_lock_);
  return total_;
}

}  // namespace vos::logging
