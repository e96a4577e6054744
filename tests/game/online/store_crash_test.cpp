// A save killed at any moment (kill -9 of a child process in the middle of writing) leaves the stored profile
// setting and the achievement file either as they were or as the new save made them, never damaged.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "online_fixture.h"
#include "vos/filesystem/filesystem.h"
#include "vos/profile/atomic_file.h"

namespace ozu::test {
namespace {

class StoreCrashTest : public OnlineTest {};

constexpr uint64_t kPlayer = 0x0123456789ABCDEFull;

std::vector<uint8_t> Pattern(uint8_t fill) { return std::vector<uint8_t>(48, fill); }

// The child saves forever; the parent kills it after a varying delay, a number of times.
template <typename Save, typename Check>
void KillLoop(Save save, Check check) {
  for (int round = 0; round < 40; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (uint32_t i = 0;; ++i) save(i);
    }
    ::usleep(useconds_t(200 + (round * 397) % 3000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    check(round);
  }
}

TEST_F(StoreCrashTest, AKilledProfileSaveLeavesTheOldOrTheNewSlot) {
  ProfileSettingsStore& store = ProfileSettingsStore::Get();
  ASSERT_TRUE(store.Write(kPlayer, kTitleSlotSetting, Pattern(0xAA)));
  KillLoop([&](uint32_t i) { store.Write(kPlayer, kTitleSlotSetting, Pattern(i % 2 ? 0xAA : 0x55)); },
           [&](int) {
             std::optional<std::vector<uint8_t>> stored = store.Read(kPlayer, kTitleSlotSetting);
             ASSERT_TRUE(stored);  // never set aside as damaged
             EXPECT_TRUE(*stored == Pattern(0xAA) || *stored == Pattern(0x55));
           });
}

TEST_F(StoreCrashTest, AKilledAwardLeavesTheOldOrTheNewAchievements) {
  AchievementStore& store = AchievementStore::Get();
  std::filesystem::path file = store.PathOf(kPlayer);
  KillLoop(
      [&](uint32_t i) {
        // Twelve awards, one at a time, then start over from none.
        uint32_t id = i % 12 + 1;
        if (id == 1) std::filesystem::remove(file);
        store.Award(kPlayer, {id});
      },
      [&](int) {
        vos::filesystem::FileContents contents = vos::filesystem::ReadWholeFile(file);
        if (!contents.read()) return;  // killed between starting over and the first award
        std::string text(contents.bytes.begin(), contents.bytes.end());
        ASSERT_EQ(text.rfind("achievements 1\n", 0), 0u) << text;
        std::vector<uint32_t> ids = store.Read(kPlayer);
        ASSERT_FALSE(ids.empty()) << text;
        for (uint32_t n = 0; n < ids.size(); ++n) EXPECT_EQ(ids[n], n + 1) << text;  // 1..k, nothing torn
      });
}

}  // namespace
}  // namespace ozu::test

namespace ozu::test {
namespace {

TEST_F(StoreCrashTest, ADamagedAchievementFileIsSetAsideNotOverwritten) {
  AchievementStore& store = AchievementStore::Get();
  std::filesystem::path file = store.PathOf(kPlayer);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "achievements 1\n3\nzz";
  EXPECT_TRUE(store.Read(kPlayer).empty());
  EXPECT_FALSE(std::filesystem::exists(file));
  std::filesystem::path aside = file;
  aside += ".damaged";
  EXPECT_TRUE(std::filesystem::exists(aside));
  ASSERT_TRUE(store.Award(kPlayer, {4}));
  EXPECT_EQ(store.Read(kPlayer), (std::vector<uint32_t>{4}));
  std::ifstream kept(aside);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()),
            "achievements 1\n3\nzz");
}

}  // namespace
}  // namespace ozu::test
