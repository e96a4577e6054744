// The log: the capture sink, the escaping of what is not printable, and the file it writes.
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/wait_for.h"
#include "support/guest_fixture.h"
#include "support/scratch_folder.h"
#include "vos/logging/log_capture_sink.h"
#include "vos/logging/log_target.h"
#include "vos/logging/logging.h"

namespace {

namespace fs = std::filesystem;

// The whole file as it stands now (empty when it cannot be read).
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(LogCaptureSinkTest, KeepsTheLast2048AndStripsLineBreaks) {
  auto sink = std::make_shared<vos::logging::LogCaptureSink>();
  spdlog::logger logger("capture_test", sink);
  logger.set_pattern("%v");
  logger.info("first\r\n\r\n");
  logger.info("");
  auto entries = sink->Snapshot();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].text, "first");
  EXPECT_EQ(entries[0].logger, "capture_test");
  EXPECT_EQ(entries[1].text, "");
  for (int i = 2; i < 2049; ++i) logger.warn("message {}", i);
  EXPECT_EQ(sink->total(), 2049u);
  EXPECT_EQ(sink->count(), 2048u);
  EXPECT_EQ(sink->head(), 1u);
  entries = sink->Snapshot();
  ASSERT_EQ(entries.size(), 2048u);
  EXPECT_EQ(entries.front().text, "");  // the first message fell out
  EXPECT_EQ(entries.back().text, "message 2048");
  EXPECT_EQ(entries.back().level, int(spdlog::level::warn));
}

TEST(LogTextTest, WhatIsNotPrintableIsEscaped) {
  using vos::logging::Printable;
  const std::pair<std::string, std::string> cases[] = {
      {"plain text", "plain text"},
      {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"game:\\records.bin", "game:\\records.bin"},  // a console path stays readable
      {"trailing\\", "trailing\\"},
      {"\\x41", "\\x5Cx41"},  // an escape in the input cannot pass for one of ours
      {"\x7F", "\\x7F"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},  // UTF-8 stays
      {"\xFF\xFE", "\\xFF\\xFE"},
      {"\xC3", "\\xC3"},                      // cut short
      {"\xC0\xAF", "\\xC0\\xAF"},              // overlong
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},      // a surrogate
      {"\xC2\x85", "\\xC2\\x85"},              // a control character of the second block
      {"\xC3(", "\\xC3("},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Printable(in), out) << in;
}

TEST(LogFileTest, InfoLinesReachTheFileWithoutAFlushAndWarningsAtOnce) {
  fs::path file = ozu::test::FreshTestFolder("log_flush") / "log.txt";
  vos::logging::LogConfig config;
  config.file = file.string();
  ASSERT_TRUE(vos::logging::InitLogging(config));
  vos::logging::Core()->warn("a warning goes out at once");
  EXPECT_NE(ReadFile(file).find("a warning goes out at once"), std::string::npos);
  vos::logging::Core()->info("an info line waits at most a second");
  // Nothing here flushes: the line must get there by itself (a crash would lose it otherwise). The wait is only
  // a bound for a broken build; a working one passes within about a second.
  EXPECT_TRUE(ozu::test::WaitFor(
      [&] { return ReadFile(file).find("an info line waits at most a second") != std::string::npos; },
      "the info line in " + file.string()));
  vos::logging::InitLogging(vos::logging::LogConfig{});
}

// The log goes only into a file that is missing, empty or one of our logs; what it appends to stays whole, and
// anything else is left as it was.
TEST(LogFileTest, OnlyAMissingOrEmptyFileOrOneOfOursBecomesTheLog) {
  const fs::path dir = ozu::test::FreshTestFolder("log_target");
  const fs::path file = dir / "log.txt";
  struct {
    const char* name;
    const char* before;  // null: nothing there
    bool folder, used;
  } cases[] = {
      {"no file yet", nullptr, false, true},
      {"an empty file", "", false, true},
      {"an older log", "[01:02:03.004] [core] [info] the last run\n", false, true},
      {"a time without its milliseconds", "[01:02:03] someone's notes\n", false, false},
      {"a folder", nullptr, true, false},
  };
  vos::logging::LogConfig config;
  config.file = file.string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(file);
    if (c.folder) fs::create_directory(file);
    if (c.before) std::ofstream(file, std::ios::binary) << c.before;
    const std::string before = c.before ? c.before : "";
    ozu::test::LogCapture log;
    EXPECT_EQ(vos::logging::InitLogging(config), c.used);
    vos::logging::Core()->warn("a line for the log");
    vos::logging::InitLogging(vos::logging::LogConfig{});
    if (c.used) {
      const std::string after = ReadFile(file);
      EXPECT_EQ(after.rfind(before, 0), 0u) << after;  // appended to, not rewritten
      EXPECT_NE(after.find("a line for the log"), std::string::npos) << after;
    } else {
      EXPECT_TRUE(log.Contains("Cannot use " + file.string() + " as the log file"));
      EXPECT_EQ(fs::is_directory(file), c.folder);
      if (!c.folder) {
        EXPECT_EQ(ReadFile(file), before);
      }
    }
  }
  // Neither a FIFO (opening it would wait for the other end) nor a device. The FIFO has both ends open here and
  // holds a log line, so a fault that takes it shows at once instead of waiting.
  fs::remove_all(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
  const int reader = ::open(file.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const std::string line = "[01:02:03.004] [core] [info] the last run\n";
  ASSERT_EQ(::write(reader, line.data(), line.size()), ssize_t(line.size()));
  for (const fs::path& other : {file, fs::path("/dev/null")}) {
    SCOPED_TRACE(other);
    ozu::test::LogCapture log;
    config.file = other.string();
    EXPECT_FALSE(vos::logging::InitLogging(config));
    vos::logging::InitLogging(vos::logging::LogConfig{});
    EXPECT_TRUE(log.Contains("Cannot use " + other.string() + " as the log file: it is not a regular file"));
  }
  ::close(reader);
  fs::remove(file);
}

// A log past its length moves to "<file>.1" over an older log, never over a file of someone else's.
TEST(LogFileTest, ALongLogMovesToItsNumberedCopyOnlyOverAnOlderLog) {
  const fs::path dir = ozu::test::FreshTestFolder("log_rotation");
  const fs::path file = dir / "log.txt", older = dir / "log.txt.1";
  auto long_log = [&] {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "[01:02:03.004] [core] [info] the last run\n";
    fs::resize_file(file, vos::logging::kRotateLogBytes);  // a hole: cheap however long
  };
  vos::logging::LogConfig config;
  config.file = file.string();
  for (bool ours : {true, false}) {
    SCOPED_TRACE(ours ? "an older log" : "someone's file");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string kept = ours ? "[00:00:00.000] [core] [info] the run before\n" : "precious, not a log\n";
    std::ofstream(older, std::ios::binary) << kept;
    long_log();
    ozu::test::LogCapture log;
    ASSERT_TRUE(vos::logging::InitLogging(config));
    vos::logging::InitLogging(vos::logging::LogConfig{});
    if (ours) {
      EXPECT_EQ(fs::file_size(older), vos::logging::kRotateLogBytes);  // the long one moved over the older
      EXPECT_LT(fs::file_size(file), 1024u);
    } else {
      EXPECT_EQ(ReadFile(older), kept);
      EXPECT_GE(fs::file_size(file), vos::logging::kRotateLogBytes);
      EXPECT_TRUE(log.Contains("is not moved to " + older.string())) << older;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
