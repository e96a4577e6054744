// A stderr that takes no output (a terminal after Ctrl-S, a pipe whose reader does not read) holds up no logging
// call: the lines it cannot take are dropped and counted, the other sinks keep every line, and the count is said
// once, where the gap is on stderr and in the log, or in the log when the program ends with stderr still stuck.
#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/wait_for.h"
#include "vos/logging/logging.h"

namespace {

// Every line the other sinks (the log file) get.
class CollectSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> Lines() {
    std::lock_guard guard(mutex_);
    return lines_;
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    lines_.emplace_back(msg.payload.data(), msg.payload.size());
  }
  void flush_() override {}

 private:
  std::vector<std::string> lines_;
};

// stderr on a pipe that is full: every write to it waits until the test reads. The pipe is read only through
// Read(); the destructor reads it empty until the writer is idle and puts stderr back.
class StuckStderr {
 public:
  StuckStderr() {
    EXPECT_EQ(::pipe2(pipe_, O_CLOEXEC), 0);
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(pipe_[1], STDERR_FILENO);
    // Filled through a description of its own, so that the program's writes stay blocking.
    int fill = ::open(("/proc/self/fd/" + std::to_string(pipe_[1])).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fill, 0);
    const std::string block(4096, 'x');
    while (::write(fill, block.data(), block.size()) > 0) filled_ += block.size();
    while (::write(fill, "x", 1) > 0) ++filled_;  // the room a whole block would not fit in
    ::close(fill);
  }
  ~StuckStderr() {
    Finish();
    ::dup2(saved_, STDERR_FILENO);
    for (int fd : {saved_, pipe_[0], pipe_[1]}) ::close(fd);
  }
  // Reads until the writer has written all it holds; Read() then has the whole of it.
  void Finish() {
    StartReading();
    vos::logging::FlushLogging();
    StopReading();
  }
  void StartReading() {
    if (reader_.joinable()) return;
    reading_ = true;
    reader_ = std::thread([this] {
      char buffer[65536];
      for (bool last = false; !last;) {
        last = !reading_;  // once more after the stop: what was written before it is read
        pollfd in{pipe_[0], POLLIN, 0};
        if (::poll(&in, 1, last ? 0 : 20) != 1) continue;
        ssize_t n = ::read(pipe_[0], buffer, sizeof(buffer));
        if (n <= 0) break;
        std::lock_guard guard(lock_);
        text_.append(buffer, size_t(n));
        last = false;
      }
    });
  }
  void StopReading() {
    reading_ = false;
    if (reader_.joinable()) reader_.join();
  }
  // What the program wrote to stderr, past the filling.
  std::string Read() {
    std::lock_guard guard(lock_);
    return text_.size() > filled_ ? text_.substr(filled_) : std::string();
  }

 private:
  int pipe_[2] = {-1, -1};
  int saved_ = -1;
  size_t filled_ = 0;
  std::atomic<bool> reading_{false};
  std::thread reader_;
  std::mutex lock_;
  std::string text_;
};

// Runs `log` on a thread of its own; false when it has not returned within a limit that only ends a hang (it
// would wait on stderr for ever).
bool ReturnsWhileStderrIsStuck(const std::function<void()>& log, std::thread* thread) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> returned = done->get_future();
  *thread = std::thread([log, done] {
    log();
    done->set_value();
  });
  return returned.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The count a note gives, or -1 when `text` holds no such note.
long NoteCount(const std::string& text, const char* what) {
  std::smatch match;
  std::regex note(std::string("(\\d+) log line\\(s\\) were not written to the standard error stream") + what);
  return std::regex_search(text, match, note) ? std::stol(match[1]) : -1;
}

constexpr char kWhileStuck[] = " while it took no output; the log file has them all";
constexpr char kAtTheEnd[] = ", which took no more output; the log file has them all";

TEST(LogConsoleTest, AStderrThatTakesNothingHoldsUpNoLineAndTheGapIsSaidWhereItIs) {
  ASSERT_TRUE(vos::logging::InitLoggingEarly());
  auto collect = std::make_shared<CollectSink>();
  vos::logging::AddSink(collect);
  const size_t kBefore = vos::logging::kConsoleQueueLines * 3;
  std::string shown;
  size_t after = 0;
  {
    StuckStderr stderr_;
    std::thread logging;
    const bool returned = ReturnsWhileStderrIsStuck(
        [&] {
          for (size_t i = 0; i < kBefore; ++i) vos::logging::Core()->info("line {} before", i);
        },
        &logging);
    stderr_.StartReading();
    logging.join();
    ASSERT_TRUE(returned) << "a log call waited on stderr";
    // stderr takes lines again: the next line let in comes after the gap, and with it the note.
    EXPECT_TRUE(ozu::test::WaitFor(
        [&] {
          if (stderr_.Read().find(" after") != std::string::npos) return true;
          vos::logging::Core()->info("line {} after", after++);
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          return false;
        },
        "a line logged after the gap on stderr"));
    stderr_.Finish();
    shown = stderr_.Read();
  }
  vos::logging::RemoveSink(collect);

  // The log has every line and a note for each gap (a line let in while the queue was full again is one more),
  // and stderr the same notes.
  std::vector<long> logged_notes;
  size_t lines = 0;
  for (const std::string& line : collect->Lines()) {
    lines += line.rfind("line ", 0) == 0;
    if (long n = NoteCount(line, kWhileStuck); n >= 0) logged_notes.push_back(n);
  }
  EXPECT_EQ(lines, kBefore + after);
  ASSERT_FALSE(logged_notes.empty());
  std::vector<long> shown_notes;
  for (std::string rest = shown; NoteCount(rest, kWhileStuck) >= 0;) {
    shown_notes.push_back(NoteCount(rest, kWhileStuck));
    rest = rest.substr(rest.find(kWhileStuck) + 1);
  }
  EXPECT_EQ(shown_notes, logged_notes);
  // Read in order, stderr accounts for every line: each is the next one logged, or a note counts those between.
  size_t next = 0;
  std::istringstream in(shown);
  std::smatch match;
  const std::regex line_re("line (\\d+) (before|after)$");
  for (std::string text; std::getline(in, text);) {
    if (long n = NoteCount(text, kWhileStuck); n >= 0) {
      next += size_t(n);
    } else if (std::regex_search(text, match, line_re)) {
      const size_t index = std::stoul(match[1]) + (match[2] == "after" ? kBefore : 0);
      ASSERT_EQ(index, next) << text;
      ++next;
    }
  }
  EXPECT_EQ(next, kBefore + after);
}

// The count is exact: the line the writer holds is given up with the others and never written after it, and the
// lines dropped after the last one let into the queue are counted too.
TEST(LogConsoleTest, AtTheEndTheLinesAStuckStderrNeverTookAreSaidInTheLogAlone) {
  ASSERT_TRUE(vos::logging::InitLoggingEarly());
  struct Case {
    const char* name;
    size_t lines;
  };
  for (const Case& c : {Case{"well inside the queue", 100},
                        Case{"more than the queue holds", vos::logging::kConsoleQueueLines * 2 + 7}}) {
    SCOPED_TRACE(c.name);
    auto collect = std::make_shared<CollectSink>();
    vos::logging::AddSink(collect);
    std::string shown;
    {
      StuckStderr stderr_;
      std::thread ending;
      const bool returned = ReturnsWhileStderrIsStuck(
          [&] {
            for (size_t i = 0; i < c.lines; ++i) vos::logging::Core()->info("line {} of the close", i);
            vos::logging::FlushLogging();  // as the close ends the process
          },
          &ending);
      stderr_.StartReading();
      ending.join();
      ASSERT_TRUE(returned) << "the flush waited on stderr";
      stderr_.Finish();
      shown = stderr_.Read();
    }
    vos::logging::RemoveSink(collect);

    long said = -1;
    for (const std::string& line : collect->Lines())
      if (long n = NoteCount(line, kAtTheEnd); n >= 0) said = n;
    // stderr took none of them: the note names them all, and none comes out once stderr is read again.
    EXPECT_EQ(said, long(c.lines));
    EXPECT_EQ(Count(shown, " of the close\n"), 0u) << shown;
    EXPECT_EQ(Count(shown, "log line(s) were not written"), 0u) << shown;
  }
}

}  // namespace
