/*
 * Stands in for the sound engine by placing small guest objects whose vtables lead to the host
 * functions below. Install creates the engine and its manager and points g_cue_engine at the
 * engine; the manager then makes definitions on request. Most of these functions append an
 * EngineCall to g_calls, and the CueDouble readers filter that list. All state is static and holds
 * guest addresses, so Install must run in the active machine before anything calls through the
 * double.
 */
#include "support/cue_double.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "cue/cue_banks.h"
#include "sound/api/object_manager.h"
#include "sound/core/sound_engine.h"
#include "sound/objects/locked_object.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu::test {

// Declared early because DManagerLoad writes this table's address into new definitions, while the
// table itself is built further down from functions that follow DManagerLoad.
extern vos::GuestVTable kDoubleDefinitionVTable;

namespace {

std::vector<EngineCall> g_calls;
std::map<uint32_t, float> g_variables;
// Keyed by file name and filled by tests. g_made leads from a definition's guest address to a key
// in this map.
std::map<std::string, DoubleDefinition> g_definitions;
// The definitions made by the manager, by guest address: their file name.
std::map<uint32_t, std::string> g_made;
// Both are zero until Install runs.
uint32_t g_engine = 0, g_manager = 0;

// Appends one record, so g_calls stays in call order. Arguments left out are stored as zero or as
// empty text.
void Note(const char* op, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0, float value = 0.0f,
          std::string text = {}) {
  g_calls.push_back({op, a, b, c, d, value, std::move(text)});
}

// The engine's slots.
uint32_t DEngineManager(uint32_t self) { return g_manager; }
uint32_t DEngineSetParameter(uint32_t self, uint32_t handle, uint32_t instance, float value) {
  Note("SetParameter", handle, instance, 0, 0, value);
  return 1;
}
float DEngineGetVariable(uint32_t self, uint32_t handle, uint32_t instance) {
  // The read is noted even when no value is set. The lookup uses find, so reading an unknown
  // handle does not add it to the map.
  Note("GetVariable", handle, instance);
  auto it = g_variables.find(handle);
  return it == g_variables.end() ? 0.0f : it->second;
}
uint32_t DEnginePlayCue(uint32_t self, uint32_t handle, uint32_t instance) {
  Note("PlayCue", handle, instance);
  return 1;
}
void DEngineSetReverb(uint32_t self, uint32_t record, uint32_t bus) {
  // Here a is the guest address of the record and b is the bus.
  EngineCall call{"SetReverb", record, bus};
  // The record's twelve words, kept as they were sent (integers in a..d of the first four, all in `text`).
  call.text.assign(vos::GuestToHost<const char>(record), 48);
  g_calls.push_back(std::move(call));
}
void DEngineService(uint32_t self) { Note("Service"); }
void DEngineStart(uint32_t self) { Note("Start"); }
void DEngineConnect(uint32_t self, uint32_t instance, uint32_t handle) { Note("ConnectToOutput", instance, handle); }
void DEngineConnectAux(uint32_t self, uint32_t instance, uint32_t handle, uint32_t index) {
  Note("ConnectAuxToOutput", instance, handle, index);
}
// Serves all six file hook slots, so the record tells which hook was passed but not which slot
// received it.
void DEngineHook(uint32_t self, uint32_t hook) { Note("SetFileHook", hook); }
// Fills the engine slots without a function of their own. An unexpected call is answered with 0
// and still leaves an "Other" entry.
uint32_t DEngineOther(uint32_t self) {
  Note("Other");
  return 0;
}

// The manager's slots.
uint32_t DManagerLoad(uint32_t self, uint32_t file, uint32_t name, uint32_t system, uint32_t period) {
  // A null file address is read as an empty name. The call is noted before the lookup, so failed
  // loads appear in the record as well.
  const std::string text = file ? vos::GuestToHost<const char>(file) : "";
  Note("LoadDefinition", name, system, period, 0, 0.0f, text);
  if (!g_definitions.count(text)) return 0;
  // Each load makes a new object, so loading one file twice gives two addresses that share one
  // DoubleDefinition.
  const uint32_t definition = vos::GuestNew(16);
  *vos::GuestToHost<vos::be<uint32_t>>(definition) = kDoubleDefinitionVTable.guest();
  g_made[definition] = text;
  return definition;
}
// Only notes the request. The object and its g_made entry stay until the next Install clears the
// map.
uint32_t DManagerDestroy(uint32_t self, uint32_t definition) {
  Note("DestroyBank", definition);
  return 0;
}
uint32_t DManagerPause(uint32_t self, uint32_t instance, uint32_t paused) {
  // Only the low byte of the guest register counts as the flag, so 0x100 is noted as 0 and 0x101
  // as 1.
  Note("SetPaused", instance, paused & 0xFF);
  return 1;
}
uint32_t DManagerConnectMain(uint32_t self, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  Note("ConnectMain", a, b, c, d);
  return 1;
}
uint32_t DManagerConnectAux(uint32_t self, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  Note("ConnectAux", a, b, c, d);
  return 1;
}
uint32_t DManagerDisconnectMain(uint32_t self, uint32_t a, uint32_t b) {
  Note("DisconnectMain", a, b);
  return 1;
}
uint32_t DManagerDisconnectAux(uint32_t self, uint32_t a, uint32_t b) {
  Note("DisconnectAux", a, b);
  return 1;
}

// The definitions' slots.
const DoubleDefinition* Spec(uint32_t self) {
  auto it = g_made.find(self);
  if (it == g_made.end()) return nullptr;
  auto found = g_definitions.find(it->second);
  return found == g_definitions.end() ? nullptr : &found->second;
}
// Leaves no record, unlike Play and Stop. It answers 0 both for an unknown object and for a
// definition whose instance is 0.
uint32_t DDefCreateInstance(uint32_t self) {
  const DoubleDefinition* spec = Spec(self);
  return spec ? spec->instance : 0u;
}
uint32_t DDefPlay(uint32_t self, uint32_t instance) {
  Note("Play", self, instance);
  return 1;
}
uint32_t DDefStop(uint32_t self, uint32_t instance) {
  Note("Stop", self, instance);
  return 1;
}
// Builds a key from kind and name, such as "cue:" plus the guest string. A null name, an unknown
// object and a missing key all answer 0, and no find is recorded.
uint32_t Find(uint32_t self, const char* kind, uint32_t name) {
  const DoubleDefinition* spec = Spec(self);
  if (!spec || !name) return 0;
  auto it = spec->handles.find(std::string(kind) + ":" + vos::GuestToHost<const char>(name));
  return it == spec->handles.end() ? 0u : it->second;
}
uint32_t DDefFindCue(uint32_t self, uint32_t name) { return Find(self, "cue", name); }
uint32_t DDefFindParameter(uint32_t self, uint32_t name) { return Find(self, "parameter", name); }
uint32_t DDefFindVariable(uint32_t self, uint32_t name) { return Find(self, "variable", name); }
uint32_t DDefFindInput(uint32_t self, uint32_t name) { return Find(self, "input", name); }
uint32_t DDefFindOutput(uint32_t self, uint32_t name) { return Find(self, "output", name); }
// Unlike DEngineOther, this leaves no trace when an unlisted definition slot is called.
uint32_t DDefOther(uint32_t self) { return 0; }

}  // namespace
}  // namespace ozu::test

// The functions live in an unnamed namespace, but qualified lookup through ozu::test:: still finds
// them from global scope.
VOS_GUEST_FUNCTION(ozu::test::DEngineManager);
VOS_GUEST_FUNCTION(ozu::test::DEngineSetParameter);
VOS_GUEST_FUNCTION(ozu::test::DEngineGetVariable);
VOS_GUEST_FUNCTION(ozu::test::DEnginePlayCue);
VOS_GUEST_FUNCTION(ozu::test::DEngineSetReverb);
VOS_GUEST_FUNCTION(ozu::test::DEngineService);
VOS_GUEST_FUNCTION(ozu::test::DEngineStart);
VOS_GUEST_FUNCTION(ozu::test::DEngineConnect);
VOS_GUEST_FUNCTION(ozu::test::DEngineConnectAux);
VOS_GUEST_FUNCTION(ozu::test::DEngineHook);
VOS_GUEST_FUNCTION(ozu::test::DEngineOther);
VOS_GUEST_FUNCTION(ozu::test::DManagerLoad);
VOS_GUEST_FUNCTION(ozu::test::DManagerDestroy);
VOS_GUEST_FUNCTION(ozu::test::DManagerPause);
VOS_GUEST_FUNCTION(ozu::test::DManagerConnectMain);
VOS_GUEST_FUNCTION(ozu::test::DManagerConnectAux);
VOS_GUEST_FUNCTION(ozu::test::DManagerDisconnectMain);
VOS_GUEST_FUNCTION(ozu::test::DManagerDisconnectAux);
VOS_GUEST_FUNCTION(ozu::test::DDefCreateInstance);
VOS_GUEST_FUNCTION(ozu::test::DDefPlay);
VOS_GUEST_FUNCTION(ozu::test::DDefStop);
VOS_GUEST_FUNCTION(ozu::test::DDefFindCue);
VOS_GUEST_FUNCTION(ozu::test::DDefFindParameter);
VOS_GUEST_FUNCTION(ozu::test::DDefFindVariable);
VOS_GUEST_FUNCTION(ozu::test::DDefFindInput);
VOS_GUEST_FUNCTION(ozu::test::DDefFindOutput);
VOS_GUEST_FUNCTION(ozu::test::DDefOther);

namespace ozu::test {

namespace {
using vos::GuestEntry;

std::vector<vos::PPCFunc*> EngineTable() {
  // Every slot starts with the fallback, so none is empty, and the lines below replace the ones
  // the double handles.
  std::vector<vos::PPCFunc*> t(size_t(SoundEngineSlot::kCount), &GuestEntry<&DEngineOther>);
  auto set = [&](SoundEngineSlot s, vos::PPCFunc* f) { t[size_t(s)] = f; };
  set(SoundEngineSlot::kStart, &GuestEntry<&DEngineStart>);
  set(SoundEngineSlot::kGetObjectManager, &GuestEntry<&DEngineManager>);
  set(SoundEngineSlot::kConnectToOutput, &GuestEntry<&DEngineConnect>);
  set(SoundEngineSlot::kConnectAuxToOutput, &GuestEntry<&DEngineConnectAux>);
  for (auto s : {SoundEngineSlot::kSetFileOpenHook, SoundEngineSlot::kSetFileReadHook, SoundEngineSlot::kSetFileSeekHook,
                 SoundEngineSlot::kSetFileWriteHook, SoundEngineSlot::kSetFileCloseHook, SoundEngineSlot::kSetFileSizeHook})
    set(s, &GuestEntry<&DEngineHook>);
  set(SoundEngineSlot::kSetParameter, &GuestEntry<&DEngineSetParameter>);
  set(SoundEngineSlot::kGetVariable, &GuestEntry<&DEngineGetVariable>);
  set(SoundEngineSlot::kPlayCue, &GuestEntry<&DEnginePlayCue>);
  set(SoundEngineSlot::kSetReverb, &GuestEntry<&DEngineSetReverb>);
  set(SoundEngineSlot::kService, &GuestEntry<&DEngineService>);
  return t;
}

std::vector<vos::PPCFunc*> DefinitionTable() {
  using S = LockedObjectSlot;
  std::vector<vos::PPCFunc*> t(size_t(S::Count), &GuestEntry<&DDefOther>);
  t[size_t(S::CreateInstance)] = &GuestEntry<&DDefCreateInstance>;
  t[size_t(S::Play)] = &GuestEntry<&DDefPlay>;
  t[size_t(S::Stop)] = &GuestEntry<&DDefStop>;
  // The slot names differ from the key prefixes: triggers are looked up as "cue:", float
  // parameters as "parameter:" and output values as "variable:".
  t[size_t(S::FindTrigger)] = &GuestEntry<&DDefFindCue>;
  t[size_t(S::FindFloatParameter)] = &GuestEntry<&DDefFindParameter>;
  t[size_t(S::FindOutputValue)] = &GuestEntry<&DDefFindVariable>;
  // The four input slots share one function, as do the four output slots below. The name alone
  // picks the handle, whichever slot was used.
  for (auto s : {S::FindAudioInput1, S::FindAudioInput2, S::FindAudioInput5, S::FindAudioInput6})
    t[size_t(s)] = &GuestEntry<&DDefFindInput>;
  for (auto s : {S::FindAudioOutput1, S::FindAudioOutput2, S::FindAudioOutput5, S::FindAudioOutput6})
    t[size_t(s)] = &GuestEntry<&DDefFindOutput>;
  return t;
}

vos::GuestVTable kDoubleEngineVTable("kDoubleEngineVTable", EngineTable());
// Filled by position: index 0 is the fallback, 1 loads, 2 destroys, 3 pauses, and 4 to 7 connect
// and disconnect. The order must match the slots that callers use.
vos::GuestVTable kDoubleManagerVTable("kDoubleManagerVTable",
                                      {&GuestEntry<&DEngineOther>, &GuestEntry<&DManagerLoad>,
                                       &GuestEntry<&DManagerDestroy>, &GuestEntry<&DManagerPause>,
                                       &GuestEntry<&DManagerConnectMain>, &GuestEntry<&DManagerConnectAux>,
                                       &GuestEntry<&DManagerDisconnectMain>, &GuestEntry<&DManagerDisconnectAux>});
}  // namespace

// Stands outside the unnamed namespace so that it is the same object as the extern declaration
// near the top.
vos::GuestVTable kDoubleDefinitionVTable("kDoubleDefinitionVTable", DefinitionTable());

void CueDouble::Install(int32_t bank) {
  // The statics outlive a test's guest machine. Without this, an old address in g_made could match
  // a new object.
  g_calls.clear();
  g_variables.clear();
  g_definitions.clear();
  g_made.clear();
  // Only the first word of each object, its vtable address, is written here.
  g_engine = vos::GuestNew(16);
  g_manager = vos::GuestNew(16);
  *vos::GuestToHost<vos::be<uint32_t>>(g_engine) = kDoubleEngineVTable.guest();
  *vos::GuestToHost<vos::be<uint32_t>>(g_manager) = kDoubleManagerVTable.guest();
  *g_cue_engine = g_engine;
  // Empties every bank record first, so at most the chosen one holds handles afterwards.
  std::memset(g_cue_banks.get(), 0, sizeof(CueBanks));
  // A bank out of range, such as -1, still leaves a working engine and manager, only with no bank
  // filled.
  if (bank < 0 || bank >= kCueBankCount) return;
  CueBankRecord* r = CueBank(bank);
  // A definition of its own, so that anything calling through the bank object reaches the double.
  g_definitions["(installed)"] = DoubleDefinition{{}, kDoubleInstance + uint32_t(bank)};
  const uint32_t definition = vos::GuestNew(16);
  *vos::GuestToHost<vos::be<uint32_t>>(definition) = kDoubleDefinitionVTable.guest();
  // Registering the address lets Spec find the entry added above, so CreateInstance on this bank
  // answers the same instance that the record holds.
  g_made[definition] = "(installed)";
  r->bank = definition;
  r->instance = kDoubleInstance + uint32_t(bank);
  // For bank 7, cue 3 gets 0x100000 + 7 * 0x1000 + 3 = 0x107003. The readers below take the id
  // back from the low twelve bits, so ids must stay under 0x1000.
  for (int32_t id = 0; id < kCueCount; ++id) r->cue[id] = DoubleHandle(kDoubleCueHandle, bank, id);
  for (int32_t id = 0; id < kSoundParameterCount; ++id) r->parameter[id] = DoubleHandle(kDoubleParameterHandle, bank, id);
  for (int32_t id = 0; id < kSoundVariableCount; ++id) r->variable[id] = DoubleHandle(kDoubleVariableHandle, bank, id);
}

// Drops only the recorded calls. Variables, definitions and the installed objects stay in use.
void CueDouble::Clear() { g_calls.clear(); }

void ClearRecordedCalls() { CueDouble::Clear(); }
// Returns the live list: later calls appear in it, and an added call can invalidate references to
// its elements.
const std::vector<EngineCall>& CueDouble::Calls() { return g_calls; }

// Returns copies, which stay valid after Clear or further calls.
std::vector<EngineCall> CueDouble::CallsOf(const std::string& op) {
  std::vector<EngineCall> out;
  for (const EngineCall& c : g_calls)
    if (c.op == op) out.push_back(c);
  return out;
}

// Keeps only handles from 0x100000 up to 0x1FFFFF, so a cue handle outside that range is skipped.
// 0x107003 gives 3; the bank number is dropped.
std::vector<int64_t> CueDouble::Cues() {
  std::vector<int64_t> out;
  for (const EngineCall& c : g_calls)
    if (c.op == "PlayCue" && c.a >= kDoubleCueHandle && c.a < kDoubleParameterHandle) out.push_back(c.a & 0xFFF);
  return out;
}

float CueDouble::LastParameter(int32_t id) {
  // The scan runs through the whole list, so a later value replaces an earlier one, whichever bank
  // it was sent to. NaN equals nothing, so comparing it with an expected number fails when no
  // value was sent.
  float value = std::numeric_limits<float>::quiet_NaN();
  for (const EngineCall& c : g_calls)
    if (c.op == "SetParameter" && c.a >= kDoubleParameterHandle && c.a < kDoubleVariableHandle &&
        int32_t(c.a & 0xFFF) == id)
      value = c.value;
  return value;
}

// Returned for writing, so a test can set the value that a later GetVariable call answers.
std::map<uint32_t, float>& CueDouble::Variables() { return g_variables; }
std::map<std::string, DoubleDefinition>& CueDouble::Definitions() { return g_definitions; }
uint32_t CueDouble::EngineAddress() { return g_engine; }
uint32_t CueDouble::ManagerAddress() { return g_manager; }

}  // namespace ozu::test
