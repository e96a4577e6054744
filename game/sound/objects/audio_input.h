// Audio inputs: the modules through which sound from outside a definition enters each instance's render graph.
// Per instance one input buffer (a 256-sample block per channel) that connected audio outputs mix into during a
// frame, and a voice object in the state area that moves it into the graph once per frame. Four classes of one
// shape: 1, 2, 5 and 6 channels.
#pragma once

#include <cstdint>

#include "sound/objects/sound_module.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

// Record codes of the four members (payload: the name word).
constexpr uint32_t kAudioInputCodes[4] = {12, 14, 16, 184};
constexpr uint32_t kAudioInputChannels[4] = {1, 2, 5, 6};

template <uint32_t Channels>
struct AudioInputModule {
  static constexpr uint32_t kChannels = Channels;

  static SoundModule* DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags);
  static uint32_t Parse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload);
  // The value slot holds the input buffer's address.
  static uint32_t SlotSize(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t PlaceState(vos::PPCContext& ctx, SoundModule* self, uint32_t offset);
  // Builds the instance's voice object and a zeroed input buffer; without a buffer the voice object reads from
  // nothing and the instance keeps silence.
  static void SetUpInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static void ReleaseInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  // The pre-active work: the frame's input into the graph, the buffer cleared for the next frame. An input that
  // no object of the graph reads (its blocks never assigned) only drops the frame's input.
  static void Process(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static uint32_t StatePointer(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  // What a summing effect links as its source: the voice object (its kind) at the state offset.
  static uint32_t SourceKind(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static uint32_t SourceOffset(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static uint32_t ClassName(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t TypeFlags(vos::PPCContext& ctx, SoundModule* self);
};

extern vos::GuestVTable kAudioInputModule1VTable;
extern vos::GuestVTable kAudioInputModule2VTable;
extern vos::GuestVTable kAudioInputModule5VTable;
extern vos::GuestVTable kAudioInputModule6VTable;

}  // namespace ozu
