/*
 * Answers the title's language and region queries from two flags, and fills guest memory with a
 * byte. GetSystemLanguage reads the language through ExGetXConfigSetting and turns to the region
 * only when that number is outside 1 to 12.
 */
#include "vos/kernel/console_settings.h"

#include <cstring>

#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/xobject.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

VOS_DEFINE_uint32(console_language, 1, "Console",
                  "Language setting of the console the title reads: 1 to 12 (1 English), 0 or more than 12 lets "
                  "the game region choose");
// A console's region is 16 bits: a larger value would be taken as another region without a word.
VOS_DEFINE_uint32(console_region, 0x00FF, "Console",
                  "Game region of the console (0x00FF North America, 0x01FF Japan, 0x0101 a region of Japan's "
                  "group, 0x02FE Europe)",
                  Range(0, 0xFFFF, "a region"));

namespace vos::kernel {

namespace {
constexpr uint32_t kStatusBufferTooSmall = 0xC0000023;
constexpr uint32_t kRegionGroupMask = 0xFF00;
constexpr uint32_t kRegionGroupAsia = 0x0100;
constexpr uint32_t kRegionJapan = 0x0101;
constexpr uint32_t kLanguageDefault = 1;
constexpr uint32_t kLanguageJapanese = 2;
constexpr uint32_t kLanguageAsia = 7;
constexpr uint32_t kLanguageLast = 12;
}  // namespace

uint32_t ExGetXConfigSetting(uint16_t category, uint16_t setting, uint32_t buffer, uint16_t size,
                             be<uint16_t>* required) {
  if (category != kConfigCategoryUser || setting != kConfigSettingLanguage) return kStatusInvalidParameter;
  // Stored before the buffer is checked, so a caller can pass a null buffer or size 0 and still
  // learn that 4 bytes are needed.
  if (required) *required = uint16_t(4);
  if (size < 4 || !buffer) return kStatusBufferTooSmall;
  *GuestToHost<be<uint32_t>>(buffer) = cvar::FLAGS_console_language;
  return kStatusSuccess;
}

uint32_t XGetGameRegion() { return cvar::FLAGS_console_region; }

uint32_t GetSystemLanguage(PPCContext& ctx) {
  GuestLocal<be<uint32_t>> value(ctx);
  *value = 0u;
  // Failure statuses have the top bit set (0xC0000023 is negative as int32_t); a failed read
  // becomes 0, which falls through to the region.
  if (int32_t(ExGetXConfigSetting(kConfigCategoryUser, kConfigSettingLanguage, value.guest(), 4, nullptr)) < 0)
    *value = 0u;
  uint32_t language = *value;
  if (language >= 1 && language <= kLanguageLast) return language;
  uint32_t region = XGetGameRegion();
  // The high byte selects the group: 0x0101 gives 2, 0x01FF is in the same group but gives 7, and
  // 0x00FF or 0x02FE gives 1.
  if ((region & kRegionGroupMask) == kRegionGroupAsia) return region == kRegionJapan ? kLanguageJapanese : kLanguageAsia;
  return kLanguageDefault;
}

void VectorMemset(uint32_t destination, uint32_t value, uint32_t size) {
  // Only the low byte counts: 0x1234 fills with 0x34. A zero size returns before the address is
  // translated, so the destination does not matter then.
  if (size) std::memset(GuestToHost(destination), int(value & 0xFF), size);
}

static const FunctionRegistrar kConfigExport("__imp__ExGetXConfigSetting", &GuestEntry<&ExGetXConfigSetting>,
                                             FunctionKind::kImport);
static const FunctionRegistrar kRegionExport("__imp__XGetGameRegion", &GuestEntry<&XGetGameRegion>,
                                             FunctionKind::kImport);
VOS_LIBRARY_FUNCTION("GetSystemLanguage", GetSystemLanguage);
VOS_LIBRARY_FUNCTION("VectorMemset", VectorMemset);

}  // namespace vos::kernel
