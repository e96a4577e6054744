/*
 * Sets up the title's application on top of VosApp and gives the profile a default for one
 * setting. The default is added in OnRuntimeReady, which ConstructRuntime calls after the image is
 * loaded, because two of its values are read from guest memory.
 */
#include "app/ozu_recompiled_app.h"

#include <cstring>

#include "app/image_constants.h"
#include "app/image_info.h"
#include "vos/filesystem/filesystem.h"
#include "vos/kernel/kernel_state.h"
#include "vos/memory/guest_memory.h"
#include "vos/profile/content_manager.h"
#include "vos/profile/user_profile.h"

namespace ozu {

OzuRecompiledApp::OzuRecompiledApp(vos::ui::WindowedAppContext& context) : VosApp(context, kName, GetImageInfo()) {}

std::vector<uint8_t> BuildTitleSettingDefault(const uint8_t* membase) {
  std::vector<uint8_t> data(48, 0);
  // Numbers are big-endian, so a 2 in the last byte of bytes 0 to 3 reads as 2; data[19] does the
  // same for bytes 16 to 19.
  data[3] = 2;
  const uint8_t* one = membase + vos::GuestHostOffset(image::kConstFloatOne);
  std::memcpy(&data[4], one, 4);
  std::memcpy(&data[8], one, 4);
  data[19] = 2;
  return data;
}

void OzuRecompiledApp::OnRuntimeReady() {
  vos::kernel::KernelState* kernel = runtime()->kernel_state();
  auto* profile = kernel->user_profile();
  auto* content = kernel->content_manager();
  std::filesystem::path path = content->ResolveGameUserContentPath() / kTitleSettingFile;
  // A saved copy takes precedence, so no default is added over it.
  if (vos::filesystem::PathExists(path)) return;
  profile->AddSetting(std::make_unique<vos::system::xam::UserProfile::BinarySetting>(
      kTitleSettingId, BuildTitleSettingDefault(runtime()->virtual_membase())));
}

std::unique_ptr<VosApp> CreateApplication(vos::ui::WindowedAppContext& context) {
  return std::make_unique<OzuRecompiledApp>(context);
}

ApplicationFactory GetApplicationFactory() { return &CreateApplication; }

}  // namespace ozu
