// The console's settings the title reads: the language setting and the game region, both given by flags.
#include "vos/cvar/runtime_flags.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/system_library.h"
#include "vos/ppc/function_registry.h"
#include "vos/ppc/guest_call.h"

namespace vos::kernel {
namespace {

constexpr uint16_t kUserSettingsCategory = 3;
constexpr uint16_t kLanguageSetting = 9;
constexpr uint32_t kStatusSettingNotFound = 0xC0000034;
constexpr uint32_t kStatusBufferTooSmall = 0xC0000023;
// Languages 1 to 12 are taken as set; 0, 13 or a negative value makes GetSystemLanguage choose by
// region.
constexpr int32_t kHighestLanguage = 12;
constexpr uint32_t kRegionGroupMask = 0xFF00;
constexpr uint32_t kRegionGroup = 0x100;
constexpr uint32_t kRegionOfLanguage2 = 0x101;

}  // namespace

// Reads one setting into `buffer` (big-endian); only the language setting exists here.
uint32_t ExGetXConfigSetting(uint16_t category, uint16_t setting, uint8_t* buffer, uint16_t size,
                             be<uint16_t>* required) {
  if (category != kUserSettingsCategory || setting != kLanguageSetting) return kStatusSettingNotFound;
  // Written before the buffer is checked, so a call with a null or short buffer still learns that
  // 4 bytes are needed. An unknown setting leaves it untouched.
  if (required) *required = uint16_t(4);
  if (!buffer || size < 4) return kStatusBufferTooSmall;
  *reinterpret_cast<be<uint32_t>*>(buffer) = uint32_t(cvar::FLAGS_system_language);
  return kStatusSuccess;
}

uint32_t XGetGameRegion() { return cvar::FLAGS_game_region; }

int32_t GetSystemLanguage() {
  // Big-endian like the guest's buffer, because the export writes it in that order; the conversion
  // below brings it back to host order.
  be<uint32_t> value(0u);
  if (ExGetXConfigSetting(kUserSettingsCategory, kLanguageSetting, reinterpret_cast<uint8_t*>(&value), 4,
                          nullptr) != kStatusSuccess)
    value = 0u;
  int32_t language = int32_t(uint32_t(value));
  if (language >= 1 && language <= kHighestLanguage) return language;
  uint32_t region = XGetGameRegion();
  // The high byte picks the group and the whole value the language: 0x101 gives 2, 0x1FF gives 7,
  // and 0x2FF is outside the group and gives 1.
  if ((region & kRegionGroupMask) == kRegionGroup) return region == kRegionOfLanguage2 ? 2 : 7;
  return 1;
}

static const FunctionRegistrar kSettingExports[] = {
    {"__imp__ExGetXConfigSetting", &GuestEntry<&ExGetXConfigSetting>, FunctionKind::kImport},
    {"__imp__XGetGameRegion", &GuestEntry<&XGetGameRegion>, FunctionKind::kImport},
};

VOS_LIBRARY_FUNCTION("GetSystemLanguage", GetSystemLanguage);

}  // namespace vos::kernel
