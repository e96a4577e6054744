// The string table: every text the game shows is named by a string id (0 to 176). At start-up the language is
// chosen once from the console's language setting, every slot receives its key name, and the localized text file
// of that language replaces each slot whose key it knows. Afterwards the table only answers look-ups.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "foundation/registered_variable.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

constexpr int32_t kStringIdCount = 177;
constexpr int32_t kLastStringId = kStringIdCount - 1;
constexpr uint32_t kStringSlotTextSize = 512;
constexpr uint32_t kTextFileNameSize = 260;

struct StringSlot {
  /* 0x000 */ char text[kStringSlotTextSize];
  /* 0x200 */ uint8_t used;  // set when the slot has been looked up
};
static_assert(offsetof(StringSlot, used) == 512);
static_assert(sizeof(StringSlot) == 513);
using StringSlots = std::array<StringSlot, kStringIdCount>;

// One entry of the built-in key table: a string id and the guest address of its key name. An id of 0 ends it.
struct StringKeyEntry {
  /* 0x0 */ be<int32_t> id;
  /* 0x4 */ be<uint32_t> key;
};
static_assert(sizeof(StringKeyEntry) == 8);
constexpr uint32_t kStringKeyEntries = 192;
constexpr uint32_t kStringKeyNameBytes = 8192;
struct StringKeyTable {
  StringKeyEntry entries[kStringKeyEntries];
  char names[kStringKeyNameBytes];
};

// The authored key table in host form (built from the text source by the text builder); ends with id 0.
struct AuthoredStringKey {
  int32_t id;
  const char* key;
};
extern const AuthoredStringKey kAuthoredStringKeys[];

extern vos::GuestGlobal<StringSlots> g_string_slots;
extern vos::GuestGlobal<StringKeyTable> g_string_key_table;
extern vos::GuestGlobal<be<int32_t>> g_language;
extern vos::GuestGlobal<PointerVariable> g_language_variable;

// The file and section of each language: 1 (and 2 and above 6) the default, then 3 to 6.
struct LanguageFile {
  const char* file_code;
  const char* section;
};
LanguageFile LanguageFileOf(int32_t language);

struct StringTable {
  // The slot's text (marking it used) for ids 0 to 176, a fixed fallback text for any other id.
  static const char* Get(int32_t id);
  static int32_t GetLanguage();
  // Start-up: chooses the language from the console's setting and loads the table.
  static void SelectLanguage(vos::PPCContext& ctx);
  static void Load();
  static void Reload();
  // Debug report of the keys whose slots were never looked up.
  static void ReportUnused();
};

// Writes the authored key table into g_string_key_table and empties the slots (before main).
void InitStringTable();

}  // namespace ozu
