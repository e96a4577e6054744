// The console sink before its writer has started, when each line is written at once: a stderr that fails is said
// once through the log's other sinks, and a non-blocking stderr (shared with a program that made it so) that is
// full for a moment is waited for, as a blocking one would be, not taken as failed.
#include "support/wait_for.h"
#include "vos/logging/console_sink.h"

#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/dist_sink.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "vos/logging/log_capture_sink.h"

namespace {

// A logger whose lines go to a console sink that was never started and to a capture standing for the log file.
struct Sinks {
  std::shared_ptr<spdlog::sinks::dist_sink_mt> distributor = std::make_shared<spdlog::sinks::dist_sink_mt>();
  std::shared_ptr<vos::logging::ConsoleSink> console = std::make_shared<vos::logging::ConsoleSink>(*distributor);
  std::shared_ptr<vos::logging::LogCaptureSink> file = std::make_shared<vos::logging::LogCaptureSink>();
  spdlog::logger logger{"core", distributor};
  Sinks() {
    distributor->add_sink(console);
    distributor->add_sink(file);
  }
  size_t Logged(const std::string& part) const {
    size_t n = 0;
    for (const auto& entry : file->Snapshot()) n += entry.text.find(part) != std::string::npos;
    return n;
  }
};

// stderr is `fd` while the guard lives.
class StderrOn {
 public:
  explicit StderrOn(int fd) : saved_(::dup(STDERR_FILENO)) { ::dup2(fd, STDERR_FILENO); }
  ~StderrOn() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

constexpr char kFailed[] = "The standard error stream cannot be written";

TEST(ConsoleSinkTest, AStderrThatFailsBeforeTheWriterStartsIsSaidOnceInTheOtherSinks) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);  // every write fails as on a full disk
  ASSERT_GE(full, 0);
  Sinks sinks;
  {
    StderrOn on(full);
    for (int i = 0; i < 3; ++i) sinks.logger.info("line {} before the writer", i);
  }
  ::close(full);
  EXPECT_EQ(sinks.Logged("The standard error stream cannot be written (No space left on device); its lines go on "
                         "to the log file alone from here on"),
            1u);
  EXPECT_EQ(sinks.Logged(" before the writer"), 3u);
}

// Whether the thread `tid` of this process sleeps (in a wait of the kernel's).
bool Asleep(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t end = text.rfind(')');
  return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'S';
}

TEST(ConsoleSinkTest, ANonBlockingStderrFullForAMomentIsWaitedForBeforeTheWriterStarts) {
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  ASSERT_EQ(::fcntl(out[1], F_SETPIPE_SZ, 4096), 4096);
  // Non-blocking on the description stderr shares, as another program may leave it.
  ASSERT_EQ(::fcntl(out[1], F_SETFL, ::fcntl(out[1], F_GETFL) | O_NONBLOCK), 0);
  const std::string block(4096, 'x');
  while (::write(out[1], block.data(), block.size()) > 0) {
  }
  while (::write(out[1], "x", 1) > 0) {
  }
  Sinks sinks;
  std::string taken;
  {
    StderrOn on(out[1]);
    std::atomic<pid_t> tid{0};
    std::atomic<bool> returned{false};
    std::thread logging([&] {
      tid = pid_t(::syscall(SYS_gettid));
      sinks.logger.info("the line that waited");
      returned = true;
    });
    // The line waits for room: its thread sleeps until the pipe is read. A sink that took the full pipe for a
    // failure returns at once.
    EXPECT_TRUE(ozu::test::WaitFor([&] { return returned || (tid && Asleep(tid)); },
                                   "the line's thread to sleep waiting for room, or to return"));
    EXPECT_FALSE(returned) << "the line did not wait for room on stderr";
    char buffer[65536];
    for (bool last = false; !last;) {
      last = returned;  // once more after it returned: what it wrote before is read
      pollfd in{out[0], POLLIN, 0};
      if (::poll(&in, 1, 20) == 1)
        if (const ssize_t n = ::read(out[0], buffer, sizeof buffer); n > 0) taken.append(buffer, size_t(n));
    }
    logging.join();
  }
  for (int fd : out) ::close(fd);
  EXPECT_EQ(sinks.Logged(kFailed), 0u);
  EXPECT_NE(taken.find("the line that waited\n"), std::string::npos) << taken.substr(std::min(taken.size(), taken.find_first_not_of('x')));
}

}  // namespace
