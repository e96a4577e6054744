/*
 * Carries formatted log lines to stderr: log formats on the caller's thread, and Push either
 * writes the text there, until Start has succeeded, or queues it for the thread in WriteLines.
 * lock_ guards the queue, the flags and the line numbers, and changed_ wakes the writer and Drain.
 * A logging thread takes the distributor's lock first and lock_ second, so nothing here logs while
 * it holds lock_: that could deadlock. The first failed write sets failed_ for good, after which
 * lines are let go uncounted.
 */
#include "vos/logging/console_sink.h"

#include <spdlog/pattern_formatter.h>

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <utility>

#include "vos/base/thread_start.h"

namespace vos::logging {

namespace {
// The writer does little; a stack of its own keeps it off RLIMIT_STACK.
constexpr size_t kWriterStackBytes = 1u << 20;
}  // namespace

thread_local ConsoleSink::Mode ConsoleSink::t_mode = ConsoleSink::Mode::kQueue;
thread_local std::string* ConsoleSink::t_captured = nullptr;

ConsoleSink::ConsoleSink(spdlog::sinks::dist_sink_mt& distributor)
    : distributor_(distributor), formatter_(std::make_unique<spdlog::pattern_formatter>()) {}

void ConsoleSink::log(const spdlog::details::log_msg& msg) {
  if (t_mode == Mode::kSkip) return;
  std::string text;
  try {
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    text.assign(formatted.data(), formatted.size());
  } catch (const std::bad_alloc&) {
    // No memory for the line: one stderr never gets, and counts. The other sinks may still have room for it.
    if (t_mode == Mode::kQueue) CountDropped();
    return;
  }
  if (t_mode == Mode::kCapture) {
    if (t_captured) *t_captured = std::move(text);
    return;
  }
  if (Push(std::move(text))) SayWriteFailed(msg.logger_name, write_error_);
}

void ConsoleSink::set_pattern(const std::string& pattern) {
  formatter_ = std::make_unique<spdlog::pattern_formatter>(pattern);
}

bool ConsoleSink::Push(std::string text) {
  std::unique_lock guard(lock_);
  if (failed_) return false;
  if (!started_) {
    // WriteOrFail takes lock_ itself when a write fails, and one thread must not lock a std::mutex
    // twice.
    guard.unlock();
    return WriteOrFail(text);
  }
  try {
    if (queue_.Push(std::move(text))) changed_.notify_all();
  } catch (const std::bad_alloc&) {
    queue_.CountDropped();
  }
  return false;
}

void ConsoleSink::PushText(std::string text) {
  if (Push(std::move(text))) SayWriteFailed("core", write_error_);
}

int ConsoleSink::Start() {
  // Held across the start, so that the new thread, which first takes lock_, cannot look at the
  // queue before started_ is set. After an error, lines are still written at once.
  std::lock_guard guard(lock_);
  if (started_) return 0;
  const int error = StartDetachedThread([](void* self) { static_cast<ConsoleSink*>(self)->WriteLines(); }, this,
                                        {.stack_bytes = kWriterStackBytes, .block_signals = true});
  started_ = error == 0;
  return error;
}

void ConsoleSink::Drain() {
  std::unique_lock guard(lock_);
  if (!started_) return;
  const auto now = [] { return std::chrono::steady_clock::now(); };
  const auto end = now() + std::chrono::milliseconds(kConsoleDrainMs);
  auto stuck_since = std::chrono::steady_clock::time_point::max();
  while ((!queue_.empty() || Holding()) && !failed_ && now() < end) {
    // max() means not stuck: the stall is timed from the first look that finds a held line and no
    // room, and a look that finds otherwise starts it afresh.
    if (!Holding() || StderrHasRoom())
      stuck_since = std::chrono::steady_clock::time_point::max();
    else if (stuck_since == std::chrono::steady_clock::time_point::max())
      stuck_since = now();
    else if (now() - stuck_since >= std::chrono::milliseconds(kConsoleStallMs))
      break;
    // Room in stderr signals nobody, hence the short timeout; the wait also lets go of lock_,
    // which the writer needs to get on.
    changed_.wait_for(guard, std::chrono::milliseconds(10));
  }
  // Emptied first: GiveUpHeldLine lets go of lock_ while it waits, and the writer could otherwise
  // take and write a line counted here as lost.
  uint64_t given_up = queue_.GiveUp();
  if (Holding() && !failed_) given_up += GiveUpHeldLine(guard) ? 1 : 0;
  // The failure, which may have come during the wait just above, has a message of its own.
  if (failed_) given_up = 0;
  guard.unlock();
  if (given_up == 0) return;
  t_mode = Mode::kSkip;
  GetLogger()->warn("{} log line(s) were not written to the standard error stream, which took no more output; "
                    "the log file has them all",
                    given_up);
  t_mode = Mode::kQueue;
}

bool ConsoleSink::StderrHasRoom() {
  pollfd out{STDERR_FILENO, POLLOUT, 0};
  return ::poll(&out, 1, 0) == 1 && (out.revents & POLLOUT);
}

void ConsoleSink::CountDropped() {
  std::lock_guard guard(lock_);
  // Counted only while there is a writer that can report the gap.
  if (started_ && !failed_) queue_.CountDropped();
}

bool ConsoleSink::GiveUpHeldLine(std::unique_lock<std::mutex>& guard) {
  const uint64_t held = taken_;
  give_up_through_ = held;
  changed_.wait_for(guard, std::chrono::milliseconds(kConsoleStallMs), [&] { return !in_write_; });
  return written_ != held;
}

bool ConsoleSink::WriteHeld(const std::string& text, uint64_t id) {
  for (size_t done = 0; done < text.size();) {
    pollfd out{STDERR_FILENO, POLLOUT, 0};
    const int ready = ::poll(&out, 1, kGiveUpLookMs);
    // Saved before locking, which may change errno.
    const int poll_error = errno;
    {
      std::lock_guard guard(lock_);
      if (give_up_through_ >= id || failed_) return false;
      // Any other poll error falls through to ::write, whose own error then decides.
      if (ready == 0 || (ready < 0 && poll_error == EINTR)) continue;
      // Set under the same lock as the test above, so GiveUpHeldLine either stops this part or
      // sees it in flight.
      in_write_ = true;
    }
    // With a PIPE_BUF of 4096, a line of 10000 bytes goes out as 4096, 4096 and 1808.
    const ssize_t n = ::write(STDERR_FILENO, text.data() + done, std::min<size_t>(text.size() - done, PIPE_BUF));
    const int error = errno;
    std::lock_guard guard(lock_);
    in_write_ = false;
    changed_.notify_all();
    if (n > 0) {
      done += size_t(n);
      if (done == text.size()) written_ = id;
    } else if (n < 0 && error != EAGAIN && error != EINTR) {
      return Fail(error);
    }
  }
  return false;
}

bool ConsoleSink::WriteOrFail(const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n > 0) {
      done += size_t(n);
    } else if (n < 0 && errno == EAGAIN) {
      // A stderr shared with a program that made it non-blocking: waited for, as a blocking one would be.
      pollfd out{STDERR_FILENO, POLLOUT, 0};
      ::poll(&out, 1, -1);
    } else if (n < 0 && errno != EINTR) {
      const int error = errno;
      std::lock_guard guard(lock_);
      return Fail(error);
    }
  }
  return false;
}

// True once at most, which keeps the failure message single. The queue's count is discarded, and
// Push lets nothing in afterwards, so the writer then sleeps for good.
bool ConsoleSink::Fail(int error) {
  if (failed_) return false;
  failed_ = true;
  write_error_ = error;
  queue_.GiveUp();
  return true;
}

[[noreturn]] void ConsoleSink::WriteLines() {
  std::string note;
  for (;;) {
    ConsoleQueue::Line line;
    uint64_t id = 0;
    {
      std::unique_lock guard(lock_);
      changed_.wait(guard, [&] { return !queue_.empty(); });
      line = std::move(*queue_.Pop());
      // Numbered under the lock that took it out, so Drain never finds the queue empty and nothing
      // held while this line is still to be written.
      id = ++taken_;
    }
    if (line.dropped_before) {
      // stderr has taken every line before the gap: said in the log file now, and here in the gap's place.
      note.clear();
      // The warning comes back into log on this thread, which fills `note`; it stays empty when
      // core's level is above warn.
      t_mode = Mode::kCapture;
      t_captured = &note;
      GetLogger()->warn("{} log line(s) were not written to the standard error stream while it took no "
                        "output; the log file has them all",
                        line.dropped_before);
      t_mode = Mode::kQueue;
      t_captured = nullptr;
      try {
        line.text.insert(0, note);
      } catch (const std::bad_alloc&) {
        // The note is in the log file; stderr has the line without it.
      }
    }
    const bool failed = WriteHeld(line.text, id);
    {
      std::lock_guard guard(lock_);
      finished_ = id;
      changed_.notify_all();
    }
    if (failed) {
      t_mode = Mode::kSkip;
      SayWriteFailedFromWriter();
      t_mode = Mode::kQueue;
    }
  }
}

void ConsoleSink::SayWriteFailed(spdlog::string_view_t category, int error) {
  // The message only points at its text.
  const std::string text = WriteFailedText(error);
  const spdlog::details::log_msg note(category, spdlog::level::warn, text);
  // Called directly, since logging would lock the distributor again; the level test it would have
  // made is therefore made here.
  for (const auto& sink : distributor_.sinks())
    if (sink.get() != this && sink->should_log(note.level)) sink->log(note);
}

std::string ConsoleSink::WriteFailedText(int error) {
  return fmt::format(
      "The standard error stream cannot be written ({}); its lines go on to the log file alone from here on",
      std::strerror(error));
}

}  // namespace vos::logging
