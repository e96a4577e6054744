/*
 * Builds the list of game modes and the information page of each mode on top of MenuSystem. A page
 * is one entry of the kPages table drawn by a shared routine; the thin per-mode callbacks exist
 * because the menu is given a bare function address and no mode. Control runs from a list item's
 * label, or from a mapped mode passed by another screen, to a mode index and then through OpenPage
 * to MenuSystem::GoToScreen. Both routes enter the screen first and set the item and the prompt
 * filler afterwards. Nothing changes here between frames: items and the back handler are held by
 * MenuSystem.
 */
#include "front_end/mode_info.h"

#include "cue/cue_playback.h"
#include "draw/string_drawing.h"
#include "draw/ui_palette.h"
#include "foundation/shared_routines.h"
#include "front_end/front_end.h"
#include "front_end/menu_widgets.h"
#include "front_end/mode_panels.h"
#include "front_end/options_screen.h"
#include "front_end/start_menu.h"
#include "online/profile_tasks.h"
#include "state/game_object.h"
#include "text/string_table.h"
#include "ui/panel_drawer.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using namespace widget_layout;

VOS_GUEST_TEXT(kGlyphText7, "(A)");
VOS_GUEST_TEXT(kGlyphText8, "(A)(B)");
// Drawn in place of a stage-mode icon whose shape does not resolve.
VOS_GUEST_TEXT(kModeInfoIconLabel, "*");

// Keys of the page icons that no entity class uses.
VOS_GUEST_TEXT(kPageKeyA, "info.page_a");
VOS_GUEST_TEXT(kPageKeyB, "info.page_b");
VOS_GUEST_TEXT(kPageKeyC, "info.page_c");
// Entity class keys.
VOS_GUEST_TEXT(kShipKey, "ship");
VOS_GUEST_TEXT(kEnemyType0Key, "enemy_type0");
VOS_GUEST_TEXT(kEnemyType3Key, "enemy_type3");
VOS_GUEST_TEXT(kEnemyType11Key, "enemy_type11");
VOS_GUEST_TEXT(kEnemyType15Key, "EnemyType15");
VOS_GUEST_TEXT(kZoneKey, "info.zone");

namespace {

// Page layout (overlay units).
// The controls diagram fits between the title (its top label a little below the title's box) and the first
// heading and row (its stick texts above them).
constexpr float kPanelX = 320.0f;
constexpr float kPanelY = 95.5f;
constexpr float kPanelSize = 104.0f;
constexpr float kHeadingColumn = 140.0f;
constexpr float kFirstHeadingY = 140.0f;
constexpr float kHeadingGap = 20.0f;
constexpr float kLanguageHeadingGap = 16.0f;
constexpr float kFirstRowY = kFirstHeadingY + kHeadingGap;
constexpr float kMode5IconSize = 0.5f;
constexpr float kMode2IconAngle = 0.0f;
constexpr float kListItemWidth = 220.0f;

constexpr int32_t kFirstHeading = 98;
constexpr int32_t kSecondHeading = 99;
constexpr int32_t kUiMode2IconColour0 = 19;

// Offsets of the stage mode's three icon references in the mode icons' data.
constexpr uint32_t kMode2IconOffsets[3] = {72, 88, 80};

// One icon paragraph. The key is a pointer so that null can select the other drawing path in
// DrawPage; that path uses its own constants and does not read the row's angle or facing.
struct IconRow {
  int32_t text;
  const vos::GuestText* key;  // null: the stage mode's own icons
  float angle;
  float facing[2];
};

// The arrays have room for three entries and the counts say how many are drawn. Entries past a
// count are zero and are never looked up. Mode 3 has one row and three bullets, the other modes
// three rows and two bullets.
struct Page {
  int32_t label;
  uint8_t flags[3];
  int32_t row_count;
  IconRow rows[3];
  int32_t bullet_count;
  int32_t bullets[3];
};

// Indexed by game mode.
const Page kPages[6] = {
    {30, {1, 1, 1}, 3, {{74, &kShipKey, -1.5708f, {0.0f, 0.0f}}, {75, &kEnemyType0Key, 0.4f, {0.0f, 0.0f}},
                        {76, &kPageKeyA, 0.0f, {0.0f, 0.0f}}}, 2, {77, 78}},
    {28, {1, 1, 1}, 3, {{69, &kShipKey, -1.5708f, {0.0f, 0.0f}}, {70, &kEnemyType3Key, 0.3f, {0.0f, 0.0f}},
                        {71, &kPageKeyB, 0.0f, {0.0f, 0.0f}}}, 2, {72, 73}},
    {29, {1, 1, 1}, 3, {{93, nullptr, 0.0f, {}}, {94, nullptr, 0.0f, {}}, {95, nullptr, 0.0f, {}}}, 2, {96, 97}},
    {31, {1, 1, 0}, 1, {{84, &kEnemyType11Key, 0.5f, {0.0f, 0.0f}}}, 3, {85, 86, 87}},
    {32, {1, 0, 0}, 3, {{79, &kShipKey, -1.5708f, {0.0f, 0.0f}}, {80, &kPageKeyC, 0.0f, {0.0f, 0.0f}},
                        {81, &kEnemyType15Key, 0.0f, {0.0f, 0.0f}}}, 2, {82, 83}},
    {33, {1, 1, 0}, 3, {{88, &kZoneKey, 0.0f, {0.0f, 0.0f}}, {89, &kZoneKey, 0.0f, {0.0f, 0.0f}},
                        {90, &kZoneKey, 0.0f, {0.0f, 0.0f}}}, 2, {91, 92}},
};

// The page draw callbacks by game mode.
uint32_t PageOfMode(int32_t mode) {
  // A mode outside 0..5 yields address 0, which is no page at all; both callers of OpenPage rule
  // such a mode out beforehand.
  switch (mode) {
    case 0: return vos::GuestAddressOf<&ModeInfoScreen::DrawMode0Page>();
    case 1: return vos::GuestAddressOf<&ModeInfoScreen::DrawMode1Page>();
    case 2: return vos::GuestAddressOf<&ModeInfoScreen::DrawMode2Page>();
    case 3: return vos::GuestAddressOf<&ModeInfoScreen::DrawMode3Page>();
    case 4: return vos::GuestAddressOf<&ModeInfoScreen::DrawMode4Page>();
    case 5: return vos::GuestAddressOf<&ModeInfoScreen::DrawMode5Page>();
    default: return 0;
  }
}

// Label 28 + k names mode kLabelModes[k]; the list shows the modes in their unlock order.
constexpr int32_t kLabelModes[6] = {1, 2, 0, 3, 4, 5};
// Labels, modes and list positions have three different orders, so these tables have to change
// together. Mode 4, for example, has label 32: kLabelModes[32 - 28] is 4, label 32 stands at
// position 3 here, and kListItemOfMode[4] is 3.
constexpr int32_t kListLabels[6] = {30, 33, 28, 32, 31, 29};
constexpr int32_t kListItemOfMode[6] = {0, 2, 5, 4, 3, 1};

void DrawHeading(float y, int32_t string_id) {
  vos::crt::ValueArgs args{vos::HostToGuest(StringTable::Get(string_id))};
  DrawScreenString(StringPlacement::kStart, false, kHeadingColumn, y, kParagraphScale, kParagraphScale, 0.0f,
                   &g_ui_style->colours[kUiAccentColour], kWidgetTextFormat.host(), args);
}

// The stage mode's icon k: the shape of the reference at its offset in the mode icons' data, or null.
const ShapeRecord* Mode2Icon(int k) {
  // Both references are resolved anew on each draw and either may yield nothing. Null is a normal
  // result: the caller also passes a label for the marker column.
  const uint32_t data = ModePanelIconRef->Resolve();
  if (data == 0) return nullptr;
  const auto* ref = vos::GuestToHost<const RecordHandle>(data + kMode2IconOffsets[k]);
  const uint32_t shape = ref->Resolve();
  return shape ? vos::GuestToHost<const ShapeRecord>(shape) : nullptr;
}

// Lays the page out downwards with one running y. Each paragraph call draws at y and returns the
// height it used, so a longer translation pushes down everything after it; only the frame, the
// controls panel and the first heading have fixed places. The mode indexes kPages unchecked and
// must be 0..5.
void DrawPage(vos::PPCContext& ctx, int32_t mode) {
  const Page& page = kPages[mode];
  MenuWidgets::DrawTitledFrame(ctx, page.label);
  PanelDrawer::DrawPlayerPanel(kPanelX, kPanelY, kPanelSize, page.flags[0], page.flags[1], page.flags[2]);
  DrawHeading(kFirstHeadingY, kFirstHeading);

  // The sprint page's spacing follows the text language: some languages need more room.
  const int32_t language = StringTable::GetLanguage();
  // The two ranges differ in language 6 alone. On mode 1's page, languages 3 to 5 get the 16-unit
  // heading gap and lose the 7 units before the second heading; language 6 loses those 7 units but
  // keeps the 20-unit gap. Other languages and other modes keep both.
  const bool wide = mode == 1 && language >= 3 && language <= 5;
  const bool tall = mode == 1 && language >= 3 && language <= 6;
  const float heading_gap = wide ? kLanguageHeadingGap : kHeadingGap;

  // With mode 1 in language 4 the rows start at 140 + 16 = 156; in language 0 they start at 160,
  // as in the other modes.
  float y = mode == 1 ? kFirstHeadingY + heading_gap : kFirstRowY;
  const ColourRecord white{1.0f, 1.0f, 1.0f, 1.0f};
  for (int32_t r = 0; r < page.row_count; ++r) {
    const IconRow& row = page.rows[r];
    if (row.key) {
      const be<float> facing[2] = {row.facing[0], row.facing[1]};
      const float size = mode == 5 ? kMode5IconSize : 1.0f;
      y += MenuWidgets::DrawNamedLabelBox(ctx, y, row.text, row.key->host(), facing, &white, row.angle, size);
    } else {
      const be<float> facing[2] = {0.0f, 0.0f};
      Vector4 up;
      up.x = 0.0f;
      up.y = 1.0f;
      up.z = 0.0f;
      up.w = 0.0f;
      // Rows 0, 1 and 2 take colours 19, 21 and 20. kMode2IconOffsets has its last two entries
      // swapped in the same way, so a change to the row order has to be made in both places.
      const ColourRecord& colour = g_ui_style->colours[kUiMode2IconColour0 + (r == 0 ? 0 : r == 1 ? 2 : 1)];
      y += MenuWidgets::DrawLabelBox(ctx, y, row.text, kModeInfoIconLabel.host(), Mode2Icon(r), facing, &up,
                                     &colour, kMode2IconAngle, 1.0f);
    }
  }
  // In the tall case the gap already included in the last row's height is the only space above the
  // heading.
  y += tall ? 0.0f : kParagraphScale;
  DrawHeading(y, kSecondHeading);
  y += heading_gap;
  // Without a label and a shape the paragraph gets the bullet marker, so the remaining icon
  // arguments are just null and zero.
  for (int32_t b = 0; b < page.bullet_count; ++b)
    y += MenuWidgets::DrawLabelBox(ctx, y, page.bullets[b], nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, 0.0f);
}

void OpenPage(int32_t mode, uint32_t back_handler) {
  static constexpr const char* kNames[] = {"mode information 0", "mode information 1", "mode information 2",
                                           "mode information 3", "mode information 4", "mode information 5"};
  // The unsigned cast makes a negative mode fail the test too, so a bad value logs the general
  // name instead of reading outside kNames.
  LogScreen(uint32_t(mode) < 6 ? kNames[mode] : "mode information");
  // The last argument, where the mode list passes its title id, is 0 because DrawPage draws the
  // title itself.
  MenuSystem::GoToScreen(kSlotTransient, back_handler, PageOfMode(mode), 0,
                         vos::GuestAddressOf<&ModeInfoScreen::Update>(), 0);
  // A page's item has to exist for its handler to run, but it has no place in the page layout. The
  // empty drawer keeps it off the page, and the button legend tells the player about it instead.
  MenuSystem::SetItemDrawer(vos::GuestAddressOf<&EmptyFunction>());
}

}  // namespace

// A zero reset marks a return from a page: it is handed on to GoToScreen and also skips the cursor
// placement at the end, so coming back does not move the cursor to the running game's mode.
void ModeListScreen::Open(vos::PPCContext& ctx, uint8_t reset) {
  LogScreen("mode list");
  using vos::GuestAddressOf;
  const bool in_game = GameFlow::IsInGame() != 0;
  MenuSystem::GoToScreen(kSlotModeList, GuestAddressOf<&OptionsScreen::ReturnFromPage>(),
                         in_game ? GuestAddressOf<&HudScreen::Draw>() : GuestAddressOf<&StartMenu::DrawShapeLayer>(),
                         reset, 0, kModeListTitle);
  MenuSystem::SetMinItemWidth(kListItemWidth);
  MenuSystem::SetPromptFiller(GuestAddressOf<&BuildListLegend>());
  for (int32_t label : kListLabels)
    MenuSystem::AddItem(label, GuestAddressOf<&ModeInfoScreen::OpenFromList>(), 0, 0,
                        GuestAddressOf<&ModeListScreen::AlwaysEnabled>(), 0, 0);
  if (in_game && reset) {
    // As an unsigned value, a negative mode fails the next test just like one above 5, and the
    // cursor is left alone. A running game of mode 2 puts it on item 5.
    const uint32_t mode = uint32_t(int32_t(g_game_object->rules.mode));
    if (mode < 6) MenuSystem::SetCursor(ctx, kListItemOfMode[mode]);
  }
}

// Serves as the back handler of the pages opened from the list. It reads neither the input nor the
// item, so the placeholder item from ModeInfoScreen::Update does no harm.
void ModeListScreen::Reopen(vos::PPCContext& ctx, MenuInput*, MenuItemRef*) { Open(ctx, 0); }

// Gives each list entry the same answer without looking at the unlock state, so the page of a
// locked mode can be read too.
uint8_t ModeListScreen::AlwaysEnabled(MenuItemRef*) { return 1; }

void ModeInfoScreen::OpenFromList(MenuInput*, MenuItemRef* item) {
  // Label 27 wraps round to a huge unsigned number, so the one test below rejects labels on both
  // sides of 28..33. Label 30 gives k = 2, which is mode 0.
  const uint32_t k = uint32_t(int32_t(item->label_id) - kFirstModeLabel);
  if (k >= 6) return;
  OpenPage(kLabelModes[k], vos::GuestAddressOf<&ModeListScreen::Reopen>());
  MenuSystem::SetPromptFiller(vos::GuestAddressOf<&ModeInfoScreen::BuildButtonLegend>());
}

void ModeInfoScreen::Open(int32_t mapped_mode, uint32_t back_handler, int32_t label, uint32_t handler) {
  // A mapped mode outside 0..5 (the mode select with nothing selected) has no page: the caller's screen stays.
  const int32_t mode = ModeMapAInverse(mapped_mode);
  if (mode < 0 || mode > 5) return;
  OpenPage(mode, back_handler);
  // The item count is the only sign of which kind of page this is: Update and BuildButtonLegend
  // both go by it, so no separate flag is needed.
  if (handler) MenuSystem::AddItem(label, handler, 0, 0, 0, 0, 0);
  MenuSystem::SetPromptFiller(vos::GuestAddressOf<&ModeInfoScreen::BuildButtonLegend>());
}

void ModeInfoScreen::Update(vos::PPCContext& ctx, MenuInput* input) {
  // A page without items has nothing to confirm, so A and X are taken here and act as back. Other
  // input, and all input on a page with an item, goes on to MenuSystem::Run.
  if (MenuSystem::GetItemCount() <= 0 && (input->pressed & (kMenuButtonA | kMenuButtonX))) {
    if (uint32_t back = MenuSystem::GetBackHandler()) {
      PlaySoundCue(kMenuCueBack);
      // The back handler has the form of an item handler and expects an item. None was chosen, so
      // it gets one with index -1 and label 0, which matches no mode label.
      vos::GuestLocal<MenuItemRef> ref(ctx);
      ref->index = -1;
      ref->label_id = 0;
      vos::CallGuest<void>(ctx, back, input, ref.get());
    }
    // Return even when there is no back handler. After a handler has run, another screen may be
    // current, and Run would let it see the same press.
    return;
  }
  MenuSystem::Run(ctx, input);
}

void ModeInfoScreen::BuildButtonLegend(TextBlock* block) {
  const UiColour* palette = g_ui_style->colours;
  vos::crt::ValueArgs none{};
  if (MenuSystem::GetItemCount() > 0) {
    // The call may return null, so the spacing is set only on a line that was really added; the
    // text after the glyph is added either way.
    if (TextLine* line = TextBlock::AddFormattedLineWith(block, &palette[kUiAccentColour], kGlyphText7.host(), none))
      line->space_after = kLegendGlyphGap;
    TextBlock::AddStringLine(block, &palette[kUiTextColour], kModeInfoStartText);
    if (TextLine* line = TextBlock::AddFormattedLineWith(block, &palette[kUiAccentColour], kGlyphText3.host(), none)) {
      line->space_before = kLegendPairGap;
      line->space_after = kLegendGlyphGap;
    }
    TextBlock::AddStringLine(block, &palette[kUiTextColour], kLegendMoveText);
    return;
  }
  // Without an item the stick has nothing to move, and A and B both leave the page.
  if (TextLine* line = TextBlock::AddFormattedLineWith(block, &palette[kUiAccentColour], kGlyphText8.host(), none))
    line->space_after = kLegendGlyphGap;
  TextBlock::AddStringLine(block, &palette[kUiTextColour], kLegendBackText);
}

void ModeInfoScreen::DrawMode0Page(vos::PPCContext& ctx) { DrawPage(ctx, 0); }
void ModeInfoScreen::DrawMode1Page(vos::PPCContext& ctx) { DrawPage(ctx, 1); }
void ModeInfoScreen::DrawMode2Page(vos::PPCContext& ctx) { DrawPage(ctx, 2); }
void ModeInfoScreen::DrawMode3Page(vos::PPCContext& ctx) { DrawPage(ctx, 3); }
void ModeInfoScreen::DrawMode4Page(vos::PPCContext& ctx) { DrawPage(ctx, 4); }
void ModeInfoScreen::DrawMode5Page(vos::PPCContext& ctx) { DrawPage(ctx, 5); }

// One more mode page needs a kPages entry, a draw wrapper, a case in PageOfMode and a line in this
// list.
VOS_GUEST_FUNCTION(ModeListScreen::Open);
VOS_GUEST_FUNCTION(ModeListScreen::Reopen);
VOS_GUEST_FUNCTION(ModeListScreen::AlwaysEnabled);
VOS_GUEST_FUNCTION(ModeInfoScreen::OpenFromList);
VOS_GUEST_FUNCTION(ModeInfoScreen::Open);
VOS_GUEST_FUNCTION(ModeInfoScreen::Update);
VOS_GUEST_FUNCTION(ModeInfoScreen::BuildButtonLegend);
VOS_GUEST_FUNCTION(ModeInfoScreen::DrawMode0Page);
VOS_GUEST_FUNCTION(ModeInfoScreen::DrawMode1Page);
VOS_GUEST_FUNCTION(ModeInfoScreen::DrawMode2Page);
VOS_GUEST_FUNCTION(ModeInfoScreen::DrawMode3Page);
VOS_GUEST_FUNCTION(ModeInfoScreen::DrawMode4Page);
VOS_GUEST_FUNCTION(ModeInfoScreen::DrawMode5Page);

}  // namespace ozu
