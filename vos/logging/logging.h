// Named log categories over spdlog. Every category logger writes to the same set of sinks.
#pragma once

#include <spdlog/spdlog.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vos::logging {

// Registers (or finds) a category and returns its id; ids are stable for the process.
int RegisterLogCategory(std::string_view name);
// The category's logger, or null for an unknown id.
spdlog::logger* GetLoggerRaw(int id);
// The default logger ("core").
spdlog::logger* GetLogger();
// Register-or-get by name.
spdlog::logger* Category(std::string_view name);
inline spdlog::logger* Core() { return GetLogger(); }
inline spdlog::logger* Cpu() { return Category("cpu"); }

// Sinks receive the messages of every category.
void AddSink(std::shared_ptr<spdlog::sinks::sink> sink);
void RemoveSink(const std::shared_ptr<spdlog::sinks::sink>& sink);
// Sets the level of every category (and of those registered later).
void SetLevel(spdlog::level::level_enum level);
void SetCategoryLevel(std::string_view name, spdlog::level::level_enum level);
// Console output before the configuration is read.
void InitLoggingEarly();
// Stops console output (for quiet tests) without touching other sinks.
void SetConsoleOutput(bool enabled);
void Flush();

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
// The [Logging.categories] table of the configuration file (category name to level text); empty when the file
// is missing or has no such table.
std::map<std::string, std::string> ParseCategoryLevelsFromConfig(const std::filesystem::path& path);
LogConfig BuildLogConfig(const char* file, std::string_view level, std::map<std::string, std::string> categories);
// Applies the levels and opens the file sink (replacing an earlier one); false when the file cannot be opened
// (logging goes on without it). The file is flushed at once on a warning or worse and at least once a second
// otherwise, so a crash leaves its trail.
bool InitLogging(const LogConfig& config);
constexpr int kFlushIntervalMs = 1000;
// Re-applies the level when the log_level flag changes while running.
void RegisterLogLevelCallback();
// The file InitLogging opened, empty when none.
std::filesystem::path CurrentLogFile();
void FlushLogging();
// A descriptor of the log file open for appending, for a signal handler's last words (-1 when there is none).
int RawLogFileDescriptor();

// A text from outside (a data file, the guest) made safe to log: control bytes, bytes that are not UTF-8 and
// backslashes become `\xNN`; printable UTF-8 stays.
std::string Printable(std::string_view text);

}  // namespace vos::logging
