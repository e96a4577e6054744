// The names through which the game reaches its cue banks: every cue id the game plays, every sound parameter it
// sends and every sound variable it reads, each by the name a bank gives the matching trigger, float parameter or
// output value; the bank files, their definition names and the audio ports that link them into the master bank;
// the folder that holds the sound data. docs/cue_banks.md says what each one means and which bank holds it; keep
// the two in step.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

using vos::be;

constexpr int32_t kCueCount = 113;             // cue ids 0..112
constexpr int32_t kSoundParameterCount = 22;   // parameter ids 0..21
constexpr int32_t kSoundVariableCount = 13;    // variable ids 0..12

// Sound parameters by id.
enum SoundParameter : int32_t {
  kParamShipLevel = 0,
  kParamPaused = 1,
  kParamHopperCount = 2,
  kParamSlotLevel0 = 3,  // 3..7: cue slots 0..4
  kParamSfxVolume = 8,
  kParamMusicVolume = 9,
  kParamBestMultiplier = 10,
  kParamBestScore = 11,
  kParamEnemyCount = 12,
  kParamPlaySecondsLeft = 13,
  kParamZoneDistance = 14,
  kParamStageState = 15,
  kParamMusicSelector = 16,
  kParamShipX = 17,
  kParamShipY = 18,
  kParamStageSecondsLeft = 19,
  kParamFrameEvents = 20,
  kParamRewardActive = 21,
};

// Sound variables by id: 0 is read from bank 2, 1..12 are the reverb fields of the master bank.
enum SoundVariable : int32_t {
  kVarPhraseReady = 0,
  kVarReverbFirst = 1,
};

struct CueNameSource {
  int32_t id;
  const char* name;
};

// The three tables as the game's data holds them (host form; the guest tables below are built from them).
extern const CueNameSource kCueNameSource[];
extern const size_t kCueNameSourceCount;
extern const CueNameSource kParameterNameSource[];
extern const size_t kParameterNameSourceCount;
extern const CueNameSource kVariableNameSource[];
extern const size_t kVariableNameSourceCount;

// The twelve reverb fields' variable names in the master bank, in record order (the variable table's ids 1..12).
extern const char* const kReverbVariableNames[12];

// A guest name table entry; a table ends with an entry whose name is 0.
struct NameTableEntry {
  /* 0x0 */ be<int32_t> id;
  /* 0x4 */ be<uint32_t> name;
};
static_assert(sizeof(NameTableEntry) == 8);

constexpr size_t kCueNameTableSlots = 128;
constexpr size_t kParameterNameTableSlots = 24;
constexpr size_t kVariableNameTableSlots = 16;
constexpr size_t kCueNamePoolBytes = 4096;

template <size_t N>
struct NameTable {
  NameTableEntry entries[N];
};

// The guest tables (ids index the handle arrays of every bank record) and the pool that holds their names.
extern vos::GuestGlobal<NameTable<kCueNameTableSlots>> g_cue_name_table;
extern vos::GuestGlobal<NameTable<kParameterNameTableSlots>> g_parameter_name_table;
extern vos::GuestGlobal<NameTable<kVariableNameTableSlots>> g_variable_name_table;
using CueNamePool = std::array<char, kCueNamePoolBytes>;
extern vos::GuestGlobal<CueNamePool> g_cue_name_pool;
// Writes the three tables and their names into guest memory (a static initialiser; tests call it on their own
// machine).
void InitCueNameTables();

// The fixed texts of the bank set.
inline constexpr char kSoundDataFolder[] = "game:\\sound\\";
inline constexpr char kMasterBankName[] = "game:\\sound\\cue_master.aobj";
inline constexpr char kMasterSecondName[] = "cue_master";
inline constexpr char kMasterOutputName[] = "master_out";
inline constexpr char kMasterLowFrequencyOutputName[] = "lfe_out";
inline constexpr char kMasterAuxOutputName[] = "reverb_out";
// Bank 7: the front end and the interface.
inline constexpr char kInterfaceBankName[] = "game:\\sound\\cue_interface.aobj";
inline constexpr char kInterfaceSecondName[] = "cue_interface";
inline constexpr char kInterfaceOutputName[] = "interface_out";
inline constexpr char kInterfaceInputName[] = "interface_in";
// Bank 6: the music.
inline constexpr char kMusicBankName[] = "game:\\sound\\cue_music.aobj";
inline constexpr char kMusicSecondName[] = "cue_music";
inline constexpr char kMusicOutputName[] = "music_out";
inline constexpr char kMusicInputName[] = "music_in";
inline constexpr char kMusicAuxOutputName[] = "reverb_send";
inline constexpr char kMusicAuxInputName[] = "music_reverb_in";
// Banks 0..5, formatted with n = 1..6 (bank n-1).
inline constexpr char kNumberedBankTemplate[] = "game:\\sound\\cue_bank%d.aobj";
inline constexpr char kNumberedSecondName[] = "cue_bank";
inline constexpr char kNumberedOutputTemplate[] = "bank%d_out";
inline constexpr char kNumberedInputTemplate[] = "bank%d_in";
inline constexpr char kNumberedAuxOutputTemplate[] = "reverb_send";  // the same text as the music bank's
inline constexpr char kNumberedAuxInputTemplate[] = "bank%d_reverb_in";

}  // namespace ozu
