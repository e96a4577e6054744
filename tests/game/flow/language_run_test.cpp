// The real program, headless, with different console language settings: the string table loads the matching
// section of the game's text file, and a damaged text file is refused by name while the game runs on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "support/program_run.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int exit_code;
  std::string log;
};

RunResult RunProgram(const fs::path& game, const std::string& extra) {
  ozu::test::ProgramRun run =
      ozu::test::RunProgram("--game_data_root=" + game.string() + " --gpu_plugin= --max_frames=3 " + extra);
  return {run.exit_code, run.log};
}

bool Contains(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }

TEST(LanguageRunTest, TheLanguageSettingChoosesTheSectionOfTheTextFile) {
  const fs::path game = fs::path(OZU_BINARY_DIR) / "game";
  struct Case {
    const char* flag;
    const char* loaded;
  } cases[] = {
      {"", "Texts: English from game:\\strings.str, 176 strings"},
      {"--console_language=3", "Texts: German from game:\\strings.str, 176 strings"},
      {"--console_language=4", "Texts: French from game:\\strings.str, 176 strings"},
      {"--console_language=9", "Texts: English from game:\\strings.str, 176 strings"},
  };
  for (const Case& c : cases) {
    RunResult run = RunProgram(game, c.flag);
    EXPECT_EQ(run.exit_code, 0) << c.flag << "\n" << run.log;
    EXPECT_TRUE(Contains(run.log, c.loaded)) << c.flag << "\n" << run.log;
  }
}

TEST(LanguageRunTest, ADamagedTextFileIsRefusedByNameAndTheGameRunsOn) {
  const fs::path game = ozu::test::ScratchFolder() / "language_game";
  fs::remove_all(game);
  fs::copy(fs::path(OZU_BINARY_DIR) / "game", game, fs::copy_options::recursive);
  fs::resize_file(game / "strings.str", 100);  // the index chunk is gone
  RunResult run = RunProgram(game, "--console_language=3");
  fs::remove_all(game);
  EXPECT_EQ(run.exit_code, 0) << run.log;
  EXPECT_TRUE(Contains(run.log, "Localized text file game:\\strings.str refused")) << run.log;
  EXPECT_TRUE(Contains(run.log, "Texts: German not loaded from game:\\strings.str; the key names stand in")) << run.log;
}

}  // namespace
