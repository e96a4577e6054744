#include "vos/ui/imgui_dialog.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <vector>

#include "vos/cvar/cvar.h"
#include "vos/logging/log.h"
#include "vos/logging/log_capture_sink.h"
#include "vos/profile/achievement_manager.h"
#include "vos/profile/console_users.h"
#include "vos/ui/imgui_drawer.h"
#include "vos/ui/system_panel_model.h"
#include "vos/ui/window.h"
#include "vos/ui/windowed_app_context.h"

namespace vos::ui {

namespace {

// The system overlay's look: a dark sheet with the console's green, not the debug dialogs' grey boxes.
constexpr ImU32 kDim = IM_COL32(0, 0, 0, 150);
constexpr ImU32 kAccent = IM_COL32(92, 186, 56, 255);
constexpr ImU32 kAccentDark = IM_COL32(46, 104, 30, 255);
constexpr ImU32 kHeaderText = IM_COL32(255, 255, 255, 255);
constexpr ImU32 kLockedMark = IM_COL32(120, 126, 134, 255);
constexpr ImU32 kButtonA = IM_COL32(96, 190, 60, 255);
constexpr ImU32 kButtonB = IM_COL32(214, 60, 50, 255);
const ImVec4 kSheet(0.10f, 0.11f, 0.13f, 0.97f);
const ImVec4 kText(0.93f, 0.94f, 0.95f, 1.0f);
const ImVec4 kDimText(0.62f, 0.65f, 0.69f, 1.0f);
const ImVec4 kAccentText(0.48f, 0.82f, 0.32f, 1.0f);
constexpr float kPad = 20.0f;
constexpr uint64_t kModelRefreshNs = 1'000'000'000ull;
// A scroll past any end: ImGui holds a window's scroll to its end in the frame the scroll is made in.
constexpr float kToTheEnd = 1e9f;

// The overlay's windows are laid out for a window of 1280 x 720, a margin from its edges.
constexpr float kLayoutWidth = 1280.0f, kLayoutHeight = 720.0f;
constexpr float kMargin = 20.0f;

// The window's room for an overlay window along one side, and where a window of `length` there starts when it
// stood at `at` in the layout: no longer than the room, the room it leaves shared between its two ends as in the
// layout (the settings stay centred, the console at the left).
struct Side {
  float at, length;
};
float Margin(float display) { return std::min(kMargin, display * 0.05f); }
float Room(float display) { return std::max(display - 2.0f * Margin(display), 1.0f); }
Side FitSide(float at, float length, float layout, float display) {
  const float margin = Margin(display), room = Room(display);
  const float fitted = std::min(length, room);
  const float layout_room = layout - length - 2.0f * kMargin;
  const float share = layout_room > 0.0f ? std::clamp((at - kMargin) / layout_room, 0.0f, 1.0f) : 0.5f;
  return {margin + (room - fitted) * share, fitted};
}

// Sets the next overlay window, laid out at `at` with `size`, inside the window it is in. It is placed when first
// shown and again whenever the window's size changes; in between, the person moves and sizes it within the window.
void PlaceOverlayWindow(ImGuiDrawer* drawer, const char* name, ImVec2 at, ImVec2 size) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const Side x = FitSide(at.x, size.x, kLayoutWidth, display.x), y = FitSide(at.y, size.y, kLayoutHeight, display.y);
  const ImGuiCond when = !drawer || drawer->TakePlacement(name) ? ImGuiCond_Always : ImGuiCond_FirstUseEver;
  ImGui::SetNextWindowPos(ImVec2(x.at, y.at), when);
  ImGui::SetNextWindowSize(ImVec2(x.length, y.length), when);
  ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), display);
}

uint64_t NowNs() {
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

// A pad button's face: a coloured disc with its letter, then the action beside it. A click does it too.
bool ButtonHint(const char* id, const char* letter, ImU32 colour, const std::string& action, ImFont* title_font) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float size = ImGui::GetTextLineHeight() * 1.2f;
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const ImVec2 text_size = ImGui::CalcTextSize(action.c_str());
  const ImVec2 whole(size + 8.0f + text_size.x, std::max(size, text_size.y));
  const bool pressed = ImGui::InvisibleButton(id, whole);
  const ImVec2 centre(start.x + size * 0.5f, start.y + whole.y * 0.5f);
  draw->AddCircleFilled(centre, size * 0.5f, colour, 24);
  ImFont* font = title_font ? title_font : ImGui::GetFont();
  const float letter_size = size * 0.8f;
  const ImVec2 letter_extent = font->CalcTextSizeA(letter_size, 1000.0f, 0.0f, letter);
  draw->AddText(font, letter_size, ImVec2(centre.x - letter_extent.x * 0.5f, centre.y - letter_extent.y * 0.5f),
                IM_COL32(255, 255, 255, 255), letter);
  draw->AddText(ImVec2(start.x + size + 8.0f, start.y + (whole.y - text_size.y) * 0.5f),
                ImGui::GetColorU32(kText), action.c_str());
  return pressed;
}

void AchievementCell(const AchievementRow& row, float width, PanelLanguage language) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float line = ImGui::GetTextLineHeight();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImVec2 mark(at.x + line * 0.5f, at.y + line * 0.5f);
  if (row.unlocked) {
    draw->AddCircleFilled(mark, line * 0.42f, kAccent, 20);
    // A tick inside the disc.
    const float r = line * 0.42f;
    draw->AddLine(ImVec2(mark.x - r * 0.5f, mark.y), ImVec2(mark.x - r * 0.1f, mark.y + r * 0.4f),
                  IM_COL32(255, 255, 255, 255), 2.0f);
    draw->AddLine(ImVec2(mark.x - r * 0.1f, mark.y + r * 0.4f), ImVec2(mark.x + r * 0.55f, mark.y - r * 0.45f),
                  IM_COL32(255, 255, 255, 255), 2.0f);
  } else {
    draw->AddCircle(mark, line * 0.40f, kLockedMark, 20, 2.0f);
  }
  // The state in words at the line's end, for whoever does not read the marks.
  const char* state = Text(row.unlocked ? PanelText::kUnlocked : PanelText::kLocked, language);
  draw->AddText(ImVec2(at.x + width - ImGui::CalcTextSize(state).x, at.y),
                row.unlocked ? kAccent : kLockedMark, state);
  ImGui::SetCursorScreenPos(ImVec2(at.x + line * 1.4f, at.y));
  ImGui::PushStyleColor(ImGuiCol_Text, row.unlocked ? kText : kDimText);
  ImGui::TextUnformatted(row.name.c_str());
  ImGui::PopStyleColor();
  ImGui::SetCursorScreenPos(ImVec2(at.x + line * 1.4f, ImGui::GetCursorScreenPos().y));
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width - line * 1.4f);
  ImGui::PushStyleColor(ImGuiCol_Text, kDimText);
  ImGui::TextUnformatted(row.description.c_str());
  ImGui::PopStyleColor();
  ImGui::PopTextWrapPos();
}

// The sheet's look, pushed before its window begins; `PopPanelStyle` takes back as many as are pushed here.
void PushPanelStyle() {
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 10.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 2.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kPad, kPad));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(12.0f, 8.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 6.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10.0f, 6.0f));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, kSheet);
  ImGui::PushStyleColor(ImGuiCol_Border, ImGui::ColorConvertU32ToFloat4(kAccent));
  ImGui::PushStyleColor(ImGuiCol_Text, kText);
  ImGui::PushStyleColor(ImGuiCol_Button, ImGui::ColorConvertU32ToFloat4(kAccentDark));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImGui::ColorConvertU32ToFloat4(kAccent));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImGui::ColorConvertU32ToFloat4(kAccent));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0.18f, 0.19f, 0.22f, 1.0f));
}

void PopPanelStyle() {
  ImGui::PopStyleColor(7);
  ImGui::PopStyleVar(6);
}

// The header band: the panel's name on the console's colour, the count at its right, the player's name under it.
void PanelHeader(const PanelModel& model, float width, ImFont* title_font) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // The sheet's top as it scrolls: the header goes with the rest.
  const ImVec2 window_pos(ImGui::GetWindowPos().x, ImGui::GetWindowPos().y - ImGui::GetScrollY());
  const float title_height = (title_font ? title_font->FontSize : ImGui::GetTextLineHeight()) + 2 * 14.0f;
  // The band reaches the sheet's edges, past the padding the window clips its content to, but not above its top.
  const float band_top = std::max(window_pos.y, ImGui::GetWindowPos().y);
  draw->PushClipRect(ImVec2(window_pos.x, band_top),
                     ImVec2(window_pos.x + width, std::max(band_top, window_pos.y + title_height + 2.0f)), false);
  draw->AddRectFilled(ImVec2(window_pos.x + 1.0f, window_pos.y + 1.0f),
                      ImVec2(window_pos.x + width - 1.0f, window_pos.y + title_height), kAccentDark, 10.0f,
                      ImDrawFlags_RoundCornersTop);
  draw->AddLine(ImVec2(window_pos.x, window_pos.y + title_height),
                ImVec2(window_pos.x + width, window_pos.y + title_height), kAccent, 2.0f);
  draw->PopClipRect();
  ImGui::SetCursorScreenPos(ImVec2(window_pos.x + kPad, window_pos.y + 14.0f));
  if (title_font) ImGui::PushFont(title_font);
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(kHeaderText));
  ImGui::TextUnformatted(model.title.c_str());
  ImGui::PopStyleColor();
  if (!model.summary.empty()) {
    const float summary_width = ImGui::CalcTextSize(model.summary.c_str()).x;
    ImGui::SameLine();
    ImGui::SetCursorPosX(width - kPad - summary_width);
    ImGui::TextUnformatted(model.summary.c_str());
  }
  if (title_font) ImGui::PopFont();
  ImGui::SetCursorScreenPos(ImVec2(window_pos.x + kPad, window_pos.y + title_height + kPad * 0.75f));
  if (!model.subtitle.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, kAccentText);
    ImGui::TextUnformatted(model.subtitle.c_str());
    ImGui::PopStyleColor();
    ImGui::Dummy(ImVec2(0, 4));
  }
}

// Two to a line, each line as tall as the taller of its two.
void AchievementGrid(const PanelModel& model, float inner) {
  const float column = (inner - 24.0f) * 0.5f;
  for (size_t i = 0; i < model.achievements.size(); i += 2) {
    const float top = ImGui::GetCursorPosY();
    ImGui::SetCursorPosX(kPad);
    ImGui::BeginGroup();
    AchievementCell(model.achievements[i], column, model.language);
    ImGui::EndGroup();
    float bottom = ImGui::GetCursorPosY();
    if (i + 1 < model.achievements.size()) {
      ImGui::SetCursorPos(ImVec2(kPad + column + 24.0f, top));
      ImGui::BeginGroup();
      AchievementCell(model.achievements[i + 1], column, model.language);
      ImGui::EndGroup();
      bottom = std::max(bottom, ImGui::GetCursorPosY());
    }
    ImGui::SetCursorPos(ImVec2(kPad, bottom + 6.0f));
  }
}

// A controller's line: its player with a button to sign out, or a name field to sign one in (without `names`,
// only its state).
void SigninLine(const SigninRow& row, PanelLanguage language, float width, float inner, char (*names)[16]) {
  ImGui::PushID(row.controller);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(row.label.c_str());
  ImGui::SameLine(inner * 0.36f + kPad);
  if (!row.player.empty()) {
    ImGui::AlignTextToFramePadding();
    ImGui::Text("%s", row.player.c_str());
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Text, kDimText);
    ImGui::Text("(%s)", row.state.c_str());
    ImGui::PopStyleColor();
    const char* label = Text(PanelText::kSignOut, language);
    ImGui::SameLine(width - kPad - ImGui::CalcTextSize(label).x - 20.0f);
    if (ImGui::Button(label)) system::xam::ConsoleUsers::Get().SignOut(row.controller);
  } else if (names) {
    const char* label = Text(PanelText::kSignIn, language);
    ImGui::SetNextItemWidth(inner * 0.34f);
    char* name = names[row.controller];
    const bool entered = ImGui::InputTextWithHint("##name", Text(PanelText::kNamePrompt, language), name, 16,
                                                  ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine(width - kPad - ImGui::CalcTextSize(label).x - 20.0f);
    if ((ImGui::Button(label) || entered) && name[0]) system::xam::ConsoleUsers::Get().SignIn(row.controller, name);
  } else {
    ImGui::PushStyleColor(ImGuiCol_Text, kDimText);
    ImGui::TextUnformatted(row.state.c_str());
    ImGui::PopStyleColor();
  }
  ImGui::PopID();
}

void PanelBody(const PanelModel& model, float width, char (*names)[16]) {
  const float inner = width - 2 * kPad;
  switch (model.panel) {
    case system::xam::Panel::kAchievements:
      AchievementGrid(model, inner);
      break;
    case system::xam::Panel::kSignin:
      for (const SigninRow& row : model.signin) SigninLine(row, model.language, width, inner, names);
      break;
    case system::xam::Panel::kGamerCard:
      for (const std::string& line : model.lines) ImGui::TextUnformatted(line.c_str());
      break;
    case system::xam::Panel::kNone:
      break;
  }
}

// Under a rule, the A and B hints at the right, as the console places them. True when one was clicked.
bool PanelHints(const PanelModel& model, float width, ImFont* title_font) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 window_pos = ImGui::GetWindowPos();
  ImGui::Dummy(ImVec2(0, 6));
  const ImVec2 rule = ImGui::GetCursorScreenPos();
  draw->AddLine(ImVec2(window_pos.x + kPad, rule.y), ImVec2(window_pos.x + width - kPad, rule.y),
                ImGui::GetColorU32(ImVec4(0.3f, 0.32f, 0.36f, 1.0f)), 1.0f);
  ImGui::Dummy(ImVec2(0, 6));
  const float hints = 2 * (ImGui::GetTextLineHeight() * 1.2f + 8.0f) +
                      ImGui::CalcTextSize(model.confirm_hint.c_str()).x +
                      ImGui::CalcTextSize(model.back_hint.c_str()).x + 28.0f;
  ImGui::SetCursorPosX(std::max(kPad, width - kPad - hints));
  bool clicked = ButtonHint("##confirm", "A", kButtonA, model.confirm_hint, title_font);
  ImGui::SameLine(0.0f, 28.0f);
  clicked |= ButtonHint("##back", "B", kButtonB, model.back_hint, title_font);
  return clicked;
}

}  // namespace

bool DrawSystemPanel(const char* id, const PanelModel& model, ImGuiDrawer* drawer, bool modal, char (*names)[16]) {
  ImGuiIO& io = ImGui::GetIO();
  ImFont* title_font = drawer ? drawer->title_font() : nullptr;
  ImFont* body_font = drawer ? drawer->body_font() : nullptr;
  if (modal) ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), io.DisplaySize, kDim);
  const bool wide = model.panel == system::xam::Panel::kAchievements;
  const float laid_out = wide ? 1040.0f : 620.0f;
  const float width = std::min(laid_out, Room(io.DisplaySize.x)), most_height = Room(io.DisplaySize.y);
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(width, 0.0f), ImGuiCond_Always);
  ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, most_height));
  PushPanelStyle();
  // No navigation of its own: the keys reach the pads, whose A, B and Back close the panel (the input system
  // routes them) as the console's buttons do. Typing into a name field still takes the keys. A sheet taller than
  // the window scrolls.
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNavInputs |
                                 (modal ? 0 : ImGuiWindowFlags_NoFocusOnAppearing);
  bool close = false;
  if (ImGui::Begin(id, nullptr, flags)) {
    if (body_font) ImGui::PushFont(body_font);
    // Where a scroll bar shows, the sheet is laid out beside it.
    const float inside = ImGui::GetWindowContentRegionMax().x + kPad;
    PanelHeader(model, inside, title_font);
    PanelBody(model, inside, names);
    if (modal) close = PanelHints(model, inside, title_font);
    if (body_font) ImGui::PopFont();
  }
  ImGui::End();
  PopPanelStyle();
  return close;
}

ImGuiDialog::~ImGuiDialog() { Detach(); }

void ImGuiDialog::Attach() {
  if (drawer_) drawer_->AddDialog(this);
}

void ImGuiDialog::Detach() {
  if (drawer_) drawer_->RemoveDialog(this);
}

DebugOverlayDialog::DebugOverlayDialog(ImGuiDrawer* drawer, FrameStatsProvider provider)
    : ImGuiDialog(drawer), provider_(std::move(provider)) {
  Attach();
}

void DebugOverlayDialog::OnDraw() {
  FrameStats stats;
  if (provider_) {
    stats = provider_();
  } else {
    frame_times_ns_.push_back(NowNs());
    while (frame_times_ns_.size() > 61) frame_times_ns_.pop_front();
    if (frame_times_ns_.size() > 1) {
      double span = double(frame_times_ns_.back() - frame_times_ns_.front()) * 1e-6;
      stats.frame_time_ms = span / double(frame_times_ns_.size() - 1);
      stats.frames_per_second = stats.frame_time_ms > 0 ? 1000.0 / stats.frame_time_ms : 0;
    }
  }
  ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_Always);
  ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImGui::GetIO().DisplaySize);
  ImGui::SetNextWindowBgAlpha(0.6f);
  ImGui::Begin("Debug", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoNav |
                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoInputs);
  ImGui::Text("Frame time: %.2f ms", stats.frame_time_ms);
  ImGui::Text("Frame rate: %.1f fps", stats.frames_per_second);
  ImGui::End();
}

ConsoleDialog::ConsoleDialog(ImGuiDrawer* drawer, std::shared_ptr<logging::LogCaptureSink> sink)
    : ImGuiDialog(drawer), sink_(std::move(sink)) {
  Attach();
}

void ConsoleDialog::OnDraw() {
  PlaceOverlayWindow(drawer(), "Console", ImVec2(20, 380), ImVec2(900, 300));
  if (!ImGui::Begin("Console")) {
    ImGui::End();
    return;
  }
  if (sink_) {
    auto entries = sink_->Snapshot();
    ImGui::BeginChild("lines", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
    ImGuiListClipper clipper;
    clipper.Begin(int(entries.size()));
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        const auto& e = entries[size_t(i)];
        ImVec4 colour = e.level >= spdlog::level::err    ? ImVec4(1.0f, 0.4f, 0.4f, 1.0f)
                        : e.level == spdlog::level::warn ? ImVec4(1.0f, 0.85f, 0.4f, 1.0f)
                                                         : ImVec4(0.9f, 0.9f, 0.9f, 1.0f);
        ImGui::TextColored(colour, "%s", e.text.c_str());
      }
    }
    // The view stays at the newest line while it was there, though the end moves from under it (the window's size
    // changed, a sideways scroll bar came with wider lines in view); moved away by the person, it stays where they
    // put it until a new line comes.
    const float scroll = ImGui::GetScrollY();
    if (scroll != left_at_) at_newest_ = scroll >= ImGui::GetScrollMaxY() - 1.0f;
    const uint64_t total = sink_->total();
    if (total != seen_total_ || at_newest_) {
      seen_total_ = total;
      at_newest_ = true;
      ImGui::SetScrollY(kToTheEnd);  // the next frame's end, once its scroll bars are known
    }
    left_at_ = scroll;
    ImGui::EndChild();
  }
  ImGui::End();
}

SettingsDialog::SettingsDialog(ImGuiDrawer* drawer, std::filesystem::path config_path, UIThreadRunner run_in_ui_thread)
    : ImGuiDialog(drawer), config_path_(std::move(config_path)), run_in_ui_thread_(std::move(run_in_ui_thread)) {
  std::error_code ec;
  std::filesystem::path whole = std::filesystem::absolute(config_path_, ec);
  if (!ec) config_path_ = whole.lexically_normal();
  Attach();
}

std::string SettingsDialog::status() const {
  std::lock_guard guard(status_->lock);
  return status_->text;
}

std::optional<SettingsDialog::ItemRect> SettingsDialog::ItemRectForTesting(const std::string& name) const {
  auto it = rects_.find(name);
  if (it == rects_.end()) return std::nullopt;
  return it->second;
}

void SettingsDialog::Run(std::function<void()> fn) {
  if (run_in_ui_thread_)
    run_in_ui_thread_(std::move(fn));
  else if (drawer() && drawer()->window())
    drawer()->window()->context().CallInUIThread(std::move(fn));
}

void SettingsDialog::OnDraw() {
  PlaceOverlayWindow(drawer(), "Settings", ImVec2(320, 80), ImVec2(640, 480));
  if (!ImGui::Begin("Settings")) {
    ImGui::End();
    return;
  }
  const std::string path = config_path_.string();
  // It takes the keyboard from the frame it opens, and a round goes on under it with its ship left idle.
  ImGui::TextWrapped("While this window has the keyboard the game gets no pad input (every pad reads as released), "
                     "and it is not paused: pause a round with Start first.");
  ImGui::PushStyleColor(ImGuiCol_Text, kDimText);
  ImGui::TextWrapped("A switch applies when clicked, a text at Enter. Save writes the settings changed here into %s.",
                     path.c_str());
  ImGui::PopStyleColor();
  rects_.clear();
  DrawFlags();
  ImGui::Separator();
  if (ImGui::Button("Save")) Save();
  KeepRect("Save");
  const std::string status = this->status();
  if (!status.empty()) ImGui::TextWrapped("%s", status.c_str());
  ImGui::End();
}

void SettingsDialog::DrawFlags() {
  auto flags = cvar::ListFlags();
  std::map<std::string, std::vector<const cvar::FlagInfo*>> by_category;
  for (const auto& f : flags)
    if (!f.for_scripts) by_category[f.category.empty() ? "General" : f.category].push_back(&f);
  // The flags scroll; Save and its status stay in view under them.
  const float footer = ImGui::GetStyle().ItemSpacing.y + ImGui::GetFrameHeightWithSpacing() +
                       2 * ImGui::GetTextLineHeightWithSpacing();
  ImGui::BeginChild("flags", ImVec2(0, -footer), false, ImGuiWindowFlags_HorizontalScrollbar);
  // In a narrow window the fields give way for their names beside them.
  float longest_name = 0.0f;
  for (const auto& f : flags) longest_name = std::max(longest_name, ImGui::CalcTextSize(f.name.c_str()).x);
  const float room = ImGui::GetContentRegionAvail().x - longest_name - ImGui::GetStyle().ItemInnerSpacing.x;
  ImGui::PushItemWidth(std::max(std::min(ImGui::CalcItemWidth(), room), ImGui::GetFontSize() * 4.0f));
  for (auto& [category, list] : by_category) {
    if (!ImGui::CollapsingHeader(category.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) continue;
    for (const cvar::FlagInfo* f : list) DrawFlag(*f);
  }
  ImGui::PopItemWidth();
  ImGui::EndChild();
}

void SettingsDialog::DrawFlag(const cvar::FlagInfo& flag) {
  ImGui::PushID(flag.name.c_str());
  if (flag.type == cvar::kFlagBool) {
    bool value = cvar::ParseBoolText(flag.value);
    if (ImGui::Checkbox(flag.name.c_str(), &value)) Apply(flag.name, value ? "true" : "false");
    KeepRect(flag.name);
  } else {
    DrawTextField(flag);
  }
  if (ImGui::IsItemHovered() && !flag.description.empty()) {
    // Wrapped: a long description would run off the screen.
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 40.0f);
    ImGui::TextUnformatted(flag.description.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
  ImGui::PopID();
}

void SettingsDialog::DrawTextField(const cvar::FlagInfo& flag) {
  auto [it, added] = fields_.try_emplace(flag.name, Field{flag.value, flag.value, false});
  Field& field = it->second;
  if (flag.value != field.seen) {
    // Set since (here, or by the program): a field not typed in shows the new value.
    if (!field.typed || field.text == flag.value) field.text = flag.value;
    field.seen = flag.value;
  }
  if (field.text == flag.value) field.typed = false;
  // Room for the longest path a flag takes; a longer value is shown cut, and only an edit makes it the field's
  // text.
  char buffer[cvar::kMaxPathBytes + 1];
  std::snprintf(buffer, sizeof(buffer), "%s", field.text.c_str());
  const std::string shown = buffer;
  const bool entered =
      ImGui::InputText(flag.name.c_str(), buffer, sizeof(buffer), ImGuiInputTextFlags_EnterReturnsTrue);
  KeepRect(flag.name);
  if (shown != buffer) {
    field.text = buffer;
    field.typed = true;
  }
  if (entered && field.typed) Apply(flag.name, field.text);
}

void SettingsDialog::KeepRect(const std::string& name) {
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  rects_[name] = ItemRect{min.x, min.y, max.x, max.y};
}

// The status line and the log say the same; the save runs on the UI thread, perhaps after this dialog is gone.
void SettingsDialog::Say(Status& status, const std::string& text, bool failed) {
  if (failed)
    logging::Core()->error("{}", text);
  else
    logging::Core()->info("{}", text);
  std::lock_guard guard(status.lock);
  status.text = text;
}

void SettingsDialog::Apply(std::string name, std::string value) {
  Run([name = std::move(name), value = std::move(value), status = status_] {
    std::string error;
    if (!cvar::SetFlagFromSettings(name, value, &error)) Say(*status, error, true);
  });
}

void SettingsDialog::Save() {
  // What the fields show is what is saved, whether Enter was pressed or not.
  std::vector<std::pair<std::string, std::string>> typed;
  for (const auto& [name, field] : fields_)
    if (field.typed) typed.emplace_back(name, field.text);
  {
    std::lock_guard guard(status_->lock);
    status_->text = "Saving to " + config_path_.string() + "...";
  }
  Run([typed, file = config_path_, status = status_] {
    for (const auto& [name, value] : typed) {
      std::string error;
      if (!cvar::SetFlagFromSettings(name, value, &error)) {
        Say(*status, error + "; the settings were not saved", true);
        return;
      }
    }
    const std::vector<std::string> names = cvar::FlagsChangedInSettings();
    if (names.empty()) {
      Say(*status, "No setting was changed here: nothing was saved to " + file.string(), false);
      return;
    }
    std::string error;
    if (cvar::SaveConfig(file, names, &error))
      Say(*status, "Settings saved to " + file.string(), false);
    else
      Say(*status, error, true);
  });
}

AchievementsOverlayDialog::AchievementsOverlayDialog(ImGuiDrawer* drawer) : ImGuiDialog(drawer) { Attach(); }

void AchievementsOverlayDialog::OnDraw() {
  // The first signed-in player's list, as the console's guide shows it; this one closes with its key, not a pad.
  using system::xam::ConsoleUsers;
  int controller = 0;
  for (int i = system::xam::kMaxUsers - 1; i >= 0; --i)
    if (ConsoleUsers::Get().User(i).player_id) controller = i;
  const uint64_t now = NowNs();
  if (!model_time_ns_ || now - model_time_ns_ > kModelRefreshNs) {
    model_ = BuildPanelModel(system::xam::Panel::kAchievements, controller, 0, CurrentPanelLanguage());
    model_time_ns_ = now;
  }
  DrawSystemPanel("##achievements_overlay", model_, drawer(), false);
}

AchievementToastDialog::AchievementToastDialog(ImGuiDrawer* drawer) : ImGuiDialog(drawer) { Attach(); }

void AchievementToastDialog::Show(uint32_t id) {
  std::lock_guard guard(lock_);
  pending_.emplace_back(id, 0);
}

void AchievementToastDialog::OnDraw() {
  constexpr uint64_t kShowNs = 4'000'000'000ull;
  const uint64_t now = NowNs();
  uint32_t id;
  {
    std::lock_guard guard(lock_);
    while (!pending_.empty() && pending_.front().second && now - pending_.front().second > kShowNs)
      pending_.pop_front();
    if (pending_.empty()) return;
    if (!pending_.front().second) pending_.front().second = now;
    id = pending_.front().first;
  }
  ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, 24), ImGuiCond_Always, ImVec2(0.5f, 0));
  ImGui::SetNextWindowBgAlpha(0.75f);
  ImGui::Begin("Achievement", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs |
                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoFocusOnAppearing);
  const std::string text = AchievementToastText(id, CurrentPanelLanguage());
  ImGui::TextUnformatted(text.c_str());
  ImGui::End();
}

SystemPanelDialog::SystemPanelDialog(ImGuiDrawer* drawer) : ImGuiDialog(drawer) { Attach(); }

void SystemPanelDialog::Present(int controller, uint64_t player_id) {
  std::lock_guard guard(lock_);
  controller_ = controller;
  player_id_ = player_id;
}

void SystemPanelDialog::OnDraw() {
  using system::xam::ConsoleUsers;
  using system::xam::Panel;
  ConsoleUsers& users = ConsoleUsers::Get();
  const Panel panel = users.open_panel();
  if (panel == Panel::kNone) return;
  int controller;
  uint64_t player_id;
  {
    std::lock_guard guard(lock_);
    controller = controller_;
    player_id = player_id_;
  }
  const uint64_t now = NowNs();
  // The sign-in panel reads only the users, which change under it; the others read files.
  if (panel == Panel::kSignin || panel != model_.panel || controller != model_controller_ ||
      player_id != model_player_ || now - model_time_ns_ > kModelRefreshNs) {
    model_ = BuildPanelModel(panel, controller, player_id, CurrentPanelLanguage());
    model_controller_ = controller;
    model_player_ = player_id;
    model_time_ns_ = now;
  }
  if (DrawSystemPanel("##system_panel", model_, drawer(), true, names_)) users.ClosePanel();
}

}  // namespace vos::ui
