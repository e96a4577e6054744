#include "vos/logging/logging.h"

#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace vos::logging {
namespace {

struct Registry {
  std::mutex lock;
  std::shared_ptr<spdlog::sinks::dist_sink_mt> sinks = std::make_shared<spdlog::sinks::dist_sink_mt>();
  std::shared_ptr<spdlog::sinks::sink> console;
  std::vector<std::shared_ptr<spdlog::logger>> loggers;
  std::unordered_map<std::string, int> ids;
  spdlog::level::level_enum level = spdlog::level::info;

  Registry() {
    console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    sinks->add_sink(console);
    sinks->set_level(spdlog::level::trace);
  }
};

Registry& R() {
  static Registry* registry = new Registry();  // outlives static destructors that still log
  return *registry;
}

}  // namespace

int RegisterLogCategory(std::string_view name) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  auto it = r.ids.find(std::string(name));
  if (it != r.ids.end()) return it->second;
  auto logger = std::make_shared<spdlog::logger>(std::string(name), r.sinks);
  logger->set_level(r.level);
  logger->set_pattern("[%H:%M:%S.%e] [%n] [%l] %v");
  int id = int(r.loggers.size());
  r.loggers.push_back(std::move(logger));
  r.ids.emplace(std::string(name), id);
  return id;
}

spdlog::logger* GetLoggerRaw(int id) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  return id >= 0 && size_t(id) < r.loggers.size() ? r.loggers[id].get() : nullptr;
}

spdlog::logger* GetLogger() {
  static spdlog::logger* core = GetLoggerRaw(RegisterLogCategory("core"));
  return core;
}

spdlog::logger* Category(std::string_view name) { return GetLoggerRaw(RegisterLogCategory(name)); }

void AddSink(std::shared_ptr<spdlog::sinks::sink> sink) { R().sinks->add_sink(std::move(sink)); }
void RemoveSink(const std::shared_ptr<spdlog::sinks::sink>& sink) { R().sinks->remove_sink(sink); }

void SetLevel(spdlog::level::level_enum level) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  r.level = level;
  for (auto& logger : r.loggers) logger->set_level(level);
}

void SetCategoryLevel(std::string_view name, spdlog::level::level_enum level) {
  Category(name)->set_level(level);
}

void InitLoggingEarly() { GetLogger(); }

void SetConsoleOutput(bool enabled) {
  Registry& r = R();
  r.sinks->remove_sink(r.console);
  if (enabled) r.sinks->add_sink(r.console);
}

void Flush() {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  for (auto& logger : r.loggers) logger->flush();
}

}  // namespace vos::logging
