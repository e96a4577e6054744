// What a person at a terminal reads of the flags: the help fits a terminal of 100 columns, `--` ends the flags
// before a help request as before any other flag, and a start that ends at a refused value still names the
// unknown flags it was given.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/flag_help.h"
#include "app/vos_app.h"
#include "support/guest_fixture.h"
#include "vos/cvar/cvar.h"

namespace {

TEST(FlagHelpTest, EveryLineOfTheHelpFitsInAHundredColumns) {
  std::istringstream help(ozu::HelpText());
  int lines = 0;
  for (std::string line; std::getline(help, line); ++lines) {
    // Only a word longer than the line (the config file's path in a deep folder) may stand out, alone.
    const bool one_word = line.find(' ', line.find_first_not_of(' ')) == std::string::npos;
    EXPECT_TRUE(line.size() <= 100 || one_word) << line.size() << ": " << line;
  }
  EXPECT_GT(lines, 60);
}

TEST(FlagHelpTest, DashDashEndsTheFlagsBeforeAHelpRequest) {
  const std::vector<std::vector<std::string>> after = {
      {"--", "--help"}, {"--", "-h"}, {"--game_data_root=/g", "--", "--version"}, {"--", "--help=markdown"}};
  for (const std::vector<std::string>& args : after) {
    SCOPED_TRACE(testing::PrintToString(args));
    testing::internal::CaptureStdout();
    EXPECT_EQ(ozu::AnswerInfoRequest(args), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
  // Before `--` it is answered; after it, it is an argument of the run like any other.
  testing::internal::CaptureStdout();
  EXPECT_EQ(ozu::AnswerInfoRequest({"--version", "--", "--help"}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), ozu::VersionText() + "\n");
  vos::cvar::TakeFlagWarnings();
  EXPECT_EQ(vos::cvar::Init(std::vector<std::string>{"--", "--help", "-h"}),
            (std::vector<std::string>{"--help", "-h"}));
  EXPECT_TRUE(vos::cvar::TakeFlagWarnings().empty());
}

TEST(EarlyEndTest, AStartEndedByARefusedValueStillNamesTheUnknownFlags) {
  vos::cvar::ResetSourcesForTesting();
  vos::cvar::TakeFlagWarnings();
  vos::cvar::TakeFlagErrors();
  ozu::test::LogCapture log;
  EXPECT_EQ(ozu::RunEntry({"--no_such_flag=1", "--max_frames=abc", "--other_typo"}, {}), 1);
  for (const char* line : {"[critical] Invalid value for flag --max_frames: 'abc'",
                           "[warning] Unknown flag --no_such_flag=1 (ignored)",
                           "[warning] Unknown flag --other_typo (ignored)"})
    EXPECT_TRUE(log.Contains(line)) << line << "\n" << testing::PrintToString(log.lines());
  vos::cvar::ResetSourcesForTesting();
}

}  // namespace
