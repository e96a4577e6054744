/*
 * Brings the sound engine up, loads each cue bank into its record and wires the banks' outputs
 * into the master bank, whose instance is then connected to the engine's outputs. Loading a bank
 * creates and plays one instance, then resolves the names of three shared tables into handles
 * stored by id, so a later query only tests an array slot. Engine, manager and banks are reached
 * by guest address through virtual slots. The master has to be loaded before the others, because
 * their ports are linked to its instance. Unloading cuts the links first, then stops each instance
 * and destroys its bank.
 */
#include "cue/cue_banks.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "cue/cue_playback.h"
#include "cue/reverb_bridge.h"
#include "cue/title_file.h"
#include "foundation/debug_print.h"
#include "sound/api/object_manager.h"
#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/core/sound_constants.h"
#include "sound/core/sound_engine.h"
#include "sound/core/sound_system.h"
#include "sound/objects/locked_object.h"
#include "vos/kernel/system_library.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(CueBanks, g_cue_banks);
// Zero when the engine could not be created. InitSound and ReloadCueBanks test for that; the load,
// connect and manager calls below them use the address without testing it again.
VOS_GUEST_GLOBAL(be<uint32_t>, g_cue_engine);

namespace {

using OM = SoundObjectManagerSlot;
using ES = SoundEngineSlot;
using LS = LockedObjectSlot;

// The names are kept as guest text because the virtual calls that take them expect guest
// addresses, not host pointers.
VOS_GUEST_TEXT(kSoundFolderText, kSoundDataFolder);
VOS_GUEST_TEXT(kMasterBankText, kMasterBankName);
VOS_GUEST_TEXT(kMasterSecondText, kMasterSecondName);
VOS_GUEST_TEXT(kMasterOutputText, kMasterOutputName);
VOS_GUEST_TEXT(kMasterLowFrequencyOutputText, kMasterLowFrequencyOutputName);
VOS_GUEST_TEXT(kMasterAuxOutputText, kMasterAuxOutputName);
VOS_GUEST_TEXT(kInterfaceBankText, kInterfaceBankName);
VOS_GUEST_TEXT(kInterfaceSecondText, kInterfaceSecondName);
VOS_GUEST_TEXT(kInterfaceOutputText, kInterfaceOutputName);
VOS_GUEST_TEXT(kInterfaceInputText, kInterfaceInputName);
VOS_GUEST_TEXT(kMusicBankText, kMusicBankName);
VOS_GUEST_TEXT(kMusicSecondText, kMusicSecondName);
VOS_GUEST_TEXT(kMusicOutputText, kMusicOutputName);
VOS_GUEST_TEXT(kMusicInputText, kMusicInputName);
VOS_GUEST_TEXT(kMusicAuxOutputText, kMusicAuxOutputName);
VOS_GUEST_TEXT(kMusicAuxInputText, kMusicAuxInputName);
VOS_GUEST_TEXT(kNumberedSecondText, kNumberedSecondName);
VOS_GUEST_TEXT(kMissingCueFormat, "Sound cue %s is in no bank");
VOS_GUEST_TEXT(kMissingParameterFormat, "Sound parameter %s is in no bank");
VOS_GUEST_TEXT(kMissingVariableFormat, "Sound variable %s is in no bank");
// No longer than the text it replaced: the guest layout (and every replay's state hash) stays as it is.
VOS_GUEST_TEXT(kBankNotLoadedFormat, "Cue bank %s did not load: the game plays without %s");
// What the player misses without each record's bank (by record index).
constexpr const char* kBankLoss[kCueBankCount] = {
    "the ship's sounds (its weapons, pickups and rewards)", "the round, scoring and zone sounds",
    "the sounds and announcer of Stages", "the sounds of the first enemy family",
    "the sounds of the second enemy family", "its ambience", "music",
    "its menu, start-up and achievement sounds", "sound: every bank plays through the master bank"};

uint32_t Engine() { return *g_cue_engine; }

// The record's position in the bank array picks the wording: record 6 gives "music". A record
// outside the array gets the general phrase instead of an index past the table.
void ReportBankNotLoaded(vos::PPCContext& ctx, CueBankRecord* record, uint32_t bank_name) {
  const ptrdiff_t index = record - CueBank(0);
  const std::string_view loss = index >= 0 && index < kCueBankCount ? kBankLoss[index] : "the sounds of this bank";
  // The phrase is copied to guest memory because the format's second %s takes a guest address. The
  // extra byte holds the terminator, which a string_view does not count. The copy lasts only as
  // long as this frame.
  vos::GuestStackFrame text(ctx, uint32_t(loss.size() + 1));
  std::memcpy(text.host(), loss.data(), loss.size());
  text.host<char>()[loss.size()] = 0;
  SoundLossF(ctx, kBankNotLoadedFormat.host(), bank_name, text.guest());
}
// Asks the engine on each call, so it must not be reached while the engine address is zero.
uint32_t Manager(vos::PPCContext& ctx) { return CallVirtual<uint32_t>(ctx, Engine(), ES::kGetObjectManager); }

// Bounded formatting of a name template with its bank number: the first "%d" becomes n; the result is cut to
// the buffer. A template without "%d" is copied as it stands.
void FormatName(char* out, size_t size, std::string_view pattern, int32_t n) {
  // Sixteen bytes hold any 32-bit value: the longest, -2147483648, takes 11 characters and the
  // terminator.
  char number[16];
  std::snprintf(number, sizeof(number), "%d", n);
  std::string text;
  const size_t at = pattern.find("%d");
  if (at == std::string_view::npos) {
    text = pattern;
  } else {
    // The + 2 steps over the two characters of "%d": "a%db" with n = 12 becomes "a12b". A second
    // "%d" would stay in the text.
    text.append(pattern.substr(0, at)).append(number).append(pattern.substr(at + 2));
  }
  // The size must be at least 1, since size - 1 would wrap around at 0. A buffer of 8 keeps at
  // most 7 characters, and the terminator is written in either case.
  const size_t length = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), length);
  out[length] = 0;
}

// A guest buffer of the names of numbered bank n: file, output, input, aux output, aux input.
struct NumberedNames {
  char bank[kBankNameBytes];
  char output[kLinkNameBytes];
  char input[kLinkNameBytes];
  char aux_output[kLinkNameBytes];
  char aux_input[kLinkNameBytes];
};

// Here n counts from 1, while the matching record is n - 1. Loading and unloading both build their
// names here from the same n, so an output is disconnected under the name it was connected with.
void FormatNumbered(NumberedNames* names, int32_t n) {
  FormatName(names->bank, sizeof(names->bank), kNumberedBankTemplate, n);
  FormatName(names->output, sizeof(names->output), kNumberedOutputTemplate, n);
  FormatName(names->input, sizeof(names->input), kNumberedInputTemplate, n);
  FormatName(names->aux_output, sizeof(names->aux_output), kNumberedAuxOutputTemplate, n);
  FormatName(names->aux_input, sizeof(names->aux_input), kNumberedAuxInputTemplate, n);
}

// Only for pointers into guest memory, such as the fields of a GuestLocal; an ordinary host stack
// address has no guest counterpart.
uint32_t G(const void* p) { return vos::HostToGuest(p); }

// The id, not the entry's position, selects the slot: a first entry with id 5 fills handles[5].
// The walk ends at the first entry without a name or after N entries. Slots whose id is not in the
// table are left as they were, and if two entries share an id the later one wins.
template <size_t N>
void ResolveTable(vos::PPCContext& ctx, const NameTable<N>& table, be<uint32_t>* handles, int32_t limit,
                  uint32_t (*find)(vos::PPCContext&, uint32_t, uint32_t), uint32_t bank) {
  for (size_t i = 0; i < N && table.entries[i].name; ++i) {
    const int32_t id = table.entries[i].id;
    // The tables are fixed data within range; an id outside would write past the record.
    if (id < 0 || id >= limit) continue;
    handles[id] = find(ctx, bank, table.entries[i].name);
  }
}

// The search order of the queries: the master, the interface, the music, then the numbered banks.
constexpr int32_t kQueryOrder[kCueBankCount] = {8, 7, 6, 0, 1, 2, 3, 4, 5};

}  // namespace

namespace cue_bank {
// As with the other wrappers here, the call goes through the bank's own virtual table, so the bank
// must be a loaded definition and not zero.
uint32_t CreateInstance(vos::PPCContext& ctx, uint32_t bank) {
  return CallVirtual<uint32_t>(ctx, bank, LS::CreateInstance);
}
// The bank's instance plays from now on: its triggers, parameters and ports work while it is playing.
void Activate(vos::PPCContext& ctx, uint32_t bank, uint32_t instance) {
  CallVirtual<uint32_t>(ctx, bank, LS::Play, instance);
}
// Stopped, the instance goes back to its definition in the engine's next service pass.
void ReleaseInstance(vos::PPCContext& ctx, uint32_t bank, uint32_t instance) {
  CallVirtual<uint32_t>(ctx, bank, LS::Stop, instance);
}
// A zero result means the bank has no such cue; HasCue relies on that reading of the stored
// handle.
uint32_t FindCue(vos::PPCContext& ctx, uint32_t bank, uint32_t name) {
  return CallVirtual<uint32_t>(ctx, bank, LS::FindTrigger, name);
}
uint32_t FindParameter(vos::PPCContext& ctx, uint32_t bank, uint32_t name) {
  return CallVirtual<uint32_t>(ctx, bank, LS::FindFloatParameter, name);
}
uint32_t FindVariable(vos::PPCContext& ctx, uint32_t bank, uint32_t name) {
  return CallVirtual<uint32_t>(ctx, bank, LS::FindOutputValue, name);
}
uint32_t FindInput(vos::PPCContext& ctx, uint32_t bank, uint32_t name) {
  return CallVirtual<uint32_t>(ctx, bank, LS::FindAudioInput1, name);
}
uint32_t FindOutput(vos::PPCContext& ctx, uint32_t bank, uint32_t name) {
  return CallVirtual<uint32_t>(ctx, bank, LS::FindAudioOutput1, name);
}
// Uses the same lookup slot as FindInput. What makes a port auxiliary is the name asked for and
// the ConnectAux call that then receives the handle.
uint32_t FindAuxInput(vos::PPCContext& ctx, uint32_t bank, uint32_t name) {
  return CallVirtual<uint32_t>(ctx, bank, LS::FindAudioInput1, name);
}
uint32_t FindAuxOutput(vos::PPCContext& ctx, uint32_t bank, uint32_t name) {
  return CallVirtual<uint32_t>(ctx, bank, LS::FindAudioOutput1, name);
}
}  // namespace cue_bank

// A null record, an id outside the table and an unresolved handle all answer false. The range test
// stands before the array read, so callers may pass an id they have not checked.
bool CueBankRecord::HasCue(const CueBankRecord* self, int32_t id) {
  return self && id >= 0 && id < kCueCount && self->cue[id] != 0u;
}
bool CueBankRecord::HasParameter(const CueBankRecord* self, int32_t id) {
  return self && id >= 0 && id < kSoundParameterCount && self->parameter[id] != 0u;
}
bool CueBankRecord::HasVariable(const CueBankRecord* self, int32_t id) {
  return self && id >= 0 && id < kSoundVariableCount && self->variable[id] != 0u;
}

// The answer is only yes or no, so the search order affects how soon the loop ends and not the
// result.
bool AnyBankHasCue(int32_t id) {
  for (int32_t b : kQueryOrder)
    if (CueBankRecord::HasCue(CueBank(b), id)) return true;
  return false;
}
bool AnyBankHasParameter(int32_t id) {
  for (int32_t b : kQueryOrder)
    if (CueBankRecord::HasParameter(CueBank(b), id)) return true;
  return false;
}
bool AnyBankHasVariable(int32_t id) {
  for (int32_t b : kQueryOrder)
    if (CueBankRecord::HasVariable(CueBank(b), id)) return true;
  return false;
}

// InitSound reports no result, so the slots are cleared and both cues are requested even when no
// engine was created. The banks come first because a cue's handles exist only after loading.
void StartSound(vos::PPCContext& ctx) {
  InitSound(ctx);
  ClearCueSlots();
  PlaySoundCue(kCueStartup);
  PlaySoundCue(kCueStartupHum);
}

// The order matters: the engine exists before the system object, and the file hooks and search
// path are set before the first bank is loaded. Without an engine it returns before anything else
// is made.
void InitSound(vos::PPCContext& ctx) {
  {
    vos::GuestLocal<SoundEngineParams> params(ctx);
    // Fields not assigned below therefore reach the engine as zero. The block itself lives only
    // until the engine has been created.
    std::memset(vos::LiveGuestToHost(params.guest()), 0, sizeof(SoundEngineParams));
    params->ring_bytes = kGameRingBytes;
    params->aux_stream_count = 1u;
    params->scratch_bytes = kGameScratchBytes;
    params->flag = 1;
    SoundEngine* engine = SoundEngineCreate(ctx, params.get());
    *g_cue_engine = engine ? vos::HostToGuest(engine) : 0u;
  }
  const uint32_t engine = Engine();
  if (!engine) return;  // the layer stays silent
  // This object may be missing too: the global is then zero, the search path is skipped and
  // LoadCueBank passes that zero on to the manager.
  SoundSystemObject* system = SoundSystemObject::Create(ctx);
  *g_sound_system = system ? vos::HostToGuest(system) : 0u;
  CallVirtual<void>(ctx, engine, ES::kStart);
  // The hooks are handed over as guest addresses, and all six are in place before any bank file is
  // requested.
  CallVirtual<void>(ctx, engine, ES::kSetFileOpenHook, vos::GuestAddressOf<&TitleFileOpen>());
  CallVirtual<void>(ctx, engine, ES::kSetFileReadHook, vos::GuestAddressOf<&TitleFileRead>());
  CallVirtual<void>(ctx, engine, ES::kSetFileSeekHook, vos::GuestAddressOf<&TitleFileSeek>());
  CallVirtual<void>(ctx, engine, ES::kSetFileWriteHook, vos::GuestAddressOf<&TitleFileWrite>());
  CallVirtual<void>(ctx, engine, ES::kSetFileCloseHook, vos::GuestAddressOf<&TitleFileClose>());
  CallVirtual<void>(ctx, engine, ES::kSetFileSizeHook, vos::GuestAddressOf<&TitleFileSize>());
  if (const uint32_t sys = *g_sound_system)
    CallVirtual<void>(ctx, sys, SoundSystemSlot::kAddSearchPath, kSoundFolderText.guest());

  // The master is loaded ahead of LoadCueBanks because ConnectBankMain and ConnectBankAux quietly
  // make no link when their target is not live.
  CueBankRecord* master = CueBank(kMasterBank);
  LoadCueBank(ctx, master, kMasterBankText.guest(), kMasterSecondText.guest());
  LoadCueBanks(ctx);
  // If the master failed to load, the other banks stay loaded, but nothing is connected to the
  // engine's outputs.
  if (master->bank) {
    // The master places its sound on the five speakers; the low-frequency channel is reached only through the
    // six-channel bus, so it has an output of its own.
    const uint32_t output = CallVirtual<uint32_t>(ctx, master->bank, LS::FindAudioOutput5, kMasterOutputText.guest());
    CallVirtual<void>(ctx, engine, ES::kConnectToOutput5Ch, uint32_t(master->instance), output);
    if (const uint32_t lfe =
            CallVirtual<uint32_t>(ctx, master->bank, LS::FindAudioOutput6, kMasterLowFrequencyOutputText.guest()))
      CallVirtual<void>(ctx, engine, ES::kConnectToOutput6Ch, uint32_t(master->instance), lfe);
    // The auxiliary output is optional, like the low-frequency one: a name not found leaves just
    // that route unconnected.
    const uint32_t aux = cue_bank::FindAuxOutput(ctx, master->bank, kMasterAuxOutputText.guest());
    if (aux) CallVirtual<void>(ctx, engine, ES::kConnectAuxToOutput, uint32_t(master->instance), aux, 0u);
  }
  ReadReverbSettings(ctx, master);
}

// Returns 1 only when both bank and instance exist; either failure is reported, returns 0 and
// leaves the record's bank at zero. The record should be empty on entry, since its old addresses
// are overwritten without being released.
uint32_t LoadCueBank(vos::PPCContext& ctx, CueBankRecord* record, uint32_t bank_name, uint32_t second_name) {
  const uint32_t manager = Manager(ctx);
  const uint32_t bank =
      CallVirtual<uint32_t>(ctx, manager, OM::LoadDefinition, bank_name, second_name, uint32_t(*g_sound_system),
                            kCueBankUpdatePeriod);
  record->bank = bank;
  if (!bank) {
    ReportBankNotLoaded(ctx, record, bank_name);
    return 0;
  }
  const uint32_t instance = cue_bank::CreateInstance(ctx, bank);
  record->instance = instance;
  // Without an instance the definition is of no use, so it is destroyed at once. Zeroing the bank
  // afterwards makes a later UnloadCueBank on this record do nothing.
  if (!instance) {
    CallVirtual<uint32_t>(ctx, manager, OM::DestroyBank, bank);
    record->bank = 0u;
    ReportBankNotLoaded(ctx, record, bank_name);
    return 0;
  }
  cue_bank::Activate(ctx, bank, instance);
  // The handles are looked up in the bank's definition, not in its instance, and the three tables
  // are the same for each bank. A name that belongs to another bank simply yields zero here.
  ResolveTable(ctx, *g_cue_name_table, record->cue, kCueCount, &cue_bank::FindCue, bank);
  ResolveTable(ctx, *g_parameter_name_table, record->parameter, kSoundParameterCount, &cue_bank::FindParameter, bank);
  ResolveTable(ctx, *g_variable_name_table, record->variable, kSoundVariableCount, &cue_bank::FindVariable, bank);
  return 1;
}

// The master is not loaded here, because ReloadCueBanks also calls this while the master is still
// running. The results for the interface and music banks can be ignored, as the connect functions
// check for a live record themselves.
void LoadCueBanks(vos::PPCContext& ctx) {
  CueBankRecord* master = CueBank(kMasterBank);
  CueBankRecord* interface = CueBank(kInterfaceBank);
  LoadCueBank(ctx, interface, kInterfaceBankText.guest(), kInterfaceSecondText.guest());
  ConnectBankMain(ctx, interface, kInterfaceOutputText.guest(), master, kInterfaceInputText.guest());
  CueBankRecord* music = CueBank(kMusicBank);
  LoadCueBank(ctx, music, kMusicBankText.guest(), kMusicSecondText.guest());
  ConnectBankMain(ctx, music, kMusicOutputText.guest(), master, kMusicInputText.guest());
  ConnectBankAux(ctx, music, kMusicAuxOutputText.guest(), master, kMusicAuxInputText.guest());
  // Names count from 1 and records from 0: bank 1 fills record 0, bank 2 fills record 1.
  for (int32_t n = 1; n <= kNumberedBankCount; ++n) {
    vos::GuestLocal<NumberedNames> names(ctx);
    FormatNumbered(names.get(), n);
    CueBankRecord* record = CueBank(n - 1);
    // A numbered bank that fails skips its own two links, and the loop goes on with the next one.
    if (LoadCueBank(ctx, record, G(names->bank), kNumberedSecondText.guest()) != 1) continue;
    ConnectBankMain(ctx, record, G(names->output), master, G(names->input));
    ConnectBankAux(ctx, record, G(names->aux_output), master, G(names->aux_input));
  }
}

// The ports are looked up by name in the two banks, but the link is made between their instances.
// If a record is not live or a port is missing, it returns without a link and without a message.
void ConnectBankMain(vos::PPCContext& ctx, CueBankRecord* source, uint32_t output_name, CueBankRecord* target,
                     uint32_t input_name) {
  if (!CueBankRecord::IsLive(source) || !CueBankRecord::IsLive(target)) return;
  const uint32_t output = cue_bank::FindOutput(ctx, source->bank, output_name);
  const uint32_t input = cue_bank::FindInput(ctx, target->bank, input_name);
  if (!output || !input) return;
  CallVirtual<uint32_t>(ctx, Manager(ctx), OM::ConnectMain, uint32_t(source->instance), output,
                        uint32_t(target->instance), input);
}

// Works like ConnectBankMain but makes the auxiliary link, which is separate: a bank may have
// either one without the other.
void ConnectBankAux(vos::PPCContext& ctx, CueBankRecord* source, uint32_t output_name, CueBankRecord* target,
                    uint32_t input_name) {
  if (!CueBankRecord::IsLive(source) || !CueBankRecord::IsLive(target)) return;
  const uint32_t output = cue_bank::FindAuxOutput(ctx, source->bank, output_name);
  const uint32_t input = cue_bank::FindAuxInput(ctx, target->bank, input_name);
  if (!output || !input) return;
  CallVirtual<uint32_t>(ctx, Manager(ctx), OM::ConnectAux, uint32_t(source->instance), output,
                        uint32_t(target->instance), input);
}

// Only the source side is needed to name the link. It must run while the bank is still loaded,
// because the output is found again by name in that bank.
void DisconnectBankMain(vos::PPCContext& ctx, CueBankRecord* record, uint32_t output_name) {
  if (!CueBankRecord::IsLive(record)) return;
  const uint32_t output = cue_bank::FindOutput(ctx, record->bank, output_name);
  if (!output) return;
  CallVirtual<uint32_t>(ctx, Manager(ctx), OM::DisconnectMain, uint32_t(record->instance), output);
}

void DisconnectBankAux(vos::PPCContext& ctx, CueBankRecord* record, uint32_t output_name) {
  if (!CueBankRecord::IsLive(record)) return;
  const uint32_t output = cue_bank::FindAuxOutput(ctx, record->bank, output_name);
  if (!output) return;
  CallVirtual<uint32_t>(ctx, Manager(ctx), OM::DisconnectAux, uint32_t(record->instance), output);
}

// An empty record is left alone, so a second call has no effect. The record is cleared last, since
// the calls before that still need its addresses.
void UnloadCueBank(vos::PPCContext& ctx, CueBankRecord* record) {
  if (!record->bank) return;
  // The stop is carried out by the engine's service pass and not by the call itself, so the sleep
  // gives that pass time to run before the definition is destroyed.
  if (const uint32_t instance = record->instance) {
    cue_bank::ReleaseInstance(ctx, record->bank, instance);
    vos::kernel::SleepWrapper(kCueBankSleepMs);
  }
  CallVirtual<uint32_t>(ctx, Manager(ctx), OM::DestroyBank, uint32_t(record->bank));
  record->bank = 0u;
  record->instance = 0u;
}

// The master is left loaded and playing, ready for the links of the next LoadCueBanks. Every
// disconnect comes before the first unload, because finding an output needs its bank.
void UnloadCueBanks(vos::PPCContext& ctx) {
  DisconnectBankMain(ctx, CueBank(kInterfaceBank), kInterfaceOutputText.guest());
  DisconnectBankMain(ctx, CueBank(kMusicBank), kMusicOutputText.guest());
  DisconnectBankAux(ctx, CueBank(kMusicBank), kMusicAuxOutputText.guest());
  for (int32_t n = 1; n <= kNumberedBankCount; ++n) {
    vos::GuestLocal<NumberedNames> names(ctx);
    FormatNumbered(names.get(), n);
    DisconnectBankMain(ctx, CueBank(n - 1), G(names->output));
    DisconnectBankAux(ctx, CueBank(n - 1), G(names->aux_output));
  }
  // Each bank that has an instance sleeps once while unloading, so the caller is blocked longer
  // the more banks are loaded.
  UnloadCueBank(ctx, CueBank(kInterfaceBank));
  UnloadCueBank(ctx, CueBank(kMusicBank));
  for (int32_t b = 0; b < kNumberedBankCount; ++b) UnloadCueBank(ctx, CueBank(b));
}

void ReloadCueBanks(vos::PPCContext& ctx) {
  // Without an engine there is nothing to unload and nothing to load into.
  if (!Engine()) return;
  UnloadCueBanks(ctx);
  vos::kernel::SleepWrapper(kCueBankSleepMs);
  // Runs a service pass directly, so that instances still waiting to go back do so before the new
  // banks are loaded.
  CallVirtual<void>(ctx, Engine(), ES::kService);
  LoadCueBanks(ctx);
}

// Prints each table name that no bank resolved. An entry whose id is out of range is listed too,
// since the Has functions answer false for it. It only reads the stored handles, so the result
// reflects the latest load.
void VerifyCueTables(vos::PPCContext& ctx) {
  auto walk = [&](const NameTableEntry* entries, size_t slots, bool (*has)(int32_t), const vos::GuestText& format) {
    for (size_t i = 0; i < slots && entries[i].name; ++i)
      if (!has(entries[i].id))
        vos::CallGuest(ctx, vos::GuestAddressOf<&DebugPrintf>(), format.guest(), uint32_t(entries[i].name));
  };
  walk(g_cue_name_table->entries, kCueNameTableSlots, &AnyBankHasCue, kMissingCueFormat);
  walk(g_parameter_name_table->entries, kParameterNameTableSlots, &AnyBankHasParameter, kMissingParameterFormat);
  walk(g_variable_name_table->entries, kVariableNameTableSlots, &AnyBankHasVariable, kMissingVariableFormat);
}

// Both functions take only the context and return nothing, which lets them be registered as named
// commands and run on request.
OZU_CALLBACK_VARIABLE("15.sound.cue.reload", g_reload_sounds_command, "ReloadSounds", ReloadCueBanks, 0);
OZU_CALLBACK_VARIABLE("15.sound.cue.verify", g_verify_cues_command, "VerifyCues", VerifyCueTables, 0);

VOS_GUEST_FUNCTION(StartSound);
VOS_GUEST_FUNCTION(InitSound);
VOS_GUEST_FUNCTION(LoadCueBank);
VOS_GUEST_FUNCTION(LoadCueBanks);
VOS_GUEST_FUNCTION(UnloadCueBank);
VOS_GUEST_FUNCTION(UnloadCueBanks);
VOS_GUEST_FUNCTION(ReloadCueBanks);
VOS_GUEST_FUNCTION(ConnectBankMain);
VOS_GUEST_FUNCTION(ConnectBankAux);
VOS_GUEST_FUNCTION(DisconnectBankMain);
VOS_GUEST_FUNCTION(DisconnectBankAux);
VOS_GUEST_FUNCTION(VerifyCueTables);
VOS_GUEST_FUNCTION(cue_bank::CreateInstance);
VOS_GUEST_FUNCTION(cue_bank::Activate);
VOS_GUEST_FUNCTION(cue_bank::ReleaseInstance);
VOS_GUEST_FUNCTION(cue_bank::FindCue);
VOS_GUEST_FUNCTION(cue_bank::FindParameter);
VOS_GUEST_FUNCTION(cue_bank::FindVariable);
VOS_GUEST_FUNCTION(cue_bank::FindInput);
VOS_GUEST_FUNCTION(cue_bank::FindOutput);
VOS_GUEST_FUNCTION(cue_bank::FindAuxInput);
VOS_GUEST_FUNCTION(cue_bank::FindAuxOutput);

}  // namespace ozu
