// A definition owner for the control-rate effects: parameter blocks written into its record area, test children in
// its link table that answer scripted values and link words and keep a log of what they were asked, effects built
// on their blocks, and one instance with its slot and state areas.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "sound/common/guest_virtual.h"
#include "sound/core/sound_engine.h"
#include "sound/effects/sized_effect.h"
#include "sound/objects/locked_object.h"
#include "sound/objects/sound_object.h"
#include "tests/game/sound/sound_hook_recorder.h"
#include "support/guest_fixture.h"

namespace ozu::test {

// Big-endian words of one parameter block.
class BlockWriter {
 public:
  BlockWriter& U(uint32_t w) {
    words.push_back(w);
    return *this;
  }
  BlockWriter& I(int32_t w) { return U(uint32_t(w)); }
  BlockWriter& Const(float f) { return I(-1).U(0).U(std::bit_cast<uint32_t>(f)); }
  BlockWriter& Linked(int32_t source, uint32_t selector) { return I(source).U(selector).U(0); }
  // An output record: target, then its level operand.
  BlockWriter& Out(int32_t target, float level) { return I(target).Const(level); }
  std::vector<uint32_t> words;
};

struct TestChild {
  float value = 0.0f;
  uint32_t flags = 0;
  uint32_t kind = 3;       // answered as the target-link kind
  uint32_t offset = 0;     // answered as the target-link offset
  uint32_t out_kind = 17;  // answered as the source-link kind
  uint32_t out_offset = 0;
  std::vector<uint32_t> selectors;  // GetValue calls
  uint32_t flag_reads = 0;
};

class EffectTest : public GuestTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  int32_t AddChild(const TestChild& child);
  TestChild& Child(int32_t index);
  // The effect of class `k` on a block: the local identifier 0, then `body`. Placed and laid out by Finish.
  SizedEffect* AddEffect(uint32_t k, const BlockWriter& body);
  // Places every effect (slot offsets, state offsets) and makes the instance; `with_state` false leaves it
  // without a state area.
  void Finish(bool with_state = true, uint32_t extra_state = 0);

  void Init(SizedEffect* e);
  void Connect(SizedEffect* e);
  void Process(SizedEffect* e);
  void Release(SizedEffect* e);
  // Init and Connect.
  void Start(SizedEffect* e) {
    Init(e);
    Connect(e);
  }
  uint32_t Call(SizedEffect* e, SoundModuleSlot slot);
  uint32_t NodeAddress(SizedEffect* e);
  MatrixMixNode* Node(SizedEffect* e) { return vos::GuestToHost<MatrixMixNode>(NodeAddress(e)); }
  float Gain(SizedEffect* e, uint32_t output, uint32_t row, uint32_t column);
  float SlotWord(SizedEffect* e, uint32_t index);
  void SetSlotWord(SizedEffect* e, uint32_t index, uint32_t word);
  uint32_t SlotWordBits(SizedEffect* e, uint32_t index);
  // Swaps the node's table for one that logs the setters before doing them.
  void RecordNodeCalls(SizedEffect* e);
  uint32_t TakeAssertions();
  std::vector<std::string> TakeTraces();

  SoundEngine* Engine() { return vos::GuestToHost<SoundEngine>(engine_); }

  uint32_t engine_ = 0;
  uint32_t owner_ = 0;
  uint32_t records_ = 0;
  uint32_t cursor_ = 0;
  uint32_t instance_ = 0;
  std::vector<uint32_t> children_;
  std::vector<SizedEffect*> effects_;
  std::vector<uint32_t> next_block_;
};

// The setter calls a recording node saw, in order: "gain j r c v", "gains j v0 v1 ...", "entry i kind offset",
// "link j kind offset", "destroy flags".
std::vector<std::string>& NodeCalls();
const vos::GuestVTable* VTableOf(uint32_t k);
uint32_t RecordingNodeTable();
// A DSP object of one channel whose block holds the float at +40.
uint32_t MonoSourceTable();

}  // namespace ozu::test
