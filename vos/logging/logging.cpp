#include "vos/logging/logging.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/pattern_formatter.h>

#include <toml++/toml.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <cctype>
#include <climits>
#include <limits.h>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vos/base/fatal_error.h"
#include "vos/base/thread_start.h"
#include "vos/base/utf8.h"
#include "vos/cvar/config_file.h"
#include "vos/cvar/cvar.h"
#include "vos/logging/console_queue.h"
#include "vos/logging/log_target.h"

namespace vos::logging {
namespace {

class ConsoleSink;

struct Registry {
  std::mutex lock;
  std::shared_ptr<spdlog::sinks::dist_sink_mt> sinks = std::make_shared<spdlog::sinks::dist_sink_mt>();
  std::shared_ptr<ConsoleSink> console;
  std::vector<std::shared_ptr<spdlog::logger>> loggers;
  std::vector<std::unique_ptr<Logger>> handles;  // by id, beside loggers
  std::unordered_map<std::string, int> ids;
  spdlog::level::level_enum level = spdlog::level::info;
  std::unordered_map<std::string, spdlog::level::level_enum> category_levels;
  std::shared_ptr<spdlog::sinks::sink> file;
  std::filesystem::path file_path;
  std::once_flag flusher_started;

  Registry();
};

// Outside the registry, which is made on first use: a signal handler reads it before any log was started, and
// must not be the first to allocate.
constinit std::atomic<int> g_raw_fd{-1};

Registry& R() {
  static Registry* registry = new Registry();  // outlives static destructors that still log
  return *registry;
}

// The writer of stderr does little; a stack of its own keeps it off RLIMIT_STACK.
constexpr size_t kThreadStackBytes = 1u << 20;

// Starts `body(arg)` on a detached thread of its own stack size (whatever RLIMIT_STACK gives) with every signal
// blocked; 0, or the system's error when it cannot start.
int StartThread(void (*body)(void*), void* arg) {
  struct Start {
    void (*body)(void*);
    void* arg;
  };
  pthread_attr_t attr;
  if (int error = pthread_attr_init(&attr)) return error;
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  int error = pthread_attr_setstacksize(&attr, std::max<size_t>(kThreadStackBytes, PTHREAD_STACK_MIN));
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  auto* start = new Start{body, arg};
  pthread_t thread;
  if (!error)
    error = pthread_create(
        &thread, &attr,
        [](void* p) -> void* {
          const Start start = *static_cast<Start*>(p);
          delete static_cast<Start*>(p);
          start.body(start.arg);
          return nullptr;
        },
        start);
  if (error) delete start;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  pthread_attr_destroy(&attr);
  return error;
}

// Lines for stderr wait in a bounded queue that a thread of its own writes out: a stderr that takes nothing (a
// terminal after Ctrl-S, a pipe whose reader does not read) then holds up only that thread, never a logging call
// or a save or the close. What does not fit is dropped and counted; the count is said once, in the log file and
// on stderr where the lines are missing, when stderr takes lines again (or when the program ends). Before the
// writer has started the lines are written at once, as by any program.
class ConsoleSink final : public spdlog::sinks::sink {
 public:
  ConsoleSink() : formatter_(std::make_unique<spdlog::pattern_formatter>()) {}

  // Only the sinks' distributor calls these, under its lock.
  void log(const spdlog::details::log_msg& msg) override {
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
  void flush() override {}  // nothing waits here: ::write has no buffer, and the queue is the writer's
  void set_pattern(const std::string& pattern) override {
    formatter_ = std::make_unique<spdlog::pattern_formatter>(pattern);
  }
  void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override { formatter_ = std::move(formatter); }

  // A text ready for stderr (a whole line); dropped and counted when the queue is full. True when it was written
  // at once and that write failed for the first time (the caller says so: it holds the other sinks).
  bool Push(std::string text) {
    std::unique_lock guard(lock_);
    if (failed_) return false;
    if (!started_) {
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

  // A text from outside the loggers (a sink's own report), under the distributor's lock as a line is.
  void PushText(std::string text) {
    if (Push(std::move(text))) SayWriteFailed("core", write_error_);
  }

  // The system's error when the writer cannot start. Its signals are all blocked, so that it never takes one
  // meant for the thread that waits for them.
  int Start() {
    std::lock_guard guard(lock_);
    if (started_) return 0;
    const int error = StartThread([](void* self) { static_cast<ConsoleSink*>(self)->WriteLines(); }, this);
    started_ = error == 0;
    return error;
  }

  // Lets the lines waiting reach stderr while it takes them; what it has not taken when it is stuck (a write
  // waiting while stderr has had no room for kConsoleStallMs) or past kConsoleDrainMs is given up, the line the
  // writer holds among them: it is never written after. The lines given up and those dropped before are said in
  // the log file.
  void Drain() {
    std::unique_lock guard(lock_);
    if (!started_) return;
    const auto now = [] { return std::chrono::steady_clock::now(); };
    const auto end = now() + std::chrono::milliseconds(kConsoleDrainMs);
    auto stuck_since = std::chrono::steady_clock::time_point::max();
    while ((!queue_.empty() || Holding()) && !failed_ && now() < end) {
      if (!Holding() || StderrHasRoom())
        stuck_since = std::chrono::steady_clock::time_point::max();
      else if (stuck_since == std::chrono::steady_clock::time_point::max())
        stuck_since = now();
      else if (now() - stuck_since >= std::chrono::milliseconds(kConsoleStallMs))
        break;
      changed_.wait_for(guard, std::chrono::milliseconds(10));
    }
    uint64_t given_up = queue_.GiveUp();
    if (Holding() && !failed_) given_up += GiveUpHeldLine(guard) ? 1 : 0;
    if (failed_) given_up = 0;
    guard.unlock();
    if (given_up == 0) return;
    t_mode = Mode::kSkip;
    GetLogger()->warn("{} log line(s) were not written to the standard error stream, which took no more output; "
                      "the log file has them all",
                      given_up);
    t_mode = Mode::kQueue;
  }

 private:
  enum class Mode { kQueue, kCapture, kSkip };
  // How this thread's next line reaches the console: queued, handed back formatted (the writer's note on a gap,
  // written in the gap's place), or left out (a note about a stderr that takes nothing).
  static thread_local Mode t_mode;
  static thread_local std::string* t_captured;
  // How long the writer waits for stderr's room before it looks whether its line was given up.
  static constexpr int kGiveUpLookMs = 100;

  static bool StderrHasRoom() {
    pollfd out{STDERR_FILENO, POLLOUT, 0};
    return ::poll(&out, 1, 0) == 1 && (out.revents & POLLOUT);
  }

  void CountDropped() {
    std::lock_guard guard(lock_);
    if (started_ && !failed_) queue_.CountDropped();
  }

  // Under lock_: the writer has taken a line it has not finished.
  bool Holding() const { return finished_ != taken_; }

  // Under lock_: the line the writer holds is never to be written from here on. True when it was not written
  // whole: the writer had not begun it, or its write did not end within kConsoleStallMs (the process ends
  // around a write that waits).
  bool GiveUpHeldLine(std::unique_lock<std::mutex>& guard) {
    const uint64_t held = taken_;
    give_up_through_ = held;
    changed_.wait_for(guard, std::chrono::milliseconds(kConsoleStallMs), [&] { return !in_write_; });
    return written_ != held;
  }

  // Writes the line the writer holds, `id`; true when this write failed and is the first to. Each part is one
  // write of at most PIPE_BUF bytes, begun only once stderr has room, so that a pipe takes it whole at once and
  // the writer waits in poll, where it sees that its line was given up.
  bool WriteHeld(const std::string& text, uint64_t id) {
    for (size_t done = 0; done < text.size();) {
      pollfd out{STDERR_FILENO, POLLOUT, 0};
      const int ready = ::poll(&out, 1, kGiveUpLookMs);
      const int poll_error = errno;
      {
        std::lock_guard guard(lock_);
        if (give_up_through_ >= id || failed_) return false;
        if (ready == 0 || (ready < 0 && poll_error == EINTR)) continue;
        in_write_ = true;
      }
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

  // True when this write failed and is the first to (the lines go to the other sinks alone from here on).
  bool WriteOrFail(const std::string& text) {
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

  // Under lock_: stderr failed with `error`; true when it is the first failure.
  bool Fail(int error) {
    if (failed_) return false;
    failed_ = true;
    write_error_ = error;
    queue_.GiveUp();
    return true;
  }

  // The writer's thread; it lives as long as the process.
  [[noreturn]] void WriteLines() {
    std::string note;
    for (;;) {
      ConsoleQueue::Line line;
      uint64_t id = 0;
      {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return !queue_.empty(); });
        line = std::move(*queue_.Pop());
        id = ++taken_;
      }
      if (line.dropped_before) {
        // stderr has taken every line before the gap: said in the log file now, and here in the gap's place.
        note.clear();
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

  // Said through every other sink; the distributor's lock is held by the caller.
  void SayWriteFailed(spdlog::string_view_t category, int error) {
    const spdlog::details::log_msg note(category, spdlog::level::warn, WriteFailedText(error));
    for (const auto& sink : R().sinks->sinks())
      if (sink.get() != this && sink->should_log(note.level)) sink->log(note);
  }
  void SayWriteFailedFromWriter() { GetLogger()->warn("{}", WriteFailedText(write_error_)); }
  static std::string WriteFailedText(int error) {
    return fmt::format(
        "The standard error stream cannot be written ({}); its lines go on to the log file alone from here on",
        std::strerror(error));
  }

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

thread_local ConsoleSink::Mode ConsoleSink::t_mode = ConsoleSink::Mode::kQueue;
thread_local std::string* ConsoleSink::t_captured = nullptr;

Registry::Registry() {
  console = std::make_shared<ConsoleSink>();
  sinks->add_sink(console);
  sinks->set_level(spdlog::level::trace);
}

void PushToConsole(std::string text) { R().console->PushText(std::move(text)); }

class GuardedSink final : public spdlog::sinks::sink {
 public:
  GuardedSink(std::shared_ptr<spdlog::sinks::sink> inner, std::string what)
      : inner_(std::move(inner)), what_(std::move(what)) {}
  // A line there is no memory for is lost alone: the file is not said to be unwritable for it.
  void log(const spdlog::details::log_msg& msg) override {
    try {
      inner_->log(msg);
    } catch (const std::bad_alloc&) {
    } catch (const std::exception& e) {
      Report(e.what());
    }
  }
  void flush() override {
    try {
      inner_->flush();
    } catch (const std::bad_alloc&) {
    } catch (const std::exception& e) {
      Report(e.what());
    }
  }
  void set_pattern(const std::string& pattern) override { inner_->set_pattern(pattern); }
  void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override {
    inner_->set_formatter(std::move(formatter));
  }

 private:
  // Past the loggers' own path, which holds the lock of the sink that failed.
  void Report(const char* reason) {
    if (reported_.exchange(true)) return;
    PushToConsole(fmt::format(
        "[warning] {} cannot be written ({}); the program goes on, and log lines may be lost from here on\n", what_,
        reason));
  }

  std::shared_ptr<spdlog::sinks::sink> inner_;
  std::string what_;
  std::atomic<bool> reported_{false};
};

// Info lines wait in the file's buffer; this thread pushes them out once a second. It lives as long as the
// process (the registry is never destroyed) and holds no lock while it sleeps.
void StartFlusher() {
  std::call_once(R().flusher_started, [] {
    std::thread([] {
      for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kFlushIntervalMs));
        // An exception out of this thread would end the program; the file's own guard has said why.
        try {
          R().sinks->flush();
        } catch (const std::exception&) {
        }
      }
    }).detach();
  });
}

}  // namespace

int RegisterLogCategory(std::string_view name) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  auto it = r.ids.find(std::string(name));
  if (it != r.ids.end()) return it->second;
  auto logger = std::make_shared<spdlog::logger>(std::string(name), r.sinks);
  auto level = r.category_levels.find(std::string(name));
  logger->set_level(level != r.category_levels.end() ? level->second : r.level);
  logger->flush_on(spdlog::level::warn);
  logger->set_pattern("[%H:%M:%S.%e] [%n] [%l] %v");
  int id = int(r.loggers.size());
  r.loggers.push_back(std::move(logger));
  r.handles.push_back(std::make_unique<Logger>(id));
  r.ids.emplace(std::string(name), id);
  return id;
}

spdlog::logger* GetLoggerRaw(int id) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  return id >= 0 && size_t(id) < r.loggers.size() ? r.loggers[id].get() : nullptr;
}

Logger* GetLogger(int id) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  return id >= 0 && size_t(id) < r.handles.size() ? r.handles[id].get() : nullptr;
}

Logger* GetLogger() {
  static Logger* core = GetLogger(RegisterLogCategory("core"));
  return core;
}

Logger* Category(std::string_view name) { return GetLogger(RegisterLogCategory(name)); }

static_assert(int(Level::trace) == spdlog::level::trace && int(Level::debug) == spdlog::level::debug &&
              int(Level::info) == spdlog::level::info && int(Level::warn) == spdlog::level::warn &&
              int(Level::err) == spdlog::level::err && int(Level::critical) == spdlog::level::critical &&
              int(Level::off) == spdlog::level::off);

bool Logger::should_log(Level level) const { return GetLoggerRaw(id_)->should_log(ToSpdlog(level)); }
Level Logger::level() const { return Level(int(GetLoggerRaw(id_)->level())); }
void Logger::set_level(Level level) { GetLoggerRaw(id_)->set_level(ToSpdlog(level)); }
void Logger::flush() { GetLoggerRaw(id_)->flush(); }

// With no memory left a line is left out, never thrown at its caller: a close must go on to its saves whatever it
// cannot say.
void Logger::Write(Level level, fmt::string_view format, fmt::format_args args) {
  try {
    WriteText(level, fmt::vformat(format, args));
  } catch (const std::bad_alloc&) {
  }
}

void Logger::WriteText(Level level, std::string_view text) {
  try {
    GetLoggerRaw(id_)->log(ToSpdlog(level), text);
  } catch (const std::bad_alloc&) {
  }
}

std::shared_ptr<spdlog::sinks::sink> GuardSink(std::shared_ptr<spdlog::sinks::sink> inner, std::string what) {
  return std::make_shared<GuardedSink>(std::move(inner), std::move(what));
}

void AddSink(std::shared_ptr<spdlog::sinks::sink> sink) { R().sinks->add_sink(std::move(sink)); }
void RemoveSink(const std::shared_ptr<spdlog::sinks::sink>& sink) { R().sinks->remove_sink(sink); }

void SetLevel(spdlog::level::level_enum level) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  r.level = level;
  for (auto& logger : r.loggers)
    if (!r.category_levels.count(logger->name())) logger->set_level(level);
}

void SetCategoryLevel(std::string_view name, spdlog::level::level_enum level) {
  {
    Registry& r = R();
    std::lock_guard guard(r.lock);
    r.category_levels[std::string(name)] = level;
  }
  GetLoggerRaw(RegisterLogCategory(name))->set_level(level);
}

bool InitLoggingEarly() {
  GetLogger();
  if (int error = R().console->Start()) {
    GetLogger()->critical("{}", CannotStartMessage("the thread that writes the log to the standard error stream",
                                                   std::strerror(error)));
    return false;
  }
  return true;
}

void FlushLogging() {
  Registry& r = R();
  try {
    std::lock_guard guard(r.lock);
    for (auto& logger : r.loggers) logger->flush();
  } catch (const std::bad_alloc&) {
    // spdlog's report of a failed flush needs memory; the next flush may have it.
  }
  r.console->Drain();
}

std::optional<spdlog::level::level_enum> ParseLevel(std::string_view text) {
  using spdlog::level::level_enum;
  static const std::pair<std::string_view, level_enum> kLevels[] = {
      {"trace", level_enum::trace},    {"debug", level_enum::debug}, {"info", level_enum::info},
      {"warning", level_enum::warn},   {"warn", level_enum::warn},   {"error", level_enum::err},
      {"critical", level_enum::critical}, {"off", level_enum::off}};
  for (auto& [name, level] : kLevels)
    if (name == text) return level;
  return std::nullopt;
}

bool IsLevelName(std::string_view text) { return ParseLevel(text).has_value(); }

std::map<std::string, std::string> ParseCategoryLevelsFromConfig(const std::filesystem::path& path,
                                                                  std::vector<std::string>* errors) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return out;
  toml::table table;
  std::string error;
  if (!cvar::ReadConfigFile(path, &table, &error)) return out;  // the flags' loader reports it
  if (auto* categories = table["Logging"]["categories"].as_table()) {
    for (auto&& [key, node] : *categories) {
      auto text = node.as_string();
      if (text && ParseLevel(text->get())) {
        out.emplace(std::string(key.str()), text->get());
      } else if (errors) {
        // Logged at another level than the one written, a category would hide what was asked for.
        errors->push_back(fmt::format("Invalid log level for category {} in {}:{}: '{}' (expected {})",
                                      Printable(key.str()), path.string(), node.source().begin.line,
                                      Printable(text ? std::string_view(text->get()) : std::string_view()),
                                      kLevelNames));
      }
    }
  }
  return out;
}

LogConfig BuildLogConfig(const char* file, std::string_view level, std::map<std::string, std::string> categories) {
  LogConfig config;
  if (file) config.file = file;
  config.level = std::string(level);
  config.category_levels = std::move(categories);
  return config;
}

bool InitLogging(const LogConfig& config) {
  Registry& r = R();
  auto level = ParseLevel(config.level);
  if (!level) GetLogger()->warn("Unknown log level '{}', using info", Printable(config.level));
  SetLevel(level.value_or(spdlog::level::info));
  for (auto& [name, text] : config.category_levels) {
    if (auto category_level = ParseLevel(text))
      SetCategoryLevel(name, *category_level);
    else
      GetLogger()->warn("Unknown log level '{}' for category {}", Printable(text), Printable(name));
  }

  std::filesystem::path path;
  if (config.file) {
    path = *config.file;
  } else if (!config.log_dir.empty()) {
    path = std::filesystem::path(config.log_dir) / (config.app_name.empty() ? "log.txt" : config.app_name + ".log");
  }
  if (r.file) {
    r.sinks->remove_sink(r.file);
    r.file.reset();
    r.file_path.clear();
    if (int fd = g_raw_fd.exchange(-1); fd >= 0) ::close(fd);
  }
  if (path.empty()) return true;
  try {
    // Refused before anything is made: a refused path leaves no folder behind.
    if (std::string refusal = CheckLogTarget(path); !refusal.empty()) {
      GetLogger()->error("Cannot use {} as the log file: {}", path.string(), refusal);
      return false;
    }
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    // Appending keeps the previous run's trail (a crash's last words included); a long log moves to one
    // numbered copy first so the file does not grow without end. That copy replaces only an older log.
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) >= kRotateLogBytes) {
      std::filesystem::path older = path;
      older += ".1";
      if (std::string refusal = CheckLogTarget(older); refusal.empty())
        std::filesystem::rename(path, older, ec);
      else
        GetLogger()->warn("The log {} is not moved to {} ({}); it grows on", path.string(), older.string(), refusal);
    }
    auto sink = GuardSink(std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.string(), false),
                          "The log file " + path.string());
    sink->set_pattern("[%H:%M:%S.%e] [%n] [%l] %v");
    r.sinks->add_sink(sink);
    r.file = sink;
    r.file_path = path;
    g_raw_fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    try {
      StartFlusher();
    } catch (const std::system_error& e) {
      // The file is fine: what is missing is a thread, and the run cannot go on without threads.
      NoteFatalError();
      GetLogger()->critical("{}", CannotStartMessage("the log file's flusher thread", e.what()));
      return false;
    }
  } catch (const std::exception& e) {
    GetLogger()->error("Cannot open log file {}: {}", path.string(), e.what());
    return false;
  }
  return true;
}

std::string CheckLogTarget(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  if (!path.has_filename()) return "it names a folder (it ends in a separator), not a file";
  std::error_code ec;
  // A link on the way that leads nowhere (a disk not mounted): the system would say "File exists", and the file
  // would be made wherever it points.
  for (fs::path step = path; !step.empty() && step != step.parent_path(); step = step.parent_path()) {
    if (!fs::is_symlink(fs::symlink_status(step, ec)) || fs::exists(fs::status(step, ec))) continue;
    return fmt::format("{} a link to {}, which does not exist", step == path ? "it is" : step.string() + " is",
                       fs::read_symlink(step, ec).string());
  }
  std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return {};
  if (status.type() != std::filesystem::file_type::regular) return "it is not a regular file";
  std::ifstream in(path, std::ios::binary);
  char head[14] = {};
  in.read(head, sizeof(head));
  std::streamsize got = in.gcount();
  if (got == 0) return {};
  // Every line this program writes starts "[HH:MM:SS.mmm]"; anything else is someone's data, not our log.
  static constexpr char kShape[] = "[00:00:00.000]";
  for (std::streamsize i = 0; i < std::streamsize(sizeof(head)); ++i) {
    bool digit = kShape[i] == '0';
    if (i >= got || (digit ? !std::isdigit(uint8_t(head[i])) : head[i] != kShape[i]))
      return "it holds something other than this program's log, and would be damaged";
  }
  return {};
}

void RegisterLogLevelCallback() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  cvar::RegisterChangeCallback("log_level", [](std::string_view, std::string_view value) {
    if (auto level = ParseLevel(value)) SetLevel(*level);
  });
}

std::filesystem::path CurrentLogFile() { return R().file_path; }

int RawLogFileDescriptor() { return g_raw_fd.load(); }

namespace {
// Length of the well-formed, printable UTF-8 sequence at the start of `text`, 0 when there is none.
size_t Utf8Length(std::string_view text) {
  uint32_t code = 0;
  size_t length = Utf8SequenceLength(text, &code);
  return length >= 2 && code > 0x9F ? length : 0;  // past the second block of control characters
}
}  // namespace

std::string Printable(std::string_view whole) {
  std::string_view text = whole.substr(0, kMaxQuotedBytes);
  // Cut between characters: half of one would be said as bytes that are not UTF-8.
  if (text.size() < whole.size())
    for (size_t back = 0; back < 3 && !text.empty() && (uint8_t(whole[text.size()]) & 0xC0) == 0x80; ++back)
      text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint8_t c = uint8_t(text[i]);
    // A backslash is escaped only where it would start one of our escapes: a console path stays readable.
    bool escape_start = c == '\\' && i + 1 < text.size() && text[i + 1] == 'x';
    if (c >= 0x20 && c < 0x7F && !escape_start) {
      out += char(c);
      ++i;
    } else if (size_t n = c >= 0x80 ? Utf8Length(text.substr(i)) : 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      out += fmt::format("\\x{:02X}", c);
      ++i;
    }
  }
  if (text.size() < whole.size()) out += fmt::format("... (cut at {} of {} bytes)", text.size(), whole.size());
  return out;
}

}  // namespace vos::logging
