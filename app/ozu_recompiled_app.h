// This program's application: the frame plus the title's default profile setting.
#pragma once

#include <cstdint>
#include <vector>

#include "app/vos_app.h"

namespace ozu {

// The title reads this profile setting; without a saved copy the profile answers with kTitleSettingDefault.
constexpr uint32_t kTitleSettingId = 0x63E83FFF;
constexpr const char* kTitleSettingFile = "63E83FFF";

class OzuRecompiledApp : public VosApp {
 public:
  static constexpr const char* kName = "ozu_recompiled";

  explicit OzuRecompiledApp(vos::ui::WindowedAppContext& context);

  void OnRuntimeReady() override;
  // The title shows its awards itself (their cue, the achievements panel): no toast of ours over its picture.
  std::shared_ptr<vos::ui::AchievementToastDialog> CreateAchievementToast() override { return nullptr; }
};

// The 48-byte default of the title setting; the two floats are copied as guest bytes from the image's
// constant pool at `membase`.
std::vector<uint8_t> BuildTitleSettingDefault(const uint8_t* membase);

std::unique_ptr<VosApp> CreateApplication(vos::ui::WindowedAppContext& context);

}  // namespace ozu
