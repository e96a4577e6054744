// The real program, headless, with different console language settings: the string table loads the matching
// section of the game's text file, and a damaged text file is refused by name while the game runs on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "support/program_run.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

ozu::test::ProgramRun RunProgram(const fs::path& game, const std::string& extra) {
  return ozu::test::RunProgram("--game_data_root=" + game.string() + " --gpu_plugin= --max_frames=3 " + extra);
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
    ozu::test::ProgramRun run = RunProgram(game, c.flag);
    EXPECT_EQ(run.exit_code, 0) << c.flag << "\n" << run.log;
    EXPECT_TRUE(Contains(run.log, c.loaded)) << c.flag << "\n" << run.log;
  }
}

// Cut short, or one byte changed inside a text where no structure check sees it ("Exit game" reads "Fxit game"):
// either is refused by name with its reason, and the game runs on with the key names.
TEST(LanguageRunTest, ADamagedTextFileIsRefusedByNameAndTheGameRunsOn) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;
    const char* why;
  } cases[] = {
      {"cut short", [](const fs::path& file) { fs::resize_file(file, 100); },
       "it does not end in its checksum (the file is cut short or damaged)"},
      {"a changed letter",
       [](const fs::path& file) {
         std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
         std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
         const std::string exit_game("\0E\0x\0i\0t\0 \0g\0a\0m\0e", 18);  // the English text, 16-bit units
         const size_t at = bytes.find(exit_game);
         ASSERT_NE(at, std::string::npos);
         f.seekp(std::streamoff(at + 1));
         f.put('F');
       },
       "its checksum does not match its bytes (the file is damaged)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path game = ozu::test::ScratchFolder() / "language_game";
    fs::remove_all(game);
    ozu::test::CopyGameData(game);
    c.damage(game / "strings.str");
    ozu::test::ProgramRun run = RunProgram(game, "");
    fs::remove_all(game);
    EXPECT_EQ(run.exit_code, 0) << run.log;
    EXPECT_TRUE(Contains(run.log, std::string("[warning] Localized text file game:\\strings.str refused: ") + c.why))
        << run.log;
    EXPECT_TRUE(Contains(run.log, "Texts: English not loaded from game:\\strings.str; the key names stand in"))
        << run.log;
  }
}

}  // namespace
