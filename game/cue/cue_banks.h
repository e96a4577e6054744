// The cue layer's start-up and its nine cue banks: the engine with the game's parameters and file callbacks, the
// banks loaded by name with their cue, parameter and variable handles resolved, every bank linked into the master
// bank (8), and the bank operations the rest of the layer and two debug commands use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "cue/cue_names.h"
#include "foundation/registered_variable.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

constexpr int32_t kCueBankCount = 9;
constexpr int32_t kMasterBank = 8;
constexpr int32_t kInterfaceBank = 7;
constexpr int32_t kMusicBank = 6;
constexpr int32_t kNumberedBankCount = 6;  // banks 0..5, files numbered 1..6
// The bank whose variable 0 the scripted mode waits on.
constexpr int32_t kPhraseBank = 2;
// Formatted names: the bank file name, and the 32-byte link names.
constexpr uint32_t kBankNameBytes = 260;
constexpr uint32_t kLinkNameBytes = 32;
constexpr uint32_t kCueBankSleepMs = 100;
// The engine's update period for a cue bank (the fourth argument of the definition load).
constexpr uint32_t kCueBankUpdatePeriod = 2;

struct CueBankRecord {
  /* 0x000 */ be<uint32_t> bank;      // the definition (LockedObject); 0 = not loaded
  /* 0x004 */ be<uint32_t> instance;  // its playing instance; 0 = none
  /* 0x008 */ be<uint32_t> cue[kCueCount];
  /* 0x1CC */ be<uint32_t> parameter[kSoundParameterCount];
  /* 0x224 */ be<uint32_t> variable[kSoundVariableCount];

  // True when the record exists and holds a handle for the id; the bank word is not tested.
  static bool HasCue(const CueBankRecord* self, int32_t id);
  static bool HasParameter(const CueBankRecord* self, int32_t id);
  static bool HasVariable(const CueBankRecord* self, int32_t id);
  // Bank object and instance both set.
  static bool IsLive(const CueBankRecord* self) { return self && self->bank != 0u && self->instance != 0u; }
};
static_assert(offsetof(CueBankRecord, cue) == 0x8);
static_assert(offsetof(CueBankRecord, parameter) == 0x1CC);
static_assert(offsetof(CueBankRecord, variable) == 0x224);
static_assert(sizeof(CueBankRecord) == 0x258);

using CueBanks = std::array<CueBankRecord, kCueBankCount>;
extern vos::GuestGlobal<CueBanks> g_cue_banks;
// The engine the layer talks to; 0 until InitSound made one (every entry point then does nothing).
extern vos::GuestGlobal<be<uint32_t>> g_cue_engine;
extern vos::GuestGlobal<CallbackVariable> g_reload_sounds_command;
extern vos::GuestGlobal<CallbackVariable> g_verify_cues_command;

inline CueBankRecord* CueBank(int32_t index) { return &(*g_cue_banks)[size_t(index)]; }

void StartSound(vos::PPCContext& ctx);
void InitSound(vos::PPCContext& ctx);
uint32_t LoadCueBank(vos::PPCContext& ctx, CueBankRecord* record, uint32_t bank_name, uint32_t second_name);
void LoadCueBanks(vos::PPCContext& ctx);
void UnloadCueBank(vos::PPCContext& ctx, CueBankRecord* record);
void UnloadCueBanks(vos::PPCContext& ctx);
void ReloadCueBanks(vos::PPCContext& ctx);
void ConnectBankMain(vos::PPCContext& ctx, CueBankRecord* source, uint32_t output_name, CueBankRecord* target,
                     uint32_t input_name);
void ConnectBankAux(vos::PPCContext& ctx, CueBankRecord* source, uint32_t output_name, CueBankRecord* target,
                    uint32_t input_name);
void DisconnectBankMain(vos::PPCContext& ctx, CueBankRecord* record, uint32_t output_name);
void DisconnectBankAux(vos::PPCContext& ctx, CueBankRecord* record, uint32_t output_name);
// Searched in the order 8, 7, 6, 0..5.
bool AnyBankHasCue(int32_t id);
bool AnyBankHasParameter(int32_t id);
bool AnyBankHasVariable(int32_t id);
void VerifyCueTables(vos::PPCContext& ctx);

// The bank object's operations as the layer uses them (the definition's own table underneath): the find
// operations take a guest name and answer a module handle or 0. Main and aux ports are the mono audio ports.
namespace cue_bank {
uint32_t CreateInstance(vos::PPCContext& ctx, uint32_t bank);
void Activate(vos::PPCContext& ctx, uint32_t bank, uint32_t instance);
void ReleaseInstance(vos::PPCContext& ctx, uint32_t bank, uint32_t instance);
uint32_t FindCue(vos::PPCContext& ctx, uint32_t bank, uint32_t name);
uint32_t FindParameter(vos::PPCContext& ctx, uint32_t bank, uint32_t name);
uint32_t FindVariable(vos::PPCContext& ctx, uint32_t bank, uint32_t name);
uint32_t FindInput(vos::PPCContext& ctx, uint32_t bank, uint32_t name);
uint32_t FindOutput(vos::PPCContext& ctx, uint32_t bank, uint32_t name);
uint32_t FindAuxInput(vos::PPCContext& ctx, uint32_t bank, uint32_t name);
uint32_t FindAuxOutput(vos::PPCContext& ctx, uint32_t bank, uint32_t name);
}  // namespace cue_bank

}  // namespace ozu
