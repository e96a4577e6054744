// The log levels: each level's name and what it lets through, and a category's own level.
#include <gtest/gtest.h>

#include <utility>

#include "support/log_levels.h"
#include "vos/cvar/cvar.h"
#include "vos/logging/logging.h"

namespace {

using ozu::test::LowestLogged;

TEST(LogLevelTest, EachLevelNameLetsThroughItsLevelAndThoseAbove) {
  const std::pair<const char*, int> cases[] = {{"trace", 0},   {"debug", 1}, {"info", 2},     {"warning", 3},
                                               {"warn", 3},    {"error", 4}, {"critical", 5}, {"off", 6},
                                               {"Error", 2},   {"chatty", 2}};  // not a level: info
  for (const auto& [name, lowest] : cases) {
    vos::logging::LogConfig config;
    config.level = name;
    vos::logging::InitLogging(config);
    EXPECT_EQ(LowestLogged(vos::logging::Category("level_test"), "level_test"), lowest) << name;
  }
  vos::logging::InitLogging(vos::logging::LogConfig{});
}

// A category given its own level keeps it when the level of all the others changes, at start or while running.
TEST(LogLevelTest, ACategorysOwnLevelOutlivesChangesOfTheGlobalOne) {
  vos::logging::LogConfig config;
  config.level = "info";
  config.category_levels = {{"level_own", "debug"}};
  vos::logging::InitLogging(config);
  vos::logging::RegisterLogLevelCallback();
  ASSERT_TRUE(vos::cvar::SetFlag("log_level", "error"));
  const int own = LowestLogged(vos::logging::Category("level_own"), "level_own");
  const int core = LowestLogged(vos::logging::Core(), "level_core");
  const int later = LowestLogged(vos::logging::Category("level_later"), "level_later");  // registered after
  vos::cvar::SetFlag("log_level", "info");
  EXPECT_EQ(own, 1);
  EXPECT_EQ(core, 4);
  EXPECT_EQ(later, 4);
  vos::logging::InitLogging(vos::logging::LogConfig{});
}

}  // namespace
