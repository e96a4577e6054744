// The registered variables of the sound layer and engine core: the reverb settings the master bank overwrites at
// start-up, the debug switches, the output hold and the stream buffer size. Static initialisers build them
// before `main`; each leaves the registry at exit.
#pragma once

#include "foundation/registered_variable.h"
#include "vos/memory/guest_global.h"

namespace ozu {

extern vos::GuestGlobal<FloatRangeVariable> g_spare_level_float;
extern vos::GuestGlobal<FlagVariable> g_reverb_override;
extern vos::GuestGlobal<FlagVariable> g_reverb_follow_engine;
extern vos::GuestGlobal<IntRangeVariable> g_reverb_room;
extern vos::GuestGlobal<IntRangeVariable> g_reverb_room_hf;
extern vos::GuestGlobal<FloatRangeVariable> g_reverb_room_rolloff_factor;
extern vos::GuestGlobal<FloatRangeVariable> g_reverb_decay_time;
extern vos::GuestGlobal<FloatRangeVariable> g_reverb_decay_hf_ratio;
extern vos::GuestGlobal<IntRangeVariable> g_reverb_reflections;
extern vos::GuestGlobal<FloatRangeVariable> g_reverb_reflections_delay;
extern vos::GuestGlobal<IntRangeVariable> g_reverb_reverb;
extern vos::GuestGlobal<FloatRangeVariable> g_reverb_reverb_delay;
extern vos::GuestGlobal<FloatRangeVariable> g_reverb_diffusion;
extern vos::GuestGlobal<FloatRangeVariable> g_reverb_density;
extern vos::GuestGlobal<FloatRangeVariable> g_reverb_hf_reference;
extern vos::GuestGlobal<IntRangeVariable> g_reverb_extra_level;
extern vos::GuestGlobal<FloatRangeVariable> g_reverb_extra_frequency;
extern vos::GuestGlobal<FlagVariable> g_music_mute;
extern vos::GuestGlobal<FlagVariable> g_print_cue_names;
extern vos::GuestGlobal<FlagVariable> g_node_trace;
// Pauses the output worker's pacing one slot earlier and holds the aux voices while set.
extern vos::GuestGlobal<FlagVariable> g_output_hold;
extern vos::GuestGlobal<FlagVariable> g_sound_flag_c;
extern vos::GuestGlobal<FlagVariable> g_sound_flag_d;
extern vos::GuestGlobal<FlagVariable> g_output_worker_flag;
extern vos::GuestGlobal<IntRangeVariable> g_stream_buffer_bytes;
extern vos::GuestGlobal<FlagVariable> g_sound_flag_e;

// Reverb limits and starting values (hundredths of a decibel, seconds, percent, hertz).
constexpr int32_t kReverbLevelMin = -10000;
constexpr float kReverbRolloffMax = 10.0f;
constexpr float kReverbDecayTime = 1.49f;
constexpr float kReverbDecayTimeMin = 0.1f;
constexpr float kReverbDecayTimeMax = 20.0f;
constexpr float kReverbDecayHfRatio = 0.83f;
constexpr float kReverbDecayHfRatioMin = 0.1f;
constexpr float kReverbDecayHfRatioMax = 2.0f;
constexpr float kReverbReflectionsDelay = 0.007f;
constexpr float kReverbReflectionsDelayMax = 0.3f;
constexpr float kReverbReverbDelay = 0.011f;
constexpr float kReverbReverbDelayMax = 0.1f;
constexpr float kReverbPercentMax = 100.0f;
constexpr float kReverbHfReference = 5000.0f;
constexpr float kReverbHfReferenceMin = 20.0f;
constexpr float kReverbHfReferenceMax = 20000.0f;
constexpr float kSpareLevelMax = 1.0f;
constexpr int32_t kStreamBufferBytes = 131072;

}  // namespace ozu
