// Lines for stderr wait in a bounded queue that a thread of its own writes out: a stderr that takes nothing (a
// terminal after Ctrl-S, a pipe whose reader does not read) then holds up only that thread, never a logging call
// or a save or the close. What does not fit is dropped and counted; the count is said once, in the log file and
// on stderr where the lines are missing, when stderr takes lines again (or when the program ends). Before the
// writer has started the lines are written at once, as by any program.
#pragma once

#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/sink.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "vos/logging/console_queue.h"
#include "vos/logging/log.h"
#include "vos/logging/logging.h"

namespace vos::logging {

class ConsoleSink final : public spdlog::sinks::sink {
 public:
  // `distributor`: the sinks' distributor it is one of, through whose other sinks it says that stderr failed.
  explicit ConsoleSink(spdlog::sinks::dist_sink_mt& distributor);

  // Only the sinks' distributor calls these, under its lock.
  void log(const spdlog::details::log_msg& msg) override;
  void flush() override {}  // nothing waits here: ::write has no buffer, and the queue is the writer's
  void set_pattern(const std::string& pattern) override;
  void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override { formatter_ = std::move(formatter); }

  // A text ready for stderr (a whole line); dropped and counted when the queue is full. True when it was written
  // at once and that write failed for the first time (the caller says so: it holds the other sinks).
  bool Push(std::string text);

  // A text from outside the loggers (a sink's own report), under the distributor's lock as a line is.
  void PushText(std::string text);

  // The system's error when the writer cannot start. Its signals are all blocked, so that it never takes one
  // meant for the thread that waits for them.
  int Start();

  // Lets the lines waiting reach stderr while it takes them; what it has not taken when it is stuck (a write
  // waiting while stderr has had no room for kConsoleStallMs) or past kConsoleDrainMs is given up, the line the
  // writer holds among them: it is never written after. The lines given up and those dropped before are said in
  // the log file.
  void Drain();

 private:
  enum class Mode { kQueue, kCapture, kSkip };
  // How this thread's next line reaches the console: queued, handed back formatted (the writer's note on a gap,
  // written in the gap's place), or left out (a note about a stderr that takes nothing).
  static thread_local Mode t_mode;
  static thread_local std::string* t_captured;
  // How long the writer waits for stderr's room before it looks whether its line was given up.
  static constexpr int kGiveUpLookMs = 100;

  static bool StderrHasRoom();

  void CountDropped();

  // Under lock_: the writer has taken a line it has not finished.
  bool Holding() const { return finished_ != taken_; }

  // Under lock_: the line the writer holds is never to be written from here on. True when it was not written
  // whole: the writer had not begun it, or its write did not end within kConsoleStallMs (the process ends
  // around a write that waits).
  bool GiveUpHeldLine(std::unique_lock<std::mutex>& guard);

  // Writes the line the writer holds, `id`; true when this write failed and is the first to. Each part is one
  // write of at most PIPE_BUF bytes, begun only once stderr has room, so that a pipe takes it whole at once and
  // the writer waits in poll, where it sees that its line was given up.
  bool WriteHeld(const std::string& text, uint64_t id);

  // True when this write failed and is the first to (the lines go to the other sinks alone from here on).
  bool WriteOrFail(const std::string& text);

  // Under lock_: stderr failed with `error`; true when it is the first failure.
  bool Fail(int error);

  // The writer's thread; it lives as long as the process.
  [[noreturn]] void WriteLines();

  // Said through every other sink; the distributor's lock is held by the caller.
  void SayWriteFailed(spdlog::string_view_t category, int error);
  void SayWriteFailedFromWriter() { GetLogger()->warn("{}", WriteFailedText(write_error_)); }
  static std::string WriteFailedText(int error);

  spdlog::sinks::dist_sink_mt& distributor_;
  std::unique_ptr<spdlog::formatter> formatter_;
  std::mutex lock_;
  std::condition_variable changed_;
  ConsoleQueue queue_{kConsoleQueueLines, kConsoleQueueBytes};
  bool started_ = false;
  bool failed_ = false;
  int write_error_ = 0;
  // The writer's lines by number: the last taken, the last it is done with, the last written whole, and the last
  // it is to give up.
  uint64_t taken_ = 0;
  uint64_t finished_ = 0;
  uint64_t written_ = 0;
  uint64_t give_up_through_ = 0;
  bool in_write_ = false;
};

}  // namespace vos::logging
