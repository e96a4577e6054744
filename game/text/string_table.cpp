/*
 * Keeps the game's texts in fixed slots indexed by string id. InitStringTable builds the key table
 * and empties the slots before main; SelectLanguage then picks the language and calls Load. Load
 * works in two passes: it first writes key names into the slots, then overwrites those for which
 * the text file has a translation, so a missing file or text still leaves something readable. Get
 * marks a slot as used, and ReportUnused lists the keys whose slots were never marked.
 */
#include "text/string_table.h"

#include <cstring>

#include "text/text_file_reader.h"
#include "vos/crt/printf.h"
#include "vos/crt/startup.h"
#include "vos/kernel/console_settings.h"
#include "vos/kernel/system_library.h"
#include "vos/logging/log.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(StringSlots, g_string_slots);
VOS_GUEST_GLOBAL(StringKeyTable, g_string_key_table);
VOS_GUEST_GLOBAL(be<int32_t>, g_language);

namespace {

// The table the language variable's storage word names: the language numbers it can take.
using LanguageChoices = std::array<be<int32_t>, 5>;
VOS_GUEST_GLOBAL(LanguageChoices, g_language_choices);

VOS_GUEST_TEXT(kStringFallbackText, "???");
VOS_GUEST_TEXT(kKeyTextFormat, "%s");
VOS_GUEST_TEXT(kWideTextFormat, "%ls");
VOS_GUEST_TEXT(kTextFileNameFormat, "game:\\%s.str");
VOS_GUEST_TEXT(kDefaultFileCode, "strings");
VOS_GUEST_TEXT(kDefaultSection, "English");
VOS_GUEST_TEXT(kSectionLanguage3, "German");
VOS_GUEST_TEXT(kSectionLanguage4, "French");
VOS_GUEST_TEXT(kUnusedHeader, "Strings never looked up:\n");
VOS_GUEST_TEXT(kUnusedLine, "  %s\n");
VOS_GUEST_TEXT(kUnusedCount, "%d strings never looked up\n");

// The changed mark of the registered-variable set rule, in the flags word.
constexpr uint32_t kVariableChangedFlag = 0x04000000;

// Guards the slot array against ids taken from the key table.
bool InRange(int32_t id) { return id >= 0 && id <= kLastStringId; }

const StringKeyEntry* Keys() { return g_string_key_table->entries; }

}  // namespace

OZU_POINTER_VARIABLE("12.ui.language", g_language_variable, "Language", g_language_choices.guest(), 1);

LanguageFile LanguageFileOf(int32_t language) {
  // Languages 5 and 6 have no translation yet and show the default texts.
  switch (language) {
    case 3:
      return {kDefaultFileCode.host(), kSectionLanguage3.host()};
    case 4:
      return {kDefaultFileCode.host(), kSectionLanguage4.host()};
    default:
      return {kDefaultFileCode.host(), kDefaultSection.host()};
  }
}

const char* StringTable::Get(int32_t id) {
  // As unsigned, a negative id is above the limit too, so it also gets the fallback text.
  if (uint32_t(id) > uint32_t(kLastStringId)) return kStringFallbackText.host();
  StringSlot& slot = (*g_string_slots)[size_t(id)];
  slot.used = 1;
  // The pointer leads into the slot itself, so a later Load changes the text behind it.
  return slot.text;
}

int32_t StringTable::GetLanguage() { return *g_language; }

void StringTable::SelectLanguage(vos::PPCContext& ctx) {
  int32_t setting = int32_t(vos::kernel::GetSystemLanguage(ctx));
  // Settings 3 to 6 are kept and all others become 1; a setting of 2, for example, gives language
  // 1.
  int32_t language = (setting >= 3 && setting <= 6) ? setting : 1;
  *g_language = language;
  PointerVariable* variable = g_language_variable.get();
  // The registered variable mirrors g_language; its changed mark and the registry's are set only
  // when the value really differs.
  if (variable->value != language) {
    variable->value = language;
    variable->base.flags = uint32_t(variable->base.flags) | kVariableChangedFlag;
    *g_variable_registry_changed = 1;
  }
  // Load reads g_language, so this must follow the assignment above.
  Load();
}

void StringTable::Load() {
  StringSlots& slots = *g_string_slots;
  // Resets the listed slots to their key names first, so a reload leaves no text of the previous
  // language behind. An entry id of 0 ends the walk.
  for (const StringKeyEntry* e = Keys(); e->id != 0; ++e) {
    if (!InRange(e->id)) continue;
    vos::crt::ValueArgs args{uint32_t(e->key)};
    vos::crt::FormatToBufferS(slots[size_t(int32_t(e->id))].text, kStringSlotTextSize, vos::crt::kTruncate,
                              kKeyTextFormat.host(), args);
  }
  int32_t language = *g_language;
  // Language 0 stops here, with the key names as the texts.
  if (language == 0) return;
  LanguageFile file = LanguageFileOf(language);
  char name[kTextFileNameSize];
  vos::crt::ValueArgs name_args{vos::HostToGuest(file.file_code)};
  vos::crt::FormatToBufferS(name, kTextFileNameSize, vos::crt::kTruncate, kTextFileNameFormat.host(), name_args);
  TextFileReader reader;
  // Open frees whatever non-zero chunk addresses it finds in the reader, so the fields must be
  // zeroed before it.
  TextFileReader::Init(&reader);
  int32_t translated = 0;
  bool opened = TextFileReader::Open(&reader, name, file.section);
  if (opened) {
    for (const StringKeyEntry* e = Keys(); e->id != 0; ++e) {
      if (!InRange(e->id)) continue;
      uint32_t key_id = TextFileReader::FindKey(&reader, vos::GuestToHost<const char>(e->key));
      // A key id of 0 means the file does not know this key.
      if (key_id == 0) continue;
      uint32_t text = TextFileReader::GetText(&reader, key_id);
      // An empty text counts as no translation and leaves the key name in place.
      if (text == 0 || *vos::GuestToHost<be<uint16_t>>(text) == 0) continue;
      vos::crt::ValueArgs args{text};
      // The file's texts are 16-bit units and the slots hold chars, hence the wide format. Longer
      // texts are cut to fit the 512-byte slot.
      vos::crt::FormatToBufferS(slots[size_t(int32_t(e->id))].text, kStringSlotTextSize, vos::crt::kTruncate,
                                kWideTextFormat.host(), args);
      ++translated;
    }
    vos::logging::Core()->info("Texts: {} from {}, {} strings", file.section, name, translated);
  } else {
    vos::logging::Core()->warn("Texts: {} not loaded from {}; the key names stand in", file.section, name);
  }
  // Needed after a failed Open too: when the section is missing, the reader still holds the index
  // chunk.
  TextFileReader::Release(&reader);
}

// Loads again for the current language without asking the console for its setting; the used marks
// stay as they are.
void StringTable::Reload() { Load(); }

void StringTable::ReportUnused() {
  vos::crt::ValueArgs none{};
  std::string line;
  vos::crt::FormatGuest(line, kUnusedHeader.host(), none);
  vos::kernel::OutputDebugStringWrapper(line.c_str());
  int32_t count = 0;
  for (const StringKeyEntry* e = Keys(); e->id != 0; ++e) {
    // Counts key entries, not slots, so two keys that share an unused id are both reported.
    if (!InRange(e->id) || (*g_string_slots)[size_t(int32_t(e->id))].used) continue;
    vos::crt::ValueArgs args{uint32_t(e->key)};
    line.clear();
    vos::crt::FormatGuest(line, kUnusedLine.host(), args);
    vos::kernel::OutputDebugStringWrapper(line.c_str());
    ++count;
  }
  vos::crt::ValueArgs args{count};
  line.clear();
  vos::crt::FormatGuest(line, kUnusedCount.host(), args);
  vos::kernel::OutputDebugStringWrapper(line.c_str());
}

void InitStringTable() {
  for (StringSlot& slot : *g_string_slots) {
    slot.text[0] = 0;
    slot.used = 0;
  }
  auto& choices = *g_language_choices;
  // The same numbers that SelectLanguage can produce; keep the two in step.
  const int32_t languages[5] = {1, 3, 4, 5, 6};
  for (size_t i = 0; i < choices.size(); ++i) choices[i] = languages[i];
  StringKeyTable& table = *g_string_key_table;
  uint32_t entry = 0, used = 0;
  for (const AuthoredStringKey* k = kAuthoredStringKeys; k->id != 0; ++k) {
    // The length includes the ending zero: keys "AB" and "C" go to offsets 0 and 3, and used ends
    // at 5.
    size_t length = std::strlen(k->key) + 1;
    // One entry is held back for the end mark, so at most 191 keys fit in the 192 entries. An
    // overflow ends the program at start-up.
    if (entry + 1 >= kStringKeyEntries || used + length > kStringKeyNameBytes) {
      vos::logging::Core()->critical("The string key table does not fit its block");
      vos::logging::FlushLogging();
      std::exit(1);
    }
    std::memcpy(table.names + used, k->key, length);
    table.entries[entry].id = k->id;
    table.entries[entry].key = vos::HostToGuest(table.names + used);
    ++entry;
    used += uint32_t(length);
  }
  // Load and ReportUnused stop at this id of 0.
  table.entries[entry].id = 0;
  table.entries[entry].key = 0u;
}

VOS_GUEST_FUNCTION(StringTable::Get);
VOS_GUEST_FUNCTION(StringTable::GetLanguage);
VOS_GUEST_FUNCTION(StringTable::SelectLanguage);
VOS_GUEST_FUNCTION(StringTable::Load);
VOS_GUEST_FUNCTION(StringTable::Reload);
VOS_GUEST_FUNCTION(StringTable::ReportUnused);
VOS_GUEST_FUNCTION(InitStringTable);
VOS_STATIC_INITIALIZER("12.ui.string_table", InitStringTable);

}  // namespace ozu
