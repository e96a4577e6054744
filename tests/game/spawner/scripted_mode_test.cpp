// Mode 2: stage scripts into commands, the owned pointer array, the side counts, the stage machine's phases and
// endings, the board's layout and the overlay's phases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "draw/video_mode.h"
#include "entities/blast.h"
#include "foundation/named_value_table.h"
#include "spawner/scripted_mode.h"
#include "spawner_fixture.h"
#include "state/game_flow.h"
#include "state/game_object.h"
#include "support/guest_fixture.h"
#include "support/record_table.h"
#include "support/scratch_folder.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"

namespace ozu::test {
namespace {

class ScriptedModeTest : public SpawnerTest {
 protected:
  ScriptedModeTest() {
    g_game_object->rules.mode = 2;
    g_game_object->rules.stage_duration = 45.0f;
    *g_frame_delta = 1.0f / 60.0f;
    ClearScript();
  }
  ~ScriptedModeTest() override { ClearScript(); }
  static void ClearScript() { SpawnScript::FreeAtExit(); }
  void Load(const std::string& text) {
    std::vector<char> copy(text.begin(), text.end());  // exactly the text and its zero byte, on the host heap
    copy.push_back(0);
    SpawnScript::LoadText(ctx, copy.data(), 4);
  }
  // The loaded commands as "Word field field ...".
  static std::vector<std::string> Commands() {
    std::vector<std::string> out;
    const OwnedPointerArray& list = *g_script_commands;
    for (uint32_t i = 0; i < list.count; ++i) {
      const uint32_t at = vos::LoadBE<uint32_t>(vos::GuestToHost(list.data + 4 * i));
      const auto* words = vos::GuestToHost<be<int32_t>>(at);
      const uint32_t table = uint32_t(words[0]);
      std::string name = table == vos::GuestGlobalRegistry::Find("kSpawnCommandVTable")->guest()     ? "Spawn"
                         : table == vos::GuestGlobalRegistry::Find("kWaitCommandVTable")->guest()    ? "Wait"
                         : table == vos::GuestGlobalRegistry::Find("kSideCommandVTable")->guest()    ? "Side"
                         : table == vos::GuestGlobalRegistry::Find("kRingCommandVTable")->guest()    ? "Ring"
                         : table == vos::GuestGlobalRegistry::Find("kClusterCommandVTable")->guest() ? "Cluster"
                                                                                                       : "?";
      if (name == "Wait") name += " " + std::to_string(float(vos::GuestToHost<WaitCommand>(at)->time));
      if (name == "Spawn")
        name += " " + std::to_string(words[1]) + " " + std::to_string(words[2]);
      out.push_back(name);
    }
    return out;
  }
  // Every loaded command's words as read (its table and fields).
  static std::vector<std::vector<int32_t>> CommandFields() {
    const std::pair<const char*, size_t> sizes[] = {
        {"kSpawnCommandVTable", sizeof(SpawnCommand)}, {"kWaitCommandVTable", sizeof(WaitCommand)},
        {"kSideCommandVTable", sizeof(SideCommand)},   {"kRingCommandVTable", sizeof(RingCommand)},
        {"kClusterCommandVTable", sizeof(ClusterCommand)}};
    std::vector<std::vector<int32_t>> out;
    const OwnedPointerArray& list = *g_script_commands;
    for (uint32_t i = 0; i < list.count; ++i) {
      const auto* words = vos::GuestToHost<be<int32_t>>(vos::LoadBE<uint32_t>(vos::GuestToHost(list.data + 4 * i)));
      size_t size = 4;
      for (const auto& [table, bytes] : sizes)
        if (uint32_t(words[0]) == vos::GuestGlobalRegistry::Find(table)->guest()) size = bytes;
      out.emplace_back(words, words + size / 4);
    }
    return out;
  }
  // The id record of `stage` in the table, holding `text` as its script.
  void AddStageScript(uint32_t stage, const std::string& text) {
    auto* record = machine.New<IdRecord>();
    record->id = stage;
    record->text = machine.String(text);
    AppendRecord(machine, g_named_value_table->ids, vos::HostToGuest(record));
  }
  void ToPhase(int32_t phase, int32_t stage = 0) {
    g_scripted_state->phase = phase;
    g_scripted_state->run.stage_index = stage;
  }
  static int64_t CountCue(uint32_t cue) {
    const std::vector<int64_t> cues = Cues();
    return std::count(cues.begin(), cues.end(), int64_t(cue));
  }
  // The stage-end cues from `low` on.
  static std::vector<int64_t> CuesAbove(int64_t low) {
    std::vector<int64_t> out;
    for (int64_t c : Cues())
      if (c >= low && c <= kCueStageTimedOut) out.push_back(c);
    return out;
  }
};

// ---- The script text ----

TEST_F(ScriptedModeTest, LinesBecomeCommandsWhateverTheirBreaks) {
  const std::string body[] = {"Wait time(2)", "; a comment only", "", "  spawn count(3) type(Diamond) ; three",
                              "SPAWN count(1) type(nothing-known)", "Spwan count(1)"};
  // Lines are named by the line an editor shows them on: CR LF is one break, a blank line another. The line in
  // capitals is a command as any other: only its unknown type is said.
  const std::pair<const char*, int> breaks[] = {{"\n", 1}, {"\r", 1}, {"\r\n", 1}, {"\n\n", 2}};
  for (const auto& [brk, step] : breaks) {
    SCOPED_TRACE(testing::PrintToString(std::string(brk)));
    ClearScript();
    std::string text;
    for (const std::string& line : body) text += line + brk;
    text.resize(text.size() - std::string(brk).size());  // the last line without a break
    ozu::test::LogCapture log;
    Load(text);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Wait 2.000000", "Spawn 3 2", "Spawn 1 0"}));
    std::vector<std::string> said;
    for (const std::string& line : log.lines())
      if (size_t at = line.find("[warning] Stage script"); at != std::string::npos)
        said.push_back(line.substr(at, line.find_last_not_of('\n') + 1 - at));
    const std::string line = "[warning] Stage script stage_04.txt, line ";
    EXPECT_EQ(said, (std::vector<std::string>{
                        line + std::to_string(1 + 4 * step) +
                            ": type(nothing-known) names no enemy type: the game makes no enemy of the line: "
                            "\"SPAWN count(1) type(nothing-known)\"",
                        line + std::to_string(1 + 5 * step) + ": no command \"Spwan\", skipped"}));
  }
}

TEST_F(ScriptedModeTest, MalformedLinesAreRefusedOneByOneWithTheirLineNamed) {
  std::string sixteen = "Spawn", seventeen;
  for (int i = 0; i < 16; ++i) sixteen += " k" + std::to_string(i) + "(" + std::to_string(i) + ")";
  seventeen = sixteen + " extra(1)";
  struct Case {
    std::string line;
    bool loads;
  } cases[] = {
      {sixteen, true},
      {seventeen, false},                      // one pair too many
      {"Spawn count(3", false},                // no ")" before the line's end
      {"Spawn count 3", false},                // a key without parentheses
      {"Spawn (3)", false},                    // an empty key
      {"Spwan count(3)", false},               // no command of that word
      {"Wait time(" + std::string(600, '9') + ")", false},  // more than the pool holds
      {"wait time()", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 40));
    ClearScript();
    LogCapture log;
    Load("Wait time(1)\n" + c.line + "\nWait time(3)");
    EXPECT_EQ(Commands().size(), c.loads ? 3u : 2u);  // the lines around it always load
    if (!c.loads) {
      EXPECT_TRUE(log.Contains("Stage script stage_04.txt, line 2:"));
    }
  }
}

// A line naming an argument, enemy type, anchor or side that its command does not know loads as the game reads it
// (the unknown word left unread), and the log names the script, the line, the word and what the game makes of it.
TEST_F(ScriptedModeTest, WordsTheGameDoesNotKnowAreNamedAndTheLineLoadsAsRead) {
  struct Case {
    std::string line;
    std::string loaded;  // the line's command as read; empty: the line is skipped
    std::string named;
  } cases[] = {
      {"Spawn cont(4) type(wanderer)", "Spawn 0 1",
       "Spawn reads no argument cont(4) (it reads count, type, distance and maxdistance): the game ignores it"},
      {"Spawn count(4) type(wandrer)", "Spawn 4 0",
       "type(wandrer) names no enemy type: the game makes no enemy of the line"},
      {"Spawn count(4) type(snake) count(9)", "Spawn 4 6",
       "count(9) is given a second time: the game reads only the first"},
      {"Ring count(6) type(wanderer) distance(260) at(center)", "Ring",
       "at(center) is not an anchor of Ring (player or centre): the ring goes round the player"},
      {"Cluster type(twins) at(middle) count(2)", "Cluster",
       "at(middle) is not an anchor of Cluster (N, NE, E, SE, S, SW, W, NW, centre, corner or player): the cluster "
       "gathers at the centre"},
      {"Side side(Q) type(dart)", "Side",
       "side(Q) names no side (N, S, E or W, by its first letter): the game makes no enemy of the line"},
      {"Wait tme(3)", "Wait 0.000000", "Wait reads no argument tme(3) (it reads time): the game ignores it"},
      {"-Spawn count(2) type(snake)", "", "no command word, skipped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ClearScript();
    LogCapture log;
    Load("Wait time(1)\n" + c.line + "\nWait time(3)");
    std::vector<std::string> expected = {"Wait 1.000000", "Wait 3.000000"};
    if (!c.loaded.empty()) expected.insert(expected.begin() + 1, c.loaded);
    EXPECT_EQ(Commands(), expected);
    EXPECT_TRUE(log.Contains("[warning] Stage script stage_04.txt, line 2: " + c.named))
        << ::testing::PrintToString(log.lines());
  }
  // What the game reads as written is said nothing of.
  ClearScript();
  LogCapture log;
  Load("spawn COUNT(2) Type(Snake) ; two\nRing count(3) type(star) at(CENTRE)\nSide side(north) type(mine)\n"
       "Cluster type(chain) at(corner) count(1)");
  EXPECT_EQ(Commands().size(), 4u);
  EXPECT_FALSE(log.Contains("Stage script")) << ::testing::PrintToString(log.lines());
}

// Letter case is free in every word: a script in capitals loads as the same script in small letters does, and says
// nothing (the build's check passes it too).
TEST_F(ScriptedModeTest, AScriptInCapitalsLoadsAsInSmallLetters) {
  const std::string small =
      "spawn count(2) type(snake) distance(40) maxdistance(90)\nring count(3) type(star) at(player) distance(50) "
      "angle(10)\nring count(3) type(star) at(centre)\nside side(s) type(mine) layout(2)\n"
      "cluster type(chain) at(ne) count(1) distance(50)\nwait time(2)";
  std::string capitals = small;
  for (char& c : capitals) c = char(std::toupper(uint8_t(c)));
  std::vector<std::vector<int32_t>> loaded[2];
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i ? capitals : small);
    ClearScript();
    LogCapture log;
    Load(i ? capitals : small);
    EXPECT_FALSE(log.Contains("Stage script")) << ::testing::PrintToString(log.lines());
    loaded[i] = CommandFields();
  }
  EXPECT_EQ(loaded[0].size(), 6u);
  EXPECT_EQ(loaded[1], loaded[0]);
}

// A stage whose script holds no command counts as cleared at once: the start of that stage says so.
TEST_F(ScriptedModeTest, AStageWithNoCommandIsNamedWhenItStarts) {
  g_stage_script_override->value = -1;
  AddStageScript(5, "Spawn count(3) type(snake)");
  AddStageScript(6, "; nothing but a comment\n\nSpwan count(3) type(snake)\n");
  for (int32_t stage : {4, 5, 6}) {  // no script, a script, a script with no command
    SCOPED_TRACE(stage);
    LogCapture log;
    ToPhase(2, stage);
    ScriptedMode::StartStage(ctx);
    const std::string name = "stage_0" + std::to_string(stage) + ".txt";
    EXPECT_EQ(log.Contains("[warning] Stage script " + name +
                           ": no command; the stage counts as cleared once the arena is empty"),
              stage != 5)
        << ::testing::PrintToString(log.lines());
  }
}

// A count or time that cannot be meant would stall a frame (millions of spawns) or the stage (a NaN wait): the line
// is refused when the script loads, with the stage, the line and the value named.
TEST_F(ScriptedModeTest, ValuesOutOfRangeOrNotFiniteAreRefusedWhenTheScriptLoads) {
  struct Case {
    const char* line;
    const char* refusal;  // null: the line loads
  } cases[] = {
      {"Spawn count(256) type(snake) distance(10000) maxdistance(0)", nullptr},
      {"Ring count(0) type(diamond) distance(0.5) angle(-3600)", nullptr},
      {"Side side(N) type(snake) layout(2)", nullptr},
      {"Wait time(3600)", nullptr},
      {"Spawn count(2147483647) type(snake)", "count(2147483647) is not a whole number from 0 to 256"},
      {"Ring count(2147483647) type(diamond) distance(100)", "count(2147483647) is not"},
      {"Spawn count(100000) type(snake)", "count(100000) is not"},
      {"Cluster count(1e308) type(snake)", "count(1e308) is not"},
      {"Spawn count(-1) type(snake)", "count(-1) is not"},
      {"Spawn count(2.5) type(snake)", "count(2.5) is not a whole number"},
      {"Spawn count(3x) type(snake)", "count(3x) is not"},
      {"Ring count(4) type(diamond) distance(nan)", "distance(nan) is not a number from 0 to 10000"},
      {"Spawn count(1) maxdistance(inf)", "maxdistance(inf) is not"},
      {"Wait time(nan)", "time(nan) is not a number from 0 to 3600"},
      {"Wait time(-1e30)", "time(-1e30) is not"},
      {"Wait time(1e999)", "time(1e999) is not"},
      {"Side side(W) layout(-inf)", "layout(-inf) is not a whole number from -2147483648 to 2147483647"},
      {"Side side(W) layout(1.5)", "layout(1.5) is not a whole number"},
      {"Side side(W) layout(4294967296)", "layout(4294967296) is not"},
      {"Ring count(4) angle(1e10)", "angle(1e10) is not"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ClearScript();
    LogCapture log;
    Load(std::string("Wait time(1)\n") + c.line + "\nWait time(3)");
    EXPECT_EQ(Commands().size(), c.refusal ? 2u : 3u);
    if (c.refusal) {
      EXPECT_TRUE(log.Contains(std::string("Stage script stage_04.txt, line 2: ") + c.refusal));
      EXPECT_TRUE(log.Contains("skipped"));
    }
  }
}

// Lines each within their own bounds can still ask for millions of enemies together (5,000 lines of 256 stalled a
// frame for 40 s): a stage asking for more than the limit in all is refused when it loads, naming the line that
// crosses it, and the program ends through the disc-error path. Exactly the limit still loads.
TEST_F(ScriptedModeTest, AStageAskingForMoreThanTheLimitInAllEndsTheProgramWhenItLoads) {
  auto repeat = [](const std::string& line, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += line + "\n";
    return text;
  };
  ASSERT_EQ(kStageSpawnLimit, 1024);
  Load(repeat("Spawn count(256) type(snake)", 3) + "Wait time(0)\nRing count(255) type(diamond) distance(100)\n" +
       "Cluster count(1) type(snake)");
  EXPECT_EQ(Commands().size(), 6u);

  struct Case {
    std::string text;
    const char* refusal;
  } cases[] = {
      {repeat("Spawn count(256) type(wanderer)", 5000), "line 5: the stage asks for 1280 enemies"},
      {repeat("Ring count(256) type(diamond) distance(100)", 2000), "line 5: the stage asks for 1280 enemies"},
      {"Wait time(1)\n" + repeat("Side side(N) type(snake)", 40), "line 37: the stage asks for 1044 enemies"},
      {repeat("Spawn count(256) type(snake)", 4) + "Wait time(1)\r\n\r\nCluster count(1) type(snake)",
       "line 7: the stage asks for 1025 enemies"},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    ClearScript();
    auto load = [&] {
      vos::kernel::KernelState kernel{nullptr, &machine.memory(), FreshTestFolder("stage_limit")};
      kernel.AllocateStackRegion(GuestMachine::kStackSize + 0x10000);
      vos::kernel::SetActiveKernelState(&kernel);
      Load(c.text);
    };
    EXPECT_EXIT(load(), ::testing::ExitedWithCode(1),
                std::string("Stage script stage_04\\.txt, ") + c.refusal +
                    " by this line, more than the 1024 a stage may have; the stage cannot be played");
  }
}

// The limit is far above what the shipped stages ask for.
TEST_F(ScriptedModeTest, TheShippedStagesAskForFarFewerThanTheLimit) {
  for (int stage = 0; stage < kStageCount; ++stage) {
    char name[40];
    std::snprintf(name, sizeof(name), "data/stages/stage_%02d.txt", stage);
    std::ifstream in(std::string(OZU_SOURCE_DIR) + "/" + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    ClearScript();
    LogCapture log;
    Load(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    int64_t asked = 0;
    for (uint32_t i = 0; i < g_script_commands->count; ++i) {
      const uint32_t command = vos::LoadBE<uint32_t>(vos::GuestToHost(g_script_commands->data + 4 * i));
      asked += ScriptCommand::CallGetCount(ctx, vos::GuestToHost<ScriptCommand>(command));
    }
    EXPECT_GT(asked, 0) << name;
    EXPECT_LE(asked * 8, kStageSpawnLimit) << name;
    EXPECT_FALSE(log.Contains("Stage script")) << name;
  }
}

TEST_F(ScriptedModeTest, MutatedScriptsNeverReadPastTheirEnd) {
  // Under AddressSanitizer the host copy of each text ends exactly at its zero byte.
  const std::string seed =
      "Spawn count(4) type(diamond) distance(100) maxdistance(300)\r\nSide side(n) type(sun) layout(2)\n"
      "Ring count(6) type(comet) distance(250) at(centre) angle(30) ; ring\rCluster type(twins) at(corner) "
      "distance(80) count(2)\nWait time(1.5)";
  std::mt19937 mutate(24);
  const char alphabet[] = "()\r\n; \tabcXYZ019-.\x01\xff";
  for (int round = 0; round < 400; ++round) {
    std::string text = seed;
    for (int edits = 1 + int(mutate() % 6); edits > 0; --edits) {
      const size_t at = mutate() % (text.size() + 1);
      switch (mutate() % 3) {
        case 0: if (at < text.size()) text.erase(at, 1); break;
        case 1: text.insert(text.begin() + long(at), alphabet[mutate() % (sizeof(alphabet) - 1)]); break;
        default: text.resize(at); break;
      }
    }
    ClearScript();
    LogCapture quiet;
    Load(text);
    ASSERT_LE(g_script_commands->count, 5u) << text;
  }
}

// ---- The owned pointer array ----

TEST_F(ScriptedModeTest, PointerArrayGrowsByHalfAtLeastThirtyTwoAndKeepsItsOrder) {
  OwnedPointerArray array{};
  std::vector<uint32_t> capacities;
  for (uint32_t i = 0; i < 145; ++i) {
    vos::GuestLocal<be<uint32_t>> item(ctx);
    *item = vos::GuestNew(8);
    const uint32_t cap_before = array.capacity;
    ASSERT_NE(OwnedPointerArray::Append(&array, item.get()), 0u);
    if (array.capacity != cap_before) capacities.push_back(array.capacity);
  }
  EXPECT_EQ(capacities, (std::vector<uint32_t>{32, 64, 96, 144, 216}));
  EXPECT_EQ(uint32_t(array.count), 145u);
  SpawnScript::FreeCommands(array.data, array.count);
  vos::GuestDelete(array.data);

  // A full array refuses with PushBack and releases the object.
  OwnedPointerArray full{};
  ASSERT_EQ(OwnedPointerArray::Reserve(&full, 1), 1);
  vos::GuestLocal<be<uint32_t>> a(ctx), b(ctx);
  *a = vos::GuestNew(8);
  *b = vos::GuestNew(8);
  EXPECT_EQ(OwnedPointerArray::PushBack(&full, a.get()), uint32_t(full.data));
  const uint32_t live = LiveBlocks();
  EXPECT_EQ(OwnedPointerArray::PushBack(&full, b.get()), 0u);
  EXPECT_EQ(LiveBlocks(), live - 1);
  EXPECT_EQ(uint32_t(full.count), 1u);
  SpawnScript::FreeCommands(full.data, full.count);
  vos::GuestDelete(full.data);
}

// ---- Commands ----

TEST_F(ScriptedModeTest, SideCountsFollowTheSideAndWhetherTheLayoutIsHalf) {
  struct Case {
    const char* line;
    int32_t count, yield;
  } cases[] = {
      {"Side side(North) type(sun) layout(0)", 29, 116}, {"Side side(s) type(sun) layout(1)", 14, 56},
      {"Side side(E) type(diamond) layout(-2)", 19, 38},  {"Side side(W) type(diamond) layout(3)", 9, 18},
      {"Side side(Q) type(diamond)", 0, 0},              {"Side side(N) type(unknown)", 29, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ClearScript();
    Load(c.line);
    ASSERT_EQ(g_script_commands->count, 1u);
    auto* command = vos::GuestToHost<ScriptCommand>(vos::LoadBE<uint32_t>(vos::GuestToHost(g_script_commands->data)));
    EXPECT_EQ(ScriptCommand::CallGetCount(ctx, command), c.count);
    EXPECT_EQ(ScriptCommand::CallGetYield(ctx, command), c.yield);
  }
  for (int32_t type : {0, 26, -1, 13, 19}) EXPECT_EQ(PatternSpawnCount(type, 10), 0) << type;
  EXPECT_EQ(PatternSpawnCount(6, 3), 24);
  // Beyond int32 the yield stays at its largest value instead of wrapping to a negative count.
  EXPECT_EQ(PatternSpawnCount(6, 268435456), INT32_MAX);
  EXPECT_EQ(PatternSpawnCount(6, INT32_MAX), INT32_MAX);
  EXPECT_EQ(PatternSpawnCount(6, INT32_MIN), INT32_MIN);
  EXPECT_EQ(PatternSpawnCount(6, 268435455), 2147483640);
}

// A stage starts with the script of the id record of its number (or of the override), and the board's totals of its
// slot are what that script sends and what it is worth (a snake 8, a diamond 2).
TEST_F(ScriptedModeTest, StartStageLoadsTheStagesScriptAndSumsItIntoTheSlot) {
  g_stage_script_override->value = -1;
  AddStageScript(5, "Spawn count(3) type(snake)\nRing count(4) type(diamond) distance(100)\nWait time(2)");
  AddStageScript(6, "Cluster count(1) type(snake)");
  struct Case {
    int32_t stage, override_stage;
    uint32_t commands;
    int32_t spawn_total, yield_total;
  } cases[] = {{4, -1, 0, 0, 0}, {5, -1, 3, 7, 3 * 8 + 4 * 2}, {5, 6, 1, 1, 8}, {6, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stage " << c.stage << ", override " << c.override_stage);
    g_stage_script_override->value = c.override_stage;
    (*g_scripted_slots)[c.stage].spawn_total = -1;
    (*g_scripted_slots)[c.stage].yield_total = -1;
    ToPhase(2, c.stage);
    ScriptedMode::StartStage(ctx);
    EXPECT_EQ(g_script_commands->count, c.commands);
    EXPECT_EQ(int32_t((*g_scripted_slots)[c.stage].spawn_total), c.spawn_total);
    EXPECT_EQ(int32_t((*g_scripted_slots)[c.stage].yield_total), c.yield_total);
  }
  g_stage_script_override->value = -1;
}

// ---- The stage machine ----

TEST_F(ScriptedModeTest, TheFirstStageSkipsItsAnnouncementAndLaterOnesWaitForIt) {
  for (int32_t first : {0, 3}) {
    SCOPED_TRACE(first);
    g_first_stage->value = first;
    ScriptedMode::Reset();
    ClearRecordedCalls();
    std::vector<int32_t> phases;
    for (int i = 0; i < 60 * 5 && g_scripted_state->phase < 3; ++i) {
      ScriptedMode::Update(ctx);
      if (phases.empty() || phases.back() != g_scripted_state->phase) phases.push_back(g_scripted_state->phase);
    }
    if (first == 0)
      EXPECT_EQ(phases, (std::vector<int32_t>{0, 2, 3}));
    else
      EXPECT_EQ(phases, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(int32_t(g_scripted_state->music_stage), first);
    EXPECT_EQ(CountCue(kCueStageStart), 1);
  }
  g_first_stage->value = 0;
}

TEST_F(ScriptedModeTest, AnEmptyArenaCutsTheWaitToHalfASecond) {
  NewTestShip(0.0f, 0.0f);
  ToPhase(3);
  Load("Wait time(2)\nSpawn count(1) type(wanderer)");
  ScriptedMode::Update(ctx);  // runs the wait: 2 s
  EXPECT_FLOAT_EQ(float(g_scripted_state->run.wait_timer), 2.0f);
  ScriptedMode::Update(ctx);
  EXPECT_FLOAT_EQ(float(g_scripted_state->run.wait_timer), 0.5f);
  *g_live_enemy_count = 1;
  g_scripted_state->run.wait_timer = 2.0f;
  ScriptedMode::Update(ctx);
  EXPECT_FLOAT_EQ(float(g_scripted_state->run.wait_timer), 2.0f - 1.0f / 60.0f);
  *g_live_enemy_count = 0;
}

TEST_F(ScriptedModeTest, TheClockTicksEachWholeSecondAndTheStageClearsOnlyWhenDone) {
  NewTestShip(0.0f, 0.0f);
  ToPhase(3);
  Load("Wait time(3)");
  *g_live_enemy_count = 1;  // keeps the stage from clearing
  g_game_object->stage_clock = 0.0f;
  for (int i = 0; i < 150; ++i) ScriptedMode::Update(ctx);
  EXPECT_EQ(CountCue(kCueStageTick), 2);
  EXPECT_EQ(int32_t(g_scripted_state->phase), 3);
  *g_live_enemy_count = 0;
  for (int i = 0; i < 120 && g_scripted_state->phase == 3; ++i) ScriptedMode::Update(ctx);
  EXPECT_EQ(int32_t(g_scripted_state->phase), 4);
  EXPECT_EQ(int32_t((*g_scripted_slots)[0].result), kStageCleared);
  EXPECT_EQ(CuesAbove(67), (std::vector<int64_t>{67, 68}));
}

TEST_F(ScriptedModeTest, ALossGivesItsResultOnceAndRemovesBlastsATimeOutKeepsThem) {
  struct Case {
    bool lose;
    int32_t result;
    std::vector<int64_t> cues;
    bool blast_kept;
  } cases[] = {{true, kStageFailed, {67, 69}, false}, {false, kStageTimedOut, {67, 70}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    EntityManager::ClearAll(ctx);
    NewTestShip(0.0f, 0.0f);
    // A blast stand-in: an object of list 0 with a node of its own on the blast list.
    WorldObject* blast = NewWorldObject(50.0f, 0.0f, 15);
    auto* node = vos::GuestToHost<ListNode>(vos::GuestNew(sizeof(ListNode)));
    node->owner = blast;
    ListNode::MakeEmpty(node);
    ListNode::LinkAtTail(node, EntityListHead(kListBlasts));
    ToPhase(3);
    (*g_scripted_slots)[0] = StageSlot{};
    ClearScript();
    *g_live_enemy_count = 1;
    g_game_object->record_count = 1;
    g_game_object->records[0].respawn_timer = 3.0f;
    g_game_object->stage_clock = c.lose ? 1.0f : 44.999f;
    *g_player_died = c.lose ? 1u : 0u;
    ClearRecordedCalls();
    ScriptedMode::Update(ctx);
    EXPECT_EQ(int32_t(g_scripted_state->phase), 4);
    EXPECT_EQ(int32_t((*g_scripted_slots)[0].result), c.result);
    EXPECT_EQ(*g_player_died, 0u);
    EXPECT_EQ(!blast->Has(kFlagDead), c.blast_kept);
    EXPECT_EQ(float(g_game_object->records[0].respawn_timer), 0.0f);
    ScriptedMode::Update(ctx);  // nothing left to collect: on to the next stage
    EXPECT_EQ(int32_t(g_scripted_state->run.stage_index), 1);
    EXPECT_EQ(CuesAbove(67), c.cues);  // once
    ListNode::Unlink(node);
    *g_live_enemy_count = 0;
  }
}

TEST_F(ScriptedModeTest, TheLastStageAwardsItsAchievementsByTheResultPattern) {
  const int32_t pattern[kStageCount] = {1, 2, 1, 3, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 3, 1, 2, 2, 2, 1};
  struct Case {
    bool exact, option;
    uint32_t bits;
  } cases[] = {{true, false, 4 | 8}, {false, false, 4}, {true, true, 0}};
  for (const Case& c : cases) {
    g_game_object->record_count = 1;
    g_game_object->records[0].achievement_bits = 0u;
    g_game_object->rules.multiplayer = c.option ? 1 : 0;
    for (int32_t i = 0; i < kStageCount; ++i) (*g_scripted_slots)[i].result = pattern[i];
    if (!c.exact) (*g_scripted_slots)[1].result = kStageCleared;
    ToPhase(4, 19);
    ScriptedMode::Update(ctx);  // no collectible left: the next stage, here the results board
    EXPECT_EQ(int32_t(g_scripted_state->phase), 5);
    EXPECT_EQ(int32_t(g_scripted_state->music_stage), 20);
    EXPECT_EQ(uint32_t(g_game_object->records[0].achievement_bits), c.bits);
  }
  g_game_object->rules.multiplayer = 0;
}

TEST_F(ScriptedModeTest, TheRoundEndingEarlyShowsTheFinalBoardAndTheBoardEndsTheGame) {
  ToPhase(3, 6);
  g_game_object->round_over = 1;
  g_game_object->end_countdown_enabled = 0;
  ScriptedMode::Update(ctx);
  EXPECT_EQ(int32_t(g_scripted_state->phase), 6);
  EXPECT_EQ(int32_t((*g_scripted_slots)[6].result), kStageFailed);  // no ship alive
  EXPECT_EQ(ScriptedMode::IsPhase5Or6(), 1);
  for (int i = 0; i < int(kFinishDelay * 60.0f) + 2; ++i) ScriptedMode::Update(ctx);
  EXPECT_EQ(g_game_object->end_request, 1);
  EXPECT_EQ(g_game_object->end_countdown_enabled, 1);
  g_game_object->round_over = 0;
}

TEST_F(ScriptedModeTest, KillsCountByKindFlagAndByte) {
  ToPhase(3, 2);
  struct Case {
    int32_t kind;
    bool hostile, byte;
    int32_t counted;
  } cases[] = {{3, true, false, 1},  {3, false, false, 0}, {24, true, true, 0}, {14, true, false, 0},
               {14, true, true, 1},  {30, true, true, 1},  {31, true, false, 1}, {16, true, false, 1}};
  for (const Case& c : cases) {
    (*g_scripted_slots)[2].kills = 0;
    WorldObject* o = NewWorldObject(0.0f, 0.0f, c.kind);
    o->flags = c.hostile ? uint32_t(kFlagHostile) : 0u;
    vos::GuestToHost<uint8_t>(vos::HostToGuest(o) + 140)[0] = c.byte ? 1 : 0;
    ScriptedMode::CountKill(o);
    EXPECT_EQ(int32_t((*g_scripted_slots)[2].kills), c.counted) << c.kind;
  }
}

// ---- The board ----

TEST_F(ScriptedModeTest, ARebuildDrawsTwentyNumbersAndEachPanelSlidesInWithOneCue) {
  RandomGenerator expected = Snapshot();
  for (int i = 0; i < 20; ++i) RandomGenerator::Next(&expected);
  StageBoard::Rebuild();
  EXPECT_TRUE(SameGenerator(expected));
  const StageBoard& board = *g_stage_board;
  for (int32_t row = 0; row < 4; ++row) {
    EXPECT_LT(float(board.entries[row * 5].slide.value), 0.0f);
    EXPECT_GT(float(board.entries[row * 5 + 4].slide.value), 0.0f);
    EXPECT_EQ(float(board.entries[row * 5 + 2].slide.value) < 0.0f, row % 2 == 0) << row;
    for (int32_t column = 0; column < 5; ++column) EXPECT_GT(float(board.entries[row * 5 + column].slide.delay), 0.0f);
  }
  ClearRecordedCalls();
  for (int i = 0; i < 240; ++i) StageBoard::Advance(0);
  EXPECT_EQ(CountCue(kCuePanelSlide), 20);
  for (const BoardEntry& e : board.entries) EXPECT_NEAR(float(e.slide.value), 0.0f, 0.02f);
}

TEST_F(ScriptedModeTest, TheOverlayDrawsOnlyInTheBoardPhasesAndCapsItsZoom) {
  g_game_flow->state = 2;  // playing
  struct Case {
    int32_t phase;
    float zoom;
    float scale;  // -1: not drawn
  } cases[] = {{0, 0.0f, 1.0f}, {2, 0.6f, 1.25f}, {2, 1.0f, kMaxZoom}, {3, 0.0f, -1.0f}, {4, 0.0f, -1.0f},
               {5, 0.0f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    ToPhase(c.phase, 7);
    g_stage_board->zoom_timer = c.zoom;
    g_scripted_state->board_scale_x = -1.0f;
    ScriptedMode::DrawOverlayEntry();
    EXPECT_NEAR(float(g_scripted_state->board_scale_x), c.scale, 1e-5f);
  }
  g_game_flow->state = 0;
}

}  // namespace
}  // namespace ozu::test
