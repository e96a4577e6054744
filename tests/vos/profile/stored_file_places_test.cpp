// What stands in a saved file's place and is no file of the store's (a folder) is damage like any other: each store
// names it with the reason, sets it aside and starts from its default, and never aborts. (A file that is out of
// reach is not damage: saves_held_back_test.cpp.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/guest_fixture.h"
#include "support/scratch_folder.h"
#include "vos/profile/console_users.h"
#include "vos/profile/content_manager.h"
#include "vos/profile/leaderboard_store.h"
#include "vos/profile/online_requests.h"
#include "vos/profile/profile_settings.h"
#include "vos/profile/user_profile.h"

namespace {

using namespace vos::system::xam;
namespace fs = std::filesystem;

struct Store {
  const char* kind;  // how the log names the file
  std::function<fs::path()> path;
  std::function<bool()> reads_default;  // reads the file through the store: true when the store fell back
  std::string after;                    // what the message says after the set-aside
};

TEST(StoredFilePlacesTest, AFolderInASavedFilesPlaceIsNamedSetAsideAndDefaulted) {
  const fs::path root = ozu::test::FreshTestFolder("stored_file_places");
  const uint64_t player = ConsoleUsers::PlayerIdFor("Ann");
  LeaderboardStore::Get().SetRoot(root);
  ProfileSettingsStore::Get().SetRoot(root);
  AchievementStore::Get().SetRoot(root);
  ContentManager content(root, [] { return 0x4F5A5201u; });
  const Store stores[] = {
      {"Leaderboard", [] { return LeaderboardStore::Get().FilePath(); },
       [] {
         LeaderboardStore::Get().Reset();
         return LeaderboardStore::Get().TotalRows(0) == 0;
       },
       "; the leaderboards start empty"},
      {"Profile setting", [&] { return ProfileSettingsStore::Get().FileOf(player, kTitleSettingId); },
       [&] { return !ProfileSettingsStore::Get().Read(player, kTitleSettingId); }, ""},
      {"Achievement", [&] { return AchievementStore::Get().PathOf(player); },
       [&] { return AchievementStore::Get().Read(player).empty(); }, ""},
      {"Profile setting", [&] { return content.ResolveGameUserContentPath() / "63E83FFF"; },
       [&] { return UserProfile(&content).GetSetting(kTitleSettingId) == nullptr; }, ""},
  };
  const std::pair<const char*, std::function<void(const fs::path&)>> places[] = {
      {"it is a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }},
  };
  for (const Store& store : stores) {
    for (const auto& [reason, make] : places) {
      SCOPED_TRACE(std::string(store.kind) + ": " + reason);
      const fs::path path = store.path();
      fs::remove_all(path.parent_path());
      fs::create_directories(path.parent_path());
      make(path);
      ozu::test::LogCapture log;
      EXPECT_TRUE(store.reads_default());
      EXPECT_TRUE(log.Contains(std::string(store.kind) + " file " + path.string() + " is damaged (" + reason +
                               "); set aside as " + path.filename().string() + ".damaged" + store.after))
          << testing::PrintToString(log.lines());
      EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
      EXPECT_TRUE(fs::exists(fs::symlink_status(path.string() + ".damaged")));
    }
  }
  LeaderboardStore::Get().SetRoot({});
  LeaderboardStore::Get().Reset();
  ProfileSettingsStore::Get().SetRoot({});
  AchievementStore::Get().SetRoot({});
  fs::remove_all(root);
}

// A damaged achievement file says what in it is wrong, as the other stores' files do.
TEST(StoredFilePlacesTest, ADamagedAchievementFileSaysWhatIsWrong) {
  const fs::path root = ozu::test::FreshTestFolder("stored_file_places");
  const uint64_t player = ConsoleUsers::PlayerIdFor("Ann");
  AchievementStore::Get().SetRoot(root);
  const std::pair<const char*, const char*> cases[] = {
      {"achievements 2\n1A\n", "its first line is not \"achievements 1\""},
      {"", "its first line is not \"achievements 1\""},
      {"achievements 1\n1A\n2B", "its last line is cut short"},
      {"achievements 1\n1A\n\n", "line 3 is not an award's id (1 to 8 hexadecimal digits in capitals): ''"},
      {"achievements 1\n1A\n1b\n", "line 3 is not an award's id (1 to 8 hexadecimal digits in capitals): '1b'"},
      {"achievements 1\n123456789\n", "line 2 is not an award's id (1 to 8 hexadecimal digits in capitals): "
                                       "'123456789'"},
  };
  for (const auto& [text, reason] : cases) {
    SCOPED_TRACE(text);
    const fs::path path = AchievementStore::Get().PathOf(player);
    fs::remove_all(path.parent_path());
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    ozu::test::LogCapture log;
    EXPECT_TRUE(AchievementStore::Get().Read(player).empty());
    EXPECT_TRUE(log.Contains("Achievement file " + path.string() + " is damaged (" + reason + "); set aside as " +
                             path.filename().string() + ".damaged"))
        << testing::PrintToString(log.lines());
  }
  AchievementStore::Get().SetRoot({});
  fs::remove_all(root);
}

}  // namespace
