// The classes of the family: the shared operations on each class's shape, and each class's update.
#include <cmath>

#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/sound_kinds.h"
#include "sound/effects/sized_effect.h"
#include "sound/effects/surround_panner.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;
namespace se = sized_effect;

namespace {

// Thirteen effect classes are generated here from one template, `SizedEffectClass<K>`, with the
// class number picking the matrix shape, the link-up rule and the update. For the node-owning
// classes, GetSize reserves the mix node's place in the instance's state area, Init lays the node
// out there and fills the state slot, Connect joins its links, Process writes fresh gains into it,
// and Release destroys it. Class 04 instead works on an object whose address sits in its state
// slot, and has no update. Guest tables expose the methods, and a static initialiser registers the
// tables by record code.
VOS_GUEST_TEXT(kSizedEffect01Name, "SizedEffect01");
VOS_GUEST_TEXT(kSizedEffect02Name, "SizedEffect02");
VOS_GUEST_TEXT(kSizedEffect03Name, "SizedEffect03");
VOS_GUEST_TEXT(kSizedEffect04Name, "SizedEffect04");
VOS_GUEST_TEXT(kSizedEffect05Name, "SizedEffect05");
VOS_GUEST_TEXT(kSizedEffect06Name, "SizedEffect06");
VOS_GUEST_TEXT(kSizedEffect07Name, "SizedEffect07");
VOS_GUEST_TEXT(kSizedEffect08Name, "SizedEffect08");
VOS_GUEST_TEXT(kSizedEffect09Name, "SizedEffect09");
VOS_GUEST_TEXT(kSizedEffect10Name, "SizedEffect10");
VOS_GUEST_TEXT(kSizedEffect11Name, "SizedEffect11");
VOS_GUEST_TEXT(kSizedEffect12Name, "SizedEffect12");
VOS_GUEST_TEXT(kSizedEffect13Name, "SizedEffect13");

template <uint32_t K>
const vos::GuestVTable& Table() {
  // The chain ends in a plain else, so any number not listed lands on class 13. A further class
  // needs its own branch ahead of it, here and in Name.
  if constexpr (K == 1) return kSizedEffect01VTable;
  else if constexpr (K == 2) return kSizedEffect02VTable;
  else if constexpr (K == 3) return kSizedEffect03VTable;
  else if constexpr (K == 4) return kSizedEffect04VTable;
  else if constexpr (K == 5) return kSizedEffect05VTable;
  else if constexpr (K == 6) return kSizedEffect06VTable;
  else if constexpr (K == 7) return kSizedEffect07VTable;
  else if constexpr (K == 8) return kSizedEffect08VTable;
  else if constexpr (K == 9) return kSizedEffect09VTable;
  else if constexpr (K == 10) return kSizedEffect10VTable;
  else if constexpr (K == 11) return kSizedEffect11VTable;
  else if constexpr (K == 12) return kSizedEffect12VTable;
  else return kSizedEffect13VTable;
}
template <uint32_t K>
const vos::GuestText& Name() {
  if constexpr (K == 1) return kSizedEffect01Name;
  else if constexpr (K == 2) return kSizedEffect02Name;
  else if constexpr (K == 3) return kSizedEffect03Name;
  else if constexpr (K == 4) return kSizedEffect04Name;
  else if constexpr (K == 5) return kSizedEffect05Name;
  else if constexpr (K == 6) return kSizedEffect06Name;
  else if constexpr (K == 7) return kSizedEffect07Name;
  else if constexpr (K == 8) return kSizedEffect08Name;
  else if constexpr (K == 9) return kSizedEffect09Name;
  else if constexpr (K == 10) return kSizedEffect10Name;
  else if constexpr (K == 11) return kSizedEffect11Name;
  else if constexpr (K == 12) return kSizedEffect12Name;
  else return kSizedEffect13Name;
}

// The type bit of a node's column count, offered to effects that link to this one.
constexpr uint32_t ColumnBit(uint32_t columns) {
  // Every column count used in kEffectShapes has a case. A new shape with, say, three columns
  // would fall to the default and offer no layout bit, so it could not meet a strict effect's row
  // bit.
  switch (columns) {
    case 1: return TypeLayout1;
    case 2: return TypeLayout2;
    case 4: return TypeLayoutExtra;
    case 5: return TypeLayout5;
    case 6: return TypeLayout6;
    default: return 0;
  }
}

void TraceTooManyInputs(vos::PPCContext& ctx, uint32_t k, uint32_t inputs) {
  // The limit is spelled out in the text, so it has to change together with kEffectMaxInputs. Both
  // GetSize and Init report through here, which means a refused effect is traced when it is placed
  // and again for each instance set up.
  SoundTraceF(ctx, "SizedEffect%02u: %u input links, at most 8: the effect stays silent", k, inputs);
}

// The slot is guest memory holding big-endian floats, so values are converted on each read and
// write. Classes whose slot_bytes is 0 own no words here and must not dereference the result.
be<float>* SlotWords(SizedEffect* self, uint32_t instance) {
  return vos::GuestToHost<be<float>>(se::SlotAddress(self, instance));
}

// Sets one cell through the node's guest table: `row` is the source channel, `column` the
// destination channel. Suits the small matrices; the larger ones go through SetValues in one call.
void SetValue(vos::PPCContext& ctx, uint32_t node, uint32_t output, uint32_t row, uint32_t column, float value) {
  CallVirtual<uint32_t>(ctx, node, MatrixMixNodeSlot::SetGain, output, row, column, value);
}

// One output's whole matrix, handed over from a guest stack scratch array.
template <uint32_t Count, typename Fill>
void SetValues(vos::PPCContext& ctx, uint32_t node, uint32_t output, Fill fill) {
  // `Count` floats at four bytes each: the 5x6 matrix of class 11 takes 120 bytes. The array
  // belongs to this frame, so its guest address must not be kept after the function returns.
  vos::GuestStackFrame frame(ctx, 4 * Count);
  be<float>* m = frame.host<be<float>>();
  // The fill callbacks of the pass-through classes write only the cells they route, so all others
  // must be zeroed first or stack leftovers would become gains.
  for (uint32_t i = 0; i < Count; ++i) m[i] = 0.0f;
  fill(m);
  CallVirtual<uint32_t>(ctx, node, MatrixMixNodeSlot::SetSourceGains, output, frame.guest());
}

// Each output record carries an operand of its own, so outputs sharing one matrix law can still
// differ in level. With `source` at -1 this is simply the record's constant.
float OutputLevel(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance, uint32_t j) {
  ParamInput operand = se::Output(self, j)->operand;
  return se::Read(ctx, self, instance, operand);
}

// The initial state of the classes that keep one.
template <uint32_t K>
void WriteInitialState(SizedEffect* self, uint32_t instance) {
  // Classes 01, 10, 11 and 12 match no branch below: they keep no state, and nothing is written
  // for them.
  be<float>* s = SlotWords(self, instance);
  if constexpr (K == 2) {
    // Word 1 is the position the cached gains belong to, words 2 and 3 the gains. They must agree
    // from the start, because an update that finds position 0 skips the calculation and uses them
    // as they are.
    s[0] = -1.0f, s[1] = 0.0f, s[2] = kEffectStartingGain, s[3] = kEffectStartingGain;
  } else if constexpr (K == 5) {
    // Laid out differently from class 02: the position is word 0 and the two gains follow it.
    s[0] = 0.0f, s[1] = kEffectStartingGain, s[2] = kEffectStartingGain;
  } else if constexpr (K == 6) {  // identity routing, pans at -0.5 and 0.5
    // Words 0 and 1 are the pans, words 2 to 5 the 2x2 matrix by rows. The identity gains stay in
    // use for a source channel until its pan differs from the starting value.
    s[0] = -0.5f, s[1] = 0.5f, s[2] = 1.0f, s[3] = 0.0f, s[4] = 0.0f, s[5] = 1.0f;
  } else if constexpr (K == 7) {
    for (int k = 0; k < 8; ++k) s[k] = 0.0f;
  } else if constexpr (K == 3 || K == 13) {
    // Both surround panners share one state layout, which is why their shapes give the same slot
    // size of 52 bytes.
    InitPannerState(reinterpret_cast<PannerState*>(s));
  } else if constexpr (K == 8) {
    // The template argument matches the shape's row count, and the slot size grows with it: 104
    // bytes for two source channels, 208 for four in class 09.
    InitPointPannerState(reinterpret_cast<PointPannerState<2>*>(s));
  } else if constexpr (K == 9) {
    InitPointPannerState(reinterpret_cast<PointPannerState<4>*>(s));
  }
}

// Equal-power gains of a position: first the one that -1 selects, then the one that +1 selects.
void PanGains(float x, be<float>* first, be<float>* second) {
  // At x = -1 the gains are 1 and 0, at x = 0 about 0.707 each, so the squares add up to 1. The
  // position is not clamped: x = 1.5 gives b = -0.25, which FastSqrt turns into 0, and a = 1.25, a
  // gain of about 1.118.
  float a = (1.0f + x) * 0.5f;
  float b = (1.0f - x) * 0.5f;
  *first = FastSqrt(b);
  *second = FastSqrt(a);
}

// ---- Each class's update: its matrix of gains from its operands, for each output ----

// 01: one gain for every output.
void SingleGainUpdate(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance, uint32_t node, uint32_t outputs) {
  // The common level is read once per update, outside the loop. With a level of 0.5 and an output
  // level of 0.8 the cell becomes 0.4.
  float level = se::Read(ctx, self, instance, *se::Operand(self, 0));
  for (uint32_t j = 0; j < outputs; ++j) {
    float v = OutputLevel(ctx, self, instance, j);
    SetValue(ctx, node, j, 0, 0, v * level);
  }
}

// 02: a gain and an equal-power pan; the pan's gains are worked out again only when the position moves.
void EqualPowerPanUpdate(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance, uint32_t node,
                         uint32_t outputs) {
  float level = se::Read(ctx, self, instance, *se::Operand(self, 0));
  float x = se::Read(ctx, self, instance, *se::Operand(self, 1));
  be<float>* s = SlotWords(self, instance);
  // A NaN position never equals the cached one, so it is worked out again each update, and the
  // first ordinary value after it also replaces the gains.
  if (!(x == float(s[1]))) {
    s[1] = x;
    PanGains(x, &s[2], &s[3]);
  }
  // The cells are written even when the position stood still, since the levels can change on their
  // own. With level 0.5, output level 0.8 and x = 0, w is 0.4 and both cells get about 0.283.
  for (uint32_t j = 0; j < outputs; ++j) {
    float w = OutputLevel(ctx, self, instance, j) * level;
    SetValue(ctx, node, j, 0, 0, float(s[2]) * w);
    SetValue(ctx, node, j, 0, 1, float(s[3]) * w);
  }
}

// 05: a balance between two source channels, its position held to [-1, 1].
void BalanceUpdate(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance, uint32_t node, uint32_t outputs) {
  float x = se::Read(ctx, self, instance, *se::Operand(self, 0));
  // Clamping comes before the comparison, so a position moving from 2 to 3 counts as 1 both times
  // and causes no new calculation. NaN fails both tests and passes through unchanged.
  if (x < -1.0f) x = -1.0f;
  else if (x > 1.0f) x = 1.0f;
  be<float>* s = SlotWords(self, instance);
  if (!(x == float(s[0]))) {
    s[0] = x;
    // For x = 0.5, h is 0.25, so source channel 0 gets the root of 0.25, which is 0.5, and channel
    // 1 the root of 0.75, about 0.866. At x = -1 only channel 0 is heard.
    float h = 0.5f * x;
    s[1] = FastSqrt(0.5f - h);
    s[2] = FastSqrt(0.5f + h);
  }
  for (uint32_t j = 0; j < outputs; ++j) {
    float v = OutputLevel(ctx, self, instance, j);
    SetValue(ctx, node, j, 0, 0, float(s[1]) * v);
    SetValue(ctx, node, j, 1, 0, float(s[2]) * v);
  }
}

// 06: a gain and a pan for each of two source channels.
void StereoPairPanUpdate(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance, uint32_t node,
                         uint32_t outputs) {
  float gain = se::Read(ctx, self, instance, *se::Operand(self, 0));
  float pan[2] = {se::Read(ctx, self, instance, *se::Operand(self, 1)),
                  se::Read(ctx, self, instance, *se::Operand(self, 2))};
  be<float>* s = SlotWords(self, instance);
  for (uint32_t row = 0; row < 2; ++row) {  // each source channel on its own
    float x = pan[row];
    // Row 0 keeps its gains in words 2 and 3, row 1 in words 4 and 5. A pan of 0.6 on row 1 stores
    // about 0.447 and 0.894 there and leaves row 0's pair alone.
    if (!(x == float(s[row]))) {
      s[row] = x;
      s[2 + 2 * row] = FastSqrt(0.5f * (1.0f - x));
      s[3 + 2 * row] = FastSqrt(0.5f * (1.0f + x));
    }
  }
  for (uint32_t j = 0; j < outputs; ++j) {
    float v = OutputLevel(ctx, self, instance, j);
    // The cells run by rows: cell 2 is row 1, column 0, and reads word 4. This order has to match
    // the one the pan step above stores in.
    for (uint32_t cell = 0; cell < 4; ++cell)
      SetValue(ctx, node, j, cell / 2, cell % 2, float(s[2 + cell]) * v * gain);
  }
}

// 07: eight coefficients given as they are.
void CoefficientMatrixUpdate(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance, uint32_t node,
                             uint32_t outputs) {
  // Operand 0 is part of the block but not of this class's law: it is never read.
  float c[8];
  be<float>* s = SlotWords(self, instance);
  for (uint32_t k = 0; k < 8; ++k) {
    // Coefficient k comes from operand k + 1, so operands 1 to 8 are used. The matrix below is
    // built from `c`; the slot only follows the latest values.
    c[k] = se::Read(ctx, self, instance, *se::Operand(self, k + 1));
    if (!(c[k] == float(s[k]))) s[k] = c[k];
  }
  for (uint32_t j = 0; j < outputs; ++j) {
    float v = OutputLevel(ctx, self, instance, j);
    // The 2x4 matrix is stored by rows, so coefficient 5 is row 1, column 1. With an output level
    // of 0.5 and c[5] = 0.6 that cell becomes 0.3.
    SetValues<8>(ctx, node, j, [&](be<float>* m) {
      for (uint32_t k = 0; k < 8; ++k) m[k] = v * c[k];
    });
  }
}

// 10, 11, 12: each source channel to its own destination channel at one gain.
template <uint32_t K>
void PassThroughUpdate(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance, uint32_t node, uint32_t outputs) {
  constexpr uint32_t R = kEffectShapes[K].rows, C = kEffectShapes[K].columns;
  float level = se::Read(ctx, self, instance, *se::Operand(self, 0));
  [[maybe_unused]] float side = 0.0f;
  // Only class 11 has this second operand; reading it for 10 or 12 would run past their
  // one-operand header.
  if constexpr (K == 11) side = se::Read(ctx, self, instance, *se::Operand(self, 1));
  for (uint32_t j = 0; j < outputs; ++j) {
    float g = OutputLevel(ctx, self, instance, j) * level;
    SetValues<R * C>(ctx, node, j, [&](be<float>* m) {
      if constexpr (K == 11) {
        // Channel 3 of the destination takes every source at its own level, unscaled.
        constexpr uint32_t kColumns[5] = {0, 1, 2, 4, 5};
        // Columns skip 3, so sources 3 and 4 land on destinations 4 and 5. For r = 3, cell 22 gets
        // the routed gain and cell 21 gets `side`, which neither the common level nor the output
        // level scales.
        for (uint32_t r = 0; r < 5; ++r) m[r * C + kColumns[r]] = g, m[r * C + 3] = side;
      } else {
        // The diagonal of a square matrix stored by rows: cells 0, 6, 12, 18 and 24 for 5x5, and
        // every seventh cell from 0 to 35 for 6x6.
        for (uint32_t r = 0; r < R; ++r) m[r * C + r] = g;
      }
    });
  }
}

// Picks the class's update at compile time. The last branch is meant for 10, 11 and 12 only; class
// 04 would reach it too, but Process never instantiates this for an external object.
template <uint32_t K>
void Update(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance, uint32_t node) {
  constexpr uint32_t H = kEffectShapes[K].header;
  uint32_t outputs = se::OutputCount(self, H);
  if constexpr (K == 3 || K == 13) PannerUpdate(ctx, self, instance, node, K == 3);
  else if constexpr (K == 8) StereoSurroundUpdate(ctx, self, instance, node);
  else if constexpr (K == 9) QuadSurroundUpdate(ctx, self, instance, node);
  else if constexpr (K == 1) SingleGainUpdate(ctx, self, instance, node, outputs);
  else if constexpr (K == 2) EqualPowerPanUpdate(ctx, self, instance, node, outputs);
  else if constexpr (K == 5) BalanceUpdate(ctx, self, instance, node, outputs);
  else if constexpr (K == 6) StereoPairPanUpdate(ctx, self, instance, node, outputs);
  else if constexpr (K == 7) CoefficientMatrixUpdate(ctx, self, instance, node, outputs);
  else PassThroughUpdate<K>(ctx, self, instance, node, outputs);
}

}  // namespace

template <uint32_t K>
SoundModule* SizedEffectClass<K>::DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags) {
  // Puts this class's own table back before the base destructor runs, so virtual calls made during
  // destruction find this class's entries.
  self->table = Table<K>().guest();
  return SoundModule::DeletingDestructor(ctx, self, flags);
}

template <uint32_t K>
uint32_t SizedEffectClass<K>::PlaceData(vos::PPCContext& ctx, SizedEffect* self, uint32_t address) {
  return se::PlaceData(self, address, kShape.header);
}

template <uint32_t K>
uint32_t SizedEffectClass<K>::SlotSize(vos::PPCContext& ctx, SizedEffect* self) {
  // For class 04 the four bytes hold the guest address of its external object; for the others they
  // hold cached positions and gains, or nothing.
  return kShape.slot_bytes;
}

template <uint32_t K>
uint32_t SizedEffectClass<K>::GetSize(vos::PPCContext& ctx, SizedEffect* self, uint32_t offset) {
  // The offset is kept in the effect record, so it is the same for every instance and is added to
  // each one's own state area. It is stored even when the effect is then refused.
  self->object_offset = offset;
  uint32_t inputs = se::InputCount(self, kShape.header);
  // Eight links pass, nine are refused. Returning the offset unchanged reserves no space, so
  // whatever is placed next takes the same offset and this effect must never write there.
  if (inputs > kEffectMaxInputs) {
    TraceTooManyInputs(ctx, K, inputs);
    return offset;
  }
  // Returns the first offset after the node. The counts and shape given here must be the ones Init
  // passes to LayOutDspObject, or the node would overrun the space reserved for it.
  return offset + ComputeDspObjectSize(se::OutputCount(self, kShape.header), kShape.rows, kShape.columns, inputs);
}

template <uint32_t K>
void SizedEffectClass<K>::Init(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance) {
  if constexpr (kShape.link_up == EffectLinkUp::External) {
    // The slot is only checked, not filled: the object's address has to be there already. An empty
    // slot is reported and left alone, and Connect and Release then do nothing for this instance.
    if (*vos::GuestToHost<be<uint32_t>>(se::SlotAddress(self, instance)) == 0u)
      SoundTraceF(ctx, "SizedEffect04: no external object for this instance");
  } else {
    // The link count is tested again before touching the node, because a refused effect had no
    // space reserved for one.
    uint32_t inputs = se::InputCount(self, kShape.header);
    if (inputs > kEffectMaxInputs) {
      TraceTooManyInputs(ctx, K, inputs);
    } else if (uint32_t node = se::NodeAddress(self, instance, kShape.header)) {
      LayOutDspObject(node, self->base.name, se::OutputCount(self, kShape.header), kShape.rows, kShape.columns,
                      inputs);
    }
    // Runs even when no node was laid out, as the state slot is separate from the node's space.
    WriteInitialState<K>(self, instance);
  }
}

template <uint32_t K>
void SizedEffectClass<K>::Connect(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance) {
  if constexpr (kShape.link_up == EffectLinkUp::External) {
    uint32_t slot = se::SlotAddress(self, instance);
    if (*vos::GuestToHost<be<uint32_t>>(slot) == 0u) return;
    se::Connect(ctx, self, instance, slot, kShape, K);
  } else {
    // Needs the node that Init laid out, since the links are written into it. An effect without a
    // node is left unconnected.
    if (uint32_t node = se::NodeAddress(self, instance, kShape.header))
      se::Connect(ctx, self, instance, node, kShape, K);
  }
}

template <uint32_t K>
void SizedEffectClass<K>::Process(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance) {
  // The test must be made at compile time: it keeps Update from being instantiated for class 04,
  // whose shape has no rows or columns.
  if constexpr (kShape.link_up != EffectLinkUp::External) {
    if (uint32_t node = se::NodeAddress(self, instance, kShape.header)) Update<K>(ctx, self, instance, node);
  }
}

template <uint32_t K>
void SizedEffectClass<K>::Release(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance) {
  if constexpr (kShape.link_up == EffectLinkUp::External) {
    auto* slot = vos::GuestToHost<be<uint32_t>>(se::SlotAddress(self, instance));
    // Clearing the slot after destruction makes a second release, or a later Connect, find nothing
    // to work on.
    if (uint32_t object = *slot) {
      CallVirtual<uint32_t>(ctx, object, SoundDspObjectSlot::DeletingDestructor, 1u);
      *slot = 0u;
    }
  } else {
    // The node lies inside the instance's state area rather than in an allocation of its own, so
    // it is destroyed with flag 0, where the external object gets 1.
    uint32_t node = se::NodeAddress(self, instance, kShape.header);
    // A node already destroyed has given back its table: a second release must not count it out twice.
    if (node && uint32_t(vos::GuestToHost<MatrixMixNode>(node)->base.table) == kMatrixMixNodeVTable.guest())
      CallVirtual<uint32_t>(ctx, node, SoundDspObjectSlot::DeletingDestructor, 0u);
  }
}

template <uint32_t K>
uint32_t SizedEffectClass<K>::ClassName(vos::PPCContext& ctx, SizedEffect* self) {
  return Name<K>().guest();
}

template <uint32_t K>
uint32_t SizedEffectClass<K>::TypeFlags(vos::PPCContext& ctx, SizedEffect* self) {
  // The column bit describes what this node delivers, to be matched with the row bit another
  // effect demands. Class 02 has two columns and so offers TypeLayout2, which the two-row strict
  // class 05 requires of its targets together with kTypeMixTarget.
  if constexpr (kShape.link_up == EffectLinkUp::External) return 0;
  else return TypeListPeriodic | ColumnBit(kShape.columns) | kTypeMixTarget;
}

template <uint32_t K>
uint32_t SizedEffectClass<K>::TargetLinkKind(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance) {
  // All bits set means there is no node to link to, which covers both a refused effect and an
  // instance without a state area.
  return se::NodeAddress(self, instance, kShape.header) ? uint32_t(DspObjectKind::kMatrixMixNode) : 0xFFFFFFFF;
}

template <uint32_t K>
uint32_t SizedEffectClass<K>::TargetLinkOffset(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance) {
  // Gives the stored offset without checking for a node, so it means something only when
  // TargetLinkKind has reported one.
  return self->object_offset;
}

// Explicit instantiation compiles every member for every number, including those class 04 leaves
// out of its table. It has to come after the member definitions above, as only members defined by
// then are instantiated.
#define OZU_SIZED_EFFECT_FUNCTIONS(K)                             \
  template struct SizedEffectClass<K>;                            \
  VOS_GUEST_FUNCTION(SizedEffectClass<K>::DeletingDestructor);    \
  VOS_GUEST_FUNCTION(SizedEffectClass<K>::PlaceData);             \
  VOS_GUEST_FUNCTION(SizedEffectClass<K>::SlotSize);              \
  VOS_GUEST_FUNCTION(SizedEffectClass<K>::GetSize);               \
  VOS_GUEST_FUNCTION(SizedEffectClass<K>::Init);                  \
  VOS_GUEST_FUNCTION(SizedEffectClass<K>::Connect);               \
  VOS_GUEST_FUNCTION(SizedEffectClass<K>::Process);               \
  VOS_GUEST_FUNCTION(SizedEffectClass<K>::Release);               \
  VOS_GUEST_FUNCTION(SizedEffectClass<K>::ClassName);             \
  VOS_GUEST_FUNCTION(SizedEffectClass<K>::TypeFlags);             \
  VOS_GUEST_FUNCTION(SizedEffectClass<K>::TargetLinkKind);        \
  VOS_GUEST_FUNCTION(SizedEffectClass<K>::TargetLinkOffset);
OZU_SIZED_EFFECT_FUNCTIONS(1)
OZU_SIZED_EFFECT_FUNCTIONS(2)
OZU_SIZED_EFFECT_FUNCTIONS(3)
OZU_SIZED_EFFECT_FUNCTIONS(4)
OZU_SIZED_EFFECT_FUNCTIONS(5)
OZU_SIZED_EFFECT_FUNCTIONS(6)
OZU_SIZED_EFFECT_FUNCTIONS(7)
OZU_SIZED_EFFECT_FUNCTIONS(8)
OZU_SIZED_EFFECT_FUNCTIONS(9)
OZU_SIZED_EFFECT_FUNCTIONS(10)
OZU_SIZED_EFFECT_FUNCTIONS(11)
OZU_SIZED_EFFECT_FUNCTIONS(12)
OZU_SIZED_EFFECT_FUNCTIONS(13)
#undef OZU_SIZED_EFFECT_FUNCTIONS

namespace {
using S = SoundModuleSlot;
template <uint32_t K>
std::vector<vos::PPCFunc*> SizedEffectTable() {
  using M = SizedEffectClass<K>;
  // The external class leaves out four entries: the periodic update, the source kind and offset,
  // and the state placement. It owns no node, so it has nothing to update, offer or reserve.
  if constexpr (kEffectShapes[K].link_up == EffectLinkUp::External) {
    return ModuleTable({{S::DeletingDestructor, &GuestEntry<&M::DeletingDestructor>},
                        {S::Parse, &GuestEntry<&M::PlaceData>},
                        {S::SlotSize, &GuestEntry<&M::SlotSize>},
                        {S::SetUpInstance, &GuestEntry<&M::Init>},
                        {S::Connect, &GuestEntry<&M::Connect>},
                        {S::ReleaseInstance, &GuestEntry<&M::Release>},
                        {S::ClassName, &GuestEntry<&M::ClassName>},
                        {S::TypeFlags, &GuestEntry<&M::TypeFlags>}});
  } else {
    // The slot names differ from the method names in places: Parse runs PlaceData, SetUpInstance
    // runs Init, Periodic runs Process and PlaceState runs GetSize.
    return ModuleTable({{S::DeletingDestructor, &GuestEntry<&M::DeletingDestructor>},
                        {S::Parse, &GuestEntry<&M::PlaceData>},
                        {S::SlotSize, &GuestEntry<&M::SlotSize>},
                        {S::SetUpInstance, &GuestEntry<&M::Init>},
                        {S::Connect, &GuestEntry<&M::Connect>},
                        {S::Periodic, &GuestEntry<&M::Process>},
                        {S::ReleaseInstance, &GuestEntry<&M::Release>},
                        {S::ClassName, &GuestEntry<&M::ClassName>},
                        {S::TypeFlags, &GuestEntry<&M::TypeFlags>},
                        {S::SourceKind, &GuestEntry<&M::TargetLinkKind>},
                        {S::SourceOffset, &GuestEntry<&M::TargetLinkOffset>},
                        {S::PlaceState, &GuestEntry<&M::GetSize>}});
  }
}
}  // namespace

// These are built during static initialisation, in the order written, so they stand after the
// member definitions and ahead of the registration below.
vos::GuestVTable kSizedEffect01VTable("kSizedEffect01VTable", SizedEffectTable<1>());
vos::GuestVTable kSizedEffect02VTable("kSizedEffect02VTable", SizedEffectTable<2>());
vos::GuestVTable kSizedEffect03VTable("kSizedEffect03VTable", SizedEffectTable<3>());
vos::GuestVTable kSizedEffect04VTable("kSizedEffect04VTable", SizedEffectTable<4>());
vos::GuestVTable kSizedEffect05VTable("kSizedEffect05VTable", SizedEffectTable<5>());
vos::GuestVTable kSizedEffect06VTable("kSizedEffect06VTable", SizedEffectTable<6>());
vos::GuestVTable kSizedEffect07VTable("kSizedEffect07VTable", SizedEffectTable<7>());
vos::GuestVTable kSizedEffect08VTable("kSizedEffect08VTable", SizedEffectTable<8>());
vos::GuestVTable kSizedEffect09VTable("kSizedEffect09VTable", SizedEffectTable<9>());
vos::GuestVTable kSizedEffect10VTable("kSizedEffect10VTable", SizedEffectTable<10>());
vos::GuestVTable kSizedEffect11VTable("kSizedEffect11VTable", SizedEffectTable<11>());
vos::GuestVTable kSizedEffect12VTable("kSizedEffect12VTable", SizedEffectTable<12>());
vos::GuestVTable kSizedEffect13VTable("kSizedEffect13VTable", SizedEffectTable<13>());

namespace {
// The flag exists so that its initialiser runs the registrations at start-up. Objects in one
// source file are initialised from top to bottom, so all thirteen tables are complete by then.
const bool kSizedEffectsRegistered = [] {
  using C = ModuleRecordCode;
  // Each record code must be paired with the table of the same number; a crossed pair would give a
  // record another class's header size and matrix shape.
  RegisterModuleClass(uint32_t(C::kSizedEffect01), &kSizedEffect01VTable);
  RegisterModuleClass(uint32_t(C::kSizedEffect02), &kSizedEffect02VTable);
  RegisterModuleClass(uint32_t(C::kSizedEffect03), &kSizedEffect03VTable);
  RegisterModuleClass(uint32_t(C::kSizedEffect04), &kSizedEffect04VTable);
  RegisterModuleClass(uint32_t(C::kSizedEffect05), &kSizedEffect05VTable);
  RegisterModuleClass(uint32_t(C::kSizedEffect06), &kSizedEffect06VTable);
  RegisterModuleClass(uint32_t(C::kSizedEffect07), &kSizedEffect07VTable);
  RegisterModuleClass(uint32_t(C::kSizedEffect08), &kSizedEffect08VTable);
  RegisterModuleClass(uint32_t(C::kSizedEffect09), &kSizedEffect09VTable);
  RegisterModuleClass(uint32_t(C::kSizedEffect10), &kSizedEffect10VTable);
  RegisterModuleClass(uint32_t(C::kSizedEffect11), &kSizedEffect11VTable);
  RegisterModuleClass(uint32_t(C::kSizedEffect12), &kSizedEffect12VTable);
  RegisterModuleClass(uint32_t(C::kSizedEffect13), &kSizedEffect13VTable);
  return true;
}();
}  // namespace

}  // namespace ozu
