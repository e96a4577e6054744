// The player set-up screen driven by four pads: joining and leaving, the team rules of every player count, the
// item predicates, the grid cursor, the leave confirmation and a mode cell starting a game; then its drawing: the
// legend, the headings, the cells' highlights and the players' glyph pictures.
#include "front_end/lobby_layout.h"
#include "front_end/lobby_screen.h"
#include "front_end/play_display.h"
#include "front_end_fixture.h"

namespace {

using namespace ozu;
using namespace ozu::test;
using vos::input::kA;
using vos::input::kB;
using vos::input::kDpadDown;
using vos::input::kDpadLeft;
using vos::input::kDpadUp;
using vos::input::kY;

class LobbyTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    SkipSplash();
    (*g_player_slots)[0].unlock_mask = 0x3Fu;
    StartMenu::Open(0);
    MenuSystem::SetCursor(ctx, 1);
    Press(0, kA);
    ASSERT_EQ(int32_t(menu().slot), kSlotLobby);
    ozu::test::ClearRecordedCalls();
  }
  static LobbyState& lobby() { return *g_lobby_state; }
  static LobbyPlayer& player(int i) { return lobby().players[i]; }
  void Join(std::initializer_list<int> pads) {
    for (int p : pads) Press(p, kA);
  }
  std::vector<int32_t> EnabledItems() {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < kLobbyItems; ++i)
      if (MenuSystem::IsItemEnabled(ctx, i)) out.push_back(i);
    return out;
  }
  // Selects item n with pad 0 (the menu user).
  void Select(int32_t n) {
    ASSERT_TRUE(MenuSystem::SetCursor(ctx, n)) << n;
    Press(0, kA);
  }
  std::vector<int32_t> Teams() {
    std::vector<int32_t> t;
    for (int i = 0; i < 4; ++i) t.push_back(player(i).team);
    return t;
  }
  std::vector<int32_t> Roles() {
    std::vector<int32_t> r;
    for (int i = 0; i < 4; ++i) r.push_back(player(i).role);
    return r;
  }
};

TEST_F(LobbyTest, OpensWithOnlyTheMenuUserAndEveryCellDisabled) {
  EXPECT_EQ(Items(), (std::vector<int32_t>{30, 33, 28, 30, 33, 28, 32, 31, 29, 32, 31, 29, 24, 24, 24, 24, 25, 25}));
  EXPECT_EQ(int32_t(menu().title_id), 0);
  EXPECT_EQ(uint32_t(menu().item_drawer), At<&LobbyScreen::DrawCell>());
  EXPECT_EQ(uint32_t(menu().prompt_filler), At<&LobbyScreen::FillLegend>());
  EXPECT_EQ(LobbyState::CountJoined(), 1);
  EXPECT_EQ(player(0).joined, 1);
  EXPECT_EQ(Teams(), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_TRUE(EnabledItems().empty());
  // A leaves nothing to select and the arrows move nothing.
  Press(0, kDpadDown);
  Press(0, kA);
  EXPECT_EQ(int32_t(menu().slot), kSlotLobby);
  EXPECT_TRUE(Cues().empty());
}

TEST_F(LobbyTest, OtherPadsJoinAndLeaveWhileTheMenuUsersBackLeavesTheScreen) {
  Press(1, vos::input::kStart);
  Press(2, kA);
  EXPECT_EQ(LobbyState::CountJoined(), 3);
  Press(2, kB);
  EXPECT_EQ(player(2).joined, 0);
  Press(1, vos::input::kBack);
  EXPECT_EQ(player(1).joined, 0);
  // An unplugged pad leaves at the next frame.
  Press(3, kA);
  Pad(3)->connected = 0;
  Frame();
  EXPECT_EQ(player(3).joined, 0);
  EXPECT_EQ(player(0).joined, 1);
  Pad(3)->connected = 1;
  // The menu user alone without results: B goes straight back to the start menu.
  Press(0, kB);
  EXPECT_EQ(int32_t(menu().slot), kSlotStartMenu);
  EXPECT_EQ(player(0).joined, 1);
}

TEST_F(LobbyTest, BackAsksFirstWithTwoPlayersOrAnyResult) {
  struct Case {
    int joined_pads;
    int32_t total;
    bool asks;
  };
  for (Case c : {Case{1, 0, false}, Case{1, 5, true}, Case{2, 0, true}, Case{1, -3, false}}) {
    SCOPED_TRACE(testing::Message() << c.joined_pads << " pads, total " << c.total);
    GameFlow::SetMenuUser(0);
    LobbyState::Reset(0);
    LobbyScreen::Register(0);
    if (c.joined_pads == 2) Join({1});
    player(0).series_total = c.total;
    Press(0, kB);
    if (!c.asks) {
      EXPECT_EQ(int32_t(menu().slot), kSlotStartMenu);
      continue;
    }
    EXPECT_EQ(int32_t(menu().title_id), kLobbyLeaveTitle);
    EXPECT_EQ(Items(), (std::vector<int32_t>{kLobbyStayItem, kLobbyLeaveItem}));
    EXPECT_EQ(uint32_t(menu().prompt_filler), At<&BuildStandardLegend>());
    // Stay (and B) keep the players; leave returns to the start menu.
    Press(0, kB);
    EXPECT_EQ(int32_t(menu().slot), kSlotLobby);
    EXPECT_EQ(LobbyState::CountJoined(), c.joined_pads);
    Press(0, kB);
    Select(1);
    EXPECT_EQ(int32_t(menu().slot), kSlotStartMenu);
  }
}

TEST_F(LobbyTest, TwoPlayersTeamsOffThenOnThenOneLeaves) {
  Join({2});
  // Teams off: every mode cell and both teams cells, no arrangement cell.
  EXPECT_EQ(EnabledItems(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17}));
  ozu::test::ClearRecordedCalls();
  Select(17);
  EXPECT_EQ(int32_t(lobby().teams_on), 1);
  EXPECT_EQ(int32_t(lobby().arrangement), 2);  // {0, 2} against {1, 3}
  EXPECT_EQ(Teams(), (std::vector<int32_t>{0, 1, 0, 1}));
  EXPECT_EQ(Roles(), (std::vector<int32_t>{1, 0, 2, 0}));
  EXPECT_EQ(Cues(), (std::vector<int64_t>{24, 24}));  // the select cue and the changed setting
  // Only the right block, without mode 4 (label 32, items 6 and 9).
  EXPECT_EQ(EnabledItems(), (std::vector<int32_t>{3, 4, 5, 10, 11, 16, 17}));
  // Y from either member exchanges the roles; nothing sounds.
  ozu::test::ClearRecordedCalls();
  Press(2, kY);
  EXPECT_EQ(Roles(), (std::vector<int32_t>{2, 0, 1, 0}));
  Press(0, kY);
  EXPECT_EQ(Roles(), (std::vector<int32_t>{1, 0, 2, 0}));
  EXPECT_TRUE(Cues().empty());
  // Choosing the value in force plays nothing.
  Select(17);
  EXPECT_EQ(Cues(), (std::vector<int64_t>{24}));
  // One leaves: teams off in the same frame.
  Press(2, kB);
  EXPECT_EQ(int32_t(lobby().teams_on), 0);
  EXPECT_EQ(int32_t(lobby().arrangement), 0);
  EXPECT_EQ(Teams(), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_TRUE(EnabledItems().empty());
}

TEST_F(LobbyTest, ThreePlayersTeamsOnTakeTheFirstArrangementAndRolesOnlyForPairs) {
  Join({1, 3});
  EXPECT_EQ(EnabledItems().size(), 18u);
  Select(17);
  EXPECT_EQ(int32_t(lobby().arrangement), 1);  // {0, 1} against {2, 3}
  EXPECT_EQ(Teams(), (std::vector<int32_t>{0, 0, 1, 1}));
  EXPECT_EQ(Roles(), (std::vector<int32_t>{1, 2, 0, 0}));  // team 1 has one member
  std::vector<int32_t> all_but_mode4;
  for (int32_t i = 0; i < kLobbyItems; ++i)
    if (i != 6 && i != 9) all_but_mode4.push_back(i);
  EXPECT_EQ(EnabledItems(), all_but_mode4);
  // Arrangement 3 pairs {0, 3}; arrangement cell 0 turns teams off.
  Select(15);
  EXPECT_EQ(Roles(), (std::vector<int32_t>{1, 0, 0, 2}));
  ozu::test::ClearRecordedCalls();
  Select(15);
  EXPECT_EQ(Cues(), (std::vector<int64_t>{24}));  // unchanged: only the select cue
  Select(12);
  EXPECT_EQ(int32_t(lobby().teams_on), 0);
  EXPECT_EQ(Roles(), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(Teams(), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(LobbyTest, TeamQueries) {
  struct Case {
    int32_t teams_on;
    std::array<int, 4> joined;
    std::array<int, 4> team;
    std::array<int32_t, 4> partner;
    int32_t pairing;
  };
  const Case cases[] = {
      {0, {1, 1, 0, 0}, {0, 0, 1, 1}, {-1, -1, -1, -1}, 1},
      {1, {1, 1, 0, 0}, {0, 0, 1, 1}, {1, 0, -1, -1}, 1},
      {1, {1, 0, 0, 1}, {0, 1, 1, 0}, {3, -1, -1, 0}, 3},
      {1, {1, 1, 1, 0}, {0, 0, 0, 1}, {-2, -2, -2, -1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.partner[0] << " " << c.pairing);
    lobby().teams_on = c.teams_on;
    for (int i = 0; i < 4; ++i) {
      player(i).joined = uint8_t(c.joined[size_t(i)]);
      player(i).team = c.team[size_t(i)];
    }
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(LobbyState::FindPartner(i), c.partner[size_t(i)]) << i;
      int32_t p = c.partner[size_t(i)];
      EXPECT_EQ(LobbyState::PairLeader(i), p < i ? p : i) << i;
    }
    EXPECT_EQ(LobbyState::FindPartner(4), -1);
    EXPECT_EQ(LobbyState::FindPairingArrangement(), c.pairing);
  }
  LobbyState::Reset(7);  // clamped to 3
  EXPECT_EQ(player(3).joined, 1);
  EXPECT_EQ(LobbyState::CountJoined(), 1);
}

TEST_F(LobbyTest, GridMovesFollowTheRowMapsAndSkipDisabledCells) {
  Join({1, 2});
  struct Case {
    int32_t from;
    uint16_t button;
    int32_t to;
  };
  for (Case c : {Case{14, kDpadUp, 7}, Case{8, kDpadDown, 15}, Case{17, kDpadUp, 11}, Case{2, kDpadDown, 8},
                 Case{3, kDpadLeft, 2}, Case{0, kDpadLeft, 0}, Case{15, kDpadDown, 15}}) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    ASSERT_TRUE(MenuSystem::SetCursor(ctx, c.from));
    Press(0, c.button);
    EXPECT_EQ(MenuSystem::GetCursor(), c.to);
  }
  // Teams on with two players: only the right block and the teams cells. Up from teams cell 16 maps to column 3;
  // down from a mode cell whose row-2 target is disabled looks left, then right.
  Press(2, kB);
  Select(17);
  ASSERT_EQ(EnabledItems(), (std::vector<int32_t>{3, 4, 5, 10, 11, 16, 17}));
  ozu::test::ClearRecordedCalls();
  for (Case c : {Case{16, kDpadUp, 3}, Case{3, kDpadDown, 16}, Case{10, kDpadDown, 16}, Case{11, kDpadDown, 17},
                 Case{4, kDpadLeft, 3}, Case{4, kDpadDown, 10}}) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    ASSERT_TRUE(MenuSystem::SetCursor(ctx, c.from));
    Press(0, c.button);
    EXPECT_EQ(MenuSystem::GetCursor(), c.to);
  }
  EXPECT_FALSE(Cues().empty());
  for (int64_t cue : Cues()) EXPECT_EQ(cue, 22);
}

TEST_F(LobbyTest, AModeCellStartsALobbyGameForEveryJoinedController) {
  Join({1, 3});
  Select(4);  // the right block's mode 5
  EXPECT_EQ(int32_t(*g_start_preset), 1);
  EXPECT_EQ(uint32_t(*g_lobby_left_block), 0u);
  EXPECT_EQ(int32_t(flow().state), kFlowPlaying);
  EXPECT_EQ(int32_t(flow().game_user), 0);
  const GameObject& game = *g_game_object;
  EXPECT_EQ(int32_t(game.rules.mode), 5);
  EXPECT_EQ(game.rules.multiplayer, 1);
  EXPECT_EQ(int32_t(game.slot_count), 3);
  EXPECT_EQ(int32_t(game.score_count), 1);  // the right block: one shared score
  EXPECT_EQ(uint32_t(menu().screen_draw), At<&PlayDisplay::Draw>());

  // A locked mode cell does nothing, and the left block keeps one score per team.
  flow().state = kFlowFrontEnd;
  LobbyScreen::Register(0);
  (*g_player_slots)[0].unlock_mask = 0u;
  EXPECT_FALSE(MenuSystem::IsItemEnabled(ctx, 2));
  vos::GuestLocal<MenuInput> input(ctx);
  input->pad = 0;
  vos::GuestLocal<MenuItemRef> item(ctx);
  item->index = 2;
  item->label_id = 28;
  LobbyScreen::OnModeItem(input.get(), item.get());
  EXPECT_EQ(uint32_t(*g_lobby_left_block), 0u);
  Select(0);
  EXPECT_EQ(uint32_t(*g_lobby_left_block), 1u);
  EXPECT_EQ(int32_t(*g_start_preset), 0);
  EXPECT_EQ(int32_t(g_game_object->score_count), 3);
}

// ---- Drawing ----

class LobbyDrawTest : public LobbyTest {
 protected:
  // Every palette entry a colour of its own, so a drawn colour names its entry.
  static void DistinctPalette() {
    for (int k = 0; k < kUiColourCount; ++k) {
      UiColour& c = g_ui_style->colours[k];
      c.red = float(k + 1) / 32.0f;
      c.green = 1.0f;
      c.blue = 0.5f;
      c.alpha = 1.0f;
    }
  }
  static int EntryOf(const ColourRecord& c) { return int(std::lround(float(c.red) / float(c.green) * 32.0f)) - 1; }
  std::vector<std::pair<std::string, int>> Lines(TextBlock* block) {
    std::vector<std::pair<std::string, int>> out;
    for (int32_t i = 0; i < block->line_count; ++i) {
      const TextLine& line = block->lines[i];
      std::string text = line.text ? vos::GuestToHost<const char>(line.text) : "|";
      out.push_back({text, line.text ? EntryOf(line.colour) : -1});
    }
    return out;
  }
  // Entries of the colours of the panel strokes drawn so far.
  static std::set<int> DrawnEntries(int batch) {
    std::set<int> out;
    for (const Vertex& v : Written(batch))
      if (v[5] > 0.0f) out.insert(int(std::lround(v[4] / v[5] * 32.0f)) - 1);
    return out;
  }
};

TEST_F(LobbyDrawTest, LegendDimsWhatDoesNotApply) {
  DistinctPalette();
  vos::GuestLocal<TextBlock> block(ctx);
  TextBlock::Reset(block.get());
  LobbyScreen::FillLegend(block.get());
  std::vector<int> colours;
  for (auto& [text, entry] : Lines(block.get())) colours.push_back(entry);
  EXPECT_EQ(colours, (std::vector<int>{5, 5, 5, 5, 5, 5, 4, 2}));
  Join({1});
  Select(17);
  TextBlock::Reset(block.get());
  LobbyScreen::FillLegend(block.get());
  colours.clear();
  for (auto& [text, entry] : Lines(block.get())) colours.push_back(entry);
  EXPECT_EQ(colours, (std::vector<int>{4, 2, 4, 2, 4, 2, 4, 2}));
}

TEST_F(LobbyDrawTest, ArrangementPicturesShowPairGlyphsOnlyForWholeTeams) {
  DistinctPalette();
  struct Case {
    std::array<int, 4> joined;
    int32_t arrangement;
    uint8_t pairs;
    uint8_t joined_only;
    std::vector<std::pair<std::string, int>> lines;
  };
  const std::string own[4] = {"\x0c", "\x0d", "\x0e", "\x0f"};
  const Case cases[] = {
      // Arrangement 0: everyone in their own colour.
      {{1, 1, 0, 0}, 0, 0, 0, {{own[0], 12}, {own[1], 13}, {own[2], 14}, {own[3], 15}}},
      {{1, 0, 1, 0}, 0, 0, 1, {{own[0], 12}, {own[2], 14}}},
      // Two teams without pair glyphs, a gap between them.
      {{1, 1, 1, 1}, 2, 0, 1, {{own[0], 12}, {own[2], 12}, {"|", -1}, {own[1], 13}, {own[3], 13}}},
      // Pair glyphs: a whole team is its leader's two halves, a half team its members' own glyphs.
      {{1, 1, 1, 0}, 1, 1, 1, {{"\x15", 12}, {"\x16", 12}, {"|", -1}, {own[2], 13}}},
      {{1, 0, 0, 1}, 3, 1, 1, {{"\x15", 12}, {"\x16", 12}}},  // no member of the second team: no gap
      {{1, 1, 1, 1}, 2, 1, 0, {{"\x15", 12}, {"\x16", 12}, {"|", -1}, {"\x17", 13}, {"\x18", 13}}},
  };
  vos::GuestLocal<TextBlock> block(ctx);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "arrangement " << c.arrangement << " pairs " << int(c.pairs));
    for (int i = 0; i < 4; ++i) player(i).joined = uint8_t(c.joined[size_t(i)]);
    TextBlock::Reset(block.get());
    LobbyScreen::BuildArrangementText(block.get(), c.arrangement, c.pairs, c.joined_only);
    EXPECT_EQ(Lines(block.get()), c.lines);
  }
  EXPECT_STREQ(LobbyScreen::PlayerGlyphText(4, 0), "?");
  TextBlock::Reset(block.get());
  LobbyScreen::BuildArrangementText(block.get(), 9, 0, 0);  // clamped to 3
  EXPECT_EQ(Lines(block.get())[1].first, own[3]);
}

TEST_F(LobbyDrawTest, CellHighlightsAndOutlines) {
  DistinctPalette();
  Join({1, 2});
  Select(13);  // arrangement 1 is now in force and under the cursor
  ASSERT_EQ(int32_t(lobby().arrangement), 1);
  vos::GuestLocal<MenuItemRef> item(ctx);
  struct Case {
    int32_t index;
    bool cursor;
    bool disabled;
    std::set<int> entries;
  };
  // The current choice's highlight (4) wins over the cursor's (1); the outline takes the cursor colour. A cell
  // outside the cursor's area gets a dimmed outline (entry 0 at half strength, read as entry 0 by its hue).
  for (Case c : {Case{13, true, false, {1, 4}}, Case{14, true, false, {1}}, Case{14, false, false, {0}},
                 Case{13, false, false, {0, 4}}, Case{9, false, true, {8}}}) {
    SCOPED_TRACE(c.index);
    Batch(kPanelBatch)->used = 0;
    EmptyOverlay();
    item->index = c.index;
    item->label_id = MenuSystem::GetItemId(c.index);
    LobbyScreen::DrawCell(ctx, item.get(), c.cursor, c.disabled);
    std::set<int> drawn = DrawnEntries(kOverlayCoreBatch);
    for (int e : {0, 1, 4, 8}) EXPECT_EQ(drawn.count(e), c.entries.count(e)) << "entry " << e;
  }
}

TEST_F(LobbyDrawTest, HeadingsFollowThePlayerCount) {
  DistinctPalette();
  for (int32_t id : {24, 25, 111, 112}) SetString(id, "A");
  auto heading_entries = [&] {
    EmptyOverlay();
    LobbyScreen::Draw(ctx);
    return DrawnEntries(kOverlayCoreBatch);
  };
  std::set<int> alone = heading_entries();
  EXPECT_TRUE(alone.count(11));
  EXPECT_FALSE(alone.count(4));
  Join({1});
  Select(17);  // teams on with two: the left block cannot be used
  std::set<int> pair = heading_entries();
  EXPECT_TRUE(pair.count(11));
  EXPECT_TRUE(pair.count(4));
  Join({2});
  std::set<int> three = heading_entries();
  EXPECT_FALSE(three.count(11));
}

}  // namespace
