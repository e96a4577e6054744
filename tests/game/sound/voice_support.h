// Stream voices for the sound tests: an engine record whose voice manager is built (no reader thread: tests run
// its passes themselves), in-memory stream files served through the file hooks with real seeks, and voices whose
// ring a test fills directly.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sound/voices/voice_manager.h"
#include "vos/ppc/ppc_context.h"

namespace ozu::test {

// Files by name; reads past the end deliver what is there.
extern std::map<std::string, std::vector<uint8_t>> g_stream_files;
// Installs open, read, seek, size and close hooks over g_stream_files (and clears it).
void InstallStreamFileHooks();

// Makes a zeroed engine record, sets g_sound_engine to it and builds its voice manager; returns the manager.
VoiceManager* MakeEngineVoices(vos::PPCContext& ctx);

// A voice of `manager` whose ring already holds `bytes` (a copy of `data`), with `flags` added; the ring is
// `segments` segments of `segment` bytes and the staging blocks hold up to `block` bytes.
uint32_t ReadyVoice(vos::PPCContext& ctx, VoiceManager* manager, const std::vector<uint8_t>& data, uint16_t flags,
                    uint32_t segment = 512, uint32_t segments = 16, uint32_t block = 4096);
// After the engine's stop byte is set: waits until the engine's stream reader has left (it polls every
// millisecond), so nothing it touches goes away under it.
void WaitForStreamReader();

// A voice without buffers, with `flags`.
uint32_t BareVoice(vos::PPCContext& ctx, VoiceManager* manager, uint16_t flags);

}  // namespace ozu::test
