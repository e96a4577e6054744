// What a file that logs needs: the named categories and their level methods, with format strings checked at compile
// time. It leaves spdlog out (the sinks, levels and the log file are set up through logging.h), which keeps the
// files that log about as cheap to compile as the others.
#pragma once

#include <fmt/core.h>

#include <string>
#include <string_view>
#include <utility>

namespace vos::logging {

// The levels in spdlog's order (logging.cpp checks that they agree).
enum class Level : int { trace, debug, info, warn, err, critical, off };

// One category's logger. Formatting happens only when the level is enabled.
class Logger {
 public:
  explicit Logger(int id) : id_(id) {}
  int id() const { return id_; }

  bool should_log(Level level) const;
  Level level() const;
  void set_level(Level level);
  void flush();

  template <typename... Args>
  void log(Level level, fmt::format_string<Args...> format, Args&&... args) {
    if (should_log(level)) Write(level, fmt::string_view(format), fmt::make_format_args(args...));
  }
  // A message as it stands: no format fields are read from it.
  template <typename T>
  void log(Level level, const T& message) {
    if (should_log(level)) Write(level, "{}", fmt::make_format_args(message));
  }

#define VOS_LOG_LEVEL_METHODS(name, lvl)                                   \
  template <typename... Args>                                              \
  void name(fmt::format_string<Args...> format, Args&&... args) {          \
    log(Level::lvl, format, std::forward<Args>(args)...);                  \
  }                                                                        \
  template <typename T>                                                    \
  void name(const T& message) {                                            \
    log(Level::lvl, message);                                              \
  }
  VOS_LOG_LEVEL_METHODS(trace, trace)
  VOS_LOG_LEVEL_METHODS(debug, debug)
  VOS_LOG_LEVEL_METHODS(info, info)
  VOS_LOG_LEVEL_METHODS(warn, warn)
  VOS_LOG_LEVEL_METHODS(error, err)
  VOS_LOG_LEVEL_METHODS(critical, critical)
#undef VOS_LOG_LEVEL_METHODS

 private:
  void Write(Level level, fmt::string_view format, fmt::format_args args);
  void WriteText(Level level, std::string_view text);
  int id_;
};

// The categories the program logs under, which a configuration's [Logging.categories] may name; one more that is
// logged under belongs here.
constexpr std::string_view kLogCategories[] = {"audio", "core", "cpu", "debug", "fs", "gpu", "input", "video"};

// Registers (or finds) a category and returns its id; ids are stable for the process.
int RegisterLogCategory(std::string_view name);
// The category's logger, or null for an unknown id.
Logger* GetLogger(int id);
// The default logger ("core").
Logger* GetLogger();
// Register-or-get by name.
Logger* Category(std::string_view name);
inline Logger* Core() { return GetLogger(); }
inline Logger* Cpu() { return Category("cpu"); }

// Flushes every category's output.
void FlushLogging();

// What of a text from outside a message quotes: a 10 MB script line or config value would fill the log.
constexpr size_t kMaxQuotedBytes = 256;
// A text from outside (a data file, the guest) made safe to log: control bytes, bytes that are not UTF-8 and a
// backslash before an `x` become `\xNN`; printable UTF-8 (other backslashes among it) stays. A text longer than
// kMaxQuotedBytes keeps its start, with "... (cut at 256 of N bytes)" after it.
std::string Printable(std::string_view text);

}  // namespace vos::logging
