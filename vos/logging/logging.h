// Named log categories over spdlog: the sinks, the levels and the log file. Every category logger writes to the
// same set of sinks. A file that only logs includes log.h.
#pragma once

#include <spdlog/spdlog.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vos/logging/log.h"

namespace vos::logging {

// The spdlog logger behind a category, for code that works with spdlog itself; null for an unknown id.
spdlog::logger* GetLoggerRaw(int id);
constexpr spdlog::level::level_enum ToSpdlog(Level level) { return spdlog::level::level_enum(int(level)); }

// Sinks receive the messages of every category.
void AddSink(std::shared_ptr<spdlog::sinks::sink> sink);
void RemoveSink(const std::shared_ptr<spdlog::sinks::sink>& sink);
// `inner` behind a guard that swallows what it throws: a log that cannot be written (a full disk) costs only its
// lines, never the program. The first failure is said once on stderr, naming `what`.
std::shared_ptr<spdlog::sinks::sink> GuardSink(std::shared_ptr<spdlog::sinks::sink> inner, std::string what);
// Sets the level of every category (and of those registered later).
void SetLevel(spdlog::level::level_enum level);
void SetCategoryLevel(std::string_view name, spdlog::level::level_enum level);
// Console output before the configuration is read, and the thread that writes it to stderr from here on (see
// kConsoleQueueLines); false, said, when that thread cannot start.
bool InitLoggingEarly();
// Lines for stderr wait for its writer in a queue of at most this many lines and bytes; what does not fit (a
// stderr that takes nothing) is dropped and counted, and never waited for. The log file has every line.
constexpr size_t kConsoleQueueLines = 1024;
constexpr size_t kConsoleQueueBytes = 256u << 10;
// Flushing lets the lines waiting reach stderr: as long as it takes them, but not past kConsoleDrainMs, nor once
// a write has waited while stderr had no room for kConsoleStallMs.
constexpr int kConsoleStallMs = 500;
constexpr int kConsoleDrainMs = 3000;

// What InitLogging sets up: a level for every category, per-category levels and a file sink.
struct LogConfig {
  std::optional<std::string> file;             // explicit log file
  std::string level = "info";                  // level text of every category
  std::map<std::string, std::string> category_levels;
  std::string app_name;                        // without a file: <log_dir>/<app_name>.log
  std::string log_dir;
};

// Level text to level: trace, debug, info, warning (or warn), error, critical, off; null when unknown.
std::optional<spdlog::level::level_enum> ParseLevel(std::string_view text);
// Whether `text` names a level: trace, debug, info, warning (or warn), error, critical or off.
bool IsLevelName(std::string_view text);
// The names above as a refused value's message gives them.
constexpr const char kLevelNames[] = "trace, debug, info, warning, error, critical or off";
LogConfig BuildLogConfig(const char* file, std::string_view level, std::map<std::string, std::string> categories);
// Applies the levels and opens the file sink (replacing an earlier one); false when the file cannot be opened
// (logging goes on without it). The file is flushed at once on a warning or worse and at least once a second
// otherwise, so a crash leaves its trail. The reason a file is refused or cannot be opened is logged, and also
// put in `failure` when given, for a message that must hold it (a refused start's box).
bool InitLogging(const LogConfig& config, std::string* failure = nullptr);
constexpr int kFlushIntervalMs = 1000;
// Re-applies the level when the log_level flag changes while running.
void RegisterLogLevelCallback();
// The file InitLogging opened, empty when none.
std::filesystem::path CurrentLogFile();
// A descriptor of the log file open for appending, for a signal handler's last words (-1 when there is none).
int RawLogFileDescriptor();


}  // namespace vos::logging
