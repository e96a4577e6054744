// Keeps the last 2048 log messages for the console overlay.
#pragma once

#include <spdlog/sinks/base_sink.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vos::logging {

class LogCaptureSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  static constexpr size_t kCapacity = 2048;
  struct Entry {
    int level = spdlog::level::info;
    std::string logger;
    std::string text;
  };

  // The filled entries, oldest first.
  std::vector<Entry> Snapshot() const;
  size_t head() const;
  size_t count() const;
  uint64_t total() const;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override {}

 private:
  mutable std::mutex ring_lock_;  // serialises the ring against readers on the UI thread
  std::array<Entry, kCapacity> ring_;
  size_t head_ = 0;
  size_t count_ = 0;
  uint64_t total_ = 0;
};

}  // namespace vos::logging
