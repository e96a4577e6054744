// The console's settings that the title reads (its language and the game region), the system library's language
// query over them, and the library's byte fill of guest memory.
#pragma once

#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/cvar/cvar.h"
#include "vos/ppc/ppc_context.h"

VOS_DECLARE_uint32(console_language);
VOS_DECLARE_uint32(console_region);

namespace vos::kernel {

// Setting categories and numbers of ExGetXConfigSetting.
constexpr uint16_t kConfigCategoryUser = 3;
constexpr uint16_t kConfigSettingLanguage = 9;
// The language settings' numbers of the languages the system software speaks besides English.
constexpr uint32_t kConsoleLanguageGerman = 3;
constexpr uint32_t kConsoleLanguageFrench = 4;

// Copies the setting into `buffer` (up to `size` bytes) and its size into `required`; a status, negative on
// failure (an unknown setting or a buffer too small).
uint32_t ExGetXConfigSetting(uint16_t category, uint16_t setting, uint32_t buffer, uint16_t size,
                             be<uint16_t>* required);
uint32_t XGetGameRegion();
// The language number 1..12: the console's setting when it is one, else one chosen by the game region.
uint32_t GetSystemLanguage(PPCContext& ctx);
void VectorMemset(uint32_t destination, uint32_t value, uint32_t size);

}  // namespace vos::kernel
