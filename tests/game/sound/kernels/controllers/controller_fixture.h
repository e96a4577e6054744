// A sound definition for the controller tests: records authored into an object blob, parsed by the view, built
// into a child table (type word, construction, PlaceData, state offsets), and one playing instance with its
// state block. Test children that count what they are asked stand beside the controllers. Codes without a
// controller class are built with the class the module registry files under them (the positional children).
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "support/guest_fixture.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/sound_kinds.h"
#include "sound/kernels/controllers/controller_base.h"
#include "sound/objects/module_codes.h"
#include "sound/objects/sound_data.h"
#include "tests/game/sound/sound_hook_recorder.h"

namespace ozu::test {

// A record stream in the making: big-endian words.
class RecordWriter {
 public:
  RecordWriter& U(uint32_t w) {
    words_.push_back(w);
    return *this;
  }
  RecordWriter& I(int32_t w) { return U(uint32_t(w)); }
  RecordWriter& F(float f) { return U(std::bit_cast<uint32_t>(f)); }
  // ControllerInput forms.
  RecordWriter& Const(float f) { return I(-1).I(0).F(f); }
  RecordWriter& Input(int32_t source, int32_t argument = 0) { return I(source).I(argument).F(0.0f); }
  // ControllerLink.
  RecordWriter& Link(int32_t source, int32_t argument = 0) { return I(source).I(argument); }
  // A new record: its code, then a name offset of 0.
  RecordWriter& Begin(uint32_t code) {
    ++count_;
    return U(code).U(0);
  }
  const std::vector<uint32_t>& words() const { return words_; }
  uint32_t count() const { return count_; }

 private:
  std::vector<uint32_t> words_;
  uint32_t count_ = 0;
};

// What a test child was asked.
struct TestChildLog {
  float value = 0.0f;
  uint32_t flags = 0x40;
  uint32_t reads = 0;
  uint32_t triggers = 0;
  uint32_t last_trigger_argument = 0;
  std::vector<float> puts;
  std::vector<uint32_t> messages;
};

class ControllerTest : public GuestTest {
 protected:
  void SetUp() override;

  // Adds a test child (before Build); its index is the number of children so far.
  int32_t AddTestChild(float value = 0.0f, uint32_t flags = 0x40);
  TestChildLog& Log(int32_t child);

  // Authors the blob from `records`, parses it, builds the children after the test children and makes one
  // instance (update period 1). Returns the parse status (the graph is built only on 0).
  uint32_t Build(const RecordWriter& records);

  uint32_t Child(int32_t index) const;
  ParamController* Controller(int32_t index) const { return vos::GuestToHost<ParamController>(Child(index)); }
  float Value(int32_t child, int32_t output = 0);
  void Message(int32_t child, uint32_t message);
  void Process(int32_t child);
  // One engine update: every child with per-update work runs it in child order, then the counter moves on.
  void Update();
  void NextUpdate();
  void SetUpdatePeriod(uint16_t period);
  uint32_t TypeFlags(int32_t child);
  uint32_t StateBase() const;
  template <typename S>
  S* SliceOf(int32_t child) {
    return vos::GuestToHost<S>(StateBase() + uint32_t(int32_t(Controller(child)->state_offset)));
  }
  // Failed assertions (reports without text) since the last call.
  uint32_t TakeAssertions();
  uint32_t TakeWarnings();

  uint32_t engine_ = 0;
  uint32_t module_ = 0;
  uint32_t object_ = 0;
  SoundData* view_ = nullptr;
  std::vector<uint32_t> children_;
  uint32_t test_children_ = 0;
};

}  // namespace ozu::test
