/*
 * Refuses a line that would pass either bound and hands the count of refused lines to the next one
 * let in, which keeps each gap's place.
 */
#include "vos/logging/console_queue.h"

#include <utility>

namespace vos::logging {

bool ConsoleQueue::Push(std::string text) {
  if (lines_.size() >= max_lines_ || bytes_ + text.size() > max_bytes_) {
    ++dropped_;
    return false;
  }
  lines_.push_back({std::move(text), dropped_});
  bytes_ += lines_.back().text.size();
  dropped_ = 0;
  return true;
}

std::optional<ConsoleQueue::Line> ConsoleQueue::Pop() {
  if (lines_.empty()) return std::nullopt;
  Line line = std::move(lines_.front());
  lines_.pop_front();
  bytes_ -= line.text.size();
  return line;
}

uint64_t ConsoleQueue::GiveUp() {
  uint64_t given_up = dropped_ + lines_.size();
  // With gaps of 3 and 0 before two waiting lines and 1 drop since: 1 + 2 + 3 = 6.
  for (const Line& line : lines_) given_up += line.dropped_before;
  lines_.clear();
  bytes_ = 0;
  dropped_ = 0;
  return given_up;
}

}  // namespace vos::logging
