// The lines waiting for the writer of stderr: bounded, so that a stderr that takes nothing costs memory no more
// than the bound; what does not fit is dropped and counted, and the count goes with the next line let in (its
// writer says the gap there).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace vos::logging {

class ConsoleQueue {
 public:
  struct Line {
    std::string text;
    uint64_t dropped_before = 0;  // lines dropped just before this one
  };

  ConsoleQueue(size_t max_lines, size_t max_bytes) : max_lines_(max_lines), max_bytes_(max_bytes) {}

  // False when `text` did not fit: it is dropped and counted.
  bool Push(std::string text);
  // A line that could not even be made (no memory for it): counted as dropped.
  void CountDropped() { ++dropped_; }
  // The oldest line, taken out; none when the queue is empty.
  std::optional<Line> Pop();
  bool empty() const { return lines_.empty(); }
  size_t size() const { return lines_.size(); }
  // Every line it holds and every line it dropped (those after the last line let in too), counted; it is empty
  // afterwards, and what it counted is never written.
  uint64_t GiveUp();

 private:
  size_t max_lines_;
  size_t max_bytes_;
  std::deque<Line> lines_;
  size_t bytes_ = 0;
  uint64_t dropped_ = 0;  // since the last line let in
};

}  // namespace vos::logging
