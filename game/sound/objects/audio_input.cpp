/*
 * Implements the audio input modules for 1, 2, 5 and 6 channels. Set-up allocates one guest buffer
 * per instance and stores its address both in the instance's slot and in the voice object kept in
 * its state area. Each Process call, made through the PreActive slot, lets the voice read that
 * buffer and then clears it for the next frame; release frees the buffer and destroys the voice.
 * The static initialiser at the end registers one class table per channel count.
 */
#include "sound/objects/audio_input.h"

#include <cstring>

#include "sound/api/voice_object.h"
#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/run_context.h"
#include "sound/common/sound_kinds.h"
#include "sound/core/sound_memory.h"
#include "sound/objects/sound_object.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;

namespace {

constexpr uint32_t kMixTarget = 0x10000;
constexpr uint32_t kBufferAlignment = 128;

// Every count other than 1, 2 and 5 falls through to the six-channel flag, so a new channel count
// needs a branch here as well as in `Table` and `Name`.
constexpr uint32_t LayoutFlag(uint32_t channels) {
  return channels == 1 ? TypeLayout1 : channels == 2 ? TypeLayout2 : channels == 5 ? TypeLayout5 : TypeLayout6;
}

// The slot is a single guest word holding the input buffer's address; 0 means the instance has no
// buffer.
be<uint32_t>* BufferSlot(SoundModule* self, uint32_t instance) {
  return vos::GuestToHost<be<uint32_t>>(SoundModule::SlotPointer(self, instance));
}
// The voice is not allocated separately: it lies in the instance's state area, at the offset that
// PlaceState recorded.
VoiceObject* Voice(SoundModule* self, uint32_t instance) {
  return vos::GuestToHost<VoiceObject>(SoundModule::StatePointer(self, instance));
}

// Channel by channel in whole 128-byte lines.
void ClearChannels(uint32_t buffer, uint32_t channels) {
  // Channels lie one after another, channel c at buffer + c * kChannelBlockBytes. Process relies
  // on this for the input buffer and for the voice's blocks in the pool alike.
  for (uint32_t c = 0; c < channels; ++c)
    std::memset(vos::GuestToHost(buffer + kChannelBlockBytes * c), 0, kChannelBlockBytes);
}

VOS_GUEST_TEXT(kAudioInputModule1Name, "AudioInputModule1");
VOS_GUEST_TEXT(kAudioInputModule2Name, "AudioInputModule2");
VOS_GUEST_TEXT(kAudioInputModule5Name, "AudioInputModule5");
VOS_GUEST_TEXT(kAudioInputModule6Name, "AudioInputModule6");

template <uint32_t N>
const vos::GuestVTable& Table() {
  if constexpr (N == 1) return kAudioInputModule1VTable;
  else if constexpr (N == 2) return kAudioInputModule2VTable;
  else if constexpr (N == 5) return kAudioInputModule5VTable;
  else return kAudioInputModule6VTable;
}
template <uint32_t N>
const vos::GuestText& Name() {
  if constexpr (N == 1) return kAudioInputModule1Name;
  else if constexpr (N == 2) return kAudioInputModule2Name;
  else if constexpr (N == 5) return kAudioInputModule5Name;
  else return kAudioInputModule6Name;
}

}  // namespace

template <uint32_t N>
SoundModule* AudioInputModule<N>::DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags) {
  self->table = Table<N>().guest();
  return SoundModule::DeletingDestructor(ctx, self, flags);
}

// Takes one four-byte word from the payload, the name, and answers the address just past it.
template <uint32_t N>
uint32_t AudioInputModule<N>::Parse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload) {
  SoundModule::ParseName(self, payload);
  return payload + 4;
}

// One guest word, the one that BufferSlot reads and writes.
template <uint32_t N>
uint32_t AudioInputModule<N>::SlotSize(vos::PPCContext& ctx, SoundModule* self) {
  return 4;
}

// Reserves room for the voice at `offset` and answers the end of it, where the next placement can
// begin. The offset is kept in the module, so all its instances share the same layout.
template <uint32_t N>
uint32_t AudioInputModule<N>::PlaceState(vos::PPCContext& ctx, SoundModule* self, uint32_t offset) {
  reinterpret_cast<StateModule*>(self)->state_offset = offset;
  return offset + VoiceObject::GetSize(N, 0);
}

template <uint32_t N>
void AudioInputModule<N>::SetUpInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  // Stays null when the instance has no state area; the voice steps below are then skipped, but
  // the buffer is still allocated.
  VoiceObject* voice = nullptr;
  if (SoundModule::StatePointer(self, instance)) {
    voice = Voice(self, instance);
    VoiceObject::Init(voice, self->name, N, 0);
  }
  // One block per channel, so N = 6 asks for 6 * kChannelBlockBytes. A failed allocation is not
  // fatal: the slot gets 0, and Process then puts out silence.
  uint32_t buffer = SoundAlloc(ctx, kChannelBlockBytes * N, kBufferAlignment, 0);
  if (!buffer)
    SoundWarningF(ctx, "Sound audio input: no memory for an input buffer of %u bytes", kChannelBlockBytes * N);
  *BufferSlot(self, instance) = buffer;
  // The voice only borrows the address; the slot's copy is the one ReleaseInstance frees. Both
  // must change together.
  if (voice) voice->input_buffer = buffer;
  // Makes the first frame silent if nothing has been written to the buffer by then.
  if (buffer) ClearChannels(buffer, N);
}

template <uint32_t N>
void AudioInputModule<N>::ReleaseInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  // Both copies of the address are zeroed after the free, before the voice's destructor runs, so
  // neither it nor a later release finds the freed buffer.
  if (uint32_t buffer = *BufferSlot(self, instance)) SoundFree(ctx, buffer, 0);
  *BufferSlot(self, instance) = 0u;
  VoiceObject* voice = Voice(self, instance);
  voice->input_buffer = 0u;
  // Flags of 0, because the voice's memory belongs to the instance's state area and is not the
  // voice's own to free.
  CallVirtual<uint32_t>(ctx, vos::HostToGuest(voice), VoiceObjectSlot::DeletingDestructor, 0u);
}

template <uint32_t N>
void AudioInputModule<N>::Process(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  VoiceObject* voice = Voice(self, instance);
  uint32_t buffer = *BufferSlot(self, instance);
  // An input that nothing in the graph reads has no blocks of its own: writing at its unassigned index would land
  // on another object's blocks, so the frame's input is dropped.
  if (!voice->base.memory_assigned) {
    // The buffer is emptied even though nobody reads it, so dropped input does not linger into a
    // later frame.
    if (buffer) ClearChannels(buffer, N);
    return;
  }
  if (!buffer) {  // an instance set up without its buffer hears nothing
    // The buffer index counts four-byte words from the start of the block pool: index 256 means
    // byte 1024. The voice's blocks must be cleared here, or readers would get whatever the pool
    // held before.
    uint32_t output = vos::GuestToHost<BlockContext>(instance + 4)->block_pool + 4 * voice->base.buffer_index;
    ClearChannels(output, N);
    return;
  }
  // The read has to come before the clear, which would otherwise wipe the frame's input. Without
  // the clear, a frame in which nothing new was written would repeat the old sound.
  VoiceObject::ReadInputs(voice, instance + 4);
  ClearChannels(buffer, N);
}

template <uint32_t N>
uint32_t AudioInputModule<N>::StatePointer(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  return SoundModule::StatePointer(self, instance);
}

template <uint32_t N>
uint32_t AudioInputModule<N>::SourceKind(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  return uint32_t(DspObjectKind::kVoiceObject);
}

// Together with SourceKind this tells a reader of the module that its source is a voice object,
// and where in the state area to find it.
template <uint32_t N>
uint32_t AudioInputModule<N>::SourceOffset(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  return reinterpret_cast<StateModule*>(self)->state_offset;
}

template <uint32_t N>
uint32_t AudioInputModule<N>::ClassName(vos::PPCContext& ctx, SoundModule* self) {
  return Name<N>().guest();
}

// For N = 2 the layout part is TypeLayout2; the other flags are the same for all four classes.
// TypeListPreActive goes with the table below, which puts Process in the PreActive slot.
template <uint32_t N>
uint32_t AudioInputModule<N>::TypeFlags(vos::PPCContext& ctx, SoundModule* self) {
  return LayoutFlag(N) | kMixTarget | TypeInput | TypeAudioPort | TypeListPreActive;
}

#define OZU_AUDIO_INPUT_FUNCTIONS(N)                                 \
  template struct AudioInputModule<N>;                               \
  VOS_GUEST_FUNCTION(AudioInputModule<N>::DeletingDestructor);       \
  VOS_GUEST_FUNCTION(AudioInputModule<N>::Parse);                    \
  VOS_GUEST_FUNCTION(AudioInputModule<N>::SlotSize);                 \
  VOS_GUEST_FUNCTION(AudioInputModule<N>::PlaceState);               \
  VOS_GUEST_FUNCTION(AudioInputModule<N>::SetUpInstance);            \
  VOS_GUEST_FUNCTION(AudioInputModule<N>::ReleaseInstance);          \
  VOS_GUEST_FUNCTION(AudioInputModule<N>::Process);                  \
  VOS_GUEST_FUNCTION(AudioInputModule<N>::StatePointer);             \
  VOS_GUEST_FUNCTION(AudioInputModule<N>::SourceKind);               \
  VOS_GUEST_FUNCTION(AudioInputModule<N>::SourceOffset);             \
  VOS_GUEST_FUNCTION(AudioInputModule<N>::ClassName);                \
  VOS_GUEST_FUNCTION(AudioInputModule<N>::TypeFlags);
OZU_AUDIO_INPUT_FUNCTIONS(1)
OZU_AUDIO_INPUT_FUNCTIONS(2)
OZU_AUDIO_INPUT_FUNCTIONS(5)
OZU_AUDIO_INPUT_FUNCTIONS(6)
#undef OZU_AUDIO_INPUT_FUNCTIONS

namespace {
using S = SoundModuleSlot;
template <uint32_t N>
std::vector<vos::PPCFunc*> AudioInputTable() {
  using M = AudioInputModule<N>;
  // Process has no slot of that name: it is entered as PreActive, and moving it to another slot
  // would also call for a different list flag in TypeFlags.
  return ModuleTable({{S::DeletingDestructor, &GuestEntry<&M::DeletingDestructor>},
                      {S::Parse, &GuestEntry<&M::Parse>},
                      {S::SlotSize, &GuestEntry<&M::SlotSize>},
                      {S::SetUpInstance, &GuestEntry<&M::SetUpInstance>},
                      {S::PreActive, &GuestEntry<&M::Process>},
                      {S::ReleaseInstance, &GuestEntry<&M::ReleaseInstance>},
                      {S::ClassName, &GuestEntry<&M::ClassName>},
                      {S::TypeFlags, &GuestEntry<&M::TypeFlags>},
                      {S::SourceKind, &GuestEntry<&M::SourceKind>},
                      {S::SourceOffset, &GuestEntry<&M::SourceOffset>},
                      {S::PlaceState, &GuestEntry<&M::PlaceState>}});
}
}  // namespace

vos::GuestVTable kAudioInputModule1VTable("kAudioInputModule1VTable", AudioInputTable<1>());
vos::GuestVTable kAudioInputModule2VTable("kAudioInputModule2VTable", AudioInputTable<2>());
vos::GuestVTable kAudioInputModule5VTable("kAudioInputModule5VTable", AudioInputTable<5>());
vos::GuestVTable kAudioInputModule6VTable("kAudioInputModule6VTable", AudioInputTable<6>());

namespace {
// Must stay below the four tables: statics in one source file are initialised in order of
// definition, so the tables are built before their addresses are registered.
const bool kAudioInputsRegistered = [] {
  const vos::GuestVTable* tables[] = {&kAudioInputModule1VTable, &kAudioInputModule2VTable,
                                      &kAudioInputModule5VTable, &kAudioInputModule6VTable};
  // Codes and tables are paired by index, so both arrays must keep the order 1, 2, 5, 6; index 2,
  // for example, registers the five-channel class.
  for (uint32_t i = 0; i < 4; ++i) RegisterModuleClass(kAudioInputCodes[i], tables[i]);
  return true;
}();
}  // namespace

}  // namespace ozu
