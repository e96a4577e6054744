/*
 * Turns the text of a stage into the list of commands in g_script_commands. Loading a stage first
 * frees the previous list, then looks up the text, cuts it into lines and handles each in turn:
 * parse, check, create the command, append it and let it read its arguments. A line that cannot be
 * used is logged and skipped, and the rest still load. The list owns its commands, which live on
 * the guest heap until the next load or the exit handler frees them.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/disc_error_hook.h"
#include "foundation/empty_text.h"
#include "foundation/key_value_record.h"
#include "foundation/named_value_table.h"
#include "spawner/scripted_mode.h"
#include "spawner/stage_script_words.h"
#include "vos/crt/startup.h"
#include "vos/crt/string.h"
#include "vos/logging/log.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(OwnedPointerArray, g_script_commands);

// ---- Owned pointer array ----

int32_t OwnedPointerArray::Reserve(OwnedPointerArray* self, uint32_t n) {
  if (self->capacity >= n) return 1;
  // A larger n would wrap the 32-bit byte count: 0x40000000 * 4 comes out as 0.
  if (n > 0x3FFFFFFFu) return 0;
  const uint32_t storage = vos::GuestNew(n * 4);
  // The old array is still in place at this point, so a failed allocation loses nothing.
  if (!storage) return 0;
  const uint32_t old = self->data;
  if (old && self->count) std::memcpy(vos::GuestToHost(storage), vos::GuestToHost(old), size_t(self->count) * 4);
  vos::GuestDelete(old);
  self->data = storage;
  self->capacity = n;
  return 1;
}

// Takes ownership of the item either way: a full list deletes it and returns 0. On success the
// result is the guest address of the slot, not of the item.
uint32_t OwnedPointerArray::PushBack(OwnedPointerArray* self, const be<uint32_t>* item) {
  if (self->count < self->capacity) {
    const uint32_t data = self->data;
    const uint32_t slot = data ? data + 4 * uint32_t(self->count) : 0;
    self->count = self->count + 1;
    if (slot) vos::StoreBE<uint32_t>(vos::GuestToHost(slot), *item);
    return slot;
  }
  vos::GuestDelete(*item);
  return 0;
}

uint32_t OwnedPointerArray::Append(OwnedPointerArray* self, const be<uint32_t>* item) {
  int32_t ok = 1;
  const uint32_t count = self->count, capacity = self->capacity;
  if (count == capacity) {
    // Growth is by half, but at least 32 slots, rounded up to a multiple of four: 0, 32, 64, 96,
    // 144, and later 324 becomes 486 and then 488. The 64-bit sum cannot wrap, so the range test
    // below sees the true size.
    uint64_t grown = uint64_t(capacity) + std::max<uint32_t>(capacity / 2, 32);
    if (grown < uint64_t(count) + 1) grown = uint64_t(count) + 1;
    grown = (grown + 3) & ~uint64_t(3);
    ok = grown <= 0xFFFFFFFFu ? Reserve(self, uint32_t(grown)) : 0;
  }
  if (ok) return PushBack(self, item);
  // As in PushBack, failure deletes the item, so the caller must not use or free it after a 0.
  vos::GuestDelete(*item);
  return 0;
}

// ---- Loader ----

namespace {
// The authored source of a stage's script, as the log names it.
std::string ScriptName(int32_t stage) {
  char name[32];
  // The stage number is padded to two digits, so stage 7 is shown as stage_07.txt.
  std::snprintf(name, sizeof(name), "stage_%02d.txt", int(stage));
  return name;
}
// A refused line as the log shows it: at most 80 characters, anything unprintable as '?'.
std::string Shown(const char* start, const char* end) {
  std::string text;
  for (const char* p = start; p < end && text.size() < 80; ++p) text += (*p >= 32 && *p < 127) ? *p : '?';
  return text;
}

// The parsed line as the shared checks read it (the texts stay in the record's pool).
StageScriptLine HostLine(KeyValueRecord* line) {
  StageScriptLine host;
  host.word = vos::GuestToHost<const char>(line->name);
  // The clamp keeps the loop inside the pairs array whatever count the record holds.
  const int32_t count = std::clamp<int32_t>(line->count, 0, KeyValueRecord::kMaxPairs);
  for (int32_t i = 0; i < count; ++i)
    host.arguments.emplace_back(vos::GuestToHost<const char>(line->pairs[i].key),
                                vos::GuestToHost<const char>(line->pairs[i].value));
  return host;
}
}  // namespace

// Frees the commands but not the array that points to them. The callers delete that themselves and
// clear the fields, as otherwise the next release would free the same blocks again.
void SpawnScript::FreeCommands(uint32_t storage, uint32_t count) {
  if (!storage) return;
  for (uint32_t i = 0; i < count; ++i) vos::GuestDelete(vos::LoadBE<uint32_t>(vos::GuestToHost(storage + 4 * i)));
}

void SpawnScript::LoadForStage(vos::PPCContext& ctx, int32_t stage) {
  // An override of -1 means none; any other value replaces the requested stage, also in the log
  // messages.
  if (g_stage_script_override->value != -1) stage = g_stage_script_override->value;
  OwnedPointerArray& list = *g_script_commands;
  if (list.count) FreeCommands(list.data, list.count);
  vos::GuestDelete(list.data);
  list.data = 0u;
  list.count = 0u;
  list.capacity = 0u;

  vos::GuestLocal<RecordHandle> handle(ctx);
  NamedValueTable::FindById(handle.get(), uint32_t(stage));
  const uint32_t field = handle->Resolve();
  // A record without a text has no commands. The record loader ends every text inside its block with a zero byte.
  const uint32_t text = field ? vos::LoadBE<uint32_t>(vos::GuestToHost(field + offsetof(IdRecord, text))) : 0u;
  if (text) LoadText(ctx, vos::GuestToHost<const char>(text), stage);
  if (list.count == 0)
    vos::logging::Core()->warn("Stage script {}: no command; the stage counts as cleared once the arena is empty",
                               ScriptName(stage));
}

void SpawnScript::LoadText(vos::PPCContext& ctx, const char* text, int32_t stage) {
  const char* p = text;
  int32_t line_number = 1;
  int64_t asked = 0;  // what the commands loaded so far make over the stage's life
  while (*p) {
    const char* start = p;
    while (*p && *p != '\r' && *p != '\n' && *p != ';') ++p;
    // The command text stops at the first semicolon. The rest up to the line break is a comment,
    // which is stepped over and never reaches the parser.
    const char* end = p;
    while (*p && *p != '\r' && *p != '\n') ++p;
    // A run of breaks is consumed at once, so blank lines between commands are not passed on, yet
    // each still counts towards the logged line number. CR LF CR LF adds 2.
    int32_t breaks = 0;
    // CR LF is one break; lone CRs and LFs are one each.
    while (*p == '\r' || *p == '\n') {
      if (*p == '\r' && p[1] == '\n') ++p;
      ++p;
      ++breaks;
    }
    // Load returns nothing, so a change in the count is the sign that the line became a command,
    // which is then the last in the list.
    const uint32_t before = g_script_commands->count;
    Load(ctx, start, end, stage, line_number);
    if (g_script_commands->count != before) {
      const uint32_t command =
          vos::LoadBE<uint32_t>(vos::GuestToHost(g_script_commands->data + 4 * (g_script_commands->count - 1)));
      // The command has read its arguments by now, so its count reflects them. The total is
      // checked after every command so that the message can name the line that passed the limit;
      // reaching the limit exactly is allowed.
      asked += ScriptCommand::CallGetCount(ctx, vos::GuestToHost<ScriptCommand>(command));
      if (asked > kStageSpawnLimit) {
        vos::logging::Core()->critical(
            "Stage script {}, line {}: the stage asks for {} enemies by this line, more than the {} a stage may "
            "have; the stage cannot be played",
            ScriptName(stage), line_number, asked, kStageSpawnLimit);
        RaiseDiscError();
      }
    }
    line_number += breaks;
  }
}

void SpawnScript::Load(vos::PPCContext& ctx, const char* start, const char* end, int32_t stage, int32_t line_number) {
  vos::GuestLocal<KeyValueRecord> line(ctx);
  line->name = kEmptyText.guest();
  line->count = 0;
  line->pool_used = 0;
  if (!KeyValueRecord::Parse(line.get(), start, end)) {
    vos::logging::Core()->warn("Stage script {}, line {}: cannot be read, skipped: \"{}\"", ScriptName(stage),
                               line_number, Shown(start, end));
    return;
  }
  const char* word = vos::GuestToHost<const char>(line->name);
  if (!*word) {
    // Blank and comment lines hold nothing; anything else is a line the script meant and the game cannot read.
    if (std::any_of(start, end, [](char c) { return !vos::crt::IsSpace(uint8_t(c)); }))
      vos::logging::Core()->warn("Stage script {}, line {}: no command word, skipped: \"{}\"", ScriptName(stage),
                                 line_number, Shown(start, end));
    return;
  }
  const StageScriptLine host = HostLine(line.get());
  // A problem found here drops the line before any command exists, so there is nothing to release.
  if (std::string problem = StageLineValueProblem(host); !problem.empty()) {
    vos::logging::Core()->warn("Stage script {}, line {}: {}, skipped: \"{}\"", ScriptName(stage), line_number,
                               problem, Shown(start, end));
    return;
  }
  vos::GuestLocal<be<uint32_t>> command(ctx);
  *command = ScriptCommand::Create(word);
  if (!*command) {
    vos::logging::Core()->warn("Stage script {}, line {}: no command \"{}\", skipped", ScriptName(stage),
                               line_number, Shown(word, word + std::strlen(word)));
    return;
  }
  // From here on the list owns the command. On failure it has already been deleted, which is why
  // the message uses the word from the parsed line and not the command.
  if (!OwnedPointerArray::Append(g_script_commands.get(), command.get())) {
    vos::logging::Core()->warn("Stage script {}, line {}: no room for command \"{}\", skipped", ScriptName(stage),
                               line_number, Shown(word, word + std::strlen(word)));
    return;
  }
  // Unlike the value check above, these problems are only reported: the command stays in the list
  // and still reads the line.
  for (const StageLineProblem& problem : StageLineProblems(host))
    vos::logging::Core()->warn("Stage script {}, line {}: {}: \"{}\"", ScriptName(stage), line_number,
                               problem.what, Shown(start, end));
  // Parsing comes last, so a command that found no room is never parsed. The record it reads is
  // local to this call.
  ScriptCommand::CallParse(ctx, vos::GuestToHost<ScriptCommand>(*command), line.get());
}

// Works on an empty list too, since FreeCommands returns at once when there is no storage. The
// cleared fields leave a valid empty list behind.
void SpawnScript::FreeAtExit() {
  OwnedPointerArray& list = *g_script_commands;
  FreeCommands(list.data, list.count);
  vos::GuestDelete(list.data);
  list.data = 0u;
  list.count = 0u;
  list.capacity = 0u;
}

namespace {
// Runs as a static initialiser and registers the release by its guest address, so the last stage's
// commands are freed at exit.
void RegisterScriptRelease() { vos::crt::Atexit(vos::GuestAddressOf<&SpawnScript::FreeAtExit>()); }
}  // namespace

VOS_GUEST_FUNCTION(OwnedPointerArray::Reserve);
VOS_GUEST_FUNCTION(OwnedPointerArray::PushBack);
VOS_GUEST_FUNCTION(OwnedPointerArray::Append);
VOS_GUEST_FUNCTION(SpawnScript::FreeCommands);
VOS_GUEST_FUNCTION(SpawnScript::LoadForStage);
VOS_GUEST_FUNCTION(SpawnScript::Load);
VOS_GUEST_FUNCTION(SpawnScript::LoadText);
VOS_GUEST_FUNCTION(SpawnScript::FreeAtExit);
VOS_GUEST_FUNCTION(RegisterScriptRelease);
VOS_STATIC_INITIALIZER("08.spawner.script_release", RegisterScriptRelease);

}  // namespace ozu
