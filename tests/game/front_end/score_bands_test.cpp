// The score bands of the results pages read back as text: each page takes its own table (the single-player table
// of the mode played, or the lobby table of that mode for a one-side lobby game) and shows the latest score at the
// top and the best score at the bottom.
// Digits get three flat strokes: two at the glyph's top and bottom and one at a height that names the digit, so a
// digit reads back at any scale.
#include "draw/line_batch.h"
#include "front_end/lobby_screen.h"
#include "tests/game/front_end/front_end_fixture.h"
#include "online/leaderboard_cache.h"
#include "front_end/results_screen.h"
#include "vos/gpu/graphics_device.h"

namespace {

using namespace ozu;
using namespace ozu::test;

class ScoreBandsTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    // Only the digits have glyphs: the captions, headings and vacant marks draw nothing (record 0, where a missing
    // character falls, stays empty).
    for (GlyphRecord& g : *g_font_glyphs) {
      g.code = 0;
      for (GlyphStroke& st : g.strokes) st.x0 = kGlyphEndMarker * 2.0f, st.y0 = st.x1 = st.y1 = 0.0f;
    }
    int n = 1;
    for (int d = 0; d < 10; ++d) {
      float h = float(d + 1) / 20.0f;
      FontTest::Glyph(n++, '0' + d, 1.0f, {{0, 0, 1, 0}, {0, 1, 1, 1}, {0, h, 1, h}});
    }
    VectorFont::BuildGlyphTables();
    *g_leaderboard_cache = LeaderboardCache{};
    *g_lobby_state = LobbyState{};
    for (HighScoreTable& t : g_game_object->high_scores) t = HighScoreTable{};
    flow().game_user = 0;
    g_menu_state->layout_y = 324.0f;
  }
  // Starts the overlay's core batch afresh: the page flushes it between its layers, each flush into a new buffer.
  static void FreshCoreBatch() {
    Batch(kOverlayCoreBatch)->entry_count = 0;
    LineBatch::BeginImmediate(Batch(kOverlayCoreBatch));
  }
  // The stroke midpoints of every buffer the core batch filled since FreshCoreBatch.
  static std::vector<std::array<float, 2>> AllMidpoints() {
    const LineBatch* batch = Batch(kOverlayCoreBatch);
    std::vector<std::array<float, 2>> out;
    for (int32_t e = 0; e < batch->entry_count; ++e) {
      const LineBatchEntry& entry = batch->entries[e];
      int32_t count = e + 1 == batch->entry_count ? int32_t(batch->used) : int32_t(entry.vertex_count);
      uint32_t base = vos::GuestToHost<vos::gpu::GraphicsVertexBuffer>(entry.vertex_buffer)->base_address;
      const auto* f = vos::GuestToHost<be<float>>(base);
      for (int32_t i = 0; i + 3 < count; i += 4) {
        float x = 0.0f, y = 0.0f;
        for (int32_t k = 0; k < 4; ++k) {
          x += f[(i + k) * (kGlowVertexStride / 4)];
          y += f[(i + k) * (kGlowVertexStride / 4) + 1];
        }
        out.push_back({x / 4.0f, y / 4.0f});
      }
    }
    return out;
  }
  // The numbers drawn, in drawing order: a digit is three strokes about one x (top, bottom, code; anything else in
  // the batch, such as the panels' edges, is passed over), and digits on one top run together.
  static std::vector<std::string> Numbers() {
    std::vector<std::array<float, 2>> m = AllMidpoints();
    std::vector<std::string> out;
    float last_top = -1e9f;
    for (size_t i = 0; i + 2 < m.size(); ++i) {
      float top = m[i][1], span = m[i + 1][1] - m[i][1];
      if (m[i][0] != m[i + 1][0] || m[i][0] != m[i + 2][0] || !(span > 0.0f)) continue;
      float code = (m[i + 2][1] - top) / span * 20.0f - 1.0f;
      long digit = std::lround(code);
      if (std::fabs(code - float(digit)) > 0.05f || digit < 0 || digit > 9) continue;
      if (out.empty() || std::fabs(top - last_top) > 0.01f) out.emplace_back();
      out.back() += char('0' + digit);
      last_top = top;
      i += 2;
    }
    return out;
  }
  static void Scores(int table, int64_t latest, int64_t best) {
    g_game_object->high_scores[table].entries[kHighScoreLatest].score = latest;
    g_game_object->high_scores[table].entries[kHighScoreBest].score = best;
  }
};

TEST_F(ScoreBandsTest, EachPageShowsTheLatestAndTheBestOfItsOwnTable) {
  // Every table a page could wrongly read holds different numbers; the game was of mode 2.
  Scores(0, 101, 102);
  Scores(2, 123, 456);
  Scores(kMultiPlayerTableBase, 201, 202);
  Scores(kMultiPlayerTableBase + 2, 321, 654);
  g_game_object->rules.mode = 2;
  struct Case {
    const char* page;
    bool lobby;
    std::vector<std::string> numbers;  // latest band, best band
  } cases[] = {
      {"online", false, {"123", "456"}},
      {"lobby, one side", true, {"321", "654"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    g_game_object->rules.multiplayer = c.lobby;
    g_game_object->score_count = 1;
    FreshCoreBatch();
    LeaderboardScreen::Draw(ctx);
    EXPECT_EQ(Numbers(), c.numbers);
  }
}

}  // namespace
