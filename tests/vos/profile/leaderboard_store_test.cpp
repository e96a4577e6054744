// The local leaderboards: ranking and best-score keeping, the file surviving a reload, a damaged file set aside,
// a failed save changing nothing, and the console calls that read them (enumerators by rank and around a player,
// the statistics read of a player list with its size query, the statistics write message, the friends list).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "support/guest_fixture.h"
#include "support/scratch_folder.h"
#include "vos/filesystem/filesystem.h"
#include "vos/filesystem/saves_under_way.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/xmsg.h"
#include "vos/profile/atomic_file.h"
#include "vos/profile/console_users.h"
#include "vos/profile/leaderboard_store.h"
#include "vos/profile/online_requests.h"

namespace {

using namespace vos::system::xam;
using vos::be;
using vos::kernel::AsyncRequests;
using vos::kernel::XOverlapped;
namespace fs = std::filesystem;
namespace k = vos::kernel;

class LeaderboardStoreTest : public ozu::test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    root_ = ozu::test::FreshTestFolder("leaderboards");
    store().SetRoot(root_);
    ASSERT_EQ(store().ConfigureFriends(""), "");
    ConsoleUsers::Get().Reset();
    ConsoleUsers::Get().SignIn(0, "Ann");
    AsyncRequests::Get().Reset();
  }
  void TearDown() override {
    store().SetRoot({});
    store().Reset();
    ASSERT_EQ(store().ConfigureFriends(""), "");
    ConsoleUsers::Get().Reset();
    AsyncRequests::Get().Reset();
    fs::remove_all(root_);
    GuestTest::TearDown();
  }
  static LeaderboardStore& store() { return LeaderboardStore::Get(); }
  static uint64_t Id(const char* tag) { return ConsoleUsers::PlayerIdFor(tag); }
  StatsSpec* Spec(uint32_t view) {
    auto* spec = machine.New<StatsSpec>();
    spec->view_id = view;
    return spec;
  }
  // Fills a buffer from an enumerator through the asynchronous path; returns the item count.
  uint32_t Enumerate(uint32_t handle, uint32_t buffer, uint32_t size) {
    auto* o = machine.New<XOverlapped>();
    EXPECT_EQ(k::XamEnumerate(handle, 0, buffer, size, nullptr, o), k::kRequestPending);
    AsyncRequests::Get().Tick();
    EXPECT_EQ(uint32_t(o->status), 0u);
    return o->result;
  }
  static std::vector<std::pair<std::string, int64_t>> Rows(uint32_t buffer, uint32_t view_index = 0) {
    auto* results = vos::GuestToHost<StatsResults>(buffer);
    auto* view = vos::GuestToHost<StatsView>(results->views + view_index * 16);
    std::vector<std::pair<std::string, int64_t>> rows;
    for (uint32_t i = 0; i < view->row_count; ++i) {
      auto* row = vos::GuestToHost<StatsRow>(view->rows + i * 48);
      rows.emplace_back(row->name, row->rating);
      EXPECT_EQ(uint32_t(row->rank), row->rating > 0 ? uint32_t(row->rank) : 0u);
    }
    return rows;
  }
  fs::path root_;
};

TEST_F(LeaderboardStoreTest, RanksByScoreKeepsTheBestAndSurvivesAReload) {
  ASSERT_TRUE(store().WriteScore(2, Id("Ann"), "Ann", 500));
  ASSERT_TRUE(store().WriteScore(2, Id("Bob"), "Bob", 900));
  ASSERT_TRUE(store().WriteScore(2, Id("Cy"), "Cy", 500));   // equal to Ann's: the earlier score ranks first
  ASSERT_TRUE(store().WriteScore(2, Id("Bob"), "Bob", 100));  // lower: Bob keeps 900
  for (uint32_t view : {0u, 1u, 3u, 5u}) ASSERT_TRUE(store().WriteScore(view, Id("Ann"), "Ann", 7));
  EXPECT_FALSE(store().WriteScore(6, Id("Ann"), "Ann", 7));

  store().Reset();  // read back from the file
  std::vector<LeaderboardEntry> ranked = store().Ranked(2);
  ASSERT_EQ(ranked.size(), 3u);
  EXPECT_EQ(ranked[0].name, "Bob");
  EXPECT_EQ(ranked[0].score, 900);
  EXPECT_EQ(ranked[1].name, "Ann");
  EXPECT_EQ(ranked[2].name, "Cy");
  EXPECT_EQ(ranked[2].rank, 3u);
  // Every view is read back as it was saved, the first and the last among them, and so the next save keeps them all.
  const uint32_t rows[kLeaderboardViewCount] = {1, 1, 3, 1, 0, 1};
  for (uint32_t view = 0; view < kLeaderboardViewCount; ++view) EXPECT_EQ(store().TotalRows(view), rows[view]) << view;

  ASSERT_TRUE(store().WriteScore(2, Id("Cy"), "Cy", 901));  // a raise ranks Cy first
  store().Reset();
  EXPECT_EQ(store().Ranked(2)[0].name, "Cy");
  for (uint32_t view = 0; view < kLeaderboardViewCount; ++view) EXPECT_EQ(store().TotalRows(view), rows[view]) << view;
}

TEST_F(LeaderboardStoreTest, DamagedFileIsSetAsideNeverOverwritten) {
  ASSERT_TRUE(store().WriteScore(0, Id("Ann"), "Ann", 42));
  fs::path file = store().FilePath();
  const std::vector<std::pair<const char*, std::function<void(std::string&)>>> damages = {
      {"flipped byte", [](std::string& s) { s[20] ^= 0x55; }},
      {"cut short", [](std::string& s) { s.resize(s.size() - 3); }},
      {"not ours", [](std::string& s) { s[0] = 'X'; }},
      {"empty", [](std::string& s) { s.clear(); }},
  };
  int n = 0;
  for (const auto& [label, damage] : damages) {
    SCOPED_TRACE(label);
    ASSERT_TRUE(store().WriteScore(0, Id("Ann"), "Ann", 42 + n));
    std::string bytes;
    {
      std::ifstream in(file, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    damage(bytes);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    store().Reset();
    ozu::test::LogCapture log;
    EXPECT_EQ(store().TotalRows(0), 0u);
    EXPECT_TRUE(log.Contains("is damaged"));
    fs::path aside = n == 0 ? fs::path(file.string() + ".damaged") : fs::path(file.string() + ".damaged" + std::to_string(n));
    ASSERT_TRUE(fs::exists(aside));
    std::ifstream in(aside, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), bytes);
    EXPECT_FALSE(fs::exists(file));
    ++n;
  }
}

// An entry as the file holds it.
struct FileEntry {
  uint32_t view;
  uint64_t player_id;
  int64_t score;
  uint64_t order;
  std::string name;
};

// A leaderboard file of these entries, summed as a save sums it (as an edit summed again would be).
void WriteBoardFile(const fs::path& file, const std::vector<FileEntry>& entries) {
  std::vector<uint8_t> bytes;
  auto put = [&](uint64_t value, int size) {
    for (int i = size - 1; i >= 0; --i) bytes.push_back(uint8_t(value >> (8 * i)));
  };
  put(0x4F5A4C42, 4);
  put(1, 4);
  put(entries.size(), 4);
  put(0, 4);
  for (const FileEntry& e : entries) {
    put(e.view, 4);
    put(0, 4);
    put(e.player_id, 8);
    put(uint64_t(e.score), 8);
    put(e.order, 8);
    std::string name = e.name;
    name.resize(16, '\0');
    bytes.insert(bytes.end(), name.begin(), name.end());
  }
  uint64_t sum = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) sum = (sum ^ b) * 0x100000001b3ull;
  put(sum, 8);
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file summed again after an edit passes the checksum; what no save of ours writes is still said at load.
TEST_F(LeaderboardStoreTest, EntriesNoSaveWritesAreSaidAtLoadAndTheBoardsKeepWhatIsSound) {
  const std::vector<FileEntry> entries = {
      {0, Id("Ann"), 100, 1, "Ann"}, {0, Id("Ann"), 300, 2, "Ann"}, {0, 0, 999, 3, "Nobody"},
      {0, Id("Bob"), 50, 4, ""},     {0, Id("Ann"), 200, 5, "Ann"}, {1, Id("Ann"), 7, 6, ""},
      {2, Id("Cy"), 9, 7, ""},       {3, Id("Dee"), 4, 8, ""},      {4, Id("Dee"), 5, 9, "Dee"},
  };
  ASSERT_EQ(store().ConfigureFriends("Cy"), "");
  const fs::path file = store().FilePath();
  WriteBoardFile(file, entries);

  store().Reset();
  ozu::test::LogCapture log;
  std::vector<LeaderboardEntry> ranked = store().Ranked(0);
  ASSERT_EQ(ranked.size(), 2u);
  EXPECT_EQ(ranked[0].player_id, Id("Ann"));
  EXPECT_EQ(ranked[0].score, 300);
  EXPECT_EQ(ranked[1].player_id, Id("Bob"));
  EXPECT_EQ(ranked[1].name, "");
  // Named after their player where this program knows the id: a local player, a friend, the same id elsewhere.
  for (const auto& [view, name] : {std::pair<uint32_t, const char*>{1, "Ann"}, {2, "Cy"}, {3, "Dee"}}) {
    ASSERT_EQ(store().TotalRows(view), 1u);
    EXPECT_EQ(store().Ranked(view)[0].name, name);
  }
  char bob[17];
  std::snprintf(bob, sizeof(bob), "%016llX", static_cast<unsigned long long>(Id("Bob")));
  char ann[17];
  std::snprintf(ann, sizeof(ann), "%016llX", static_cast<unsigned long long>(Id("Ann")));
  const std::string name = file.string();
  for (const std::string& line :
       {"[warning] Leaderboard file " + name + ": 1 entries of player id 0 are left out (the first: entry 2, view 0)",
        "[warning] Leaderboard file " + name + ": 4 entries have no name (the first: entry 3, view 0, player " + bob +
            "); named after their player: 3, kept without a name: 1",
        "[warning] Leaderboard file " + name +
            ": 2 entries repeat a player of their view (the first: entry 1, view "
            "0, player " +
            ann + "); each player's best is kept"})
    EXPECT_TRUE(log.Contains(line)) << line << "\n" << testing::PrintToString(log.lines());
  EXPECT_TRUE(fs::exists(file));  // not damaged: nothing is set aside
  EXPECT_FALSE(fs::exists(file.string() + ".damaged"));
  // A file of named players, each once in a view, says nothing.
  fs::remove(file);
  store().Reset();
  ASSERT_TRUE(store().WriteScore(0, Id("Ann"), "Ann", 301));
  ASSERT_TRUE(store().WriteScore(0, Id("Bob"), "Bob", 30));
  ASSERT_TRUE(store().WriteScore(0, Id("Ann"), "Ann", 302));
  store().Reset();
  ozu::test::LogCapture quiet;
  EXPECT_EQ(store().TotalRows(0), 2u);
  EXPECT_TRUE(quiet.lines().empty()) << testing::PrintToString(quiet.lines());
}

// The clean-up of a player's entries in a view: of equal scores the earlier one stays (the one a save keeps); a
// best entry without a name takes the name of the player's other entry; a friend named by either end of the
// printable characters names their entry.
TEST_F(LeaderboardStoreTest, TheCleanUpKeepsTheEarlierOfEqualScoresAndGivesTheBestAName) {
  ASSERT_EQ(store().ConfigureFriends("!,~,A B"), "");
  ASSERT_EQ(store().Friends().size(), 3u);
  WriteBoardFile(store().FilePath(), {
                                         {0, Id("Fay"), 300, 9, "Fay later"},
                                         {0, Id("Fay"), 300, 3, "Fay"},  // earlier, though later in the file
                                         {0, Id("Gus"), 300, 5, "Gus"},
                                         {0, Id("Gus"), 300, 8, "Gus later"},
                                         {0, Id("Hal"), 300, 6, "Hal"},
                                         {0, Id("Eve"), 100, 1, "Eve"},
                                         {0, Id("Eve"), 200, 2, ""},
                                         {1, Id("!"), 5, 10, ""},
                                         {1, Id("~"), 6, 11, ""},
                                     });
  store().Reset();
  std::vector<std::pair<std::string, int64_t>> rows;
  for (uint32_t view : {0u, 1u})
    for (const LeaderboardEntry& e : store().Ranked(view)) rows.emplace_back(e.name, e.score);
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, int64_t>>{
                      {"Fay", 300}, {"Gus", 300}, {"Hal", 300}, {"Eve", 200}, {"~", 6}, {"!", 5}}));
  // A player asked for in a view without an entry there is named from their entry in another view.
  std::vector<std::pair<std::string, uint32_t>> asked;
  for (const LeaderboardEntry& e : store().ForPlayers(1, {Id("Eve"), Id("~"), Id("Ivy")}))
    asked.emplace_back(e.name, e.rank);
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, uint32_t>>{{"Eve", 0}, {"~", 1}, {"", 0}}));
}

// Only names that end in ".tmp" under the store's folder.
std::vector<std::string> Temporaries(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.path().extension() == ".tmp") names.push_back(entry.path().filename().string());
  return names;
}

TEST_F(LeaderboardStoreTest, ASaveThatCannotReplaceTheFileSaysWhyAndLeavesNoTemporaryFile) {
  ASSERT_TRUE(store().WriteScore(0, Id("Ann"), "Ann", 42));
  EXPECT_TRUE(Temporaries(root_).empty());
  // A folder in the file's place: the rename over it fails after the bytes were written and flushed.
  fs::path file = store().FilePath();
  fs::remove(file);
  fs::create_directories(file / "inside");
  ozu::test::LogCapture log;
  EXPECT_FALSE(store().WriteScore(0, Id("Ann"), "Ann", 50));
  EXPECT_TRUE(log.Contains("Leaderboard file " + file.string() + " could not be written: cannot replace"));
  EXPECT_TRUE(Temporaries(root_).empty());
  EXPECT_EQ(store().Ranked(0)[0].score, 50);  // in memory only, named for the close
}

// A folder's flush that fails after the rename (an I/O error of the disk) leaves the new file in place, though a
// crash may still show the old one: the save is made, and said so with the reason, never in silence.
TEST_F(LeaderboardStoreTest, AFolderFlushThatFailsAfterTheRenameIsSaid) {
  ASSERT_TRUE(store().WriteScore(0, Id("Ann"), "Ann", 42));
  vos::filesystem::SetSyncForTesting([](int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
    errno = EIO;
    return -1;
  });
  ozu::test::LogCapture log;
  const bool saved = store().WriteScore(0, Id("Ann"), "Ann", 50);
  vos::filesystem::SetSyncForTesting(nullptr);
  EXPECT_TRUE(saved);
  const fs::path file = store().FilePath();
  EXPECT_TRUE(log.Contains("[error] Leaderboard file " + file.string() + " is saved, but the flush of its folder " +
                           file.parent_path().string() + " failed (Input/output error)"))
      << testing::PrintToString(log.lines());
  store().Reset();
  store().SetRoot(root_);
  EXPECT_EQ(store().Ranked(0)[0].score, 50);
}

// A write that stops part-way (here at the process's file size limit, as on a full disk) is a failure with its
// reason, and the file it was to replace stays whole: a short copy never takes its place.
TEST(SavedFileTest, AWriteThatStopsPartWayLeavesTheOldFileWhole) {
  fs::path dir = fs::temp_directory_path() / ("ozu_short_write_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::vector<uint8_t> old(100, 0x11), fresh(4096, 0x22);
  ASSERT_TRUE(WriteFileAtomically(dir / "f", old));
  // In a child: the limit stays with it.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool ok = WriteFileAtomically(dir / "f", fresh, &error);
    ::_exit(ok ? 1 : error.rfind("cannot write ", 0) == 0 ? 0 : 2);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as written, 2: another reason given";
  EXPECT_EQ(vos::filesystem::ReadWholeFile(dir / "f").bytes, old);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1) << "the temporary copy is left behind";
  fs::remove_all(dir);
}

// Links planted at the names the writer takes are neither written through nor removed: it takes the first name
// free, or fails when none is. The new file keeps the old one's mode.
TEST(SavedFileTest, ALinkInTheTemporarysPlaceIsNotWrittenThroughNorRemoved) {
  fs::path dir = ozu::test::FreshScratchFolder("planted_link");
  std::ofstream(dir / "other") << "someone else's";
  ASSERT_TRUE(WriteFileAtomically(dir / "f", std::vector<uint8_t>(4, 0x11)));
  ASSERT_EQ(::chmod((dir / "f").c_str(), 0600), 0);
  std::vector<fs::path> links;
  for (int n = 0; n < 100; ++n) {
    links.push_back(dir / ("f." + std::to_string(::getpid()) + "." + std::to_string(n) + ".tmp"));
    fs::create_symlink(dir / "other", links.back());
  }
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(dir / "f", std::vector<uint8_t>(8, 0x22), &error));
  EXPECT_NE(error.find("cannot create a temporary file beside it: " + links.front().string() + " to " +
                       links.back().string() + " are all taken"),
            std::string::npos)
      << error;
  fs::remove(links[57]);
  ASSERT_TRUE(WriteFileAtomically(dir / "f", std::vector<uint8_t>(8, 0x22), &error)) << error;
  const std::vector<uint8_t> other = vos::filesystem::ReadWholeFile(dir / "other").bytes;
  EXPECT_EQ(std::string(other.begin(), other.end()), "someone else's");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "f")));
  EXPECT_EQ(vos::filesystem::ReadWholeFile(dir / "f").bytes, std::vector<uint8_t>(8, 0x22));
  EXPECT_EQ(fs::status(dir / "f").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  for (size_t n = 0; n < links.size(); ++n) EXPECT_EQ(fs::is_symlink(fs::symlink_status(links[n])), n != 57) << n;
  fs::remove_all(dir);
}

TEST(SavedFileTest, SettingAsideSaysWhatHappened) {
  fs::path dir = ozu::test::FreshScratchFolder("set_aside");
  std::ofstream(dir / "f") << "1";
  EXPECT_EQ(SetAsideDamaged(dir / "f"), "set aside as f.damaged");
  std::ofstream(dir / "f") << "2";
  EXPECT_EQ(SetAsideDamaged(dir / "f"), "set aside as f.damaged1");  // the first one is kept
  // The rename fails (here: nothing to move): the line must not claim it happened.
  std::string failed = SetAsideDamaged(dir / "gone");
  EXPECT_EQ(failed.rfind("it could not be set aside (", 0), 0u) << failed;
  EXPECT_NE(failed.find("stays as it is"), std::string::npos) << failed;
  fs::remove_all(dir);
}

// What a killed writer left beside a saved file goes; a live writer's file, and every name that is not a temporary
// of a saved file of that folder (the user's own files of the same shape, anything below the folder), stay.
TEST(SavedFileTest, OnlyTemporariesOfDeadWritersOfTheSavedFilesAreRemoved) {
  fs::path dir = ozu::test::FreshScratchFolder("stale");
  fs::create_directories(dir / "docs");
  pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  const std::string own = std::to_string(::getpid()), gone = std::to_string(dead),
                    running = std::to_string(::getppid());  // another live process: a second copy writing
  const std::pair<fs::path, bool> files[] = {
      {dir / "leaderboards.bin.tmp", false},  // never a writer's name: it may be the user's
      {dir / ("leaderboards.bin." + gone + ".0.tmp"), true},
      {dir / ("63E83FFF." + gone + ".4.tmp"), true},
      {dir / ("leaderboards.bin." + own + ".0.tmp"), false},  // this process may be writing it
      {dir / ("leaderboards.bin." + running + ".2.tmp"), false},
      {dir / ("notes." + gone + ".0.tmp"), false},
      {dir / ("63e83fff." + gone + ".4.tmp"), false},
      {dir / ("leaderboards.bin.x." + gone + ".0.tmp"), false},
      {dir / "notes.tmp", false},
      {dir / "a.b.tmp", false},
      {dir / ("x.." + gone + ".tmp"), false},
      {dir / ("63E83FFF." + gone + ".4"), false},
      {dir / "docs" / "leaderboards.bin.tmp", false},
      {dir / "docs" / ("leaderboards.bin." + gone + ".0.tmp"), false},
  };
  for (const auto& [file, stale] : files) std::ofstream(file) << "x";
  // A link of a temporary's name is not the writer's (it makes plain files only), nor is what it leads to.
  std::ofstream(dir / "docs" / "target") << "x";
  const fs::path link = dir / ("63E83FFF." + gone + ".5.tmp");
  fs::create_symlink(dir / "docs" / "target", link);
  auto saved = [](std::string_view name) { return name == "leaderboards.bin" || IsUpperHex(name, 8); };
  EXPECT_EQ(RemoveStaleTemporaries(dir, saved), 2);
  for (const auto& [file, stale] : files) EXPECT_EQ(fs::exists(file), !stale) << file;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(dir / "docs" / "target"));
  EXPECT_EQ(RemoveStaleTemporaries(dir / "missing", saved), 0);
  fs::remove_all(dir);
}

TEST_F(LeaderboardStoreTest, FailedSaveChangesNothingAndReportsTheWrite) {
  ASSERT_TRUE(store().WriteScore(1, Id("Ann"), "Ann", 10));
  store().FailNextSave();
  EXPECT_FALSE(store().WriteScore(1, Id("Ann"), "Ann", 20));
  EXPECT_EQ(store().Ranked(1)[0].score, 10);

  // Through the online service's statistics write: the failure lands in the overlapped record.
  OnlineService::Get().Reset();  // the leaderboard store takes the writes
  auto* property = machine.New<StatsProperty>();
  property->property_id = kScorePropertyId;
  property->type = kPropertyTypeInt64;
  property->value = 30;
  auto* view = machine.New<StatsViewProperties>();
  view->view_id = 1u;
  view->property_count = 1u;
  view->properties = vos::HostToGuest(property);
  auto* session = machine.New<be<uint32_t>>();
  ASSERT_EQ(k::XamSessionCreateHandle(session), 0u);
  auto* o = machine.New<XOverlapped>();
  store().FailNextSave();
  EXPECT_EQ(k::SessionWriteStatsRequest(*session, Id("Ann"), 1, vos::HostToGuest(view), o), k::kRequestPending);
  AsyncRequests::Get().Tick();
  EXPECT_NE(uint32_t(o->extended_error), 0u);
  EXPECT_EQ(store().Ranked(1)[0].score, 10);
  EXPECT_EQ(k::SessionWriteStatsRequest(*session, Id("Ann"), 1, vos::HostToGuest(view), o), k::kRequestPending);
  AsyncRequests::Get().Tick();
  EXPECT_EQ(uint32_t(o->extended_error), 0u);
  store().Reset();
  EXPECT_EQ(store().Ranked(1)[0].score, 30);
  EXPECT_EQ(store().Ranked(1)[0].name, "Ann");  // named after the signed-in player
  k::CloseHandle(*session);
}

// A statistics write of several views, each of several properties, hands the writer every property in order, each
// with its own view, id and value.
TEST_F(LeaderboardStoreTest, AStatisticsWriteGivesTheWriterEveryPropertyOfEveryView) {
  struct Value {
    uint32_t view, property;
    int64_t value;
    bool operator==(const Value&) const = default;
  };
  const auto said = [](const std::vector<Value>& values) {
    std::string text;
    for (const Value& v : values)
      text += " " + std::to_string(v.view) + "/" + std::to_string(v.property) + "=" + std::to_string(v.value);
    return text;
  };
  const std::vector<Value> sent = {
      {1, kScorePropertyId, 30}, {1, 0x20000002, -4}, {1, 0x20000003, int64_t(1) << 40}, {4, kScorePropertyId, 99}};
  auto* properties = machine.New<std::array<StatsProperty, 4>>();
  for (size_t i = 0; i < sent.size(); ++i) {
    (*properties)[i].property_id = sent[i].property;
    (*properties)[i].type = kPropertyTypeInt64;
    (*properties)[i].value = sent[i].value;
  }
  auto* views = machine.New<std::array<StatsViewProperties, 2>>();
  (*views)[0] = {1u, 3u, vos::HostToGuest(&(*properties)[0])};
  (*views)[1] = {4u, 1u, vos::HostToGuest(&(*properties)[3])};
  std::vector<Value> written;
  OnlineService::Get().Reset();
  OnlineService::Get().SetStatsWriter([&](uint64_t player, uint32_t view, uint32_t property, int64_t value) {
    EXPECT_EQ(player, Id("Ann"));
    written.push_back({view, property, value});
    return true;
  });
  auto* session = machine.New<be<uint32_t>>();
  ASSERT_EQ(k::XamSessionCreateHandle(session), 0u);
  auto* o = machine.New<XOverlapped>();
  EXPECT_EQ(k::SessionWriteStatsRequest(*session, Id("Ann"), 2, vos::HostToGuest(views), o), k::kRequestPending);
  AsyncRequests::Get().Tick();
  EXPECT_EQ(uint32_t(o->extended_error), 0u);
  EXPECT_EQ(said(written), said(sent));
  k::CloseHandle(*session);
  OnlineService::Get().Reset();
}

TEST_F(LeaderboardStoreTest, EnumeratorsReadByRankAndAroundAPlayer) {
  const char* tags[] = {"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8"};
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(store().WriteScore(4, Id(tags[i]), tags[i], 1000 - i * 10));
  auto* size = machine.New<be<uint32_t>>();
  auto* handle = machine.New<be<uint32_t>>();
  uint32_t buffer = vos::HostToGuest(machine.New<std::array<uint8_t, 1024>>());

  ASSERT_EQ(k::XamUserCreateStatsEnumerator(0, 3, 0, 4, 1, Spec(4), size, handle), 0u);
  EXPECT_EQ(uint32_t(*size), 8u + 16u + 4 * 48u);
  EXPECT_EQ(k::XamEnumerate(*handle, 0, buffer, 8, nullptr, machine.New<XOverlapped>()), 122u);
  EXPECT_EQ(Enumerate(*handle, buffer, *size), 1u);
  auto* view = vos::GuestToHost<StatsView>(vos::GuestToHost<StatsResults>(buffer)->views);
  EXPECT_EQ(uint32_t(view->total_rows), 8u);
  using R = std::vector<std::pair<std::string, int64_t>>;
  EXPECT_EQ(Rows(buffer), (R{{"P3", 980}, {"P4", 970}, {"P5", 960}, {"P6", 950}}));
  // Handed out once.
  EXPECT_EQ(k::XamEnumerate(*handle, 0, buffer, *size, machine.New<be<uint32_t>>(), nullptr), kResultNoMoreItems);

  struct Case {
    const char* pivot;
    R rows;
  };
  const Case cases[] = {
      {"P1", {{"P1", 1000}, {"P2", 990}, {"P3", 980}}},
      {"P5", {{"P4", 970}, {"P5", 960}, {"P6", 950}}},
      {"P8", {{"P6", 950}, {"P7", 940}, {"P8", 930}}},
      {"Nobody", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pivot);
    ASSERT_EQ(k::XamUserCreateStatsEnumerator(0, 0, Id(c.pivot), 3, 1, Spec(4), size, handle), 0u);
    Enumerate(*handle, buffer, *size);
    EXPECT_EQ(Rows(buffer), c.rows);
    EXPECT_TRUE(vos::kernel::CloseHandle(*handle));
  }
  // A view outside the six, no rows and neither rank nor pivot are refused.
  EXPECT_EQ(k::XamUserCreateStatsEnumerator(0, 1, 0, 4, 1, Spec(6), size, handle), kResultInvalidParameter);
  EXPECT_EQ(k::XamUserCreateStatsEnumerator(0, 1, 0, 0, 1, Spec(1), size, handle), kResultInvalidParameter);
  EXPECT_EQ(k::XamUserCreateStatsEnumerator(0, 0, 0, 4, 1, Spec(1), size, handle), kResultInvalidParameter);
}

TEST_F(LeaderboardStoreTest, ReadStatsOfAPlayerListAsksForTheSizeFirst) {
  ASSERT_TRUE(store().WriteScore(0, Id("Ann"), "Ann", 300));
  ASSERT_TRUE(store().WriteScore(5, Id("Bob"), "Bob", 50));
  ASSERT_EQ(store().ConfigureFriends("Bob, Dee"), "");
  auto* ids = machine.New<std::array<be<uint64_t>, 3>>();
  (*ids)[0] = Id("Bob");
  (*ids)[1] = Id("Dee");
  (*ids)[2] = Id("Ann");
  auto* specs = machine.New<std::array<StatsSpec, 2>>();
  (*specs)[0].view_id = 0u;
  (*specs)[1].view_id = 5u;
  auto* size = machine.New<be<uint32_t>>();
  *size = 0u;
  EXPECT_EQ(k::ReadStatsRequest(0, 3, ids->data(), 2, specs->data(), size, 0, nullptr), 122u);
  EXPECT_EQ(uint32_t(*size), 8u + 2 * (16u + 3 * 52u));
  uint32_t buffer = vos::HostToGuest(machine.New<std::array<uint8_t, 1024>>());
  auto* o = machine.New<XOverlapped>();
  ASSERT_EQ(k::ReadStatsRequest(0, 3, ids->data(), 2, specs->data(), size, buffer, o), k::kRequestPending);
  (*ids)[0] = 0u;  // the ids were taken at the start
  AsyncRequests::Get().Tick();
  EXPECT_EQ(uint32_t(o->extended_error), 0u);
  EXPECT_EQ(uint32_t(vos::GuestToHost<StatsResults>(buffer)->view_count), 2u);
  using R = std::vector<std::pair<std::string, int64_t>>;
  EXPECT_EQ(Rows(buffer, 0), (R{{"Bob", 0}, {"Dee", 0}, {"Ann", 300}}));
  EXPECT_EQ(Rows(buffer, 1), (R{{"Bob", 50}, {"Dee", 0}, {"Ann", 0}}));
  // Too many players or views outside the six are refused, as a failure of the request.
  *size = 4096u;
  EXPECT_EQ(k::ReadStatsRequest(0, 102, ids->data(), 1, specs->data(), size, buffer, o), k::kRequestFailed);
  (*specs)[0].view_id = 9u;
  EXPECT_EQ(k::ReadStatsRequest(0, 3, ids->data(), 1, specs->data(), size, buffer, o), k::kRequestFailed);
}

TEST_F(LeaderboardStoreTest, FriendsComeFromTheConfigurationAndExcludeThePlayer) {
  auto* size = machine.New<be<uint32_t>>();
  auto* handle = machine.New<be<uint32_t>>();
  uint32_t buffer = vos::HostToGuest(machine.New<std::array<uint8_t, 100 * 32>>());
  // None by default.
  ASSERT_EQ(k::CreateFriendsEnumerator(0, 0, 100, size, handle), 0u);
  EXPECT_EQ(uint32_t(*size), 100u * 32u);
  EXPECT_EQ(Enumerate(*handle, buffer, *size), 0u);

  ASSERT_EQ(store().ConfigureFriends(" Bob ,Ann,Cy"), "");
  // Through the in-process message, as the title asks.
  auto* body = machine.New<std::array<be<uint32_t>, 5>>();
  (*body)[2] = 100u;
  (*body)[3] = vos::HostToGuest(size);
  (*body)[4] = vos::HostToGuest(handle);
  ASSERT_EQ(k::XMsgInProcessCall(k::kXMsgFriendsApp, k::kMsgEnumerateFriends, vos::HostToGuest(body), 0), 0u);
  ASSERT_EQ(Enumerate(*handle, buffer, *size), 2u);
  auto* records = vos::GuestToHost<FriendRecord>(buffer);
  EXPECT_STREQ(records[0].gamertag, "Bob");
  EXPECT_EQ(uint64_t(records[0].player_id), Id("Bob"));
  EXPECT_STREQ(records[1].gamertag, "Cy");

  EXPECT_EQ(k::CreateFriendsEnumerator(2, 0, 100, size, handle), kResultNoSuchUser);  // nobody on controller 3
  const std::pair<const char*, const char*> bad[] = {
      {"Bob,,Cy", "friend 2: a gamertag has 1 to 15 characters"},
      {"AVeryLongGamertagX", "friend 1: a gamertag has 1 to 15 characters"},
      {"Bob,Bea:online", "friend 2: 'Bea:online' has a ':'; a friend is a gamertag alone, without ':online' or "
                         "':local'"},
      {"Bob,Tab\tName", "friend 2: a gamertag has printable ASCII characters only"},
      {"Caf\xC3\xA9", "friend 1: a gamertag has printable ASCII characters only"},
      {"Bob,\x1F", "friend 2: a gamertag has printable ASCII characters only"},
      {"Bob,Cy,\x7F", "friend 3: a gamertag has printable ASCII characters only"},
  };
  for (const auto& [spec, error] : bad) {
    SCOPED_TRACE(spec);
    EXPECT_EQ(store().ConfigureFriends(spec), error);
    EXPECT_EQ(store().Friends().size(), 3u);  // unchanged
  }
}

}  // namespace
