#include "vos/logging/logging.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/pattern_formatter.h>

#include <toml++/toml.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <cctype>
#include <climits>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vos/base/fatal_error.h"
#include "vos/base/thread_start.h"
#include "vos/base/utf8.h"
#include "vos/filesystem/filesystem.h"
#include "vos/cvar/cvar.h"
#include "vos/logging/console_sink.h"
#include "vos/logging/category_levels.h"
#include "vos/logging/log_target.h"

namespace vos::logging {
namespace {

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
  bool flusher_started = false;

  Registry();
};

// Outside the registry, which is made on first use: a signal handler reads it before any log was started, and
// must not be the first to allocate.
constinit std::atomic<int> g_raw_fd{-1};

Registry& R() {
  static Registry* registry = new Registry();  // outlives static destructors that still log
  return *registry;
}

Registry::Registry() {
  console = std::make_shared<ConsoleSink>(*sinks);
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
// process (the registry is never destroyed) and holds no lock while it sleeps. Empty, or why it cannot start.
std::string StartFlusher() {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  if (r.flusher_started) return {};
  std::string error;
  r.flusher_started = StartDetachedThread(
      [] {
        for (;;) {
          std::this_thread::sleep_for(std::chrono::milliseconds(kFlushIntervalMs));
          // An exception out of this thread would end the program; the file's own guard has said why.
          try {
            R().sinks->flush();
          } catch (const std::exception&) {
          }
        }
      },
      &error);
  return error;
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
                                                   ThreadStartError(error)));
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

std::map<std::string, std::string> CategoryLevels(const toml::table& config, const std::filesystem::path& path,
                                                  std::vector<std::string>* errors,
                                                  std::vector<std::string>* warnings) {
  std::map<std::string, std::string> out;
  if (auto* categories = config["Logging"]["categories"].as_table()) {
    std::set<std::string, std::less<>> known(std::begin(kLogCategories), std::end(kLogCategories));
    {
      Registry& r = R();
      std::lock_guard guard(r.lock);
      for (const auto& [name, id] : r.ids) known.insert(name);
    }
    for (auto&& [key, node] : *categories) {
      auto text = node.as_string();
      if (!known.count(key.str())) {
        // A mistyped category would quietly keep its default level.
        if (warnings) {
          std::string names;
          for (const std::string& name : known)
            names += (names.empty() ? "" : name == *known.rbegin() ? " and " : ", ") + name;
          warnings->push_back(fmt::format("Unknown log category {} in {}:{} (ignored; the categories are {})",
                                          Printable(key.str()), path.string(), key.source().begin.line, names));
        }
      } else if (text && ParseLevel(text->get())) {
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

bool InitLogging(const LogConfig& config, std::string* failure) {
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
      if (failure) *failure = refusal;
      return false;
    }
    if (path.has_parent_path()) ::vos::filesystem::MakeFolders(path.parent_path());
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
    if (std::string error = StartFlusher(); !error.empty()) {
      // The file is fine: what is missing is a thread, and the run cannot go on without threads.
      NoteFatalError();
      GetLogger()->critical("{}", CannotStartMessage("the log file's flusher thread", error));
      return false;
    }
  } catch (const std::exception& e) {
    GetLogger()->error("Cannot open log file {}: {}", path.string(), e.what());
    if (failure) *failure = e.what();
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
