#include "vos/ui/imgui_dialog.h"

#include <imgui.h>

#include <chrono>
#include <vector>

#include "vos/cvar/cvar.h"
#include "vos/logging/log_capture_sink.h"
#include "vos/profile/achievement_manager.h"
#include "vos/profile/console_users.h"
#include "vos/ui/imgui_drawer.h"
#include "vos/ui/window.h"
#include "vos/ui/windowed_app_context.h"

namespace vos::ui {

ImGuiDialog::ImGuiDialog(ImGuiDrawer* drawer) : drawer_(drawer) {
  if (drawer_) drawer_->AddDialog(this);
}

ImGuiDialog::~ImGuiDialog() {
  if (drawer_) drawer_->RemoveDialog(this);
}

DebugOverlayDialog::DebugOverlayDialog(ImGuiDrawer* drawer, FrameStatsProvider provider)
    : ImGuiDialog(drawer), provider_(std::move(provider)) {}

void DebugOverlayDialog::OnDraw() {
  FrameStats stats;
  if (provider_) {
    stats = provider_();
  } else {
    uint64_t now = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
    frame_times_ns_.push_back(now);
    while (frame_times_ns_.size() > 61) frame_times_ns_.pop_front();
    if (frame_times_ns_.size() > 1) {
      double span = double(frame_times_ns_.back() - frame_times_ns_.front()) * 1e-6;
      stats.frame_time_ms = span / double(frame_times_ns_.size() - 1);
      stats.frames_per_second = stats.frame_time_ms > 0 ? 1000.0 / stats.frame_time_ms : 0;
    }
  }
  ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(0.6f);
  ImGui::Begin("Debug", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoNav |
                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoInputs);
  ImGui::Text("Frame time: %.2f ms", stats.frame_time_ms);
  ImGui::Text("Frame rate: %.1f fps", stats.frames_per_second);
  ImGui::End();
}

ConsoleDialog::ConsoleDialog(ImGuiDrawer* drawer, std::shared_ptr<logging::LogCaptureSink> sink)
    : ImGuiDialog(drawer), sink_(std::move(sink)) {}

void ConsoleDialog::OnDraw() {
  ImGui::SetNextWindowSize(ImVec2(900, 300), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowPos(ImVec2(20, 380), ImGuiCond_FirstUseEver);
  if (!ImGui::Begin("Console")) {
    ImGui::End();
    return;
  }
  if (sink_) {
    auto entries = sink_->Snapshot();
    ImGui::BeginChild("lines");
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
    uint64_t total = sink_->total();
    if (total != seen_total_) {
      seen_total_ = total;
      ImGui::SetScrollHereY(1.0f);
    }
    ImGui::EndChild();
  }
  ImGui::End();
}

SettingsDialog::SettingsDialog(ImGuiDrawer* drawer, std::filesystem::path config_path)
    : ImGuiDialog(drawer), config_path_(std::move(config_path)) {}

void SettingsDialog::OnDraw() {
  ImGui::SetNextWindowSize(ImVec2(640, 480), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowPos(ImVec2(320, 80), ImGuiCond_FirstUseEver);
  if (!ImGui::Begin("Settings")) {
    ImGui::End();
    return;
  }
  auto flags = cvar::ListFlags();
  std::map<std::string, std::vector<const cvar::FlagInfo*>> by_category;
  for (const auto& f : flags) by_category[f.category.empty() ? "General" : f.category].push_back(&f);
  WindowedAppContext* context = drawer()->window() ? &drawer()->window()->context() : nullptr;
  auto apply = [context](std::string name, std::string value) {
    // Change callbacks (full screen, for one) belong on the UI thread.
    if (context) context->CallInUIThread([name, value] { cvar::SetFlag(name, value); });
  };
  for (auto& [category, list] : by_category) {
    if (!ImGui::CollapsingHeader(category.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) continue;
    for (const cvar::FlagInfo* f : list) {
      ImGui::PushID(f->name.c_str());
      if (f->type == cvar::kFlagBool) {
        bool value = cvar::ParseBoolText(f->value);
        if (ImGui::Checkbox(f->name.c_str(), &value)) apply(f->name, value ? "true" : "false");
      } else {
        auto it = edits_.find(f->name);
        if (it == edits_.end()) it = edits_.emplace(f->name, f->value).first;
        char buffer[512];
        std::snprintf(buffer, sizeof(buffer), "%s", it->second.c_str());
        if (ImGui::InputText(f->name.c_str(), buffer, sizeof(buffer), ImGuiInputTextFlags_EnterReturnsTrue)) {
          it->second = buffer;
          apply(f->name, buffer);
        } else {
          it->second = buffer;
        }
      }
      if (ImGui::IsItemHovered() && !f->description.empty()) ImGui::SetTooltip("%s", f->description.c_str());
      ImGui::PopID();
    }
  }
  ImGui::Separator();
  if (ImGui::Button("Save")) {
    std::filesystem::path path = config_path_;
    if (context) {
      context->CallInUIThread([path] { cvar::SaveConfig(path); });
      status_ = "Saved to " + path.filename().string();
    }
  }
  if (!status_.empty()) {
    ImGui::SameLine();
    ImGui::TextUnformatted(status_.c_str());
  }
  ImGui::End();
}

AchievementsOverlayDialog::AchievementsOverlayDialog(ImGuiDrawer* drawer, ImmediateDrawer* immediate,
                                                     Runtime* runtime, system::xam::AchievementManager* achievements)
    : ImGuiDialog(drawer), runtime_(runtime), achievements_(achievements) {}

void AchievementsOverlayDialog::OnDraw() {
  ImGui::SetNextWindowSize(ImVec2(480, 400), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowPos(ImVec2(760, 60), ImGuiCond_FirstUseEver);
  if (!ImGui::Begin("Achievements")) {
    ImGui::End();
    return;
  }
  auto list = achievements_ ? achievements_->List() : std::vector<system::xam::Achievement>{};
  if (list.empty()) ImGui::TextUnformatted("This title has no achievements.");
  for (const auto& a : list) {
    ImGui::TextColored(a.unlocked ? ImVec4(0.4f, 1.0f, 0.4f, 1.0f) : ImVec4(0.6f, 0.6f, 0.6f, 1.0f), "%s %s",
                       a.unlocked ? "[unlocked]" : "[locked]  ", a.label.c_str());
    if (!a.description.empty()) ImGui::TextWrapped("    %s", a.description.c_str());
  }
  ImGui::End();
}

AchievementToastDialog::AchievementToastDialog(ImGuiDrawer* drawer) : ImGuiDialog(drawer) {}

void AchievementToastDialog::Show(const std::string& label) {
  std::lock_guard guard(lock_);
  pending_.emplace_back(label, 0);
}

void AchievementToastDialog::OnDraw() {
  constexpr uint64_t kShowNs = 4'000'000'000ull;
  uint64_t now = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count());
  std::string label;
  {
    std::lock_guard guard(lock_);
    while (!pending_.empty() && pending_.front().second && now - pending_.front().second > kShowNs)
      pending_.pop_front();
    if (pending_.empty()) return;
    if (!pending_.front().second) pending_.front().second = now;
    label = pending_.front().first;
  }
  ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, 24), ImGuiCond_Always, ImVec2(0.5f, 0));
  ImGui::SetNextWindowBgAlpha(0.75f);
  ImGui::Begin("Achievement", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs |
                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoFocusOnAppearing);
  ImGui::Text("Achievement unlocked: %s", label.c_str());
  ImGui::End();
}

SystemPanelDialog::SystemPanelDialog(ImGuiDrawer* drawer, system::xam::AchievementManager* achievements)
    : ImGuiDialog(drawer), achievements_(achievements) {}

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
  const char* title = panel == Panel::kSignin ? "Sign in###system_panel"
                      : panel == Panel::kAchievements ? "Achievements###system_panel"
                                                      : "Gamer card###system_panel";
  ImGui::SetNextWindowSize(ImVec2(420, 0), ImGuiCond_Appearing);
  // No keyboard navigation of its own: the keys reach the pads, whose A, B and Back close the panel (the input
  // system routes them) as the console's buttons do. Typing into a name field still takes the keys.
  ImGui::Begin(title, nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoNavInputs);
  if (panel == Panel::kSignin) {
    for (int i = 0; i < system::xam::kMaxUsers; ++i) {
      ImGui::PushID(i);
      system::xam::ConsoleUser user = users.User(i);
      if (user.player_id) {
        ImGui::Text("Controller %d: %s (%s)", i + 1, user.gamertag.c_str(),
                    user.signin_state == system::xam::kSigninOnline ? "online" : "local");
        ImGui::SameLine();
        if (ImGui::Button("Sign out")) users.SignOut(i);
      } else {
        ImGui::Text("Controller %d:", i + 1);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(140);
        const bool entered =
            ImGui::InputText("##name", names_[i], sizeof(names_[i]), ImGuiInputTextFlags_EnterReturnsTrue);
        ImGui::SameLine();
        if ((ImGui::Button("Sign in") || entered) && names_[i][0]) users.SignIn(i, names_[i]);
      }
      ImGui::PopID();
    }
  } else if (panel == Panel::kAchievements) {
    ImGui::Text("Controller %d", controller + 1);
    if (achievements_) {
      for (const system::xam::Achievement& a : achievements_->List())
        ImGui::Text("%s %s", a.unlocked ? "[x]" : "[ ]", a.label.c_str());
    }
  } else {
    std::string name;
    for (int i = 0; i < system::xam::kMaxUsers; ++i)
      if (users.User(i).player_id == player_id) name = users.User(i).gamertag;
    ImGui::Text("%s", name.empty() ? "A player of this title" : name.c_str());
    ImGui::Text("Player id %016llX", static_cast<unsigned long long>(player_id));
  }
  if (ImGui::Button("Close")) users.ClosePanel();
  ImGui::SameLine();
  ImGui::TextDisabled("(A) OK   (B) Back");
  ImGui::End();
}

}  // namespace vos::ui
