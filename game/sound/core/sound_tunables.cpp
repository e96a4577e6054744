/*
 * Defines the sound layer's registered variables, giving each its registry path, its short name
 * and its starting value, plus a low and a high limit for most of the numeric ones. Within this
 * file the static initialisers run from top to bottom, so the variables are built in the order
 * written. No code here reads them; other sources reach them through the globals declared in the
 * header.
 */
#include "sound/core/sound_tunables.h"

#include "vos/crt/startup.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

// The three numbers of a range variable are start, low limit and high limit: this one starts at
// 1.0, the top of 0.0 to 1.0.
OZU_FLOAT_RANGE_VARIABLE("15.sound.spare_level", g_spare_level_float, "SoundSpareLevel", kSpareLevelMax, 0.0f,
                         kSpareLevelMax);
OZU_FLAG_VARIABLE("15.sound.reverb_override", g_reverb_override, "ReverbOverride", false);
OZU_FLAG_VARIABLE("15.sound.reverb_follow_engine", g_reverb_follow_engine, "ReverbFollowEngine", true);
// Levels are in hundredths of a decibel: the start is -10 dB in a range of -100 dB to 0 dB.
OZU_INT_RANGE_VARIABLE("15.sound.reverb_room", g_reverb_room, "ReverbRoom", -1000, kReverbLevelMin, 0);
OZU_INT_RANGE_VARIABLE("15.sound.reverb_room_hf", g_reverb_room_hf, "ReverbRoomHF", -454, kReverbLevelMin, 0);
OZU_FLOAT_RANGE_VARIABLE("15.sound.reverb_room_rolloff", g_reverb_room_rolloff_factor, "ReverbRoomRolloffFactor",
                         0.0f, 0.0f, kReverbRolloffMax);
// Starts at 1.49 seconds, within 0.1 to 20.
OZU_FLOAT_RANGE_VARIABLE("15.sound.reverb_decay_time", g_reverb_decay_time, "ReverbDecayTime", kReverbDecayTime,
                         kReverbDecayTimeMin, kReverbDecayTimeMax);
OZU_FLOAT_RANGE_VARIABLE("15.sound.reverb_decay_hf_ratio", g_reverb_decay_hf_ratio, "ReverbDecayHFRatio",
                         kReverbDecayHfRatio, kReverbDecayHfRatioMin, kReverbDecayHfRatioMax);
// Unlike the two room levels, this one may go above 0: the start is -16.46 dB and the top +10 dB.
OZU_INT_RANGE_VARIABLE("15.sound.reverb_reflections", g_reverb_reflections, "ReverbReflections", -1646,
                       kReverbLevelMin, 1000);
// In seconds, so the start is 7 ms and the limit 300 ms.
OZU_FLOAT_RANGE_VARIABLE("15.sound.reverb_reflections_delay", g_reverb_reflections_delay,
                         "ReverbReflectionsDelay", kReverbReflectionsDelay, 0.0f, kReverbReflectionsDelayMax);
// Starts slightly above unity at +0.53 dB and may rise to +20 dB.
OZU_INT_RANGE_VARIABLE("15.sound.reverb_reverb", g_reverb_reverb, "ReverbReverb", 53, kReverbLevelMin, 2000);
OZU_FLOAT_RANGE_VARIABLE("15.sound.reverb_reverb_delay", g_reverb_reverb_delay, "ReverbReverbDelay",
                         kReverbReverbDelay, 0.0f, kReverbReverbDelayMax);
OZU_FLOAT_RANGE_VARIABLE("15.sound.reverb_diffusion", g_reverb_diffusion, "ReverbDiffusion", kReverbPercentMax,
                         0.0f, kReverbPercentMax);
OZU_FLOAT_RANGE_VARIABLE("15.sound.reverb_density", g_reverb_density, "ReverbDensity", kReverbPercentMax, 0.0f,
                         kReverbPercentMax);
OZU_FLOAT_RANGE_VARIABLE("15.sound.reverb_hf_reference", g_reverb_hf_reference, "ReverbHFReference",
                         kReverbHfReference, kReverbHfReferenceMin, kReverbHfReferenceMax);
OZU_INT_RANGE_VARIABLE("15.sound.reverb_extra_level", g_reverb_extra_level, "ReverbExtraLevel", 0, kReverbLevelMin,
                       0);
// The start shares the 100.0f constant with diffusion and density but counts as hertz here,
// between 20 and 20000; changing that constant moves all three.
OZU_FLOAT_RANGE_VARIABLE("15.sound.reverb_extra_frequency", g_reverb_extra_frequency, "ReverbExtraFrequency",
                         kReverbPercentMax, kReverbHfReferenceMin, kReverbHfReferenceMax);
OZU_FLAG_VARIABLE("15.sound.music_mute", g_music_mute, "MusicMute", false);
OZU_FLAG_VARIABLE("15.sound.print_cue_names", g_print_cue_names, "PrintCueNames", false);
OZU_FLAG_VARIABLE("15.sound.node_trace", g_node_trace, "SoundNodeTrace", false);
OZU_FLAG_VARIABLE("15.sound.output_hold", g_output_hold, "SoundOutputHold", false);
// This flag and the next start on, whereas the other plain switches around them start off.
OZU_FLAG_VARIABLE("15.sound.flag_c", g_sound_flag_c, "SoundFlagC", true);
OZU_FLAG_VARIABLE("15.sound.flag_d", g_sound_flag_d, "SoundFlagD", true);
// Built here rather than on the output thread's first pass, so the registry is never linked into while the main
// thread may walk it; nothing reads it.
OZU_FLAG_VARIABLE("15.sound.output_worker_flag", g_output_worker_flag, "SoundOutputWorker", false);
// Built with a start of 131072 bytes (128 KiB) and no limits given, although its declared type is
// the range variable.
OZU_INT_VARIABLE("15.sound.stream_buffer_bytes", g_stream_buffer_bytes, "SoundStreamBufferBytes",
                 kStreamBufferBytes);
OZU_FLAG_VARIABLE("15.sound.flag_e", g_sound_flag_e, "SoundFlagE", false);

}  // namespace ozu
