/*
 * Holds the steps the sample nodes share: finding records, names and per-instance memory, looking
 * up the sample, building the right player for its kind, and combining parameters into the rate
 * and gain that stages receive. Addresses are derived from the definition that owns a node or from
 * the instance being worked on. The last part carries end-of-sample messages: DispatchByTypeCode
 * selects the node class, MessageTarget finds the node and slot area of the current instance, and
 * Notify passes the event on to a linked module.
 */
#include "sound/nodes/typed_node_common.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/sound_numeric.h"
#include "sound/api/object_manager.h"
#include "sound/common/sound_kinds.h"
#include "sound/core/sound_engine.h"
#include "sound/nodes/multi_sample_node.h"
#include "sound/nodes/multi_voice_node.h"
#include "sound/nodes/single_voice_node.h"
#include "sound/objects/locked_object.h"
#include "sound/objects/sound_data.h"
#include "sound/objects/sound_object.h"
#include "sound/players/adpcm_player.h"
#include "sound/players/pcm_player.h"
#include "sound/voices/xma_voice.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

// Ties the size constant that PlayerBytes hands out to the real voice type; if the type grew
// alone, placed voices would overlap what follows them.
static_assert(sizeof(XmaVoice) == kSampleVoice89Bytes);
// The two names cross over: the constant for the second name is the voice's `name` field, and the
// one for the first name is its `second_name`.
static_assert(offsetof(XmaVoice, name) == kSampleVoiceSecondName);
static_assert(offsetof(XmaVoice, second_name) == kSampleVoiceFirstName);
static_assert(sizeof(XmaSourceDescriptor) == kSampleFormatBytes);

// NaN compares unequal to every float, itself included, so no real parameter value can equal this
// marker.
float TypedNodeCacheMarker() { return std::numeric_limits<float>::quiet_NaN(); }

uint32_t PlayerBytes(uint32_t kind, uint32_t channels) {
  // A result of 0 means that nodes play no sample of this kind, and callers test for it before
  // touching a player. The cases must cover the same kinds as BuildPlayer, or a player would be
  // built without room or room kept for none.
  switch (SampleKind(kind)) {
    case SampleKind::kPcm16: return kPcmPlayerBytes;
    // A channel count other than 1 is treated as stereo, here and in BuildPlayer.
    case SampleKind::kAdpcm: return channels == 1 ? kAdpcmPlayerMonoBytes : kAdpcmPlayerStereoBytes;
    case SampleKind::kHardware8:
    case SampleKind::kHardware9: return kSampleVoice89Bytes;
    default: return 0;
  }
}

namespace typed_node {

namespace {
// Needs an existing engine; CurrentInstance tests the global pointer before it calls this.
SoundEngine* Engine() { return vos::GuestToHost<SoundEngine>(*g_sound_engine); }
uint32_t NameOf(const SoundModule* self) { return self->name ? uint32_t(self->name) : GetEmptyName(); }
}  // namespace

LockedObject* Definition(const SoundModule* self) { return vos::GuestToHost<LockedObject>(self->owner); }
uint32_t NameAt(const SoundModule* self, uint32_t offset) {
  // Offsets count from section_a and must stay below the section's length. With section_a at
  // 0x1000 and section_b at 0x1040, offset 0x3F gives 0x103F and offset 0x40 gives 0, meaning no
  // name.
  const auto* view = vos::GuestToHost<SoundData>(Definition(self)->view);
  // The loader checked that the section ends in a zero byte, so any offset inside it names a whole text.
  return offset < uint32_t(view->section_b) - uint32_t(view->section_a) ? uint32_t(view->section_a) + offset : 0u;
}
uint32_t Text(const SoundModule* self, uint32_t offset) {
  // Replaces a missing name with the empty text, so the result can be printed or stored without a
  // test. LookUpSample uses NameAt instead because it must tell the two apart.
  uint32_t text = NameAt(self, offset);
  return text ? text : GetEmptyName();
}
uint32_t RecordAddress(const SoundModule* self) { return Definition(self)->records + self->record_offset; }
uint32_t NodeBase(const LockedObject* definition) { return definition->arena; }
// An offset from the definition's arena, the inverse of the sum in MessageTarget: a node at 0x4120
// in an arena at 0x4000 gives 0x120.
uint32_t NodeOffset(const SoundModule* self) { return vos::HostToGuest(self) - NodeBase(Definition(self)); }
// State blocks lie in the instance's slot_area, while players, stages and mixers lie in
// state_area, which ObjectMemory returns. The node's offsets apply to one area each and must not
// be mixed.
uint32_t StateBlock(const SoundModule* self, uint32_t instance) {
  return vos::GuestToHost<SoundObject>(instance)->slot_area + self->slot_offset;
}
uint32_t ObjectMemory(uint32_t instance) { return vos::GuestToHost<SoundObject>(instance)->state_area; }
uint32_t BlockContextOf(uint32_t instance) { return instance + 4; }

float Value(vos::PPCContext& ctx, const SoundModule* self, uint32_t instance, const ParamSource& source) {
  int32_t link = source.source;
  // A constant needs no instance; a linked source is asked for its value anew on each call.
  if (link == kConstantSource) return source.constant;
  return DspModule::ChildGetValue(ctx, self->owner, uint32_t(link), instance, source.argument);
}

uint8_t ResampleFlag(uint32_t sample_rate, const ParamSource& rate, const ParamSource& pitch) {
  // Resampling is left out only if nothing can alter the speed. A linked source counts as able to,
  // even if its value happens to be 1 at the moment, because the flag is fixed when the player is
  // built.
  bool plain = sample_rate == kTypedNodeOutputRate && int32_t(rate.source) == kConstantSource &&
               float(rate.constant) == 1.0f && int32_t(pitch.source) == kConstantSource &&
               float(pitch.constant) == 0.0f;
  return plain ? 0 : 1;
}

float SentRate(float rate, float pitch) {
  // Pitch 0 means a factor of 1, so the rate is returned bit for bit and the power is not
  // computed.
  if (pitch == 0.0f) return rate;
  float factor = float(std::pow(kTypedNodePitchBase, double(pitch)));
  return rate * factor;
}

float SentGain(float gain, float level) {
  if (level == 0.0f) return gain;
  // The products are rounded to float step by step and only the exponential runs in double;
  // regrouping them could change the last bits of the gain.
  float scaled = kTypedNodeLevelScale * level;
  float exponent = kTypedNodeLevelExponent * scaled;
  float factor = float(std::exp(double(exponent)));
  return gain * factor;
}

bool Refresh(be<float>& cache, float value) {
  // Writes the cache only on a change, so callers can use the result to decide whether to send the
  // value on.
  if (!FloatChanged(cache, value)) return false;
  cache = value;
  return true;
}

void LookUpSample(vos::PPCContext& ctx, SoundModule* self, uint32_t first_offset, uint32_t second_offset,
                  uint32_t handle_address) {
  uint32_t first = NameAt(self, first_offset), second = NameAt(self, second_offset);
  // The lookup reports through a guest address, so the flag byte needs guest stack memory. It is
  // cleared beforehand because the lookup is not called when a name is missing.
  vos::GuestStackFrame frame(ctx, 4);
  *frame.host<uint8_t>() = 0;
  // A missing name counts as status 1 without asking the system.
  uint32_t status = first && second ? Lookup(ctx, self, first, second, handle_address, frame.guest()) : 1u;
  // A bank that did not load was reported by the system; the node keeps a null handle and stays silent.
  if (status != 0 && (!(first && second) || SampleMissingFromLoadedBank(status)))
    SoundFatalF(ctx, "Sound node %s: sample %s of bank %s not found", NameOf(self), Text(self, second_offset),
                Text(self, first_offset));
  // A nonzero flag adds this sample to the definition's count of streamed samples.
  if (*frame.host<uint8_t>()) {
    LockedObject* definition = Definition(self);
    definition->streamed_sample_count = definition->streamed_sample_count + 1u;
  }
}

void ReportUnplayedKind(vos::PPCContext& ctx, uint32_t type_code, uint32_t kind) {
  if (SampleKind(kind) == SampleKind::kNullHandle) return;  // no sample: its lookup said why
  // The type code is a character printed as a number, so TypedNode4 appears as 52.
  SoundTraceF(ctx, "Sound node %u: sample kind %u is not played", type_code, kind);
}

uint32_t LoadSampleRecord(vos::PPCContext& ctx, SoundModule* self, uint32_t record, uint32_t header_bytes,
                          uint32_t link_count, uint32_t first_name, uint32_t second_name, be<uint32_t>* links_offset,
                          uint32_t handle_address) {
  SoundModule::ParseName(self, record);
  *links_offset = uint32_t(self->record_offset) + header_bytes;
  LookUpSample(ctx, self, first_name, second_name, handle_address);
  // The address just past the record, where its links end: a record at 0x2000 with 72 fixed bytes
  // and 3 links gives 0x2054.
  return record + header_bytes + 4 * link_count;
}

SampleFormat* ReadFormat(vos::PPCContext& ctx, SoundModule* self, uint32_t handle, uint32_t frame, uint32_t channels,
                         uint32_t first_name, uint32_t second_name) {
  // Zeroed first, so that fields the query leaves unwritten read as 0 rather than as old stack
  // contents.
  std::memset(vos::GuestToHost(frame), 0, kSampleFormatBytes);
  auto* format = vos::GuestToHost<SampleFormat>(frame);
  if (GetFormat(ctx, self, handle, frame) != 0)
    SoundTraceF(ctx, "Sound node: no format for sample %s of bank %s", Text(self, second_name),
                Text(self, first_name));
  SoundCheck(ctx, format->channels == channels);
  // Points into the caller's frame and is valid only as long as that frame.
  return format;
}

uint32_t SlotAreaOf(uint32_t instance) { return vos::GuestToHost<SoundObject>(instance)->slot_area; }

bool BuildPlayer(vos::PPCContext& ctx, uint32_t kind, uint32_t channels, uint32_t player, uint8_t loop,
                 uint8_t resample, uint32_t format, uint32_t first_name, uint32_t second_name) {
  uint8_t* p = vos::GuestToHost<uint8_t>(player);
  const uint8_t* f = vos::GuestToHost<uint8_t>(format);
  // The caller must have placed PlayerBytes of room at `player` for this kind and channel count.
  switch (SampleKind(kind)) {
    case SampleKind::kPcm16:
      if (channels == 1) PcmPlayerMono::Construct(reinterpret_cast<PcmPlayerMono*>(p), loop, resample);
      else PcmPlayerStereo::Construct(reinterpret_cast<PcmPlayerStereo*>(p), loop, resample);
      // Copied after Construct, so the constructor cannot overwrite the format fields.
      std::memcpy(p + offsetof(PcmPlayer, channels), f, 24);
      return true;
    case SampleKind::kAdpcm:
      if (channels == 1) AdpcmPlayerMono::Construct(reinterpret_cast<AdpcmPlayerMono*>(p), loop, resample);
      else AdpcmPlayerStereo::Construct(reinterpret_cast<AdpcmPlayerStereo*>(p), loop, resample);
      std::memcpy(p + offsetof(AdpcmPlayer, frame_size), f, 20);
      return true;
    case SampleKind::kHardware8:
    case SampleKind::kHardware9:
      // The hardware voice takes the kind but not `loop`, which has no effect for these two kinds.
      XmaVoice::Construct(ctx, reinterpret_cast<XmaVoice*>(p), kind, resample,
                          reinterpret_cast<const XmaSourceDescriptor*>(f));
      // Stores guest addresses of the texts, not name offsets, so callers resolve them with Text
      // first.
      vos::StoreBE<uint32_t>(p + kSampleVoiceFirstName, first_name);
      vos::StoreBE<uint32_t>(p + kSampleVoiceSecondName, second_name);
      return true;
    default:
      return false;
  }
}

uint32_t UpdateStamp() { return Engine()->update_tick; }
uint32_t CurrentInstance() { return *g_sound_engine ? uint32_t(Engine()->object_manager.current_update_object) : 0u; }

void Notify(vos::PPCContext& ctx, SoundModule* self, int32_t link, uint32_t state_base, bool strict) {
  // -1 means that no module is linked.
  if (link == -1) return;
  uint32_t definition = self->owner;
  bool takes = (DspModule::ChildTypeFlags(ctx, definition, uint32_t(link)) & TypeCarriesEvent) != 0;
  // Strict callers check that the target carries events and then call its Notify slot; the others
  // set the child's value, or just warn and go on.
  if (strict) {
    SoundCheck(ctx, takes);
    if (uint32_t child = DspModule::GetChild(ctx, definition, uint32_t(link)))
      CallVirtual<void>(ctx, child, SoundModuleSlot::Notify, state_base);
  } else if (takes) {
    DspModule::ChildSetValue(ctx, definition, uint32_t(link), state_base);
  } else {
    SoundWarningF(ctx, "Sound node %s: module %d takes no notifications", NameOf(self), link);
  }
}

uint32_t MessageTarget(vos::PPCContext& ctx, uint32_t state_offset, uint32_t node_word, uint32_t* state_base) {
  // On a 0 return *state_base is left unwritten, so the result must be tested before it is used.
  uint32_t instance = CurrentInstance();
  // The message comes from a player of the instance being processed; outside that there is no node to reach.
  if (!instance) {
    SoundTraceF(ctx, "Sound node: end of sample outside an instance's update");
    return 0;
  }
  auto* obj = vos::GuestToHost<SoundObject>(instance);
  *state_base = obj->slot_area;
  // node_word is the byte position of node_offset within the state block, 32 for MultiVoiceState
  // and 28 for SingleVoiceState. The word read is an arena offset, so the owner's arena is added
  // to get the node.
  uint32_t offset = *vos::GuestToHost<be<uint32_t>>(uint32_t(obj->slot_area) + state_offset + node_word);
  return NodeBase(vos::GuestToHost<LockedObject>(obj->owner)) + offset;
}

uint32_t InstanceOfSlotArea(vos::PPCContext& ctx, const SoundModule* self, uint32_t slot_area) {
  // Relies on the slot area starting directly behind the SoundObject header.
  uint32_t instance = slot_area - uint32_t(sizeof(SoundObject));
  // The size test comes first so that a small address cannot wrap below zero and be read. The
  // object found must then point back to this slot area and belong to the same definition.
  bool ok = slot_area > sizeof(SoundObject) && vos::GuestToHost<SoundObject>(instance)->slot_area == slot_area &&
            vos::GuestToHost<SoundObject>(instance)->owner == self->owner;
  if (!ok) {
    SoundTraceF(ctx, "Sound node %s: notification for no instance of its definition", NameOf(self));
    return 0;
  }
  return instance;
}

}  // namespace typed_node

void DispatchByTypeCode(vos::PPCContext& ctx, uint32_t code, uint32_t payload) {
  // Codes are characters, not small integers, and have to match each class's kTypeCode; an unknown
  // code is ignored.
  switch (code) {
    case '4': TypedNode4::MessageEntry(ctx, payload); break;
    case '5': TypedNode5::MessageEntry(ctx, payload); break;
    case '6': TypedNode6::MessageEntry(ctx, payload); break;
    case '8': TypedNode8::MessageEntry(ctx, payload); break;
    case '9': TypedNode9::MessageEntry(ctx, payload); break;
    default: break;  // '7' belongs to no node
  }
}

VOS_GUEST_FUNCTION(TypedNodeCacheMarker);
VOS_GUEST_FUNCTION(PlayerBytes);
VOS_GUEST_FUNCTION(DispatchByTypeCode);

}  // namespace ozu
