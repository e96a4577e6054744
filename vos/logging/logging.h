// Named log categories over spdlog. Every category logger writes to the same set of sinks.
#pragma once

#include <spdlog/spdlog.h>

#include <memory>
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

}  // namespace vos::logging
