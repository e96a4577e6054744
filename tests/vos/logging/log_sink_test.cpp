// A log that cannot be written costs only its lines: the file's sink failing (a full disk) never throws out of the
// logging calls or the flush, and is said once on stderr.
#include <gtest/gtest.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <memory>
#include <string>

#include "vos/logging/log_capture_sink.h"
#include "vos/logging/logging.h"

namespace {

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(LogSinkTest, AFileThatCannotBeWrittenIsSaidOnceAndLoggingGoesOn) {
  // Every write to /dev/full fails as on a full disk: spdlog's file sink throws from its flush.
  auto full = std::make_shared<spdlog::sinks::basic_file_sink_mt>("/dev/full", false);
  full->log(spdlog::details::log_msg("core", spdlog::level::info, "buffered"));
  ASSERT_THROW(full->flush(), spdlog::spdlog_ex);

  auto guarded = vos::logging::GuardSink(full, "The log file /dev/full");
  auto capture = std::make_shared<vos::logging::LogCaptureSink>();
  vos::logging::AddSink(guarded);
  vos::logging::AddSink(capture);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) {
    vos::logging::Core()->info("line {} of a log on a full disk", i);
    vos::logging::Core()->warn("a warning is flushed at once");     // through the logger's own flush
    EXPECT_NO_THROW(guarded->flush());                              // as the flush thread calls it
    vos::logging::Core()->info("{}", std::string(64 * 1024, 'x'));  // past any buffer: the write itself fails
  }
  EXPECT_NO_THROW(vos::logging::FlushLogging());
  std::string said = testing::internal::GetCapturedStderr();
  vos::logging::RemoveSink(guarded);
  vos::logging::RemoveSink(capture);

  EXPECT_EQ(Count(said,
                  "The log file /dev/full cannot be written (Failed flush to file /dev/full: No space left on "
                  "device); the program goes on"),
            1u)
      << said.substr(0, 2000);
  // spdlog's own report of a failed write or flush, once a second, is never reached.
  EXPECT_EQ(Count(said, "LOG ERROR"), 0u) << said.substr(0, 2000);
  // The other sinks had every line.
  size_t lines = 0;
  for (const auto& entry : capture->Snapshot())
    lines += entry.text.find("of a log on a full disk") != std::string::npos;
  EXPECT_EQ(lines, 3u);
}

}  // namespace
